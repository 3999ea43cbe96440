#pragma once

#include <memory>
#include <vector>

#include "kor/encryptor.h"
#include "kshared/base/types.h"
#include "storage/page_buffer.h"
#include "storage/page_handle.h"

namespace kor {

class File_Aspect_Cached;

// Every cache page, and every page a file iterator or page object works on, is this long.
inline constexpr u32 kPageSize = 4096;

// Something that holds a cache page as its current page, such as a file iterator. The cache
// keeps the holders of each page in a list, and tells each of them to let go before the page
// is thrown out.
class PageUser {
public:
    // Forget the current page; the holder takes itself off the page's list.
    virtual void DropPage() = 0;

protected:
    ~PageUser() = default;

private:
    friend class Cache;
    PageUser* mPrevOnPage = nullptr;
    PageUser* mNextOnPage = nullptr;
};

// One page of a cache and the page of a file it holds at present.
//
// Bytes at or beyond `valid` are always zero, so a page that is read or regrown past the end
// of the file's data shows zeros.
struct PageDescriptor {
    File_Aspect_Cached* aspect = nullptr;  // the owning file's aspect; null while the page is free
    u64 position = 0;                      // offset of the page in the file, a multiple of kPageSize
    u8* bytes = nullptr;                   // the page's bytes in the cache buffer
    u32 valid = 0;                         // bytes at the start that hold file data
    u32 number = 0;                        // 1-based number of the page in the cache, fixed
    u32 pins = 0;                          // a pinned page is never thrown out
    bool dirty = false;
    bool hashed = false;     // found through the hash table, not the file's list of page numbers
    bool needsSwap = false;  // the file is stored in the other byte order
    bool native = false;     // the bytes are in native order at present
    // The ciphers of an encrypted file, taken from the file when the page is loaded: pages
    // are decrypted after reading and written encrypted, in whole 8-byte blocks.
    smart_ptr<I_Encryptor> encryptor;
    smart_ptr<I_Encryptor> decryptor;

    // Threads of the least-recently-used list (page numbers, 0 = none) and of the owning
    // file's pages.
    u32 lruPrev = 0;
    u32 lruNext = 0;
    u32 headedAt = 0;  // the cache's count of moves to the head when this page last made one
    PageDescriptor* filePrev = nullptr;
    PageDescriptor* fileNext = nullptr;
    PageUser* users = nullptr;
};

// A pool of pages shared by the files that carry a File_Aspect_Cached on it. Pages are found
// by (file, position) in the file's list of page numbers, or in a hash table for positions far
// beyond the file's data; they are recycled in least-recently-used order, and written back to
// their files when they are evicted, flushed or released.
//
// The buffer, the descriptors, the hash table and the free list are taken at construction; a
// file's list grows as its pages come in. Finding a cached page allocates nothing.
class Cache {
public:
    // `totalSize` is rounded down to whole pages and one page is added, so the cache never has
    // fewer than one page. Only pages of kPageSize bytes are supported.
    Cache(u32 totalSize, u32 pageSize, u32 id);
    // The pages of a cache asked for `totalSize` bytes, at most as many as keep the total size
    // a 32-bit number: start-up answers it, and 0 there means that no cache was made.
    static constexpr u32 PageCountFor(u32 totalSize) {
        constexpr u32 kMostPages = 0xFFFFFFFFu / kPageSize;
        return totalSize / kPageSize < kMostPages ? totalSize / kPageSize + 1 : kMostPages;
    }
    // Writes nothing back: files are flushed or released before their cache goes.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    u32 get_ID() const { return mID; }
    u32 get_PageSize() const { return kPageSize; }
    u32 get_PageCount() const { return mPageCount; }
    u32 get_FreePageCount() const { return mFreeCount; }
    // Page count × page size: the bytes the cache holds.
    u32 get_TotalSize() const { return mPageCount * kPageSize; }

    // The page of the aspect's file at `position` (a page start), loaded when it is not in
    // the cache; without `forRead` it is marked dirty. Evicts the least recently used unpinned
    // page when no page is free, and throws when every page is pinned. A failed read leaves
    // nothing behind: the error passes on and the next request reads the page again.
    PageDescriptor* GetPage(File_Aspect_Cached* aspect, u64 position, bool forRead);
    // The page after `page` in the same file.
    PageDescriptor* GetNextPage(PageDescriptor* page, bool forRead);
    // The cached page at `position` of the aspect's file, or null.
    PageDescriptor* FindPage(File_Aspect_Cached* aspect, u64 position) const;
    // The bytes of the cached page at `position` (a page start) of the aspect's file, or null,
    // for the processor to fetch ahead of their use; the descriptors of the page and of the page
    // after it in the file, which taking the page writes to, are fetched too.
    // Nothing is pinned: the page may go before it is asked for, so the bytes are never read
    // through this pointer, only named to a prefetch.
    const u8* AheadBytes(const File_Aspect_Cached* aspect, u64 position) const;

    void MarkDirty(PageDescriptor* page) {
        if (!page->dirty) SetDirty(page);
    }
    // Makes the page the most recently used. A page that came to the head within the last
    // `mTouchSlack` moves stays where it is: it is among the most recent pages anyway, and
    // files written side by side (a record's columns) would otherwise swap the head on every
    // value. Eviction order is then that of the exact list but for at most that many moves.
    void TouchPage(PageDescriptor* page) {
        if (mLruHead != page->number && mHeadMoves - page->headedAt > mTouchSlack) MoveToHead(page);
    }
    void PinPage(PageDescriptor* page) {
        if (page->pins++ == 0) ++mPinnedPages;
    }
    // A quarter of the pages are pinned: holders that may let go of a page between uses do so,
    // and keep it pinned while the cache has room to spare.
    bool get_IsCrowdedByPins() const { return mPinnedPages * 4 > mPageCount; }
    void UnpinPage(PageDescriptor* page);

    void AddUser(PageDescriptor* page, PageUser* user);
    void RemoveUser(PageDescriptor* page, PageUser* user);

    // Writes the file's dirty pages back in ascending position; they stay in the cache. With
    // `inPlace` a page of the other byte order is converted in its own bytes (it is about to
    // leave); without, a copy is converted and the page stays native.
    void FlushPages(File_Aspect_Cached* aspect, bool inPlace);
    // Throws out every page of the file, writing the dirty ones back first when asked; a
    // pinned page stays.
    void ReleasePages(File_Aspect_Cached* aspect, bool writeBack);
    // The file is about to be cut to `newLength`: its pages from there on go unwritten, and
    // the page that holds the new end keeps only the bytes before it.
    void TruncatePages(File_Aspect_Cached* aspect, u64 newLength);
    // The file is about to grow from `from` to `to` bytes. Zeros on the disk would not read
    // back as zeros through the ciphers of an encrypted file, so there the pages of the new
    // bytes are taken into the cache as dirty zeros, to be written encrypted. Nothing for a
    // plain file.
    void GrowPages(File_Aspect_Cached* aspect, u64 from, u64 to);
    // Re-encrypts the whole file: every page below `length` is read with the ciphers it has,
    // given the new ones (null for plain) and written back; the file then reports the new
    // ciphers for pages read later. `reached` follows the pass: the pages below it have the new
    // ciphers, in the cache or on the disk, those from it on the old ones, also when it fails.
    void RecodePages(File_Aspect_Cached* aspect, u64 length, I_Encryptor* encryptor, I_Encryptor* decryptor,
                     u64& reached);
    // Frees every page of the file at once, pinned ones included, writing nothing: the file is
    // going away and nobody can hold its pages any more.
    void ForgetPages(File_Aspect_Cached* aspect);

private:
    PageDescriptor& Page(u32 number) const { return mPages[number]; }
    u32 HomeSlot(const File_Aspect_Cached* aspect, u64 position) const;
    void HashInsert(PageDescriptor* page);
    void HashErase(PageDescriptor* page);
    void LruUnlink(PageDescriptor* page);
    void LruPushHead(PageDescriptor* page);
    void MoveToHead(PageDescriptor* page);
    void SetDirty(PageDescriptor* page);

    PageDescriptor* GetMissingPage(File_Aspect_Cached* aspect, u64 position, bool forRead);
    // Makes the file's list of page numbers reach the page at `position` when the position is
    // near enough to the file's data; true when the list holds a place for it.
    bool ReachListTo(File_Aspect_Cached* aspect, u64 position);
    PageDescriptor* TakeFreePage(File_Aspect_Cached* aspect, u64 position);
    void Load(PageDescriptor* page);
    void ConvertToNative(PageDescriptor* page);
    // Throws out the `count` least recently used unpinned pages, writing them back.
    void EvictPages(u32 count);
    // The page joins, or leaves, the pages of its file that the cache can find.
    void AddPage(PageDescriptor* page);
    void RemovePage(PageDescriptor* page);
    bool ThrowOutPage(PageDescriptor* page, bool writeBack);
    void FreePage(PageDescriptor* page);
    void WriteBack(PageDescriptor* page, bool inPlace);
    void WritePage(PageDescriptor* page, bool inPlace);
    // Dirty pages that follow one another in their file, each full but the last and written
    // as cached, go out in one write of at most kRunPages pages: the end of the run that
    // starts at `first` of pages sorted by position.
    size_t RunEnd(const std::vector<PageDescriptor*>& pages, size_t first) const;
    void WriteRun(PageDescriptor* const* pages, u32 count);
    static constexpr u32 kRunPages = 16;

    u32 mID;
    u32 mPageCount;
    PageBuffer mBuffer;
    // The descriptors, index 0 not used, made in a block of large memory pages as the pages are:
    // a walk over a file takes the descriptor of each of its pages, and they lie apart in the
    // array as the file's pages lie apart in the cache, so that with small memory pages each
    // would want an address translation of its own.
    PageBuffer mDescriptorBytes;
    PageDescriptor* mPages;
    std::unique_ptr<u32[]> mFree;  // stack of free page numbers
    u32 mFreeCount;
    std::unique_ptr<u32[]> mSlots;  // open-addressed table of page numbers; 0 = empty slot
    u32 mSlotMask;
    u32 mSlotShift;
    u32 mPinnedPages = 0;  // pages with at least one pin
    u32 mLruHead = 0;      // most recently used
    u32 mLruTail = 0;
    u32 mHeadMoves = 0;              // pages put at the head so far, wrapping
    u32 mTouchSlack = 0;             // a small part of the pages, 0 for a small cache: the exact order
    std::unique_ptr<u8[]> mScratch;  // one page, for pages written in another form than cached
    std::unique_ptr<u8[]> mRun;      // kRunPages pages, for a run written at once; made at first use
};

// The process-wide caches, made by the engine's start-up and deleted by its shut-down (in the
// reverse order): the main cache for the embedded files of disk volumes, the cache of the
// volumes' files tables and the cache of their segment maps. Null outside that span.
extern Cache* gMainCache;
extern Cache* gFilesTableCache;
extern Cache* gSegmentMapCache;
// Rises each time the start-up makes the caches: a volume made under an earlier start holds
// caches that its shut-down deleted.
extern u32 gCachesMade;

}  // namespace kor
