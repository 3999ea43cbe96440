#pragma once

#include "index/sort/sort_order.h"
#include "kor/table.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"

namespace kor {

// The first `count` records of `records` in the order that sorting all of them by `order` gives
// (`I_Table::Sort` of `table`), without ordering the others: one walk over the first key's
// column keeps the best `count` records in a bounded heap, so that no map of ranks is read or
// made for that key. Records that tie on the first key at the cut, and ties among the kept ones,
// are put in order by the table's own sort of the remaining keys, so that every tie is broken as
// there, and records equal in every key come in ascending RecID order.
//
// The values of plain numbers order as their ranks do, a double's -0 as its 0; for a first key of
// any other kind, over a NaN, or when `count` is no small part of the records, this answers null
// and the caller sorts in full. Every item names its field.
smart_ptr<ArraySet> SortFirstRecords(I_Table& table, const smart_ptr<BitSet>& records, const SortOrder& order,
                                     u32 count);

}  // namespace kor
