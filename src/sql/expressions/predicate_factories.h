#pragma once

#include "kor/enode.h"
#include "kshared/base/arrays.h"

namespace kor::ksql {

// The predicates over rows that the tree walker builds. A row is the elements of a row value
// in order, one element for a plain value. Rows of one element give the scalar predicates;
// longer rows the row forms. Rows of unequal width (also a row of several elements tested
// against a list of plain values) throw xCardinalitySQLError 0x21503.
using ENodeRow = ArrayOfSmartPtrs<I_ENode>;

// `opCode` 1 to 9 as the comparison codes; the outer-join markers 7 to 9 take plain values
// only (xFeatureError 0x0A000 for rows).
smart_ptr<I_ENode> CreateRowComparePredicate(smart_ptr<ENodeRow> left, smart_ptr<ENodeRow> right, i32 opCode);
smart_ptr<I_ENode> CreateRowIsNullPredicate(smart_ptr<ENodeRow> row, bool isNot);
// A row BETWEEN is the two row comparisons row >= low AND row <= high.
smart_ptr<I_ENode> CreateRowBetweenPredicate(smart_ptr<ENodeRow> row, smart_ptr<ENodeRow> low, smart_ptr<ENodeRow> high,
                                             bool isNot);
// `values` holds the listed rows' elements, row after row, as `AppendInListRow` gathers them.
smart_ptr<I_ENode> CreateRowInPredicate(smart_ptr<ENodeRow> row, smart_ptr<ENodeRow> values, bool isNot);
// Appends one listed row of an IN list (a plain value is a row of one) to `values`; a row of
// other width than the tested row's `width` throws xCardinalitySQLError 0x21503.
void AppendInListRow(ENodeRow& values, const ENodeRow& listed, u32 width);

}  // namespace kor::ksql
