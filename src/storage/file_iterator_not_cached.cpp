/*
 * Reads and writes a file through a private buffer that holds one page-aligned window of it. A
 * read outside the window writes the buffer back, goes to the file and loads a new window; a write
 * outside goes straight to the file and gives the window up.
 */
#include "storage/file_iterator_not_cached.h"

#include <algorithm>
#include <cstring>

#include "storage/cache.h"

namespace kor {

FileIterator_NotCached::FileIterator_NotCached(I_File* file)
    : FileIterator_imp(file), mBuffer(std::make_unique<u8[]>(kPageSize)) {}

FileIterator_NotCached::~FileIterator_NotCached() {
    if (!mDirty || !mFile->get_IsOpen()) return;
    try {
        WriteBackBuffer();
    } catch (...) {
        // A destructor cannot report; the owner flushes before letting the iterator go.
    }
}

// Overwrites the buffer, so callers write a dirty one back first. If pages hold 4096 bytes and the
// file 5000, position 4500 loads 904 bytes from 4096 on and zeroes the rest.
void FileIterator_NotCached::LoadWindow(u64 position) {
    mWindowStart = position - position % kPageSize;
    const u64 length = mFile->get_Length();
    mValid = 0;
    if (length > mWindowStart) {
        const u32 count = u32(std::min<u64>(length - mWindowStart, kPageSize));
        mValid = std::min(mFile->Read(mBuffer.get(), mWindowStart, count), count);
    }
    std::memset(mBuffer.get() + mValid, 0, kPageSize - mValid);
    mDirty = false;
    mUsed = true;
}

// Drops buffered bytes past length, so that a later write-back does not lengthen a file cut in the
// meantime. Bytes that remain keep their dirty state.
void FileIterator_NotCached::CutWindow(u64 length) {
    if (!mUsed || mValid == 0) return;
    if (length <= mWindowStart) {
        mValid = 0;
        mDirty = false;
    } else if (mWindowStart + mValid > length) {
        mValid = u32(length - mWindowStart);
    } else {
        return;
    }
    std::memset(mBuffer.get() + mValid, 0, kPageSize - mValid);
}

void FileIterator_NotCached::WriteBackBuffer() {
    if (!mDirty) return;
    if (mValid != 0) mFile->Write(mBuffer.get(), mWindowStart, mValid);
    mDirty = false;
}

u32 FileIterator_NotCached::Read(void* buffer, u32 count) {
    if (count == 0) return 0;
    if (mUsed && InWindow(mPos, count)) {
        std::memcpy(buffer, mBuffer.get() + (mPos - mWindowStart), count);
        mPos += count;
        return count;
    }
    WriteBackBuffer();
    const u32 done = std::min(mFile->Read(buffer, mPos, count), count);
    std::memset(static_cast<u8*>(buffer) + done, 0, count - done);
    // Moves by count even after a short read: 8 bytes at position 6 of a 10-byte file give 4 bytes
    // and 4 zeros, and position 14.
    mPos += count;
    LoadWindow(mPos);
    return count;
}

u32 FileIterator_NotCached::Write(const void* buffer, u32 count) {
    if (count == 0) return 0;
    if (!mUsed) LoadWindow(mPos);
    if (count <= kPageSize && mPos >= mWindowStart && mPos + count <= mWindowStart + kPageSize) {
        const u32 offset = u32(mPos - mWindowStart);
        std::memcpy(mBuffer.get() + offset, buffer, count);
        mValid = std::max(mValid, offset + count);
        mDirty = true;
        mPos += count;
        if (mFile->get_Length() < mPos) mFile->put_Length(mPos, false);
        return count;
    }
    CutWindow(mFile->get_Length());
    // The old bytes go out before the new ones, which may overlap them; the window is then given
    // up because the buffer lacks the new bytes.
    WriteBackBuffer();
    mUsed = false;
    mValid = 0;
    const u32 done = mFile->Write(buffer, mPos, count);
    mPos += done;
    return done;
}

void FileIterator_NotCached::Flush() {
    CutWindow(mFile->get_Length());
    WriteBackBuffer();
    mFile->Flush();
}

void FileIterator_NotCached::Truncate(u64 newLength) { CutWindow(newLength); }

PageHandle FileIterator_NotCached::LockPage(u32, bool forRead) {
    const u64 pageStart = mPos - mPos % kPageSize;
    if (!mUsed || mWindowStart != pageStart) {
        WriteBackBuffer();
        LoadWindow(pageStart);
    }
    if (!forRead) {
        // The caller writes through the handle after this returns, so the page is marked changed
        // in advance and the file lengthened to the page's end.
        mValid = kPageSize;
        mDirty = true;
        if (mFile->get_Length() < pageStart + kPageSize) mFile->put_Length(pageStart + kPageSize, false);
    }
    return PageHandle(mBuffer.get(), kPageSize);
}

smart_ptr<I_FileIterator> FileIterator_NotCached::Clone() const {
    auto* self = const_cast<FileIterator_NotCached*>(this);
    // The copy reads from the file, so the file must hold the buffered bytes first.
    self->WriteBackBuffer();
    auto* copy = new FileIterator_NotCached(mFile.get());
    copy->mPos = mPos;
    std::memcpy(copy->mBuffer.get(), mBuffer.get(), kPageSize);
    copy->mWindowStart = mWindowStart;
    copy->mValid = mValid;
    return smart_ptr<I_FileIterator>(copy);
}

}  // namespace kor
