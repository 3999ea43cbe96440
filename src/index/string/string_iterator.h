#pragma once

#include <memory>
#include <vector>

#include "index/iterators/index_iterator.h"
#include "index/string/string_page.h"

namespace kor {

class Index_String;

// Walks a string index key by key and, within each key, its RecIDs ascending, across pages
// and big chains; fills an empty index in key order by appending. Keys held in a storage
// encoding are read back as UTF-16. The records of a key that may stand for longer texts come
// in the order of their whole texts.
class Index_String_Iterator final : public IndexIterator_Imp {
public:
    explicit Index_String_Iterator(Index_String& index);

    smart_ptr<I_IndexIterator> Clone() const override;
    smart_ptr<I_Index> get_Index() const override;
    void GetValue(I_Value& value) const override;
    u32 get_RecIDCount() const override { return mCount; }
    // The bytes of the current key's image, length byte excluded; 0 without a current key.
    u32 get_KeyImageBytes() const { return mPageNo == 0 || mEntryNo == 0 ? 0 : mPage->get_Entry(mEntryNo - 1)[0]; }
    RecID get_RecID() const override;
    RecID First() override;
    RecID NextRecID(bool* keyEnded = nullptr) override;
    RecID PreviousRecID(bool* keyEnded = nullptr) override;
    RecID NextKey() override;
    bool MoveToPage(u32 logical, bool atStart) override;
    bool CopyPosition(const I_IndexIterator& other) override;
    void AppendKey(const I_Value& value, u32 count) override;
    void AppendRecID(RecID recID) override;

private:
    void Clear();
    void StartAppendPage();
    void WriteKey();
    // Orders the RecIDs of the current key by their whole texts when the key may stand for
    // longer texts.
    void OrderEntry();

    smart_ptr<Index_String> mIndex;
    std::unique_ptr<Index_String_Page> mPage;
    // Takes key images in the storage encoding; made only with a converter.
    smart_ptr<Value_string> mWork;
    std::unique_ptr<StringKeyMaker> mKeys;
    u32 mPageNo = 0;
    u16 mValuesCount = 0;
    bool mBig = false;
    u32 mEntryNo = 0;             // 1-based
    u32 mCount = 0;               // the current entry's RecIDs on this page
    u32 mListPos = 0;             // 1-based place in the current list
    u32 mRecIndex = 0;            // the current RecID, counted from the page end
    std::vector<u8> mAppendKey;   // the image of the key being appended
    std::vector<RecID> mOrdered;  // the current key's RecIDs in text order, when it needs them
};

}  // namespace kor
