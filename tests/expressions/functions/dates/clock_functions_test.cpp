/*
 * Checks the functions that read the clock, by bounds, by the shape of their text and against the
 * current date, since no fixed result can be expected.
 */
#include "expressions/functions/dates/clock_functions.h"

#include "expressions/functions/dates/date_test_support.h"

namespace kor::test {
namespace {

using ClockFunction = DateFunctions;

TEST_F(ClockFunction, ReadsTheClockAtEveryEvaluationAndIsNeverNull) {
    smart_ptr<ENode_Func_DateTime> now = Call("now", {});
    const i64 first = now->get_LLong(0);
    EXPECT_FALSE(now->IsNull());
    // The clock may move on between the two readings, so the second is only bounded from below.
    EXPECT_GE(now->get_LLong(0), first);
    // The integer of a date-time is its time word, and it is not NULL.
    now->get_Long(0);
    EXPECT_FALSE(now->IsNull());
    EXPECT_TRUE(now->IsConstant());

    i32 year = 0, month = 0, day = 0;
    GetCurrentDate(year, month, day);
    format.mDateFormat = kDMY;
    format.mDateSep = u'/';
    for (const char* name : {"curdate", "current_date"}) {
        smart_ptr<ENode_Func_DateTime> today = Call(name, {});
        EXPECT_EQ(DecodeDate(today->get_Long(0)).year, year) << name;
        const std::string text = TextOf(*today);
        ASSERT_EQ(text.size(), 10u) << name;
        // Day, month and year with two separators make ten characters: the first separator is at
        // index 2 and the year starts at index 6.
        EXPECT_EQ(text[2], '/');
        EXPECT_EQ(text.substr(6), std::to_string(year));
    }
    for (const char* name : {"curtime", "current_time"}) {
        smart_ptr<ENode_Func_DateTime> time = Call(name, {});
        EXPECT_GE(time->get_LLong(0), 0) << name;
        EXPECT_LT(DecodeTime(static_cast<u32>(time->get_Long(0))).hour, 24);
        EXPECT_EQ(TextOf(*time).size(), 12u) << "with milliseconds";
    }
}

}  // namespace
}  // namespace kor::test
