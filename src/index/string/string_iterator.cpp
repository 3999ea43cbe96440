/*
 * Steps through a string index and answers the current key and RecID, decoding stored keys to
 * UTF-16 where the index has a converter. OnEntryChanged prepares the text order that get_RecID
 * then reads; an empty mOrdered means the page's own order applies. GetValue and AppendedKey each
 * reuse a scratch object owned by this iterator.
 */
#include "index/string/string_iterator.h"

#include "index/string/string_index.h"

namespace kor {

Index_String_Iterator::Index_String_Iterator(Index_String& index)
    : Index_NotUnique_Iterator(index, std::make_unique<Index_String_Page>(index)), mStringIndex(index) {
    if (index.get_StorageConverter() != nullptr)
        mWork = CreateValue_String(0, kMaxKeyImageBytes, index.get_Prototype().get_Localizable(), true);
}

smart_ptr<I_IndexIterator> Index_String_Iterator::Clone() const {
    auto* copy = new Index_String_Iterator(mStringIndex);
    // Held before the position is copied, so that an exception from CopyPosition still releases
    // the new iterator.
    smart_ptr<I_IndexIterator> held = copy;
    copy->CopyPosition(*this);
    return held;
}

void Index_String_Iterator::GetValue(I_Value& value) const {
    if (mPageNo == 0 || mEntryNo == 0) {
        value.put_IsNull(false);
        return;
    }
    const u8* entry = mPage->get_Entry(mEntryNo - 1);
    auto* text = dynamic_cast<Value_string*>(&value);
    // Decoding needs both a converter and a UTF-16 target; any other value is filled directly from
    // the stored image.
    if (!mWork || text == nullptr || text->get_IsSingleByte()) {
        value.CopyFromIndex(entry, false);
        return;
    }
    mWork->CopyFromIndex(entry, false);
    text->put_String(reinterpret_cast<const char*>(mWork->begin()), reinterpret_cast<const char*>(mWork->end()),
                     mStringIndex.get_StorageConverter());
}

RecID Index_String_Iterator::get_RecID() const {
    if (mPageNo == 0 || mCount == 0) return 0;
    // mListPos counts from 1: at position 3 the answer is mOrdered[2].
    if (!mOrdered.empty()) return mOrdered[mListPos - 1];
    return Index_NotUnique_Iterator::get_RecID();
}

void Index_String_Iterator::OnEntryChanged() {
    mOrdered.clear();
    if (mPageNo == 0 || mEntryNo == 0 || mCount < 2 || mBig) return;
    if (!StringKeyMaker::MayBeCut(mPage->get_Entry(mEntryNo - 1)[0])) return;
    // Index of the key's first RecID on the page: mRecIndex 12 at list position 3 gives 10.
    const u32 first = mRecIndex - (mListPos - 1);
    std::vector<RecID> ids(mCount);
    for (u32 j = 0; j < mCount; ++j) ids[j] = LoadU32(mPage->get_RecIDPlace(first + j));
    if (mStringIndex.SortByWholeText(ids)) mOrdered = std::move(ids);
}

const I_Value& Index_String_Iterator::AppendedKey(const I_Value& value) {
    if (!mKeys)
        mKeys = std::make_unique<StringKeyMaker>(mStringIndex.get_Prototype(), mStringIndex.get_StorageConverter());
    return mKeys->KeyOf(value);
}

}  // namespace kor
