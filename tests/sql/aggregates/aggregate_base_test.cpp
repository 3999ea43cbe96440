/*
 * Checks aggregate expression nodes from creation to result: the factories, rebuilding with new
 * arguments, reference counting, nesting, dumping and evaluation. Evaluation follows a fixed
 * order: Prepare the node, hand it the input rows, bind a group by its first and last row, then
 * read the getters. Binding another group replaces the result without handing over the input
 * again. Columns and helpers such as Col, Fill and Input come from the AggregateTest fixture.
 */
#include "expressions/factories/expression_factories.h"
#include "expressions/support/memory_stream.h"
#include "sql/aggregates/aggregate_fixture.h"
#include "support/code_of.h"

namespace kor::ksql::test {
namespace {

using kor::test::CodeOf;

// Dump is reached through the I_Node interface, so the expression node is queried for it first.
// The text is returned as a copy, because the stream goes away with its smart pointer.
std::string DumpOf(const smart_ptr<I_ENode>& node) {
    smart_ptr<kor::test::MemoryStream> stream(new kor::test::MemoryStream);
    query_interface<I_Node>(node)->Dump(*stream);
    return stream->text;
}

TEST_F(AggregateTest, FactoriesMakeEachKindWithItsNameAndQuantifier) {
    struct Case {
        smart_ptr<I_ENode> node;
        const char* name;
        i32 kind;
        bool distinct;
        ENodeDataType type;
    };
    // The last factory argument is true for ALL and false for DISTINCT, but the expected
    // quantifier isn't always its inverse. COUNT(*) and the bit aggregates stay non-distinct even
    // when given false, and the two-argument SUM is distinct even when given true. The result type
    // depends on both kind and argument: AVG of an integer column is a double, SUM keeps integer
    // or double, and BitOr of a double column is an integer.
    const Case cases[] = {
        {CreateAggregateFunc(kAggCountStar, Col(i), false), "COUNT(*)", kAggCountStar, false, kDataInteger},
        {CreateAggregateFunc(kAggCount, Col(i), false), "COUNT( fldName )", kAggCount, true, kDataInteger},
        {CreateAggregateFunc(kAggAvg, Col(i), true), "AVG", kAggAvg, false, kDataDouble},
        {CreateAggregateFunc(kAggMax, Col(s), true), "MAX", kAggMax, false, kDataString},
        {CreateAggregateFunc(kAggMin, Col(d), true), "MIN", kAggMin, false, kDataDouble},
        {CreateAggregateFunc(kAggSum, Col(i), false), "SUM", kAggSum, true, kDataInteger},
        {CreateAggregateFunc(kAggStdDev, Col(i), false), "STDDEV", kAggStdDev, true, kDataDouble},
        {CreateStdDevPopFunc(6, Col(i), true), "STDDEV_POP", kAggStdDev, false, kDataDouble},
        {CreateAggregateFunc(kAggBitAnd, Col(i), false), "BitAnd", kAggBitAnd, false, kDataInteger},
        {CreateAggregateFunc(kAggBitOr, Col(d), false), "BitOr", kAggBitOr, false, kDataInteger},
        {CreateAggregateFunc(kAggBitXor, Col(i), true), "BitXor", kAggBitXor, false, kDataInteger},
        {CreateTwoArgAggregateFunc(kAggCorr, Col(i), Col(n), true), "CORR", kAggCorr, false, kDataDouble},
        {CreateTwoArgAggregateFunc(kAggCovar, Col(i), Col(n), true), "COVAR", kAggCovar, false, kDataDouble},
        {CreateTwoArgAggregateFunc(kAggSum, Col(d), Col(n), true), "SUM", kAggSum, true, kDataDouble},
    };
    for (const Case& c : cases) {
        // Kind and quantifier are read from the concrete class, hence the cast. ASSERT leaves the
        // test on a failed cast, before the pointer is used.
        auto* node = dynamic_cast<ENode_Func_Agr*>(c.node.get());
        ASSERT_NE(node, nullptr) << c.name;
        node->Prepare(nullptr);
        EXPECT_STREQ(node->get_Name(), c.name);
        EXPECT_EQ(node->get_Kind(), c.kind) << c.name;
        EXPECT_EQ(node->get_Distinct(), c.distinct) << c.name;
        EXPECT_EQ(node->get_DataType(), c.type) << c.name;
        EXPECT_TRUE(node->IsAggregate());
        EXPECT_FALSE(node->IsConstant()) << c.name;
    }
    // A kind that the factory doesn't support gives a null node instead of an error. CORR and
    // COVAR are refused here because they need the two-argument factory, which in turn refuses the
    // kinds listed in the next loop.
    for (i32 kind : std::initializer_list<i32>{kAggCorr, kAggCovar, 12, -1})
        EXPECT_FALSE(CreateAggregateFunc(kind, Col(i), true)) << kind;
    for (i32 kind : std::initializer_list<i32>{kAggCountStar, kAggCount, kAggStdDev, kAggBitOr, 12})
        EXPECT_FALSE(CreateTwoArgAggregateFunc(kind, Col(i), Col(n), false)) << kind;
}

TEST_F(AggregateTest, RebuildingKeepsTheKindTheQuantifierAndTheForm) {
    struct Case {
        smart_ptr<I_ENode> original;
        const char* name;
        i32 kind;
        bool distinct;
    };
    // The name, kind and quantifier are those expected after rebuilding. COUNT(*) is the one that
    // changes: it starts without an argument, and being given one turns it into a plain COUNT.
    // STDDEV_POP and STDDEV share a kind, so only the name shows that the form was kept.
    const Case cases[] = {
        {CreateAggregateFunc(kAggSum, Col(i), false), "SUM", kAggSum, true},
        {CreateAggregateFunc(kAggMax, Col(i), true), "MAX", kAggMax, false},
        {CreateAggregateFunc(kAggCountStar, nullptr, true), "COUNT( fldName )", kAggCount, false},
        {CreateStdDevPopFunc(6, Col(i), false), "STDDEV_POP", kAggStdDev, true},
        {CreateAggregateFunc(kAggStdDev, Col(i), true), "STDDEV", kAggStdDev, false},
        {CreateTwoArgAggregateFunc(kAggCovar, Col(i), Col(n), false), "COVAR", kAggCovar, false},
        {CreateAggregateFunc(kAggBitXor, Col(i), true), "BitXor", kAggBitXor, false},
    };
    for (const Case& c : cases) {
        // Every node gets column d as its new first argument, and only COVAR is given a second
        // one.
        const smart_ptr<I_ENode> rebuilt = RebuildAggregate(dynamic_cast<ENode_Func_Agr&>(*c.original), Col(d),
                                                            c.kind == kAggCovar ? Col(u) : nullptr);
        auto* node = dynamic_cast<ENode_Func_Agr*>(rebuilt.get());
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_STREQ(node->get_Name(), c.name);
        EXPECT_EQ(node->get_Kind(), c.kind) << c.name;
        EXPECT_EQ(node->get_Distinct(), c.distinct) << c.name;
        EXPECT_EQ(node->get_Argument(0)->get_Field().get(), static_cast<I_Field*>(d.get())) << c.name;
    }
}

// Adds references through two interfaces and releases them through two, which balances only if all
// of them share one counter. If AddRef on node returns 4, the one on sqlFace makes 5 and Release
// on nodeFace must return 4 again. The final Release gives back the remaining extra reference, so
// the smart pointers can still free the node normally.
TEST_F(AggregateTest, OneCountServesEveryFace) {
    smart_ptr<I_ENode> node = CreateAggregateFunc(kAggSum, Col(i), true);
    const smart_ptr<I_SqlNode> sqlFace = query_interface<I_SqlNode>(node);
    const smart_ptr<I_Node> nodeFace = query_interface<I_Node>(node);
    ASSERT_TRUE(sqlFace);
    ASSERT_TRUE(nodeFace);
    EXPECT_EQ(query_interface<I_ENode>(sqlFace).get(), node.get());
    const u32 before = node->AddRef();
    sqlFace->AddRef();
    EXPECT_EQ(nodeFace->Release(), before);
    node->Release();
}

TEST_F(AggregateTest, AnAggregateInsideAnAggregateIsRefused) {
    // The node is already built when CodeOf starts, so the code comes from Prepare alone: nesting
    // is accepted at creation and refused at preparation.
    const auto nested = [&](smart_ptr<I_ENode> node) { return CodeOf([&] { node->Prepare(nullptr); }); };
    EXPECT_EQ(nested(CreateAggregateFunc(kAggCount, CreateAggregateFunc(kAggMax, Col(i), true), true)), 0x42509u);
    // The inner aggregate is also found when it sits deeper, below a "+" node, and not just as the
    // direct argument.
    EXPECT_EQ(
        nested(CreateAggregateFunc(
            kAggSum, MakeBinaryFunc(kOperatorPlus, Col(i), CreateAggregateFunc(kAggCountStar, nullptr, true)), true)),
        0x42509u);
    EXPECT_EQ(nested(CreateAggregateFunc(kAggSum, Col(i), true)), 0u);
}

TEST_F(AggregateTest, DumpEndsWithTheQuantifier) {
    const std::string distinct = DumpOf(CreateAggregateFunc(kAggCount, Col(i), false));
    const std::string all = DumpOf(CreateAggregateFunc(kAggCount, Col(i), true));
    const std::string star = DumpOf(CreateAggregateFunc(kAggCountStar, nullptr, true));
    // The expected name is exactly 16 characters long, so the substring compares the very start of
    // the dump, while the checks below look only at its end.
    EXPECT_EQ(distinct.substr(0, 16), "COUNT( fldName )");
    EXPECT_TRUE(distinct.ends_with("Distinct\n")) << distinct;
    EXPECT_TRUE(all.ends_with("All\n")) << all;
    EXPECT_TRUE(star.ends_with("All\n")) << star;
}

TEST_F(AggregateTest, InsideAnExpressionTheAggregateIsFedThroughItsParent) {
    Fill<i64>(i, {1, 2, std::nullopt, 4});
    // SUM(i) + 1 over the groups {1, 2} and {3}: the input and the bounds reach the SUM
    // through the "+" node, which then reads the SUM's result.
    const smart_ptr<I_ENode> sum = CreateAggregateFunc(kAggSum, Col(i), true);
    const smart_ptr<I_ENode> plus = MakeBinaryFunc(kOperatorPlus, sum, Int(1));
    EXPECT_TRUE(plus->IsAggregate());
    plus->Prepare(nullptr);
    plus->put_AggregateInput(Input({1, 2, 3, 4}));
    // Bounds count from 1 and include both ends. Rows 1 to 2 give 1 + 2 + 1 = 4. Row 3 alone is
    // NULL, and the expression then reads as 0 + 1 = 1. Rows 3 to 4 skip the NULL and give 4 + 1 =
    // 5.
    plus->BindAggregate(1, 2);
    EXPECT_EQ(plus->get_LLong(0), 4);
    plus->BindAggregate(3, 3);
    EXPECT_EQ(plus->get_LLong(0), 1);
    plus->BindAggregate(3, 4);
    EXPECT_EQ(plus->get_LLong(0), 5);
}

TEST_F(AggregateTest, GettersFollowTheLastGroup) {
    Fill<i64>(i, {std::nullopt, 7});
    auto max = Agg(kAggMax, Col(i));
    max->Prepare(nullptr);
    // Before any input is bound, MAX already reports the field of its argument column.
    EXPECT_EQ(max->get_Field().get(), static_cast<I_Field*>(i.get()));
    max->put_AggregateInput(Input({1, 2}));
    // This group holds only the NULL record, so MAX itself is NULL and its string is nullopt
    // rather than empty text. Binding row 2 next must clear that state and make each getter return
    // 7 in its own type.
    max->BindAggregate(1, 1);
    EXPECT_TRUE(max->IsNull());
    EXPECT_EQ(max->get_String(0, kNoLengthLimit), std::nullopt);
    max->BindAggregate(2, 2);
    EXPECT_FALSE(max->IsNull());
    EXPECT_EQ(max->get_Long(0), 7);
    EXPECT_EQ(max->get_LLong(0), 7);
    EXPECT_EQ(max->get_Double(0), 7.0);
    EXPECT_EQ(max->get_String(0, kNoLengthLimit), String("7"));
    EXPECT_EQ(max->MakeValue()->get_LLong(), 7);
}

TEST_F(AggregateTest, EachArgumentIsReadAtItsOwnTablesRecordOfAJoinedRow) {
    // t.i of records 1..3 and w.k of records 1..2; row (t 3, w none) stands for an outer join.
    Fill<i64>(i, {1, 2, 3});
    Fill<i64>(k, {10, 20});
    smart_ptr<AggregateRows> rows(new AggregateRows(2));
    // A row lists one record number per table, with 0 for a missing record. The numbers are
    // crossed on purpose: t's record 1 is joined with w's record 2 and the reverse, so the two
    // tables need different record numbers within one row.
    for (const Recs& row : {Recs{1, 2}, Recs{2, 1}, Recs{3, 0}}) rows->AppendRow(row);
    const auto run = [&](smart_ptr<I_ENode> node) {
        // The second argument of Col picks the table's place in the row, counted from 1, and the
        // same rows serve all the aggregates below.
        RunGroup(node, rows);
        return node->get_LLong(0);
    };
    EXPECT_EQ(run(CreateAggregateFunc(kAggSum, Col(i, 1), true)), 6);
    EXPECT_EQ(run(CreateAggregateFunc(kAggSum, Col(k, 2), true)), 30);
    EXPECT_EQ(run(CreateAggregateFunc(kAggCount, Col(k, 2), true)), 2);  // the missing side is NULL
    EXPECT_EQ(run(CreateAggregateFunc(kAggCount, Col(n, 1), true)), 3);  // n is never NULL
    // 1 + 20 and 2 + 10; the third row's sum is NULL.
    EXPECT_EQ(run(CreateAggregateFunc(kAggSum, MakeBinaryFunc(kOperatorPlus, Col(i, 1), Col(k, 2)), true)), 33);
    EXPECT_EQ(run(CreateAggregateFunc(kAggCount, MakeBinaryFunc(kOperatorPlus, Col(i, 1), Col(k, 2)), true)), 2);
    // The products are 1 * 20 and 2 * 10, so the maximum is 20. Reading both columns at the same
    // record number would give 2 * 20 = 40 instead.
    EXPECT_EQ(run(CreateAggregateFunc(kAggMax, MakeBinaryFunc(kOperatorMult, Col(i, 1), Col(k, 2)), true)), 21 - 1);
}

TEST_F(AggregateTest, ASecondRunSeesTheChangedData) {
    Fill<i64>(i, {1, 2});
    auto sum = Agg(kAggSum, Col(i));
    EXPECT_EQ(Group(sum, {1, 2})->get_LLong(), 3);
    Fill<i64>(i, {5, 2, 9});
    // The same node is reused after its column was refilled. It has to read the records again,
    // giving 5 + 2 + 9 = 16, and must carry nothing over from the earlier sum of 3.
    sum->put_AggregateInput(Input({1, 2, 3}));
    sum->BindAggregate(1, 3);
    EXPECT_EQ(sum->get_LLong(0), 16);
}

}  // namespace
}  // namespace kor::ksql::test
