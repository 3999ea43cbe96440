/*
 * Keeps an index file in memory, so that tests can create, close, reopen and examine one. Callers
 * name pages by logical numbers from 1; the inventory turns each into a physical number. Physical
 * page p lies in mPages[p - 2] and at byte p * kPageSize of the disk, since the header and the
 * inventory take places 0 and 1. A view hands out a pointer straight into the held page, and a
 * change made through it reaches the disk once the page is marked dirty and the store is flushed.
 * Create or Open has to come before the page calls.
 */
#pragma once

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "index/index.h"
#include "index/pages/page_store.h"

namespace kor::test {

// The bytes of one index file as they lie on disk, kept across stores so that an index can
// be closed and opened again.
struct RamDisk {
    explicit RamDisk(bool swapped = false) : swapped(swapped) {}
    std::vector<u8> bytes;
    bool swapped;
};

// A page store for the index tests, laid out like a page file: a 4096-byte header, one
// inventory page, then the physical pages. Pages are held in memory in native order, as in
// the page cache, and only those marked dirty reach the disk at a flush, converted by the
// index's page swapper when the disk is of the other byte order. Freeing a page moves the
// last physical page into its place.
class RamPageStore final : public IndexPageStore {
public:
    static constexpr u32 kEntries = kPageSize / 4;

    explicit RamPageStore(std::shared_ptr<RamDisk> disk) : mDisk(std::move(disk)) {}

    void Create() override {
        mDisk->bytes.assign(2 * kPageSize, 0);
        mPages.clear();
        mInventory.assign(kEntries, 0);
        mOpen = true;
        WriteNumber(0, kPageSize);
        WriteNumber(4, 1);
    }
    void Open() override {
        if (mDisk->bytes.size() < 2 * kPageSize) throw std::runtime_error("no index file");
        mInventory.assign(kEntries, 0);
        for (u32 i = 0; i < kEntries; ++i) mInventory[i] = ReadNumber(kPageSize + 4 * i);
        const size_t pages = mDisk->bytes.size() / kPageSize - 2;
        mPages.clear();
        for (size_t p = 0; p < pages; ++p) {
            auto page = std::make_unique<Page>();
            std::memcpy(page->bytes, &mDisk->bytes[(p + 2) * kPageSize], kPageSize);
            // Pages are converted only if the index was attached before Open; without one they are
            // taken as they lie on disk.
            if (mIndex != nullptr) mIndex->SwapPageOnLoad(page->bytes, static_cast<u32>(p + 2));
            mPages.push_back(std::move(page));
        }
        mOpen = true;
    }
    void Flush() override {
        for (u32 i = 0; i < kEntries; ++i) WriteNumber(kPageSize + 4 * i, mInventory[i]);
        for (size_t p = 0; p < mPages.size(); ++p) {
            if (!mPages[p]->dirty) continue;
            // The conversion works on a copy, because the page in memory must stay in native order
            // for the views that point into it.
            u8 image[kPageSize];
            std::memcpy(image, mPages[p]->bytes, kPageSize);
            if (mIndex != nullptr) mIndex->SwapPageOnSave(image, static_cast<u32>(p + 2));
            std::memcpy(&mDisk->bytes[(p + 2) * kPageSize], image, kPageSize);
            mPages[p]->dirty = false;
        }
    }
    void Close() override {
        Flush();
        mOpen = false;
        mPages.clear();
    }
    void ThrowOut() override {
        mDisk->bytes.clear();
        mPages.clear();
        mOpen = false;
    }
    bool get_Exists() const override { return !mDisk->bytes.empty(); }
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsReadOnly() const override { return false; }
    u64 get_Size() const override { return mDisk->bytes.size(); }
    bool get_IsSwapped() const override { return mDisk->swapped; }

    void LoadHeader(IndexFileHeader& f) override {
        f.catalogPageCount = ReadNumber(8);
        f.recordCount = ReadNumber(12);
        f.keyCount = ReadNumber(16);
        // The 64-bit value is stored as two numbers, low half first, and each half is converted on
        // its own: 0x0000000100000002 puts 2 at offset 20 and 1 at offset 24.
        f.reserved1 = u64{ReadNumber(20)} | (u64{ReadNumber(24)} << 32);
        f.reserved2 = ReadNumber(28);
        ++mHeaderReads;
    }
    void SaveHeader(const IndexFileHeader& f) override {
        WriteNumber(8, f.catalogPageCount);
        WriteNumber(12, f.recordCount);
        WriteNumber(16, f.keyCount);
        WriteNumber(20, static_cast<u32>(f.reserved1));
        WriteNumber(24, static_cast<u32>(f.reserved1 >> 32));
        WriteNumber(28, f.reserved2);
    }

    u32 get_DataPageCount() const override { return static_cast<u32>(mPages.size()); }
    // Takes a logical number from 1 to the page count plus one. The new page goes to the physical
    // end, and the entries from that number on move up with their marks: with inventory {2, 3},
    // adding logical page 2 gives {2, 4, 3}.
    void AddLogicalPage(u32 logical) override {
        const u32 n = get_DataPageCount();
        // Checked before anything changes. At most 1023 pages fit, so the last of the 1024 entries
        // stays zero.
        if (n + 1 >= kEntries) throw std::runtime_error("the test store holds one inventory page");
        mPages.push_back(std::make_unique<Page>());
        // The disk grows by the same zeros the new page holds, so the page can start out not
        // dirty.
        mDisk->bytes.resize(mDisk->bytes.size() + kPageSize, 0);
        const u32 physical = n + 2;
        for (u32 i = n; i >= logical; --i) mInventory[i] = mInventory[i - 1];
        mInventory[logical - 1] = physical;
    }
    // With inventory {2, 4, 3}, freeing logical page 1 copies physical page 4 into place 2 and
    // leaves {2, 3}. A view of the page that was last must be loaded again afterwards, because its
    // buffer is gone.
    void FreePage(u32 logical) override {
        // The listener hears of the removal while the logical number still leads to the page.
        if (mListener != nullptr) mListener->OnRemovePage(logical);
        const u32 physical = get_PhysicalIndex(logical);
        const u32 last = get_DataPageCount() + 1;
        if (physical != last) {
            std::memcpy(mPages[physical - 2]->bytes, mPages[last - 2]->bytes, kPageSize);
            // The disk still has the freed page's bytes at this place, so the moved page must be
            // written at the next flush.
            mPages[physical - 2]->dirty = true;
            // The entry that named the last page is pointed at its new place and keeps its marks.
            // This runs before the page is dropped, while the count still covers every entry.
            for (u32 i = 0; i < get_DataPageCount(); ++i)
                if ((mInventory[i] & ~kMarksMask) == last) mInventory[i] = (mInventory[i] & kMarksMask) | physical;
        }
        mPages.pop_back();
        mDisk->bytes.resize(mDisk->bytes.size() - kPageSize);
        const u32 n = get_DataPageCount();
        for (u32 i = logical - 1; i < n; ++i) mInventory[i] = mInventory[i + 1];
        mInventory[n] = 0;
    }
    u32 get_PhysicalIndex(u32 logical) const override { return mInventory[logical - 1] & ~kMarksMask; }
    u32 get_FirstPagePlace() const override { return mInventory.empty() ? 0 : get_PhysicalIndex(1); }
    u32 get_Marks(u32 logical) const override {
        return logical == 0 || logical > kEntries ? 0 : mInventory[logical - 1] & kMarksMask;
    }
    // The marks must lie within kMarksMask; other bits would run into the physical number kept in
    // the same entry.
    void put_Marks(u32 logical, u32 marks) override {
        mInventory[logical - 1] = (mInventory[logical - 1] & ~kMarksMask) | marks;
    }
    u32 get_InventoryCapacity() const override { return kEntries; }
    u32 get_InventoryPageCount() const override { return 1; }

    std::unique_ptr<IndexPageView> CreateView() override { return std::make_unique<View>(*this); }
    // With n pages, each logical page must lead to a different physical page from 2 to n + 1,
    // which means that none is shared and none is left out.
    bool DiagnoseInventory(I_OStream*, u32) override {
        std::vector<bool> seen(get_DataPageCount() + 2, false);
        for (u32 i = 1; i <= get_DataPageCount(); ++i) {
            const u32 p = get_PhysicalIndex(i);
            if (p < 2 || p >= seen.size() || seen[p]) return false;
            seen[p] = true;
        }
        return true;
    }
    void* QueryFile(InterfaceID) noexcept override { return nullptr; }
    void put_Listener(IndexPageListener* listener) override { mListener = listener; }
    void AttachByteSwapAspect(Index_Imp* index) override { mIndex = index; }

    u64 get_PageLoads() const { return mLoads; }
    u32 get_HeaderReads() const { return mHeaderReads; }
    // The bytes of physical page `p` on disk.
    const u8* DiskPage(u32 physical) const { return &mDisk->bytes[physical * kPageSize]; }

private:
    struct Page {
        alignas(8) u8 bytes[kPageSize] = {};
        bool dirty = false;
    };

    class View final : public IndexPageView {
    public:
        explicit View(RamPageStore& store) : mStore(store) {}
        // The view is emptied first, so a refused number leaves it without data instead of on its
        // former page. Only successful loads are counted.
        bool Load(u32 logical) override {
            Unload();
            if (logical == 0 || logical > mStore.get_DataPageCount()) return false;
            mLogical = logical;
            mPhysical = mStore.get_PhysicalIndex(logical);
            mData = mStore.mPages[mPhysical - 2]->bytes;
            ++mStore.mLoads;
            return true;
        }
        void Unload() override {
            mData = nullptr;
            mLogical = mPhysical = 0;
        }
        u8* get_Data() const override { return mData; }
        u32 get_LogicalIndex() const override { return mLogical; }
        u32 get_PhysicalIndex() const override { return mPhysical; }
        void MarkDirty() override {
            if (mData != nullptr) mStore.mPages[mPhysical - 2]->dirty = true;
        }

    private:
        RamPageStore& mStore;
        u8* mData = nullptr;
        u32 mLogical = 0;
        u32 mPhysical = 0;
    };

    u32 ReadNumber(size_t offset) const {
        u32 v;
        std::memcpy(&v, &mDisk->bytes[offset], 4);
        return mDisk->swapped ? __builtin_bswap32(v) : v;
    }
    void WriteNumber(size_t offset, u32 v) {
        if (mDisk->swapped) v = __builtin_bswap32(v);
        std::memcpy(&mDisk->bytes[offset], &v, 4);
    }

    std::shared_ptr<RamDisk> mDisk;
    // Each page is allocated on its own, so the pointers that views hold stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<Page>> mPages;
    std::vector<u32> mInventory;
    bool mOpen = false;
    IndexPageListener* mListener = nullptr;
    // Not owned. Flush uses it, and Close flushes, so the index must still be alive when the store
    // is closed.
    Index_Imp* mIndex = nullptr;
    u64 mLoads = 0;
    u32 mHeaderReads = 0;
};

}  // namespace kor::test
