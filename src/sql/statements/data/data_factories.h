#pragma once

#include <string>

#include "sql/statements/data/delete_nodes.h"
#include "sql/statements/data/insert_nodes.h"
#include "sql/statements/data/link_records_nodes.h"
#include "sql/statements/data/update_node.h"

namespace kor::ksql {

// The tree walker's factories of the data-changing statements. Names come as the parser's
// UTF-8 texts; nothing is looked up before the statement is checked.
smart_ptr<I_SqlNode> CreateInsert(const std::string& tableName, smart_ptr<Node_Insert_Action> action);
smart_ptr<Node_Insert_Action> CreateInsertDefault();
smart_ptr<Node_Insert_Action> CreateInsertSource(smart_ptr<I_SqlNode> source);
smart_ptr<Node_Insert_Action> CreateInsertColumnsSource(smart_ptr<ColumnList> columns, smart_ptr<I_SqlNode> source);

smart_ptr<I_SqlNode> CreateUpdate(const std::string& tableName, smart_ptr<ColumnList> columns,
                                  smart_ptr<ValueRow> values, smart_ptr<I_ENode> where);

smart_ptr<I_SqlNode> CreateDelete(const std::string& tableName);
smart_ptr<I_SqlNode> CreateDeleteSearched(const std::string& tableName, smart_ptr<I_ENode> where);

smart_ptr<I_SqlNode> CreateLinkRecords(smart_ptr<Node_Link_ListOfRecords> firstList, const std::string& firstTable,
                                       smart_ptr<Node_Link_ListOfRecords> secondList, const std::string& secondTable,
                                       bool each, const std::string& linkName);
smart_ptr<I_SqlNode> CreateUnlinkRecords(smart_ptr<Node_Link_ListOfRecords> firstList, const std::string& firstTable,
                                         smart_ptr<Node_Link_ListOfRecords> secondList, const std::string& secondTable,
                                         bool each, const std::string& linkName);

// The walker's lists: the values of UPDATE's assignments or of a LINK record list, and the
// column list of INSERT and UPDATE, whose names it appends as field references.
smart_ptr<ValueRow> MakeValueRow();
smart_ptr<ValueRows> MakeInsertValueRows();
smart_ptr<ColumnList> MakeColumnList();
void AddColumnName(ColumnList& columns, const std::string& name);

}  // namespace kor::ksql
