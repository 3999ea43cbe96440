/*
 * Declares the byte index iterator, whose position is a page number and a place on that page, with
 * the byte and its count kept beside them so that `GetValue` needs no page read.
 */
#pragma once

#include <memory>

#include "index/iterators/index_iterator.h"
#include "index/pages/byte_page.h"

namespace kor {

class Index_Byte;

// Walks a byte index run by run: the byte values ascending, each with its RecIDs ascending.
class Index_Byte_Iterator final : public IndexIterator_Imp {
public:
    explicit Index_Byte_Iterator(Index_Byte& index);

    smart_ptr<I_IndexIterator> Clone() const override;
    smart_ptr<I_Index> get_Index() const override;
    // Without a position this gives 0, the same as for a real key 0, so check `get_RecID` first.
    void GetValue(I_Value& value) const override { value.put_Byte(mByte); }
    u32 get_RecIDCount() const override { return mByteCount; }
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

    // Declared before `mPage`, so the index reference outlives the page view when the iterator is
    // destroyed.
    smart_ptr<Index_Byte> mIndex;
    std::unique_ptr<Index_Byte_Page> mPage;
    u32 mPageNo = 0;
    u32 mPlace = 0;  // 0-based on the page
    u8 mByte = 0;
    u32 mByteCount = 0;
};

}  // namespace kor
