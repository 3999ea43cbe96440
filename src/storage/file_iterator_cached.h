#pragma once

#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/file_iterator.h"

namespace kor {

// The policies of a cached iterator: whether it reads, whether it writes, and whether it keeps
// at most one page of its file in the cache.
struct Policy_Read_OnePage {
    static constexpr bool kCanRead = true;
};
struct Policy_Read_Disabled {
    static constexpr bool kCanRead = false;
};
struct Policy_Write_OnePage {
    static constexpr bool kCanWrite = true;
};
struct Policy_Write_Disabled {
    static constexpr bool kCanWrite = false;
};
struct Policy_PageLimit_No {
    static constexpr bool kLimited = false;
};
struct Policy_PageLimit_N {
    static constexpr bool kLimited = true;
};

// An iterator over the cache pages of a file. While it has a current page it is listed among
// that page's users, and `mCurrent` is the page's byte at the position:
//
//   mCurrent == page bytes + (mPos - page position),  0 <= mPos - page position <= kPageSize
//
// so that consecutive reads and writes within a page cost no look-up.
template <class ReadPolicy, class WritePolicy, class LimitPolicy>
class FileIterator_Cached final : public FileIterator_imp, public PageUser {
public:
    FileIterator_Cached(I_File* file, File_Aspect_Cached* aspect, u32 pageLimit = 0);
    ~FileIterator_Cached() override;

    smart_ptr<I_FileIterator> Clone() const override;
    void DropPage() override;
    void put_Pos(u64 position) override;
    void SeekToEnd() override { put_Pos(mFile->get_Length()); }
    void Flush() override;
    u32 Read(void* buffer, u32 count) override;
    u32 Write(const void* buffer, u32 count) override;
    u32 WriteAt(u64 position, const void* buffer, u32 count) override {
        FileIterator_Cached::put_Pos(position);
        return FileIterator_Cached::Write(buffer, count);
    }
    PageHandle LockPage(u32 size, bool forRead) override;
    void UnlockPage() override;
    const u8* get_AheadBytes(u64 position) const override { return mCache->AheadBytes(mAspect.get(), position); }
    bool get_CanRead() const override { return ReadPolicy::kCanRead; }
    bool get_CanWrite() const override { return WritePolicy::kCanWrite; }
    void Truncate(u64 newLength) override;

    // Makes the page that holds the position current.
    void LoadCurrentPage(bool forRead);
    // Steps from the end of the current page to the start of the next.
    void MoveToNextPage(bool forRead);

private:
    // Reads and writes that leave the current page, or find none.
    u32 ReadAcross(void* buffer, u32 count);
    u32 WriteAcross(const void* buffer, u32 count);
    PageDescriptor* Fetch(u64 pagePosition, bool forRead);
    void Attach(PageDescriptor* page);
    bool ApplyPageLimit();
    // Before a write beyond the end of an encrypted file: the bytes skipped are written as
    // encrypted zeros too.
    void FillGap();

    smart_ptr<File_Aspect_Cached> mAspect;
    Cache* mCache;
    PageDescriptor* mPage = nullptr;
    u8* mCurrent = nullptr;
    PageDescriptor* mLocked = nullptr;
    u32 mPageLimit;
};

}  // namespace kor
