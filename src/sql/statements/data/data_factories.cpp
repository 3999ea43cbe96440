/*
 * Builds the nodes of INSERT, UPDATE, DELETE, LINK and UNLINK from the parts the tree walker has
 * gathered. The work goes bottom up: lists and insert actions are made first, then moved into the
 * statement that holds them. Table and link names are turned from UTF-8 into `String` on the way,
 * and arguments are passed on without being checked.
 */
#include "sql/statements/data/data_factories.h"

#include "expressions/factories/expression_factories.h"
#include "expressions/node_explain.h"

namespace kor::ksql {
namespace {

// Forwards the arguments, so that a list moved by a factory arrives as an rvalue and the node
// takes over that reference. The result is typed as a statement; insert actions have another base
// and are wrapped by hand below.
template <class T, class... Args>
smart_ptr<I_SqlNode> MakeNode(Args&&... args) {
    return smart_ptr<I_SqlNode>(new T(std::forward<Args>(args)...));
}

}  // namespace

// One node serves all forms of INSERT: the action, made by one of the three factories below, tells
// them apart.
smart_ptr<I_SqlNode> CreateInsert(const std::string& tableName, smart_ptr<Node_Insert_Action> action) {
    return MakeNode<Node_Insert>(StringFromUTF8(tableName), std::move(action));
}

smart_ptr<Node_Insert_Action> CreateInsertDefault() { return smart_ptr<Node_Insert_Action>(new Node_Insert_Default); }

smart_ptr<Node_Insert_Action> CreateInsertSource(smart_ptr<I_SqlNode> source) {
    return smart_ptr<Node_Insert_Action>(new Node_Insert_Source(std::move(source)));
}

smart_ptr<Node_Insert_Action> CreateInsertColumnsSource(smart_ptr<ColumnList> columns, smart_ptr<I_SqlNode> source) {
    return smart_ptr<Node_Insert_Action>(new Node_Insert_Columns_Source(std::move(columns), std::move(source)));
}

// Columns and values travel as two separate lists whose lengths are not compared here; the
// condition is passed on as given, null included.
smart_ptr<I_SqlNode> CreateUpdate(const std::string& tableName, smart_ptr<ColumnList> columns,
                                  smart_ptr<ValueRow> values, smart_ptr<I_ENode> where) {
    return MakeNode<Node_Update>(StringFromUTF8(tableName), std::move(columns), std::move(values), std::move(where));
}

// DELETE without a condition has a node class of its own, rather than a searched delete with a
// null condition.
smart_ptr<I_SqlNode> CreateDelete(const std::string& tableName) {
    return MakeNode<Node_Delete>(StringFromUTF8(tableName));
}

smart_ptr<I_SqlNode> CreateDeleteSearched(const std::string& tableName, smart_ptr<I_ENode> where) {
    return MakeNode<Node_DeleteSearched>(StringFromUTF8(tableName), std::move(where));
}

// The node takes the link name first and each table before its list, unlike the parameters here.
// Both table names are plain strings, so the compiler would not notice if they were swapped.
smart_ptr<I_SqlNode> CreateLinkRecords(smart_ptr<Node_Link_ListOfRecords> firstList, const std::string& firstTable,
                                       smart_ptr<Node_Link_ListOfRecords> secondList, const std::string& secondTable,
                                       bool each, const std::string& linkName) {
    return MakeNode<Node_LinkRecords>(StringFromUTF8(linkName), StringFromUTF8(firstTable), std::move(firstList),
                                      StringFromUTF8(secondTable), std::move(secondList), each, true);
}

// Shares its node class with LINK; only the last argument differs, true to link and false to
// unlink.
smart_ptr<I_SqlNode> CreateUnlinkRecords(smart_ptr<Node_Link_ListOfRecords> firstList, const std::string& firstTable,
                                         smart_ptr<Node_Link_ListOfRecords> secondList, const std::string& secondTable,
                                         bool each, const std::string& linkName) {
    return MakeNode<Node_LinkRecords>(StringFromUTF8(linkName), StringFromUTF8(firstTable), std::move(firstList),
                                      StringFromUTF8(secondTable), std::move(secondList), each, false);
}

smart_ptr<ValueRow> MakeValueRow() { return smart_ptr<ValueRow>(new ValueRow(10)); }
smart_ptr<ValueRows> MakeInsertValueRows() { return smart_ptr<ValueRows>(new ValueRows(10)); }
smart_ptr<ColumnList> MakeColumnList() { return smart_ptr<ColumnList>(new ColumnList(10)); }

// The reference is narrowed to `ENode_Field`, the type the list holds. Names are appended, so the
// order of calls is the order of the columns.
void AddColumnName(ColumnList& columns, const std::string& name) {
    columns.AddItem(ENode_Field::CastFrom(MakeFieldRef(name)));
}

}  // namespace kor::ksql
