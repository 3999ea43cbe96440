/*
 * Declares the calls that assemble a query from the bottom up. Select elements and table
 * references are gathered in the two array types below, CreateSelectList and CreateTableExpr each
 * turn one array into a node, CreateQuerySelect combines the two nodes, and CreateSelect adds
 * ordering, limit and offset around the resulting query. A WITH query takes both its definition
 * and its body as finished nodes, so they must be built before it.
 */
#pragma once

#include <string>

#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "sql/query/query_expr.h"
#include "sql/query/select_list.h"
#include "sql/query/select_statement.h"
#include "sql/query/table_expr.h"
#include "sql/query/table_ref.h"

// What the tree walker builds queries with. Each factory hands its arguments to one node's
// constructor: it holds no state, looks nothing up and parses nothing. Texts are the UTF-8
// token texts as written.

namespace kor::ksql {

using SelectElementList = ArrayOfSmartPtrs<SelectList_Elem>;
using TableRefList = ArrayOfSmartPtrs<Node_TableRef>;

smart_ptr<Node_QueryExpr> CreateQuerySelect(smart_ptr<Node_SelectList> selectList, smart_ptr<Node_TableExpr> tableExpr,
                                            bool all, smart_ptr<Name_List> intoNames);
smart_ptr<Node_QueryExpr> CreateQueryValues(const smart_ptr<Node_QueryValues::Rows>& rows);
smart_ptr<Node_QueryExpr> CreateQueryTable(const char* tableName);
smart_ptr<Node_QueryExpr> CreateQueryLink(const char* linkName);
smart_ptr<Node_QueryExpr> CreateQueryTRef(smart_ptr<Node_TableRef> tableRef);
smart_ptr<Node_QueryExpr> CreateQueryWith(const char* name, smart_ptr<Name_List> columnNames,
                                          smart_ptr<Node_QueryExpr> definition, smart_ptr<I_SqlNode> body);

// `limit` is Node_Select::kNoLimit when the statement has no LIMIT.
smart_ptr<I_SqlNode> CreateSelect(smart_ptr<Node_QueryExpr> query, smart_ptr<OrderByList> orderBy, u32 limit,
                                  u32 offset);
smart_ptr<Node_Select_OrderBy_Elem> CreateSelectOrderByElem(smart_ptr<I_ENode> key, bool ascending, ENullsPlace nulls);

// A null `elements` is accepted and gives a list with no elements.
smart_ptr<Node_SelectList> CreateSelectList(const smart_ptr<SelectElementList>& elements);
// With an empty `alias`, checking takes the written field name if the expression is a column
// reference that binds to a field; otherwise a name made of No_name and a number is filled in when
// the column is added.
smart_ptr<SelectList_Elem> CreateSelectListElemExpr(smart_ptr<I_ENode> expression, const std::string& alias);
smart_ptr<SelectList_Elem> CreateSelectListElemNull(const std::string& alias);
smart_ptr<SelectList_Elem> CreateSelectListElemStar();
smart_ptr<SelectList_Elem> CreateSelectListElemDoubleStar();
smart_ptr<SelectList_Elem> CreateSelectListElemTableStar(const std::string& tableName);
smart_ptr<SelectList_Elem> CreateSelectListElemTableDoubleStar(const std::string& tableName);

smart_ptr<Node_TableRef> CreateTableNonJoinByName(const std::string& name, const std::string& alias);
smart_ptr<Node_TableRef> CreateTableNonJoin(smart_ptr<Node_QueryExpr> query, const std::string& alias);
smart_ptr<Node_TableExpr> CreateTableExpr(const smart_ptr<TableRefList>& from, smart_ptr<I_ENode> where,
                                          smart_ptr<Node_TableExpr::ExpressionList> groupBy, smart_ptr<I_ENode> having);

}  // namespace kor::ksql
