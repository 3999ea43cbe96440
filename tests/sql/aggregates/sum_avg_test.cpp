/*
 * Checks the value, the type and the NULL flag of SUM and AVG over groups and whole tables, then
 * the limits of 64-bit sums and the refusal of dates. Without values SUM answers 0 and AVG answers
 * NULL. In these tests sums of integers stay 64-bit integers, signed or unsigned as the column is,
 * while sums of doubles or texts and all averages are doubles.
 */
#include "expressions/factories/expression_factories.h"
#include "sql/aggregates/aggregate_fixture.h"
#include "sql/core/sql_errors.h"
#include "support/code_of.h"

namespace kor::ksql::test {
namespace {

using kor::test::CodeOf;

class SumsAndAverages : public AggregateTest {
protected:
    SumsAndAverages() {
        // i: -1, -1, 3, NULL, 0, 0, 5, 1, 2, 1
        Fill<i64>(i, {-1, -1, 3, std::nullopt, 0, 0, 5, 1, 2, 1});
        // Fills records 1 to 3 only; d stays NULL in the other seven, as AddRecords left it.
        Fill<double>(d, {0.5, std::nullopt, 0.25});
    }
};

TEST_F(SumsAndAverages, AddTheNonNullValuesOfAGroup) {
    struct Case {
        const char* what;
        smart_ptr<ENode_Func_Agr> node;
        Recs recs;
        std::optional<double> expected;  // nullopt: NULL
        VALUE_TYPE type;
    };
    // Records 1 to 4 hold -1, -1, 3, NULL: the sum is 1, and with DISTINCT, over the first three,
    // -1 + 3 = 2. AVG(DISTINCT) divides by the number of distinct values: 0, 0, 5 gives 5 / 2 =
    // 2.5. For i * 0.5, records 3 and 8 hold 3 and 1, so 1.5 + 0.5 = 2.0 and the average is 1.0.
    const Case cases[] = {
        {"SUM(i)", Agg(kAggSum, Col(i)), {1, 2, 3, 4}, 1, kTypeLLong},
        {"SUM(i) of only NULLs is 0", Agg(kAggSum, Col(i)), {4}, 0, kTypeLLong},
        {"AVG(i) of only NULLs is NULL", Agg(kAggAvg, Col(i)), {4}, std::nullopt, kTypeDouble},
        {"SUM(i) of no rows", Agg(kAggSum, Col(i)), {}, 0, kTypeLLong},
        {"AVG(i) of no rows is NULL", Agg(kAggAvg, Col(i)), {}, std::nullopt, kTypeDouble},
        {"SUM(DISTINCT i) over -1, -1, 3", Agg(kAggSum, Col(i), false), {1, 2, 3}, 2, kTypeLLong},
        {"AVG(DISTINCT i) over 0, 0, 5", Agg(kAggAvg, Col(i), false), {5, 6, 7}, 2.5, kTypeDouble},
        // 1, 2, 1: the repeated value is no neighbour of the first and is still taken once
        {"SUM(DISTINCT i) over 1, 2, 1", Agg(kAggSum, Col(i), false), {8, 9, 10}, 3, kTypeLLong},
        {"AVG(DISTINCT i) of only NULLs", Agg(kAggAvg, Col(i), false), {4}, std::nullopt, kTypeDouble},
        {"SUM(d)", Agg(kAggSum, Col(d)), {1, 2, 3}, 0.75, kTypeDouble},
        // The expression's own kind: a double sum, not one truncated to the column's class.
        {"SUM(i * 0.5)",
         Agg(kAggSum, MakeBinaryFunc(kOperatorMult, Col(i), smart_ptr<I_ENode>(new ENode_Double(0.5)))),
         {3, 8},
         2.0,
         kTypeDouble},
        {"AVG(i * 0.5)",
         Agg(kAggAvg, MakeBinaryFunc(kOperatorMult, Col(i), smart_ptr<I_ENode>(new ENode_Double(0.5)))),
         {3, 8},
         1.0,
         kTypeDouble},
        {"SUM(5) over 3 rows", Agg(kAggSum, Int(5)), {1, 2, 3}, 15, kTypeLLong},
        {"SUM(DISTINCT 5)", Agg(kAggSum, Int(5), false), {1, 2, 3}, 5, kTypeLLong},
        {"SUM(5) of no rows", Agg(kAggSum, Int(5)), {}, 0, kTypeLLong},
        {"AVG(5)", Agg(kAggAvg, Int(5)), {1, 2, 3}, 5, kTypeDouble},
        {"AVG(5) of no rows is NULL", Agg(kAggAvg, Int(5)), {}, std::nullopt, kTypeDouble},
        {"SUM(s) of texts adds the numbers they spell", Agg(kAggSum, Col(s)), {1, 2}, 15, kTypeDouble},
        {"AVG(s) of texts", Agg(kAggAvg, Col(s)), {1, 2}, 7.5, kTypeDouble},
    };
    // Filling s after the nodes are built works because they read the column only when Group runs
    // below. Record 3 and later keep s NULL.
    Fill<const char*>(s, {"7", "8"});
    for (const Case& c : cases) {
        const smart_ptr<I_Value> result = Group(c.node, c.recs);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(c.node->IsNull(), !c.expected) << c.what;
        EXPECT_EQ(result->get_IsNull(), !c.expected) << c.what;
        // The type is compared for results with a value only; the type listed beside a nullopt is
        // not checked.
        if (c.expected) {
            EXPECT_EQ(result->get_Type(), c.type) << c.what;
            EXPECT_DOUBLE_EQ(result->get_Double(), *c.expected) << c.what;
        }
    }
}

TEST_F(SumsAndAverages, WholeTableWalksEveryRecord) {
    EXPECT_EQ(WholeTable(Agg(kAggSum, Col(i)), 10)->get_LLong(), 10);
    // Ten records but nine values, as record 4 is NULL: the divisor is 9.
    EXPECT_DOUBLE_EQ(WholeTable(Agg(kAggAvg, Col(i)), 10)->get_Double(), 10.0 / 9);
    // The total equals the plain sum because the repeats left out, -1, 0 and 1, add up to 0.
    EXPECT_EQ(WholeTable(Agg(kAggSum, Col(i), false), 10)->get_LLong(), 10);  // -1, 3, 0, 5, 1, 2
}

TEST_F(SumsAndAverages, SixtyFourBitSumsKeepTheirSign) {
    // Unsigned: 2^63 + 2^62 stays exact and positive as type 11.
    const u64 big = u64{1} << 63;
    // The values are 2^63, 2^62 and 2^62: all three reach 2^64, one past the largest unsigned
    // value, while the first two fit.
    Fill<u64>(u, {big, big / 2, big / 2});
    EXPECT_THROW(Group(Agg(kAggSum, Col(u)), {1, 2, 3}), xValueError);  // 2^64 leaves 64 bits
    const smart_ptr<I_Value> two = Group(Agg(kAggSum, Col(u)), {1, 2});
    EXPECT_EQ(two->get_Type(), kTypeULLong);
    EXPECT_EQ(two->get_ULLong(), big + big / 2);
    // Half of 2^63 + 2^62, that is 3 * 2^61.
    EXPECT_DOUBLE_EQ(Group(Agg(kAggAvg, Col(u)), {1, 2})->get_Double(), 6917529027641081856.0);
    // Signed: past 2^63 - 1 the sum is refused; AVG takes the whole sum, and a sum that passes
    // the end and comes back is exact.
    const smart_ptr<I_FieldEx> wide = Add(t, "wide", kTypeLLong, kFieldNullable);
    Fill<i64>(wide, {INT64_MAX, 1, -2});
    EXPECT_THROW(Group(Agg(kAggSum, Col(wide)), {1, 2}), xValueError);
    // The sum is 2^63, which SUM has just refused for the same rows; its half, 2^62, is the
    // average.
    EXPECT_DOUBLE_EQ(Group(Agg(kAggAvg, Col(wide)), {1, 2})->get_Double(), 4611686018427387904.0);
    // The running total is past the signed range after the second row and back inside after the
    // -2. The range therefore has to be judged on the final sum, not at each addition.
    EXPECT_EQ(Group(Agg(kAggSum, Col(wide)), {1, 2, 3})->get_LLong(), INT64_MAX - 1);
}

TEST_F(SumsAndAverages, RefuseDatesAtPreparation) {
    // No input is handed over and no group bound: the refusal must come before any row is read.
    for (i32 kind : std::initializer_list<i32>{kAggSum, kAggAvg})
        EXPECT_EQ(CodeOf([&] { Agg(kind, Col(dt))->Prepare(nullptr); }), 0x42511u) << kind;
    // Dates can be ordered though not added, so MAX accepts them; CodeOf answers 0 when nothing is
    // thrown.
    EXPECT_EQ(CodeOf([&] { Agg(kAggMax, Col(dt))->Prepare(nullptr); }), 0u);
}

}  // namespace
}  // namespace kor::ksql::test
