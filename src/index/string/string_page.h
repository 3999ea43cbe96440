#pragma once

#include <memory>
#include <vector>

#include "index/pages/index_page.h"
#include "index/string/string_key.h"

namespace kor {

class Index_String;

// A page of a string index: the not-unique layout with keys of variable length.
//
//   offset 0   u16  ValuesCount
//          2   u16  RecIDsCount, over all values
//          4   ValuesCount entries, back to back, ascending: a length byte N, N bytes of the
//              key's text (as the field stores it), then a u32 counter of its RecIDs here
//          ..  zero bytes
//   4096 - 4 x RecIDsCount   the lists, in entry order from the page end towards the front
//
// An entry takes N + 5 bytes. A value whose list outgrows a page lives on a big chain of
// pages that hold only that value, marked in the inventory, as in the not-unique index.
//
// Entries are reached through a table of their offsets from byte 4, built from the image
// whenever the page object is bound to a page, and kept in step by every change it makes.
class Index_String_Page : public Index_Page_imp {
public:
    static constexpr u16 kHeaderSize = 4;
    // Room for the offsets of a page full of empty keys.
    static constexpr u32 kMaxEntries = kPageSize / 5;

    explicit Index_String_Page(Index_String& index);

    void put_Data(u8* data) override;

    u16 get_FreeSpace() const override;
    u16 get_ValuesCount() const override { return LoadU16(mData); }
    u32 get_RecIDsCount() const override { return LoadU16(mData + 2); }

    void FindPosition(IndexSearchState& state) override;
    u16 get_NeededSpace(IndexSearchState& state) override;
    bool Locate(IndexSearchState& state) override;
    void InsertAtPosition(IndexSearchState& state) override;
    void RemoveAtPosition(IndexSearchState& state) override;

    bool FindCount(const I_Value& value, u32& count) override;
    void FindRecIDs(const I_Value& value, Set& set, u32& remaining) override;
    void EstimateCount(BookMarkRange& range) override;
    bool CollectRange(Set& set, BookMarkRange& range, u32& remaining) override;
    BookMark get_LowBookMark(const I_Value& value, bool inclusive, BookMarkRange& range) override;
    BookMark get_HighBookMark(const I_Value& value, bool inclusive, BookMarkRange& range) override;
    void DumpValues(I_OStream& stream, I_IndexIterator& iterator, I_Value& value) override;
    bool DiagnoseSelf(I_OStream* stream, u32 verbosity) override;

    // After the page search for an insert: a value never joins a big chain or a full
    // one-value page it does not belong to; it gets a page of its own.
    void AdjustInsertTarget(IndexSearchState& state);

    // The most RecIDs a page can hold.
    static constexpr u32 get_MaxRecIDs() { return (kPageSize - 4 - kHeaderSize) / 4; }
    u8* get_Entry(u32 i) const { return mData + kHeaderSize + mOffsets[i]; }
    // The size of the entry at `entry`: its key image and counter.
    static u32 get_EntrySize(const u8* entry) { return entry[0] + 5u; }
    static u32 get_Counter(const u8* entry) { return LoadU32(entry + 1 + entry[0]); }
    static void put_Counter(u8* entry, u32 n) { StoreU32(entry + 1 + entry[0], n); }
    u32 get_RecIDsBefore(u32 entryIndex) const;
    u8* get_RecIDPlace(u32 k) const { return mData + kPageSize - 4 * (k + 1); }
    // The bytes the entries take.
    u32 get_ValuesBytes() const;
    u32 get_EntryCount() const { return static_cast<u32>(mOffsets.size()); }
    bool get_IsBigPage() const;

    // The entry-offset table is built again from the bound image.
    void RebuildOffsets();

protected:
    void AddPageAfter() override;
    bool get_AppendInsteadOfSplit(IndexSearchState& state) override;
    void TakeUpperPart(u8* image) override;
    void Split(IndexSearchState& state) override;
    void MergeInto(const u8* image, u32 target) override;
    bool get_IsUnderfull(IndexSearchState& state) override;

private:
    void put_ValuesCount(u16 n) { StoreU16(mData, n); }
    void put_RecIDsCount(u32 n) { StoreU16(mData + 2, static_cast<u16>(n)); }
    u8* get_ListStart() const { return mData + kPageSize - 4 * get_RecIDsCount(); }
    int Compare(const IndexSearchState& state, u32 entryIndex, u32 param) const;
    // The key image bytes of the state's key.
    u32 get_KeyImageSize(const IndexSearchState& state) const;
    void OpenEntry(const I_Value& value);
    void RemoveEntry();
    void CollectEntries(u32 a, u32 b, Set& set, u32& remaining) const;
    void CollectChain(u32 page, Set& set, u32& remaining);
    // Finds the key on its page; the state holds the key in stored form.
    void LocateKey(IndexSearchState& state);
    // The RecIDs of the located key, all of them across a chain.
    void CollectLocated(Set& set, u32& remaining);
    // When the located key may stand for texts on both sides of a range bound, notes its
    // records with the index and answers true: the bound then takes the whole key.
    bool NoteBorder(bool boundCut);
    // A search from outside: the value in stored form, and whether it was cut.
    const I_Value& SearchKey(const I_Value& value, bool& cut);

    Index_String& mStringIndex;
    std::vector<u32> mOffsets;
    std::unique_ptr<StringKeyMaker> mKeys;
    bool mFound = false;
    u32 mCurrent = 0;  // the located entry's index; the count when past the last
};

// Converts string pages between byte orders: the page header, the counters behind the keys
// and the RecIDs; the key bytes stay as they are.
class Index_String_Page_ByteSwapper final : public IndexPageSwapper {
public:
    void SwapForWrite(u8* image, u32 physical) const override;
    void SwapAfterRead(u8* image, u32 physical) const override;

private:
    static void SwapNumbers(u8* image, u32 values, u32 recIDs);
};

}  // namespace kor
