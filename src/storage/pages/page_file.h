#pragma once

#include <memory>

#include "kshared/io/stream.h"
#include "storage/logical_file.h"
#include "storage/pages/inventory_page.h"
#include "storage/pages/page.h"

namespace kor {

// A file of fixed-size pages behind a 4096-byte header. Users address pages by logical
// number; the inventory maps each logical page to the physical page that holds it, so a
// page freed in the middle is filled with the last physical page and only that page's entry
// changes. Numbers are u32 in the file's byte order.
//
//   0     page size (4096)
//   4     inventory page count, 1 or more
//   8     the header fields of the file kind built on the page file, zero otherwise
//   4096 + page size × (n - 1)   physical page n; pages 1 .. inventory page count hold the
//                                inventory, the others are data pages
//
// The page count is not stored: it is (length - 4096) / page size.
class I_PageFile : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1652;

    virtual u32 get_HeaderSize() const = 0;
    virtual u32 get_PageSize() const = 0;
    // Cutting never goes below this many physical pages.
    virtual u32 get_ReservedPageCount() const = 0;
    virtual u32 get_PageCount() const = 0;
    virtual u32 get_DataPageCount() const = 0;
    virtual u8 get_Fragmentation() = 0;
    // The working page, made by `InitPages`.
    virtual smart_ptr<Page> get_Page() const = 0;
    virtual void LoadHeader() = 0;
    virtual void SaveHeader() = 0;
    // 0 outside 1 .. page count.
    virtual u64 get_PageOffset(u32 n) const = 0;
    // Appends a zeroed page and answers its physical number.
    virtual u32 AddPage() = 0;
    virtual void CutLastPage() = 0;
    virtual void InitPages() = 0;
    virtual void MovePage(u32 from, u32 to, bool clearSource) = 0;
    // Adds a zeroed page as logical page i; the logical pages from i on move up one number.
    virtual u32 AddLogicalPage(u32 i) = 0;
    // Frees logical page i; the logical pages behind it move down one number.
    virtual void FreePage(u32 i) = 0;
    virtual void InsertInventoryItem(u32 i, u32 physical) = 0;
    virtual void RemoveInventoryItem(u32 i, u32 physical) = 0;
    virtual u32 get_InventoryPageCount() const = 0;
    virtual void put_InventoryPageCount(u32 count) = 0;
    virtual smart_ptr<InventoryPage> get_InventoryPage() const = 0;
    // Turns the first data page into one more inventory page; the data moves to the end.
    virtual void AddInventoryPage() = 0;
    virtual bool DiagnoseHeader(I_OStream* stream, u32 verbosity) = 0;
};

class PageFile : public LogicalFile_Imp, public I_PageFile {
public:
    static constexpr u32 kHeaderSize = 4096;

    PageFile(I_File* file, u32 pageSize);
    ~PageFile() override;

    void* QueryInterface(InterfaceID iid) noexcept override;

    // I_Storage
    // A new file of one inventory page and no data page.
    void Create() override;
    // Makes the page objects and opens the file; the header is read by `RefreshPageCount`.
    void Open() override;
    void Close() override;
    void Flush() override;

    // I_PageFile
    u32 get_HeaderSize() const override { return kHeaderSize; }
    u32 get_PageSize() const override { return mPageSize; }
    u32 get_ReservedPageCount() const override { return 1; }
    u32 get_PageCount() const override { return mPageCount; }
    u32 get_DataPageCount() const override {
        return mPageCount > mInventoryPageCount ? mPageCount - mInventoryPageCount : 0;
    }
    u8 get_Fragmentation() override { return mInventory->get_Fragmentation(); }
    smart_ptr<Page> get_Page() const override { return mPage; }
    void LoadHeader() override;
    void SaveHeader() override;
    u64 get_PageOffset(u32 n) const override;
    u32 AddPage() override;
    void CutLastPage() override;
    void InitPages() override;
    void MovePage(u32 from, u32 to, bool clearSource) override;
    u32 AddLogicalPage(u32 i) override;
    void FreePage(u32 i) override;
    void InsertInventoryItem(u32 i, u32 physical) override { mInventory->Insert(i, physical); }
    void RemoveInventoryItem(u32 i, u32) override { mInventory->Remove(i); }
    u32 get_InventoryPageCount() const override { return mInventoryPageCount; }
    void put_InventoryPageCount(u32 count) override { mInventoryPageCount = count; }
    smart_ptr<InventoryPage> get_InventoryPage() const override { return mInventory; }
    void AddInventoryPage() override;
    // Checks the header, the inventory and then every data page through its page kind.
    bool DiagnoseHeader(I_OStream* stream, u32 verbosity) override;

    virtual void ReleasePages();
    // Reads the header and counts the pages: those the length holds, less the trailing ones
    // that the inventory does not list. A header that does not describe this file's pages
    // throws 0x59509.
    virtual void RefreshPageCount();
    // The inventory lives while the file is open; a closed file throws 0x59505.
    bool DumpPage(I_OStream* stream, u32 verbosity);
    bool DiagnosePages(I_OStream* stream, u32 verbosity);

    // The page size found in the header by the last `LoadHeader`.
    u32 get_StoredPageSize() const { return mStoredPageSize; }
    bool get_IsHeaderDirty() const { return mHeaderDirty; }
    void put_IsHeaderDirty(bool dirty) { mHeaderDirty = dirty; }

protected:
    void put_Page(Page* page) { mPage = page; }
    void put_Inventory(InventoryPage* inventory) { mInventory = inventory; }
    void put_PageCount(u32 count) { mPageCount = count; }

private:
    void DropUnlistedPages();

    u32 mPageSize;
    u32 mStoredPageSize;
    u32 mPageCount = 0;
    u32 mInventoryPageCount = 0;
    smart_ptr<Page> mPage;
    smart_ptr<InventoryPage> mInventory;
    bool mHeaderDirty = false;
    std::unique_ptr<u8[]> mMoveBuffer;  // one page, made by the first move
};

}  // namespace kor
