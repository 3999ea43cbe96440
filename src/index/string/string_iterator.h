#pragma once

#include <memory>
#include <vector>

#include "index/iterators/not_unique_iterator.h"
#include "index/string/string_page.h"

namespace kor {

class Index_String;

// Walks a string index key by key and, within each key, its RecIDs ascending, across pages
// and big chains; fills an empty index in key order by appending. Keys held in a storage
// encoding are read back as UTF-16. The records of a key that may stand for longer texts come
// in the order of their whole texts.
class Index_String_Iterator final : public Index_NotUnique_Iterator {
public:
    explicit Index_String_Iterator(Index_String& index);

    smart_ptr<I_IndexIterator> Clone() const override;
    void GetValue(I_Value& value) const override;
    // The bytes of the current key's image, length byte excluded; 0 without a current key.
    u32 get_KeyImageBytes() const { return mPageNo == 0 || mEntryNo == 0 ? 0 : mPage->get_Entry(mEntryNo - 1)[0]; }
    RecID get_RecID() const override;

protected:
    // Orders the RecIDs of the current key by their whole texts when the key may stand for
    // longer texts.
    void OnEntryChanged() override;
    const I_Value& AppendedKey(const I_Value& value) override;

private:
    Index_String& mStringIndex;
    // Takes key images in the storage encoding; made only with a converter.
    smart_ptr<Value_string> mWork;
    std::unique_ptr<StringKeyMaker> mKeys;
    std::vector<RecID> mOrdered;  // the current key's RecIDs in text order, when it needs them
};

}  // namespace kor
