#pragma once

#include <memory>

#include "index/iterators/index_iterator.h"
#include "index/pages/not_unique_page.h"

namespace kor {

class Index_NotUnique;

// Walks a not-unique index value by value and, within each value, its RecIDs ascending,
// across pages and big chains; fills an empty index in key order by appending. A kind with
// pages of the same layout walks its pages through this, with a page object of its own.
class Index_NotUnique_Iterator : public IndexIterator_Imp {
public:
    explicit Index_NotUnique_Iterator(Index_Imp& index);

    smart_ptr<I_IndexIterator> Clone() const override;
    smart_ptr<I_Index> get_Index() const override;
    void GetValue(I_Value& value) const override;
    u32 get_RecIDCount() const override { return mCount; }
    RecID get_RecID() const override;
    RecID First() override;
    RecID NextRecID(bool* keyEnded = nullptr) override;
    RecID PreviousRecID(bool* keyEnded = nullptr) override;
    RecID NextKey() override;
    bool MoveToPage(u32 logical, bool atStart) override;
    bool CopyPosition(const I_IndexIterator& other) override;
    void AppendKey(const I_Value& value, u32 count) override;
    void AppendRecID(RecID recID) override;

protected:
    Index_NotUnique_Iterator(Index_Imp& index, std::unique_ptr<Index_NotUnique_Page> page);

    // The iterator stands on another entry, or on none.
    virtual void OnEntryChanged() {}
    // The key that is stored for an appended value.
    virtual const I_Value& AppendedKey(const I_Value& value) { return value; }

    smart_ptr<Index_Imp> mIndex;
    std::unique_ptr<Index_NotUnique_Page> mPage;
    u32 mPageNo = 0;
    u16 mValuesCount = 0;
    bool mBig = false;
    u32 mEntryNo = 0;   // 1-based
    u32 mCount = 0;     // the current entry's RecIDs on this page
    u32 mListPos = 0;   // 1-based place in the current list
    u32 mRecIndex = 0;  // the current RecID, counted from the page end

private:
    void Clear();
    void StartAppendPage();
    void SetValuesCount(u16 n);
    void WriteAppendedKey();

    smart_ptr<I_Value> mAppendValue;
};

}  // namespace kor
