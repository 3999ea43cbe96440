/*
 * Compares Range with a plain model over small integers, then pins down list intersection, absent
 * bounds, emptiness, text and type conversion. Bounds describes a range, Make turns it into a real
 * Range, and ModelContains answers membership from the same Bounds, so both sides start from one
 * description. The tests share no state; each builds its own ranges.
 */
#include <gtest/gtest.h>

#include <optional>

#include "kshared/values/range.h"
#include "kshared/values/value_numeric.h"

namespace kor {
namespace {

// A range over Long written as its bounds; nullopt is an absent bound.
struct Bounds {
    bool leftInclusive;
    std::optional<i32> left;
    std::optional<i32> right;
    bool rightInclusive;
};

// An absent bound goes to Range as a null value, while its inclusive flag is passed on unchanged,
// so Range itself must treat that side as open.
smart_ptr<Range> Make(const Bounds& b) {
    return make_counted<Range>(b.leftInclusive, b.left ? make_counted<Value_long>(*b.left) : nullptr,
                               b.right ? make_counted<Value_long>(*b.right) : nullptr, b.rightInclusive);
}

// Each present bound can only refuse x; an absent one refuses nothing. For (2, 5), 2 equals an
// exclusive left bound and fails, while 3 passes both checks.
bool ModelContains(const Bounds& b, i32 x) {
    if (b.left && (x < *b.left || (x == *b.left && !b.leftInclusive))) return false;
    if (b.right && (x > *b.right || (x == *b.right && !b.rightInclusive))) return false;
    return true;
}

TEST(Range, IntersectionHoldsExactlyTheValuesInBoth) {
    // The list includes ranges that hold nothing, (3, 3] and the reversed [7, 6], and ranges that
    // meet in a single value, such as [2, 5] and [5, 9) at 5.
    const Bounds all[] = {
        {false, {}, {}, false}, {true, 2, 5, true},    {false, 2, 5, false}, {true, 5, 9, false},
        {false, 5, {}, false},  {true, {}, 2, true},   {true, 3, 3, true},   {false, 3, 3, true},
        {true, 0, 10, false},   {false, {}, 5, false}, {true, 7, 6, true},
    };
    for (const Bounds& x : all) {
        for (const Bounds& y : all) {
            const smart_ptr<Range> both = Range::Intersect(*Make(x), *Make(y));
            bool anyInside = false;
            // The finite bounds run from 0 to 10, so -2 to 12 also tries values outside each of
            // them.
            for (i32 v = -2; v <= 12; ++v) {
                const bool inside = ModelContains(x, v) && ModelContains(y, v);
                anyInside |= inside;
                ASSERT_EQ(both->Contains(Value_long(v)), inside) << "value " << v;
            }
            // Integers leave gaps, such as (2, 3); only bounds can show emptiness.
            if (anyInside) {
                EXPECT_FALSE(both->get_IsEmpty());
            }
        }
    }
}

TEST(Range, ListIntersectionDropsEmptyPairsAndGivesNullForNone) {
    RangeList a, b, c;
    a.AddItem(Make({true, 0, 3, true}));
    // With (3, 15] from b this gives [10, 15]: the left bound comes from a, the right one from b,
    // each with its own inclusive flag.
    a.AddItem(Make({true, 10, 20, false}));
    b.AddItem(Make({false, 3, 15, true}));
    // [30, ) begins after both ranges of a, so no pair overlaps and the result is a null pointer,
    // not an empty list.
    c.AddItem(Make({true, 30, {}, false}));
    const smart_ptr<RangeList> ab = DoIntersection(a, b);
    ASSERT_TRUE(ab);
    ASSERT_EQ(ab->get_Count(), 1u) << "[0, 3] and (3, 15] share nothing";
    // Items count from 1, so the only item is number 1.
    const Range& r = *ab->get_Item(1);
    EXPECT_EQ(r.get_LeftValue()->get_Long(), 10);
    EXPECT_TRUE(r.get_IsLeftInclusive());
    EXPECT_EQ(r.get_RightValue()->get_Long(), 15);
    EXPECT_TRUE(r.get_IsRightInclusive());
    EXPECT_FALSE(DoIntersection(a, c));
}

TEST(Range, AbsentBoundsAreOpenAndHoldEverything) {
    const smart_ptr<Range> everything = Make({true, {}, {}, true});
    EXPECT_FALSE(everything->get_IsLeftInclusive());
    EXPECT_FALSE(everything->get_IsRightInclusive());
    EXPECT_TRUE(everything->Contains(Value_long(std::numeric_limits<i32>::min())));
    // NULL lies in no range, not even in one without bounds.
    Value_long_null none;
    none.put_IsNull(true);
    EXPECT_FALSE(everything->Contains(none));
    EXPECT_EQ(everything->get_String().toUTF8(), "(, )");
    EXPECT_EQ(Make({true, 1, 5, false})->get_String().toUTF8(), "[1, 5)");
    // [4, 4) excludes the one value it could hold, while [4, 4] still holds 4.
    EXPECT_TRUE(Make({true, 4, 4, false})->get_IsEmpty());
    EXPECT_FALSE(Make({true, 4, 4, true})->get_IsEmpty());
}

TEST(Range, ConvertsItsBoundsAndKeepsAbsentOnesAbsent) {
    smart_ptr<Range> r = Make({false, {}, 7, true});
    // Converting to the type the range already has returns the same object, hence the comparison
    // of pointers.
    EXPECT_EQ(r->ConvertToType(kTypeLong).get(), r.get());
    smart_ptr<Range> d = r->ConvertToType(kTypeDouble);
    EXPECT_EQ(d->get_Type(), kTypeDouble);
    EXPECT_FALSE(d->get_LeftValue());
    EXPECT_EQ(d->get_RightValue()->get_Double(), 7.0);
    EXPECT_TRUE(d->get_IsRightInclusive());
}

}  // namespace
}  // namespace kor
