#pragma once

#include <string>

#include "sql/query/query_factories.h"
#include "sql/query/view_definition.h"

// What the tree walker's query rules call besides the factories.

namespace kor::ksql {

smart_ptr<Node_QueryValues::Rows> MakeValueRows();
smart_ptr<SelectElementList> MakeSelectElements();
smart_ptr<TableRefList> MakeTableRefs();
smart_ptr<OrderByList> MakeOrderByList();
// Marks a SELECT whose FROM list holds a PIVOT.
void MarkPivot(const smart_ptr<Node_QueryExpr>& query, bool pivot);
// A LIMIT or OFFSET number, or a sort position: decimal digits that fit 32 bits, else 0x22023.
u32 ParseLimitNumber(const std::string& digits);
u32 ParseSortPosition(const std::string& digits);

}  // namespace kor::ksql
