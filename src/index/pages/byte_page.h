#pragma once

#include "index/pages/index_page.h"

namespace kor {

// Logical page 1 of a byte index: where the RecIDs of each of the 256 byte values begin.
//
//   offset 8 x b      u32  first page: the logical page where the RecIDs of byte b begin;
//                          0 when no record has the value
//          8 x b + 4  u32  record count of byte b
//          2048       zero bytes
//
// The runs lie in ascending order of byte value: the run of b ends before the first page of
// the next value that has records, or at the last data page.
class Index_Byte_Page_Groups : public Index_Page_Catalog {
public:
    static constexpr u32 kGroups = 256;
    static constexpr u32 kLogicalPage = 1;

    explicit Index_Byte_Page_Groups(Index_Imp& index) : Index_Page_Catalog(index) {}

    u32 get_GroupFirstPage(u32 b);
    u32 get_GroupCount(u32 b);
    void put_GroupCount(u32 b, u32 count);
    void put_Group(u32 b, u32 firstPage, u32 count);
    // The first page of the first value from `b` on that has records, with that value; the
    // last data page + 1 and `b` when none has.
    u32 FindGroupFrom(u32 b, u32& value);
    // The value whose run holds the logical page; 0 when no value has records.
    u32 FindGroupOfPage(u32 page);
    // The last page of the run of `b`.
    u32 get_GroupLastPage(u32 b);
    // A page was inserted for `b` at `page`: the later runs move up one page.
    void AddGroupPage(u32 b, u32 page);
    // A page of the run of `b` left the file: the later runs move down one page.
    void RemoveGroupPage(u32 b, u32 page);

    bool DiagnoseSelf(I_OStream* stream, u32 verbosity) override;

private:
    u8* Group(u32 b);
};

// A page of RecIDs of one byte value.
//
//   offset 0  u32  Count
//          4  Count u32 RecIDs, strictly ascending
class Index_Byte_Page : public Index_Page_imp {
public:
    static constexpr u16 kHeaderSize = 4;
    static constexpr u32 kCapacity = (kPageSize - kHeaderSize) / 4;

    Index_Byte_Page(Index_Imp& index, Index_Byte_Page_Groups& groups);

    u16 get_FreeSpace() const override;
    bool get_IsHeaderSane() const override { return LoadU32(mData) <= kCapacity; }
    u16 get_ValuesCount() const override { return 1; }
    u32 get_RecIDsCount() const override { return get_Count(); }

    void FindPosition(IndexSearchState& state) override;
    u16 get_NeededSpace(IndexSearchState&) override { return 4; }
    bool Locate(IndexSearchState&) override { return false; }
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

    u32 get_Count() const { return std::min<u32>(LoadU32(mData), kCapacity); }
    u8* get_RecIDPlace(u32 i) const { return mData + kHeaderSize + 4 * i; }

protected:
    bool get_AppendInsteadOfSplit(IndexSearchState&) override { return false; }
    void TakeUpperPart(u8* image) override;
    void Split(IndexSearchState& state) override;
    void MergeInto(const u8* image, u32 target) override;
    bool get_IsUnderfull(IndexSearchState& state) override;

private:
    void put_Count(u32 n) { StoreU32(mData, n); }
    void CollectPages(u32 first, u32 last, Set& set, u32& remaining);

    Index_Byte_Page_Groups& mGroups;
};

// Converts byte-index pages between byte orders: the groups page as 512 numbers, a RecID
// page as its count and its RecIDs.
class Index_Byte_Page_ByteSwapper final : public IndexPageSwapper {
public:
    explicit Index_Byte_Page_ByteSwapper(const IndexPageStore& store) : mStore(store) {}
    void SwapForWrite(u8* image, u32 physical) const override;
    void SwapAfterRead(u8* image, u32 physical) const override;

private:
    void Swap(u8* image, u32 physical, bool countIsNative) const;
    const IndexPageStore& mStore;
};

}  // namespace kor
