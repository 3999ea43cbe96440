/*
 * Declares the page type for indexes in which a value has exactly one record, along with its
 * byte-order converter. Because entries have a fixed size, positions, capacity and free space
 * follow from the count by arithmetic, with no offset table. The page adds the entry layout and
 * the state of the last search to what its base class provides.
 */
#pragma once

#include "index/pages/index_page.h"

namespace kor {

// A page of a unique index: each value once, with the one RecID that holds it.
//
//   offset 0   u32  Count
//          4   Count entries of E = V + 4 bytes, strictly ascending: the value as its
//              `CopyToIndex` writes it (file order), then the u32 RecID
//          ..  zero bytes
class Index_Unique_Page : public Index_Page_imp {
public:
    static constexpr u16 kHeaderSize = 4;

    explicit Index_Unique_Page(Index_Imp& index);

    u16 get_FreeSpace() const override;
    // Tests the full 32-bit number, because get_Count would hide a damaged upper half.
    bool get_IsHeaderSane() const override { return LoadU32(mData) <= get_Capacity(); }
    u16 get_ValuesCount() const override { return static_cast<u16>(get_Count()); }
    // Equal to the number of values, as each value brings one RecID.
    u32 get_RecIDsCount() const override { return get_Count(); }

    void FindPosition(IndexSearchState& state) override;
    // The same for every key, whether or not it is already on the page.
    u16 get_NeededSpace(IndexSearchState&) override { return mEntrySize; }
    bool Locate(IndexSearchState& state) override;
    void InsertAtPosition(IndexSearchState& state) override;
    void RemoveAtPosition(IndexSearchState& state) override;

    bool FindCount(const I_Value& value, u32& count) override;
    void FindRecIDs(const I_Value& value, Set& set, u32& remaining) override;
    void EstimateCount(BookMarkRange& range) override;
    bool CollectRange(Set& set, BookMarkRange& range, u32& remaining) override;
    BookMark get_LowBookMark(const I_Value& value, bool inclusive, BookMarkRange& range) override;
    BookMark get_HighBookMark(const I_Value& value, bool inclusive, BookMarkRange& range) override;
    void DumpValues(I_OStream&, I_IndexIterator&, I_Value&) override {}
    bool DiagnoseSelf(I_OStream* stream, u32 verbosity) override;
    // The pointers lead into the page's own bytes, so they hold only while this page stays loaded
    // and unchanged. An empty page returns false and leaves both untouched.
    bool get_ValueBounds(const u8*& first, const u8*& last) const override {
        if (get_Count() == 0) return false;
        first = get_Entry(0);
        last = get_Entry(get_Count() - 1);
        return true;
    }
    // No value continues from one page to the next, so every entry counts as a start.
    u32 get_KeysStartingHere() const override { return get_Count(); }

    u32 get_Count() const { return LoadU32(mData) & 0xFFFF; }
    u16 get_EntrySize() const { return mEntrySize; }
    // Does not check i; i equal to the count gives the end of the entries, which inserts and
    // removals use as a boundary.
    u8* get_Entry(u32 i) const { return mData + kHeaderSize + i * mEntrySize; }
    RecID get_EntryRecID(const u8* entry) const { return LoadU32(entry + mValueSize); }
    // With 4-byte values this is 4092 / 8 = 511, and the last 4 bytes of the page stay unused.
    u32 get_Capacity() const { return (kPageSize - kHeaderSize) / mEntrySize; }

protected:
    bool get_AppendInsteadOfSplit(IndexSearchState&) override { return false; }
    void RefuseBeforeSplit(const IndexSearchState& state) override;
    void TakeUpperPart(u8* image) override;
    void MergeInto(const u8* image, u32 target) override;

private:
    // Writes the whole 32-bit field, so its upper half becomes zero for any count a page can hold.
    void put_Count(u32 n) { StoreU32(mData, n); }
    void CollectEntries(u32 a, u32 b, Set& set, u32& remaining) const;

    u16 mEntrySize;
    // Result of the last Locate. Loading another page does not reset it, so Locate must run again
    // before an insert relies on it.
    bool mFound = false;
    // Points into mData, at the match or at the place where the key would go; it may be one past
    // the last entry and must not be read as an entry unless mFound is true.
    u8* mCurrent = nullptr;
};

// Converts unique pages between byte orders; the value bytes stay as they are.
class Index_Unique_Page_ByteSwapper final : public IndexPageSwapper {
public:
    explicit Index_Unique_Page_ByteSwapper(u32 valueSize) : mValueSize(valueSize) {}
    void SwapForWrite(u8* image, u32 physical) const override;
    void SwapAfterRead(u8* image, u32 physical) const override;

private:
    void SwapNumbers(u8* image, u32 count) const;
    // Bytes of a value without its RecID, needed because the converter sees only the image and has
    // no index to ask.
    u32 mValueSize;
};

}  // namespace kor
