/*
 * Walks a byte index page by page and fills one by appending. Appending starts each byte value on
 * a fresh page, and the walk relies on it: a page belongs to one value, so the key can change only
 * at a page border. `MoveToPage` sets page, place, byte and count together, and the stepping
 * methods either move the place or go through it. Page 0 means no position. Filling calls
 * `AppendKey` first, then `AppendRecID` for the RecIDs of that key.
 */
#include "index/iterators/byte_iterator.h"

#include "index/index_kinds.h"

namespace kor {

Index_Byte_Iterator::Index_Byte_Iterator(Index_Byte& index)
    : mIndex(&index), mPage(std::make_unique<Index_Byte_Page>(index, index.get_Groups())) {
    index.RefreshHeader();
}

smart_ptr<I_IndexIterator> Index_Byte_Iterator::Clone() const {
    auto* copy = new Index_Byte_Iterator(*mIndex);
    smart_ptr<I_IndexIterator> held = copy;
    copy->CopyPosition(*this);
    return held;
}

smart_ptr<I_Index> Index_Byte_Iterator::get_Index() const { return smart_ptr<I_Index>(mIndex.get()); }

void Index_Byte_Iterator::Clear() {
    mPageNo = mPlace = mByteCount = 0;
    mByte = 0;
}

bool Index_Byte_Iterator::CopyPosition(const I_IndexIterator& other) {
    const auto* same = dynamic_cast<const Index_Byte_Iterator*>(&other);
    // False only for an iterator of another kind or index; a source without a position, or a page
    // that does not load, leaves this one cleared and still answers true.
    if (same == nullptr || same->mIndex.get() != mIndex.get()) return false;
    if (same->mPageNo == 0 || !mPage->LoadByLogicalIndex(same->mPageNo)) {
        Clear();
        return true;
    }
    mPageNo = same->mPageNo;
    mPlace = same->mPlace;
    mByte = same->mByte;
    mByteCount = same->mByteCount;
    return true;
}

RecID Index_Byte_Iterator::get_RecID() const {
    if (mPageNo == 0 || mPlace >= mPage->get_Count()) return 0;
    return LoadU32(mPage->get_RecIDPlace(mPlace));
}

bool Index_Byte_Iterator::MoveToPage(u32 logical, bool atStart) {
    if (!mIndex->IsLeafPage(logical) || !mPage->LoadByLogicalIndex(logical)) {
        Clear();
        return false;
    }
    mPageNo = logical;
    const u32 count = mPage->get_Count();
    mPlace = atStart || count == 0 ? 0 : count - 1;
    Index_Byte_Page_Groups& groups = mIndex->get_Groups();
    mByte = static_cast<u8>(groups.FindGroupOfPage(logical));
    mByteCount = groups.get_GroupCount(mByte);
    // The page is loaded once more after the group lookups, so that the view stands on `logical`
    // when `get_RecID` reads from it.
    mPage->LoadByLogicalIndex(logical);
    return true;
}

RecID Index_Byte_Iterator::First() {
    if (mIndex->get_LeafPageCount() == 0) {
        Clear();
        return 0;
    }
    return MoveToPage(mIndex->get_FirstLeafPage(), true) ? get_RecID() : 0;
}

RecID Index_Byte_Iterator::NextRecID(bool* keyEnded) {
    bool ended = false;
    RecID r = 0;
    if (mPageNo == 0) {
        ended = true;
    } else if (mPlace + 1 < mPage->get_Count()) {
        ++mPlace;
        r = get_RecID();
    } else if (mPageNo < mIndex->get_DataPageCount()) {
        // A long run goes on over the next page with the same byte, so crossing a page ends the
        // key only when the byte differs: with 7 on pages 3 and 4 and 9 on page 5, the step from 3
        // to 4 keeps the key and the step from 4 to 5 ends it.
        const u8 before = mByte;
        r = MoveToPage(mPageNo + 1, true) ? get_RecID() : 0;
        ended = r == 0 || mByte != before;
    } else {
        // The end of the index ends the key as well.
        ended = true;
    }
    if (keyEnded != nullptr) *keyEnded = ended;
    return r;
}

RecID Index_Byte_Iterator::PreviousRecID(bool* keyEnded) {
    bool ended = false;
    RecID r = 0;
    if (mPageNo == 0) {
        ended = true;
    } else if (mPlace > 0) {
        --mPlace;
        r = get_RecID();
    } else if (mPageNo > mIndex->get_FirstLeafPage()) {
        const u8 before = mByte;
        r = MoveToPage(mPageNo - 1, false) ? get_RecID() : 0;
        ended = r == 0 || mByte != before;
    } else {
        ended = true;
    }
    if (keyEnded != nullptr) *keyEnded = ended;
    return r;
}

RecID Index_Byte_Iterator::NextKey() {
    if (mPageNo == 0 || mByte == 255) return 0;
    u32 value = 0;
    const u32 page = mIndex->get_Groups().FindGroupFrom(mByte + 1u, value);
    if (!mIndex->IsLeafPage(page)) {
        Clear();
        return 0;
    }
    return MoveToPage(page, true) ? get_RecID() : 0;
}

void Index_Byte_Iterator::StartAppendPage() {
    const u32 page = mIndex->get_DataPageCount() + 1;
    mIndex->get_Store().AddLogicalPage(page);
    mPage->LoadByLogicalIndex(page);
    mPageNo = page;
    mPlace = 0;
}

void Index_Byte_Iterator::AppendKey(const I_Value& value, u32 count) {
    StartAppendPage();
    mByte = value.get_Byte();
    mByteCount = count;
    mIndex->get_Groups().put_Group(mByte, mPageNo, count);
    mPage->LoadByLogicalIndex(mPageNo);
}

void Index_Byte_Iterator::AppendRecID(RecID recID) {
    if (mPageNo == 0) return;
    // A run that outgrows its page goes on without a new group entry, since the group keeps the
    // page where the value began.
    if (mPage->get_Count() >= Index_Byte_Page::kCapacity) StartAppendPage();
    const u32 count = mPage->get_Count();
    mPage->MarkDirty();
    // With 5 RecIDs on the page the new one goes to place 5, and the count at the start of the
    // page becomes 6.
    StoreU32(mPage->get_RecIDPlace(count), recID);
    StoreU32(mPage->get_Data(), count + 1);
    mPlace = count;
}

}  // namespace kor
