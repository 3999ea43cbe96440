/*
 * Parses one data-changing statement at a time, INSERT, UPDATE, DELETE or LINK RECORDS, and checks
 * the node tree that comes out, without opening a database. Each test passes SQL text through
 * Walk, which hands back the statement as the expected node type, and then reads the tree through
 * its getters. NamesOf flattens column lists so that order and repeats can be compared in one
 * step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expressions/fields/field_desc.h"
#include "kor/kor.h"
#include "sql/database/sql_database.h"
#include "sql/query/query_expr.h"
#include "sql/statements/data/data_factories.h"

namespace kor::ksql {
namespace {

// The cast yields null when the statement parsed to another node type, so a test's check against
// null covers the kind of statement too.
template <class T>
smart_ptr<T> Walk(const char* text) {
    const smart_ptr<I_SqlNode> node = ParseFirstStatement(String(text));
    return smart_ptr<T>(dynamic_cast<T*>(node.get()));
}

// The names of a column list as the walker wrote them.
std::vector<std::string> NamesOf(const ColumnList& columns) {
    std::vector<std::string> names;
    for (const smart_ptr<ENode_Field>& column : columns) {
        const auto* written = dynamic_cast<ENode_Field_Desc*>(column.get());
        // A column of another node type becomes "?", which keeps its place in the list and shows
        // up in the failed comparison instead of being dereferenced as null.
        names.push_back(written ? written->get_FieldNameText() : std::string("?"));
    }
    return names;
}

TEST(DataWalk, InsertFormsBuildTheirActions) {
    const smart_ptr<Node_Insert> byDefault = Walk<Node_Insert>("INSERT INTO MixedCase DEFAULT VALUES");
    ASSERT_NE(byDefault, nullptr);
    EXPECT_EQ(byDefault->get_TableName(), String("MixedCase"));
    EXPECT_NE(dynamic_cast<Node_Insert_Default*>(byDefault->get_Action().get()), nullptr);

    const smart_ptr<Node_Insert> twoRows = Walk<Node_Insert>("INSERT t VALUES (1, 2), (3, 4)");
    ASSERT_NE(twoRows, nullptr);
    const auto* source = dynamic_cast<Node_Insert_Source*>(twoRows->get_Action().get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->get_Columns(), nullptr);
    const ValueRows* rows = ValuesRowsOf(*source->get_Source());
    ASSERT_NE(rows, nullptr);
    // Rows are counted, not values: (1, 2), (3, 4) gives 2.
    EXPECT_EQ(rows->get_Count(), 2u);

    const smart_ptr<Node_Insert> listed = Walk<Node_Insert>("INSERT INTO t (b, a, b) SELECT x1, x2, x3 FROM u");
    ASSERT_NE(listed, nullptr);
    const auto* columns = dynamic_cast<Node_Insert_Columns_Source*>(listed->get_Action().get());
    ASSERT_NE(columns, nullptr);
    // The repeated b survives the walk, so duplicate column names are not rejected or merged at
    // this stage.
    EXPECT_EQ(NamesOf(*columns->get_Columns()), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(ValuesRowsOf(*columns->get_Source()), nullptr);
}

TEST(DataWalk, UpdateKeepsItsAssignmentsInOrder) {
    const smart_ptr<Node_Update> update = Walk<Node_Update>("UPDATE T SET a = 1, b = NULL, c = DEFAULT, a = 2");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->get_TableName(), String("T"));
    EXPECT_EQ(NamesOf(*update->get_Columns()), (std::vector<std::string>{"a", "b", "c", "a"}));
    const ValueRow& values = *update->get_Values();
    ASSERT_EQ(values.get_Count(), 4u);
    // Items count from 1: item 2 is the NULL assigned to b, and item 3 the DEFAULT assigned to c.
    EXPECT_EQ(values.get_Item(2)->get_SpecialTag(), kTagNullLiteral);
    EXPECT_EQ(values.get_Item(3)->get_SpecialTag(), kTagDefault);
    EXPECT_EQ(update->get_Where(), nullptr);
    EXPECT_NE(Walk<Node_Update>("UPDATE t SET a = 1 WHERE a > 0")->get_Where(), nullptr);
}

TEST(DataWalk, DeleteWithAndWithoutACondition) {
    EXPECT_NE(Walk<Node_Delete>("DELETE FROM t"), nullptr);
    const smart_ptr<Node_DeleteSearched> searched = Walk<Node_DeleteSearched>("DELETE FROM t WHERE a = 1");
    ASSERT_NE(searched, nullptr);
    EXPECT_NE(searched->get_Where(), nullptr);
}

TEST(DataWalk, LinkRecordsTakesListsTablesAndLink) {
    const smart_ptr<Node_LinkRecords> link =
        Walk<Node_LinkRecords>("LINK RECORDS (5, ?, 9) OF A WITH EACH RECORD (SELECT RecID FROM b) OF B USING ab");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->get_IsLink());
    EXPECT_TRUE(link->get_Each());
    EXPECT_EQ(link->get_LinkName(), String("ab"));
    // The parameter marker takes a place like any literal, so (5, ?, 9) counts 3. A list holds
    // either values or a subquery, and the getter for the other form returns null.
    EXPECT_EQ(link->get_FirstList()->get_ValueList()->get_Count(), 3u);
    EXPECT_EQ(link->get_FirstList()->get_Subquery(), nullptr);
    EXPECT_EQ(link->get_SecondList()->get_ValueList(), nullptr);
    EXPECT_NE(link->get_SecondList()->get_Subquery(), nullptr);

    const smart_ptr<Node_LinkRecords> unlink = Walk<Node_LinkRecords>("UNLINK RECORDS (1) OF a FROM RECORDS (2) OF b");
    ASSERT_NE(unlink, nullptr);
    EXPECT_FALSE(unlink->get_IsLink());
    EXPECT_FALSE(unlink->get_Each());
    // Without a USING clause the link name is empty.
    EXPECT_TRUE(unlink->get_LinkName().isEmpty());
}

}  // namespace
}  // namespace kor::ksql
