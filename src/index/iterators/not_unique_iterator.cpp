/*
 * Walks pages that hold several keys, each entry with a counter of its RecIDs, and fills such
 * pages by appending. The position is kept in two ways that must move together: `mEntryNo` and
 * `mListPos` give the entry and the place in its list, `mRecIndex` gives the same RecID counted
 * over the whole page. A value too long for one page is big and repeats its key on a chain of
 * pages. Filling calls `AppendKey`, then `AppendRecID` for each RecID; it does not set `mListPos`
 * and `mRecIndex`, so position again before reading.
 */
#include "index/iterators/not_unique_iterator.h"

#include "index/index.h"

namespace kor {

Index_NotUnique_Iterator::Index_NotUnique_Iterator(Index_Imp& index)
    : Index_NotUnique_Iterator(index, std::make_unique<Index_NotUnique_Page>(index)) {}

Index_NotUnique_Iterator::Index_NotUnique_Iterator(Index_Imp& index, std::unique_ptr<Index_NotUnique_Page> page)
    : mIndex(&index), mPage(std::move(page)) {
    index.RefreshHeader();
}

smart_ptr<I_IndexIterator> Index_NotUnique_Iterator::Clone() const {
    // Makes this class itself, so a derived iterator with a page object of its own yields a plain
    // one unless it overrides `Clone`.
    auto* copy = new Index_NotUnique_Iterator(*mIndex);
    smart_ptr<I_IndexIterator> held = copy;
    copy->CopyPosition(*this);
    return held;
}

smart_ptr<I_Index> Index_NotUnique_Iterator::get_Index() const { return smart_ptr<I_Index>(mIndex.get()); }

void Index_NotUnique_Iterator::Clear() {
    mPageNo = 0;
    mValuesCount = 0;
    mBig = false;
    mEntryNo = mCount = mListPos = mRecIndex = 0;
    OnEntryChanged();
}

bool Index_NotUnique_Iterator::CopyPosition(const I_IndexIterator& other) {
    const auto* same = dynamic_cast<const Index_NotUnique_Iterator*>(&other);
    if (same == nullptr || same->mIndex.get() != mIndex.get()) return false;
    if (same->mPageNo == 0 || !mPage->LoadByLogicalIndex(same->mPageNo)) {
        mPage->Unload();
        Clear();
        return true;
    }
    mPageNo = same->mPageNo;
    mValuesCount = same->mValuesCount;
    mBig = same->mBig;
    mEntryNo = same->mEntryNo;
    mCount = same->mCount;
    mListPos = same->mListPos;
    mRecIndex = same->mRecIndex;
    OnEntryChanged();
    return true;
}

void Index_NotUnique_Iterator::GetValue(I_Value& value) const {
    if (mPageNo == 0 || mEntryNo == 0) {
        value.put_IsNull(false);
        return;
    }
    value.CopyFromIndex(mPage->get_Entry(mEntryNo - 1), mIndex->get_IsSwapped());
}

RecID Index_NotUnique_Iterator::get_RecID() const {
    if (mPageNo == 0 || mCount == 0 || mRecIndex >= mPage->get_RecIDsCount()) return 0;
    return LoadU32(mPage->get_RecIDPlace(mRecIndex));
}

bool Index_NotUnique_Iterator::MoveToPage(u32 logical, bool atStart) {
    if (!mIndex->IsLeafPage(logical) || !mPage->LoadByLogicalIndex(logical)) {
        Clear();
        return false;
    }
    mPageNo = logical;
    mValuesCount = mPage->get_ValuesCount();
    mBig = mIndex->IsBig(logical);
    // An empty page is still a valid position: entry 0 and count 0 make `get_RecID` answer 0.
    if (mValuesCount == 0) {
        mEntryNo = mCount = mListPos = mRecIndex = 0;
        OnEntryChanged();
        return true;
    }
    if (atStart) {
        mEntryNo = 1;
        mCount = mPage->get_Counter(mPage->get_Entry(0));
        mListPos = 1;
        mRecIndex = 0;
    } else {
        mEntryNo = mValuesCount;
        mCount = mPage->get_Counter(mPage->get_Entry(mValuesCount - 1));
        mListPos = mCount;
        mRecIndex = mPage->get_RecIDsCount() - 1;
    }
    OnEntryChanged();
    return true;
}

RecID Index_NotUnique_Iterator::First() {
    if (mIndex->get_LeafPageCount() == 0) {
        Clear();
        return 0;
    }
    return MoveToPage(mIndex->get_FirstLeafPage(), true) ? get_RecID() : 0;
}

RecID Index_NotUnique_Iterator::NextRecID(bool* keyEnded) {
    bool ended = false;
    RecID r = 0;
    if (mPageNo == 0) {
        ended = true;
    } else if (mListPos < mCount) {
        ++mRecIndex;
        ++mListPos;
        r = get_RecID();
    } else if (mEntryNo < mValuesCount) {
        ++mEntryNo;
        mCount = mPage->get_Counter(mPage->get_Entry(mEntryNo - 1));
        ++mRecIndex;
        mListPos = 1;
        OnEntryChanged();
        ended = true;
        r = get_RecID();
    } else if (mPageNo >= mIndex->get_DataPageCount()) {
        ended = true;
    } else {
        const u32 next = mPageNo + 1;
        // A big value goes on when the next page is big too and not the first of a chain: for a
        // chain on pages 4 to 6, the step from 5 to 6 keeps the key and the step from 6 to 7 ends
        // it.
        ended = !(mBig && mIndex->IsBig(next) && !mIndex->IsFirstOfChain(next));
        r = MoveToPage(next, true) ? get_RecID() : 0;
    }
    if (keyEnded != nullptr) *keyEnded = ended;
    return r;
}

RecID Index_NotUnique_Iterator::PreviousRecID(bool* keyEnded) {
    bool ended = false;
    RecID r = 0;
    if (mPageNo == 0) {
        ended = true;
    } else if (mListPos > 1) {
        --mRecIndex;
        --mListPos;
        r = get_RecID();
    } else {
        ended = true;
        if (mEntryNo > 1) {
            --mEntryNo;
            mCount = mPage->get_Counter(mPage->get_Entry(mEntryNo - 1));
            mListPos = mCount;
            // The lists of a page follow one another: with counters 3 and 2, stepping back from
            // index 3, the first of the second list, reaches index 2, the last of the first.
            --mRecIndex;
            OnEntryChanged();
            r = get_RecID();
        } else if (mPageNo > mIndex->get_FirstLeafPage()) {
            r = MoveToPage(mPageNo - 1, false) ? get_RecID() : 0;
        }
    }
    if (keyEnded != nullptr) *keyEnded = ended;
    return r;
}

RecID Index_NotUnique_Iterator::NextKey() {
    if (mPageNo == 0) return 0;
    // A chain holds one value, so the next key is on the page after it: from any of pages 4 to 6
    // this goes to page 7.
    if (mBig) return MoveToPage(mIndex->FindLastOfChain(mPageNo) + 1, true) ? get_RecID() : 0;
    if (mEntryNo < mValuesCount) {
        ++mEntryNo;
        // The rest of the current list is skipped, so the index comes from the entries before:
        // with counters 3 and 2, the second entry starts at index 3.
        mRecIndex = mPage->get_RecIDsBefore(mEntryNo - 1);
        mCount = mPage->get_Counter(mPage->get_Entry(mEntryNo - 1));
        mListPos = 1;
        OnEntryChanged();
        return get_RecID();
    }
    return MoveToPage(mPageNo + 1, true) ? get_RecID() : 0;
}

// Appending. Every page it fills is marked dirty as it changes.

void Index_NotUnique_Iterator::StartAppendPage() {
    const u32 page = mIndex->get_DataPageCount() + 1;
    mIndex->get_Store().AddLogicalPage(page);
    mPage->LoadByLogicalIndex(page);
    mPageNo = page;
    mValuesCount = 0;
    mBig = false;
    mEntryNo = 0;
    OnEntryChanged();
}

void Index_NotUnique_Iterator::SetValuesCount(u16 n) {
    StoreU16(mPage->get_Data(), n);
    mValuesCount = n;
    mPage->put_Data(mPage->get_Data());
}

void Index_NotUnique_Iterator::WriteAppendedKey() {
    u8* entry = mPage->get_Data() + mPage->get_HeaderSize() + mPage->get_ValuesBytes();
    mAppendValue->CopyToIndex(entry, mIndex->get_IsSwapped());
    mPage->put_Counter(entry, 0);
    // Taken before the count grows: with 3 keys stored, both the entry number and the count become
    // 4.
    mEntryNo = mValuesCount + 1u;
    SetValuesCount(static_cast<u16>(mValuesCount + 1));
    mCount = 0;
}

void Index_NotUnique_Iterator::AppendKey(const I_Value& value, u32 count) {
    const I_Value& key = AppendedKey(value);
    const u64 entrySize = mPage->get_KeySizeOf(key) + 4;
    // A key that is not big needs room for all its RecIDs at once, so it stays on one page; 5
    // RecIDs with an entry of 12 bytes ask for 12 + 20 + 4 = 36 free bytes. The page of a big
    // value takes no further key, which lets `NextKey` skip the whole chain.
    const bool fits =
        mPageNo != 0 && mPage->get_IsBound() && !mBig && u64{mPage->get_FreeSpace()} >= entrySize + 4 * u64{count} + 4;
    if (!fits) {
        StartAppendPage();
        if (count > (IndexPageStore::kPageSize - 4 - entrySize) / 4) {
            mIndex->MarkFirstOfChain(mPageNo);
            mBig = true;
        }
    }
    // A bulk fill appends a key for each value: the copy of the last one is reused while the keys
    // are integers of one type, whose copy holds nothing but the number.
    const VALUE_CATEGORY category = key.get_Category();
    if (mAppendValue && mAppendValue->get_Type() == key.get_Type() &&
        (category == kCategorySigned || category == kCategoryUnsigned))
        mAppendValue->Assign(key);
    else
        mAppendValue = key.Clone(true);
    mPage->MarkDirty();
    WriteAppendedKey();
}

void Index_NotUnique_Iterator::AppendRecID(RecID recID) {
    if (mPageNo == 0 || mEntryNo == 0) return;
    // Only a big value moves to another page here; for others `AppendKey` has made room for
    // `count` RecIDs, so no more than that may follow.
    if (mBig && mPage->get_FreeSpace() < 4) {
        StartAppendPage();
        // Marked big but not first of a chain, which is how `NextRecID` knows that the value goes
        // on. The key is written again with a counter of 0, as each page counts its own RecIDs.
        mIndex->MarkBig(mPageNo);
        mBig = true;
        mPage->MarkDirty();
        WriteAppendedKey();
    }
    u8* data = mPage->get_Data();
    const u32 rc = mPage->get_RecIDsCount();
    mPage->MarkDirty();
    StoreU32(mPage->get_RecIDPlace(rc), recID);
    u8* entry = mPage->get_Entry(mEntryNo - 1);
    mPage->put_Counter(entry, mPage->get_Counter(entry) + 1);
    StoreU16(data + 2, static_cast<u16>(rc + 1));
    ++mCount;
}

}  // namespace kor
