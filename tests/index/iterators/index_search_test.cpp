/*
 * Checks index searches against answers small enough to work out by hand. An index without entries
 * has to answer each search tried with null. The fixture then gives every test a fresh index of 15
 * entries, in which the tens of a RecID name its value, so a wrong key shows at once in a failed
 * comparison.
 */
#include <gtest/gtest.h>

#include "index/support/index_fixture.h"

namespace kor::test {
namespace {

struct EvenValues final : Unknown_Imp<I_ValueTest> {
    u32 calls = 0;
    bool Test(const I_Value& value) override {
        ++calls;
        return value.get_LLong() % 2 == 0;
    }
};

TEST(IndexSearches, AnswerNothingOnAnIndexWithoutLeafPages) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    I_Index& index = *ix.index;
    // Starts at 7 so that the 0 expected below can only come from Contains, which has to write the
    // count on a miss too.
    u32 count = 7;
    EXPECT_FALSE(index.Contains(ix.Value(1), &count));
    EXPECT_EQ(count, 0u);
    const Range all(false, nullptr, nullptr, false);
    EvenValues test;
    EXPECT_FALSE(index.FindEqual(ix.Value(1), 10));
    EXPECT_FALSE(index.FindEqualAsArraySet(ix.Value(1)));
    EXPECT_FALSE(index.FindRange(all, 10));
    EXPECT_FALSE(index.FindRangeAsArraySet(all));
    EXPECT_FALSE(index.FindAllAsArraySet());
    EXPECT_FALSE(index.FindLike(test, 10));
    EXPECT_EQ(test.calls, 0u);
}

class FiveValues : public ::testing::Test {
protected:
    // Values 1 .. 5, value v held by RecIDs 10v + 1 .. 10v + v.
    FiveValues() : ix(EIndexKind::kNotUnique, kTypeLong, false) {
        for (i64 v = 1; v <= 5; ++v)
            for (RecID r = 1; r <= v; ++r) ix.index->Insert(&ix.Value(v), RecID(10 * v + r));
    }
    // Hands out a copy, so that a Range can hold two different bounds at once, such as V(2) and
    // V(4).
    smart_ptr<I_Value> V(i64 v) { return ix.Value(v).Clone(true); }
    IndexPlace ix;
};

TEST_F(FiveValues, CutsAnEqualitySearchAtTheLimit) {
    EXPECT_EQ(Items(ix.index->FindEqualAsArraySet(ix.Value(5), 2).get()), (std::vector<RecID>{51, 52}));
    EXPECT_EQ(Items(ix.index->FindAllAsArraySet(4).get()), (std::vector<RecID>{11, 21, 22, 31}));
    EXPECT_FALSE(ix.index->FindAllAsArraySet(I_Index::kNoLimit, 1));
}

// Every match of a range is returned, whatever the size hint of a one-page range.
TEST_F(FiveValues, ReturnsEveryRecIDOfARangeOnOnePage) {
    const Range range(true, V(2), V(4), true);
    EXPECT_EQ(Items(ix.index->FindRangeAsArraySet(range).get()),
              (std::vector<RecID>{21, 22, 31, 32, 33, 41, 42, 43, 44}));
    const Range above(false, V(4), nullptr, false);
    EXPECT_EQ(Items(ix.index->FindRangeAsArraySet(above).get()), (std::vector<RecID>{51, 52, 53, 54, 55}));
    // A null bound is open, so this asks for keys above 5. None is held, and the answer is null,
    // not an empty set.
    const Range none(false, V(5), nullptr, false);
    EXPECT_FALSE(ix.index->FindRangeAsArraySet(none));
}

TEST_F(FiveValues, MergesValuesAndRangesIntoOneSet) {
    ValueList values;
    values.AddItem(V(5));
    RangeList ranges;
    ranges.AddItem(new Range(true, V(1), V(2), true));
    // No key lies in 8 .. 9, so this range must add nothing to the merged set.
    ranges.AddItem(new Range(true, V(8), V(9), true));
    EXPECT_EQ(Bits(ix.index->FindValuesAndRanges(&values, &ranges, 100).get()),
              (std::vector<RecID>{11, 21, 22, 51, 52, 53, 54, 55}));
    EXPECT_EQ(Bits(ix.index->FindRanges(ranges, 100).get()), (std::vector<RecID>{11, 21, 22}));
    values.AddItem(V(7));
    EXPECT_EQ(Bits(ix.index->FindValues(values, 100).get()), (std::vector<RecID>{51, 52, 53, 54, 55}));
}

TEST_F(FiveValues, AsksAPatternTestOncePerKey) {
    EvenValues test;
    EXPECT_EQ(Bits(ix.index->FindLike(test, 100).get()), (std::vector<RecID>{21, 22, 41, 42, 43, 44}));
    // Five calls for 15 RecIDs: the verdict on a key goes for all RecIDs under it.
    EXPECT_EQ(test.calls, 5u);
}

}  // namespace
}  // namespace kor::test
