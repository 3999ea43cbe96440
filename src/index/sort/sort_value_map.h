#pragma once

#include "index/index.h"
#include "index/maps/value_map.h"
#include "kor/field.h"

namespace kor {

// The field whose values a sort by `field` reads: the owner of its storage (the source of a
// mirror column), or the field itself.
smart_ptr<I_FieldEx> SortFieldOf(I_Field* field);

// The map of sort keys of `field`: the one attached to its index while it still covers every
// record slot of the table, else, with `build`, a new one. Null when there is none to give.
smart_ptr<I_SM> GetSortValueMap(I_FieldEx* field, bool build);

// Makes the field indexed for good and fills a new map of its ranks from the index. A map that
// reads the field's stored keys in place is returned as it is. Null when the field gets no index.
smart_ptr<I_SM> BuildSortValueMap(I_FieldEx* field);

// Writes dense ranks from 1 in the index's key order; records the index does not hold (NULL)
// keep the 0 of a new map.
void FillValueMapFromIndex(I_SM* map, I_Index* index);

// Writes dense ranks from 1 in the order of the field's whole values, read record by record;
// NULL records keep 0. For indexes whose keys are not whole values, such as one by words.
void FillValueMapFromValues(I_SM* map, I_FieldEx* field);

}  // namespace kor
