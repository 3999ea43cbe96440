/*
 * Checks the predicates that judge one value at a time: equality with a value, membership in a
 * list, and ranges alone or in lists. Each test builds a predicate from small value objects, hands
 * other values to Test and compares the answers with a table or with plain integer arithmetic.
 * NULL is probed throughout, since it equals a NULL operand but lies in no range.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "kshared/base/exception.h"
#include "kshared/values/value_factory.h"
#include "search/range_predicates.h"

namespace kor {
namespace {

// The number goes in through the 64-bit setter although the type is Long, so callers keep n within
// 32 bits; the integer mix test filters its numbers for this reason.
smart_ptr<I_Value> Long(i64 n) {
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong, kValueNullable);
    v->put_LLong(n);
    return v;
}
smart_ptr<I_Value> Double(double d) {
    smart_ptr<I_Value> v = internal::CreateValue(kTypeDouble, kValueNullable);
    v->put_Double(d);
    return v;
}
// A value object that holds NULL is not the same as a null pointer. The predicates treat a null
// pointer as a refused operand, a skipped list item or an open bound, while this object takes part
// in the comparison.
smart_ptr<I_Value> Null() {
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong, kValueNullable);
    v->put_IsNull(true);
    return v;
}
smart_ptr<I_Value> Text(const char* s) {
    smart_ptr<I_Value> v = internal::CreateValue(kTypeString, kValueNullable, 40);
    v->put_String(String(s));
    return v;
}

// Items are added as given, null pointers included, so a test can build a list with holes.
smart_ptr<ValueArray> List(std::initializer_list<smart_ptr<I_Value>> items) {
    smart_ptr<ValueArray> list = make_counted<ValueArray>();
    for (const auto& item : items) list->AddItem(item);
    return list;
}

// Both predicates get the same operand and must give opposite answers, for NULL too. Unlike SQL's
// three-valued comparison, NULL = NULL is true here and 5 <> NULL is true as well.
TEST(EqualityPredicates, CompareByTrueValueAndLetNullEqualOnlyNull) {
    const struct {
        smart_ptr<I_Value> x, v;
        bool equal;
    } cases[] = {
        {Long(5), Long(5), true},       {Long(5), Double(5.0), true},     {Long(5), Double(5.5), false},
        {Long(5), Null(), false},       {Null(), Null(), true},           {Null(), Long(0), false},
        {Text("ab"), Text("ab"), true}, {Text("ab"), Text("abc"), false},
    };
    for (const auto& c : cases) {
        smart_ptr<Predicate_Field> equal = new Predicate_Field_Equal_Value(c.x);
        smart_ptr<Predicate_Field> notEqual = new Predicate_Field_Not_Equal_Value(c.x);
        EXPECT_EQ(equal->Test(c.v), c.equal) << c.x->get_String().toUTF8() << " = " << c.v->get_String().toUTF8();
        EXPECT_EQ(notEqual->Test(c.v), !c.equal) << c.x->get_String().toUTF8();
    }
    // A null pointer is refused in the constructor, whereas an operand holding NULL is accepted in
    // the table above.
    EXPECT_THROW(new Predicate_Field_Equal_Value(nullptr), xException);
}

TEST(EqualValuesPredicate, AcceptsNothingWithoutAListAndSkipsNullItems) {
    // No list at all behaves as an empty one: nothing matches, not even NULL.
    smart_ptr<Predicate_Field> none = new Predicate_Field_Equal_Values(nullptr);
    EXPECT_FALSE(none->Test(Long(0)));
    EXPECT_FALSE(none->Test(Null()));

    smart_ptr<Predicate_Field> holes = new Predicate_Field_Equal_Values(List({nullptr, Long(3), nullptr}));
    EXPECT_TRUE(holes->Test(Long(3)));
    EXPECT_TRUE(holes->Test(Double(3.0)));
    EXPECT_FALSE(holes->Test(Long(4)));
}

// Long lists of numbers are searched by halves; the answers must be those of a plain walk.
TEST(EqualValuesPredicate, FindsTheMembersOfALongListInAnyOrder) {
    // The fixed seed repeats the same draws on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    // The set is the model answer. It drops the repeats that the list keeps, so count(n) is 0 or
    // 1.
    std::set<i64> members;
    smart_ptr<ValueArray> list = make_counted<ValueArray>();
    for (int i = 0; i < 60; ++i) {
        const i64 n = std::uniform_int_distribution<i64>(-50, 150)(random);
        members.insert(n);
        list->AddItem(Long(n));  // repeats and any order
    }
    smart_ptr<Predicate_Field> in = new Predicate_Field_Equal_Values(list);
    // The probes run ten past both ends of the drawn range, so numbers below the smallest and
    // above the largest member are asked too. Each n + 0.5 must be rejected: if 7 is a member, a
    // search that cut 7.5 down to 7 would wrongly find it.
    for (i64 n = -60; n <= 160; ++n) {
        EXPECT_EQ(in->Test(Long(n)), members.count(n) == 1) << n;
        EXPECT_EQ(in->Test(Double(n + 0.5)), false) << n;
    }
    // The smallest member is certain to be in the list, so asking for it as a Double must succeed
    // although each item is a Long.
    EXPECT_EQ(in->Test(Double(static_cast<double>(*members.begin()))), true) << "other types by true value";
    EXPECT_FALSE(in->Test(Null()));

    // A long list with a NULL item: NULL is found, numbers still are.
    smart_ptr<ValueArray> withNull = make_counted<ValueArray>();
    // The numbers go in from 20 down to 1 with NULL last, so a search that needs ascending order
    // cannot rely on the order given. 21 lies just above the largest and must be missed.
    for (i64 n = 20; n > 0; --n) withNull->AddItem(Long(n));
    withNull->AddItem(Null());
    smart_ptr<Predicate_Field> nulls = new Predicate_Field_Equal_Values(withNull);
    EXPECT_TRUE(nulls->Test(Null()));
    EXPECT_TRUE(nulls->Test(Long(17)));
    EXPECT_FALSE(nulls->Test(Long(21)));
}

TEST(RangePredicate, FollowsItsBoundsAndFlags) {
    // The table names its bounds by these constants: kOpen becomes a null pointer, kNullBound a
    // value that holds NULL. The two must lead to opposite results, no limit on that side or an
    // empty range.
    enum Bound { kOpen, kFive, kNullBound };
    const auto bound = [](Bound b) -> smart_ptr<I_Value> {
        return b == kOpen ? nullptr : b == kFive ? Long(5) : Null();
    };
    const struct {
        bool leftInclusive;
        Bound left;
        Bound right;
        bool rightInclusive;
        i64 value;
        bool accepted;
    } cases[] = {
        // x > 5 and x >= 5
        {false, kFive, kOpen, false, 5, false},
        {false, kFive, kOpen, false, 6, true},
        {true, kFive, kOpen, false, 5, true},
        {true, kFive, kOpen, false, 4, false},
        // x < 5 and x <= 5
        {false, kOpen, kFive, false, 5, false},
        {false, kOpen, kFive, true, 5, true},
        {false, kOpen, kFive, true, -1000, true},
        // no bound at all
        {false, kOpen, kOpen, false, 123456, true},
        // a bound that holds NULL is no open end: the range holds nothing
        {false, kNullBound, kOpen, false, 6, false},
        {true, kOpen, kNullBound, true, 4, false},
        {true, kFive, kNullBound, true, 5, false},
    };
    for (const auto& c : cases) {
        smart_ptr<Range> range = make_counted<Range>(c.leftInclusive, bound(c.left), bound(c.right), c.rightInclusive);
        smart_ptr<Predicate_Field> test = MakeRangePredicate(range);
        EXPECT_EQ(test->Test(Long(c.value)), c.accepted) << range->get_String().toUTF8() << " " << c.value;
        // This holds even for the row with no bound at all, which accepts any number tried but
        // still rejects NULL.
        EXPECT_FALSE(test->Test(Null())) << "NULL lies in no range: " << range->get_String().toUTF8();
    }
}

smart_ptr<I_Value> LLong(i64 n) {
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLLong, kValueNullable);
    v->put_LLong(n);
    return v;
}

// Bounds of one integer type compare values of that type as numbers, and values of other types
// by their true value as before; each answer is the arithmetic one.
TEST(RangePredicate, AnswersByTheNumbersForEveryMixOfIntegerAndOtherTypes) {
    using Make = smart_ptr<I_Value> (*)(i64);
    // Lambdas without captures convert to plain function pointers, so a row can use null for a
    // missing bound and the inner loop can tell the kinds apart by comparing pointers.
    const Make long_ = [](i64 n) { return Long(n); };
    const Make llong = [](i64 n) { return LLong(n); };
    const Make real = [](i64 n) { return Double(double(n)); };
    // Some rows have bounds of one type, some mix two types, some are open on one side. The last
    // row, 5 to 5, holds the number 5 only when both flags are inclusive: with just the left one,
    // 5 <= 5 holds but 5 < 5 does not.
    const struct {
        Make lowerKind, upperKind;  // null: no bound
        i64 lower, upper;
    } bounds[] = {
        {long_, long_, -3, 4},  {llong, llong, -(i64(1) << 40), i64(1) << 40},
        {llong, nullptr, 7, 0}, {nullptr, long_, 0, -7},
        {long_, llong, -3, 4},  {real, llong, -3, 4},
        {llong, llong, 5, 5},
    };
    // Every bound of the table occurs here together with close neighbours, so a misread inclusive
    // flag shows up. The extremes of both integer types show comparisons that overflow or narrow.
    const i64 numbers[] = {
        INT64_MIN, -(i64(1) << 40) - 1, -(i64(1) << 40), INT32_MIN,          -8,       -7, -4, -3, -2, 0, 3, 4, 5, 6, 7,
        8,         INT32_MAX,           i64(1) << 40,    (i64(1) << 40) + 1, INT64_MAX};
    for (const auto& b : bounds) {
        for (const bool leftIn : {false, true}) {
            for (const bool rightIn : {false, true}) {
                const smart_ptr<I_Value> lower = b.lowerKind ? b.lowerKind(b.lower) : nullptr;
                const smart_ptr<I_Value> upper = b.upperKind ? b.upperKind(b.upper) : nullptr;
                smart_ptr<Predicate_Field> test =
                    MakeRangePredicate(make_counted<Range>(leftIn, lower, upper, rightIn));
                for (const i64 n : numbers) {
                    // The expected answer comes from i64 comparisons alone, and a missing bound
                    // accepts everything on its side.
                    const bool above = !lower || (leftIn ? b.lower <= n : b.lower < n);
                    const bool below = !upper || (rightIn ? n <= b.upper : n < b.upper);
                    const bool fitsLong = n >= INT32_MIN && n <= INT32_MAX;
                    // A double holds every integer of this span exactly. Outside it a number may
                    // be rounded, as INT64_MAX becomes 2^63, and the expected answer would then
                    // belong to another number than the one tested.
                    const bool exactReal = n > -(i64(1) << 53) && n < (i64(1) << 53);
                    for (const Make kind : {long_, llong, real}) {
                        if ((kind == long_ && !fitsLong) || (kind == real && !exactReal)) continue;
                        EXPECT_EQ(test->Test(kind(n)), above && below)
                            << (lower ? lower->get_String().toUTF8() : "open") << (leftIn ? " <= " : " < ")
                            << kind(n)->get_String().toUTF8() << (rightIn ? " <= " : " < ")
                            << (upper ? upper->get_String().toUTF8() : "open");
                    }
                }
                EXPECT_FALSE(test->Test(Null()));
            }
        }
    }
}

TEST(RangePredicate, KeepsItsOwnCopyOfTheBounds) {
    smart_ptr<I_Value> lower = Long(10);
    smart_ptr<Predicate_Field> test = MakeRangePredicate(make_counted<Range>(true, lower, nullptr, false));
    // If the predicate shared this object, its lower bound would now be 100 and 50 would be
    // rejected. With its own copy the bound stays 10, so 50 passes and 9 fails.
    lower->put_LLong(100);  // the field searches reuse the values they were given
    EXPECT_TRUE(test->Test(Long(50)));
    EXPECT_FALSE(test->Test(Long(9)));
}

TEST(RangeListPredicates, AcceptAValueInAnyRangeOrEqualToAListValue) {
    smart_ptr<RangeList> ranges = make_counted<RangeList>();
    ranges->AddItem(make_counted<Range>(true, Long(1), Long(3), true));
    // A null range among the others must be passed over, neither matching nor failing.
    ranges->AddItem(nullptr);
    ranges->AddItem(make_counted<Range>(false, Long(10), nullptr, false));

    smart_ptr<Predicate_Field> inRanges = new Predicate_Field_Ranges(ranges);
    // The list adds 7, which lies between the ranges, and NULL, which no range accepts. These are
    // the two rows where the answers of the predicates differ.
    smart_ptr<Predicate_Field> inEither = new Predicate_Field_ValuesAndRanges(List({Long(7), Null()}), ranges);
    const struct {
        smart_ptr<I_Value> v;
        bool ranges, either;
    } cases[] = {
        {Long(0), false, false},  {Long(1), true, true},  {Long(3), true, true}, {Long(7), false, true},
        {Long(10), false, false}, {Long(11), true, true}, {Null(), false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inRanges->Test(c.v), c.ranges) << c.v->get_String().toUTF8();
        EXPECT_EQ(inEither->Test(c.v), c.either) << c.v->get_String().toUTF8();
    }
    // As with a missing list of values, a missing list of ranges accepts nothing.
    smart_ptr<Predicate_Field> empty = new Predicate_Field_Ranges(nullptr);
    EXPECT_FALSE(empty->Test(Long(1)));
}

}  // namespace
}  // namespace kor
