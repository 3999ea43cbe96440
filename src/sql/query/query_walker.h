#pragma once

#include <string>

#include "sql/query/join_plan.h"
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
// A LIMIT or OFFSET number, or a sort position: decimal digits, read whole and stopping at
// 2147483647.
u32 ParseLimitNumber(const std::string& digits);
u32 ParseSortPosition(const std::string& digits);

// left [kind] JOIN right [ON ... | USING (...)]; NATURAL is refused when the join is checked.
smart_ptr<Node_TableRef> CreateTableJoin(smart_ptr<Node_TableRef> left, smart_ptr<Node_TableRef> right,
                                         smart_ptr<Node_JoinSpec> spec, bool natural, u32 kind);
// The specification of ON (a null condition: ON a link name).
smart_ptr<Node_JoinSpec> CreateJoinSpec(smart_ptr<I_ENode> condition);
// USING (c1, c2 ...): for each column the equality of the column of the left side's last table
// and of the right side's first table, qualified by the tables' names.
smart_ptr<Node_JoinSpec> CreateJoinUsingCondition(const smart_ptr<Node_TableRef>& left,
                                                  const smart_ptr<Node_TableRef>& right,
                                                  const smart_ptr<Name_List>& columns);

}  // namespace kor::ksql
