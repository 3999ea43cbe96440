/*
 * Parses table statements from text and checks the nodes the walk produces: table options, column
 * definitions, constraints, references clauses and alter actions. The helpers narrow the first
 * statement of a text to the expected node class and give null for another class, so the tests
 * assert the pointer before they read through it. Collections count from 1 throughout. Two further
 * groups cover the matching of SHOW patterns and the text dump of statement nodes.
 */
#include <gtest/gtest.h>

#include <string>

#include "expressions/name_lists.h"
#include "expressions/variables/type_def.h"
#include "kor/kor.h"
#include "sql/database/sql_database.h"
#include "sql/statements/tables/table_factories.h"

namespace kor::ksql {
namespace {

// The result is null when the statement walks to another node class, so a wrong class shows up as
// a failed null check. It is built from the raw pointer while `node` still holds the object, which
// needs a reference count kept in the object itself.
template <class T>
smart_ptr<T> Walk(const char* text) {
    const smart_ptr<I_SqlNode> node = ParseFirstStatement(String(text));
    return smart_ptr<T>(dynamic_cast<T*>(node.get()));
}

smart_ptr<Node_TabledDef> WalkTable(const char* text) { return Walk<Node_TabledDef>(text); }

// Positions start at 1. The pointer is borrowed from the table, which must outlive it, and it is
// null when the constraint there is of another class.
template <class T>
T* ConstraintAt(const Node_TabledDef& table, u32 position) {
    return dynamic_cast<T*>(table.get_Constraints().get_Item(position).get());
}

// Location is 0 for a plain table, 1 for TEMPORARY with or without LOCAL, and 2 for GLOBAL
// TEMPORARY. Action is 0 without ON COMMIT, 1 for DELETE ROWS and 2 for PRESERVE ROWS. The last
// case also shows that keywords are accepted in lower case.
TEST(TableWalk, TableOptionsReachTheNode) {
    struct Case {
        const char* text;
        u32 location;
        bool onRam;
        bool system;
        u32 action;
        bool ifNotExists;
    } cases[] = {
        {"CREATE TABLE t (a LONG)", 0, false, false, 0, false},
        {"CREATE TEMPORARY TABLE t (a LONG)", 1, false, false, 0, false},
        {"CREATE LOCAL TEMPORARY TABLE t (a LONG) ON COMMIT DELETE ROWS", 1, false, false, 1, false},
        {"CREATE GLOBAL TEMPORARY RAM TABLE IF NOT EXISTS t (a LONG) ON COMMIT PRESERVE ROWS", 2, true, false, 2, true},
        {"create system table t (a long)", 0, false, true, 0, false},
    };
    for (const Case& c : cases) {
        const smart_ptr<Node_TabledDef> table = WalkTable(c.text);
        ASSERT_NE(table, nullptr) << c.text;
        EXPECT_EQ(table->get_Name(), String("t"));
        EXPECT_EQ(table->get_Location(), c.location) << c.text;
        EXPECT_EQ(table->get_OnRam(), c.onRam) << c.text;
        EXPECT_EQ(table->get_IsSystem(), c.system) << c.text;
        EXPECT_EQ(table->get_Action(), c.action) << c.text;
        EXPECT_EQ(table->get_IfNotExists(), c.ifNotExists) << c.text;
    }
}

TEST(TableWalk, ColumnOptionsSetTheDefinition) {
    // Options are repeated on purpose. A NULL after NOT NULL does not clear the flag, while a
    // second DEFAULT replaces the first, so 'y' is left. COLLATE and ON UPDATE only have to be
    // accepted here; no expectation reads them.
    const smart_ptr<Node_TabledDef> table = WalkTable(
        "CREATE TABLE t (a LONG NOT NULL NULL WORDS COMPRESSED, b ULONG IDENTITY AUTO_INCREMENT, "
        "c VARCHAR(12) DEFAULT 'x' DEFAULT 'y' METHOD ('a + 1') COLLATE de ON UPDATE 3, \"Name\" DOUBLE)");
    ASSERT_NE(table, nullptr);
    const FieldDefList& fields = table->get_Fields();
    ASSERT_EQ(fields.get_Count(), 4u);
    const Node_FieldDef& a = *fields.get_Item(1);
    EXPECT_TRUE(a.get_NotNull());
    EXPECT_TRUE(a.get_Words());
    EXPECT_TRUE(a.get_Compressed());
    EXPECT_FALSE(a.get_Autoincrement());
    EXPECT_TRUE(fields.get_Item(2)->get_Autoincrement());
    const Node_FieldDef& c = *fields.get_Item(3);
    EXPECT_EQ(c.get_TypeCode(), kTypeVarChar);
    EXPECT_EQ(c.get_Type()->length, 12u);
    EXPECT_EQ(c.get_Method(), String("a + 1"));
    ASSERT_NE(c.get_Default(), nullptr);
    // A default without a string value becomes an empty string, so it fails the comparison with
    // "y".
    EXPECT_EQ(c.get_Default()->get_String(0, -1).value_or(String()), String("y"));
    // The quotes are dropped and the case of the letters is kept.
    EXPECT_EQ(fields.get_Item(4)->get_Name(), String("Name"));
    // Options of the column itself make no constraint.
    EXPECT_EQ(table->get_Constraints().get_Count(), 0u);
}

// Constraints are listed as written, those of columns in between those of the table: two from
// column a, then u1, two from column b, then k, f and the unnamed check. A name makes even a
// column's constraint one of table level, as "pa" shows. Where both names are given, the key's own
// "u1" wins over "c1". The unique key may also name b before that column is defined.
TEST(TableWalk, ConstraintsKeepWrittenOrderNamesAndLevels) {
    const smart_ptr<Node_TabledDef> table = WalkTable(
        "CREATE TABLE t (a LONG CONSTRAINT pa PRIMARY KEY UNIQUE, CONSTRAINT c1 UNIQUE u1 (b), "
        "b LONG INDEXED CHECK (b > a), KEY k (a, b(10)), CONSTRAINT f FOREIGN KEY (b) REFERENCES t (a), "
        "CHECK (a > 0))");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->get_Constraints().get_Count(), 8u);
    struct Expected {
        const char* name;
        EConstraintLevel level;
    } expected[] = {{"pa", kConstraintOfTable}, {"", kConstraintOfField}, {"u1", kConstraintOfTable},
                    {"", kConstraintOfField},   {"", kConstraintOfField}, {"k", kConstraintOfTable},
                    {"f", kConstraintOfTable},  {"", kConstraintOfTable}};
    // `i` is the position in the collection, which starts at 1, so the array is read at i - 1.
    for (u32 i = 1; i <= 8; ++i) {
        const Tbl_Constraint& constraint = *table->get_Constraints().get_Item(i);
        EXPECT_EQ(constraint.get_Name(), String(expected[i - 1].name)) << i;
        EXPECT_EQ(constraint.get_Level(), expected[i - 1].level) << i;
    }
    EXPECT_NE(ConstraintAt<Tbl_Constraint_Primary>(*table, 1), nullptr);
    EXPECT_NE(ConstraintAt<Tbl_Constraint_Unique>(*table, 2), nullptr);
    EXPECT_NE(ConstraintAt<Tbl_Constraint_Index>(*table, 4), nullptr);
    const Tbl_Constraint_Check* check = ConstraintAt<Tbl_Constraint_Check>(*table, 5);
    ASSERT_NE(check, nullptr);
    // The text is kept without the enclosing parentheses.
    EXPECT_EQ(check->get_Text(), String("b > a"));
    const Tbl_Constraint_Index* key = ConstraintAt<Tbl_Constraint_Index>(*table, 6);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->get_Columns()->get_Names().get_Count(), 2u);
    // Lengths run parallel to the names: the 10 of b(10) is found at position 2, the position of
    // b.
    EXPECT_EQ(key->get_Columns()->get_Lengths().get_Item(2), 10u);
    EXPECT_NE(ConstraintAt<Tbl_Constraint_Reference>(*table, 7), nullptr);
}

// Both actions share one set of codes: 1 for SET NULL, 2 for CASCADE, 3 for RESTRICT, NO ACTION or
// no clause at all, and 4 for SET DEFAULT. The two clauses may come in either order. Match is true
// unless PARTIAL is written, and the column count is 0 when the clause names only the table.
TEST(TableWalk, ReferencesClauseCodes) {
    struct Case {
        const char* clause;
        bool match;
        u32 onUpdate;
        u32 onDelete;
        u32 columns;
    } cases[] = {
        {"REFERENCES p", true, 3, 3, 0},
        {"REFERENCES p (px) MATCH FULL", true, 3, 3, 1},
        {"REFERENCES p (px) MATCH PARTIAL ON DELETE CASCADE ON UPDATE SET NULL", false, 1, 2, 1},
        {"REFERENCES p ON UPDATE SET NULL ON DELETE CASCADE", true, 1, 2, 0},
        {"REFERENCES p ON DELETE SET DEFAULT", true, 3, 4, 0},
        {"REFERENCES p ON DELETE NO ACTION ON UPDATE RESTRICT", true, 3, 3, 0},
    };
    for (const Case& c : cases) {
        // The clause is attached to column a, so the table has exactly one constraint, at position
        // 1.
        const std::string text = std::string("CREATE TABLE t (a LONG ") + c.clause + ")";
        const smart_ptr<Node_TabledDef> table = WalkTable(text.c_str());
        ASSERT_NE(table, nullptr) << c.clause;
        const Tbl_Constraint_Reference* reference = ConstraintAt<Tbl_Constraint_Reference>(*table, 1);
        ASSERT_NE(reference, nullptr) << c.clause;
        // The outer object pairs the referencing columns with the inner specification, which
        // describes the table referred to.
        const Fld_References_Specification& spec = *reference->get_References()->get_References();
        EXPECT_EQ(spec.get_TableName(), String("p"));
        EXPECT_EQ(spec.get_Match(), c.match) << c.clause;
        EXPECT_EQ(spec.get_OnUpdate(), c.onUpdate) << c.clause;
        EXPECT_EQ(spec.get_OnDelete(), c.onDelete) << c.clause;
        EXPECT_EQ(spec.get_ColumnCount(), c.columns) << c.clause;
        // The clause never names its own column; the walk fills in the one it was written on.
        EXPECT_EQ(reference->get_References()->get_Columns()->get_Names().get_Item(1), String("a"));
    }
}

TEST(TableWalk, AlterActionsAndIndexStatements) {
    // Commas inside parentheses do not separate actions: ADD with two columns is a single action,
    // and so the list comes to eleven.
    const smart_ptr<Node_AlterTable> alter = Walk<Node_AlterTable>(
        "ALTER TABLE t ADD (a LONG, b LONG UNIQUE), ADD CONSTRAINT cx CHECK (a > 1), "
        "ALTER COLUMN a SET DEFAULT 3, ALTER a DROP DEFAULT, DROP a RESTRICT, DROP PRIMARY KEY, "
        "DROP INDEX i, DROP CONSTRAINT c, CHANGE a b LONG, MODIFY COLUMN a SHORT, RENAME AS u");
    ASSERT_NE(alter, nullptr);
    const AlterActionList& actions = alter->get_Actions();
    // The count must hold before the positions below are read.
    ASSERT_EQ(actions.get_Count(), 11u);
    EXPECT_NE(dynamic_cast<Node_Alter_AddColumns*>(actions.get_Item(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<Node_Alter_AddConstraints*>(actions.get_Item(2).get()), nullptr);
    EXPECT_NE(dynamic_cast<Node_Alter_SetDefault*>(actions.get_Item(3).get()), nullptr);
    EXPECT_NE(dynamic_cast<Node_Alter_DropDefault*>(actions.get_Item(4).get()), nullptr);
    EXPECT_NE(dynamic_cast<Node_Alter_DropColumn*>(actions.get_Item(5).get()), nullptr);
    EXPECT_NE(dynamic_cast<Node_Alter_DropPrimary*>(actions.get_Item(6).get()), nullptr);
    EXPECT_NE(dynamic_cast<Node_Alter_DropIndex*>(actions.get_Item(7).get()), nullptr);
    EXPECT_NE(dynamic_cast<Node_Alter_DropConstraint*>(actions.get_Item(8).get()), nullptr);
    // CHANGE and MODIFY walk to the same class, so this check and the next cannot tell them apart.
    EXPECT_NE(dynamic_cast<Node_Alter_Change_Modify*>(actions.get_Item(9).get()), nullptr);
    EXPECT_NE(dynamic_cast<Node_Alter_Change_Modify*>(actions.get_Item(10).get()), nullptr);
    EXPECT_NE(dynamic_cast<Node_Alter_Rename*>(actions.get_Item(11).get()), nullptr);

    // CREATE UNIQUE INDEX: an ALTER TABLE adding a unique key and a checked index of one name.
    const smart_ptr<Node_AlterTable> index = Walk<Node_AlterTable>("CREATE UNIQUE INDEX i ON t (a)");
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->get_Actions().get_Count(), 1u);
    const auto* add = dynamic_cast<Node_Alter_AddConstraints*>(index->get_Actions().get_Item(1).get());
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->get_Constraints().get_Count(), 2u);
    EXPECT_NE(dynamic_cast<Tbl_Constraint_Unique*>(add->get_Constraints().get_Item(1).get()), nullptr);
    // The unique key comes first and the index second; the index carries the name from the
    // statement.
    EXPECT_EQ(add->get_Constraints().get_Item(2)->get_Name(), String("i"));
    // Dropping an index is likewise an ALTER TABLE node, not a statement class of its own.
    EXPECT_NE(Walk<Node_AlterTable>("DROP INDEX i ON t"), nullptr);
    EXPECT_NE(Walk<Node_DropTable>("DROP TABLE IF EXISTS t RESTRICT"), nullptr);
}

}  // namespace
}  // namespace kor::ksql

namespace kor::ksql {
namespace {

// "%" takes any run of characters, even an empty one, and "_" exactly one; a backslash makes the
// next character literal. The whole name must match: in "a%c%e" against "abXcYe" the first "%"
// takes "bX" and the second "Y", but "abXcY" has no final "e". An empty pattern matches only an
// empty name. Case is ignored beyond ASCII too, as the last pair shows.
TEST(ShowPattern, MatchesLikeWithoutCaseAndWithEscapes) {
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool matches;
    } cases[] = {
        {u"", u"anything", false},   {u"abc", u"ABC", true},
        {u"abc", u"abcd", false},    {u"a%", u"a", true},
        {u"%c", u"abc", true},       {u"a%c%e", u"abXcYe", true},
        {u"a%c%e", u"abXcY", false}, {u"a_c", u"abc", true},
        {u"a_c", u"ac", false},      {u"a\\_c", u"a_c", true},
        {u"a\\_c", u"abc", false},   {u"100\\%", u"100%", true},
        {u"%%", u"", true},          {u"", u"", true},
        {u"_", u"", false},          {u"\u00c4%", u"\u00e4x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowPatternMatches(String(c.pattern), String(c.name)), c.matches)
            << String(c.pattern).toUTF8() << " ~ " << String(c.name).toUTF8();
}

}  // namespace
}  // namespace kor::ksql

#include "expressions/support/memory_stream.h"

namespace kor::ksql {
namespace {

// RESTRICT dumps as behavior 1, and a drop without it as 0. Members are indented below their
// statement, and the new name below its Rename action.
TEST(TableDump, StatementsDumpTheirMembers) {
    struct Case {
        const char* text;
        const char* dump;
    } cases[] = {
        {"DROP TABLE IF EXISTS t RESTRICT", "DropTable\n    t\n    DropBehavior = 1\n    IfExists = 1\n"},
        {"DROP TABLE t", "DropTable\n    t\n    DropBehavior = 0\n"},
        {"ALTER TABLE t DROP PRIMARY KEY, RENAME AS u",
         "Alter_Table\n    t\n    drop primary key\n    Rename\n        u\n"},
        {"CREATE TEMPORARY TABLE t (a LONG NOT NULL METHOD ('b'), UNIQUE (a)) ON COMMIT DELETE ROWS",
         "CREATE TABLE\n    t\n    Location = 1\n    column_definition\n        a\n        Method\n"},
    };
    for (const Case& c : cases) {
        const smart_ptr<I_SqlNode> node = ParseFirstStatement(String(c.text));
        ASSERT_NE(node, nullptr) << c.text;
        const std::string dump = test::DumpOf(*query_interface<I_Node>(node.get()));
        // Only the beginning is compared, so a case may stop early, as the CREATE TABLE one does
        // after "Method"; whatever follows goes unchecked. A dump shorter than the expected text
        // still fails.
        EXPECT_EQ(dump.substr(0, std::strlen(c.dump)), c.dump) << c.text;
    }
}

}  // namespace
}  // namespace kor::ksql
