#pragma once

#include "index/pages/index_page.h"

namespace kor {

// A page of a not-unique index: each value with the RecIDs that hold it. Values grow from
// the front, their RecID lists from the end, so the page fills from both sides.
//
//   offset 0   u16  ValuesCount
//          2   u16  RecIDsCount, over all values
//          4   ValuesCount entries of E = V + 4 bytes, ascending: the value as its
//              `CopyToIndex` writes it (file order), then a u32 counter of its RecIDs here
//          ..  zero bytes
//   4096 - 4 x RecIDsCount   the lists, in entry order from the page end towards the front;
//              each list descends with the address: read backwards from the page end, the
//              page yields its first value's RecIDs ascending, then the second value's, ...
//
// A value whose list outgrows a page lives on a big chain: consecutive pages that hold only
// that value, their RecIDs ascending from page to page, marked in the inventory (the first
// page as first of its chain, every later one as big). A single page is never marked.
//
// The entries are reached by their number through the kind's hooks, so that a kind whose
// keys differ in length keeps this layout and all that works on it.
class Index_NotUnique_Page : public Index_Page_imp {
public:
    static constexpr u16 kHeaderSize = 4;

    explicit Index_NotUnique_Page(Index_Imp& index, u16 headerSize = kHeaderSize);

    void put_Data(u8* data) override;
    bool get_IsHeaderSane() const override;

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
    bool CollectCounted(Set& set, u32& remaining) override;
    void EstimateCount(BookMarkRange& range) override;
    bool CollectRange(Set& set, BookMarkRange& range, u32& remaining) override;
    BookMark get_LowBookMark(const I_Value& value, bool inclusive, BookMarkRange& range) override;
    BookMark get_HighBookMark(const I_Value& value, bool inclusive, BookMarkRange& range) override;
    void DumpValues(I_OStream& stream, I_IndexIterator& iterator, I_Value& value) override;
    bool DiagnoseSelf(I_OStream* stream, u32 verbosity) override;

    bool get_ValueBounds(const u8*& first, const u8*& last) const override;
    u32 get_KeysStartingHere() const override;

    // The entry a search guesses the key at on the page it loads next: the page asks for the
    // lines about it, and for its RecIDs, instead of those of all its entries.
    void put_EntryGuess(u32 entry) { mEntryGuess = entry; }
    // Asks the memory for the lines of a page image at `image` about entry `entry`: the header,
    // the entries near it and the RecID that entry has when each value holds one.
    void AskForGuessedLines(const u8* image, u32 entry) const;

    // Run on the index's page object after its page search for an insert: a value never joins
    // a big chain or a one-value page it does not belong to; it gets a page of its own.
    void AdjustInsertTarget(IndexSearchState& state);

    // The most RecIDs of one value a page can hold, as the checks and estimates take it.
    virtual u32 get_MaxRecIDs() const { return (kPageSize - mValueSize - 4) / 4; }
    // The bytes of the key image at `entry`; its counter follows them.
    virtual u32 get_KeySize(const u8*) const { return mValueSize; }
    // The bytes of the image `CopyToIndex` writes for `key`.
    virtual u32 get_KeySizeOf(const I_Value&) const { return mValueSize; }

    // The entries that were found on the bound page, in order.
    u32 get_EntryCount() const { return mEntryCount; }
    u8* get_Entry(u32 i) const { return mData + mHeaderSize + get_EntryOffset(i); }
    u32 get_EntrySize(const u8* entry) const { return get_KeySize(entry) + 4; }
    // The entry's counter of its RecIDs on this page, behind its key.
    const u8* get_CounterPtr(const u8* entry) const { return entry + get_KeySize(entry); }
    u32 get_Counter(const u8* entry) const { return LoadU32(get_CounterPtr(entry)); }
    void put_Counter(u8* entry, u32 n) const { StoreU32(entry + get_KeySize(entry), n); }
    // The RecIDs of the entries before entry `i`.
    virtual u32 get_RecIDsBefore(u32 i) const;
    // The place of RecID `k` counted from the page end: 0 is the first value's smallest.
    u8* get_RecIDPlace(u32 k) const { return mData + kPageSize - 4 * (k + 1); }
    // The bytes the entries take.
    u32 get_ValuesBytes() const;
    bool get_IsBigPage() const;

protected:
    // Where entry `i` starts, counted from the end of the page header; `i` may be the count.
    virtual u32 get_EntryOffset(u32 i) const { return i * mEntrySize; }
    // Finds the entries of the newly bound image and answers their count.
    virtual u32 BindEntries();
    // Entry `i`, of `size` bytes, was opened or closed; the entries behind it moved.
    virtual void OnEntryOpened(u32, u32) {}
    virtual void OnEntryRemoved(u32, u32) {}
    // For a unique kind: whether a record may join an equal key that holds `count` RecIDs
    // from `list` on.
    virtual bool AllowsEqualKey(const u8* list, u32 count, const u8* entry);
    // A search from outside: the value as the pages hold it, and whether it was cut so.
    virtual const I_Value& SearchKey(const I_Value& value, bool& cut);
    // Run on a located range bound: true when its key must be taken whole.
    virtual bool NoteBorder(bool) { return false; }
    // Appends the RecIDs of entries [a, b) to the set.
    virtual void CollectEntries(u32 a, u32 b, Set& set, u32& remaining) const;
    // Adds the failures of the page header's counts, at most four.
    virtual void DiagnoseHeader(const char** failures, u32& count) const;
    // The checks of DiagnoseSelf, noting each failure found.
    void DiagnoseSelfChecks(const char** failures, u32& count);

    void AddPageAfter() override;
    bool get_AppendInsteadOfSplit(IndexSearchState& state) override;
    void RefuseBeforeSplit(const IndexSearchState& state) override;
    // Throws when the located big chain of a unique index already holds the key being inserted.
    void RefuseOnChain();
    void TakeUpperPart(u8* image) override;
    void Split(IndexSearchState& state) override;
    void MergeInto(const u8* image, u32 target) override;
    bool get_IsUnderfull(IndexSearchState& state) override;

    // The page's one value against the key; sets and answers the found flag.
    bool LocateOnBigPage(const IndexSearchState& state);
    // The binary search over the entries: the first entry not below the key, or with
    // `behindEqual` the first one above it.
    bool SearchEntries(const IndexSearchState& state, bool behindEqual);
    int Compare(const IndexSearchState& state, u32 entry, u32 param) const {
        return state.key->CompareToIndexValue(get_Entry(entry), param, mSwap);
    }
    void CollectChain(u32 page, Set& set, u32& remaining);
    // Finds the key on its page, or where it would stand.
    void LocateKey(IndexSearchState& state);
    // The RecIDs of the located key, all of them across a chain.
    void CollectLocated(Set& set, u32& remaining);
    // The RecIDs of a key that may stand on a chain: those of its page, or of the chain.
    u32 CountLocated();

    bool mFound = false;
    u32 mCurrent = 0;       // the located entry's number; the count when past the last
    bool mCounted = false;  // FindCount found the located key, and nothing moved since

private:
    void put_ValuesCount(u16 n) { StoreU16(mData, n); }
    void put_RecIDsCount(u32 n) { StoreU16(mData + 2, static_cast<u16>(n)); }
    u8* get_ListStart() const { return mData + kPageSize - 4 * get_RecIDsCount(); }
    void OpenEntry(const I_Value& value);
    void RemoveEntry();
    // Appends the RecIDs of the entries of the RecID places [start, end).
    void CollectPlaces(u32 start, u32 end, Set& set, u32& remaining) const;

    static constexpr u32 kNoGuess = 0xFFFFFFFF;

    u16 mEntrySize;
    u32 mEntryCount = 0;
    u32 mEntryGuess = kNoGuess;  // taken by the next binding
};

// Converts not-unique pages between byte orders; the value bytes stay as they are.
class Index_NotUnique_Page_ByteSwapper final : public IndexPageSwapper {
public:
    explicit Index_NotUnique_Page_ByteSwapper(u32 valueSize, u16 headerSize = Index_NotUnique_Page::kHeaderSize)
        : mValueSize(valueSize), mHeaderSize(headerSize) {}
    void SwapForWrite(u8* image, u32 physical) const override;
    void SwapAfterRead(u8* image, u32 physical) const override;

private:
    void SwapNumbers(u8* image, u32 values, u32 recIDs) const;
    u32 mValueSize;
    u16 mHeaderSize;
};

}  // namespace kor
