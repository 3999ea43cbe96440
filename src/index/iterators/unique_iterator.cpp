/*
 * Walks the entries of a unique index, each a key with its one RecID stored behind it, and appends
 * new ones. A position is a page and a place on it, with page 0 for none; steps stay on the page
 * where they can and otherwise go through `MoveToPage`, which lands on the first or last entry.
 * Filling takes two calls for each entry, `AppendKey` for the value and then `AppendRecID` for its
 * RecID.
 */
#include "index/iterators/unique_iterator.h"

#include "index/index.h"

namespace kor {

Index_Unique_Iterator::Index_Unique_Iterator(Index_Imp& index)
    : mIndex(&index), mPage(std::make_unique<Index_Unique_Page>(index)) {
    index.RefreshHeader();
}

smart_ptr<I_IndexIterator> Index_Unique_Iterator::Clone() const {
    auto* copy = new Index_Unique_Iterator(*mIndex);
    // The copy is owned before `CopyPosition` loads a page, so an exception there releases it.
    smart_ptr<I_IndexIterator> held = copy;
    copy->CopyPosition(*this);
    return held;
}

smart_ptr<I_Index> Index_Unique_Iterator::get_Index() const { return smart_ptr<I_Index>(mIndex.get()); }

bool Index_Unique_Iterator::CopyPosition(const I_IndexIterator& other) {
    const auto* same = dynamic_cast<const Index_Unique_Iterator*>(&other);
    if (same == nullptr || same->mIndex.get() != mIndex.get()) return false;
    if (same->mPageNo == 0 || !mPage->LoadByLogicalIndex(same->mPageNo)) {
        mPageNo = mEntry = 0;
        return true;
    }
    mPageNo = same->mPageNo;
    mEntry = same->mEntry;
    return true;
}

void Index_Unique_Iterator::GetValue(I_Value& value) const {
    if (mPageNo == 0) {
        value.put_IsNull(false);
        return;
    }
    value.CopyFromIndex(mPage->get_Entry(mEntry), mIndex->get_IsSwapped());
}

RecID Index_Unique_Iterator::get_RecID() const {
    if (mPageNo == 0 || mEntry >= mPage->get_Count()) return 0;
    return mPage->get_EntryRecID(mPage->get_Entry(mEntry));
}

bool Index_Unique_Iterator::MoveToPage(u32 logical, bool atStart) {
    if (!mIndex->IsLeafPage(logical) || !mPage->LoadByLogicalIndex(logical)) {
        mPageNo = mEntry = 0;
        return false;
    }
    mPageNo = logical;
    const u32 count = mPage->get_Count();
    // An empty page gives place 0 instead of 0 - 1, and `get_RecID` then answers 0.
    mEntry = atStart || count == 0 ? 0 : count - 1;
    return true;
}

RecID Index_Unique_Iterator::First() {
    if (mIndex->get_LeafPageCount() == 0) {
        mPageNo = mEntry = 0;
        return 0;
    }
    return MoveToPage(mIndex->get_FirstLeafPage(), true) ? get_RecID() : 0;
}

RecID Index_Unique_Iterator::NextRecID(bool* keyEnded) {
    if (keyEnded != nullptr) *keyEnded = true;
    if (mPageNo == 0) return 0;
    if (mEntry + 1 < mPage->get_Count()) {
        ++mEntry;
        return get_RecID();
    }
    if (mPageNo < mIndex->get_DataPageCount()) return MoveToPage(mPageNo + 1, true) ? get_RecID() : 0;
    // The position stays on the last entry, so a `PreviousRecID` after this gives the entry before
    // the last.
    return 0;
}

RecID Index_Unique_Iterator::PreviousRecID(bool* keyEnded) {
    if (keyEnded != nullptr) *keyEnded = true;
    if (mPageNo == 0) return 0;
    if (mEntry > 0) {
        --mEntry;
        return get_RecID();
    }
    if (mPageNo > mIndex->get_FirstLeafPage()) return MoveToPage(mPageNo - 1, false) ? get_RecID() : 0;
    return 0;
}

void Index_Unique_Iterator::AppendKey(const I_Value& value, u32) {
    if (mPageNo == 0 || !mPage->get_IsBound() || mPage->get_Count() >= mPage->get_Capacity()) {
        const u32 page = mIndex->get_DataPageCount() + 1;
        mIndex->get_Store().AddLogicalPage(page);
        mPage->LoadByLogicalIndex(page);
        mPageNo = page;
    }
    const u32 count = mPage->get_Count();
    mPage->MarkDirty();
    // The count does not include the new entry yet: with 4 stored, it goes to place 4 and the
    // count becomes 5.
    value.CopyToIndex(mPage->get_Entry(count), mIndex->get_IsSwapped());
    StoreU32(mPage->get_Data(), count + 1);
    mEntry = count;
}

void Index_Unique_Iterator::AppendRecID(RecID recID) {
    if (mPageNo == 0) return;
    mPage->MarkDirty();
    // The RecID lies right after the value bytes of the current entry, the one `AppendKey` has
    // just made, so it must follow that call.
    StoreU32(mPage->get_Entry(mEntry) + mPage->get_ValueSize(), recID);
}

}  // namespace kor
