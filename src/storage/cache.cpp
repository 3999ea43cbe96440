/*
 * Keeps pages of many files in one fixed buffer and writes changed ones back through each file's
 * cipher and byte order conversion. A request looks the page up by file and position; a miss takes
 * a free descriptor, evicting from the old end of the recency list if there is none, and loads it.
 * A descriptor in use is on the recency list and its file's page list, and is found through that
 * file's number list or the shared hash table. The per-file counts and the recent-page shortcut
 * must change together with these, which is why pages enter by AddPage and leave by RemovePage.
 */
#include "storage/cache.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "storage/byte_swap_aspect.h"
#include "storage/file_aspect_cached.h"
#include "storage/volume_file.h"

namespace kor {

namespace {

// Page ciphers work on blocks of this many bytes.
constexpr u32 kCipherBlock = 8;
// A file's list of page numbers reaches this far beyond the end of its data, for the pages that
// writes at the end bring in before the file grows.
constexpr u64 kListBeyondData = u64(16) << 20;

// A touch leaves a page in place that came to the head within this many moves, at most one
// move for each `kTouchSlackShare` pages of the cache.
constexpr u32 kMostTouchSlack = 64;
constexpr u32 kTouchSlackShare = 8;

}  // namespace

Cache* gMainCache = nullptr;
Cache* gFilesTableCache = nullptr;
Cache* gSegmentMapCache = nullptr;
u32 gCachesMade = 0;

Cache::Cache(u32 totalSize, u32 pageSize, u32 id)
    : mID(id),
      mPageCount(PageCountFor(totalSize)),
      mBuffer(size_t(mPageCount) * kPageSize),
      mDescriptorBytes(sizeof(PageDescriptor) * (size_t(mPageCount) + 1)),
      mPages(reinterpret_cast<PageDescriptor*>(mDescriptorBytes.get())) {
    assert(pageSize == kPageSize);
    (void)pageSize;
    static_assert(alignof(PageDescriptor) <= kPageSize);
    // Descriptors are constructed in raw memory, one more than there are pages: number 0 stands
    // for "none" in the recency list, the hash slots and the files' number lists, so real pages
    // start at 1.
    std::uninitialized_value_construct_n(mPages, size_t(mPageCount) + 1);
    mFree = std::make_unique<u32[]>(mPageCount);
    // Pushed highest first, so that the lowest free page is taken first.
    for (u32 n = 1; n <= mPageCount; ++n) {
        mPages[n].number = n;
        mPages[n].bytes = mBuffer.get() + size_t(n - 1) * kPageSize;
        mFree[mPageCount - n] = n;
    }
    mFreeCount = mPageCount;
    // With 400 pages the slack is 50 moves, with 1000 it is capped at 64, and below 8 pages it is
    // 0, so that a small cache keeps a strict order.
    mTouchSlack = std::min<u32>(kMostTouchSlack, mPageCount / kTouchSlackShare);
    // At most half full, so that probes stay short.
    const u32 slots = std::bit_ceil(mPageCount * 2);
    mSlotMask = slots - 1;
    // The shift keeps the top bits of the 64-bit hash: 100 pages give 256 slots, a mask of 255 and
    // a shift of 56, which leaves 8 bits.
    mSlotShift = 64 - std::countr_zero(slots);
    mSlots = std::make_unique<u32[]>(slots);
    mScratch = std::make_unique<u8[]>(kPageSize);
}

// Only destroys the descriptors that were constructed by hand. No page is written back here, so
// changed pages must have been flushed or released before.
Cache::~Cache() { std::destroy_n(mPages, size_t(mPageCount) + 1); }

u32 Cache::HomeSlot(const File_Aspect_Cached* aspect, u64 position) const {
    const u64 key = (reinterpret_cast<uintptr_t>(aspect) >> 4) ^ ((position / kPageSize) * 0x9E3779B97F4A7C15ull);
    // A table of a single slot has a shift of 64, which C++ leaves undefined for a 64-bit value,
    // so that case answers 0 directly.
    return mSlotShift >= 64 ? 0 : u32((key * 0xBF58476D1CE4E5B9ull) >> mSlotShift);
}

void Cache::HashInsert(PageDescriptor* page) {
    u32 slot = HomeSlot(page->aspect, page->position);
    while (mSlots[slot] != 0) slot = (slot + 1) & mSlotMask;
    mSlots[slot] = page->number;
}

// Linear probing with backward shift, so that no tombstones pile up.
void Cache::HashErase(PageDescriptor* page) {
    // The search starts from the page's file and position, so both must still be set when the page
    // is erased.
    u32 hole = HomeSlot(page->aspect, page->position);
    while (mSlots[hole] != page->number) {
        assert(mSlots[hole] != 0);
        hole = (hole + 1) & mSlotMask;
    }
    u32 next = hole;
    for (;;) {
        next = (next + 1) & mSlotMask;
        if (mSlots[next] == 0) break;
        const PageDescriptor& moved = Page(mSlots[next]);
        const u32 home = HomeSlot(moved.aspect, moved.position);
        // The entry stays when its home lies cyclically in (hole, next].
        const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        // An entry may fill the hole only if a probe from its home passes the hole. With the hole
        // at 5 and the entry at 7, home 6 stays and home 5 moves. Across the end of 16 slots, with
        // the hole at 14 and the entry at 1, homes 15, 0 and 1 stay and home 14 moves.
        if (stays) continue;
        mSlots[hole] = mSlots[next];
        hole = next;
    }
    mSlots[hole] = 0;
}

// Tries the page used last, then the number list, then the hash table, and answers null on a miss.
// Any position inside a page will do, as it is rounded down first. The shortcut relies on
// RemovePage clearing mRecent when that page goes.
PageDescriptor* Cache::FindPage(File_Aspect_Cached* aspect, u64 position) const {
    position -= position % kPageSize;
    PageDescriptor* recent = aspect->mRecent;
    if (recent != nullptr && recent->position == position) return recent;
    const u64 index = position / kPageSize;
    if (index < aspect->mPageNumbers.size()) {
        if (const u32 number = aspect->mPageNumbers[index]; number != 0) return &Page(number);
    }
    // An empty list entry does not prove a miss: a page hashed while the list was short stays
    // hashed after the list has grown past it.
    if (aspect->mHashedPages == 0) return nullptr;
    for (u32 slot = HomeSlot(aspect, position); mSlots[slot] != 0; slot = (slot + 1) & mSlotMask) {
        PageDescriptor& page = Page(mSlots[slot]);
        if (page.aspect == aspect && page.position == position) return &page;
    }
    return nullptr;
}

// Gives a hint only: hashed pages are not looked for, nothing is loaded, and neither the recency
// order nor the recent page changes. The bytes are as cached, possibly still in the file's byte
// order.
const u8* Cache::AheadBytes(const File_Aspect_Cached* aspect, u64 position) const {
    const std::vector<u32>& numbers = aspect->mPageNumbers;
    const u64 index = position / kPageSize;
    if (index >= numbers.size()) return nullptr;
    const u32 number = numbers[index];
    if (number == 0) return nullptr;
    // A descriptor spans two lines. Taking the page moves it to the head of the recency list,
    // which writes into its neighbour there: after a walk over the file that is the descriptor
    // of the page after it.
    const auto fetch = [this](u32 page) {
        const auto* bytes = reinterpret_cast<const u8*>(&Page(page));
        __builtin_prefetch(bytes);
        __builtin_prefetch(bytes + sizeof(PageDescriptor) - 1);
    };
    fetch(number);
    if (index + 1 < numbers.size() && numbers[index + 1] != 0) fetch(numbers[index + 1]);
    return mBuffer.get() + size_t(number - 1) * kPageSize;
}

// A missing neighbour means that the page was the head or the tail, so that end of the list moves
// instead. The links are read here, so callers that walk the list must fetch the next number
// first.
void Cache::LruUnlink(PageDescriptor* page) {
    if (page->lruPrev != 0)
        Page(page->lruPrev).lruNext = page->lruNext;
    else
        mLruHead = page->lruNext;
    if (page->lruNext != 0)
        Page(page->lruNext).lruPrev = page->lruPrev;
    else
        mLruTail = page->lruPrev;
    page->lruPrev = page->lruNext = 0;
}

void Cache::LruPushHead(PageDescriptor* page) {
    page->lruPrev = 0;
    page->lruNext = mLruHead;
    if (mLruHead != 0)
        Page(mLruHead).lruPrev = page->number;
    else
        mLruTail = page->number;
    mLruHead = page->number;
    // The stamp records how many head moves had happened when the page arrived, which is what its
    // age at the head is measured against.
    page->headedAt = ++mHeadMoves;
}

void Cache::MoveToHead(PageDescriptor* page) {
    LruUnlink(page);
    LruPushHead(page);
}

// Expects a page that is not yet dirty, since the file's count rises on every call. The volume
// file is told only when the count leaves 0, not for each further page.
void Cache::SetDirty(PageDescriptor* page) {
    page->dirty = true;
    File_Aspect_Cached* aspect = page->aspect;
    if (aspect->mDirtyCount++ == 0 && aspect->mVolumeFile != nullptr) aspect->mVolumeFile->NotePagesDirty();
}

void Cache::UnpinPage(PageDescriptor* page) {
    assert(page->pins > 0);
    // mPinnedPages counts pages and not pins, so it falls only when the last pin of a page goes.
    if (page->pins > 0 && --page->pins == 0) --mPinnedPages;
}

void Cache::AddUser(PageDescriptor* page, PageUser* user) {
    user->mPrevOnPage = nullptr;
    user->mNextOnPage = page->users;
    if (page->users != nullptr) page->users->mPrevOnPage = user;
    page->users = user;
}

void Cache::RemoveUser(PageDescriptor* page, PageUser* user) {
    if (user->mPrevOnPage != nullptr)
        user->mPrevOnPage->mNextOnPage = user->mNextOnPage;
    else
        page->users = user->mNextOnPage;
    if (user->mNextOnPage != nullptr) user->mNextOnPage->mPrevOnPage = user->mPrevOnPage;
    user->mPrevOnPage = user->mNextOnPage = nullptr;
}

// The position must be the start of a page. A page asked for with forRead false is marked dirty
// before the caller has changed it, and the caller gets native byte order wherever the file has a
// conversion for it.
PageDescriptor* Cache::GetPage(File_Aspect_Cached* aspect, u64 position, bool forRead) {
    assert(position % kPageSize == 0);
    PageDescriptor* page = FindPage(aspect, position);
    if (page == nullptr) return GetMissingPage(aspect, position, forRead);
    TouchPage(page);
    aspect->mRecent = page;
    if (!forRead) MarkDirty(page);
    if (page->needsSwap && !page->native) ConvertToNative(page);
    return page;
}

PageDescriptor* Cache::GetMissingPage(File_Aspect_Cached* aspect, u64 position, bool forRead) {
    // Evicting one page is enough to make the pop in TakeFreePage valid. If every page is pinned
    // this throws before anything has been set up for the new one.
    if (mFreeCount == 0) EvictPages(1);
    PageDescriptor* page = TakeFreePage(aspect, position);
    Load(page);
    aspect->mRecent = page;
    if (!forRead) MarkDirty(page);
    if (page->needsSwap && !page->native) ConvertToNative(page);
    return page;
}

PageDescriptor* Cache::GetNextPage(PageDescriptor* page, bool forRead) {
    return GetPage(page->aspect, page->position + kPageSize, forRead);
}

// Makes the number list long enough for the position, or answers false when it lies too far past
// the file's data, in which case the page goes to the hash table. This keeps a stray far position
// from claiming a huge list.
bool Cache::ReachListTo(File_Aspect_Cached* aspect, u64 position) {
    std::vector<u32>& numbers = aspect->mPageNumbers;
    const u64 index = position / kPageSize;
    if (index < numbers.size()) return true;
    const I_File* file = aspect->get_File();
    const u64 reach = ((file != nullptr ? file->get_Length() : 0) + kListBeyondData) / kPageSize;
    if (index >= reach) return false;
    // Growth at least doubles the list within the reach: 8 entries asked for index 10 become 16.
    // New entries are 0, meaning not cached.
    numbers.resize(size_t(std::min(reach, std::max<u64>(index + 1, u64(numbers.size()) * 2))), 0);
    return true;
}

PageDescriptor* Cache::TakeFreePage(File_Aspect_Cached* aspect, u64 position) {
    // The list grows first, so that nothing has changed when it cannot.
    const bool listed = ReachListTo(aspect, position);
    PageDescriptor* page = &Page(mFree[--mFreeCount]);
    page->aspect = aspect;
    page->position = position;
    page->valid = 0;
    page->dirty = false;
    // The page remembers which index holds it, because the list may grow later and RemovePage must
    // undo the same kind of entry.
    page->hashed = !listed;
    page->pins = 0;
    page->needsSwap = aspect->get_NeedsSwap();
    page->native = false;
    // Each page carries its own cipher pair, which lets RecodePages read a page with one pair and
    // write it with another.
    page->encryptor = aspect->get_Encryptor(I_Encryptor::kEncrypt);
    page->decryptor = aspect->get_Encryptor(I_Encryptor::kDecrypt);
    LruPushHead(page);
    // Comes after the fields are set: the index entry is made from the page's file, position and
    // hashed flag.
    AddPage(page);
    return page;
}

void Cache::AddPage(PageDescriptor* page) {
    File_Aspect_Cached* aspect = page->aspect;
    if (page->hashed) {
        HashInsert(page);
        ++aspect->mHashedPages;
    } else {
        aspect->mPageNumbers[page->position / kPageSize] = page->number;
    }
    page->filePrev = nullptr;
    page->fileNext = aspect->mFirstPage;
    if (aspect->mFirstPage != nullptr) aspect->mFirstPage->filePrev = page;
    aspect->mFirstPage = page;
    ++aspect->mPageCount;
}

void Cache::RemovePage(PageDescriptor* page) {
    File_Aspect_Cached* aspect = page->aspect;
    if (page->hashed) {
        HashErase(page);
        --aspect->mHashedPages;
    } else {
        aspect->mPageNumbers[page->position / kPageSize] = 0;
    }
    if (page->filePrev != nullptr)
        page->filePrev->fileNext = page->fileNext;
    else
        aspect->mFirstPage = page->fileNext;
    if (page->fileNext != nullptr) page->fileNext->filePrev = page->filePrev;
    page->filePrev = page->fileNext = nullptr;
    --aspect->mPageCount;
    if (page->dirty) --aspect->mDirtyCount;
    if (aspect->mRecent == page) aspect->mRecent = nullptr;
}

void Cache::Load(PageDescriptor* page) {
    I_File* file = page->aspect->get_File();
    try {
        const u64 length = file->get_Length();
        if (length > page->position) {
            const u32 count = u32(std::min<u64>(length - page->position, kPageSize));
            // valid is the number of bytes that came from the file, which may be less than asked
            // for. The rest of the buffer may still hold another file's page and is zeroed below.
            page->valid = std::min(file->Read(page->bytes, page->position, count), count);
        }
        // Also a page past the end: a pair that refuses every page refuses it here, before it
        // can be written.
        if (page->decryptor) page->decryptor->Apply(page->bytes, page->valid);
    } catch (...) {
        // A page that could not be read is not kept; the error is the caller's.
        FreePage(page);
        throw;
    }
    std::memset(page->bytes + page->valid, 0, kPageSize - page->valid);
    // A page of zeros reads the same in either byte order.
    if (page->valid == 0) page->native = true;
}

void Cache::ConvertToNative(PageDescriptor* page) {
    I_Aspect_ByteSwap* swap = page->aspect->get_ByteSwapAspect();
    // Without a conversion the page stays marked as not native, so WritePage does not swap it and
    // the next GetPage tries again.
    if (swap == nullptr) return;
    PageHandle handle(page);
    swap->OnPageRead(handle);
    page->native = true;
}

// Throws out unpinned pages from the least recently used end, writing changed ones back. Pages
// that went before the exception stay out.
void Cache::EvictPages(u32 count) {
    count = std::min(count, mPageCount);
    for (u32 n = mLruTail; n != 0 && count != 0;) {
        PageDescriptor* page = &Page(n);
        // Fetched before the page goes, because freeing it clears its links.
        n = page->lruPrev;
        if (page->pins == 0) {
            ThrowOutPage(page, true);
            --count;
        }
    }
    if (count != 0) throw xInsufficientError(err::kOutOfResources, "Every page of the page cache is locked");
}

bool Cache::ThrowOutPage(PageDescriptor* page, bool writeBack) {
    if (page->pins != 0) return false;
    // Writing comes first: if it throws, the page is still cached and still dirty, and its holders
    // have not been told to let go.
    if (writeBack && page->dirty) WriteBack(page, true);
    while (page->users != nullptr) {
        PageUser* user = page->users;
        user->DropPage();
        // A holder that did not let go would hold a page of another file next.
        if (page->users == user) RemoveUser(page, user);
    }
    FreePage(page);
    return true;
}

void Cache::FreePage(PageDescriptor* page) {
    // Both unlinking steps need the fields that are cleared below; RemovePage also takes a dirty
    // page off its file's count. The number becomes available only at the very end.
    RemovePage(page);
    LruUnlink(page);
    page->aspect = nullptr;
    page->position = 0;
    page->valid = 0;
    if (page->pins != 0) --mPinnedPages;
    page->pins = 0;
    page->dirty = page->hashed = page->needsSwap = page->native = false;
    page->filePrev = page->fileNext = nullptr;
    page->users = nullptr;
    page->encryptor = nullptr;
    page->decryptor = nullptr;
    mFree[mFreeCount++] = page->number;
}

void Cache::WriteBack(PageDescriptor* page, bool inPlace) {
    if (page->valid != 0) WritePage(page, inPlace);
    // The dirty mark goes only after the write has returned, so a write that throws leaves the
    // page to be written again. A page with no valid bytes has nothing to write and just becomes
    // clean.
    if (page->dirty) {
        page->dirty = false;
        --page->aspect->mDirtyCount;
    }
}

// Converts byte order first and enciphers second, the reverse of loading. With inPlace the cached
// bytes themselves are converted, which suits pages about to leave the cache; enciphering is
// always done on a copy, so cached bytes stay plain.
void Cache::WritePage(PageDescriptor* page, bool inPlace) {
    I_File* file = page->aspect->get_File();
    if (file == nullptr) return;
    if (page->needsSwap && page->native) {
        if (I_Aspect_ByteSwap* swap = page->aspect->get_ByteSwapAspect()) {
            if (inPlace) {
                PageHandle handle(page);
                swap->OnPageWrite(handle);
                // The flag follows the bytes, so that if the write below throws, a later GetPage
                // converts the page back and a later write does not swap it twice.
                page->native = false;
            } else {
                // The page stays in the cache in native order; a converted copy goes out, a
                // whole page long.
                std::memset(mScratch.get(), 0, kPageSize);
                std::memcpy(mScratch.get(), page->bytes, page->valid);
                PageHandle handle(mScratch.get(), kPageSize, page);
                swap->OnPageWrite(handle);
                if (page->encryptor) page->encryptor->Apply(mScratch.get(), kPageSize);
                file->Write(mScratch.get(), page->position, kPageSize);
                return;
            }
        }
    }
    u32 count = std::min(page->valid, kPageSize);
    if (count == 0) return;
    if (!page->encryptor) {
        file->Write(page->bytes, page->position, count);
        return;
    }
    // Whole blocks only: a tail shorter than a block would be stored in plain text.
    std::memset(mScratch.get(), 0, kPageSize);
    std::memcpy(mScratch.get(), page->bytes, count);
    // Rounds up to whole blocks, with zeros from the scratch page as padding: 13 bytes go out as
    // 16.
    count = std::min((count + kCipherBlock - 1) / kCipherBlock * kCipherBlock, kPageSize);
    page->encryptor->Apply(mScratch.get(), count);
    file->Write(mScratch.get(), page->position, count);
}

void Cache::FlushPages(File_Aspect_Cached* aspect, bool inPlace) {
    if (aspect->mDirtyCount == 0) return;
    std::vector<PageDescriptor*> dirty;
    dirty.reserve(size_t(aspect->mDirtyCount));
    for (PageDescriptor* page = aspect->mFirstPage; page != nullptr; page = page->fileNext) {
        if (page->dirty) dirty.push_back(page);
    }
    // The file's page list has the newest page first; sorting by position puts neighbours side by
    // side, so that RunEnd can join them into one write.
    std::sort(dirty.begin(), dirty.end(), [](auto* a, auto* b) { return a->position < b->position; });
    for (size_t i = 0; i < dirty.size();) {
        const size_t end = RunEnd(dirty, i);
        if (end - i == 1)
            WriteBack(dirty[i], inPlace);
        else
            WriteRun(&dirty[i], u32(end - i));
        i = end;
    }
}

namespace {

// A page that goes to its file as its bytes stand: no cipher and no change of byte order.
bool GoesOutAsCached(const PageDescriptor& page) {
    return page.valid != 0 && !page.encryptor && !(page.needsSwap && page.native) && page.aspect->get_File() != nullptr;
}

}  // namespace

// Answers the index one past the run, always beyond `first`, so the loop in FlushPages advances.
// Pages 0, 1 and 3 of a file give the runs 0-1 and 3. A page that needs a cipher or a swap forms a
// run of its own and goes through WriteBack.
size_t Cache::RunEnd(const std::vector<PageDescriptor*>& pages, size_t first) const {
    size_t end = first + 1;
    if (!GoesOutAsCached(*pages[first])) return end;
    // Only the last page of a run may be partly valid; a short page in the middle would put its
    // zeros into the file as data.
    while (end < pages.size() && end - first < kRunPages && pages[end - 1]->valid == kPageSize &&
           pages[end]->position == pages[end - 1]->position + kPageSize && GoesOutAsCached(*pages[end]))
        ++end;
    return end;
}

void Cache::WriteRun(PageDescriptor* const* pages, u32 count) {
    if (!mRun) mRun = std::make_unique<u8[]>(size_t(kRunPages) * kPageSize);
    u8* to = mRun.get();
    for (u32 i = 0; i < count; ++i, to += kPageSize) std::memcpy(to, pages[i]->bytes, kPageSize);
    // Three pages whose last has 100 valid bytes make two whole pages plus 100 bytes.
    const u64 bytes = u64(count - 1) * kPageSize + std::min(pages[count - 1]->valid, kPageSize);
    pages[0]->aspect->get_File()->Write(mRun.get(), pages[0]->position, u32(bytes));
    for (u32 i = 0; i < count; ++i) {
        PageDescriptor* page = pages[i];
        if (page->dirty) {
            page->dirty = false;
            --page->aspect->mDirtyCount;
        }
    }
}

void Cache::ReleasePages(File_Aspect_Cached* aspect, bool writeBack) {
    // Flushing the file as a whole writes in position order and in runs, so the loop can throw
    // pages out without writing. Pinned pages remain in the cache.
    if (writeBack) FlushPages(aspect, true);
    for (PageDescriptor* page = aspect->mFirstPage; page != nullptr;) {
        PageDescriptor* next = page->fileNext;
        ThrowOutPage(page, false);
        page = next;
    }
}

// Must run while the file still has its old length, since the last page may have to be read with
// its final block intact. Pages wholly past the new end go without being written.
void Cache::TruncatePages(File_Aspect_Cached* aspect, u64 newLength) {
    for (PageDescriptor* page = aspect->mFirstPage; page != nullptr;) {
        PageDescriptor* next = page->fileNext;
        if (page->position >= newLength && !ThrowOutPage(page, false)) {
            // A pinned page cannot go; it becomes a clean page past the end of the file.
            if (page->dirty) {
                page->dirty = false;
                --aspect->mDirtyCount;
            }
            std::memset(page->bytes, 0, kPageSize);
            page->valid = 0;
            page->native = true;
        }
        page = next;
    }
    // A length of whole pages leaves no partly kept page, and the work ends here.
    const u32 kept = u32(newLength % kPageSize);
    if (kept == 0) return;
    PageDescriptor* last = FindPage(aspect, newLength);
    // An encrypted file cut inside a block loses the rest of the block on disk, and the kept
    // bytes of it could not be decrypted: the page is read while the block is still whole and
    // written again, padded to whole blocks.
    const bool cutsBlock = kept % kCipherBlock != 0 && aspect->get_Encryptor(I_Encryptor::kEncrypt) != nullptr;
    if (last == nullptr && cutsBlock && aspect->get_File()->get_Length() > newLength) {
        last = GetPage(aspect, newLength - kept, true);
    }
    if (last == nullptr) return;
    if (last->valid > kept) {
        // The cut bytes become zeros, so they do not reappear if the file grows again.
        std::memset(last->bytes + kept, 0, last->valid - kept);
        last->valid = kept;
    }
    // With 13 bytes kept, the block of bytes 8 to 15 is cut, so the page must go out again in 16
    // bytes.
    if (cutsBlock) MarkDirty(last);
}

// Brings the pages of the new range into the cache as changed pages, so that the added bytes are
// enciphered on their way to the file. Without a cipher there is nothing to do.
void Cache::GrowPages(File_Aspect_Cached* aspect, u64 from, u64 to) {
    if (to <= from || aspect->get_Encryptor(I_Encryptor::kEncrypt) == nullptr) return;
    for (u64 position = from - from % kPageSize; position < to; position += kPageSize) {
        PageDescriptor* page = GetPage(aspect, position, false);
        // The larger value wins, so a page that already holds more valid bytes is not shortened.
        page->valid = std::max(page->valid, u32(std::min<u64>(to - position, kPageSize)));
    }
}

void Cache::RecodePages(File_Aspect_Cached* aspect, u64 length, I_Encryptor* encryptor, I_Encryptor* decryptor,
                        u64& reached) {
    reached = 0;
    for (u64 position = 0; position < length; position += kPageSize) {
        // Loading still uses the page's old decryptor; being marked dirty, it is then written with
        // the new encryptor, either by the flush below or earlier if it is evicted.
        PageDescriptor* page = GetPage(aspect, position, false);
        page->encryptor = encryptor;
        page->decryptor = decryptor;
        // Set after the pair is exchanged, so that if a later page throws, the caller knows how
        // far pages may already be stored under the new cipher.
        reached = std::min(position + kPageSize, length);
    }
    FlushPages(aspect, false);
}

// Drops every page of the file, pinned and changed ones included, and writes nothing. ThrowOutPage
// would refuse the pinned ones. The loop ends because FreePage takes the first page off the list
// each time.
void Cache::ForgetPages(File_Aspect_Cached* aspect) {
    while (PageDescriptor* page = aspect->mFirstPage) {
        while (page->users != nullptr) {
            PageUser* user = page->users;
            user->DropPage();
            if (page->users == user) RemoveUser(page, user);
        }
        FreePage(page);
    }
}

}  // namespace kor
