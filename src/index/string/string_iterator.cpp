#include "index/string/string_iterator.h"

#include <cstring>

#include "index/string/string_index.h"

namespace kor {

Index_String_Iterator::Index_String_Iterator(Index_String& index)
    : mIndex(&index), mPage(std::make_unique<Index_String_Page>(index)) {
    index.RefreshHeader();
    if (index.get_StorageConverter() != nullptr)
        mWork = CreateValue_String(0, kMaxKeyImageBytes, index.get_Prototype().get_Localizable(), true);
}

smart_ptr<I_IndexIterator> Index_String_Iterator::Clone() const {
    auto* copy = new Index_String_Iterator(*mIndex);
    smart_ptr<I_IndexIterator> held = copy;
    copy->CopyPosition(*this);
    return held;
}

smart_ptr<I_Index> Index_String_Iterator::get_Index() const { return smart_ptr<I_Index>(mIndex.get()); }

void Index_String_Iterator::Clear() {
    mOrdered.clear();
    mPageNo = 0;
    mValuesCount = 0;
    mBig = false;
    mEntryNo = mCount = mListPos = mRecIndex = 0;
}

bool Index_String_Iterator::CopyPosition(const I_IndexIterator& other) {
    const auto* same = dynamic_cast<const Index_String_Iterator*>(&other);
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
    mOrdered = same->mOrdered;
    return true;
}

void Index_String_Iterator::GetValue(I_Value& value) const {
    if (mPageNo == 0 || mEntryNo == 0) {
        value.put_IsNull(false);
        return;
    }
    const u8* entry = mPage->get_Entry(mEntryNo - 1);
    auto* text = dynamic_cast<Value_string*>(&value);
    if (!mWork || text == nullptr || text->get_IsSingleByte()) {
        value.CopyFromIndex(entry, false);
        return;
    }
    mWork->CopyFromIndex(entry, false);
    text->put_String(reinterpret_cast<const char*>(mWork->begin()), reinterpret_cast<const char*>(mWork->end()),
                     mIndex->get_StorageConverter());
}

RecID Index_String_Iterator::get_RecID() const {
    if (mPageNo == 0 || mCount == 0) return 0;
    if (!mOrdered.empty()) return mOrdered[mListPos - 1];
    return LoadU32(mPage->get_RecIDPlace(mRecIndex));
}

void Index_String_Iterator::OrderEntry() {
    mOrdered.clear();
    if (mPageNo == 0 || mEntryNo == 0 || mCount < 2 || mBig) return;
    if (!StringKeyMaker::MayBeCut(mPage->get_Entry(mEntryNo - 1)[0])) return;
    const u32 first = mRecIndex - (mListPos - 1);
    std::vector<RecID> ids(mCount);
    for (u32 j = 0; j < mCount; ++j) ids[j] = LoadU32(mPage->get_RecIDPlace(first + j));
    if (mIndex->SortByWholeText(ids)) mOrdered = std::move(ids);
}

bool Index_String_Iterator::MoveToPage(u32 logical, bool atStart) {
    if (!mIndex->IsLeafPage(logical) || !mPage->LoadByLogicalIndex(logical)) {
        Clear();
        return false;
    }
    mPageNo = logical;
    mValuesCount = mPage->get_ValuesCount();
    mBig = mIndex->IsBig(logical);
    if (mValuesCount == 0) {
        mEntryNo = mCount = mListPos = mRecIndex = 0;
        mOrdered.clear();
        return true;
    }
    if (atStart) {
        mEntryNo = 1;
        mCount = Index_String_Page::get_Counter(mPage->get_Entry(0));
        mListPos = 1;
        mRecIndex = 0;
    } else {
        mEntryNo = mValuesCount;
        mCount = Index_String_Page::get_Counter(mPage->get_Entry(mValuesCount - 1));
        mListPos = mCount;
        mRecIndex = mPage->get_RecIDsCount() - 1;
    }
    OrderEntry();
    return true;
}

RecID Index_String_Iterator::First() {
    if (mIndex->get_LeafPageCount() == 0) {
        Clear();
        return 0;
    }
    return MoveToPage(mIndex->get_FirstLeafPage(), true) ? get_RecID() : 0;
}

RecID Index_String_Iterator::NextRecID(bool* keyEnded) {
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
        mCount = Index_String_Page::get_Counter(mPage->get_Entry(mEntryNo - 1));
        ++mRecIndex;
        mListPos = 1;
        OrderEntry();
        ended = true;
        r = get_RecID();
    } else if (mPageNo >= mIndex->get_DataPageCount()) {
        ended = true;
    } else {
        const u32 next = mPageNo + 1;
        ended = !(mBig && mIndex->IsBig(next) && !mIndex->IsFirstOfChain(next));
        r = MoveToPage(next, true) ? get_RecID() : 0;
    }
    if (keyEnded != nullptr) *keyEnded = ended;
    return r;
}

RecID Index_String_Iterator::PreviousRecID(bool* keyEnded) {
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
            mCount = Index_String_Page::get_Counter(mPage->get_Entry(mEntryNo - 1));
            mListPos = mCount;
            --mRecIndex;
            OrderEntry();
            r = get_RecID();
        } else if (mPageNo > mIndex->get_FirstLeafPage()) {
            r = MoveToPage(mPageNo - 1, false) ? get_RecID() : 0;
        }
    }
    if (keyEnded != nullptr) *keyEnded = ended;
    return r;
}

RecID Index_String_Iterator::NextKey() {
    if (mPageNo == 0) return 0;
    if (mBig) return MoveToPage(mIndex->FindLastOfChain(mPageNo) + 1, true) ? get_RecID() : 0;
    if (mEntryNo < mValuesCount) {
        ++mEntryNo;
        mRecIndex = mPage->get_RecIDsBefore(mEntryNo - 1);
        mCount = Index_String_Page::get_Counter(mPage->get_Entry(mEntryNo - 1));
        mListPos = 1;
        OrderEntry();
        return get_RecID();
    }
    return MoveToPage(mPageNo + 1, true) ? get_RecID() : 0;
}

// Appending. Every page it fills is marked dirty as it changes.

void Index_String_Iterator::StartAppendPage() {
    const u32 page = mIndex->get_DataPageCount() + 1;
    mIndex->get_Store().AddLogicalPage(page);
    mPage->LoadByLogicalIndex(page);
    mPageNo = page;
    mValuesCount = 0;
    mBig = false;
    mEntryNo = 0;
    mOrdered.clear();
}

void Index_String_Iterator::WriteKey() {
    u8* data = mPage->get_Data();
    u8* place = data + Index_String_Page::kHeaderSize + mPage->get_ValuesBytes();
    std::memcpy(place, mAppendKey.data(), mAppendKey.size());
    StoreU32(place + mAppendKey.size(), 0);
    mEntryNo = mValuesCount + 1u;
    mValuesCount = static_cast<u16>(mValuesCount + 1);
    StoreU16(data, mValuesCount);
    mPage->RebuildOffsets();
    mCount = 0;
}

void Index_String_Iterator::AppendKey(const I_Value& value, u32 count) {
    if (!mKeys) mKeys = std::make_unique<StringKeyMaker>(mIndex->get_Prototype(), mIndex->get_StorageConverter());
    const I_Value& key = mKeys->KeyOf(value);
    mAppendKey.assign(std::min(key.get_ByteLengthForIndex(), kMaxKeyImageBytes) + 1, 0);
    key.CopyToIndex(mAppendKey.data(), mIndex->get_IsSwapped());
    const u64 entrySize = mAppendKey.size() + 4;
    const bool fits =
        mPageNo != 0 && mPage->get_IsBound() && !mBig && u64{mPage->get_FreeSpace()} >= entrySize + 4 * u64{count} + 4;
    if (!fits) {
        StartAppendPage();
        if (count > (IndexPageStore::kPageSize - 4 - entrySize) / 4) {
            mIndex->MarkFirstOfChain(mPageNo);
            mBig = true;
        }
    }
    mPage->MarkDirty();
    WriteKey();
}

void Index_String_Iterator::AppendRecID(RecID recID) {
    if (mPageNo == 0 || mEntryNo == 0) return;
    if (mBig && mPage->get_FreeSpace() < 4) {
        StartAppendPage();
        mIndex->MarkBig(mPageNo);
        mBig = true;
        mPage->MarkDirty();
        mValuesCount = 0;
        u8* place = mPage->get_Data() + Index_String_Page::kHeaderSize;
        std::memcpy(place, mAppendKey.data(), mAppendKey.size());
        mEntryNo = 1;
        mValuesCount = 1;
        StoreU16(mPage->get_Data(), 1);
        mPage->RebuildOffsets();
        mCount = 0;
    }
    u8* data = mPage->get_Data();
    const u32 rc = mPage->get_RecIDsCount();
    mPage->MarkDirty();
    StoreU32(mPage->get_RecIDPlace(rc), recID);
    u8* entry = mPage->get_Entry(mEntryNo - 1);
    Index_String_Page::put_Counter(entry, Index_String_Page::get_Counter(entry) + 1);
    StoreU16(data + 2, static_cast<u16>(rc + 1));
    ++mCount;
}

}  // namespace kor
