#pragma once

#include "kshared/values/range.h"
#include "search/predicates/enode_pred.h"

namespace kor {

// The values that the left side of a comparison `kind` may take, as ranges around `bound`:
//
//   =   [v, v]          >   (v, )          >=  [v, )
//   <   ( , v)          <=  ( , v]         <>  ( , v) then (v, )
//
// An open end is never inclusive. All bounds share the one value. Null for any other kind
// and without a value or with a NULL one: a comparison that has no ranges is answered by a
// scan.
smart_ptr<RangeList> MakeComparisonRanges(EPredKind kind, smart_ptr<I_Value> bound);

}  // namespace kor
