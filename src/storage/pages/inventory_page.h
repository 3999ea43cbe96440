#pragma once

#include "storage/pages/page.h"

namespace kor {

class I_LogicalFile;

// The inventory of a page file: one u32 for each logical page, the physical page that holds
// it, in an array that starts at file offset 4096 and runs over the inventory pages
// (physical pages 1 .. inventory page count):
//
//   entry i at 4096 + 4 × (i - 1);  entries past the last logical page are 0
//
// Entries are read and written through the page file's logical file, in its byte order, and
// never through a page view. Shifting entries moves raw bytes a bounded block at a time.
class InventoryPage : public Page {
public:
    explicit InventoryPage(PageFile* file);

    // How often entries went down from one logical page to the next, over the steps between
    // data pages: 0 for fewer than two pages, 1 only when every step goes down.
    u8 get_Fragmentation();
    u32 get_Item(u32 i);
    void put_Item(u32 i, u32 physical);
    // The logical page whose entry holds `physical`, 0 when none does.
    u32 Find(u32 physical);
    // Entry i gets `physical`; the entries from i on move up one place. The new page is
    // already counted among the pages.
    void Insert(u32 i, u32 physical);
    // Entry i goes; the entries behind it move down one place. The freed page is already cut.
    void Remove(u32 i);
    // Gives up the last inventory page when the one before it is enough.
    void DropInventoryPage();

    u32 get_ReadCount() const { return mReads; }
    u32 get_WriteCount() const { return mWrites; }

    bool DiagnoseSelf(I_OStream* stream, u32 verbosity) override;

protected:
    // The physical page number an entry stands for; kinds that mark their entries strip the
    // marks here.
    virtual u32 DecodeItem(u32 value) const { return value; }
    // Entry i is about to be removed.
    virtual void OnRemove(u32) {}

private:
    static u64 EntryOffset(u32 i) { return 4096 + 4 * u64(i - 1); }
    // Moves `count` entries from entry `from` to entry `to` as raw bytes.
    void MoveEntries(u32 from, u32 to, u32 count);

    I_LogicalFile* mLogical;
    u32 mPageSize;
    u32 mPerPage;
    u32 mReads = 0;
    u32 mWrites = 0;
};

}  // namespace kor
