/*
 * Parses SQL text, walks the syntax tree into expression nodes and evaluates these without any
 * table. In the fixture, Parse gives the tree, Condition or Value walks it, and Prepared readies
 * the nodes in the environment, after which Text, Number and Truth read the result. Some tests
 * stop after the walk, to look at node classes, names or dumps, or to show that a form is refused
 * that early. The WalkerFrame tests leave the parser out and hand the walker trees built node by
 * node, some of which no statement could produce.
 */
#include <gtest/gtest.h>

#include <antlr/ASTFactory.hpp>
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>

#include <clocale>
#include <limits>
#include <string>

#include "expressions/date_constants.h"
#include "expressions/environment/environment.h"
#include "expressions/fields/field_desc.h"
#include "expressions/functions/cast/cast_node.h"
#include "expressions/support/memory_stream.h"
#include "kshared/values/value_factory.h"
#include "search/plan/leaf_operands.h"
#include "sql/expressions/literals.h"
#include "sql/expressions/row_predicates.h"
#include "sql/expressions/sql_compilers.h"
#include "sql/expressions/sql_names.h"
#include "sql/expressions/subqueries.h"
#include "sql/parser/sql_parser.h"
#include "sql/walker/KSQL_TreeParser.hpp"
#include "support/code_of.h"

namespace kor::ksql {
namespace {

using test::CodeOf;
using Tokens = KSQL_TreeParserTokenTypes;

// Walks SQL conditions and values as a statement's WHERE would reach the walker, and reads
// the constant results without any table.
class ExpressionWalk : public testing::Test {
protected:
    antlr::RefAST Parse(const std::string& text) { return parser.ParseCondition(text); }

    smart_ptr<I_ENode> Condition(const std::string& text) {
        // The same walker serves each walk of a test, so its depth count is set back to 0,
        // whatever an earlier walk, perhaps ended by an exception, left in it.
        walker.mDepth = 0;
        return walker.search_condition(Parse(text));
    }

    // The value of a text that is one value expression.
    smart_ptr<I_ENode> Value(const std::string& text) {
        // The parser reads every text as a condition, so the value's tree has to be taken out of
        // it first. A null tree means that the text was not a lone value.
        const antlr::RefAST value = LoneValueOf(Parse(text));
        EXPECT_TRUE(value) << text;
        walker.mDepth = 0;
        return walker.value_expression(value);
    }

    // The tree prepared in the fixture's environment: the node to use in its place.
    smart_ptr<I_ENode> Prepared(smart_ptr<I_ENode> node) {
        // Prepare returns null when the node stays as it is, and otherwise a node to use instead.
        // Results must be read from the node returned here, not from the one passed in.
        if (smart_ptr<I_ENode> replacement = node->Prepare(&env)) return replacement;
        return node;
    }

    // "NULL", or the value's text.
    std::string Text(const std::string& text) {
        const smart_ptr<I_ENode> node = Prepared(Value(text));
        // An empty optional is SQL NULL. It becomes the text "NULL", which a string literal of
        // that spelling would also give.
        const std::optional<String> result = node->get_String(0, kNoLengthLimit);
        return result ? result->toUTF8() : "NULL";
    }

    // Gives no sign of NULL, so use it only where the result is known to be a number; Text and
    // Truth do show NULL.
    i64 Number(const std::string& text) { return Prepared(Value(text))->get_LLong(0); }

    // 1 TRUE, 0 FALSE, -1 UNKNOWN.
    int Truth(const std::string& text) {
        const smart_ptr<I_ENode> node = Prepared(Condition(text));
        // The value is read before IsNull is asked, because IsNull tells about the latest
        // evaluation.
        const i32 value = node->get_Long(0);
        return node->IsNull() ? -1 : (value != 0 ? 1 : 0);
    }

    // The first node of `type` in the tree, depth first.
    static antlr::RefAST Find(const antlr::RefAST& tree, int type) {
        // A node is tested before its children, and its children before its next sibling. The
        // siblings after the starting node are searched too, and a null tree ends the recursion.
        for (antlr::RefAST node = tree; node; node = node->getNextSibling()) {
            if (node->getType() == type) return node;
            if (antlr::RefAST inner = Find(node->getFirstChild(), type)) return inner;
        }
        return nullptr;
    }

    SqlParser parser;
    KSQL_TreeParser walker;
    // Holds no bound values until a test sets them. Each test gets a fresh fixture, so changes to
    // the environment or to the walker's trigger settings do not reach the next test.
    Environment env{nullptr, nullptr};
};

TEST_F(ExpressionWalk, LiteralsKeepTheirWrittenValues) {
    EXPECT_EQ(Text("'it''s'"), "it's");
    EXPECT_EQ(Number("010"), 10);  // digits are decimal, also after a leading zero
    EXPECT_EQ(Number("09"), 9);
    // The largest and the smallest i64. The digits of the smallest are one more than the largest
    // can hold, so it comes out right only if sign and digits are taken together.
    EXPECT_EQ(Number("9223372036854775807"), std::numeric_limits<i64>::max());
    EXPECT_EQ(Number("-9223372036854775808"), std::numeric_limits<i64>::min());
    EXPECT_EQ(Value("1.5")->get_Double(0), 1.5);
    EXPECT_EQ(Value("1e3")->get_Double(0), 1000.0);
    EXPECT_EQ(Number("true"), 1);
    EXPECT_EQ(Number("unknown"), 0);  // UNKNOWN as a value is the integer 0, not NULL
    // This is 2 to the power of 64, one more than an unsigned 64-bit number can hold.
    EXPECT_EQ(CodeOf([&] { Value("18446744073709551616"); }), 0x22023u);
    // A real beyond a double's range is refused; one below it is 0 or subnormal.
    EXPECT_EQ(CodeOf([&] { Value("1.5e400"); }), 0x22023u);
    EXPECT_EQ(CodeOf([&] { Value("1e99999"); }), 0x22023u);
    EXPECT_EQ(Value("1e-400")->get_Double(0), 0.0);
    EXPECT_EQ(Value("1e-99999")->get_Double(0), 0.0);
    // This lies below the smallest normal double, about 2.2e-308, but above the smallest
    // subnormal, so it must not become 0.
    EXPECT_EQ(Value("2e-310")->get_Double(0), 2e-310);
    EXPECT_EQ(Value("1.7976931348623157e308")->get_Double(0), std::numeric_limits<double>::max());
    // Hexadecimal strings parse, but the walker refuses them with the code it also gives other
    // unsupported forms.
    EXPECT_EQ(CodeOf([&] { Value("x'00ff'"); }), 0x0A000u);
}

TEST_F(ExpressionWalk, RealsReadAPointWhateverTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the text that the pointer
    // refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // scripts/deps.sh makes this locale, whose decimal point is a comma.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing";
    // The locale belongs to the whole process, so it is put back before the result is checked. A
    // reader that followed the locale would stop at the point and give 2.
    const double value = Value("2.25")->get_Double(0);
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(value, 2.25);
}

TEST_F(ExpressionWalk, IntegerLiteralReader) {
    // Reading stops at the first character that does not fit: "12abc" gives 12 and "0x1F" gives 0.
    // The word true counts as 1 in any case, even with more text after it. The last number is the
    // largest unsigned 64-bit value, which is accepted and has the bits of -1.
    struct Case {
        const char* text;
        bool read;
        i64 value;
    } const cases[] = {
        {"42", true, 42},   {"010", true, 10},   {"-7", true, -7},   {"0x1F", true, 0},
        {"TrUeX", true, 1}, {"12abc", true, 12}, {"abc", false, 99}, {"18446744073709551615", true, -1},
    };
    for (const Case& c : cases) {
        // Starts at 99 so that "abc" shows that a text which can't be read leaves the output
        // alone.
        i64 value = 99;
        EXPECT_EQ(ParseInt64Literal(c.text, &value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    i64 value = 0;
    // Negative numbers have a tighter limit than positive ones: anything below the smallest i64 is
    // refused, whereas positive digits may run up to the unsigned maximum.
    EXPECT_EQ(CodeOf([&] { ParseInt64Literal("-18446744073709551616", &value); }), 0x22023u);
    EXPECT_EQ(CodeOf([&] { ParseInt64Literal("-9223372036854775809", &value); }), 0x22023u);
    EXPECT_TRUE(ParseInt64Literal("-9223372036854775808", &value));
    EXPECT_EQ(value, std::numeric_limits<i64>::min());
}

TEST_F(ExpressionWalk, OperatorsFollowTheTreesPrecedence) {
    EXPECT_EQ(Number("1 + 2 * 3"), 7);
    EXPECT_EQ(Number("(1 + 2) * 3"), 9);
    // Subtraction groups from the left: (10 - 4) - 3 is 3, while 10 - (4 - 3) would be 9.
    EXPECT_EQ(Number("10 - 4 - 3"), 3);
    // The minus belongs to the 5 alone; taken over the whole sum it would give -7.
    EXPECT_EQ(Number("-5 + 2"), -3);
    EXPECT_EQ(Number("17 % 5"), 2);
    // Read as 1 << (2 + 2). Had the shift come first, the result would be 4 + 2 = 6.
    EXPECT_EQ(Number("1 << 2 + 2"), 16);  // shifts bind loosest
    EXPECT_EQ(Text("'ab' || 'cd'"), "abcd");
}

TEST_F(ExpressionWalk, FunctionsAreFoundByNameInAnyCase) {
    EXPECT_EQ(Number("ABS(-3) + abs(2)"), 5);
    // Positions count from 1, so 'c' is at 3 and the sum is 4 + 3.
    EXPECT_EQ(Number("char_length('abcd') + position('c' in 'abcd')"), 7);
    EXPECT_EQ(Text("upper(trim('  ab '))"), "AB");
    EXPECT_EQ(Text("trim(leading 'x' from 'xxaxx')"), "axx");
    EXPECT_EQ(Text("substring('abcdef' from 3)"), "cdef");
    EXPECT_EQ(Text("substring('abcdef' from 2 for 3)"), "bcd");
    // Only the walk runs here, so an unknown function is refused before anything is prepared.
    EXPECT_EQ(CodeOf([&] { Value("no_such_function(1)"); }), 0x9050Eu);
}

TEST_F(ExpressionWalk, ConditionalForms) {
    EXPECT_EQ(Text("case 2 when 1 then 'a' when 2 then 'b' else 'c' end"), "b");
    // No branch matches and there is no ELSE, so the result is NULL.
    EXPECT_EQ(Text("case 5 when 1 then 'a' end"), "NULL");
    EXPECT_EQ(Text("case when 1 > 2 then 'a' when 2 > 1 then 'b' end"), "b");
    // NULLIF of two equal values gives NULL; the tests below use nullif(1, 1) as a NULL that comes
    // from an expression.
    EXPECT_EQ(Text("nullif(1, 1)"), "NULL");
    EXPECT_EQ(Number("coalesce(nullif(1, 1), 3)"), 3);
    EXPECT_EQ(Text("if(1 = 2, 'x', 'y')"), "y");
    EXPECT_EQ(Number("1 + if(1 = 1, 10, 20)"), 11);  // IF as an operand: four siblings
}

TEST_F(ExpressionWalk, CastConvertsToTheNamedType) {
    EXPECT_EQ(Number("cast('12' as integer) + 1"), 13);
    // The text of the number is cut to the length of the type, which leaves the first three
    // digits.
    EXPECT_EQ(Text("cast(12345 as char(3))"), "123");
    EXPECT_EQ(Text("cast(null as integer)"), "NULL");
    EXPECT_EQ(CodeOf([&] { Value("cast('a' as blob)"); }), 0x0A000u);
    EXPECT_EQ(CodeOf([&] { Value("cast(1 as decimal(5, 2))"); }), 0x0A000u);
    const smart_ptr<I_ENode> byte = Value("cast(7 as tinyint)");  // BYTE's code equals the end-of-list type
    // The cast is made to a reference, so a node of another class throws instead of giving a null
    // pointer.
    EXPECT_EQ(dynamic_cast<ENode_Func_Cast&>(*byte).get_TargetType(), kTypeByte);
}

TEST_F(ExpressionWalk, TypeNumbersAreReadWhole) {
    // data_type is called on the type's own subtree, which Find picks out of the parsed cast, so
    // the definition can be read without building the cast node.
    const smart_ptr<ENode_TypeDef> varchar =
        walker.data_type(Find(Parse("cast(1 as varchar(70000))"), Tokens::DATA_TYPE));
    EXPECT_EQ(varchar->type, kTypeVarChar);
    // 70000 does not fit in 16 bits, so this would catch a length that had been cut to that size.
    EXPECT_EQ(varchar->length, 70000u);
    const smart_ptr<ENode_TypeDef> numeric =
        walker.data_type(Find(Parse("cast(1 as numeric(70000, 3))"), Tokens::DATA_TYPE));
    // A precision that is too large stops at 65535; cutting 70000 to 16 bits would give 4464.
    // ReadLengthNumber below stops in the same way, at the largest signed 32-bit number.
    EXPECT_EQ(numeric->precision, 65535);
    EXPECT_EQ(numeric->scale, 3);
    EXPECT_EQ(ReadLengthNumber("99999999999"), 2147483647u);
}

TEST_F(ExpressionWalk, SearchConditionsUseThreeValuedLogic) {
    // A comparison with nullif(1, 1) is UNKNOWN and reads as -1. The IS tests turn it into a plain
    // answer: UNKNOWN is not TRUE, so "is not true" holds for it and gives 1.
    struct Case {
        const char* text;
        int truth;
    } const cases[] = {
        {"1 = 1 and 2 > 1", 1},
        {"1 = 2 or 2 <> 2 or 3 >= 3", 1},
        {"1 = 1 or 2 = 3 or 3 = 4", 1},    // only the first operand holds
        {"1 = 2 and 2 = 2 and 3 = 3", 0},  // only the first operand fails
        {"not 1 = 1", 0},
        {"nullif(1, 1) = 1", -1},
        {"(nullif(1, 1) = 1) is unknown", 1},
        {"(nullif(1, 1) = 1) is not unknown", 0},  // IS NOT is the opposite of IS
        {"(1 = 1) is not unknown", 1},
        {"(nullif(1, 1) = 1) is not true", 1},
        {"(1 = 2) is not false", 0},
        {"3 between 1 and 5", 1},
        {"3 not between 4 and 5", 1},
        {"2 in (1, 2, 3)", 1},
        {"'abc' like 'a%'", 1},
        {"'abc' not like 'b%'", 1},
        {"null is null", 1},
        {"1 is not null", 1},
        {"false", 0},
        {"2", 1},  // a value as a condition
    };
    for (const Case& c : cases) EXPECT_EQ(Truth(c.text), c.truth) << c.text;
}

TEST_F(ExpressionWalk, RowsCompareLeftToRight) {
    // For an ordering the first pair that differs decides: (1, 9) < (2, 0) holds because 1 < 2,
    // and 9 and 0 no longer matter. A NULL met before such a pair leaves the ordering open. IS
    // NULL needs every element to be NULL and IS NOT NULL needs none to be, so (1, null) fails
    // both.
    struct Case {
        const char* text;
        int truth;
    } const cases[] = {
        {"(1, 2) = (1, 2)", 1},
        {"(1, 2) <> (1, 2)", 0},
        {"(1, 2) < (1, 3)", 1},
        {"(1, 9) < (2, 0)", 1},
        {"(2, 0) >= (1, 9)", 1},
        {"(1, 2) <= (1, 2)", 1},
        {"(1, 2) > (1, 2)", 0},
        {"(1, nullif(1, 1)) = (2, 3)", 0},
        // a pair known to differ decides = and <> past a NULL; without one, the NULL leaves them open
        {"(nullif(1, 1), 1) = (2, 3)", 0},
        {"(nullif(1, 1), 1) <> (2, 3)", 1},
        {"(nullif(1, 1), 3) = (2, 3)", -1},
        {"(nullif(1, 1), 3) <> (2, 3)", -1},
        {"(nullif(1, 1), 1) < (2, 3)", -1},
        {"(1, nullif(1, 1)) < (1, 3)", -1},
        {"(1, 2) between (0, 5) and (1, 2)", 1},
        {"(1, 2) not between (1, 3) and (2, 0)", 1},
        {"(null, null) is null", 1},
        {"(1, null) is null", 0},
        {"(1, null) is not null", 0},
        {"(1, 2) is not null", 1},
        {"(1, 2) in ((2, 1), (1, 2))", 1},
        {"(1, 2) not in ((2, 1), (1, 2))", 0},
        {"(1, 2) in ((1, nullif(1, 1)))", 0},
        {"(1, 2) not in ((1, nullif(1, 1)))", 1},
        {"(1, nullif(1, 1)) in ((1, 2))", 0},
        {"(1, nullif(1, 1)) not in ((3, 4))", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Truth(c.text), c.truth) << c.text;
}

// Whether a node of class T stands anywhere in the tree.
template <class T>
bool Holds(I_ENode& node, u32 depth = 0) {
    // A class derived from T matches as well, which matters for the checks that expect a class to
    // be absent.
    if (dynamic_cast<T*>(&node) != nullptr) return true;
    // Children are numbered from 1 and may be null. Nodes more than 100 levels below the starting
    // one are not looked at.
    for (u32 i = 1, n = node.get_ChildCount(); i <= n && depth < 100; ++i)
        if (const smart_ptr<I_ENode> child = node.get_Child(i); child && Holds<T>(*child, depth + 1)) return true;
    return false;
}

TEST_F(ExpressionWalk, RowsOfSeveralElementsTakeTheRowFormsAndOneElementThePlainOnes) {
    // The conditions are walked but not prepared, so the columns and the table named in them need
    // not exist.
    EXPECT_TRUE(Holds<ENode_Pred_Row_Between>(*Condition("(1, 2) between (0, 5) and (1, 2)")));
    // Parentheses around a single value do not make a row, so this takes the plain form, as does
    // (a) in the IN list below.
    EXPECT_FALSE(Holds<ENode_Pred_Row_Between>(*Condition("(1) between (0) and (5)")));
    EXPECT_TRUE(Holds<ENode_Pred_Row_In_Subq>(*Condition("(a, b) in (select c, d from t)")));
    EXPECT_TRUE(Holds<ENode_Pred_Row_In>(*Condition("(a, b) in ((1, 2))")));
    EXPECT_FALSE(Holds<ENode_Pred_Row_In>(*Condition("(a) in ((1), 2)")));
    const smart_ptr<I_ENode> in = Condition("a not in (select c from t)");
    EXPECT_TRUE(Holds<ENode_Pred_In_Subq>(*in));
    EXPECT_FALSE(Holds<ENode_Pred_Row_In_Subq>(*in));
    EXPECT_TRUE(Holds<ENode_Pred_Row_Match>(*Condition("(a, b) match (select c, d from t)")));
    const smart_ptr<I_ENode> match = Condition("a match full (select c from t)");
    EXPECT_TRUE(Holds<ENode_Pred_Match>(*match));
    EXPECT_FALSE(Holds<ENode_Pred_Row_Match>(*match));
    // A quantified comparison is the exception: it takes the row class even with one element on
    // the left.
    EXPECT_TRUE(Holds<ENode_Pred_Row_QuantCmp>(*Condition("a = any (select c from t)")));
}

TEST_F(ExpressionWalk, DumpsOfTheSubqueryAndRowPredicates) {
    const auto dump = [&](const char* text) {
        smart_ptr<kor::test::MemoryStream> stream(new kor::test::MemoryStream);
        // Dump belongs to the I_Node interface, so the condition is first asked for that
        // interface.
        query_interface<I_Node>(Condition(text))->Dump(*stream);
        return stream->text;
    };
    const auto inOrder = [](const std::string& text, std::initializer_list<const char*> parts) {
        size_t at = 0;
        for (const char* part : parts) {
            // The search goes on from the start of the last match, not from its end, so
            // neighbouring parts may overlap, and a single letter may also match inside a longer
            // word. It is a check of rough order; the comparison of a whole dump at the end of
            // this test is the exact one.
            at = text.find(part, at);
            if (at == std::string::npos) return testing::AssertionFailure() << part << " missing in order:\n" << text;
        }
        return testing::AssertionSuccess();
    };
    EXPECT_TRUE(inOrder(dump("a not in (select c from t)"), {"Pred_In_Subq", "mIsNot = 1", "a", "QuerySelect", "c"}));
    const std::string rowIn = dump("(a, b) in (select c, d from t)");
    EXPECT_TRUE(inOrder(rowIn, {"Row_In_Subq", "a", "b", "QuerySelect", "c", "d"}));
    // The flag is written only when it is set: NOT IN above prints mIsNot = 1, and a plain IN
    // prints nothing for it.
    EXPECT_EQ(rowIn.find("mIsNot"), std::string::npos);
    // Here >= appears as comparison 4 and ALL as quantifier 0, so a quantifier is printed even
    // when its number is 0.
    EXPECT_TRUE(inOrder(dump("(a, b) >= all (select c, d from t)"),
                        {"Row_Quant_Cmp", "a", "b", "QuerySelect", "c", "d", "mComp = 4", "mQuantifier = 0"}));
    const std::string match = dump("(a, b) match (select c, d from t)");
    EXPECT_TRUE(inOrder(match, {"Row_Match", "a", "b", "QuerySelect", "c", "d"}));
    // Without UNIQUE and FULL, neither field is printed; the dump with both words, below, shows
    // them as 1 and 2.
    EXPECT_EQ(match.find("mUnique"), std::string::npos);
    EXPECT_EQ(match.find("mMatch"), std::string::npos);
    EXPECT_TRUE(
        inOrder(dump("a match unique full (select c from t)"), {"MATCH", "QuerySelect", "mUnique = 1", "mMatch = 2"}));
    EXPECT_TRUE(inOrder(dump("(a, b) in ((1, 2), (3, 4))"), {"Row_In", "a", "b", "1", "2", "3", "4"}));
    EXPECT_TRUE(inOrder(dump("exists (select c from t)"), {"EXISTS", "QuerySelect", "c"}));
    // The three rows are stored as one flat list of operands: the tested row, then the lower
    // bound, then the upper bound.
    EXPECT_EQ(dump("(a, b) between (c, d) and (e, f)"),
              "Row_Between {join_index = 0}\n    a\n    b\n    c\n    d\n    e\n    f\n");
}

// As a plain IN, a row IN holds at most 65535 operands: the row and the listed rows.
TEST_F(ExpressionWalk, ARowInListHoldsAtMostAsManyOperandsAsAPlainIn) {
    // Builds a list whose first row equals the tested one, so the condition is true for any length
    // of one row or more.
    const auto rowIn = [](u32 rows) {
        std::string text = "(1, 2) in (";
        for (u32 r = 0; r < rows; ++r) text += r == 0 ? "(1, 2)" : ", (3, 4)";
        return text + ")";
    };
    EXPECT_EQ(Truth(rowIn(32766)), 1);  // 2 + 65532 operands
    // One more row makes 2 + 2 * 32767 = 65536 operands, one over the limit. Each row adds two, so
    // 65534 is the most that pairs can reach.
    EXPECT_EQ(CodeOf([&] { Condition(rowIn(32767)); }), 0x9050Du);
}

TEST_F(ExpressionWalk, FormsWithoutAMeaningAreRefusedWhileWalking) {
    // Code 0x21503 stands for rows whose element counts do not agree, including a row set against
    // single values and a single value set against a row. Code 0x0A000 is for forms that parse but
    // are not supported, such as a second arrow: f->g is accepted and a->b->c is not.
    struct Case {
        const char* text;
        u32 code;
    } const cases[] = {
        {"(1, 2) = 1", 0x21503},
        {"(1, 2) = (1, 2, 3)", 0x21503},
        {"(1, 2) between 1 and 5", 0x21503},
        {"(1, 2) in (1, 2)", 0x21503},
        {"(1, 2) in ((1, 2), (1, 2, 3))", 0x21503},
        {"1 in ((1, 2))", 0x21503},
        {"(1, 2) overlaps (3, 4)", 0x0A000},
        {"xmlforest(a) = 1", 0x0A000},
        {"a->b->c = 1", 0x0A000},
        {"t.a->b->c = 1", 0x0A000},
    };
    for (const Case& c : cases) EXPECT_EQ(CodeOf([&] { Condition(c.text); }), c.code) << c.text;
}

// No XML value is built: each XML function is refused, whatever it holds.
TEST_F(ExpressionWalk, RefusesEveryXmlFunction) {
    for (const char* text : {"xmlelement(name e, xmlattributes(1 as a, 2), 'x', 5) = 0", "xmlforest(3, 4) = 0",
                             "xmlagg(xmlelement(name e, 1)) = 0"})
        EXPECT_EQ(CodeOf([&] { walker.value_expression(Find(Parse(text), Tokens::EXPR)); }), 0x0A000u) << text;
    // The same path with an ordinary left side gives 2 * 3, which shows that the refusals above
    // come from the XML functions and not from the way the tree is entered.
    EXPECT_EQ(walker.value_expression(Find(Parse("2 * 3 = 0"), Tokens::EXPR))->get_LLong(0), 6);
}

TEST_F(ExpressionWalk, ColumnReferencesKeepTheirNames) {
    struct Case {
        const char* text;
        const char* qualifier;
        const char* field;
        const char* pointed;
    } const cases[] = {
        {"f", "", "f", ""},
        {"t.f", "t", "f", ""},
        {"t.f->g", "t", "f", "g"},
        {"f->g", "", "f", "g"},
        {"\"Größe\".\"Länge\"", "Größe", "Länge", ""},
    };
    // A part that is not written reads as an empty text. Quoted names lose their quotes and keep
    // their letters beyond ASCII. Nothing is prepared, so the names are read as they stand,
    // without a table.
    for (const Case& c : cases) {
        const smart_ptr<ENode_Field_Desc> desc = ENode_Field_Desc::CastFrom(Value(c.text));
        ASSERT_TRUE(desc) << c.text;
        EXPECT_EQ(desc->get_QualifierText(), c.qualifier) << c.text;
        EXPECT_EQ(desc->get_FieldNameText(), c.field) << c.text;
        EXPECT_EQ(desc->get_PointedNameText(), c.pointed) << c.text;
    }
}

TEST_F(ExpressionWalk, TriggerAliasesNameTheRowsOnlyInsideATrigger) {
    // The result of CastFrom is used without a check, so the text has to be a column reference.
    const auto alias = [&](const char* text) { return ENode_Field_Desc::CastFrom(Value(text))->get_TriggerAlias(); };
    // The words new and old name the trigger's rows even before mInTrigger is set, while n is
    // still an ordinary qualifier.
    EXPECT_EQ(alias("new.f"), kAliasNew);
    EXPECT_EQ(alias("old.f"), kAliasOld);
    EXPECT_EQ(alias("n.f"), kAliasNone);
    walker.mInTrigger = true;
    walker.mNewAlias = "n";
    walker.mOldAlias = "o";
    // The chosen names are matched in any case: the alias is set as "n" and written here as N.
    EXPECT_EQ(alias("N.f"), kAliasNew);
    EXPECT_EQ(alias("o.f"), kAliasOld);
    EXPECT_EQ(alias("t.f"), kAliasNone);
    // Both rows now have the same name, so the order in which the walker tests them decides.
    walker.mOldAlias = "n";
    EXPECT_EQ(alias("n.f"), kAliasNew);  // the new row wins
}

TEST_F(ExpressionWalk, BoundParametersReadTheirValueAtEachEvaluation) {
    smart_ptr<ArrayOfSmartPtrs<I_Value>> values(new ArrayOfSmartPtrs<I_Value>);
    const smart_ptr<I_Value> first = internal::CreateValue(kTypeLong, kValueNullable);
    const smart_ptr<I_Value> second = internal::CreateValue(kTypeString, kValueNullable, 20);
    first->put_LLong(41);
    second->put_String(u"abc", u"abc" + 3);
    values->AddItem(first);
    values->AddItem(second);
    // The environment refers to the same value objects as the test, so a later put on them is seen
    // by trees that are already prepared.
    env.boundValues = values;

    // A question mark takes the next bound value, here the first, while :2 further down picks its
    // value by number.
    const smart_ptr<I_ENode> sum = Prepared(Value("? + 1"));
    EXPECT_EQ(sum->get_LLong(0), 42);
    first->put_LLong(5);
    EXPECT_EQ(sum->get_LLong(0), 6);
    // The sum has to be evaluated again before IsNull can tell that its operand is now NULL.
    first->put_IsNull(true);
    sum->get_LLong(0);
    EXPECT_TRUE(sum->IsNull());
    EXPECT_TRUE(ReadsRunValues(*sum));

    // Prepared while the bound value is NULL and evaluated after it has become 5. A result fixed
    // during preparation would still be NULL.
    const smart_ptr<I_ENode> compared = Prepared(Condition("? = 5"));
    first->put_LLong(5);
    // Putting a number also takes the NULL mark off the value.
    EXPECT_FALSE(first->get_IsNull());
    EXPECT_EQ(compared->get_Long(0), 1);
    EXPECT_FALSE(compared->IsNull());

    const smart_ptr<I_ENode> named = Prepared(Value(":2"));
    // The marker has no type of its own; once prepared it has the type of the value bound to it.
    EXPECT_EQ(named->get_DataType(), kDataString);
    EXPECT_EQ(named->get_String(0, kNoLengthLimit)->toUTF8(), "abc");

    // Two values are bound, so the third does not exist. An environment with no bound values at
    // all gives a different code, as shown below.
    EXPECT_EQ(CodeOf([&] { Value(":3")->Prepare(&env); }), 0x07001u);
    Environment bare(nullptr, nullptr);
    EXPECT_EQ(CodeOf([&] { Value("?")->Prepare(&bare); }), 0x07004u);
}

TEST_F(ExpressionWalk, DeepTreesAreRefusedAndLongChainsWalk) {
    // A chain of 2001 operands is long but has no nesting in its text, and it must still be walked
    // and evaluated. The 5000 nested parentheses must be refused with an error instead of using up
    // the stack.
    std::string chain = "1";
    for (int i = 0; i < 2000; ++i) chain += " + 1";
    EXPECT_EQ(Number(chain), 2001);
    std::string deep(5000, '(');
    deep += "1" + std::string(5000, ')');
    // Only the fact of a refusal is checked, not which code it has.
    EXPECT_NE(CodeOf([&] { Value(deep); }), 0u);
}

TEST(WalkerFrame, TokenNamesFollowTheParsersNumbering) {
    KSQL_TreeParser walker;
    // The 447 tokens are numbered 0 to 446, so 446 is the last with a name, and any number from
    // 447 on gives a null pointer.
    EXPECT_EQ(walker.getNumTokens(), 447);
    EXPECT_STREQ(walker.getTokenName(3), "NULL_TREE_LOOKAHEAD");
    EXPECT_STREQ(walker.getTokenName(Tokens::IDENTIFIER), "a name");
    EXPECT_STREQ(walker.getTokenName(Tokens::LITERAL_distinct), "\"distinct\"");
    EXPECT_STREQ(walker.getTokenName(446), "NUM_HEX");
    EXPECT_EQ(walker.getTokenName(447), nullptr);
    EXPECT_EQ(walker.getTokenName(1000), nullptr);
}

// Lists that no statement text builds: the walker's refusals of malformed trees.
TEST(WalkerFrame, NameListsTakeTheirIdentifiersInOrder) {
    antlr::ASTFactory factory;
    // The factory keeps its node types in a table indexed by token number, so the table must be
    // sized before nodes are created.
    factory.setMaxNodeType(KSQL_TreeParser().getNumTokens());
    const auto list = [&](int root, std::initializer_list<std::pair<int, const char*>> children) {
        antlr::RefAST node = factory.create(root, "");
        for (const auto& [type, text] : children) node->addChild(factory.create(type, text));
        return node;
    };
    KSQL_TreeParser walker;
    // The list ends at the first child that is not an identifier, so the 7 is left out and three
    // names remain. The repeated "a" is kept, and items count from 1. The byte string is split
    // before its last e because that letter would otherwise be read as part of the hexadecimal
    // escape.
    const smart_ptr<ColumnName_List> names =
        walker.column_name_list(list(Tokens::COLUMN_NAME_LIST, {{Tokens::IDENTIFIER, "a"},
                                                                {Tokens::IDENTIFIER,
                                                                 "Gr\xC3\xB6\xC3\x9F"
                                                                 "e"},
                                                                {Tokens::IDENTIFIER, "a"},
                                                                {Tokens::UINT, "7"}}));
    ASSERT_EQ(names->get_Names().get_Count(), 3u);
    EXPECT_EQ(names->get_Names().get_Item(2), String(u"Gr\u00F6\u00DFe"));
    EXPECT_EQ(names->get_Names().get_Item(3).toUTF8(), "a");

    const smart_ptr<ViewName_List> views =
        walker.view_name_list(list(Tokens::VIEW_NAME_LIST, {{Tokens::IDENTIFIER, "v"}}));
    EXPECT_EQ(views->get_Names().get_Count(), 1u);
    EXPECT_EQ(walker.constraint_name(list(Tokens::LITERAL_constraint, {{Tokens::IDENTIFIER, "ck"}})), "ck");

    // A list needs at least one identifier: an empty one and one that starts with another token
    // both fail. A wrong root token, two checks below, fails with a different exception.
    EXPECT_THROW(walker.table_name_list(list(Tokens::TABLE_NAME_LIST, {})), antlr::NoViableAltException);
    EXPECT_THROW(walker.table_name_list(list(Tokens::TABLE_NAME_LIST, {{Tokens::UINT, "1"}})),
                 antlr::NoViableAltException);
    EXPECT_THROW(walker.table_name_list(list(Tokens::VIEW_NAME_LIST, {{Tokens::IDENTIFIER, "t"}})),
                 antlr::MismatchedTokenException);
    // The unit's name is matched in any case but must be complete and singular.
    EXPECT_THROW(walker.interval_unit(factory.create(Tokens::IDENTIFIER, "days")), antlr::NoViableAltException);
    EXPECT_EQ(walker.interval_unit(factory.create(Tokens::IDENTIFIER, "DaY")), 4);
}

// Column defaults and schedule intervals, as the definition rules hand them over.
TEST(WalkerFrame, DefaultsAndIntervalsAreReadWhole) {
    antlr::ASTFactory factory;
    factory.setMaxNodeType(KSQL_TreeParser().getNumTokens());
    KSQL_TreeParser walker;
    // The token type carries the sign and the text holds only the digits, so CONST_NEG_UINT with
    // "010" is -10, again read as decimal.
    const auto defaultOf = [&](int type, const char* text) {
        antlr::RefAST clause = factory.create(Tokens::LITERAL_default, "default");
        clause->addChild(factory.create(type, text));
        return walker.default_clause(clause);
    };
    EXPECT_EQ(defaultOf(Tokens::CONST_NEG_UINT, "010")->get_LLong(0), -10);
    // The digits alone are one past the largest i64 and are valid only because of the negative
    // token type.
    EXPECT_EQ(defaultOf(Tokens::CONST_NEG_UINT, "9223372036854775808")->get_LLong(0), std::numeric_limits<i64>::min());
    EXPECT_EQ(defaultOf(Tokens::CONST_NEG_DOUBLE, "2.5")->get_Double(0), -2.5);
    EXPECT_EQ(defaultOf(Tokens::CONST_STR, "x")->get_String(0, kNoLengthLimit)->toUTF8(), "x");
    const smart_ptr<I_ENode> user = defaultOf(Tokens::LITERAL_current_user, "current_user");
    // Evaluated without being prepared, so no user is known and the result is NULL. The value is
    // read first because IsNull tells about the latest evaluation.
    user->get_Long(0);
    EXPECT_TRUE(user->IsNull());
    // The tag tells a written NULL apart from an expression that merely evaluates to NULL.
    EXPECT_EQ(defaultOf(Tokens::LITERAL_null, "null")->get_SpecialTag(), kTagNullLiteral);
    EXPECT_EQ(CodeOf([&] { defaultOf(Tokens::CONST_STR_HEX, "00"); }), 0x0A000u);

    const auto interval = [&](const char* amount, const char* unit) {
        antlr::RefAST count = factory.create(Tokens::UINT, amount);
        // The amount and the unit are siblings with no parent above them, and time_interval is
        // given the first of the two.
        count->setNextSibling(factory.create(Tokens::IDENTIFIER, unit));
        return walker.time_interval(count, "e");
    };
    // 65535 is the largest amount an interval can hold. A larger one is refused here with the same
    // code that the event statements report.
    const smart_ptr<I_ENode> week = interval("65535", "Week");
    EXPECT_EQ(dynamic_cast<ENode_TimeInterval&>(*week).get_Count(), 65535);
    EXPECT_EQ(dynamic_cast<ENode_TimeInterval&>(*week).get_TimeType(), kTimeWeek);
    EXPECT_EQ(CodeOf([&] { interval("70000", "day"); }), 0x65504u);
}

}  // namespace
}  // namespace kor::ksql
