// Search conditions and row values, read alone as a formula is.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "sql/parser/parser_fixture.h"

namespace kor::ksql::test {
namespace {

// The four levels above every predicate.
std::string Levels(const std::string& test) {
    // The argument lands directly inside PRED_BOOL_TEST, so a truth test is written by adding its
    // words to it: `(a = 1) IS NOT FALSE` is Levels(Levels(...) + " IS NOT FALSE"), the inner call
    // being the condition in parentheses. The chain holds one term with one factor, so it cannot
    // describe OR, AND or a leading NOT.
    return "SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(PRED_BOOL_TEST(" + test + "))))";
}

// Comparisons, BETWEEN and IN keep even a single value in a ROW_EXPR. LIKE and REGEXP take a plain
// EXPR, so their rows spell the operand out instead of using this string.
const std::string a = "ROW_EXPR(EXPR(COLUMN_REFERENCE(a)))";
const std::string one = "ROW_EXPR(EXPR(CONST_UINT:1))";
// The parentheses a predicate needs around its subquery leave no node. A second pair does: `a IN
// ((SELECT b))` wraps this tree in an EXPR, as a list of one value.
const std::string query = "QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(EXPR(COLUMN_REFERENCE(b))))))";

TEST(SearchCondition, GivesEachPredicateItsTree) {
    // Some rows pin differences that are easy to lose: FALSE stands bare where TRUE becomes an
    // EXPR, NOT comes after the left operand in the tree, and `(a)` in an IN list gives a second
    // EXPR where `(1, NULL)` gives a ROW_ELEM_LIST.
    const std::pair<std::string, std::string> cases[] = {
        {"a = 1", Levels("COMPARE(= " + a + " " + one + ")")},
        {"a *=* 1", Levels("COMPARE(*=* " + a + " " + one + ")")},
        {"a = ANY (SELECT b)", Levels("COMPARE(= " + a + " ANY " + query + ")")},
        {"a IS NULL", Levels("NULL(" + a + ")")},
        {"a IS NOT NULL", Levels("NULL(" + a + " NOT)")},
        {"a NOT BETWEEN 1 AND 1", Levels("BETWEEN(" + a + " NOT " + one + " " + one + ")")},
        {"a IN (SELECT b)", Levels("IN(" + a + " IN_PREDICATE(" + query + "))")},
        {"a IN ((SELECT b))", Levels("IN(" + a + " IN_PREDICATE(EXPR(" + query + ")))")},
        {"a NOT IN (1, a)", Levels("IN(" + a + " NOT IN_PREDICATE(EXPR(CONST_UINT:1) EXPR(COLUMN_REFERENCE(a))))")},
        {"(a, 1) IN ((1, NULL), (a))",
         Levels("IN(ROW_EXPR(ROW_ELEM_LIST(EXPR(COLUMN_REFERENCE(a)) EXPR(CONST_UINT:1))) "
                "IN_PREDICATE(ROW_EXPR(ROW_ELEM_LIST(EXPR(CONST_UINT:1) NULL)) EXPR(EXPR(COLUMN_REFERENCE(a)))))")},
        {"a MATCH UNIQUE PARTIAL (SELECT b)", Levels("MATCH(" + a + " UNIQUE PARTIAL " + query + ")")},
        {"a OVERLAPS 1", Levels("OVERLAPS(" + a + " " + one + ")")},
        {"EXISTS (SELECT b)", Levels("EXISTS(" + query + ")")},
        {"FALSE", Levels("FALSE")},
        {"TRUE", Levels("EXPR(TRUE)")},
        {"a", Levels("EXPR(COLUMN_REFERENCE(a))")},
        {"a NOT LIKE 'p' ESCAPE '!'",
         Levels("LIKE(EXPR(COLUMN_REFERENCE(a)) NOT EXPR(CONST_STR:p) EXPR(CONST_STR:!))")},
        {"a REGEXP 'p'", Levels("REGEX(EXPR(COLUMN_REFERENCE(a)) EXPR(CONST_STR:p))")},
        {"(a = 1) IS NOT FALSE", Levels(Levels("COMPARE(= " + a + " " + one + ")") + " IS NOT FALSE")},
        {"(1, NULL) = (a, DEFAULT)", Levels("COMPARE(= ROW_EXPR(ROW_ELEM_LIST(EXPR(CONST_UINT:1) NULL)) "
                                            "ROW_EXPR(ROW_ELEM_LIST(EXPR(COLUMN_REFERENCE(a)) DEFAULT)))")},
        {"(NULL) IS NULL", Levels("NULL(ROW_EXPR(NULL))")},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Condition(text), expected) << text;
}

// OR adds a PRED_BOOL_TERM, AND adds a PRED_BOOL_FACTOR to the current term, and NOT is the first
// child of the factor it negates. The first text therefore has two terms, one with a single factor
// and one with two, and its NOT covers just the first of those two.
TEST(SearchCondition, BindsOrLooserThanAndAndNotTighter) {
    const std::string test = "PRED_BOOL_TEST(COMPARE(= " + a + " " + one + "))";
    EXPECT_EQ(Condition("a = 1 OR NOT a = 1 AND a = 1"), "SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(" + test +
                                                             ")) PRED_BOOL_TERM(PRED_BOOL_FACTOR(NOT " + test +
                                                             ") PRED_BOOL_FACTOR(" + test + ")))");
    // The first AND belongs to BETWEEN, the second joins two factors.
    EXPECT_EQ(Condition("a BETWEEN 1 AND 1 AND a = 1"),
              "SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(PRED_BOOL_TEST(BETWEEN(" + a + " " + one + " " + one +
                  "))) PRED_BOOL_FACTOR(" + test + ")))");
}

// A constant, a marker or a qualified column before the predicate's keyword or operator, also
// where the token after the operand does not settle the kind of predicate (a link path, strings
// that join, NOT before a word of neither kind).
TEST(SearchCondition, ReadsEveryKindOfOperandBeforeEveryKindOfPredicate) {
    const std::string ta = "ROW_EXPR(EXPR(COLUMN_REFERENCE(t a)))";
    // Columns count from 1. `a NOT b` is refused at b, in column 7, and `t. = 1` at the dot, in
    // column 2, not at the = behind it.
    const std::pair<std::string, std::string> cases[] = {
        {"t.a >= 2.5", Levels("COMPARE(>= " + ta + " ROW_EXPR(EXPR(CONST_DOUBLE:2.5)))")},
        {"? <> 'x'", Levels("COMPARE(<> ROW_EXPR(EXPR(BINDING:1)) ROW_EXPR(EXPR(CONST_STR:x)))")},
        {"'x' 'y' = a", Levels("COMPARE(= ROW_EXPR(EXPR(CONST_STR:xy)) " + a + ")")},
        {"1 NOT IN (a)", Levels("IN(" + one + " NOT IN_PREDICATE(EXPR(COLUMN_REFERENCE(a))))")},
        {"t.a IS NULL", Levels("NULL(" + ta + ")")},
        {"'s' NOT REGEXP a", Levels("REGEX(EXPR(CONST_STR:s) NOT EXPR(COLUMN_REFERENCE(a)))")},
        {"t.a LIKE ?", Levels("LIKE(EXPR(COLUMN_REFERENCE(t a)) EXPR(BINDING:1))")},
        {"a -> b = 1", Levels("COMPARE(= ROW_EXPR(EXPR(COLUMN_REFERENCE(a -> b))) " + one + ")")},
        {"a NOT b", "error: line 1:7: unexpected token: b"},
        {"t. = 1", "error: line 1:2: unexpected token: ."},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Condition(text), expected) << text;
}

TEST(SearchCondition, LeavesWhatFollowsAStandAloneConditionUnread) {
    // Reading stops at the `)` without an error. A plain word in the same place is refused: see `a
    // = 1 b` in the next test.
    EXPECT_EQ(Condition("a = 1 ) b"), Levels("COMPARE(= " + a + " " + one + ")"));
}

TEST(SearchCondition, RefusesTruthTestsOfPlainValuesAndOtherWrongForms) {
    // IS TRUE needs a condition in front of it, and `(a)` in parentheses is still a value, so both
    // forms fail at TRUE. Word order counts as well: UNIQUE is taken before PARTIAL in the first
    // test, but not after FULL here.
    const Case cases[] = {
        {"a IS TRUE", "error: line 1:6: unexpected token: TRUE"},
        {"(a) IS TRUE", "error: line 1:8: unexpected token: TRUE"},
        {"a IS NOT TRUE", "error: line 1:10: expecting \"null\", found 'TRUE'"},
        {"NOT NOT a", "error: line 1:5: unexpected token: NOT"},
        {"a IN (1, NULL)",
         "error: line 1:10: NULL is no value here, so it is neither an operand nor an argument: "
         "CAST(NULL AS type) gives a NULL of that type, and IS NULL or IS NOT NULL tests for one"},
        {"a IN ()", "error: line 1:6: unexpected token: ("},
        {"a IN (VALUES 1)", "error: line 1:6: unexpected token: ("},
        {"a MATCH FULL UNIQUE (SELECT b)", "error: line 1:14: expecting '(', found 'UNIQUE'"},
        {"a BETWEEN 1 OR 2", "error: line 1:13: expecting \"and\", found 'OR'"},
        {"a = 1 b", "error: line 1:7: unexpected token: b"},
        {"(a + 1) * 2 > 5", "error: line 1:13: unexpected token: >"},
    };
    for (const Case& c : cases) EXPECT_EQ(Condition(c.text), c.expected) << c.text;
    // Inside parentheses the operand may go on.
    EXPECT_EQ(Condition("2 * (a + 1) > 5").substr(0, 16), "SEARCH_CONDITION");
}

TEST(RowValue, ReadsListsSingleValuesAndElements) {
    // `(1)` and a bare 2 give the same form of row; a list needs at least two elements to get its
    // ROW_ELEM_LIST. Words keep the case they were typed in, hence the lower-case null and
    // default.
    const Case cases[] = {
        {"VALUES (1, 2)",
         "VALUES(TABLE_VALUE_CONSTRUCTOR(ROW_EXPR(ROW_ELEM_LIST(EXPR(CONST_UINT:1) EXPR(CONST_UINT:2)))))"},
        {"VALUES (1), 2", "VALUES(TABLE_VALUE_CONSTRUCTOR(ROW_EXPR(EXPR(CONST_UINT:1)) ROW_EXPR(EXPR(CONST_UINT:2))))"},
        {"VALUES (null, default)", "VALUES(TABLE_VALUE_CONSTRUCTOR(ROW_EXPR(ROW_ELEM_LIST(null default))))"},
        {"VALUES (null)", "VALUES(TABLE_VALUE_CONSTRUCTOR(ROW_EXPR(null)))"},
        {"VALUES ((1, 2), 3)", "error: line 1:11: expecting ')', found ','"},
    };
    for (const Case& c : cases) {
        std::string tree = Statement(c.text);
        // Drops the 17 characters of "QUERY_EXPRESSION(" and the one parenthesis that closes it,
        // 18 in all. An error lacks the prefix and is compared whole.
        if (tree.rfind("QUERY_EXPRESSION(", 0) == 0) tree = tree.substr(17, tree.size() - 18);
        EXPECT_EQ(tree, c.expected) << c.text;
    }
}

}  // namespace
}  // namespace kor::ksql::test
