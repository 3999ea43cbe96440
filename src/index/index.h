#pragma once

#include <memory>
#include <mutex>

#include "index/index_search.h"
#include "index/iterators/index_iterator.h"
#include "index/pages/page_store.h"
#include "kshared/base/arrays.h"
#include "kshared/base/string.h"
#include "kshared/io/storage.h"
#include "kshared/io/stream.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/range.h"

namespace kor {

class I_Converter;
class Index_Page_imp;
class MapSet;

// A test of one value, asked once per distinct key by the pattern searches.
class I_ValueTest : public virtual I_Unknown {
public:
    virtual bool Test(const I_Value& value) = 0;
};

using ValueList = ArrayOfSmartPtrs<I_Value>;

// Maps values of one field to the RecIDs of the records that hold them.
class I_Index : public virtual I_Storage {
public:
    static constexpr InterfaceID kIID = 952;

    virtual String get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    virtual bool get_IsUnique() const = 0;
    virtual bool get_IsByWords() const = 0;
    virtual bool get_IsEmpty() = 0;
    virtual bool get_IsReady() const = 0;
    virtual u32 get_RecordCount() = 0;
    virtual u32 get_KeyCount() = 0;
    virtual u32 get_CatalogPageCount() = 0;
    virtual u32 get_LeafPageCount() = 0;
    virtual smart_ptr<I_Value> get_KeyValue() const = 0;
    // Kept for the owner; the index never reads it.
    virtual bool get_StateFlag() const = 0;
    virtual void put_StateFlag(bool flag) = 0;
    virtual smart_ptr<I_Unknown> get_ValueMap() const = 0;
    virtual void put_ValueMap(I_Unknown* map) = 0;

    // A NULL value is counted in the record count but not stored.
    virtual void Insert(const I_Value* value, RecID recID) = 0;
    virtual void Remove(const I_Value* value, RecID recID) = 0;

    virtual smart_ptr<I_IndexIterator> CreateIterator() = 0;
    virtual void LoadAllPages() = 0;
    virtual bool Diagnose(I_OStream* stream, u32 verbosity) = 0;
    virtual void Dump(I_OStream* stream) = 0;

    // Whether the value is held, and the number of its RecIDs.
    virtual bool Contains(const I_Value& value, u32* count = nullptr) = 0;
    virtual smart_ptr<BitSet> FindValuesAndRanges(const ValueList* values, const RangeList* ranges, u32 size) = 0;
    virtual smart_ptr<BitSet> FindRanges(const RangeList& ranges, u32 size) = 0;
    virtual smart_ptr<BitSet> FindValues(const ValueList& values, u32 size) = 0;
    virtual smart_ptr<BitSet> FindRange(const Range& range, u32 size) = 0;
    virtual smart_ptr<BitSet> FindEqual(const I_Value& value, u32 size) = 0;
    virtual smart_ptr<ArraySet> FindRangeAsArraySet(const Range& range, u32 limit = kNoLimit) = 0;
    virtual smart_ptr<ArraySet> FindEqualAsArraySet(const I_Value& value, u32 limit = kNoLimit) = 0;
    virtual smart_ptr<ArraySet> FindAllAsArraySet(u32 limit = kNoLimit, u32 flag = 0) = 0;
    virtual smart_ptr<BitSet> FindStartsWith(const I_Value& value, u32 size) = 0;
    virtual smart_ptr<BitSet> FindEndsWith(const I_Value& value, u32 size) = 0;
    virtual smart_ptr<BitSet> FindContains(const I_Value& value, u32 size) = 0;
    virtual smart_ptr<BitSet> FindLike(I_ValueTest& test, u32 size) = 0;
    virtual smart_ptr<BitSet> FindRegEx(I_ValueTest& test, u32 size) = 0;
    // The words of a text as a by-words index takes them; empty for other kinds.
    virtual String get_Options(const String& text) = 0;

    virtual void OpenValueMap() = 0;
    virtual void ThrowOutValueMap() = 0;

    static constexpr u32 kNoLimit = 0xFFFFFFFF;
};

// The base of every index kind. It keeps its counts in the header of its page file, drives
// one work page through the leaf-page search, and answers the searches with sets of RecIDs;
// the page kinds read and change the entries.
//
// Logical pages 1 .. catalog page count are reserved at the front; the leaf pages follow in
// key order, so that a key is found by a binary search over the leaf pages, then over the page.
class Index_Imp : public I_Index, public IndexPageListener {
public:
    Index_Imp(const I_Value& keyValue, std::unique_ptr<IndexPageStore> store, const String& name,
              I_Converter* converter);
    ~Index_Imp() override;
    Index_Imp(const Index_Imp&) = delete;
    Index_Imp& operator=(const Index_Imp&) = delete;

    u32 AddRef() const noexcept override { return ++mRefCount; }
    u32 Release() const noexcept override;
    void* QueryInterface(InterfaceID iid) noexcept override;

    // I_Storage
    bool get_Exists() const override { return mStore->get_Exists(); }
    bool get_IsOpen() const override { return mStore->get_IsOpen(); }
    bool get_IsReadOnly() const override { return mStore->get_IsReadOnly(); }
    u64 get_Size() const override { return mStore->get_Size(); }
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    // I_Index
    String get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    bool get_IsUnique() const override { return false; }
    bool get_IsByWords() const override { return false; }
    bool get_IsEmpty() override { return get_RecordCount() == 0; }
    bool get_IsReady() const override { return true; }
    u32 get_RecordCount() override;
    u32 get_KeyCount() override;
    u32 get_CatalogPageCount() override;
    u32 get_LeafPageCount() override;
    smart_ptr<I_Value> get_KeyValue() const override { return mKey; }
    bool get_StateFlag() const override { return mStateFlag; }
    void put_StateFlag(bool flag) override { mStateFlag = flag; }
    smart_ptr<I_Unknown> get_ValueMap() const override { return mValueMap; }
    void put_ValueMap(I_Unknown* map) override { mValueMap = map; }

    void Insert(const I_Value* value, RecID recID) override;
    void Remove(const I_Value* value, RecID recID) override;

    void LoadAllPages() override;
    bool Diagnose(I_OStream* stream, u32 verbosity) override;
    void Dump(I_OStream* stream) override;

    bool Contains(const I_Value& value, u32* count = nullptr) override;
    smart_ptr<BitSet> FindValuesAndRanges(const ValueList* values, const RangeList* ranges, u32 size) override;
    smart_ptr<BitSet> FindRanges(const RangeList& ranges, u32 size) override;
    smart_ptr<BitSet> FindValues(const ValueList& values, u32 size) override;
    smart_ptr<BitSet> FindRange(const Range& range, u32 size) override;
    smart_ptr<BitSet> FindEqual(const I_Value& value, u32 size) override;
    smart_ptr<ArraySet> FindRangeAsArraySet(const Range& range, u32 limit = kNoLimit) override;
    smart_ptr<ArraySet> FindEqualAsArraySet(const I_Value& value, u32 limit = kNoLimit) override;
    smart_ptr<ArraySet> FindAllAsArraySet(u32 limit = kNoLimit, u32 flag = 0) override;
    smart_ptr<BitSet> FindStartsWith(const I_Value&, u32) override { return nullptr; }
    smart_ptr<BitSet> FindEndsWith(const I_Value&, u32) override { return nullptr; }
    smart_ptr<BitSet> FindContains(const I_Value&, u32) override { return nullptr; }
    smart_ptr<BitSet> FindLike(I_ValueTest& test, u32 size) override { return FindByTest(test, size); }
    smart_ptr<BitSet> FindRegEx(I_ValueTest& test, u32 size) override { return FindByTest(test, size); }
    String get_Options(const String&) override { return String(); }

    void OpenValueMap() override;
    void ThrowOutValueMap() override;

    // Fills an empty index from the pairs of a map set sorted by key: u32 keys, those of signed
    // types biased by 0x80000000 so that they sort as unsigned. Keys out of order, or equal
    // keys for a unique index, are refused before anything is written.
    void BuildFromMapSet(const MapSet& set);

    // What the page kinds and iterators use.
    IndexPageStore& get_Store() const { return *mStore; }
    bool get_IsSwapped() const { return mStore->get_IsSwapped(); }
    const I_Value& get_Key() const { return *mKey; }
    u32 get_ValueSize() const { return mKey->get_Allocated(); }
    u32 get_FirstLeafPage() { return get_CatalogPageCount() + 1; }
    u32 get_DataPageCount() const { return mStore->get_DataPageCount(); }
    bool IsLeafPage(u32 page) { return page > get_CatalogPageCount() && page <= get_DataPageCount(); }
    bool IsCatalogPage(u32 page) { return page > 0 && page <= get_CatalogPageCount(); }
    // Reads the header once after `Open`.
    void RefreshHeader();
    void MarkHeaderDirty() { mHeaderDirty = true; }
    IndexFileHeader& get_Header() { return mHeader; }
    Index_Page_imp& get_WorkPage() const { return *mWorkPage; }

    bool IsBig(u32 page) const { return (mStore->get_Marks(page) & kMarkBig) != 0; }
    bool IsFirstOfChain(u32 page) const { return (mStore->get_Marks(page) & kMarkFirst) != 0; }
    void MarkBig(u32 page) { mStore->put_Marks(page, mStore->get_Marks(page) | kMarkBig); }
    void MarkFirstOfChain(u32 page) { mStore->put_Marks(page, kMarkBig | kMarkFirst); }
    // The first page of the chain that holds `page` (0 when none lies at or below it).
    u32 FindFirstOfChain(u32 page) const;
    // The last page of the chain that continues after `page`.
    u32 FindLastOfChain(u32 page) const;

    // A new page object of the kind, with a page view of its own.
    virtual std::unique_ptr<Index_Page_imp> CreatePageObject() = 0;

    // The leaf-page search: leaves the work page on the page that holds, or would hold, the key.
    void LocatePage(IndexSearchState& state);
    // Starts the search from the loaded page when the key falls on it; true when it does.
    virtual bool PrepareSearch(IndexSearchState& state);
    virtual void SearchPages(IndexSearchState& state);
    virtual void NarrowSearch(IndexSearchState& state);
    // Adds the first leaf page of an empty index.
    void StartFirstLeafPage(IndexSearchState& state, u32 page);
    // Whether the work page holds logical page `logical` as it stands now, so that it may be
    // read without loading it again.
    bool IsWorkPageOn(u32 logical) const;

    // The range search: bookmarks and page span of a range.
    void ResolveRange(const Range& range, BookMarkRange& walk);

    // The inventory marks of the page's neighbours follow a page that leaves.
    void OnRemovePage(u32 logical) override;
    // The inventory's chain marks are sound.
    bool DiagnoseMarks(I_OStream* stream, u32 verbosity);

    // A data page of a file of the other byte order on its way to the file, and after it was
    // read from it: the kind's page swapper converts the numbers of the image in place.
    void SwapPageOnSave(u8* image, u32 physical) const;
    void SwapPageOnLoad(u8* image, u32 physical) const;

protected:
    virtual void ReserveCatalogPages();
    virtual bool InsertIntoPages(const I_Value* value, RecID recID);
    virtual bool RemoveFromPages(const I_Value* value, RecID recID);
    virtual bool DiagnosePages(I_OStream* stream, u32 verbosity);
    virtual void InitPages();
    virtual void ReleasePages();
    // For a file of the other byte order, lets its data pages pass through the page swap
    // hooks and answers true; the kind then gives its page swapper. False for other files.
    bool AttachByteSwapAspect();
    void put_Swapper(std::unique_ptr<IndexPageSwapper> swapper) { mSwapper = std::move(swapper); }
    bool AddRangeToSet(const Range& range, Set& set);
    smart_ptr<BitSet> FindByTest(I_ValueTest& test, u32 size);

    // The first keys of the leaf pages, by which the leaf-page search steps past pages without
    // loading them: the store's fences, covering its pages, when the kind's pages sort by
    // their first keys compared whole (`get_PagesSortByFirstKeys`) and the keys take at most
    // 8 bytes; null otherwise.
    IndexPageFences* get_Fences();
    virtual bool get_PagesSortByFirstKeys() const { return false; }
    // Takes the fence of the page the work page holds, when that is a leaf page outside big
    // chains that holds values.
    void LearnFence(IndexPageFences& fences);
    // The key's position against leaf page `page` by the fences of that page and the next,
    // as the page's own FindPosition would give it, when they settle it: the key sorts before
    // the page's first key, or on or after the next page's, which sorts after every key of
    // this page. False when the page must be asked.
    bool PositionByFences(IndexSearchState& state, u32 page);
    // Notes in the state where on leaf page `page` the key likely stands, from the fences
    // of the page and the next and the page's count of entries, for keys that are integers;
    // false when there is no guess.
    bool GuessEntry(IndexSearchState& state, u64 key, const IndexPageFences& fences, u32 page) const;
    // For keys that are integers of the index's own type, searched whole: a number of the key
    // that orders as the keys do, to be compared with the ranks of key images.
    bool RankOfKey(const IndexSearchState& state, u64& rank) const;
    u64 RankOf(const u8* image) const {
        u64 rank;
        if (mRankSize == 2) {
            u16 v;
            __builtin_memcpy(&v, image, 2);
            rank = mRankSwapped ? __builtin_bswap16(v) : v;
        } else if (mRankSize == 4) {
            u32 v;
            __builtin_memcpy(&v, image, 4);
            rank = mRankSwapped ? __builtin_bswap32(v) : v;
        } else {
            u64 v;
            __builtin_memcpy(&v, image, 8);
            rank = mRankSwapped ? __builtin_bswap64(v) : v;
        }
        // Signed keys order as unsigned numbers with the sign bit turned over.
        return rank ^ mRankFlip;
    }
    // Settles page `mid` of the leaf-page search by its fence, when that is known: the key sorts
    // before the page, or on or after its first key. Whether the key lies on the page or after
    // it does not change the page the search ends on: every page after a page with a known
    // fence sorts after the key or is a page it lies on.
    static bool StepByFence(const IndexPageFences* fences, u32 mid, bool swapped, IndexSearchState& state) {
        const u8* fence = fences != nullptr ? fences->get_Fence(mid) : nullptr;
        if (fence == nullptr) return false;
        if (state.key->CompareToIndexValue(fence, 0, swapped) < 0)
            state.highPage = mid - 1;
        else
            state.lowPage = mid;
        return true;
    }

    // Held by each operation on the pages. Within the outermost one the work page stays locked
    // in the cache from search to search; when it ends the page is let go, so that an idle index
    // pins no page of the cache, and its number is kept: the next operation takes it up again
    // from the cache without searching.
    class WorkPageUse {
    public:
        explicit WorkPageUse(Index_Imp& index) : mIndex(index) {
            if (index.mWorkPageUses == 0) index.ResumeWorkPage();
            ++index.mWorkPageUses;
        }
        ~WorkPageUse() {
            if (--mIndex.mWorkPageUses == 0) mIndex.ParkWorkPage();
        }
        WorkPageUse(const WorkPageUse&) = delete;
        WorkPageUse& operator=(const WorkPageUse&) = delete;

    private:
        Index_Imp& mIndex;
    };

    std::unique_ptr<IndexPageStore> mStore;
    std::unique_ptr<Index_Page_imp> mWorkPage;

private:
    // Chooses the ranks of the key type, when it has them.
    void SetUpRanks();
    void ParkWorkPage();
    void ResumeWorkPage();

    mutable u32 mRefCount = 0;
    String mName;
    smart_ptr<I_Value> mKey;
    [[maybe_unused]] I_Converter* mConverter;
    smart_ptr<I_Unknown> mValueMap;
    IndexFileHeader mHeader;
    bool mHeaderLoaded = false;
    bool mHeaderDirty = false;
    std::mutex mLock;
    bool mStateFlag = false;
    std::unique_ptr<IndexPageSwapper> mSwapper;
    IndexPageFences* mFences = nullptr;
    u32 mWorkPageUses = 0;
    u32 mParkedPage = 0;    // the logical page the work page held when the last operation ended
    i8 mFencesUsable = -1;  // not yet known
    // For ranks of key images: the bytes of an integer key, 0 for keys of other types, its
    // byte order and what turns its sign over.
    u8 mRankSize = 0;
    bool mRankSwapped = false;
    u64 mRankFlip = 0;  // the sign bit of a signed key
};

}  // namespace kor
