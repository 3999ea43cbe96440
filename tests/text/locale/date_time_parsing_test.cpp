/*
 * Checks that ParseDateString and ParseTimeString read parts out of zero-terminated text by a
 * DTFormat. Both return true when they refuse the text, and hand the parts back through
 * references. The tests therefore preset each reference and look at which ones change, since a
 * part can stay untouched even when the text is accepted.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/datetime/date_time_parsing.h"

namespace kor {
namespace {

// No month, day, hour, minute or second has this value, so finding it afterwards shows that the
// parser did not write that part.
constexpr u16 kUntouched = 777;

// Year-month-day with "-", years of one or two digits up to 30 in the 2000s and above in the 1900s.
DTFormat PivotFormat() {
    DTFormat format;
    format.mDateFormat = kYMD;
    format.mDateSep = u'-';
    format.mCenturyBound = 30;
    format.mFirstCentury = 1900;
    format.mSecondCentury = 2000;
    return format;
}

TEST(ParseDateString, ReadsThePartsInTheFormatsOrder) {
    struct Case {
        std::u16string_view text;
        EDateFormat order;
        UChar separator;
        bool refused;
        i32 year;
        u16 month, day;
    };
    // "28.12" fills day and month and leaves the year at its preset 777, while a time alone sets
    // all three parts to 0. A lone "2026" is refused. In "-500-1-1" the leading separator is read
    // as a minus sign.
    const Case cases[] = {
        {u"05-3-7", kYMD, u'-', false, 2005, 3, 7},
        {u"99-1-1", kYMD, u'-', false, 1999, 1, 1},
        {u"30-1-1", kYMD, u'-', false, 2030, 1, 1},
        {u"31-1-1", kYMD, u'-', false, 1931, 1, 1},
        {u"-500-1-1", kYMD, u'-', false, -500, 1, 1},
        {u"2026-12-28 17:45:00", kYMD, u'-', false, 2026, 12, 28},
        {u"12/28/2026", kMDY, u'/', false, 2026, 12, 28},
        {u"28.12.2026", kDMY, u'.', false, 2026, 12, 28},
        {u"28.12", kDMY, u'.', false, 777, 12, 28},
        {u"2026", kYMD, u'-', true, 777, kUntouched, kUntouched},
        {u"12:30", kYMD, u'-', false, 0, 0, 0},
        {u"", kYMD, u'-', true, 777, kUntouched, kUntouched},
        // A year of three or four digits is the year written, below 100 too.
        {u"0001-01-01", kYMD, u'-', false, 1, 1, 1},
        {u"099-12-31", kYMD, u'-', false, 99, 12, 31},
        {u"1.2.0005", kDMY, u'.', false, 5, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        DTFormat format = PivotFormat();
        format.mDateFormat = c.order;
        format.mDateSep = c.separator;
        // The parser takes no length, so the view is copied into a string that ends in a zero.
        const std::u16string text(c.text);
        i32 year = 777;
        u16 month = kUntouched, day = kUntouched;
        EXPECT_EQ(ParseDateString(text.c_str(), year, month, day, format), c.refused);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
    }
}

TEST(ParseTimeString, ReadsAsManyPartsAsThereAre) {
    struct Case {
        std::u16string_view text;
        bool refused;
        u16 hour, minute, second, millisecond;
    };
    // Milliseconds become 0 even where "noon" is refused, while the seconds missing from "12:30"
    // stay untouched.
    const Case cases[] = {
        {u"12:30", false, 12, 30, kUntouched, 0},
        {u"23:59:58.123", false, 23, 59, 58, 123},
        {u"2026-12-28 07:05:09", false, 7, 5, 9, 0},
        {u"2026-12-28", false, 0, 0, 0, 0},
        {u"noon", true, kUntouched, kUntouched, kUntouched, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const std::u16string text(c.text);
        u16 hour = kUntouched, minute = kUntouched, second = kUntouched, millisecond = kUntouched;
        EXPECT_EQ(ParseTimeString(text.c_str(), hour, minute, second, millisecond, PivotFormat()), c.refused);
        EXPECT_EQ(hour, c.hour);
        EXPECT_EQ(minute, c.minute);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(millisecond, c.millisecond);
    }
}

TEST(ParseDateString, RefusesTextsLongerThanTheLimitAndWritesNothing) {
    const std::u16string longest = u"2026-12-28 17:45:00.123" + std::u16string(4, u' ');
    ASSERT_EQ(longest.size(), 27u);
    // One more space makes 28 units, which is refused although the date itself is readable.
    const std::u16string tooLong = longest + u" ";
    i32 year = 1;
    u16 month = 2, day = 3, hour = 4, minute = 5, second = 6, millisecond = 7;
    EXPECT_FALSE(ParseDateString(longest.c_str(), year, month, day, PivotFormat()));
    EXPECT_EQ(year, 2026);
    // Reset, so that a write by the refused call would show.
    year = 1;
    EXPECT_TRUE(ParseDateString(tooLong.c_str(), year, month, day, PivotFormat()));
    EXPECT_TRUE(ParseTimeString(tooLong.c_str(), hour, minute, second, millisecond, PivotFormat()));
    EXPECT_EQ(year, 1);
    // A text refused for its length leaves even the milliseconds alone, unlike "noon".
    EXPECT_EQ(millisecond, 7);
}

TEST(ParseDateString, KeepsPartsThatDoNotFitAndNeverOverflows) {
    i32 year = 500;
    u16 month = 6, day = 7;
    const std::u16string huge = u"99999999999-1-1";
    // The year does not fit an i32 and keeps 500. The month keeps 6 too, although the text gives
    // 1, and the call still does not refuse.
    EXPECT_FALSE(ParseDateString(huge.c_str(), year, month, day, PivotFormat()));
    EXPECT_EQ(year, 500);
    EXPECT_EQ(month, 6);
    const std::u16string lowest = u"--2147483648-1-1";
    EXPECT_FALSE(ParseDateString(lowest.c_str(), year, month, day, PivotFormat()));
    // Written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(year, -2147483647 - 1);
}

}  // namespace
}  // namespace kor
