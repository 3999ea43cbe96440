#pragma once

#include "kshared/base/unknown.h"
#include "kshared/io/stream.h"
#include "storage/file_iterator.h"
#include "storage/page_handle.h"

namespace kor {

class PageFile;

// A window on one page of a page file. It binds to a physical page number and, while
// locked, holds the page's bytes in place in the page cache through an iterator of its own.
// An unlocked page is unbound. The page file owns its pages; a page knows its file by a
// plain pointer.
//
// The page kinds of the structured files derive from it and read the bytes through `get_Data`.
class Page : public Unknown_Imp<I_Unknown> {
public:
    // `headerSize` is the number of bytes at the page start that belong to the page kind.
    Page(PageFile* file, u16 headerSize);
    ~Page() override;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    u16 get_HeaderSize() const { return mHeaderSize; }
    u32 get_PageIndex() const { return mPhysical; }
    u32 get_LogicalIndex() const { return mLogical; }
    void put_LogicalIndex(u32 logical) { mLogical = logical; }
    u64 get_Offset() const { return mOffset; }
    bool get_IsUnbound() const { return mPhysical == 0; }
    bool get_IsLocked() const { return mLockCount != 0; }
    // Locked on a page of a page cache, which stays pinned there until the page is unlocked, where
    // pinned pages crowd that cache: a holder that may let go of its page between uses does so.
    bool get_PinsCrowdedCache() const;
    u32 get_PageSize() const;
    PageFile* get_File() const { return mFile; }
    // The page's first byte while it is locked, null otherwise.
    u8* get_Data() const { return mData; }

    // Binds to physical page n without locking it.
    void Bind(u32 n);
    // Takes the bound page's bytes from the cache, or adds one more lock.
    void Lock(bool forRead = true);
    // Gives one lock back; the last one lets go of the bytes and unbinds the page.
    void Unlock();
    // Lets go of the bytes whatever the lock count, and forgets the logical number.
    void Unload();
    // The bytes were changed and must be written back.
    void MarkDirty();

    // Binds and locks physical page n; false, and nothing bound, outside 1 .. page count.
    bool LoadByPhysicalIndex(u32 n);
    // Binds and locks the page that holds logical page i; false outside 1 .. data page count
    // or when the inventory names no page of the file.
    bool LoadByLogicalIndex(u32 i);

    // Writes the page's heading and its own check; answers the check.
    bool Dump(I_OStream* stream, u32 verbosity);
    virtual bool DiagnoseSelf(I_OStream* stream, u32 verbosity);

protected:
    // After the bytes were taken and before they are given back.
    virtual void OnLoaded();
    virtual void OnUnloading();

private:
    void ReleaseView();

    PageFile* mFile;
    u16 mHeaderSize;
    smart_ptr<I_FileIterator> mIterator;
    u32 mLockCount = 0;
    PageHandle mView;
    u8* mData = nullptr;
    u64 mOffset = 0;
    u32 mPhysical = 0;
    u32 mLogical = 0;
};

}  // namespace kor
