// CREATE TABLE with its columns and constraints, CREATE VIEW, ALTER TABLE, and the statements on
// indexes, binary links, views, triggers and procedures.
#include <gtest/gtest.h>
#include <antlr/AST.hpp>

#include <string>

#include "sql/parser/parser_fixture.h"
#include "sql/parser/sql_ast.h"
#include "sql/parser/sql_parser.h"
#include "sql/parser/sql_token_types.h"

namespace kor::ksql::test {
namespace {

// The tree of one element of a table definition, or the error of the whole statement.
std::string Element(const std::string& element) {
    // The prefix opens two parentheses, CREATE and TBL_ELEM_LIST, and the return below cuts the
    // same two from the end. If the tree starts in another way, as an error does, it is handed
    // back whole so that the failed comparison shows it.
    const std::string prefix = "CREATE(t TBL_ELEM_LIST(";
    // "CREATE TABLE t (" has 16 characters, so an element begins in column 17. With an empty
    // element that column holds the closing parenthesis, which is what the error for "" points at.
    std::string tree = Parse("CREATE TABLE t (" + element + ")");
    if (tree.rfind(prefix, 0) != 0) return tree;
    return tree.substr(prefix.size(), tree.size() - prefix.size() - 2);
}

// The tree of the condition `a > 0`, from SEARCH_CONDITION down. The CHECK of a column, of a table
// and of ALTER TABLE are all compared with this one text, so they must read a condition alike.
const char* const kPositive =
    "SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(PRED_BOOL_TEST(COMPARE(> "
    "ROW_EXPR(EXPR(COLUMN_REFERENCE(a))) ROW_EXPR(EXPR(CONST_UINT:0)))))))";

TEST(TableDefinition, GivesEachColumnItsConstraintsInOrder) {
    // The four parentheses after the condition close CHECK, COLUMN_CONSTRAINT,
    // COLUMN_CONSTRAINT_LIST and COLUMN_DEF. The string is declared before the array because a row
    // points into it through c_str().
    const std::string check =
        std::string("COLUMN_DEF(a DATA_TYPE(#8) COLUMN_CONSTRAINT_LIST(COLUMN_CONSTRAINT(CHECK(") + kPositive + "))))";
    // Constraints are kept in written order, and repeated or opposed ones are not refused here:
    // `NOT NULL NULL` gives two nodes. Phrases shrink to one telling word: NOT NULL to NOT,
    // PRIMARY KEY to PRIMARY, SET NULL to NULL, NO ACTION to ACTION. A clause that is read and
    // dropped still leaves its COLUMN_CONSTRAINT behind, so `COLLATE c1` shows up as an empty one.
    const Case cases[] = {
        {"a INT", "COLUMN_DEF(a DATA_TYPE(#8))"},
        {"a INT NOT NULL NULL",
         "COLUMN_DEF(a DATA_TYPE(#8) COLUMN_CONSTRAINT_LIST(COLUMN_CONSTRAINT(NOT) COLUMN_CONSTRAINT(NULL)))"},
        {"a INT DEFAULT 5 NOT NULL UNIQUE",
         "COLUMN_DEF(a DATA_TYPE(#8) COLUMN_CONSTRAINT_LIST(COLUMN_CONSTRAINT(DEFAULT(CONST_UINT:5)) "
         "COLUMN_CONSTRAINT(NOT) COLUMN_CONSTRAINT(UNIQUE)))"},
        {"a INT CONSTRAINT c PRIMARY KEY",
         "COLUMN_DEF(a DATA_TYPE(#8) COLUMN_CONSTRAINT_LIST(COLUMN_CONSTRAINT(CONSTRAINT(c) PRIMARY)))"},
        // COLLATE and a column's own ON UPDATE are read and dropped.
        {"a VARCHAR(10) COLLATE c1 CONSTRAINT n ON UPDATE CURRENT_TIMESTAMP(2)",
         "COLUMN_DEF(a DATA_TYPE(#20 MAX_LENGTH:10) COLUMN_CONSTRAINT_LIST(COLUMN_CONSTRAINT "
         "COLUMN_CONSTRAINT(CONSTRAINT(n))))"},
        {"a INT METHOD('b+1') INDEXED WORDS COMPRESSED AUTOINCREMENT AUTO_INCREMENT IDENTITY",
         "COLUMN_DEF(a DATA_TYPE(#8) COLUMN_CONSTRAINT_LIST(COLUMN_CONSTRAINT(METHOD b+1) COLUMN_CONSTRAINT(INDEXED) "
         "COLUMN_CONSTRAINT(WORDS) COLUMN_CONSTRAINT(COMPRESSED) COLUMN_CONSTRAINT(AUTOINCREMENT) "
         "COLUMN_CONSTRAINT(AUTO_INCREMENT) COLUMN_CONSTRAINT(IDENTITY)))"},
        {"a INT REFERENCES u", "COLUMN_DEF(a DATA_TYPE(#8) COLUMN_CONSTRAINT_LIST(COLUMN_CONSTRAINT(REFERENCES(u))))"},
        {"a INT REFERENCES u (b) MATCH FULL ON DELETE CASCADE ON UPDATE SET NULL",
         "COLUMN_DEF(a DATA_TYPE(#8) COLUMN_CONSTRAINT_LIST(COLUMN_CONSTRAINT(REFERENCES(u COLUMN_NAME_LIST(b) FULL "
         "DELETE CASCADE UPDATE NULL))))"},
        // One ON UPDATE belongs to the reference; a second one is the column's own.
        {"a INT REFERENCES u ON UPDATE NO ACTION ON UPDATE CURRENT_DATE",
         "COLUMN_DEF(a DATA_TYPE(#8) COLUMN_CONSTRAINT_LIST(COLUMN_CONSTRAINT(REFERENCES(u UPDATE ACTION)) "
         "COLUMN_CONSTRAINT))"},
        {"a INT CHECK (a > 0)", check.c_str()},
    };
    for (const Case& c : cases) EXPECT_EQ(Element(c.text), c.expected) << c.text;
}

TEST(TableDefinition, TakesOnlyLiteralsFunctionsAndUserWordsAsDefaults) {
    // A sign belongs to the literal here: `-1` becomes CONST_NEG_UINT:1, where PRINT would build a
    // minus node over CONST_UINT, and `+` disappears. The precision of `CURRENT_TIME(3)` is
    // dropped. Since the value has to be a literal or a word and not an expression, `1 + 2` ends
    // after the 1, and the + in column 33 is met where the table's closing parenthesis could
    // stand.
    const Case cases[] = {
        {"DEFAULT -1", "DEFAULT(CONST_NEG_UINT:1)"},
        {"DEFAULT +1.5", "DEFAULT(CONST_DOUBLE:1.5)"},
        {"DEFAULT 'a' 'b'", "DEFAULT(CONST_STR:ab)"},
        {"DEFAULT x'41'", "DEFAULT(CONST_STR_HEX:41)"},
        {"DEFAULT DATE '2001-01-01'", "DEFAULT(CONST_DATE:2001-01-01)"},
        {"DEFAULT NULL", "DEFAULT(NULL)"},
        {"DEFAULT Current_User", "DEFAULT(Current_User)"},
        {"DEFAULT CURRENT_TIME(3)", "DEFAULT(CURRENT_TIME)"},
        {"DEFAULT CURRENT_DATE", "DEFAULT(CURRENT_DATE)"},
        {"DEFAULT VALUE", "error: line 1:31: unexpected token: VALUE"},
        {"DEFAULT ?", "error: line 1:31: unexpected token: ?"},
        {"DEFAULT 1 + 2", "error: line 1:33: expecting ')', found '+'"},
    };
    for (const Case& c : cases) {
        // "a INT " moves the constraint to column 23, and "DEFAULT " moves its value to column 31,
        // where the refused values are reported.
        std::string tree = Element(std::string("a INT ") + c.text);
        const std::string prefix = "COLUMN_DEF(a DATA_TYPE(#8) COLUMN_CONSTRAINT_LIST(COLUMN_CONSTRAINT(";
        // Leaves the DEFAULT node alone by cutting the three parentheses of COLUMN_DEF,
        // COLUMN_CONSTRAINT_LIST and COLUMN_CONSTRAINT. Errors do not match the prefix and stay as
        // they are.
        if (tree.rfind(prefix, 0) == 0) tree = tree.substr(prefix.size(), tree.size() - prefix.size() - 3);
        EXPECT_EQ(tree, c.expected) << c.text;
    }
}

TEST(TableDefinition, GivesTableConstraintsTheirTrees) {
    const std::string check = std::string("TBL_CONSTRAINT_DEF(CHECK(") + kPositive + "))";
    // A length is no child of its column but the node after it: `(a, b(10))` gives `a b 10`, so a
    // reader of the list must tell numbers from names. KEY and INDEX lead to the same
    // INDEX_CONSTRAINT_DEF. The ON UPDATE and ON DELETE parts keep the order they were written in,
    // here UPDATE first.
    const Case cases[] = {
        {"PRIMARY KEY (a, b(10))", "TBL_CONSTRAINT_DEF(PRIMARY(COLUMNS_LENS_LIST(a b 10)))"},
        {"UNIQUE i (a)", "TBL_CONSTRAINT_DEF(UNIQUE(i COLUMNS_LENS_LIST(a)))"},
        {"CONSTRAINT c UNIQUE (a)", "TBL_CONSTRAINT_DEF(CONSTRAINT(c) UNIQUE(COLUMNS_LENS_LIST(a)))"},
        {"KEY (a)", "TBL_CONSTRAINT_DEF(INDEX_CONSTRAINT_DEF(COLUMNS_LENS_LIST(a)))"},
        {"INDEX k (a)", "TBL_CONSTRAINT_DEF(INDEX_CONSTRAINT_DEF(k COLUMNS_LENS_LIST(a)))"},
        {"FOREIGN KEY (a, b) REFERENCES u (c) ON UPDATE RESTRICT ON DELETE SET DEFAULT",
         "TBL_CONSTRAINT_DEF(FOREIGN(COLUMN_NAME_LIST(a b) REFERENCES(u COLUMN_NAME_LIST(c) UPDATE RESTRICT DELETE "
         "DEFAULT)))"},
        {"CHECK (a > 0)", check.c_str()},
    };
    for (const Case& c : cases) EXPECT_EQ(Element(c.text), c.expected) << c.text;
}

TEST(TableDefinition, RefusesWrongElementsAtTheirToken) {
    // Some rows are near misses of accepted forms. A name may follow UNIQUE or INDEX but not
    // PRIMARY KEY. After REFERENCES the first ON UPDATE belongs to the reference, which takes an
    // action and no time function, so CURRENT_TIMESTAMP fails in column 46. A comma promises
    // another element, so `a INT,` fails at the closing parenthesis.
    const Case cases[] = {
        {"a INT PRIMARY", "error: line 1:30: expecting \"key\", found ')'"},
        {"a INT CONSTRAINT c", "error: line 1:35: unexpected token: )"},
        {"a DATE WITH", "error: line 1:24: unexpected token: WITH"},
        {"a INT REFERENCES u ON UPDATE CURRENT_TIMESTAMP", "error: line 1:46: unexpected token: CURRENT_TIMESTAMP"},
        {"a INT REFERENCES u ON DELETE SET CASCADE", "error: line 1:50: unexpected token: CASCADE"},
        {"a INT METHOD(5)", "error: line 1:30: expecting a text in quotes, found '5'"},
        {"PRIMARY KEY pk (a)", "error: line 1:29: expecting '(', found 'pk'"},
        {"KEY INT", "error: line 1:21: unexpected token: INT"},
        {"PRIMARY KEY (a(x))", "error: line 1:32: expecting a whole number, found 'x'"},
        {"PRIMARY KEY (a b)", "error: line 1:32: unexpected token: b"},
        {"a INT,", "error: line 1:23: unexpected token: )"},
        {"", "error: line 1:17: unexpected token: )"},
    };
    for (const Case& c : cases) EXPECT_EQ(Element(c.text), c.expected) << c.text;
}

TEST(TableDefinition, GivesTheStorageWordsAndTheBody) {
    // Stands in the expected trees wherever a row has a `#`, because the storage words come before
    // the table's name and the ON COMMIT choice comes after the body.
    const char* const body = "TBL_ELEM_LIST(COLUMN_DEF(a DATA_TYPE(#8)))";
    // The order of the words is fixed: TEMPORARY RAM is read, RAM TEMPORARY is not. A wrong
    // combination is reported at CREATE in column 1, as no statement starts that way, while an
    // error behind the table's name is reported at its own token.
    const Case cases[] = {
        {"CREATE GLOBAL TEMPORARY TABLE t (a INT) ON COMMIT PRESERVE ROWS", "GLOBAL TEMPORARY t # PRESERVE"},
        {"CREATE TEMPORARY RAM TABLE t (a INT)", "TEMPORARY RAM t #"},
        {"CREATE SYSTEM TABLE IF NOT EXISTS t (a INT) ON COMMIT DELETE ROWS", "SYSTEM EXISTS t # DELETE"},
        {"CREATE LOCAL TABLE t (a INT)", "error: line 1:1: unexpected token: CREATE"},
        {"CREATE RAM TEMPORARY TABLE t (a INT)", "error: line 1:1: unexpected token: CREATE"},
        {"CREATE TABLE 5 (a INT)", "error: line 1:14: unexpected token: 5"},
        {"CREATE TABLE t (a INT) ON COMMIT KEEP ROWS", "error: line 1:34: unexpected token: KEEP"},
    };
    for (const Case& c : cases) {
        std::string expected = c.expected;
        // Rows that expect an error are used as written. The others hold just what goes inside
        // CREATE(...): "TEMPORARY RAM t #" becomes "CREATE(TEMPORARY RAM t TBL_ELEM_LIST(...))".
        if (expected.rfind("error", 0) != 0) {
            expected = "CREATE(" + expected + ")";
            // A row without an error must contain a `#`, or find returns npos and replace throws
            // std::out_of_range. The body has a `#` of its own, in DATA_TYPE(#8); that does no
            // harm, since the one replacement is made before the body is in the string.
            expected.replace(expected.find('#'), 1, body);
        }
        EXPECT_EQ(Parse(c.text), expected) << c.text;
    }
    // The ordering is not part of the query's tree: ORDER follows QUERY_EXPRESSION as a second
    // child of CREATE.
    EXPECT_EQ(Parse("CREATE TABLE t AS SELECT * FROM s ORDER BY a"),
              "CREATE(t QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(*)) FROM(NON_JOIN_TABLE(s)))) "
              "ORDER(COLUMN_REFERENCE(a)))");
    // ON COMMIT goes with a list of columns; behind a query it is refused at ON.
    EXPECT_EQ(Parse("CREATE TABLE t AS TABLE s ON COMMIT DELETE ROWS"), "error: line 1:27: unexpected token: ON");
}

TEST(ViewDefinition, KeepsTheQueryAndDropsCheckOption) {
    // WITH CHECK OPTION leaves no trace in the tree, so it cannot be told from a view without it.
    // A view refuses the ORDER BY that CREATE TABLE AS accepts.
    const Case cases[] = {
        {"CREATE VIEW v AS SELECT a FROM t WITH CHECK OPTION",
         "CREATE_VIEW(v QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(EXPR(COLUMN_REFERENCE(a)))) "
         "FROM(NON_JOIN_TABLE(t)))))"},
        {"CREATE OR REPLACE VIEW v (p, q) AS TABLE t",
         "CREATE_VIEW(REPLACE v COLUMN_NAME_LIST(p q) QUERY_EXPRESSION(TABLE(t)))"},
        {"CREATE VIEW v AS TABLE t ORDER BY a", "error: line 1:26: unexpected token: ORDER"},
        {"CREATE VIEW v (p) TABLE t", "error: line 1:19: expecting \"as\", found 'TABLE'"},
        // CREATE OR that is no trigger, procedure or view can only be a binary link.
        {"CREATE OR VIEW v AS TABLE t", "error: line 1:11: expecting \"replace\", found 'VIEW'"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(TableDefinition, CarriesTheTextOfEachCheckCondition) {
    SqlParser parser;
    // Both kinds of CHECK are in the text, one on a column and one on the table. The blanks inside
    // the first pair of parentheses and the nested pair in the second show exactly where a
    // condition's text begins and ends.
    const std::string text = "CREATE TABLE t (a INT CHECK ( a > 0 ), CONSTRAINT c CHECK (a<9 OR (a = 20)))";
    antlr::RefAST statement = parser.ParseStatements(text);
    std::string found;
    // Depth-first over the tree, collecting the text of each CHECK's condition.
    std::vector<antlr::RefAST> pending{statement};
    // An explicit stack takes the place of recursion. The loop ends when no node is left, having
    // taken each one once.
    while (!pending.empty()) {
        antlr::RefAST node = pending.back();
        pending.pop_back();
        // Compares the token type, so the way CHECK is spelled in the text does not matter.
        if (node->getType() == SqlTokenType::LITERAL_check) {
            const SqlAST& condition = SqlAST::From(node->getFirstChild());
            // The offsets count from 0 into the whole statement, and the end lies one past the
            // last character. The first condition runs from 30 to 35, which gives the five
            // characters `a > 0` without the blanks or parentheses around them. The text must be
            // the very string that was parsed, or the offsets point elsewhere.
            found += text.substr(condition.get_StartOffset(), condition.get_EndOffset() - condition.get_StartOffset());
            found += '|';
        }
        // The sibling is pushed before the child so that the child is popped first. That visits
        // nodes in the order of the text, which the expected string relies on: the column's
        // condition comes before the table's.
        if (node->getNextSibling()) pending.push_back(node->getNextSibling());
        if (node->getFirstChild()) pending.push_back(node->getFirstChild());
    }
    EXPECT_EQ(found, "a > 0|a<9 OR (a = 20)|");
}

TEST(AlterTable, GivesEachActionItsTree) {
    // The last three parentheses close CHECK, its TBL_CONSTRAINT_DEF and ADD. Both constraints
    // share one ADD, because they stand in one pair of parentheses.
    static const std::string constraints =
        std::string("ADD(TBL_CONSTRAINT_DEF(UNIQUE(COLUMNS_LENS_LIST(a))) TBL_CONSTRAINT_DEF(CHECK(") + kPositive +
        ")))";
    // The rows hold what follows the table's name. The optional word COLUMN leaves no node, so
    // both ways of adding `a INT` give the same tree. Actions parted by commas become siblings, as
    // in `ADD a INT, DROP b`, whereas a list in parentheses stays under a single ADD.
    const Case cases[] = {
        {"ADD a INT", "ADD(COLUMN_DEF(a DATA_TYPE(#8)))"},
        {"ADD COLUMN a INT", "ADD(COLUMN_DEF(a DATA_TYPE(#8)))"},
        {"ADD COLUMN (a INT, b INT)", "ADD(COLUMN_DEF(a DATA_TYPE(#8)) COLUMN_DEF(b DATA_TYPE(#8)))"},
        {"ADD PRIMARY KEY (a)", "ADD(TBL_CONSTRAINT_DEF(PRIMARY(COLUMNS_LENS_LIST(a))))"},
        {"ADD (UNIQUE (a), CHECK (a > 0))", constraints.c_str()},
        {"ALTER COLUMN a SET DEFAULT 0", "ALTER(a SET(DEFAULT(CONST_UINT:0)))"},
        {"ALTER a DROP DEFAULT", "ALTER(a DROP)"},
        {"DROP COLUMN a CASCADE", "DROP(a CASCADE)"},
        {"DROP a", "DROP(a)"},
        {"DROP PRIMARY KEY", "DROP(PRIMARY)"},
        {"DROP INDEX i", "DROP(INDEX i)"},
        {"DROP CONSTRAINT c", "DROP(CONSTRAINT(c))"},
        {"CHANGE a b VARCHAR(20) NOT NULL",
         "CHANGE(a COLUMN_DEF(b DATA_TYPE(#20 MAX_LENGTH:20) COLUMN_CONSTRAINT_LIST(COLUMN_CONSTRAINT(NOT))))"},
        {"MODIFY COLUMN a INT", "MODIFY(COLUMN_DEF(a DATA_TYPE(#8)))"},
        {"RENAME AS u", "RENAME(u)"},
        {"ADD a INT, DROP b", "ADD(COLUMN_DEF(a DATA_TYPE(#8))) DROP(b)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(std::string("ALTER TABLE t ") + c.text), "ALTER(t " + std::string(c.expected) + ")") << c.text;
}

TEST(AlterTable, RefusesWrongActions) {
    // "ALTER TABLE t " is 14 characters long, so an action begins in column 15. A list in
    // parentheses holds columns or constraints, not both, and its first element decides which.
    // After a comma outside parentheses a new action has to start with its own verb: in `DROP a,
    // b` the b in column 23 is refused.
    const Case cases[] = {
        {"ADD COLUMN PRIMARY KEY (a)", "error: line 1:26: unexpected token: PRIMARY"},
        {"ADD (a INT, PRIMARY KEY (a))", "error: line 1:27: unexpected token: PRIMARY"},
        {"ADD (PRIMARY KEY (a), b INT)", "error: line 1:37: unexpected token: b"},
        {"ADD ()", "error: line 1:20: unexpected token: )"},
        {"ALTER a SET 0", "error: line 1:27: expecting \"default\", found '0'"},
        {"DROP a b", "error: line 1:22: unexpected token: b"},
        {"DROP PRIMARY KEY CASCADE", "error: line 1:32: expecting the end of the statement, found 'CASCADE'"},
        {"RENAME TO u", "error: line 1:22: unexpected token: TO"},
        {"COLUMN a", "error: line 1:15: unexpected token: COLUMN"},
        {"DROP a, b", "error: line 1:23: unexpected token: b"},
        {"ADD a INT, b INT", "error: line 1:26: unexpected token: b"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(std::string("ALTER TABLE t ") + c.text), c.expected) << c.text;
}

TEST(SchemaStatement, GivesIndexLinkAndDropStatementsTheirTrees) {
    // Filler words vanish and the telling ones become plain children in a fixed order: the long
    // link row leaves REPLACE, EXISTS, the link, both tables, both sides of the relation, the
    // action on delete and the owner. A side keeps its spelling, `1` or `ONE`. Brackets make a
    // name of a keyword, so `DROP TRIGGER [if]` drops a trigger called if.
    const Case cases[] = {
        {"DROP TABLE IF EXISTS t CASCADE", "DROP(EXISTS t CASCADE)"},
        {"DROP TABLE t", "DROP(t)"},
        {"DROP VIEW IF EXISTS w1, w2 RESTRICT", "DROP_VIEW(EXISTS VIEW_NAME_LIST(w1 w2) RESTRICT)"},
        {"DROP VIEW w1", "DROP_VIEW(VIEW_NAME_LIST(w1))"},
        {"CREATE UNIQUE INDEX i1 ON t1 (a, b (10))", "CREATE_INDEX(UNIQUE i1 t1 COLUMNS_LENS_LIST(a b 10))"},
        {"CREATE INDEX i1 ON t1 (a)", "CREATE_INDEX(i1 t1 COLUMNS_LENS_LIST(a))"},
        {"CREATE BINARY LINK l1 ON TABLES (a, b) AS ONE TO MANY", "CREATE_BINARY_LINK(l1 a b ONE MANY)"},
        {"CREATE OR REPLACE BINARY LINK IF NOT EXISTS l1 ON TABLES (a, b) AS 1 TO MANY ON DELETE SET NULL OWNER a",
         "CREATE_BINARY_LINK(REPLACE EXISTS l1 a b 1 MANY NULL a)"},
        {"DROP INDEX i1 ON t1", "DROP_INDEX(i1 t1)"},
        {"DROP LINK l1", "DROP_LINK(l1)"},
        {"DROP TRIGGER IF EXISTS tr1", "DROP_TRIGGER(EXISTS tr1)"},
        {"DROP TRIGGER [if]", "DROP_TRIGGER(if)"},
        {"ALTER TRIGGER tr1 DISABLE", "ALTER_TRIGGER(tr1 DISABLE)"},
        {"DROP PROCEDURE p", "DROP_PROCEDURE(p)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(SchemaStatement, RefusesWrongIndexLinkAndDropStatements) {
    // ON DELETE must come before OWNER, as in the accepted link above; the other way round, the
    // statement counts as finished after the owner. A text that stops short is reported one column
    // past its last character: `DROP INDEX i1` has 13 characters and the error is in column 14.
    const Case cases[] = {
        {"DROP TABLE IF t", "error: line 1:15: expecting \"exists\", found 't'"},
        {"DROP TABLE t u", "error: line 1:14: unexpected token: u"},
        {"DROP VIEW w1 w2", "error: line 1:14: unexpected token: w2"},
        {"CREATE BINARY LINK l1 ON TABLES (a, b) AS ONE TO MANY OWNER a ON DELETE CASCADE",
         "error: line 1:63: expecting the end of the statement, found 'ON'"},
        {"CREATE BINARY LINK l1 ON TABLES (a) AS ONE TO ONE", "error: line 1:35: expecting ',', found ')'"},
        {"DROP INDEX i1", "error: line 1:14: expecting \"on\", found the end of the text"},
        {"ALTER TRIGGER tr1", "error: line 1:18: the statement ends too early"},
        {"ALTER INDEX i", "error: line 1:1: unexpected token: ALTER"},
        {"DROP COLUMN c", "error: line 1:1: unexpected token: DROP"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kor::ksql::test
