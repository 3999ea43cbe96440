// Query expressions, select lists, FROM with joins and pivots, grouping, ordering and limits.
#include <gtest/gtest.h>

#include <string>

#include "sql/parser/parser_fixture.h"

namespace kor::ksql::test {
namespace {

// INTERSECT binds tighter, so `a UNION b INTERSECT c` puts the INTERSECT under the UNION as its
// right operand. EXCEPT and UNION share one level and group to the left: `a EXCEPT b UNION c` is
// the UNION of the EXCEPT with c. ALL stands between the operands, and a query in parentheses is
// wrapped in a NON_JOIN_TABLE.
TEST(QueryExpression, BindsIntersectTighterAndChainsToTheLeft) {
    const Case cases[] = {
        {"TABLE a UNION TABLE b INTERSECT TABLE c", "QUERY_EXPRESSION(UNION(TABLE(a) INTERSECT(TABLE(b) TABLE(c))))"},
        {"TABLE a EXCEPT TABLE b UNION TABLE c", "QUERY_EXPRESSION(UNION(EXCEPT(TABLE(a) TABLE(b)) TABLE(c)))"},
        {"TABLE a UNION ALL TABLE b", "QUERY_EXPRESSION(UNION(TABLE(a) ALL TABLE(b)))"},
        {"(SELECT a) UNION (SELECT b)",
         "QUERY_EXPRESSION(UNION(NON_JOIN_TABLE(QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(EXPR("
         "COLUMN_REFERENCE(a))))))) NON_JOIN_TABLE(QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(EXPR("
         "COLUMN_REFERENCE(b)))))))))"},
        {"t1 JOIN t2 ON l", "QUERY_EXPRESSION(JOIN(NON_JOIN_TABLE(t1) NON_JOIN_TABLE(t2) ON(l)))"},
    };
    for (const Case& c : cases) EXPECT_EQ(Statement(c.text), c.expected) << c.text;
}

// Each item has a SELECT_ELEM_LIST of its own, with the alias as last child and no trace of AS.
// String literals in a row join into one, so 'x' 'y' gives the alias xy. Stars and NULL stand
// there without the EXPR that other values get, and a qualified name is one COLUMN_REFERENCE with
// two children.
TEST(QueryExpression, ReadsSelectListsWithAliasesStarsAndInto) {
    const Case cases[] = {
        {"SELECT *", "QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(*))))"},
        {"SELECT a b, c AS 'x' 'y' FROM t",
         "QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(EXPR(COLUMN_REFERENCE(a)) b) "
         "SELECT_ELEM_LIST(EXPR(COLUMN_REFERENCE(c)) CONST_STR:xy)) FROM(NON_JOIN_TABLE(t))))"},
        {"SELECT t.*, t.**, t.c",
         "QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(t *) SELECT_ELEM_LIST(t **) "
         "SELECT_ELEM_LIST(EXPR(COLUMN_REFERENCE(t c))))))"},
        {"SELECT NULL AS n", "QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(NULL n))))"},
        {"SELECT DISTINCT a INTO x, y FROM t",
         "QUERY_EXPRESSION(SELECT(DISTINCT SELECT_LIST(SELECT_ELEM_LIST(EXPR(COLUMN_REFERENCE(a)))) INTO "
         "VARIABLE_NAME_LIST(x y) FROM(NON_JOIN_TABLE(t))))"},
    };
    for (const Case& c : cases) EXPECT_EQ(Statement(c.text), c.expected) << c.text;
}

// The join built so far becomes the first child of the next one, so in the first case the NATURAL
// LEFT join lies inside the RIGHT join. NATURAL, LEFT and RIGHT are written before the joined
// table but come behind USING or ON in the tree, and OUTER leaves nothing. A PIVOT also adds a
// PIVOT_FLAG as last child of the SELECT.
TEST(QueryExpression, BuildsJoinsToTheLeftWithTheirMarksLast) {
    const Case cases[] = {
        {"SELECT * FROM a NATURAL LEFT OUTER JOIN b AS c USING (k) RIGHT JOIN (TABLE d) e ON a.k = e.k",
         "QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(*)) FROM(JOIN(JOIN(NON_JOIN_TABLE(a) "
         "NON_JOIN_TABLE(b c) USING(COLUMN_NAME_LIST(k)) NATURAL LEFT) NON_JOIN_TABLE(QUERY_EXPRESSION(TABLE(d)) e) "
         "ON(SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(PRED_BOOL_TEST(COMPARE(= "
         "ROW_EXPR(EXPR(COLUMN_REFERENCE(a k))) ROW_EXPR(EXPR(COLUMN_REFERENCE(e k))))))))) RIGHT))))"},
        {"SELECT * FROM a, b WHERE a GROUP BY c, t.d HAVING e",
         "QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(*)) FROM(NON_JOIN_TABLE(a) NON_JOIN_TABLE(b)) "
         "WHERE(SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(PRED_BOOL_TEST(EXPR(COLUMN_REFERENCE(a))))))) "
         "GROUP(COLUMN_REFERENCE(c) COLUMN_REFERENCE(t d)) "
         "HAVING(SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(PRED_BOOL_TEST(EXPR(COLUMN_REFERENCE(e)))))))))"},
        {"SELECT * FROM t PIVOT (sum(a) FOR b IN (c, d)) AS p",
         "QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(*)) FROM(PIVOT(NON_JOIN_TABLE(t) "
         "sum(EXPR(COLUMN_REFERENCE(a))) b COLUMN_NAME_LIST(c d) p)) PIVOT_FLAG))"},
    };
    for (const Case& c : cases) EXPECT_EQ(Statement(c.text), c.expected) << c.text;
}

// ORDER and LIMIT are siblings of QUERY_EXPRESSION, not children; under WITH they stay siblings,
// one level lower. FIRST may also be a quoted name in any case. The two spellings of LIMIT differ
// in the tree: `5 OFFSET 10` keeps its OFFSET, `5, 10` gives just the two numbers.
TEST(QueryExpression, PutsOrderByAndLimitOnlyAtTheEnd) {
    const Case cases[] = {
        {"TABLE t ORDER BY a DESC NULLS FIRST, 2 NULLS LAST, b NULLS \"First\" LIMIT 5 OFFSET 10",
         "QUERY_EXPRESSION(TABLE(t)) ORDER(COLUMN_REFERENCE(a) DESC NULLS_ORDER_FIRST 2 last COLUMN_REFERENCE(b) "
         "NULLS_ORDER_FIRST) LIMIT(5 OFFSET 10)"},
        {"TABLE t LIMIT 5, 10", "QUERY_EXPRESSION(TABLE(t)) LIMIT(5 10)"},
        {"WITH q (a) AS (SELECT 1) TABLE q ORDER BY a",
         "WITH(q COLUMN_NAME_LIST(a) QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(EXPR(CONST_UINT:1))))) "
         "QUERY_EXPRESSION(TABLE(q)) ORDER(COLUMN_REFERENCE(a)))"},
    };
    for (const Case& c : cases) EXPECT_EQ(Statement(c.text), c.expected) << c.text;
}

// The column shows how far the text could still have been right. A lone name may begin a join, so
// `t` fails only behind it, at column 2. ORDER BY takes columns and positions, not expressions, so
// `a + 1` fails at the plus. In parentheses an ORDER BY is refused, and the failure is reported at
// the opening parenthesis.
TEST(QueryExpression, RefusesMisplacedClausesAndLoneTableNames) {
    const Case cases[] = {
        {"t", "error: line 1:2: the statement ends too early"},
        {"TABLE a UNION t", "error: line 1:16: the statement ends too early"},
        {"SELECT 1 WHERE a", "error: line 1:10: unexpected token: WHERE"},
        {"SELECT * x", "error: line 1:10: unexpected token: x"},
        {"SELECT (TABLE t ORDER BY a)", "error: line 1:8: unexpected token: ("},
        {"TABLE t LIMIT 1 ORDER BY a", "error: line 1:17: unexpected token: ORDER"},
        {"WITH q AS (SELECT 1) TABLE q", "error: line 1:8: expecting '(', found 'AS'"},
        {"SELECT * FROM t ORDER BY a + 1", "error: line 1:28: unexpected token: +"},
        {"SELECT * FROM t NULLS FIRST", "error: line 1:17: unexpected token: NULLS"},
        {"TABLE t ORDER BY a NULLS middle", "error: line 1:26: expecting \"first\" or \"last\", found 'middle'"},
        {"TABLE t ORDER BY a NULLS ASC", "error: line 1:26: expecting \"first\" or \"last\", found 'ASC'"},
        {"TABLE t ORDER BY a NULLS, b", "error: line 1:25: expecting \"first\" or \"last\", found ','"},
    };
    for (const Case& c : cases) EXPECT_EQ(Statement(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kor::ksql::test
