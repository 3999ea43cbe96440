/*
 * Computes bitwise aggregates, standard deviations, covariance and correlation over small groups
 * and compares them with results worked out by hand. Each test fills columns and names a group by
 * its record numbers, which start at 1; the inherited Group prepares the node, hands it the rows
 * and binds them as one group. The bitwise functions answer a number even for a group without
 * values, whereas the statistics answer NULL there.
 */
#include <cmath>

#include "expressions/factories/expression_factories.h"
#include "sql/aggregates/aggregate_fixture.h"

namespace kor::ksql::test {
namespace {

// The neutral value of AND: a group that has no value to combine leaves every bit set.
constexpr u64 kAllBits = ~u64{0};

class Bitwise : public AggregateTest {
protected:
    // Record 3 is the NULL. Records 6 to 8 repeat one value, so that XOR shows whether each row is
    // taken.
    Bitwise() { Fill<i64>(i, {12, 10, std::nullopt, 6, 3, 5, 5, 5}); }
};

TEST_F(Bitwise, CombineTheNonNullValuesAsUnsigned64Bits) {
    struct Case {
        i32 kind;
        Recs recs;
        u64 expected;
    };
    // In bits, 12 is 1100 and 10 is 1010: AND gives 1000 = 8, OR 1110 = 14, XOR 0110 = 6. Records
    // 4, 3, 5 hold 6, NULL, 3, and 6 AND 3 is 2. Two fives cancel under XOR, and a third brings 5
    // back.
    const Case cases[] = {
        {kAggBitAnd, {1, 2}, 8}, {kAggBitOr, {1, 2}, 14},     {kAggBitXor, {1, 2}, 6},    {kAggBitAnd, {4, 3, 5}, 2},
        {kAggBitXor, {6, 7}, 0}, {kAggBitXor, {6, 7, 8}, 5},  {kAggBitAnd, {}, kAllBits}, {kAggBitOr, {}, 0},
        {kAggBitXor, {}, 0},     {kAggBitAnd, {3}, kAllBits}, {kAggBitOr, {3}, 0},        {kAggBitXor, {3}, 0},
    };
    for (const Case& c : cases) {
        auto node = Agg(c.kind, Col(i));
        const smart_ptr<I_Value> result = Group(node, c.recs);
        EXPECT_EQ(result->get_Type(), kTypeULLong) << c.kind;
        EXPECT_FALSE(node->IsNull()) << c.kind;
        EXPECT_EQ(result->get_ULLong(), c.expected) << c.kind << " over " << c.recs.size();
        EXPECT_EQ(node->get_DataType(), kDataInteger);
    }
    EXPECT_EQ(WholeTable(Agg(kAggBitOr, Col(i)), 8)->get_ULLong(), 15u);
    // A constant is taken once for each row of the group, also without a table to walk.
    EXPECT_EQ(Group(Agg(kAggBitXor, Int(5)), {1, 2, 3})->get_ULLong(), 5u);
    // Two rows take the constant twice, and 5 XOR 5 is 0.
    EXPECT_EQ(WholeTable(Agg(kAggBitXor, Int(5)), 2)->get_ULLong(), 0u);
    EXPECT_EQ(WholeTable(Agg(kAggBitOr, Int(5)), 2)->get_ULLong(), 5u);
    EXPECT_EQ(WholeTable(Agg(kAggBitAnd, Int(5)), 0)->get_ULLong(), kAllBits);
    // An expression is evaluated for every row: (12 + 1) | (10 + 1) = 15.
    EXPECT_EQ(Group(Agg(kAggBitOr, MakeBinaryFunc(kOperatorPlus, Col(i), Int(1))), {1, 2})->get_ULLong(), 15u);
}

class Statistics : public AggregateTest {
protected:
    // Roots and quotients are rounded in a double, so most results are compared within this
    // margin.
    static constexpr double kTolerance = 1e-12;

    // Runs the group and turns a NULL result into nullopt. It also checks that the node's flag and
    // the value's flag agree.
    std::optional<double> Result(const smart_ptr<ENode_Func_Agr>& node, const Recs& recs) {
        const smart_ptr<I_Value> value = Group(node, recs);
        EXPECT_EQ(node->IsNull(), value->get_IsNull());
        if (value->get_IsNull()) return std::nullopt;
        return value->get_Double();
    }
    // The population form, which divides by n, has its own factory; kAggStdDev passed to Agg gives
    // the sample form, which divides by n - 1.
    static smart_ptr<ENode_Func_Agr> Pop(smart_ptr<I_ENode> argument, bool all = true) {
        return smart_ptr<ENode_Func_Agr>(dynamic_cast<ENode_Func_Agr*>(CreateStdDevPopFunc(6, argument, all).get()));
    }
    static smart_ptr<ENode_Func_Agr> Two(i32 kind, smart_ptr<I_ENode> x, smart_ptr<I_ENode> y) {
        return smart_ptr<ENode_Func_Agr>(
            dynamic_cast<ENode_Func_Agr*>(CreateTwoArgAggregateFunc(kind, x, y, false).get()));
    }
};

TEST_F(Statistics, StandardDeviationsOfSampleAndPopulation) {
    Fill<i64>(i, {2, 4, 4, 4, 5, 5, 7, 9, std::nullopt, 3, 3, 3, 1, 1, 2, 0});
    // Nine records but eight values, since record 9 is NULL. Their mean is 5 and the squared
    // deviations add up to 32: the population form is sqrt(32 / 8) = 2, the sample form sqrt(32 /
    // 7) = 2.138...
    const Recs eight = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_NEAR(*Result(Pop(Col(i)), eight), 2.0, kTolerance);
    EXPECT_NEAR(*Result(Agg(kAggStdDev, Col(i)), eight), 2.138089935299395, kTolerance);
    // One value: 0.0 in both forms; equal values: 0.0.
    EXPECT_EQ(Result(Agg(kAggStdDev, Col(i)), {1, 9}), 0.0);
    EXPECT_EQ(Result(Pop(Col(i)), {1}), 0.0);
    EXPECT_EQ(Result(Agg(kAggStdDev, Col(i)), {10, 11, 12}), 0.0);
    // DISTINCT takes 1 and 2 of 1, 1, 2, and 1 and 2 of 1, 2, 1 alike; a first 0 counts.
    EXPECT_NEAR(*Result(Agg(kAggStdDev, Col(i), false), {13, 14, 15}), 0.7071067811865476, kTolerance);
    EXPECT_NEAR(*Result(Agg(kAggStdDev, Col(i), false), {13, 15, 14}), 0.7071067811865476, kTolerance);
    // The values 0, 1, 2 have mean 1 and squared deviations 1, 0, 1, hence sqrt(2 / 3).
    EXPECT_NEAR(*Result(Pop(Col(i), false), {16, 13, 15}), std::sqrt(2.0 / 3), kTolerance);
    // Without values NULL, and the next group with values clears the flag again.
    auto node = Agg(kAggStdDev, Col(i));
    EXPECT_EQ(Result(node, {9}), std::nullopt);
    EXPECT_NEAR(*Result(node, eight), 2.138089935299395, kTolerance);
    EXPECT_EQ(Result(node, {}), std::nullopt);
    // A constant is one value for each row: no deviation, NULL without rows.
    EXPECT_EQ(Result(Agg(kAggStdDev, Int(5)), {1, 2, 3}), 0.0);
    EXPECT_EQ(Result(Agg(kAggStdDev, Int(5)), {}), std::nullopt);
}

TEST_F(Statistics, CovarianceAndCorrelationOfCompletePairs) {
    Fill<i64>(i, {1, 2, 3, 1, 2, 3, std::nullopt, 4});
    // The records exist from the fill before, so this one adds none, and equal positions in the
    // two lists form a pair.
    Fill<i64>(n, {2, 4, 6, 3, 2, 1, 5, 7});
    struct Case {
        i32 kind;
        Recs recs;
        std::optional<double> expected;
    };
    // Covariance divides by the number of pairs: (1,2), (2,4), (3,6) have means 2 and 4 and
    // products 2, 0, 2, so 4 / 3. Record 7 has NULL in i and drops out with its n, which leaves
    // (1,2) and (3,6) and gives 4 / 2 = 2. A single pair has covariance 0, no pair gives NULL.
    const Case cases[] = {
        {kAggCovar, {1, 2, 3}, 4.0 / 3}, {kAggCorr, {1, 2, 3}, 1.0},   {kAggCovar, {4, 5, 6}, -2.0 / 3},
        {kAggCorr, {4, 5, 6}, -1.0},     {kAggCovar, {1, 7, 3}, 2.0},  {kAggCovar, {8}, 0.0},
        {kAggCovar, {7}, std::nullopt},  {kAggCorr, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = Result(Two(c.kind, Col(i), Col(n)), c.recs);
        // Must end the test on a mismatch, because c.expected is dereferenced below whenever there
        // is a result.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.kind;
        if (got) {
            EXPECT_NEAR(*got, *c.expected, kTolerance) << c.kind;
        }
    }
    // A column that holds one value in every counted row: no correlation.
    Fill<i64>(n, {9, 9, 9});
    // With n constant its deviation is 0 and the quotient would be 0 / 0; the answer is 0.0, not
    // NULL.
    EXPECT_EQ(Result(Two(kAggCorr, Col(i), Col(n)), {1, 2, 3}), 0.0);
    // Only plain columns have a covariance.
    EXPECT_EQ(Result(Two(kAggCovar, MakeBinaryFunc(kOperatorPlus, Col(i), Int(1)), Col(n)), {1, 2, 3}), std::nullopt);
}

}  // namespace
}  // namespace kor::ksql::test
