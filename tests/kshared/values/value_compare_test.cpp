/*
 * Checks the order that Compare and SmartCompare give to NULLs, to numbers of different types and
 * to dates and times. Null builds the NULL operands and Sign reduces a Compare result to its
 * direction, since only its sign is tested. SmartCompare is held to exactly -1, 0 or 1 and also
 * takes null pointers.
 */
#include <gtest/gtest.h>

#include "kshared/values/type_names.h"
#include "kshared/values/value_factory.h"
#include "kshared/values/value_numeric.h"

namespace kor {
namespace {

// The value is created nullable and then set to NULL, because a new value holds 0.
smart_ptr<I_Value> Null(VALUE_TYPE type) {
    smart_ptr<I_Value> v = internal::CreateValue(type, kValueNullable);
    v->put_IsNull(true);
    return v;
}

int Sign(int x) { return (x > 0) - (x < 0); }

TEST(ValueCompare, NullEqualsNullAndSortsFirstInBothModes) {
    const smart_ptr<I_Value> zero = internal::CreateValue(kTypeLong);
    for (COMPARE_TYPE mode : {kCompareCollated, kCompareExact}) {
        EXPECT_EQ(Null(kTypeLong)->Compare(*Null(kTypeLong), mode), 0);
        // The type of a NULL does not matter: a NULL Long equals a NULL Double.
        EXPECT_EQ(Null(kTypeLong)->Compare(*Null(kTypeDouble), mode), 0);
        EXPECT_LT(Null(kTypeLong)->Compare(*zero, mode), 0) << "NULL differs from 0";
        EXPECT_GT(zero->Compare(*Null(kTypeLong), mode), 0);
        EXPECT_LT(Null(kTypeDate)->Compare(*internal::CreateValue(kTypeDate), mode), 0);
    }
    // A null pointer ranks as a NULL value does: equal to a NULL and before 0.
    EXPECT_EQ(SmartCompare(nullptr, Null(kTypeULong).get()), 0);
    EXPECT_EQ(SmartCompare(Null(kTypeULong).get(), zero.get()), -1);
    EXPECT_EQ(SmartCompare(zero.get(), nullptr), 1);
}

TEST(ValueCompare, NumbersOfDifferentTypesCompareByTrueValue) {
    // The pairs are chosen so that a careless conversion gives a wrong order. As 32-bit patterns,
    // -1 and 0xFFFFFFFF are the same, yet -1 must be less. 0.1f widens to about 0.1000000015,
    // which is greater than the double 0.1. A date equals a datetime at midnight and precedes one
    // a second later. A time is compared with the time of day only, so 13:00 follows 12:00 of
    // 1999-01-01.
    const struct {
        smart_ptr<I_Value> a, b;
        int order;
    } cases[] = {
        {make_counted<Value_long>(-1), make_counted<Value_ulong>(0xFFFFFFFFu), -1},
        {make_counted<Value_ullong>(~0ull), make_counted<Value_llong>(-1), 1},
        {make_counted<Value_byte>(200), make_counted<Value_short>(200), 0},
        {make_counted<Value_double>(0.5), make_counted<Value_long>(0), 1},
        {make_counted<Value_float>(0.1f), make_counted<Value_double>(0.1), 1},
        {make_counted<Value_ushort>(7), make_counted<Value_double>(7.0), 0},
        {make_counted<Value_llong>(-3), make_counted<Value_umedium>(2), -1},
        {make_counted<Value_date>(2007, 3, 15), make_counted<Value_datetime>(DateParts{2007, 3, 15}, TimeParts{}), 0},
        {make_counted<Value_date>(2007, 3, 15),
         make_counted<Value_datetime>(DateParts{2007, 3, 15}, TimeParts{0, 0, 1, 0}), -1},
        {make_counted<Value_time>(13, 0, 0, 0),
         make_counted<Value_datetime>(DateParts{1999, 1, 1}, TimeParts{12, 0, 0, 0}), 1},
    };
    for (const auto& c : cases) {
        for (COMPARE_TYPE mode : {kCompareCollated, kCompareExact}) {
            EXPECT_EQ(Sign(c.a->Compare(*c.b, mode)), c.order)
                << TypeCodeName(c.a->get_Type()) << " " << TypeCodeName(c.b->get_Type());
            // Swapping the operands must negate the order, so the result may not depend on which
            // type's Compare is called.
            EXPECT_EQ(Sign(c.b->Compare(*c.a, mode)), -c.order) << "both directions";
        }
        EXPECT_EQ(SmartCompare(c.a.get(), c.b.get()), c.order);
    }
}

TEST(ValueCompare, AnswersOnlyMinusOneZeroOrOne) {
    // The difference of these two does not fit in 64 bits: low minus high wraps to 1, the wrong
    // sign. The order must therefore come from comparing, not subtracting.
    Value_llong low(std::numeric_limits<i64>::min()), high(std::numeric_limits<i64>::max());
    EXPECT_EQ(SmartCompare(&low, &high), -1);
    EXPECT_EQ(SmartCompare(&high, &low), 1);
}

}  // namespace
}  // namespace kor
