// Value expressions, their primaries and the literals, read through PRINT.
#include <gtest/gtest.h>

#include <string>

#include "sql/parser/parser_fixture.h"

namespace kor::ksql::test {
namespace {

// The tree of `expression` as PRINT reads it, without the "print" root.
std::string Expression(const std::string& expression) {
    // "PRINT " has 6 characters, so an expression starts in column 7, which is where many of the
    // errors below point.
    std::string tree = Statement("PRINT " + expression);
    if (tree.rfind("PRINT(", 0) != 0) return tree;
    // Cuts the 6 characters of "PRINT(" and the final parenthesis, 7 in all.
    return tree.substr(6, tree.size() - 7);
}

TEST(ValueExpression, BuildsOperatorChainsByPrecedenceAndFromTheLeft) {
    // Parentheses survive as a nested EXPR even around a single value, as in `(a) * c`. Chains of
    // one level lean left: `a - b - c` is (a - b) - c. Shifts bind more loosely than +, so `1 << 2
    // + 3` shifts by 5. A leading + leaves nothing, a leading - makes a node with one child.
    const Case cases[] = {
        {"a", "EXPR(COLUMN_REFERENCE(a))"},
        {"+5", "EXPR(CONST_UINT:5)"},
        {"- 5", "EXPR(-(CONST_UINT:5))"},
        {"-(-5)", "EXPR(-(EXPR(-(CONST_UINT:5))))"},
        {"a - b - c", "EXPR(-(-(COLUMN_REFERENCE(a) COLUMN_REFERENCE(b)) COLUMN_REFERENCE(c)))"},
        {"a * b + c * d",
         "EXPR(+(*(COLUMN_REFERENCE(a) COLUMN_REFERENCE(b)) *(COLUMN_REFERENCE(c) COLUMN_REFERENCE(d))))"},
        {"a || b + c", "EXPR(+(||(COLUMN_REFERENCE(a) COLUMN_REFERENCE(b)) COLUMN_REFERENCE(c)))"},
        {"1 << 2 + 3", "EXPR(<<(CONST_UINT:1 +(CONST_UINT:2 CONST_UINT:3)))"},
        {"8 >> 1 << 2", "EXPR(<<(>>(CONST_UINT:8 CONST_UINT:1) CONST_UINT:2))"},
        {"(a + b) * c", "EXPR(*(EXPR(+(COLUMN_REFERENCE(a) COLUMN_REFERENCE(b))) COLUMN_REFERENCE(c)))"},
        {"(a) * c", "EXPR(*(EXPR(COLUMN_REFERENCE(a)) COLUMN_REFERENCE(c)))"},
        {"a % 2 / 3", "EXPR(/(%(COLUMN_REFERENCE(a) CONST_UINT:2) CONST_UINT:3))"},
    };
    for (const Case& c : cases) EXPECT_EQ(Expression(c.text), c.expected) << c.text;
}

TEST(ValueExpression, KeepsTheTextOfEveryConstant) {
    // Neighbouring strings are joined, even across a comment, and a doubled quote inside one
    // string becomes a single quote. The content is not checked at this stage: `x'zz'` passes
    // although z is no hexadecimal digit. A named marker keeps its text, so `:03` does not turn
    // into 3.
    const Case cases[] = {
        {"12", "EXPR(CONST_UINT:12)"},
        {"1.5e3", "EXPR(CONST_DOUBLE:1.5e3)"},
        {"'ab' /* between */ 'cd'", "EXPR(CONST_STR:abcd)"},
        {"'ab''cd'", "EXPR(CONST_STR:ab'cd)"},
        {"''", "EXPR(CONST_STR:)"},
        {"x'4142'", "EXPR(CONST_STR_HEX:4142)"},
        {"X '41' '42'", "EXPR(CONST_STR_HEX:4142)"},
        {"x'zz'", "EXPR(CONST_STR_HEX:zz)"},
        {"date '2001-02-03'", "EXPR(CONST_DATE:2001-02-03)"},
        {"time '10:11'", "EXPR(CONST_TIME:10:11)"},
        {"datetime '2001-02-03 10:11'", "EXPR(CONST_DATETIME:2001-02-03 10:11)"},
        {"timestamp '2001-02-03 10:11'", "EXPR(CONST_TIMESTAMP:2001-02-03 10:11)"},
        {"true", "EXPR(true)"},
        {"USER", "EXPR(USER)"},
        {":03", "EXPR(BINDING:03)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Expression(c.text), c.expected) << c.text;
}

TEST(ValueExpression, ReadsColumnReferencesFunctionsAndSpecialForms) {
    // IF is no parent of its arguments: in `IF(a > 1, 2, 3) * 10` the * node has five children,
    // namely IF, the condition, 2, 3 and 10. A walk over operands has to allow for that. In the
    // other forms the joining words disappear and order alone gives the meaning; trim puts the
    // string before the characters to strip, the reverse of the written order.
    const Case cases[] = {
        {"t.c", "EXPR(COLUMN_REFERENCE(t c))"},
        {"c->l1->l2", "EXPR(COLUMN_REFERENCE(c -> l1 -> l2))"},
        {"t.c->l1", "EXPR(COLUMN_REFERENCE(t c l1))"},
        {"NEW.c", "EXPR(COLUMN_REFERENCE(NEW c))"},
        {"f()", "EXPR(FUNC(f))"},
        {"f (1, a)", "EXPR(FUNC(f EXPR(CONST_UINT:1) EXPR(COLUMN_REFERENCE(a))))"},
        {"Left(s, 2)", "EXPR(FUNC(Left EXPR(COLUMN_REFERENCE(s)) EXPR(CONST_UINT:2)))"},
        {"not(a)", "EXPR(FUNC(not EXPR(COLUMN_REFERENCE(a))))"},
        {"(select 1)", "EXPR(QUERY_EXPRESSION(select(SELECT_LIST(SELECT_ELEM_LIST(EXPR(CONST_UINT:1))))))"},
        {"CASE WHEN a = 1 THEN 'x' ELSE NULL END",
         "EXPR(CASE(WHEN(SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(PRED_BOOL_TEST(COMPARE(= "
         "ROW_EXPR(EXPR(COLUMN_REFERENCE(a))) ROW_EXPR(EXPR(CONST_UINT:1))))))) EXPR(CONST_STR:x)) NULL))"},
        {"CASE a WHEN 1 THEN 2 END",
         "EXPR(CASE(EXPR(COLUMN_REFERENCE(a)) WHEN(EXPR(CONST_UINT:1) EXPR(CONST_UINT:2))))"},
        {"COALESCE(a)", "EXPR(COALESCE(EXPR(COLUMN_REFERENCE(a))))"},
        {"nullif(a, 1)", "EXPR(nullif(EXPR(COLUMN_REFERENCE(a)) EXPR(CONST_UINT:1)))"},
        {"IF(a > 1, 2, 3) * 10",
         "EXPR(*(IF SEARCH_CONDITION(PRED_BOOL_TERM(PRED_BOOL_FACTOR(PRED_BOOL_TEST(COMPARE(> "
         "ROW_EXPR(EXPR(COLUMN_REFERENCE(a))) ROW_EXPR(EXPR(CONST_UINT:1))))))) EXPR(CONST_UINT:2) EXPR(CONST_UINT:3) "
         "CONST_UINT:10))"},
        {"CAST(NULL AS INTEGER)", "EXPR(CAST(NULL DATA_TYPE(#8)))"},
        {"count(*)", "EXPR(count(*))"},
        {"avg(all a) + count(distinct b)",
         "EXPR(+(avg(all EXPR(COLUMN_REFERENCE(a))) count(distinct EXPR(COLUMN_REFERENCE(b)))))"},
        {"corr(a, b)", "EXPR(corr(EXPR(COLUMN_REFERENCE(a)) EXPR(COLUMN_REFERENCE(b))))"},
        {"bit_or(a)", "EXPR(bit_or(EXPR(COLUMN_REFERENCE(a))))"},
        {"position('a' in s)", "EXPR(position(EXPR(CONST_STR:a) EXPR(COLUMN_REFERENCE(s))))"},
        {"substring(s from 2 for 3)",
         "EXPR(substring(EXPR(COLUMN_REFERENCE(s)) EXPR(CONST_UINT:2) EXPR(CONST_UINT:3)))"},
        {"upper(s)", "EXPR(upper(EXPR(COLUMN_REFERENCE(s))))"},
        {"trim(s)", "EXPR(trim(TRIM_ARGS(EXPR(COLUMN_REFERENCE(s)))))"},
        {"trim(leading 'x' from s)", "EXPR(trim(leading TRIM_ARGS(EXPR(COLUMN_REFERENCE(s)) EXPR(CONST_STR:x))))"},
    };
    for (const Case& c : cases) EXPECT_EQ(Expression(c.text), c.expected) << c.text;
}

TEST(ValueExpression, RefusesWhatBeginsNoPrimary) {
    // Several of these words are accepted elsewhere: current_date as a column's DEFAULT, Left when
    // a parenthesis follows. A sign takes no second sign, so `- - 5` fails where `-(-5)` is read.
    // A column has at most one qualifier, which puts the error for `a.b.c` at its second dot, in
    // column 10.
    const Case cases[] = {
        {"- - 5", "error: line 1:9: unexpected token: -"},
        {"a + null",
         "error: line 1:11: NULL is no value here, so it is neither an operand nor an argument: "
         "CAST(NULL AS type) gives a NULL of that type, and IS NULL or IS NOT NULL tests for one"},
        {"current_date", "error: line 1:7: unexpected token: current_date"},
        {"left", "error: line 1:7: unexpected token: left"},
        {"a.b.c", "error: line 1:10: expecting the end of the statement, found '.'"},
        {"new c", "error: line 1:11: expecting '.', found 'c'"},
        {"f(,1)", "error: line 1:9: unexpected token: ,"},
        {"()", "error: line 1:7: unexpected token: ("},
        {"CASE END", "error: line 1:12: unexpected token: END"},
        {"CASE WHEN a = 1 THEN 2 3 END", "error: line 1:30: unexpected token: 3"},
        {"IF(a > 1, 2)", "error: line 1:18: expecting ',', found ')'"},
        {"distinct a", "error: line 1:7: unexpected token: distinct"},
        {"TRIM(BOTH FROM s)", "error: line 1:17: unexpected token: FROM"},
        {"{", "error: line 1:7: unexpected token: {"},
    };
    for (const Case& c : cases) EXPECT_EQ(Statement(std::string("PRINT ") + c.text), c.expected) << c.text;
}

// Where a typed NULL would be taken, the refusal of a bare one says how to write it; where
// none would, as for a property's value, the plain message stays.
TEST(ValueExpression, TellsHowToWriteANullWhereAnOperandIsRefused) {
    const std::string typed =
        "NULL is no value here, so it is neither an operand nor an argument: CAST(NULL AS type) gives a NULL of "
        "that type, and IS NULL or IS NOT NULL tests for one";
    const std::string plain = "unexpected token: NULL";
    // The place is kept apart from the message so that rows can share the two long texts. The
    // message members are references to the strings above, which live as long as the array does.
    const struct {
        const char* text;
        const char* place;
        const std::string& message;
    } cases[] = {
        {"SELECT 1 + NULL", "1:12", typed},
        {"SELECT a * NULL - 1 FROM t", "1:12", typed},
        {"SELECT abs(NULL), 2", "1:12", typed},
        {"SELECT COALESCE(NULL, a) FROM t", "1:17", typed},
        {"CALL p(1, NULL)", "1:11", typed},
        {"INSERT INTO t VALUES (-NULL)", "1:24", typed},
        {"SET PROPERTY p TO NULL", "1:19", plain},
        {"SET PROPERTY p, q TO 1, NULL", "1:25", plain},
        {"SELECT a FROM t ORDER BY NULL", "1:26", plain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Statement(c.text), std::string("error: line ") + c.place + ": " + c.message) << c.text;
}

TEST(ParameterMarker, NumbersQuestionMarksPerStatementAndKeepsNamedOnes) {
    // Question marks are counted on their own: the first is 1, and the second is 2 although `:1`
    // stands between them, so a `?` and a `:1` can end up with the same BINDING:1. The count
    // starts again after the semicolon, and the trees of two statements are parted by a line
    // break.
    EXPECT_EQ(Parse("PRINT ? + :1 + ?; PRINT ?"),
              "PRINT(EXPR(+(+(BINDING:1 BINDING:1) BINDING:2)))\nPRINT(EXPR(BINDING:1))");
}

}  // namespace
}  // namespace kor::ksql::test

namespace kor::ksql::test {
namespace {

TEST(XmlFunction, GivesElementsForestsAndAggregatesTheirItems) {
    // Items stand in these functions without the EXPR that ordinary arguments get; `UPPER(b)`
    // still wraps its own. An alias is no child of its value but the node after it, so `a AS n, b`
    // reads as value, name, value. In XMLAGG the ordering follows in the same flat way, and a
    // column's number stays a bare 2.
    const Case cases[] = {
        {"PRINT XMLELEMENT(name e)", "PRINT(EXPR(XMLELEMENT(e)))"},
        {"PRINT XMLELEMENT(name e, XMLATTRIBUTES(a AS n, b), c, 'x')",
         "PRINT(EXPR(XMLELEMENT(e XMLATTRIBUTES(COLUMN_REFERENCE(a) n COLUMN_REFERENCE(b)) COLUMN_REFERENCE(c) "
         "CONST_STR:x)))"},
        {"PRINT XMLFOREST(a AS n, UPPER(b)) || 'z'",
         "PRINT(EXPR(||(XMLFOREST(COLUMN_REFERENCE(a) n UPPER(EXPR(COLUMN_REFERENCE(b)))) CONST_STR:z)))"},
        {"SELECT XMLAGG(a ORDER BY b DESC, 2) FROM t",
         "QUERY_EXPRESSION(SELECT(SELECT_LIST(SELECT_ELEM_LIST(EXPR(XMLAGG(COLUMN_REFERENCE(a) ORDER BY "
         "COLUMN_REFERENCE(b) DESC 2)))) FROM(NON_JOIN_TABLE(t))))"},
        {"PRINT XMLAGG((a + b))", "PRINT(EXPR(XMLAGG(EXPR(+(COLUMN_REFERENCE(a) COLUMN_REFERENCE(b))))))"},
        {"PRINT XMLAGG(XMLFOREST(a))", "PRINT(EXPR(XMLAGG(XMLFOREST(COLUMN_REFERENCE(a)))))"},
    };
    for (const Case& c : cases) EXPECT_EQ(Statement(c.text), c.expected) << c.text;
}

TEST(XmlFunction, RefusesWrongForms) {
    // The word name is matched in lower case alone, unlike the keywords elsewhere. XMLATTRIBUTES
    // has its place directly after the element's name, so it is refused once b has been read.
    // XMLFOREST takes `UPPER(b)` in the test above, but XMLAGG does not take a function of that
    // kind.
    const Case cases[] = {
        {"PRINT XMLELEMENT(NAME e)", "error: line 1:18: expecting \"name\" in lower case, found 'NAME'"},
        {"PRINT XMLELEMENT(tag e)", "error: line 1:18: expecting \"name\" in lower case, found 'tag'"},
        {"PRINT XMLELEMENT(name e, b, XMLATTRIBUTES(a))", "error: line 1:29: unexpected token: XMLATTRIBUTES"},
        {"PRINT XMLFOREST(a n)", "error: line 1:19: unexpected token: n"},
        {"PRINT XMLFOREST(a AS)", "error: line 1:21: unexpected token: )"},
        {"PRINT XMLFOREST()", "error: line 1:17: unexpected token: )"},
        {"PRINT XMLAGG(UPPER(a))", "error: line 1:14: unexpected token: UPPER"},
        {"SELECT a, CURRENT_DATE FROM t", "error: line 1:11: unexpected token: CURRENT_DATE"},
    };
    for (const Case& c : cases) EXPECT_EQ(Statement(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kor::ksql::test
