#pragma once

#include <memory>

#include "storage/file_iterator.h"

namespace kor {

// An iterator over a file without a cache. It mirrors one page-aligned window of the file in a
// private buffer of one page:
//
//   buffer[0, valid) == file[windowStart, windowStart + valid),  windowStart % kPageSize == 0
//
// Small reads and writes inside the window touch only the buffer; the rest go to the file.
// Bytes of the buffer at or beyond `valid` are zero. A dirty buffer is written back by `Flush`,
// by `Truncate`, by an access outside the window and by `Clone`.
class FileIterator_NotCached final : public FileIterator_imp {
public:
    explicit FileIterator_NotCached(I_File* file);
    // Writes a dirty buffer back when it still can; owners flush first.
    ~FileIterator_NotCached() override;

    smart_ptr<I_FileIterator> Clone() const override;
    void Flush() override;
    // Always answers `count`; bytes beyond the end of the file read as zero.
    u32 Read(void* buffer, u32 count) override;
    u32 Write(const void* buffer, u32 count) override;
    // A handle over the buffer, loaded with the page that holds the position. For writing,
    // the whole page is taken as changed.
    PageHandle LockPage(u32 size, bool forRead) override;
    void Truncate(u64 newLength) override;

private:
    void LoadWindow(u64 position);
    void CutWindow(u64 length);
    void WriteBackBuffer();
    bool InWindow(u64 position, u32 count) const {
        return position >= mWindowStart && position + count <= mWindowStart + mValid;
    }

    std::unique_ptr<u8[]> mBuffer;
    u64 mWindowStart = 0;
    u32 mValid = 0;
    bool mDirty = false;
    bool mUsed = false;  // the buffer mirrors a window
};

}  // namespace kor
