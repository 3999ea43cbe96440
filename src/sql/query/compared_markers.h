#pragma once

#include "kshared/base/types.h"

namespace kor::ksql {

class I_SqlNode;

// Whether each of the parameter markers 1 ... `count` of a checked statement stands in the WHERE
// of a simple SELECT, and only there, as the whole value that a stored column is compared with:
// one side of =, <>, <, >, <= or >=, a bound of BETWEEN or an item of an IN list, the other side
// being the column, numbers against a number column and texts against a text column. A value
// there is read by the search at each run and decides nothing of the plan, the result's columns
// or a refusal: the marker reads as the literal it stands for would.
bool MarkersAreComparedValues(I_SqlNode& statement, u32 count);

}  // namespace kor::ksql
