#pragma once

// Records of a search or of a link as plain lists, for comparing with a model.

#include <utility>
#include <vector>

#include "kor/field.h"
#include "kshared/sets/set.h"
#include "kshared/values/value.h"

namespace kor::test {

// The members of a set in its own order; none for a null set.
inline std::vector<RecID> Items(const smart_ptr<Set>& set) {
    std::vector<RecID> items;
    if (!set) return items;
    const smart_ptr<SetIterator> it = set->get_Iterator();
    for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem()) items.push_back(rec);
    return items;
}

// The records the field's index holds under `value`, and those a scan finds.
inline std::pair<std::vector<RecID>, std::vector<RecID>> IndexAndScan(I_FieldEx& field, i32 value) {
    const smart_ptr<I_Value> key = field.get_Value()->Clone(false);
    key->put_Long(value);
    return {Items(field.FindValue(key, nullptr, false)), Items(field.FindValue(key, nullptr, true))};
}

}  // namespace kor::test
