/*
 * Reads and writes a file through the pages its cache holds, keeping one page current so that
 * small accesses in a row copy straight from or to its bytes. Read and Write serve what fits in
 * the current page; the rest goes to ReadAcross and WriteAcross, which load pages through
 * LoadCurrentPage and MoveToNextPage. To change pages, the old one is let go with DropPage before
 * the new one is fetched and attached. Written bytes stay in the cache as dirty pages until a
 * flush, while the file's length is raised during the write itself.
 */
#include "storage/file_iterator_cached.h"

#include <cstring>

#include "frame/error_codes.h"
#include "frame/exceptions.h"

namespace kor {

namespace {

// Most reads and writes move one number of 1 to 8 bytes; those are single moves.
inline void CopyBytes(u8* to, const u8* from, u32 count) {
    switch (count) {
        case 1:
            *to = *from;
            return;
        case 2:
            std::memcpy(to, from, 2);
            return;
        case 4:
            std::memcpy(to, from, 4);
            return;
        case 8:
            std::memcpy(to, from, 8);
            return;
        default:
            std::memcpy(to, from, count);
    }
}

[[noreturn]] void ThrowDisabled(const char* what) { throw xInternalError(err::kInvalidParameter, what); }

}  // namespace

template <class R, class W, class L>
FileIterator_Cached<R, W, L>::FileIterator_Cached(I_File* file, File_Aspect_Cached* aspect, u32 pageLimit)
    : FileIterator_imp(file), mAspect(aspect), mCache(aspect->get_Cache()), mPageLimit(pageLimit) {}

// Letting go writes nothing: the pages it changed stay in the cache, dirty, for the flush or
// close of their file, which can report a failure to write them.
template <class R, class W, class L>
FileIterator_Cached<R, W, L>::~FileIterator_Cached() {
    UnlockPage();
    DropPage();
}

template <class R, class W, class L>
smart_ptr<I_FileIterator> FileIterator_Cached<R, W, L>::Clone() const {
    auto* copy = new FileIterator_Cached(mFile.get(), mAspect.get(), mPageLimit);
    copy->mPos = mPos;
    return smart_ptr<I_FileIterator>(copy);
}

template <class R, class W, class L>
void FileIterator_Cached<R, W, L>::DropPage() {
    if (mPage == nullptr) return;
    mCache->RemoveUser(mPage, this);
    mPage = nullptr;
    mCurrent = nullptr;
}

template <class R, class W, class L>
void FileIterator_Cached<R, W, L>::Attach(PageDescriptor* page) {
    mCache->AddUser(page, this);
    mPage = page;
}

template <class R, class W, class L>
bool FileIterator_Cached<R, W, L>::ApplyPageLimit() {
    // CreateCachedFileIterator leaves the limit at its default of 0, and no count is below 0, so
    // for its iterators every step to another page releases the file's pages.
    if (mAspect->get_PageCount() < mPageLimit) return false;
    mCache->ReleasePages(mAspect.get(), true);
    return true;
}

template <class R, class W, class L>
PageDescriptor* FileIterator_Cached<R, W, L>::Fetch(u64 pagePosition, bool forRead) {
    // The policies are settled at compile time but forRead only at run time, so LockPage for
    // reading on a write-only iterator is refused here.
    if (forRead) {
        if constexpr (!R::kCanRead) ThrowDisabled("Reading through an iterator that may only write");
    } else {
        if constexpr (!W::kCanWrite) ThrowDisabled("Writing through an iterator that may only read");
    }
    return mCache->GetPage(mAspect.get(), pagePosition, forRead);
}

template <class R, class W, class L>
void FileIterator_Cached<R, W, L>::LoadCurrentPage(bool forRead) {
    // Rounds down to the page start: if pages hold 4096 bytes, position 5000 gives the page at
    // 4096 and mCurrent at its byte 904.
    const u64 pagePosition = mPos - mPos % kPageSize;
    if (mPage == nullptr || mPage->position != pagePosition) {
        // Let go first: the page may be the one the cache evicts to make room.
        DropPage();
        if constexpr (L::kLimited) ApplyPageLimit();
        Attach(Fetch(pagePosition, forRead));
    }
    mCurrent = mPage->bytes + (mPos - pagePosition);
}

template <class R, class W, class L>
void FileIterator_Cached<R, W, L>::MoveToNextPage(bool forRead) {
    // Taken before DropPage, which clears mPage. The callers have already moved mPos to this
    // boundary, so mCurrent ends up at byte 0 of the new page.
    const u64 next = mPage->position + kPageSize;
    DropPage();
    if constexpr (L::kLimited) ApplyPageLimit();
    Attach(Fetch(next, forRead));
    mCurrent = mPage->bytes + (mPos - next);
}

template <class R, class W, class L>
void FileIterator_Cached<R, W, L>::put_Pos(u64 position) {
    mPos = position;
    if (mPage == nullptr) return;
    // A position exactly at the page's end drops the page here, though a read or write that stops
    // there keeps it, with mCurrent one past the last byte.
    if (position >= mPage->position && position < mPage->position + kPageSize) {
        mCurrent = mPage->bytes + (position - mPage->position);
    } else {
        DropPage();
    }
}

template <class R, class W, class L>
u32 FileIterator_Cached<R, W, L>::Read(void* buffer, u32 count) {
    if constexpr (!R::kCanRead) ThrowDisabled("Reading through an iterator that may only write");
    // The test is against the room in the page, not the file's length, so the answer is count even
    // past the end of the file. At the page's end the room is 0 and a nonzero read goes to
    // ReadAcross.
    if (mPage != nullptr && count <= u32(mPage->bytes + kPageSize - mCurrent)) {
        mCache->TouchPage(mPage);
        CopyBytes(static_cast<u8*>(buffer), mCurrent, count);
        mCurrent += count;
        mPos += count;
        return count;
    }
    return ReadAcross(buffer, count);
}

template <class R, class W, class L>
u32 FileIterator_Cached<R, W, L>::ReadAcross(void* buffer, u32 count) {
    if (count == 0) return 0;
    if (mPage != nullptr)
        mCache->TouchPage(mPage);
    else
        LoadCurrentPage(true);
    u8* out = static_cast<u8*>(buffer);
    u32 left = count;
    for (;;) {
        // If pages hold 4096 bytes, 10 bytes from offset 4090 take 6 here and 4 from the next
        // page. When the last access stopped at the page's end, room is 0 and the first round only
        // moves on.
        const u32 room = u32(mPage->bytes + kPageSize - mCurrent);
        if (left <= room) {
            CopyBytes(out, mCurrent, left);
            mCurrent += left;
            mPos += left;
            return count;
        }
        CopyBytes(out, mCurrent, room);
        out += room;
        left -= room;
        mPos += room;
        MoveToNextPage(true);
    }
}

template <class R, class W, class L>
u32 FileIterator_Cached<R, W, L>::Write(const void* buffer, u32 count) {
    if constexpr (!W::kCanWrite) ThrowDisabled("Writing through an iterator that may only read");
    if (mPage != nullptr) {
        const u32 offset = u32(mCurrent - mPage->bytes);
        // An offset past the valid bytes may mean a gap beyond the end of the file, which is left
        // to WriteAcross to look into.
        if (offset <= mPage->valid && count <= kPageSize - offset) {
            mCache->TouchPage(mPage);
            mCache->MarkDirty(mPage);
            CopyBytes(mCurrent, static_cast<const u8*>(buffer), count);
            mCurrent += count;
            mPos += count;
            // With 100 valid bytes, 8 written at offset 96 make 104 valid and may lengthen the
            // file; 8 written at offset 50 change neither.
            if (offset + count > mPage->valid) {
                mPage->valid = offset + count;
                mFile->EnsureLength(mPos);
            }
            return count;
        }
    }
    return WriteAcross(buffer, count);
}

template <class R, class W, class L>
u32 FileIterator_Cached<R, W, L>::WriteAcross(const void* buffer, u32 count) {
    if (count == 0) return 0;
    // Only a write past the valid bytes of its page can start beyond the end of the file.
    if (mPage == nullptr || mPos - mPage->position > mPage->valid) FillGap();
    // FillGap may have dropped the page, so mPage is tested again.
    if (mPage != nullptr) {
        mCache->TouchPage(mPage);
        mCache->MarkDirty(mPage);
    } else {
        LoadCurrentPage(false);
    }
    const u8* in = static_cast<const u8*>(buffer);
    u32 left = count;
    bool grown = false;
    for (;;) {
        const u32 room = u32(mPage->bytes + kPageSize - mCurrent);
        if (left <= room) {
            CopyBytes(mCurrent, in, left);
            mCurrent += left;
            mPos += left;
            break;
        }
        CopyBytes(mCurrent, in, room);
        in += room;
        left -= room;
        mPos += room;
        mPage->valid = kPageSize;
        grown = true;
        MoveToNextPage(false);
    }
    const u32 inPage = u32(mCurrent - mPage->bytes);
    if (mPage->valid < inPage) {
        mPage->valid = inPage;
        grown = true;
    }
    // The valid bytes of a page never reach past the end of the file, so only a write beyond
    // them can lengthen it.
    if (grown) mFile->EnsureLength(mPos);
    return count;
}

template <class R, class W, class L>
void FileIterator_Cached<R, W, L>::FillGap() {
    // Only a file with an encryptor gets its gap written here. With length 100 and a write at 300,
    // GrowPages receives the range from 100 to 300; the page is dropped first and WriteAcross then
    // loads it afresh.
    if (mAspect->get_Encryptor(I_Encryptor::kEncrypt) == nullptr) return;
    const u64 length = mFile->get_Length();
    if (mPos <= length) return;
    DropPage();
    mCache->GrowPages(mAspect.get(), length, mPos);
}

template <class R, class W, class L>
void FileIterator_Cached<R, W, L>::Flush() {
    if constexpr (W::kCanWrite) {
        // This covers the dirty pages of the whole file, not just those this iterator wrote, and
        // leaves the current page attached.
        if (mAspect->get_DirtyPageCount() != 0) mCache->FlushPages(mAspect.get(), false);
    }
}

template <class R, class W, class L>
void FileIterator_Cached<R, W, L>::Truncate(u64 newLength) {
    // The old length is still in force, as LogicalFile_Imp::put_Length changes it only after this
    // call. An equal length takes the growing branch with an empty range.
    const u64 length = mFile->get_Length();
    DropPage();
    if (newLength < length)
        mCache->TruncatePages(mAspect.get(), newLength);
    else
        mCache->GrowPages(mAspect.get(), length, newLength);
}

template <class R, class W, class L>
PageHandle FileIterator_Cached<R, W, L>::LockPage(u32, bool forRead) {
    LoadCurrentPage(forRead);
    // A page that was current already is not fetched again, so its dirty mark has to be set here,
    // before the caller writes through the handle.
    if (!forRead) mCache->MarkDirty(mPage);
    // Gives up the pin of an earlier LockPage, as mLocked remembers one page only. DropPage leaves
    // the pin alone, so moving the position does not end it.
    UnlockPage();
    mCache->PinPage(mPage);
    mLocked = mPage;
    return PageHandle(mPage);
}

template <class R, class W, class L>
void FileIterator_Cached<R, W, L>::UnlockPage() {
    if (mLocked == nullptr) return;
    mCache->UnpinPage(mLocked);
    mLocked = nullptr;
}

// The member bodies are in this source file, so a combination of policies can be linked only if it
// is listed here; these six match the modes below.
template class FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_No>;
template class FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_N>;
template class FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_No>;
template class FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_N>;
template class FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_No>;
template class FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_N>;

smart_ptr<I_FileIterator> CreateCachedFileIterator(I_File* file, u32 mode) {
    File_Aspect_Cached* aspect = GetCachedAspect(file);
    if (aspect == nullptr) return nullptr;
    I_FileIterator* iterator = nullptr;
    switch (mode) {
        case kIterReadWrite:
            iterator =
                new FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_No>(file, aspect);
            break;
        case kIterReadWriteOnePage:
            iterator =
                new FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_N>(file, aspect);
            break;
        case kIterReadOnly:
            iterator =
                new FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_No>(file, aspect);
            break;
        case kIterReadOnlyOnePage:
            iterator =
                new FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_N>(file, aspect);
            break;
        case kIterWriteOnly:
            iterator =
                new FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_No>(file, aspect);
            break;
        case kIterWriteOnlyOnePage:
            iterator =
                new FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_N>(file, aspect);
            break;
        default:
            break;
    }
    return smart_ptr<I_FileIterator>(iterator);
}

}  // namespace kor
