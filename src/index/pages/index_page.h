#pragma once

#include <memory>

#include "index/index_search.h"
#include "index/pages/page_store.h"
#include "kshared/io/stream.h"
#include "kshared/sets/set.h"

namespace kor {

class Index_Imp;
class I_IndexIterator;

// The common base of the index page kinds. It binds a page view of the index's file to the
// owning index and supplies the frame of inserting and removing one entry, with the split of
// a full page and the merge of a nearly empty one into the page before it. The kinds read and
// change the entries through the hooks.
class Index_Page_imp {
public:
    static constexpr u32 kPageSize = IndexPageStore::kPageSize;

    Index_Page_imp(Index_Imp& index, u16 headerSize);
    virtual ~Index_Page_imp();
    Index_Page_imp(const Index_Page_imp&) = delete;
    Index_Page_imp& operator=(const Index_Page_imp&) = delete;

    Index_Imp& get_Index() const { return mIndex; }
    u8* get_Data() const { return mData; }
    bool get_IsBound() const { return mData != nullptr; }
    bool get_PinsCrowdedCache() const { return mView->get_PinsCrowdedCache(); }
    u32 get_LogicalIndex() const { return mView->get_LogicalIndex(); }
    u32 get_PhysicalIndex() const { return mView->get_PhysicalIndex(); }
    u16 get_HeaderSize() const { return mHeaderSize; }
    u16 get_ValueSize() const { return mValueSize; }

    // Loads logical page `i` and lets the kind bind its view of the page.
    bool LoadByLogicalIndex(u32 logical);
    void Unload();
    // Every change of the bound image starts here, before its first byte moves.
    virtual void MarkDirty() { mView->MarkDirty(); }
    // Binds the kind's view to a page image: the page itself, or a copy during a split.
    virtual void put_Data(u8* data) { mData = data; }
    // The counts of the page's header fit the page; a page whose counts do not is refused
    // when it is loaded, except by the diagnosis, which reports it.
    virtual bool get_IsHeaderSane() const { return true; }
    void put_Tolerant(bool tolerant) { mTolerant = tolerant; }

    virtual u16 get_FreeSpace() const = 0;
    virtual u16 get_ValuesCount() const = 0;
    virtual u32 get_RecIDsCount() const = 0;

    void Insert(IndexSearchState& state);
    void Remove(IndexSearchState& state);
    virtual void FindPosition(IndexSearchState& state) = 0;
    virtual u16 get_NeededSpace(IndexSearchState& state) = 0;
    virtual bool Locate(IndexSearchState& state) = 0;
    virtual void InsertAtPosition(IndexSearchState& state) = 0;
    virtual void RemoveAtPosition(IndexSearchState& state) = 0;

    // Searches; the kinds that hold values answer them.
    virtual bool FindCount(const I_Value& value, u32& count);
    virtual void FindRecIDs(const I_Value& value, Set& set, u32& remaining);
    // Appends the RecIDs of the key that the last FindCount found, when nothing has moved this
    // page object since, and answers true; false when the key must be searched for again.
    virtual bool CollectCounted(Set&, u32&) { return false; }
    virtual void EstimateCount(BookMarkRange& range);
    virtual bool CollectRange(Set& set, BookMarkRange& range, u32& remaining);
    virtual BookMark get_LowBookMark(const I_Value& value, bool inclusive, BookMarkRange& range);
    virtual BookMark get_HighBookMark(const I_Value& value, bool inclusive, BookMarkRange& range);

    // The page's heading, then the kind's entries.
    virtual void DumpValues(I_OStream& stream, I_IndexIterator& iterator, I_Value& value);
    // The kind's consistency check of the loaded page.
    virtual bool DiagnoseSelf(I_OStream* stream, u32 verbosity);
    // The images of the first and the last value of a sound page that holds values; false for
    // kinds without values and for an empty page.
    virtual bool get_ValueBounds(const u8*&, const u8*&) const { return false; }
    // The distinct values that begin on this page, for the key count.
    virtual u32 get_KeysStartingHere() const { return 0; }

protected:
    // A new zeroed logical page after this one, loaded in its place.
    virtual void AddPageAfter();
    virtual bool get_AppendInsteadOfSplit(IndexSearchState& state);
    // Throws when the located page refuses the entry, before a full page is split for it, so
    // that a refused insert leaves the pages as they were.
    virtual void RefuseBeforeSplit(const IndexSearchState&) {}
    // Fills this new, empty page with the upper part of the entries of `image` and cuts them
    // from the image.
    virtual void TakeUpperPart(u8* image) = 0;
    virtual void Split(IndexSearchState& state);
    // The logical page before, when it has room to take this page's entries; else 0.
    u32 get_MergeTarget();
    // Appends the entries of `image` to the page before, logical page `target`.
    virtual void MergeInto(const u8* image, u32 target) = 0;
    virtual bool get_IsUnderfull(IndexSearchState& state);
    void AfterRemove(IndexSearchState& state);
    // Frees logical page `logical`, letting go of the view first.
    void FreeLogicalPage(u32 logical);

    Index_Imp& mIndex;
    std::unique_ptr<IndexPageView> mView;
    u8* mData = nullptr;
    // Set while `put_Data` binds a page that `LoadByLogicalIndex` has just loaded, as against an
    // image the page object binds again in the middle of a change, or a copy.
    bool mFreshLoad = false;
    u16 mHeaderSize;
    u16 mValueSize;
    bool mSwap;
    bool mTolerant = false;
};

// The pages reserved at the front of an index file. Their bytes mean nothing to the index
// kinds that keep them empty.
class Index_Page_Catalog : public Index_Page_imp {
public:
    explicit Index_Page_Catalog(Index_Imp& index) : Index_Page_imp(index, 0) {}

    u16 get_FreeSpace() const override { return 0; }
    u16 get_ValuesCount() const override { return 0; }
    u32 get_RecIDsCount() const override { return 0; }
    void FindPosition(IndexSearchState&) override {}
    u16 get_NeededSpace(IndexSearchState&) override { return 0; }
    bool Locate(IndexSearchState&) override { return false; }
    void InsertAtPosition(IndexSearchState&) override {}
    void RemoveAtPosition(IndexSearchState&) override {}

protected:
    void TakeUpperPart(u8*) override {}
    void MergeInto(const u8*, u32) override {}
};

// Native u32 and u16 numbers at a byte address of a page.
inline u32 LoadU32(const u8* p) {
    u32 v;
    __builtin_memcpy(&v, p, 4);
    return v;
}
inline void StoreU32(u8* p, u32 v) { __builtin_memcpy(p, &v, 4); }
inline u16 LoadU16(const u8* p) {
    u16 v;
    __builtin_memcpy(&v, p, 2);
    return v;
}
inline void StoreU16(u8* p, u16 v) { __builtin_memcpy(p, &v, 2); }
inline void SwapU32At(u8* p) { StoreU32(p, __builtin_bswap32(LoadU32(p))); }
inline void SwapU16At(u8* p) { StoreU16(p, __builtin_bswap16(LoadU16(p))); }

}  // namespace kor
