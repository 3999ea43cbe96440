/*
 * Checks day counting, the packed forms of dates and times, and their conversion from and to text.
 * A packed date has the year above the month above the day, a packed time runs from hour down to
 * millisecond, and a date-time holds the date in its upper 32 bits and the time in its lower ones,
 * so comparing numbers compares moments. Most tests go both ways: days are turned back into dates
 * and written text is read again. Failed reads must leave the result untouched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "kshared/base/exception.h"
#include "kshared/values/date_time.h"

namespace kor {
namespace {

// Counts days the slow way: whole years from year 0, then whole months.
i32 ModelDays(i32 year, i32 month, i32 day) {
    auto leap = [](i32 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    static const int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    i32 days = 0;
    // Year 0 passes the leap test because 0 % 400 is 0, so it has 366 days and the 1st of January
    // of year 1 is day 366.
    for (i32 y = 0; y < year; ++y) days += leap(y) ? 366 : 365;
    for (i32 m = 1; m < month; ++m) days += kMonth[m - 1] + (m == 2 && leap(year));
    // The 1st of January of year 0 is day 0, hence the 1 taken off.
    return days + day - 1;
}

TEST(DateTime, CountsDaysFromTheStartOfYearZero) {
    EXPECT_EQ(GetDaysCount(1, 1, 1), 366);
    EXPECT_EQ(GetDaysCount(10000, 3, 15), 3652499);
    const DateParts last = DaysToDate(3652499);
    EXPECT_EQ(last.year, 10000);
    EXPECT_EQ(last.month, 3);
    EXPECT_EQ(last.day, 15);
    // 1900 and 2100 are no leap years though 4 divides them, while 2000 is one. 1582 has no days
    // left out, since the model applies the same leap rule to all years.
    for (i32 y : {1, 4, 100, 1582, 1900, 1999, 2000, 2024, 2100, 9999}) {
        for (i32 m = 1; m <= 12; ++m) {
            for (i32 d : {1, 28, DaysInMonth(y, m)}) {
                const i32 n = GetDaysCount(y, m, d);
                ASSERT_EQ(n, ModelDays(y, m, d)) << y << "-" << m << "-" << d;
                const DateParts back = DaysToDate(n);
                ASSERT_EQ(DateEncoded(back.year, back.month, back.day), DateEncoded(y, m, d));
            }
        }
    }
}

TEST(DateTime, PacksPartsIntoTheStatedBits) {
    // The day takes 5 bits and the month 4: 2007 * 512 + 3 * 32 + 15 = 1027695.
    EXPECT_EQ(DateEncoded(2007, 3, 15), 1027695);
    EXPECT_EQ(TimeEncoded(13, 45, 30, 250), (13u << 27) + (45u << 21) + (30u << 15) + 250u);
    // The upper half, 0x004E1F9F, is the date and the lower half, 0xBF7D8000, is the time.
    EXPECT_EQ(DateTimeEncoded(DateParts{9999, 12, 31}, TimeParts{23, 59, 59, 0}), 0x004E1F9FBF7D8000);
    // A negative year unpacks by an arithmetic shift.
    EXPECT_EQ(DecodeDate(DateEncoded(-44, 3, 15)).year, -44);
    EXPECT_EQ(DecodeDate(DateEncoded(-44, 3, 15)).month, 3);
    // Later dates are greater numbers, also across the sign of the time word.
    EXPECT_LT(DateTimeEncoded(DateParts{2000, 1, 1}, TimeParts{23, 0, 0, 0}),
              DateTimeEncoded(DateParts{2000, 1, 2}, TimeParts{0, 0, 0, 0}));
}

DTFormat Format(EDateFormat order, UChar dateSep = u'-', u16 centuryBound = 20) {
    DTFormat f;
    f.mDateFormat = order;
    f.mDateSep = dateSep;
    f.mCenturyBound = centuryBound;
    return f;
}

struct DateCase {
    EDateFormat order;
    const char* text;
    std::optional<DateParts> expected;
    // Two-digit years below the bound belong to the 2000s and the others to the 1900s: with 20, 07
    // is 2007 and 45 is 1945. A bound of 0 leaves 45 as it is. A year written with four digits,
    // such as 0001, is taken literally.
    u16 centuryBound = 20;
};

TEST(DateTime, ReadsDatesInTheFormatsOrder) {
    // The separator need not be the format's own, but both in one text must be the same, so
    // 2007-03/15 is refused. Blanks around the date are skipped, other trailing text is not.
    const DateCase cases[] = {
        {kYMD, "2007-03-15", DateParts{2007, 3, 15}},
        {kYMD, "  2007/3/5 ", DateParts{2007, 3, 5}},
        {kMDY, "03.15.2007", DateParts{2007, 3, 15}},
        {kDMY, "15-03-2007", DateParts{2007, 3, 15}},
        {kDMY, "29/02/2000", DateParts{2000, 2, 29}},
        {kMDY, "3/15/07", DateParts{2007, 3, 15}},
        {kMDY, "3/15/45", DateParts{1945, 3, 15}},
        {kMDY, "3/15/45", DateParts{45, 3, 15}, 0},
        {kYMD, "0001-01-01", DateParts{1, 1, 1}},
        {kYMD, "2007-02-29", std::nullopt},
        {kYMD, "1900-02-29", std::nullopt},
        {kYMD, "2007-13-01", std::nullopt},
        {kYMD, "2007-00-10", std::nullopt},
        {kYMD, "2007-03/15", std::nullopt},
        {kYMD, "2007-03-15x", std::nullopt},
        {kYMD, "2007-03", std::nullopt},
        {kYMD, "", std::nullopt},
        {kYMD, "-", std::nullopt},
    };
    for (const DateCase& c : cases) {
        // A starting value that no case expects, so a write by a failed read would show.
        i32 date = 12345;
        const bool ok = Convert_str_date_aa_aux(c.text, Format(c.order, u'-', c.centuryBound), date);
        ASSERT_EQ(ok, c.expected.has_value()) << c.text;
        if (c.expected)
            EXPECT_EQ(date, DateEncoded(c.expected->year, c.expected->month, c.expected->day)) << c.text;
        else
            EXPECT_EQ(date, 12345) << "a failed read keeps the result: " << c.text;
    }
}

TEST(DateTime, ReadsTimesAndDateTimes) {
    const DTFormat f = Format(kYMD);
    // Seconds and their fraction may be left out, but a separator with nothing after it is
    // refused. The fraction is decimal: .5 means 500 milliseconds, and .12345 is cut to 123.
    const struct {
        const char* text;
        std::optional<u32> expected;
    } times[] = {
        {"13:45:30.250", TimeEncoded(13, 45, 30, 250)},
        {"13:45", TimeEncoded(13, 45, 0, 0)},
        {"1:2:3", TimeEncoded(1, 2, 3, 0)},
        {"13:45:30.5", TimeEncoded(13, 45, 30, 500)},
        {"13:45:30.12345", TimeEncoded(13, 45, 30, 123)},
        {"24:00", std::nullopt},
        {"12:60", std::nullopt},
        {"12:30:61", std::nullopt},
        {"12", std::nullopt},
        {"12:30:", std::nullopt},
        {"12:30:15.", std::nullopt},
    };
    for (const auto& c : times) {
        u32 time = 7;
        ASSERT_EQ(Convert_str_time_aa_aux(c.text, f, time), c.expected.has_value()) << c.text;
        EXPECT_EQ(time, c.expected.value_or(7)) << c.text;
    }
    // A T or any run of blanks may part date and time, but something must, so 2007-03-1513:00 is
    // refused. A date alone means midnight, with a time word of 0.
    const struct {
        const char* text;
        std::optional<i64> expected;
    } dateTimes[] = {
        {"2007-03-15 13:45:30.250", DateTimeEncoded(DateEncoded(2007, 3, 15), TimeEncoded(13, 45, 30, 250))},
        {"2007-03-15T01:02", DateTimeEncoded(DateEncoded(2007, 3, 15), TimeEncoded(1, 2, 0, 0))},
        {"2007-03-15", DateTimeEncoded(DateEncoded(2007, 3, 15), 0)},
        {"2007-03-15   23:59:59", DateTimeEncoded(DateEncoded(2007, 3, 15), TimeEncoded(23, 59, 59, 0))},
        {"2007-03-15 25:00", std::nullopt},
        {"2007-03-1513:00", std::nullopt},
    };
    for (const auto& c : dateTimes) {
        i64 value = 7;
        ASSERT_EQ(Convert_str_datetime_aa_aux(c.text, f, value), c.expected.has_value()) << c.text;
        EXPECT_EQ(value, c.expected.value_or(7)) << c.text;
    }
}

// Copies the text, so the same buffer can serve the next conversion, and checks that the returned
// end points at the terminator.
std::u16string Written(UChar* begin, UChar* end) {
    EXPECT_EQ(*end, 0);
    return std::u16string(begin, end);
}

TEST(DateTime, WritesFixedWidthTextsThatReadBack) {
    UChar buffer[32];
    const i32 date = DateEncoded(2007, 3, 5);
    EXPECT_EQ(Written(buffer, Convert_date_str_fast(date, kYMD, u'-', buffer)), u"2007-03-05");
    EXPECT_EQ(Written(buffer, Convert_date_str_fast(date, kMDY, u'/', buffer)), u"03/05/2007");
    EXPECT_EQ(Written(buffer, Convert_date_str_fast(date, kDMY, u'.', buffer)), u"05.03.2007");
    // Fields are padded with zeros to a fixed width, four digits for the year.
    EXPECT_EQ(Written(buffer, Convert_date_str_fast(DateEncoded(7, 1, 2), kYMD, u'-', buffer)), u"0007-01-02");
    EXPECT_EQ(Written(buffer, Convert_time_str_uu_fast(TimeEncoded(9, 5, 3, 7), u':', buffer)), u"09:05:03.007");
    const i64 last = 0x004E1F9FBF7D8000;
    // The returned end is kept because it also marks the end of the text for the reader below.
    UChar* end = Convert_datetime_str_fast(last, kYMD, u'-', u':', buffer);
    EXPECT_EQ(Written(buffer, end), u"9999-12-31 23:59:59.000");
    i64 back = 0;
    ASSERT_TRUE(Convert_str_datetime_uu_aux(buffer, end, Format(kYMD), back));
    EXPECT_EQ(back, last);
}

TEST(DateTime, NamesTheDateOrders) {
    for (EDateFormat f : {kMDY, kDMY, kYMD}) {
        // The result is null for a value outside the enum, as checked below, and a string_view
        // must not be built from null; the loop passes only the three known orders.
        const std::string_view name = DateFormat2String(f);
        EXPECT_EQ(String2DateFormat(std::u16string(name.begin(), name.end())), f);
    }
    // Letter case does not matter, but the leading k does: YMD without it throws.
    EXPECT_EQ(String2DateFormat(u"kdmy"), kDMY);
    EXPECT_EQ(DateFormat2String(static_cast<EDateFormat>(7)), nullptr);
    try {
        String2DateFormat(u"YMD");
        // Reached only when no exception came, which would otherwise pass unnoticed.
        ADD_FAILURE() << "an unknown order was taken";
    } catch (const ksql::xKSQLException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x22023u);
    }
}

TEST(DateTime, StartsEveryDatabaseWithOneFixedFormat) {
    DTFormat f;
    // Values other than the expected ones are set first, so a field that the call left alone would
    // show.
    f.mDateFormat = kMDY;
    f.mDateSep = u'/';
    GetCurrentDateTimeFormat(f);
    EXPECT_EQ(f.mDateFormat, kYMD);
    EXPECT_EQ(f.mDateSep, u'-');
    EXPECT_EQ(f.mTimeSep, u':');
    EXPECT_EQ(f.mCenturyBound, 20);
}

TEST(DateTime, ReadsOneValidClock) {
    // The clock is read once and both halves are taken from that value; two reads could fall on
    // either side of midnight. The checks are only bounds, and the first one needs a machine whose
    // clock is set to 2020 or later.
    const i64 now = GetCurrentDateTime();
    const DateParts d = DecodeDate(DateOf(now));
    const TimeParts t = DecodeTime(TimeOf(now));
    EXPECT_GE(d.year, 2020);
    EXPECT_GE(d.day, 1);
    EXPECT_LE(d.day, DaysInMonth(d.year, d.month));
    EXPECT_LT(t.hour, 24);
    EXPECT_LT(t.millisecond, 1000);
}

}  // namespace
}  // namespace kor
