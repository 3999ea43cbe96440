/*
 * Checks COUNT, MAX and MIN over chosen groups and over a whole table, for columns, constants and
 * expressions. NULLs are passed over by all three, except that COUNT(*) counts rows. A group
 * without values separates them: COUNT answers 0 and is not NULL, while MAX and MIN answer NULL.
 */
#include "expressions/factories/expression_factories.h"
#include "sql/aggregates/aggregate_fixture.h"

namespace kor::ksql::test {
namespace {

using Ints = std::vector<std::optional<i64>>;

class Counts : public AggregateTest {
protected:
    Counts() {
        // i: 1, NULL, 2, 1, NULL; n: 10, 20, 30, 40, 50
        Fill<i64>(i, {1, std::nullopt, 2, 1, std::nullopt});
        // Fills the same five records, so i and n of equal position stand in one row, as the sums
        // i + n below need.
        Fill<i64>(n, {10, 20, 30, 40, 50});
    }
};

TEST_F(Counts, CountTheRowsOrTheValuesOfAGroupAsUnsigned32Bits) {
    struct Case {
        const char* what;
        smart_ptr<ENode_Func_Agr> node;
        Recs recs;
        u32 expected;
    };
    // COUNT(*) has no argument, hence the nullptr. Over records 1, 2, 3, 5 the sums i + n are 11,
    // NULL, 32, NULL, so 2 are counted. In i * 0 + n the NULL of i in record 2 removes that row
    // although n holds 20 there; 10, 30 and 40 remain.
    const Case cases[] = {
        {"COUNT(*)", Agg(kAggCountStar, nullptr), {1, 2, 3, 4, 5}, 5},
        {"COUNT(i) skips NULLs", Agg(kAggCount, Col(i)), {1, 2, 3, 4, 5}, 3},
        {"COUNT(n) of a column without NULLs", Agg(kAggCount, Col(n)), {2, 4}, 2},
        // 1, NULL, 2, 1: the second 1 is no neighbour of the first and still counts once
        {"COUNT(DISTINCT i)", Agg(kAggCount, Col(i), false), {1, 2, 3, 4}, 2},
        {"COUNT(5)", Agg(kAggCount, Int(5)), {1, 2, 3}, 3},
        {"COUNT(NULL)", Agg(kAggCount, Null()), {1, 2, 3}, 0},
        {"COUNT(DISTINCT 5)", Agg(kAggCount, Int(5), false), {1, 2, 3}, 1},
        {"COUNT(i + n) skips NULL sums",
         Agg(kAggCount, MakeBinaryFunc(kOperatorPlus, Col(i), Col(n))),
         {1, 2, 3, 5},
         2},
        {"COUNT(DISTINCT i * 0 + n)",
         Agg(kAggCount, MakeBinaryFunc(kOperatorPlus, MakeBinaryFunc(kOperatorMult, Col(i), Int(0)), Col(n)), false),
         {1, 2, 3, 4},
         3},
        {"COUNT(*) of no rows", Agg(kAggCountStar, nullptr), {}, 0},
        {"COUNT(i) of no rows", Agg(kAggCount, Col(i)), {}, 0},
        {"COUNT(DISTINCT 5) of no rows", Agg(kAggCount, Int(5), false), {}, 0},
    };
    for (const Case& c : cases) {
        const smart_ptr<I_Value> result = Group(c.node, c.recs);
        ASSERT_TRUE(result) << c.what;
        // The result's type is the 32-bit one, although the value is read through the 64-bit
        // getter below.
        EXPECT_EQ(result->get_Type(), kTypeULong) << c.what;
        EXPECT_FALSE(c.node->IsNull()) << c.what;
        EXPECT_EQ(result->get_ULLong(), c.expected) << c.what;
    }
}

// With no input, the bounds 1 to 5 stand for the records of the argument's table. COUNT(*) has no
// argument that could lead to a table, so its answer rests on the bounds alone.
TEST_F(Counts, OverTheWholeTableCountWithoutAnInput) {
    EXPECT_EQ(WholeTable(Agg(kAggCount, Col(i)), 5)->get_ULLong(), 3u);
    EXPECT_EQ(WholeTable(Agg(kAggCount, Col(i), false), 5)->get_ULLong(), 2u);
    EXPECT_EQ(WholeTable(Agg(kAggCount, MakeBinaryFunc(kOperatorPlus, Col(i), Col(n))), 5)->get_ULLong(), 3u);
    EXPECT_EQ(WholeTable(Agg(kAggCountStar, nullptr), 5)->get_ULLong(), 5u);
}

class Extremes : public AggregateTest {
protected:
    Extremes() {
        // The NULL in record 1 matters: an extreme that took its first row as the starting value
        // unchecked would start from a NULL.
        Fill<i64>(i, {std::nullopt, 3, 8, std::nullopt, 5});
        // Texts whose order differs from the order of their lengths.
        Fill<const char*>(s, {"pear", "apple", std::nullopt, "fig", "zucchini9"});
    }
};

TEST_F(Extremes, PassOverNullsWhereverTheyStand) {
    const Recs all = {1, 2, 3, 4, 5};
    EXPECT_EQ(Group(Agg(kAggMax, Col(i)), all)->get_LLong(), 8);
    EXPECT_EQ(Group(Agg(kAggMin, Col(i)), all)->get_LLong(), 3);
    // Dropping repeated values cannot change a maximum, so DISTINCT answers the same.
    EXPECT_EQ(Group(Agg(kAggMax, Col(i), false), all)->get_LLong(), 8);
    EXPECT_EQ(WholeTable(Agg(kAggMax, Col(i)), 5)->get_LLong(), 8);
    EXPECT_EQ(WholeTable(Agg(kAggMin, Col(i)), 5)->get_LLong(), 3);
    // Only NULLs, and no rows at all: NULL.
    for (const Recs& recs : {Recs{1, 4}, Recs{}}) {
        auto max = Agg(kAggMax, Col(i));
        EXPECT_TRUE(Group(max, recs)->get_IsNull());
        EXPECT_TRUE(max->IsNull());
        // The number getter answers 0 for a NULL result, so only IsNull tells it from a real 0.
        EXPECT_EQ(max->get_LLong(0), 0);
    }
}

TEST_F(Extremes, OfAConstantAreTheConstantOverRowsAndNullOverNone) {
    for (const i32 kind : {kAggMax, kAggMin}) {
        // One node serves both groups: the 5 of the first must not survive into the group without
        // rows.
        auto extreme = Agg(kind, Int(5));
        EXPECT_EQ(Group(extreme, {1, 2})->get_LLong(), 5);
        EXPECT_FALSE(extreme->IsNull());
        EXPECT_TRUE(Group(extreme, {})->get_IsNull());
        EXPECT_TRUE(extreme->IsNull());
    }
}

TEST_F(Extremes, CompareTextsByTheirCollationAndKeepTheColumnsClass) {
    const Recs all = {1, 2, 3, 4, 5};
    auto max = Agg(kAggMax, Col(s));
    EXPECT_EQ(Group(max, all)->get_String(), String("zucchini9"));
    // An order by length would answer "fig" here.
    EXPECT_EQ(Group(Agg(kAggMin, Col(s)), all)->get_String(), String("apple"));
    // A text result answers the text getters, so that UPPER(MAX(s)) is a text.
    Group(max, all);
    EXPECT_EQ(max->get_String(0, kNoLengthLimit), String("zucchini9"));
    // UPPER reads the result that max holds from the group bound just above, so the group has to
    // be computed first.
    auto upper = MakeUnaryFunc(kOperatorUpper, smart_ptr<I_ENode>(max));
    EXPECT_EQ(upper->get_String(0, kNoLengthLimit), String("ZUCCHINI9"));
    // The result column is the argument's own column.
    u16 flag = 0;
    // get_FieldType fills in flag and length; the 20 is the length the fixture gave column s.
    u32 length = 0;
    EXPECT_EQ(max->get_FieldType(flag, length), kTypeString);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(length, 20u);
}

TEST_F(Extremes, MaxOfTenAgainstNineComparesNumbersNotTexts) {
    // As texts "10" < "9"; the expression's own kind is integer, so 10 wins.
    Fill<const char*>(s, {"123456789", "1234567890"});
    // The two texts have 9 and 10 characters. The leaf is a text column but the expression yields
    // a number, and it is the expression that decides how values are compared.
    auto longest = Agg(kAggMax, MakeUnaryFunc(kOperatorCharLength, Col(s)));
    EXPECT_EQ(Group(longest, {1, 2})->get_LLong(), 10);
}

}  // namespace
}  // namespace kor::ksql::test
