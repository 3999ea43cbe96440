/*
 * Parses short SQL texts and walks each parse tree into expression nodes, then checks the class,
 * name, kind and arguments of the aggregate node that comes out. The fixture keeps one parser and
 * one walker, and its Value helper leads a text through both. No database is opened and no group
 * is computed.
 */
#include <gtest/gtest.h>

#include "expressions/fields/field_desc.h"
#include "sql/aggregates/aggregate_functions.h"
#include "sql/expressions/sql_compilers.h"
#include "sql/parser/sql_parser.h"
#include "sql/walker/KSQL_TreeParser.hpp"
#include "support/code_of.h"

namespace kor::ksql {
namespace {

using test::CodeOf;

class AggregateWalk : public testing::Test {
protected:
    // The text is parsed as a condition, and LoneValueOf takes the value out of it for
    // value_expression to walk. The walker serves several calls within one test, so its depth is
    // set back to 0 before each walk.
    smart_ptr<I_ENode> Value(const std::string& text) {
        const antlr::RefAST value = LoneValueOf(parser.ParseCondition(text));
        EXPECT_TRUE(value) << text;
        walker.mDepth = 0;
        return walker.value_expression(value);
    }
    // Null when the node is of another class. The pointer owns nothing, so the caller must keep
    // the node alive while using it.
    ENode_Func_Agr* Aggregate(const smart_ptr<I_ENode>& node) { return dynamic_cast<ENode_Func_Agr*>(node.get()); }

    SqlParser parser;
    KSQL_TreeParser walker;
};

TEST_F(AggregateWalk, EachSetFunctionBecomesItsNode) {
    struct Case {
        const char* text;
        const char* name;
        i32 kind;
        bool distinct;
        u32 arguments;
    };
    // ALL gives the same node as no keyword. STDDEV and STDDEV_POP share the kind kAggStdDev, so
    // the name is what tells them apart here.
    const Case cases[] = {
        {"COUNT(*)", "COUNT(*)", kAggCountStar, false, 0},
        {"count(a)", "COUNT( fldName )", kAggCount, false, 1},
        {"COUNT(ALL a)", "COUNT( fldName )", kAggCount, false, 1},
        {"COUNT(DISTINCT a)", "COUNT( fldName )", kAggCount, true, 1},
        {"AVG(DISTINCT a + 1)", "AVG", kAggAvg, true, 1},
        {"MAX(a)", "MAX", kAggMax, false, 1},
        {"MIN(ALL a)", "MIN", kAggMin, false, 1},
        {"SUM(DISTINCT a)", "SUM", kAggSum, true, 1},
        {"STD(a)", "STDDEV", kAggStdDev, false, 1},
        {"STDDEV(DISTINCT a)", "STDDEV", kAggStdDev, true, 1},
        {"STDDEV_POP(a)", "STDDEV_POP", kAggStdDev, false, 1},
        {"CORR(a, b)", "CORR", kAggCorr, false, 2},
        {"COVAR(a, b)", "COVAR", kAggCovar, false, 2},
        {"BIT_AND(a)", "BitAnd", kAggBitAnd, false, 1},
        {"BIT_OR(a)", "BitOr", kAggBitOr, false, 1},
        {"BIT_XOR(a)", "BitXor", kAggBitXor, false, 1},
    };
    for (const Case& c : cases) {
        const smart_ptr<I_ENode> node = Value(c.text);
        ENode_Func_Agr* aggregate = Aggregate(node);
        // An ASSERT, because the checks below dereference the pointer.
        ASSERT_NE(aggregate, nullptr) << c.text;
        EXPECT_STREQ(aggregate->get_Name(), c.name) << c.text;
        EXPECT_EQ(aggregate->get_Kind(), c.kind) << c.text;
        EXPECT_EQ(aggregate->get_Distinct(), c.distinct) << c.text;
        EXPECT_EQ(aggregate->get_ArgumentCount(), c.arguments) << c.text;
    }
}

TEST_F(AggregateWalk, ArgumentsKeepTheirOrderAndAggregatesNestInExpressions) {
    const smart_ptr<I_ENode> covar = Value("COVAR(a, b)");
    const auto first =
        smart_ptr<ENode_Field_Desc>(dynamic_cast<ENode_Field_Desc*>(Aggregate(covar)->get_Argument(0).get()));
    const auto second =
        smart_ptr<ENode_Field_Desc>(dynamic_cast<ENode_Field_Desc*>(Aggregate(covar)->get_Argument(1).get()));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    // The root is the addition: it counts as an aggregate through its operand, yet is no
    // ENode_Func_Agr itself. Children are numbered from 1, while get_Argument above starts at 0.
    const smart_ptr<I_ENode> sum = Value("SUM(a) + 1");
    EXPECT_TRUE(sum->IsAggregate());
    EXPECT_FALSE(Aggregate(sum));
    EXPECT_TRUE(Aggregate(sum->get_Child(1)));
    EXPECT_TRUE(Value("UPPER(MAX(a))")->IsAggregate());
}

TEST_F(AggregateWalk, XmlAggregateIsRefused) {
    EXPECT_EQ(CodeOf([&] { Value("XMLAGG(a)"); }), 0x0A000u);
}

}  // namespace
}  // namespace kor::ksql
