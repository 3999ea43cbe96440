#pragma once

#include <memory>

#include "index/pages/page_fences.h"
#include "kshared/base/types.h"
#include "kshared/base/unknown.h"
#include "kshared/io/stream.h"

namespace kor {

class Index_Imp;

// The counts an index keeps in the header page of its file, behind the two numbers of the
// page file itself:
//
//   offset  8  u32  catalog page count (logical pages 1 .. n)
//          12  u32  record count, NULL values included
//          16  u32  key count: distinct values held in the pages
//          20  u64  reserved, carried unchanged
//          28  u32  reserved, carried unchanged
struct IndexFileHeader {
    u32 catalogPageCount = 0;
    u32 recordCount = 0;
    u32 keyCount = 0;
    u64 reserved1 = 0;
    u32 reserved2 = 0;
};

// The two marks that an index keeps in the top bits of a page's inventory entry.
enum EPageMarks : u32 {
    kMarkNone = 0,
    kMarkBig = 0x80000000,    // the page belongs to a big chain
    kMarkFirst = 0x40000000,  // ... and is its first page; never set without kMarkBig
    kMarksMask = 0xC0000000,
};

// A window on one logical page. Each user that reads pages on its own (the index's work
// page, every iterator) has its own view, so that moving one never moves another. The bytes
// are those in the cache, with numbers in native order and key values in the file's order.
class IndexPageView {
public:
    virtual ~IndexPageView() = default;
    // Locks logical page `i`; false, and no page, when it does not exist.
    virtual bool Load(u32 logical) = 0;
    virtual void Unload() = 0;
    virtual u8* get_Data() const = 0;
    virtual u32 get_LogicalIndex() const = 0;
    virtual u32 get_PhysicalIndex() const = 0;
    // The page is written back at the next flush.
    virtual void MarkDirty() = 0;
    bool get_IsBound() const { return get_Data() != nullptr; }
    // The loaded page is pinned in a page cache that pinned pages crowd (rather than held in
    // memory of the view's own, or in a cache with room to spare).
    virtual bool get_PinsCrowdedCache() const { return false; }
};

// Hears of pages that leave the inventory, before their entry is removed.
class IndexPageListener {
public:
    virtual void OnRemovePage(u32 logical) = 0;

protected:
    ~IndexPageListener() = default;
};

// Converts whole data pages between native order and the order of a file written on a
// machine of the other byte order. Works on the image alone.
class IndexPageSwapper {
public:
    virtual void SwapForWrite(u8* image, u32 physical) const = 0;
    virtual void SwapAfterRead(u8* image, u32 physical) const = 0;
    virtual ~IndexPageSwapper() = default;
};

// The paged file an index lives in: numbered logical pages of 4096 bytes behind a header
// page and an inventory, held in the page cache.
class IndexPageStore {
public:
    static constexpr u32 kPageSize = 4096;

    virtual ~IndexPageStore() = default;

    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;
    virtual void ThrowOut() = 0;
    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual u64 get_Size() const = 0;

    // Numbers of the file are stored in the other byte order.
    virtual bool get_IsSwapped() const = 0;
    virtual void LoadHeader(IndexFileHeader& fields) = 0;
    virtual void SaveHeader(const IndexFileHeader& fields) = 0;

    virtual u32 get_DataPageCount() const = 0;
    // A zeroed page becomes logical page `i`; the pages from `i` on move up one number.
    virtual void AddLogicalPage(u32 logical) = 0;
    // Logical page `i` leaves the file; the pages after it move down one number. Views on the
    // page, and on the page that fills its physical place, must be loaded again.
    virtual void FreePage(u32 logical) = 0;
    virtual u32 get_PhysicalIndex(u32 logical) const = 0;
    // The physical page of logical page 1, known without reading the inventory, so that a
    // page swapper may ask while the cache writes or reads a page.
    virtual u32 get_FirstPagePlace() const = 0;

    virtual u32 get_Marks(u32 logical) const = 0;
    virtual void put_Marks(u32 logical, u32 marks) = 0;
    // The number of entries the inventory pages hold.
    virtual u32 get_InventoryCapacity() const = 0;
    // The inventory pages, which follow the header page.
    virtual u32 get_InventoryPageCount() const = 0;

    virtual std::unique_ptr<IndexPageView> CreateView() = 0;
    // A number that changes whenever the bytes of physical page `physical` may have changed,
    // also by a page moving into its place. 0 when the store keeps no such numbers.
    virtual u64 get_PageStamp(u32) const { return 0; }
    // The first keys of the logical pages, kept in step with every page that comes, goes or
    // is changed; null when the store keeps none.
    virtual IndexPageFences* get_Fences() { return nullptr; }

    // Checks that the inventory names every data page once; reports to the stream.
    virtual bool DiagnoseInventory(I_OStream* stream, u32 verbosity) = 0;
    // The file under the pages seen as `iid` (the page file, its logical file), or null.
    virtual void* QueryFile(InterfaceID iid) noexcept = 0;

    virtual void put_Listener(IndexPageListener* listener) = 0;
    // For a file of the other byte order: its data pages pass through the index's page swap
    // hooks on their way from and to the file. Null takes the hooks away, after writing back
    // what pages are still to be converted.
    virtual void AttachByteSwapAspect(Index_Imp* index) = 0;
};

}  // namespace kor
