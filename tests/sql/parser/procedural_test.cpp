// Stored procedures, triggers, the statements of their bodies, roles and privileges.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <antlr/AST.hpp>

#include "sql/parser/parser_fixture.h"
#include "sql/parser/sql_ast.h"
#include "sql/parser/sql_parser.h"

namespace kor::ksql::test {
namespace {

// The tree of a block's statements, given the text between BEGIN and END.
std::string Body(const std::string& statements) {
    // A result without this prefix is the error text and goes back as it is. The wrapper puts 27
    // characters before the statements, which shifts the reported columns: the semicolon in `LOOP
    // LEAVE l; END LOOP` is the 13th character of its text and is reported at column 40.
    const std::string prefix = "CREATE_PROCEDURE(p BEGIN";
    std::string tree = Parse("CREATE PROCEDURE p() BEGIN " + statements + " END");
    if (tree.rfind(prefix, 0) != 0) return tree;
    // Cuts the prefix and the closing parenthesis of CREATE_PROCEDURE. An empty block leaves
    // nothing, since a node without children prints no parentheses. Otherwise the parentheses of
    // BEGIN remain and are cut next: `CREATE_PROCEDURE(p BEGIN(LOOP))` gives `(LOOP)`, then
    // `LOOP`.
    tree = tree.substr(prefix.size(), tree.size() - prefix.size() - 1);
    return tree.empty() ? tree : tree.substr(1, tree.size() - 2);
}

// The condition `a` as Print shows it: even a lone column stands under five nodes.
const char* const kA = "SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(PRED_BOOL_TEST(EXPR(COLUMN_REFERENCE(a))))))";
// `SET v = 1` has no node of its own here. It shows as target and value side by side, so two
// neighbouring nodes make one statement.
const char* const kSet = "COLUMN_REFERENCE(v) EXPR(CONST_UINT:1)";

// ELSEIF, ELSE and WHEN are markers among the children of the statement, not parents of their
// branches, so a branch reaches from its marker to the next one. An empty branch leaves the marker
// alone, as `WHEN 2 THEN ELSE` shows. LEAVE takes no semicolon, so the one after `LEAVE l` is
// refused.
TEST(ProceduralStatement, GivesControlStatementsFlatBranches) {
    const std::string a = kA;
    const std::string set = kSet;
    // Holds std::string because the expected trees are joined at run time; the pointers of Case
    // would dangle once those temporaries are gone.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"IF a THEN END IF", "IF(" + a + ")"},
        {"IF a THEN ELSE END IF", "IF(" + a + " ELSE)"},
        {"IF a THEN SET v = 1; ELSEIF a THEN SET v = 1; ELSE SET v = 1; END IF",
         "IF(" + a + " " + set + " ELSEIF " + a + " " + set + " ELSE " + set + ")"},
        {"CASE n WHEN 1 THEN SET v = 1; WHEN 2 THEN ELSE SET v = 1; END CASE",
         "CASE_SIMPLE(EXPR(COLUMN_REFERENCE(n)) WHEN EXPR(CONST_UINT:1) " + set + " WHEN EXPR(CONST_UINT:2) ELSE " +
             set + ")"},
        {"CASE WHEN a THEN SET v = 1; END CASE", "CASE_SEARCHED(WHEN " + a + " " + set + ")"},
        {"WHILE a DO SET v = 1; END WHILE", "WHILE(" + a + " " + set + ")"},
        {"REPEAT UNTIL a END REPEAT", "REPEAT(" + a + ")"},
        {"LOOP END LOOP", "LOOP"},
        // a label is the root of the statement it labels
        {"l: LOOP ITERATE l LEAVE END LOOP", ":(l LOOP(ITERATE(l) LEAVE))"},
        {"LOOP LEAVE l; END LOOP", "error: line 1:40: unexpected token: ;"},
        {"BEGIN END BEGIN BEGIN END END", "BEGIN BEGIN(BEGIN)"},
        {"l: SET v = 1; l2: BEGIN END", ":(l " + set + ") :(l2 BEGIN)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Body(c.text), c.expected) << c.text;
}

// The order of nodes differs from the text: a declaration gives the type, then the default, then
// the names. A cursor's ORDER stands beside its QUERY_EXPRESSION, not in it. FETCH keeps NEXT or
// ABSOLUTE but drops FROM and INTO, and RAISE and RAISERROR give the same RAISE_ERROR node.
TEST(ProceduralStatement, GivesDeclarationsCursorsAndRaise) {
    const Case cases[] = {
        {"DECLARE a, b INT;", "DECLARE_VARIABLE(DATA_TYPE(#8) VARIABLE_NAME_LIST(a b))"},
        {"DECLARE x VARCHAR(5) DEFAULT 'z';",
         "DECLARE_VARIABLE(DATA_TYPE(#20 MAX_LENGTH:5) DEFAULT(CONST_STR:z) VARIABLE_NAME_LIST(x))"},
        {"DECLARE c CURSOR FOR SELECT * FROM t ORDER BY a; OPEN c; CLOSE c;",
         "DECLARE_CURSOR(c QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(*)) FROM(NON_JOIN_TABLE(t)))) "
         "ORDER(COLUMN_REFERENCE(a))) OPEN(c) CLOSE(c)"},
        {"FETCH c INTO v; FETCH NEXT FROM c INTO v, x; FETCH ABSOLUTE 3 c INTO v;",
         "FETCH(c VARIABLE_NAME_LIST(v)) FETCH(NEXT c VARIABLE_NAME_LIST(v x)) "
         "FETCH(ABSOLUTE 3 c VARIABLE_NAME_LIST(v))"},
        {"RAISE 0x51500, 'no'; RAISERROR 42000;",
         "RAISE_ERROR(EXCEPTION_ERRORCODE:0x51500 CONST_STR:no) RAISE_ERROR(EXCEPTION_ERRORCODE:42000)"},
        {"DECLARE a INT NOT NULL;", "error: line 1:42: unexpected token: NOT"},
        {"FETCH ABSOLUTE -5 c INTO v;", "error: line 1:43: expecting a whole number, found '-'"},
        {"FETCH c v;", "error: line 1:36: expecting \"into\", found 'v'"},
        {"RAISE 1 'no';", "error: line 1:36: unexpected token: no"},
        {"RAISE 1 + 2;", "error: line 1:36: unexpected token: +"},
    };
    for (const Case& c : cases) EXPECT_EQ(Body(c.text), c.expected) << c.text;
}

// Body adds an END of its own behind the text, and some messages are about that one. After `SET v
// = 1` it stands at column 38, where the semicolon is missing. In `IF a THEN` it is taken as the
// END of the IF, so the failure comes behind the last character, at column 41, where the second IF
// is missing. A CASE needs at least one WHEN, with or without an operand.
TEST(ProceduralStatement, TakesSemicolonsOnlyAfterSqlDeclarationsAndRaise) {
    const Case cases[] = {
        {"SET v = 1", "error: line 1:38: expecting ';', found 'END'"},
        {"WHILE a DO END WHILE;", "error: line 1:48: unexpected token: ;"},
        {"BEGIN END;", "error: line 1:37: unexpected token: ;"},
        {"l: OPEN c END", "error: line 1:38: expecting ';', found 'END'"},
        {"CASE END CASE", "error: line 1:28: unexpected token: CASE"},
        {"CASE n ELSE END CASE", "error: line 1:35: unexpected token: ELSE"},
        {"IF a THEN", "error: line 1:41: expecting \"if\", found the end of the text"},
    };
    for (const Case& c : cases) EXPECT_EQ(Body(c.text), c.expected) << c.text;
}

// Commas and OR both separate the codes of one handler, and a name such as dup_key prints as a
// code too. The last handler starts with OTHERS alone, without a WHEN node before it, so a branch
// can end at either word.
TEST(ProceduralStatement, SplitsExceptionHandlersAtTheirWords) {
    const std::string set = kSet;
    EXPECT_EQ(Body("EXCEPTION WHEN 42S02, 23000 OR dup_key THEN SET v = 1; SET v = 1; WHEN 1 THEN WHEN OTHERS THEN "
                   "SET v = 1;"),
              "EXCEPTION(WHEN EXCEPTION_ERRORCODE:42S02 EXCEPTION_ERRORCODE:23000 EXCEPTION_ERRORCODE:dup_key " + set +
                  " " + set + " WHEN EXCEPTION_ERRORCODE:1 OTHERS " + set + ")");
    // OTHERS needs a handler with a code before it; alone it is refused at its WHEN, the 11th
    // character of the text and so column 38.
    EXPECT_EQ(Body("EXCEPTION WHEN OTHERS THEN"), "error: line 1:38: unexpected token: WHEN");
    // OTHERS also has to be the last handler: behind it the parser wants the END of the block.
    EXPECT_EQ(Body("EXCEPTION WHEN 1 THEN WHEN OTHERS THEN WHEN 2 THEN"),
              "error: line 1:67: expecting \"end\", found 'WHEN'");
}

// A parameter is a run of nodes, not a subtree: the mode if one is written, then name and type. `b
// VARCHAR(10)` therefore starts with its name. The parentheses are required even without
// parameters, and the body has to be a BEGIN block, not a single statement.
TEST(ProcedureDefinition, GivesParametersAndBody) {
    const Case cases[] = {
        {"CREATE PROCEDURE p() BEGIN END", "CREATE_PROCEDURE(p BEGIN)"},
        {"CREATE OR REPLACE PROCEDURE p(IN a INT, b VARCHAR(10), INOUT c DOUBLE) BEGIN CALL q(a); END",
         "CREATE_PROCEDURE(REPLACE p IN a DATA_TYPE(#8) b DATA_TYPE(#20 MAX_LENGTH:10) INOUT c DATA_TYPE(#13) "
         "BEGIN(CALL(q EXPR(COLUMN_REFERENCE(a)))))"},
        {"CREATE PROCEDURE p BEGIN END", "error: line 1:20: expecting '(', found 'BEGIN'"},
        {"CREATE PROCEDURE p(a INT,) BEGIN END", "error: line 1:26: unexpected token: )"},
        {"CREATE PROCEDURE p() SET v = 1", "error: line 1:22: expecting \"begin\", found 'SET'"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

// Longer phrases leave one word: IF NOT EXISTS gives EXISTS, INSTEAD OF gives INSTEAD. FOR EACH
// ROW gives `FOR ROW` but FOR EACH STATEMENT just `FOR`, so the missing ROW marks a statement
// trigger, which may have no WHEN. Events are joined with OR, not commas. The parentheses around
// the condition `a` add a second EXPR.
TEST(TriggerDefinition, GivesTimeEventsTableAndRows) {
    const Case cases[] = {
        {"CREATE TRIGGER t1 BEFORE INSERT ON emp FOR EACH ROW BEGIN END",
         "CREATE_TRIGGER(t1 BEFORE INSERT emp FOR ROW BEGIN)"},
        {"CREATE OR REPLACE TRIGGER IF NOT EXISTS t2 AFTER UPDATE OF a, b OR DELETE ON emp "
         "REFERENCING OLD AS o NEW n FOR EACH ROW WHEN (a) BEGIN END",
         "CREATE_TRIGGER(REPLACE EXISTS t2 AFTER UPDATE COLUMN_NAME_LIST(a b) DELETE emp REFERENCING OLD o NEW n "
         "FOR ROW SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(PRED_BOOL_TEST(EXPR(EXPR(COLUMN_REFERENCE(a))))))) "
         "BEGIN)"},
        {"CREATE TRIGGER t3 INSTEAD OF DELETE ON v FOR EACH STATEMENT BEGIN END",
         "CREATE_TRIGGER(t3 INSTEAD DELETE v FOR BEGIN)"},
        {"CREATE TRIGGER t BEFORE INSERT ON e FOR EACH STATEMENT WHEN (a) BEGIN END",
         "error: line 1:56: expecting \"begin\", found 'WHEN'"},
        {"CREATE TRIGGER t BEFORE INSERT ON e FOR EACH ROW SET v = 1", "error: line 1:50: unexpected token: SET"},
        {"CREATE TRIGGER t BEFORE INSERT, UPDATE ON e FOR EACH ROW BEGIN END",
         "error: line 1:31: expecting \"on\", found ','"},
        {"CREATE TRIGGER t BEFORE UPDATE x ON e FOR EACH ROW BEGIN END", "error: line 1:32: unexpected token: x"},
        {"CREATE TRIGGER t INSTEAD INSERT ON e FOR EACH ROW BEGIN END",
         "error: line 1:26: expecting \"of\", found 'INSERT'"},
        {"CREATE TRIGGER t BEFORE INSERT ON e REFERENCING OLD ROW AS o FOR EACH ROW BEGIN END",
         "error: line 1:53: unexpected token: ROW"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

// CREATE ROLE and DROP ROLE give a tree with the role as child, while GRANT and REVOKE leave their
// words and names side by side, so their order has to tell privileges, object and grantees apart.
// REVOKE has to end in RESTRICT or CASCADE: without one, the 27 characters of `REVOKE SELECT ON t1
// FROM u1` fail at column 28.
TEST(RoleAndPrivilege, GiveFlatRunsAndRoleTrees) {
    const Case cases[] = {
        {"CREATE ROLE r1; DROP ROLE r1", "ROLE_CREATE(r1)\nROLE_DROP(r1)"},
        {"GRANT SELECT, INSERT (a, b) ON TABLE t1 TO PUBLIC, u1 WITH GRANT OPTION",
         "GRANT SELECT INSERT COLUMN_NAME_LIST(a b) ON TABLE t1 TO PUBLIC u1 WITH GRANT OPTION"},
        {"GRANT ALL PRIVILEGES ON t1 TO u1 WITH ADMIN OPTION", "GRANT ALL PRIVILEGES ON t1 TO u1 WITH ADMIN OPTION"},
        {"GRANT UPDATE (c1) , DELETE, TRIGER ON t1 TO u1",
         "GRANT UPDATE COLUMN_NAME_LIST(c1) DELETE TRIGER ON t1 TO u1"},
        {"REVOKE GRANT OPTION FOR UPDATE ON t1 FROM u1 GRANTED BY CURRENT_USER RESTRICT",
         "REVOKE GRANT OPTION FOR UPDATE ON t1 FROM u1 GRANTED BY CURRENT_USER RESTRICT"},
        {"REVOKE ADMIN OPTION FOR r1, r2 FROM PUBLIC, u1 CASCADE",
         "REVOKE ADMIN OPTION FOR r1 r2 FROM PUBLIC u1 CASCADE"},
        {"REVOKE r1 FROM u1 GRANTED BY CURRENT_ROLE RESTRICT", "REVOKE r1 FROM u1 GRANTED BY CURRENT_ROLE RESTRICT"},
        {"GRANT ALL ON t1 TO u1", "error: line 1:11: expecting \"privileges\", found 'ON'"},
        {"GRANT TRIGGER ON t1 TO u1", "error: line 1:7: unexpected token: TRIGGER"},
        {"GRANT SELECT t1", "error: line 1:7: unexpected token: SELECT"},
        {"GRANT SELECT ON t1 TO u1 WITH GRANT", "error: line 1:36: expecting \"option\", found the end of the text"},
        {"REVOKE SELECT ON t1 FROM u1", "error: line 1:28: the statement ends too early"},
        {"REVOKE r1 FROM u1 GRANTED BY u2 CASCADE", "error: line 1:30: unexpected token: u2"},
        {"REVOKE TRIGGER ON t1 FROM u1 CASCADE", "error: line 1:1: unexpected token: REVOKE"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kor::ksql::test

namespace kor::ksql::test {
namespace {

TEST(ProceduralStatement, RefusesBlocksAndActionsNestedBeyondTheLimit) {
    auto nested = [](const std::string& open, const std::string& close, int depth) {
        std::string text = "CREATE PROCEDURE p() ";
        for (int i = 0; i < depth; ++i) text += open;
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    // `rfind(x, 0)` gives 0 just when the text starts with x, so the tree of 100 blocks need not
    // be spelled out.
    EXPECT_EQ(Parse(nested("BEGIN ", "END ", 100)).rfind("CREATE_PROCEDURE(p BEGIN(BEGIN(", 0), 0u);
    EXPECT_NE(Parse(nested("BEGIN ", "END ", 100000)).find("nests too deeply"), std::string::npos);
    // Each round opens a block and an IF, so 50000 rounds nest as many constructs as the 100000
    // blocks above.
    EXPECT_NE(Parse(nested("BEGIN IF a THEN ", "END IF END ", 50000)).find("nests too deeply"), std::string::npos);
    std::string events;
    // The action of an ALTER EVENT may be another ALTER EVENT, so this nests without any closing
    // word.
    for (int i = 0; i < 100000; ++i) events += "ALTER EVENT e DO ";
    EXPECT_NE(Parse(events + "COMPACT").find("nests too deeply"), std::string::npos);
}

}  // namespace
}  // namespace kor::ksql::test

namespace kor::ksql::test {
namespace {

// Both tests below rely on the shape of this script: the procedure is the third of five
// definitions, the trigger the fourth, and the last of the 19 lines has 75 characters, so a ` )`
// added behind it fails at column 77.
const char* const kScript =
    "CREATE TABLE emp (id INT PRIMARY KEY, pay INT CHECK (pay > 0));\n"
    "CREATE VIEW rich AS SELECT id FROM emp WHERE pay > 100;\n"
    "CREATE PROCEDURE raise_all(IN step INT, OUT n INT)\n"
    "BEGIN\n"
    "  DECLARE v, done INT DEFAULT 0;\n"
    "  DECLARE c CURSOR FOR SELECT pay FROM emp;\n"
    "  OPEN c;\n"
    "  scan: WHILE done = 0 DO\n"
    "    FETCH NEXT FROM c INTO v;\n"
    "    IF v IS NULL THEN LEAVE scan ELSEIF v > 100 THEN ITERATE scan ELSE SET n = n + 1; END IF\n"
    "    CASE v WHEN 1 THEN SET done = 1; ELSE SET done = 0; END CASE\n"
    "    CASE WHEN v = 2 THEN SET done = 1; END CASE\n"
    "    REPEAT SET v = v - 1; UNTIL v < 0 END REPEAT\n"
    "  END WHILE\n"
    "  CLOSE c;\n"
    "EXCEPTION WHEN 23000 THEN SET n = 0;\n"
    "END;\n"
    "CREATE TRIGGER stamp AFTER UPDATE ON emp FOR EACH ROW BEGIN CALL raise_all(1, n); END;\n"
    "CREATE EVENT nightly FOR db ON SCHEDULE EVERY 1 DAY DO CALL raise_all(1, n)";

TEST(StoredCode, ParsesADefinitionScriptWithTheTextOfEachDefinition) {
    SqlParser parser;
    const std::string script = kScript;
    std::vector<std::string> texts;
    for (antlr::RefAST node = parser.ParseStatements(script); node; node = node->getNextSibling()) {
        const SqlAST& span = SqlAST::From(node);
        // The end offset is one past the last byte, so the difference is the length.
        texts.push_back(script.substr(span.get_StartOffset(), span.get_EndOffset() - span.get_StartOffset()));
    }
    // Stops on a wrong count, since the lines below index into the list.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[2].substr(0, 26), "CREATE PROCEDURE raise_all");
    // The span ends with END; the semicolon behind it only separates definitions and belongs to
    // none.
    EXPECT_EQ(texts[2].substr(texts[2].size() - 4), "\nEND");
    EXPECT_EQ(texts[3], "CREATE TRIGGER stamp AFTER UPDATE ON emp FOR EACH ROW BEGIN CALL raise_all(1, n); END");
    // One wrong token at the end refuses the whole script at that token.
    EXPECT_EQ(Parse(script + " )"), "error: line 19:77: expecting the end of the statement, found ')'");
}

TEST(StoredCode, AnswersEveryPrefixOfAProcedureWithATreeOrASyntaxError) {
    SqlParser parser;
    const std::string script = kScript;
    int trees = 0;
    // The view is cut by length alone: behind the cut stands more script, not a zero byte, so a
    // parser that read past the length would see words it was not given.
    for (size_t length = 0; length <= script.size(); ++length) {
        try {
            parser.ParseStatements(std::string_view(script).substr(0, length));
            ++trees;
        } catch (const xKSQLException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), err::kSyntaxError) << length;
        }
    }
    // Keeps a parser that refuses everything from passing. The empty text counts, and so does the
    // CREATE TABLE without its semicolon, with it, and with the line break, which makes four.
    EXPECT_GT(trees, 5);
}

}  // namespace
}  // namespace kor::ksql::test
