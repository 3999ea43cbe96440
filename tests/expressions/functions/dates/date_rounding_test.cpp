/*
 * Checks datetrunc and dateround, which clear the named part of a date-time and give the start of
 * the enclosing period or of the one after it. Both always give a date-time, even for a plain
 * date. The weekday unit depends on the format's first day of the week, which reaches the node
 * through preparation. The last test leaves preparation out and expects NULL from the functions
 * that take a unit.
 */
#include "expressions/functions/dates/date_rounding.h"

#include "expressions/functions/dates/date_test_support.h"

namespace kor::test {
namespace {

using DateRounding = DateFunctions;

TEST_F(DateRounding, ClearsTheNamedPartBackToItsStartOrOnToTheNext) {
    // The unit names what is cleared, not what is kept: "second" goes back to the full minute and
    // "day" to the first of the month, while "year" goes back to the start of the century.
    // Rounding does not look for the nearer end; it goes on by one whole period even from an exact
    // start, so 10:21:00 becomes 10:22:00.
    const struct {
        const char* value;
        const char* unit;
        const char* truncated;
        const char* rounded;
    } cases[] = {
        {"2001-05-17 10:20:30", "second", "2001-05-17 10:20:00.000", "2001-05-17 10:21:00.000"},
        {"2001-05-17 10:21:00", "second", "2001-05-17 10:21:00.000", "2001-05-17 10:22:00.000"},
        {"2001-05-17 10:20:30", "minute", "2001-05-17 10:00:00.000", "2001-05-17 11:00:00.000"},
        {"2001-05-17 10:20:30", "hour", "2001-05-17 00:00:00.000", "2001-05-18 00:00:00.000"},
        {"2001-05-17 10:20:30", "day", "2001-05-01 00:00:00.000", "2001-06-01 00:00:00.000"},
        {"2001-05-17 10:20:30", "month", "2001-01-01 00:00:00.000", "2002-01-01 00:00:00.000"},
        {"2001-05-17 10:20:30", "quarter", "2001-01-01 00:00:00.000", "2002-01-01 00:00:00.000"},
        {"2001-05-17 10:20:30", "dayofyear", "2001-01-01 00:00:00.000", "2002-01-01 00:00:00.000"},
        {"2001-05-17 10:20:30", "year", "2000-01-01 00:00:00.000", "2100-01-01 00:00:00.000"},
        // The weeks of a year go back to its first day.
        {"2001-05-17 10:20:30", "week", "2001-01-01 00:00:00.000", "2002-01-01 00:00:00.000"},
        {"2001-05-17 10:20:30", "weekday", "2001-05-13 00:00:00.000", "2001-05-20 00:00:00.000"},
        {"2001-12-31 23:59:59", "day", "2001-12-01 00:00:00.000", "2002-01-01 00:00:00.000"},
        {"2001-12-31 23:59:59", "minute", "2001-12-31 23:00:00.000", "2002-01-01 00:00:00.000"},
        {"2000-02-29 12:00:00", "day", "2000-02-01 00:00:00.000", "2000-03-01 00:00:00.000"},
        {"2000-02-29 12:00:00", "hour", "2000-02-29 00:00:00.000", "2000-03-01 00:00:00.000"},
        {"2000-02-29 12:00:00", "dayofyear", "2000-01-01 00:00:00.000", "2001-01-01 00:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextOf(*Call("datetrunc", {DateTime(c.value), Str(c.unit)})), c.truncated)
            << c.value << " " << c.unit;
        EXPECT_EQ(TextOf(*Call("dateround", {DateTime(c.value), Str(c.unit)})), c.rounded) << c.value << " " << c.unit;
    }
}

TEST_F(DateRounding, GoesBackToTheFirstDayOfTheWeekThatTheFormatNames) {
    format.mWeekStartsMonday = 1;
    EXPECT_EQ(TextOf(*Call("datetrunc", {Date("2001-05-17"), Str("weekday")})), "2001-05-14 00:00:00.000");
    // 2001-05-20 is a Sunday, the last day of a week from Monday, so it goes back six days to May
    // 14 and on to May 21.
    EXPECT_EQ(TextOf(*Call("datetrunc", {Date("2001-05-20"), Str("weekday")})), "2001-05-14 00:00:00.000");
    EXPECT_EQ(TextOf(*Call("dateround", {Date("2001-05-20"), Str("weekday")})), "2001-05-21 00:00:00.000");
    // A date that already is the first day of its week stays where it is.
    EXPECT_EQ(TextOf(*Call("datetrunc", {Date("2001-05-14"), Str("weekday")})), "2001-05-14 00:00:00.000");
}

TEST_F(DateRounding, GivesADateTimeAtMidnightForADateAndRefusesOtherUnits) {
    smart_ptr<ENode_Func_DateTime> node = Call("datetrunc", {Date("2000-02-29"), Str("second")});
    // A plain date has no seconds to clear, but its result is still packed as a date-time with a
    // time word of 0.
    EXPECT_EQ(node->get_LLong(0), DateTimeEncoded(DateEncoded(2000, 2, 29), 0));
    EXPECT_EQ(node->get_DataType(), kDataDateTime);
    EXPECT_EQ(Call("dateround", {NullDate(), Str("day")})->get_LLong(0), 0);
    // As in the other functions with a unit, the keyword must be in lower case and a bare number
    // is no date.
    EXPECT_EQ(Refusal("datetrunc", {Date("2000-02-29"), Str("Day")}), "DateTrunc 2");
    EXPECT_EQ(Refusal("dateround", {Int(3), Str("day")}), "DateRound 1");
}

// Without preparation a node knows no unit, so it has no part to give.
TEST_F(DateRounding, GivesNullFromAUnitFunctionThatWasNeverPrepared) {
    for (const char* name : {"datetrunc", "dateround", "dateadd", "datediff", "datepart", "datename"}) {
        smart_ptr<ENode_Func> node = MakeDateFunction(name);
        smart_ptr<I_ENode> arguments[] = {Date("2000-02-29"), Str("day"), Int(1)};
        // datediff takes two dates and then the unit, so both later places are replaced.
        if (std::string(name) == "datediff") arguments[1] = Date("2000-02-28");
        if (std::string(name) == "datediff") arguments[2] = Str("day");
        const smart_ptr<ArrayOfSmartPtrs<I_ENode>> list = Args({});
        // Just the required number of arguments is added, so a function of two does not receive
        // the third.
        for (u32 i = 0; i < node->get_MinCount(); ++i) list->AddItem(arguments[i]);
        node->put_Arguments(list);
        // The arguments are valid, so the NULL can only come from the missing preparation, and
        // reading must not throw.
        EXPECT_EQ(node->get_LLong(0), 0) << name;
        EXPECT_TRUE(node->IsNull()) << name;
        EXPECT_EQ(TextOf(*node), "<none>") << name;
    }
}

}  // namespace
}  // namespace kor::test
