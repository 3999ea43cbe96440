#include "expressions/functions/dates/date_arithmetic.h"

#include <unicode/ucal.h>

#include <string>

#include "expressions/functions/dates/date_test_support.h"

namespace kor::test {
namespace {

// A date moved by a count of units, and the date-time it is moved to.
struct Shift {
    // Read as a date-time literal, so a text without a time of day means midnight.
    const char* value;
    const char* unit;
    i64 count;
    const char* expected;
};

class DateArithmetic : public DateFunctions {
protected:
    // Taking the array by reference lets the compiler deduce its length, so a table can grow
    // without a count to keep in step.
    template <size_t n>
    void ExpectShifts(const Shift (&shifts)[n]) {
        for (const Shift& c : shifts) {
            smart_ptr<ENode_Func_DateTime> node = Call("dateadd", {DateTime(c.value), Str(c.unit), Int(c.count)});
            EXPECT_EQ(TextOf(*node), c.expected) << c.value << " " << c.unit << " " << c.count;
        }
    }
};

TEST_F(DateArithmetic, MovesADateByUnitsThatCarryIntoLargerOnes) {
    // A month, quarter or year step that lands on a day the target month lacks goes back to that
    // month's last day: 2001-01-31 plus one month is 2001-02-28, and 2000-02-29 plus one year is
    // 2001-02-28. Here weekday and dayofyear move by single days, just as day does.
    const Shift cases[] = {
        {"2001-01-31", "month", 1, "2001-02-28 00:00:00.000"},
        {"2000-01-31", "month", 1, "2000-02-29 00:00:00.000"},
        {"2001-01-31", "quarter", 1, "2001-04-30 00:00:00.000"},
        {"2000-11-30", "quarter", -1, "2000-08-30 00:00:00.000"},
        {"2000-02-29", "year", 1, "2001-02-28 00:00:00.000"},
        {"2000-02-28", "day", 1, "2000-02-29 00:00:00.000"},
        {"2000-02-28", "weekday", 2, "2000-03-01 00:00:00.000"},
        {"2000-02-28", "dayofyear", 2, "2000-03-01 00:00:00.000"},
        {"2000-02-26", "week", 1, "2000-03-04 00:00:00.000"},
        {"2000-12-31 23:59:59", "second", 1, "2001-01-01 00:00:00.000"},
        {"2001-01-01 10:00:00", "hour", 25, "2001-01-02 11:00:00.000"},
        {"2001-01-01 10:00:00", "minute", -1, "2001-01-01 09:59:00.000"},
        {"2001-01-01 00:00:00", "minute", -1, "2000-12-31 23:59:00.000"},
        {"2000-02-29 10:00:00.500", "day", 0, "2000-02-29 10:00:00.000"},  // milliseconds go
    };
    ExpectShifts(cases);
    // A date alone is taken at midnight, and a date-time's integer is its time word.
    smart_ptr<ENode_Func_DateTime> fromDate = Call("dateadd", {Str("2000-02-29"), Str("hour"), Int(1)});
    // The 64-bit value holds the packed date together with the time, while the 32-bit one holds
    // the time alone.
    EXPECT_EQ(fromDate->get_LLong(0), DateTimeEncoded(DateEncoded(2000, 2, 29), TimeEncoded(1, 0, 0, 0)));
    EXPECT_EQ(fromDate->get_Long(0), static_cast<i32>(TimeEncoded(1, 0, 0, 0)));
    EXPECT_FALSE(fromDate->IsNull());
}

// Counts are chosen to pass the years 1 to 9999 or to wrap in 32-bit arithmetic. For example,
// 715827883 quarters are 2147483649 months, one more than 2 to the power 31, and 4294967297 days
// would become 1 if cut to 32 bits. Month -24001 goes one month before January of year 1.
TEST_F(DateArithmetic, IsNullForAResultBeyondTheYearsOfTheCalendar) {
    const struct {
        const char* value;
        const char* unit;
        i64 count;
    } cases[] = {
        {"2001-01-01", "year", 2147483647},    {"2001-01-01", "year", 7999},
        {"2001-01-01", "quarter", 1000000000}, {"2001-01-01", "quarter", 715827883},
        {"2001-01-01", "month", -24001},       {"2001-01-01", "week", 2147483647},
        {"2001-01-01", "day", 4294967297},     {"9999-12-31 23:59:59", "second", 1},
        {"2001-01-01", "hour", -2147483647},   {"2001-01-01", "minute", -2147483647},
    };
    for (const auto& c : cases) {
        smart_ptr<ENode_Func_DateTime> node = Call("dateadd", {DateTime(c.value), Str(c.unit), Int(c.count)});
        EXPECT_EQ(TextOf(*node), "<none>") << c.value << " " << c.unit << " " << c.count;
    }
    // These are the nearest good neighbours of the failing cases: 2001 plus 7998 is 9999, the last
    // year allowed, and the largest signed 32-bit count of seconds still fits.
    EXPECT_EQ(TextOf(*Call("dateadd", {DateTime("2001-01-01"), Str("year"), Int(7998)})), "9999-01-01 00:00:00.000");
    EXPECT_EQ(TextOf(*Call("dateadd", {DateTime("2001-01-01"), Str("second"), Int(2147483647)})),
              "2069-01-19 03:14:07.000");
}

// Dates before 1582 follow the Gregorian rules too, as the packed dates and DATEDIFF do.
TEST_F(DateArithmetic, CountsEveryDateByTheGregorianRules) {
    // 1500 is a leap year in the Julian calendar but not in the Gregorian one, so the day after
    // February 28 must be March 1.
    EXPECT_EQ(TextOf(*Call("dateadd", {DateTime("1500-02-28"), Str("day"), Int(1)})), "1500-03-01 00:00:00.000");
    EXPECT_EQ(TextOf(*Call("dateadd", {DateTime("1200-03-01"), Str("year"), Int(-200)})), "1000-03-01 00:00:00.000");
}

// A date-time is a wall-clock time: the host's daylight-saving shifts do not move it.
TEST_F(DateArithmetic, DoesNotDependOnTheHostsTimeZone) {
    // Holds Europe/Berlin as ICU's default zone for the rest of the test. The destructor restores
    // the previous zone, so tests that run later in the same process do not inherit it.
    struct DefaultZone {
        DefaultZone() {
            UErrorCode status = U_ZERO_ERROR;
            // The first call has no room for the name and only reports its length. ICU marks that
            // as a buffer overflow, and its functions do nothing when given a failed status, hence
            // the reset before the next call.
            saved.resize(ucal_getDefaultTimeZone(saved.data(), 0, &status));
            status = U_ZERO_ERROR;
            ucal_getDefaultTimeZone(saved.data(), static_cast<i32>(saved.size()), &status);
            status = U_ZERO_ERROR;
            ucal_setDefaultTimeZone(u"Europe/Berlin", &status);
        }
        ~DefaultZone() {
            UErrorCode status = U_ZERO_ERROR;
            saved.push_back(u'\0');
            ucal_setDefaultTimeZone(saved.data(), &status);
        }
        std::u16string saved;
    } berlin;
    const Shift cases[] = {
        // the hour that the clocks skip in spring, and the one they repeat in autumn
        {"2021-03-28 02:30:00", "minute", 0, "2021-03-28 02:30:00.000"},
        {"2021-03-28 01:30:00", "hour", 1, "2021-03-28 02:30:00.000"},
        {"2021-03-27 02:30:00", "day", 1, "2021-03-28 02:30:00.000"},
        {"2021-10-31 02:30:00", "hour", 1, "2021-10-31 03:30:00.000"},
    };
    ExpectShifts(cases);
    // Rounding away the minutes goes on to 02:00, a time that Berlin's clocks skip on this day.
    EXPECT_EQ(TextOf(*Call("dateround", {DateTime("2021-03-28 01:59:59"), Str("minute")})), "2021-03-28 02:00:00.000");
}

TEST_F(DateArithmetic, AddsNothingToNullAndRefusesWrongArguments) {
    smart_ptr<ENode_Func_DateTime> nullCount = Call("dateadd", {Date("2001-01-01"), Str("day"), NullInt()});
    EXPECT_EQ(TextOf(*nullCount), "<none>");
    // NULL reads as 0 when taken as a number.
    EXPECT_EQ(Call("dateadd", {NullDate(), Str("day"), Int(1)})->get_LLong(0), 0);
    // A refusal names the function and the position of the bad argument, counted from 1. The count
    // must be a whole number, and the unit must match its keyword in case, so "Day" fails.
    EXPECT_EQ(Refusal("dateadd", {Date("2001-01-01"), Str("day"), Dbl(2.5)}), "Period_Add 3");
    EXPECT_EQ(Refusal("dateadd", {Date("2001-01-01"), Str("Day"), Int(1)}), "Period_Add 2");
    EXPECT_EQ(Refusal("dateadd", {Int(1), Str("day"), Int(1)}), "Period_Add 1");
    EXPECT_EQ(Refusal("datediff", {Date("2001-01-01"), Int(1), Str("day")}), "Period_Diff 2");
    EXPECT_EQ(Refusal("datediff", {Date("2001-01-01"), Date("2001-01-01"), Str("days")}), "Period_Diff 3");
}

TEST_F(DateArithmetic, CountsTheDifferenceInUnitsRoundingPartsAwayFromZero) {
    // Units up to the week are measured in elapsed time, and a started unit counts whole, in
    // either direction: 8 days are 2 weeks, and 59 seconds back are -1 minute. Months and years
    // are counted from the calendar fields alone, so 2000-12-31 to 2001-01-01 is one month and
    // also one year. Quarters divide the month count by three and drop the rest: 13 months give 4.
    const struct {
        const char* first;
        const char* second;
        const char* unit;
        i64 expected;
    } cases[] = {
        {"2001-03-01", "2001-02-28", "day", 1},
        {"2000-03-01", "2000-02-28", "day", 2},  // across the leap day
        {"2000-03-01", "2000-02-28", "dayofyear", 2},
        {"2001-03-01", "2001-02-28", "month", 1},
        {"2001-03-01", "2001-02-28", "year", 0},
        {"2001-01-01", "2000-12-31", "day", 1},
        {"2001-01-01", "2000-12-31", "month", 1},
        {"2001-01-01", "2000-12-31", "year", 1},
        {"2001-01-09", "2001-01-01", "week", 2},
        {"2001-01-08", "2001-01-01", "week", 1},
        {"2001-01-01", "2001-01-09", "week", -2},
        {"2001-01-01 00:00:59", "2000-12-31 23:59:59", "minute", 1},
        {"2001-01-01 00:00:59", "2001-01-01 00:00:00", "minute", 1},
        {"2001-01-01 00:00:59", "2001-01-01 00:00:00", "second", 59},
        {"2001-01-01 00:00:00", "2001-01-01 00:00:59", "minute", -1},
        {"2001-01-01 01:00:01", "2001-01-01 00:00:00", "hour", 2},
        // whole quarters: every three of the months counted
        {"2001-04-01", "2001-03-31", "quarter", 0},
        {"2002-01-15", "2001-12-15", "quarter", 0},
        {"2002-02-01", "2001-12-01", "quarter", 0},
        {"2002-03-01", "2001-12-01", "quarter", 1},
        {"2001-12-01", "2002-03-01", "quarter", -1},
        {"2003-01-01", "2001-12-31", "quarter", 4},
        {"2100-01-01", "2000-01-01", "second", 3155760000},
    };
    for (const auto& c : cases) {
        smart_ptr<ENode_Func_DateTime> node = Call("datediff", {DateTime(c.first), DateTime(c.second), Str(c.unit)});
        EXPECT_EQ(node->get_LLong(0), c.expected) << c.first << " - " << c.second << " in " << c.unit;
        // A century of seconds, 3155760000, does not fit a signed 32-bit integer. The cast through
        // u32 keeps its low 32 bits, which get_Long must return.
        EXPECT_EQ(node->get_Long(0), static_cast<i32>(static_cast<u32>(c.expected))) << "the low word";
    }
    // A date meets a date-time as its midnight.
    EXPECT_EQ(Call("datediff", {Date("2001-01-01"), DateTime("2001-01-01 10:00:00"), Str("second")})->get_LLong(0),
              -36000);
    smart_ptr<ENode_Func_DateTime> nullDiff = Call("datediff", {Date("2001-01-01"), NullDate(), Str("day")});
    EXPECT_EQ(nullDiff->get_LLong(0), 0);
    EXPECT_TRUE(nullDiff->IsNull());
}

}  // namespace
}  // namespace kor::test
