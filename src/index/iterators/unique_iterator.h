/*
 * Declares the iterator of a unique index, where a place on a page stands for both key and RecID,
 * so no list position within a key is kept.
 */
#pragma once

#include <memory>

#include "index/iterators/index_iterator.h"
#include "index/pages/unique_page.h"

namespace kor {

// Walks a unique index entry by entry; every entry is a key of its own.
class Index_Unique_Iterator final : public IndexIterator_Imp {
public:
    explicit Index_Unique_Iterator(Index_Imp& index);

    smart_ptr<I_IndexIterator> Clone() const override;
    smart_ptr<I_Index> get_Index() const override;
    void GetValue(I_Value& value) const override;
    u32 get_RecIDCount() const override { return mPageNo == 0 ? 0 : 1; }
    RecID get_RecID() const override;
    RecID First() override;
    RecID NextRecID(bool* keyEnded = nullptr) override;
    RecID PreviousRecID(bool* keyEnded = nullptr) override;
    // With one RecID to a key, the next RecID is the next key.
    RecID NextKey() override { return NextRecID(nullptr); }
    bool MoveToPage(u32 logical, bool atStart) override;
    bool CopyPosition(const I_IndexIterator& other) override;
    void AppendKey(const I_Value& value, u32 count) override;
    void AppendRecID(RecID recID) override;

private:
    smart_ptr<Index_Imp> mIndex;
    std::unique_ptr<Index_Unique_Page> mPage;
    // Logical page number; 0 means no position, and `mEntry` then has no meaning.
    u32 mPageNo = 0;
    u32 mEntry = 0;  // 0-based on the page
};

}  // namespace kor
