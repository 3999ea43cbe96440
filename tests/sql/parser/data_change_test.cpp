// INSERT, UPDATE, DELETE, assignments and PRINT.
#include <gtest/gtest.h>

#include "sql/parser/parser_fixture.h"

namespace kor::ksql::test {
namespace {

TEST(DataChange, GivesEachStatementItsTree) {
    // A statement may give several trees side by side instead of one root: `SET x, y = SELECT a`
    // prints a name list and then a query, with no node for SET, and `t.c := NULL` prints its
    // target and its value. In INSERT, a parenthesis after the table may open a column list, as in
    // `(a, b)`, or a query, as in `(SELECT a)`; both are covered.
    const Case cases[] = {
        {"DELETE FROM t", "DELETE(t)"},
        {"DELETE FROM t WHERE a",
         "DELETE(t SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(PRED_BOOL_TEST(EXPR(COLUMN_REFERENCE(a)))))))"},
        {"UPDATE t SET a = NULL, b = DEFAULT, c = c + 1",
         "UPDATE(t SET_CLAUSE_LIST(=(a NULL) =(b DEFAULT) =(c EXPR(+(COLUMN_REFERENCE(c) CONST_UINT:1)))))"},
        {"INSERT INTO t DEFAULT VALUES", "INSERT_INTO_TABLE(t DEFAULT)"},
        {"INSERT t (a, b) VALUES (1, 2)",
         "INSERT_INTO_TABLE(t COLUMN_NAME_LIST(a b) QUERY_EXPRESSION(VALUES(TABLE_VALUE_CONSTRUCTOR(ROW_EXPR("
         "ROW_ELEM_LIST(EXPR(CONST_UINT:1) EXPR(CONST_UINT:2)))))))"},
        {"INSERT INTO t (SELECT a) UNION TABLE u",
         "INSERT_INTO_TABLE(t QUERY_EXPRESSION(UNION(NON_JOIN_TABLE(QUERY_EXPRESSION(SELECT(SELECT_LIST("
         "SELECT_ELEM_LIST(EXPR(COLUMN_REFERENCE(a))))))) TABLE(u))))"},
        {"SET x, y = SELECT a",
         "VARIABLE_NAME_LIST(x y) QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(EXPR(COLUMN_REFERENCE(a))))))"},
        {"t.c := NULL", "COLUMN_REFERENCE(t c) NULL"},
        {"CALL p(1, a)", "CALL(p EXPR(CONST_UINT:1) EXPR(COLUMN_REFERENCE(a)))"},
        {"CALL p()", "CALL(p)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Statement(c.text), c.expected) << c.text;
}

TEST(DataChange, RefusesWrongForms) {
    // The := that an assignment statement takes is refused inside UPDATE, where = is the one
    // accepted sign. ORDER BY after the inserted rows fails as text behind a finished statement.
    const Case cases[] = {
        {"DELETE t", "error: line 1:8: expecting \"from\", found 't'"},
        {"DELETE FROM t x", "error: line 1:15: unexpected token: x"},
        {"UPDATE t SET a := 1", "error: line 1:16: expecting '=', found ':='"},
        {"INSERT INTO t VALUES (1) ORDER BY a", "error: line 1:26: expecting the end of the statement, found 'ORDER'"},
    };
    for (const Case& c : cases) EXPECT_EQ(Statement(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kor::ksql::test
