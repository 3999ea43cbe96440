#pragma once

#include <vector>

#include "kor/enode.h"
#include "kshared/base/smart_ptr.h"

namespace kor::ksql {

// The conjuncts of a correlated subquery's WHERE that read columns of the statements around it
// and constants, and nothing of its own FROM list: `s.c5 LIKE 'c%'` in a subquery over r. Each
// has one truth value for all the rows of a run, so a run tests it once before the search, and
// the search reads only the other conjuncts.
struct OuterConditions {
    std::vector<smart_ptr<I_ENode>> outer;
    // The WHERE without them, which the rows are searched with: the whole WHERE when no
    // conjunct is outer, null when every one is.
    smart_ptr<I_ENode> rows;
};

// Splits a checked WHERE (null for none) by the top-level conjuncts of its AND.
OuterConditions SplitOuterConditions(const smart_ptr<I_ENode>& where);

// Whether every one of `conditions` is TRUE for the outer rows now; FALSE or UNKNOWN leaves
// the run no row.
bool AllOuterConditionsHold(const std::vector<smart_ptr<I_ENode>>& conditions);

}  // namespace kor::ksql
