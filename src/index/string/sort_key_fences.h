#pragma once

#include <memory>
#include <vector>

#include "index/pages/page_store.h"

namespace kor {

// What a string index knows of the first key of one logical page without reading the page: a
// prefix of the collation sort key of its text, taken from the image of a physical page at a
// change stamp of the page store. It stands for the page only while the page is still in that
// physical place with that stamp.
struct SortKeyFence {
    static constexpr u32 kKeyBytes = 25;

    u64 stamp = 0;  // 0: nothing known
    u32 physical = 0;
    u8 size = 0;         // bytes of `key` held
    bool whole = false;  // `key` is the whole sort key, its closing zero included
    bool empty = false;  // the page held no key
    u8 key[kKeyBytes];
};
static_assert(sizeof(SortKeyFence) == 40, "a fence is 40 bytes a page");

// One fence for each logical page of an index. A search over the pages reads them through a
// dense array in logical order of places: the fence's slot and the first eight bytes of its
// key, which decide most comparisons without a look at the fence itself. A page that comes or
// goes moves the places behind it, 16 bytes each, and the fences stay where they are: 56 bytes
// a page in all. The store below keeps the order in step with the pages that come and go;
// whether a fence still holds is told by its stamp, so that a page changed in any other way is
// only read again, never misjudged.
class SortKeyFences {
public:
    struct Place {
        // The first eight bytes of the fence's key as a number in their order, zeros behind a
        // shorter key: no sort key holds a zero before its end, so two such numbers that differ
        // order their keys.
        u64 head = 0;
        u32 slot = 0;
        bool known = false;  // the fence holds a key
    };

    static u64 HeadOf(const u8* key, u32 size) {
        u64 bytes = 0;
        __builtin_memcpy(&bytes, key, size < 8 ? size : 8);
        return __builtin_bswap64(bytes);
    }

    // Makes the fences stand for `pageCount` pages when they fell out of step with them (after
    // the store was opened, say), all of them then unknown.
    void Follow(u32 pageCount) {
        if (mOrder.size() != pageCount) Reset(pageCount);
    }
    // The place and the fence of logical page `logical`, once the fences follow the pages.
    Place& PlaceOf(u32 logical) { return mOrder[logical - 1]; }
    SortKeyFence& FenceOf(const Place& place) { return mSlots[place.slot]; }
    SortKeyFence& operator[](u32 logical) { return FenceOf(PlaceOf(logical)); }
    void Reset(u32 pageCount);
    void OnPageAdded(u32 logical);
    void OnPageFreed(u32 logical);

private:
    std::vector<Place> mOrder;         // by logical page, from 1
    std::vector<SortKeyFence> mSlots;  // the fences
    std::vector<u32> mFree;            // slots of pages that went
};

// A page store that hands every call to the store it owns and keeps the fences of the pages in
// logical order through page additions and removals.
class FencedPageStore final : public IndexPageStore {
public:
    explicit FencedPageStore(std::unique_ptr<IndexPageStore> store) : mStore(std::move(store)) {}

    SortKeyFences& get_SortKeyFences() { return mFences; }

    void Create() override;
    void Open() override;
    void Flush() override { mStore->Flush(); }
    void Close() override;
    void ThrowOut() override;
    bool get_Exists() const override { return mStore->get_Exists(); }
    bool get_IsOpen() const override { return mStore->get_IsOpen(); }
    bool get_IsReadOnly() const override { return mStore->get_IsReadOnly(); }
    u64 get_Size() const override { return mStore->get_Size(); }

    bool get_IsSwapped() const override { return mStore->get_IsSwapped(); }
    void LoadHeader(IndexFileHeader& fields) override { mStore->LoadHeader(fields); }
    void SaveHeader(const IndexFileHeader& fields) override { mStore->SaveHeader(fields); }

    u32 get_DataPageCount() const override { return mStore->get_DataPageCount(); }
    void AddLogicalPage(u32 logical) override;
    void FreePage(u32 logical) override;
    u32 get_PhysicalIndex(u32 logical) const override { return mStore->get_PhysicalIndex(logical); }
    u32 get_FirstPagePlace() const override { return mStore->get_FirstPagePlace(); }

    u32 get_Marks(u32 logical) const override { return mStore->get_Marks(logical); }
    void put_Marks(u32 logical, u32 marks) override { mStore->put_Marks(logical, marks); }
    u32 get_InventoryCapacity() const override { return mStore->get_InventoryCapacity(); }
    u32 get_InventoryPageCount() const override { return mStore->get_InventoryPageCount(); }

    std::unique_ptr<IndexPageView> CreateView() override { return mStore->CreateView(); }
    u64 get_PageStamp(u32 physical) const override { return mStore->get_PageStamp(physical); }

    bool DiagnoseInventory(I_OStream* stream, u32 verbosity) override {
        return mStore->DiagnoseInventory(stream, verbosity);
    }
    void* QueryFile(InterfaceID iid) noexcept override { return mStore->QueryFile(iid); }
    void put_Listener(IndexPageListener* listener) override { mStore->put_Listener(listener); }
    void AttachByteSwapAspect(Index_Imp* index) override { mStore->AttachByteSwapAspect(index); }

private:
    // Runs a change that moves the page count by `step`, then lets the fences follow it; a
    // change that fails or does something else leaves them all unknown.
    template <class Change, class Follow>
    void ChangePages(i32 step, Change change, Follow follow);

    std::unique_ptr<IndexPageStore> mStore;
    SortKeyFences mFences;
};

}  // namespace kor
