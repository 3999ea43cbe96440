/*
 * Builds the nodes of a query tree and returns them behind smart pointers, often typed as a base
 * class, so callers can combine nodes without knowing the concrete ones. Smart pointers taken by
 * value are moved on into the constructor, while the lists of rows, select elements and tables
 * arrive by const reference and stay usable by the caller.
 */
#include "sql/query/query_factories.h"

#include "expressions/constants.h"
#include "expressions/name_lists.h"

namespace kor::ksql {

smart_ptr<Node_QueryExpr> CreateQuerySelect(smart_ptr<Node_SelectList> selectList, smart_ptr<Node_TableExpr> tableExpr,
                                            bool all, smart_ptr<Name_List> intoNames) {
    // The constructor takes the flag first, as 1 or 0, although callers pass it third.
    return smart_ptr<Node_QueryExpr>(
        new Node_QuerySelect(all ? 1 : 0, std::move(selectList), std::move(tableExpr), std::move(intoNames)));
}

smart_ptr<Node_QueryExpr> CreateQueryValues(const smart_ptr<Node_QueryValues::Rows>& rows) {
    return smart_ptr<Node_QueryExpr>(new Node_QueryValues(rows));
}

// The name becomes a String here, while select-list elements keep their alias or table name as
// UTF-8 std::string until it is used.
smart_ptr<Node_QueryExpr> CreateQueryTable(const char* tableName) {
    return smart_ptr<Node_QueryExpr>(new Node_QueryTable(StringFromUTF8(tableName)));
}

smart_ptr<Node_QueryExpr> CreateQueryLink(const char* linkName) {
    return smart_ptr<Node_QueryExpr>(new Node_QueryLink(StringFromUTF8(linkName)));
}

smart_ptr<Node_QueryExpr> CreateQueryTRef(smart_ptr<Node_TableRef> tableRef) {
    return smart_ptr<Node_QueryExpr>(new Node_QueryTRef(std::move(tableRef)));
}

smart_ptr<Node_QueryExpr> CreateQueryWith(const char* name, smart_ptr<Name_List> columnNames,
                                          smart_ptr<Node_QueryExpr> definition, smart_ptr<I_SqlNode> body) {
    // The column names go before the WITH name in the constructor, the reverse of the parameters
    // here, and the name is handed over as the UTF-8 pointer, without StringFromUTF8.
    return smart_ptr<Node_QueryExpr>(
        new Node_QueryWith(std::move(columnNames), name, std::move(definition), std::move(body)));
}

smart_ptr<I_SqlNode> CreateSelect(smart_ptr<Node_QueryExpr> query, smart_ptr<OrderByList> orderBy, u32 limit,
                                  u32 offset) {
    return smart_ptr<I_SqlNode>(new Node_Select(std::move(query), std::move(orderBy), limit, offset));
}

smart_ptr<Node_Select_OrderBy_Elem> CreateSelectOrderByElem(smart_ptr<I_ENode> key, bool ascending, ENullsPlace nulls) {
    return smart_ptr<Node_Select_OrderBy_Elem>(new Node_Select_OrderBy_Elem(std::move(key), ascending ? 1 : 0, nulls));
}

// Node_SelectList copies the element pointers into an array of its own, so the elements are
// shared, but a later append to `elements` does not reach the node.
smart_ptr<Node_SelectList> CreateSelectList(const smart_ptr<SelectElementList>& elements) {
    return smart_ptr<Node_SelectList>(new Node_SelectList(elements));
}

smart_ptr<SelectList_Elem> CreateSelectListElemExpr(smart_ptr<I_ENode> expression, const std::string& alias) {
    return smart_ptr<SelectList_Elem>(new SelectList_Elem_Expr(std::move(expression), alias));
}

// NULL is an ordinary expression element, so it gives exactly one column, and an empty alias is
// filled like any other: with two fields already in the result table it becomes No_name3.
smart_ptr<SelectList_Elem> CreateSelectListElemNull(const std::string& alias) {
    return CreateSelectListElemExpr(smart_ptr<I_ENode>(new ENode_Null), alias);
}

smart_ptr<SelectList_Elem> CreateSelectListElemStar() { return smart_ptr<SelectList_Elem>(new SelectList_Elem_Star); }

smart_ptr<SelectList_Elem> CreateSelectListElemDoubleStar() {
    return smart_ptr<SelectList_Elem>(new SelectList_Elem_DoubleStar);
}

// The name is not looked up until the element is checked, so an unknown table raises 0x70503 there
// and not here.
smart_ptr<SelectList_Elem> CreateSelectListElemTableStar(const std::string& tableName) {
    return smart_ptr<SelectList_Elem>(new SelectList_Elem_TableStar(tableName));
}

smart_ptr<SelectList_Elem> CreateSelectListElemTableDoubleStar(const std::string& tableName) {
    return smart_ptr<SelectList_Elem>(new SelectList_Elem_TableDoubleStar(tableName));
}

smart_ptr<Node_TableRef> CreateTableNonJoinByName(const std::string& name, const std::string& alias) {
    return smart_ptr<Node_TableRef>(new Node_Table_NonJoin(name, alias));
}

smart_ptr<Node_TableRef> CreateTableNonJoin(smart_ptr<Node_QueryExpr> query, const std::string& alias) {
    return smart_ptr<Node_TableRef>(new Node_Table_NonJoin(std::move(query), alias));
}

smart_ptr<Node_TableExpr> CreateTableExpr(const smart_ptr<TableRefList>& from, smart_ptr<I_ENode> where,
                                          smart_ptr<Node_TableExpr::ExpressionList> groupBy,
                                          smart_ptr<I_ENode> having) {
    return smart_ptr<Node_TableExpr>(new Node_TableExpr(from, std::move(where), std::move(groupBy), std::move(having)));
}

}  // namespace kor::ksql
