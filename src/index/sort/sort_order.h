#pragma once

#include "index/sort/table_sorter.h"

namespace kor {

// The order a table sorts its records by: sort items, first key first, owned by the order.
class SortOrder final : public SortItemArray {
public:
    SortOrder() = default;

    // Appends an item that owns nothing of the field.
    void AddItem(I_Field* field, i16 fieldIndex, u32 direction, ENullsPlace nulls = ENullsPlace::kLowest) {
        ArrayOfPtrs<SortItem>::AddItem(new SortItem{field, fieldIndex, direction, nulls});
    }
    // Whether an item names this very field object.
    bool ContainsField(const I_Field* field) const {
        for (const SortItem* item : *this)
            if (item != nullptr && item->field == field) return true;
        return false;
    }
};

}  // namespace kor
