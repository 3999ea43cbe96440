// Property statements, maintenance, linking records, SHOW, databases and scheduled events.
#include <gtest/gtest.h>
#include <antlr/AST.hpp>

#include <string>

#include "sql/parser/parser_fixture.h"
#include "sql/parser/sql_ast.h"
#include "sql/parser/sql_parser.h"

namespace kor::ksql::test {
namespace {

TEST(PropertyStatement, GivesNamesOwnerAndValues) {
    // Each expectation is the printed tree, children in brackets, or an error with line and column
    // counted from one: in "GET p" the p stands at column 5. Neighbouring strings are joined, so
    // 'a' 'b' becomes ab, and true and false become the numbers 1 and 0. The sign of -1 moves into
    // the node type, leaving the value 1. NULL, x'41' and DATE literals are not accepted as
    // property values.
    const Case cases[] = {
        {"SET PROPERTY p, q OF TABLE t TO 1, 'a'",
         "SET_PROPERTY(PROPERTY_NAME_LIST(p q) TABLE t CONST_UINT:1 CONST_STR:a)"},
        {"SET PROPERTY p TO 'a' 'b', true, FALSE, -1, 2.5",
         "SET_PROPERTY(PROPERTY_NAME_LIST(p) CONST_STR:ab CONST_UINT:1 CONST_UINT:0 CONST_NEG_UINT:1 "
         "CONST_DOUBLE:2.5)"},
        {"SET PROPERTY p OF DATABASE TO 1", "SET_PROPERTY(PROPERTY_NAME_LIST(p) DATABASE CONST_UINT:1)"},
        {"SET PROPERTY p OF SERVER TO 1", "SET_PROPERTY(PROPERTY_NAME_LIST(p) SERVER CONST_UINT:1)"},
        {"SET PROPERTY p OF FIELD t.f TO 1",
         "SET_PROPERTY(PROPERTY_NAME_LIST(p) FIELD COLUMN_REFERENCE(t f) CONST_UINT:1)"},
        {"GET PROPERTY p OF DATABASE d", "GET(PROPERTY_NAME_LIST(p) DATABASE d)"},
        {"SHOW PROPERTIES", "SHOW"},
        {"SHOW PROPERTIES OF CONNECTION", "SHOW(CONNECTION)"},
        {"SET PROPERTY p TO NULL", "error: line 1:19: unexpected token: NULL"},
        {"SET PROPERTY p TO x'41'", "error: line 1:19: unexpected token: x"},
        {"SET PROPERTY p TO DATE '2001-01-01'", "error: line 1:19: unexpected token: DATE"},
        {"SET PROPERTY p 1", "error: line 1:16: unexpected token: 1"},
        {"GET p", "error: line 1:5: expecting \"property\", found 'p'"},
        {"GET PROPERTY p OF USER", "error: line 1:19: unexpected token: USER"},
        {"DELETE FROM t x", "error: line 1:15: unexpected token: x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(MaintenanceStatement, GivesEachStatementItsTree) {
    // A text with several statements prints one tree per line. Some words leave no trace in the
    // tree: CLONE DATABASE DATA looks just like CLONE DATABASE, USE DATABASE db like USE db, and
    // VERBOSE HIGH leaves HIGH alone. TO stays as a child of LINKS, because either side may hold
    // one or two links and code reading the tree needs to know where the sources end.
    const Case cases[] = {
        {"COMPACT; DEFRAGMENT", "COMPACT\nDEFRAGMENT"},
        {"CLONE DATABASE STRUCTURE TO 'p'", "CLONE(STRUCTURE p)"},
        {"CLONE DATABASE DATA TO 'p'; CLONE DATABASE TO 'p'", "CLONE(p)\nCLONE(p)"},
        {"BACKUP", "BACKUP"},
        {"BACKUP DATABASE TO 'p' WITH DIAGNOSE", "BACKUP(p DIAGNOSE)"},
        {"USE db; USE DATABASE db", "USE(db)\nUSE(db)"},
        {"COPY LINKS FROM a TO c", "LINKS(a TO c)"},
        {"COPY LINKS FROM a AND b TO c AND d", "LINKS(a b TO c d)"},
        {"DIAGNOSE DATABASE", "DIAGNOSE"},
        {"DIAGNOSE DATABASE VERBOSE HIGH 'reports'", "DIAGNOSE(HIGH reports)"},
        {"DIAGNOSE TABLE t1, t2 LOW", "DIAGNOSE(TABLE TABLE_NAME_LIST(t1 t2) LOW)"},
        {"DIAGNOSE FIELD t.a, u.b 'p'",
         "DIAGNOSE(FIELD TABLE_DOT_COLUMN_LIST(TABLE_DOT_COLUMN(t a) TABLE_DOT_COLUMN(u b)) p)"},
        {"REPAIR DATABASE; REINDEX TABLE t", "REPAIR\nREINDEX(TABLE TABLE_NAME_LIST(t))"},
        {"CONVERT RDBLINK t.a = u.b INTO t.c",
         "RDBLINK(TABLE_DOT_COLUMN(t a) TABLE_DOT_COLUMN(u b) COLUMN_REFERENCE(t c))"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(MaintenanceStatement, RefusesWrongForms) {
    // The order of clauses is fixed. BACKUP takes its target before WITH DIAGNOSE, so a later TO
    // is met where the statement should already have ended, and DIAGNOSE takes its level before
    // the path. VERBOSE must be followed by a level, and COPY LINKS takes at most two sources, so
    // the second AND is refused.
    const Case cases[] = {
        {"COMPACT t", "error: line 1:9: expecting the end of the statement, found 't'"},
        {"CLONE DATABASE 'p'", "error: line 1:16: unexpected token: p"},
        {"BACKUP WITH DIAGNOSE TO 'p'", "error: line 1:22: expecting the end of the statement, found 'TO'"},
        {"COPY LINKS FROM a AND b AND c TO d", "error: line 1:25: expecting \"to\", found 'AND'"},
        {"DIAGNOSE TABLE t 'p' HIGH", "error: line 1:22: expecting the end of the statement, found 'HIGH'"},
        {"DIAGNOSE TABLE t foo", "error: line 1:18: unexpected token: foo"},
        {"DIAGNOSE TABLE t VERBOSE 'p'", "error: line 1:26: unexpected token: p"},
        {"REPAIR t", "error: line 1:8: unexpected token: t"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(LinkRecords, GivesListsTablesAndLink) {
    // Ids, table, ids, table become one flat list of children with nothing between them: UNLINK(3
    // T1 4 T2) is record 3 of T1 and record 4 of T2. Code reading the tree has to use the table
    // name as the end of the ids. A plain ? is numbered by its position, so the first becomes
    // BINDING:1, while :3 keeps its own number. A query may stand in place of a list but not
    // inside one, and for an empty list or a negative id the error points at the opening bracket.
    const Case cases[] = {
        {"LINK RECORDS (1, 2, ?) OF T1 WITH EACH RECORD (5) OF T2 USING L", "LINK(1 2 BINDING:1 T1 EACH 5 T2 USING L)"},
        {"LINK (SELECT a FROM t) OF T1 WITH (:3) OF T2",
         "LINK(QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(EXPR(COLUMN_REFERENCE(a)))) "
         "FROM(NON_JOIN_TABLE(t)))) T1 BINDING:3 T2)"},
        {"UNLINK RECORDS (3) OF T1 FROM (4) OF T2", "UNLINK(3 T1 4 T2)"},
        {"LINK RECORD () OF T WITH (1) OF U", "error: line 1:13: unexpected token: ("},
        {"LINK RECORDS (-1) OF T WITH (1) OF U", "error: line 1:14: unexpected token: ("},
        {"LINK (1, SELECT a) OF T WITH (1) OF U", "error: line 1:10: unexpected token: SELECT"},
        {"LINK (1) T WITH (1) OF U", "error: line 1:10: expecting \"of\", found 'T'"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(LinkRecords, TakesLongListsInLinearTime) {
    std::string text = "LINK (1";
    // Work that grew with the square of the length would take about 40 billion steps for 200000
    // items.
    for (int i = 1; i < 200000; ++i) text += ",1";
    text += ") OF a WITH (2) OF b";
    SqlParser parser;
    antlr::RefAST statement = parser.ParseStatements(text);
    // The parser returns a root whose first child is the first statement. That statement has the
    // 200000 ids plus a, 2 and b as children, 200003 in all.
    EXPECT_EQ(statement->getFirstChild()->getNumberOfChildren(), 200003);
}

TEST(ShowStatement, GivesEachListItsTree) {
    // FROM d and LIKE are both optional for TABLES, and the pattern is a CONST_STR node, so a
    // database name and a pattern can be told apart. For COLUMNS and FIELDS, which give the same
    // tree, the first FROM is required and names the table, and a second one names the database.
    // TRIGGERS ends the statement at once and takes no LIKE. For SHOW VIEWS the error points at
    // SHOW itself, not at the word after it.
    const Case cases[] = {
        {"SHOW DATABASES", "DATABASES"},
        {"SHOW DATABASES LIKE 'a%'", "DATABASES(CONST_STR:a%)"},
        {"SHOW TABLES FROM d LIKE 'x%'", "TABLES(d CONST_STR:x%)"},
        {"SHOW TABLES LIKE 'x%'", "TABLES(CONST_STR:x%)"},
        {"SHOW COLUMNS FROM t; SHOW FIELDS FROM t FROM d LIKE 'a'", "SHOW_COLUMNS(t)\nSHOW_COLUMNS(t d CONST_STR:a)"},
        {"SHOW TRIGGERS; SHOW USERS", "TRIGGERS\nUSERS"},
        {"SHOW COLUMNS t", "error: line 1:14: expecting \"from\", found 't'"},
        {"SHOW TABLES t", "error: line 1:13: unexpected token: t"},
        {"SHOW DATABASES d", "error: line 1:16: unexpected token: d"},
        {"SHOW TRIGGERS LIKE 'a'", "error: line 1:15: expecting the end of the statement, found 'LIKE'"},
        {"SHOW VIEWS", "error: line 1:1: unexpected token: SHOW"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(DatabaseStatement, GivesCreateAndDropTheirTrees) {
    // Both IF NOT EXISTS on CREATE and IF EXISTS on DROP leave the same EXISTS child, so its
    // meaning depends on the node above it. The wrong form for a statement is refused.
    const Case cases[] = {
        {"CREATE DATABASE IF NOT EXISTS d", "DATABASE_CREATE(EXISTS d)"},
        {"DROP DATABASE d", "DATABASE_DROP(d)"},
        {"CREATE DATABASE IF EXISTS d", "error: line 1:20: expecting \"not\", found 'EXISTS'"},
        {"DROP DATABASE IF NOT EXISTS d", "error: line 1:18: expecting \"exists\", found 'NOT'"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(EventStatement, GivesScheduleClausesAndActionInOrder) {
    // A one-time schedule leaves no AT in the tree: its timestamp stands where EVERY would.
    // COMPLETION alone means PRESERVE, and COMPLETION followed by NOT means NOT PRESERVE. The
    // interval unit is not checked at this stage, so PARSECS passes and has to be caught by
    // whoever reads the tree. ALTER EVENT accepts a name with no clauses at all.
    const Case cases[] = {
        {"CREATE EVENT e FOR d ON SCHEDULE EVERY 1 DAY STARTS CURRENT_TIMESTAMP ENDS TIMESTAMP '2030-01-01' "
         "DO DELETE FROM log",
         "EVENT_CREATE(e d EVERY 1 DAY STARTS CURRENT_TIMESTAMP ENDS CONST_TIMESTAMP:2030-01-01 DELETE(log))"},
        {"CREATE EVENT IF NOT EXISTS e FOR DATABASE d ON SCHEDULE AT TIMESTAMP '2030-01-01' + INTERVAL 2 HOUR "
         "ON COMPLETION NOT PRESERVE DISABLED COMMENT 'c' DO COMPACT",
         "EVENT_CREATE(EXISTS e d CONST_TIMESTAMP:2030-01-01 + 2 HOUR COMPLETION NOT DISABLED COMMENT CONST_STR:c "
         "COMPACT)"},
        {"CREATE EVENT e FOR d ON SCHEDULE EVERY 3 PARSECS ON COMPLETION PRESERVE DO COMPACT",
         "EVENT_CREATE(e d EVERY 3 PARSECS COMPLETION COMPACT)"},
        {"ALTER EVENT e", "EVENT_ALTER(e)"},
        {"ALTER EVENT e ON SCHEDULE EVERY 1 DAY RENAME TO f ON COMPLETION PRESERVE COMMENT 'c' ENABLED DO COMPACT",
         "EVENT_ALTER(e EVERY 1 DAY RENAME f COMPLETION COMMENT CONST_STR:c ENABLED COMPACT)"},
        {"ALTER EVENT e DO DELETE FROM log", "EVENT_ALTER(e DELETE(log))"},
        {"DROP EVENT IF EXISTS e", "EVENT_DROP(EXISTS e)"},
        {"SHOW EVENTS FROM d", "EVENT_SHOW(d)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(EventStatement, RefusesClausesOutOfOrderOrMissing) {
    // This prefix is 33 characters long and counts in the reported columns: in the AT case the
    // string is the fourth character of its own text, hence column 37. A text that stops too early
    // is reported one past its end, 33 + 11 + 1 = 45.
    const char* head = "CREATE EVENT e FOR d ON SCHEDULE ";
    // CREATE takes ENABLED or DISABLED before COMMENT, so ENABLED after a comment is refused.
    // ALTER, as tested above, accepts COMMENT before ENABLED.
    const Case cases[] = {
        {"EVERY 1 DAY ENDS CURRENT_TIMESTAMP STARTS CURRENT_TIMESTAMP DO COMPACT",
         "error: line 1:69: unexpected token: STARTS"},
        {"AT CURRENT_TIMESTAMP + 2 HOUR DO COMPACT", "error: line 1:57: expecting \"interval\", found '2'"},
        {"AT '2030-01-01' DO COMPACT", "error: line 1:37: unexpected token: 2030-01-01"},
        {"EVERY 1 DAY COMMENT 'c' ENABLED DO COMPACT", "error: line 1:58: expecting \"do\", found 'ENABLED'"},
        {"EVERY 1 DAY", "error: line 1:45: the statement ends too early"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(std::string(head) + c.text), c.expected) << c.text;
    // FOR and its database are required when an event is created, whereas ALTER EVENT is accepted
    // without them.
    EXPECT_EQ(Parse("CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO COMPACT"),
              "error: line 1:16: expecting \"for\", found 'ON'");
    EXPECT_EQ(Parse("ALTER EVENT e ENABLED RENAME TO f"), "error: line 1:23: unexpected token: RENAME");
    // The text is 11 characters long, so its end is reported as column 12.
    EXPECT_EQ(Parse("SHOW EVENTS"), "error: line 1:12: expecting \"from\", found the end of the text");
    EXPECT_EQ(Parse("SHOW EVENT FROM d"), "error: line 1:6: expecting \"events\", found 'EVENT'");
    EXPECT_EQ(Parse("CREATE EVENTS e"), "error: line 1:8: expecting \"event\", found 'EVENTS'");
}

// The action is the text right after DO, blanks included, to the end of its statement.
TEST(EventStatement, CarriesTheTextOfItsAction) {
    SqlParser parser;
    auto action = [&](const std::string& text) {
        // The offsets of an event node cover its action and not the whole statement. They count
        // from zero and the end is exclusive: in the ALTER text below DO ends at 16, so the slice
        // runs from 16 to 43, the length of the text.
        const SqlAST& event = SqlAST::From(parser.ParseStatements(text)->getFirstChild());
        return text.substr(event.get_StartOffset(), event.get_EndOffset() - event.get_StartOffset());
    };
    // Both blanks after DO are kept, while the blank before the semicolon is left out.
    EXPECT_EQ(action("CREATE EVENT e FOR d ON SCHEDULE EVERY 1 DAY DO  DELETE FROM log WHERE a = 1 ;"),
              "  DELETE FROM log WHERE a = 1");
    EXPECT_EQ(action("ALTER EVENT e DO SELECT * FROM t ORDER BY a"), " SELECT * FROM t ORDER BY a");
    // Without DO there is no action, and the slice comes out empty.
    EXPECT_EQ(action("ALTER EVENT e ENABLED"), "");
}

}  // namespace
}  // namespace kor::ksql::test
