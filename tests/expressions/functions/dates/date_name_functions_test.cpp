/*
 * Checks dayname, monthname, datename and datepart, which turn a date into a name or a number.
 * Names come out in English and do not depend on the format's first day of the week. The unit of
 * datename and datepart is checked when the node is prepared, but a text argument is parsed only
 * when the node is read, so a bad unit and a bad date fail at different moments.
 */
#include "expressions/functions/dates/date_name_functions.h"

#include "expressions/functions/dates/date_test_support.h"

namespace kor::test {
namespace {

using DateNameFunction = DateFunctions;

TEST_F(DateNameFunction, NamesTheDayAndTheMonthInEnglishWhateverTheFirstDayOfTheWeek) {
    const struct {
        const char* function;
        const char* date;
        const char* name;
    } cases[] = {
        {"dayname", "2001-01-07", "Sunday"},     {"dayname", "2001-01-08", "Monday"},
        {"dayname", "2000-02-29", "Tuesday"},    {"dayname", "2000-12-31", "Sunday"},
        {"monthname", "2001-05-04", "May"},      {"monthname", "2000-02-29", "February"},
        {"monthname", "2000-12-31", "December"},
    };
    // Both settings run over the same table, because the week's first day may change week numbers
    // but must not shift a day's name.
    for (u32 monday : {0u, 1u}) {
        format.mWeekStartsMonday = monday;
        for (const auto& c : cases) {
            smart_ptr<ENode_Func_DateTime> node = Call(c.function, {Date(c.date)});
            EXPECT_EQ(TextOf(*node), c.name) << c.function << " " << c.date;
            // A name reads 0 as a number, and is not NULL for it.
            EXPECT_EQ(node->get_Long(0), 0);
            EXPECT_FALSE(node->IsNull());
        }
    }
    UChar buffer[4];
    // The capacity includes the terminator, so four units hold three letters, and the returned
    // pointer stands on the terminator.
    EXPECT_EQ(Call("dayname", {Date("2000-02-29")})->CopyString(0, buffer, 4), buffer + 3);
    EXPECT_EQ(std::u16string(buffer), u"Tue");
    EXPECT_EQ(TextOf(*Call("monthname", {Date("2000-02-29")}), 3), "Feb");
}

TEST_F(DateNameFunction, GivesNoNameForNullOrForAMonthOutsideTheYear) {
    for (const char* function : {"dayname", "monthname"}) {
        smart_ptr<ENode_Func_DateTime> node = Call(function, {NullDate()});
        EXPECT_EQ(TextOf(*node), "<none>") << function;
        // The number is read once more so that NULL is also checked after a numeric evaluation,
        // where a name would give 0 as well.
        node->get_Long(0);
        EXPECT_TRUE(node->IsNull()) << function;
    }
    // A text of month 13 is no date: it is refused, as CAST refuses it, and named nothing.
    smart_ptr<ENode_Func_DateTime> node = Call("monthname", {Str("2001-13-04")});
    // Call stands outside the catch, so preparation has to succeed and the error has to come from
    // reading the text.
    EXPECT_EQ(CaughtFrom([&] { TextOf(*node); }).get_ErrorCode(), 0x62507u);
}

TEST_F(DateNameFunction, GivesThePartAUnitNamesAsTextOrAsANumber) {
    // The two functions differ only for weekday and month, where datename gives a name and
    // datepart a number. Weekdays count from Sunday as 1, so Tuesday is 3. With weeks from Sunday,
    // 2000-01-01 is a Saturday and fills week 1 alone; week 2 starts on January 2, which puts
    // February 29 in week 10.
    const struct {
        const char* unit;
        const char* value;
        const char* text;
        i64 number;
    } cases[] = {
        {"second", "2000-02-29 23:58:59", "59", 59},
        {"minute", "2000-02-29 23:58:59", "58", 58},
        {"hour", "2000-02-29 23:58:59", "23", 23},
        {"day", "2000-02-29 23:58:59", "29", 29},  // of the month, not of the week
        {"weekday", "2000-02-29 23:58:59", "Tuesday", 3},
        {"dayofyear", "2000-12-31 00:00:00", "366", 366},
        {"week", "2000-12-31 00:00:00", "1", 1},
        {"week", "2000-02-29 00:00:00", "10", 10},
        {"quarter", "2000-12-31 00:00:00", "4", 4},
        {"month", "2000-02-29 23:58:59", "February", 2},
        {"year", "2001-01-01 00:00:00", "2001", 2001},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextOf(*Call("datename", {DateTime(c.value), Str(c.unit)})), c.text) << c.unit;
        smart_ptr<ENode_Func_DateTime> part = Call("datepart", {DateTime(c.value), Str(c.unit)});
        EXPECT_EQ(part->get_Long(0), c.number) << c.unit;
        // As text, datepart writes its number in plain digits, even for a month or a weekday.
        EXPECT_EQ(TextOf(*part), std::to_string(c.number)) << c.unit;
    }
    smart_ptr<ENode_Func_DateTime> nullPart = Call("datepart", {NullDate(), Str("year")});
    EXPECT_EQ(nullPart->get_Long(0), 0);
    EXPECT_TRUE(nullPart->IsNull());
    EXPECT_EQ(TextOf(*Call("datename", {NullDate(), Str("month")})), "<none>");
}

TEST_F(DateNameFunction, RefusesAUnitThatIsNoLowerCaseKeywordLiteral) {
    // Keywords are compared with their case, and dayofweek is the name of a function but not of a
    // unit.
    EXPECT_EQ(Refusal("datepart", {Date("2001-05-04"), Str("Month")}), "DatePart 2");
    EXPECT_EQ(Refusal("datepart", {Date("2001-05-04"), Str("dayofweek")}), "DatePart 2");
    // A computed text is refused even when it spells a keyword.
    EXPECT_EQ(Refusal("datename", {Date("2001-05-04"), Func({Str("mon"), Str("th")})}), "DateName 2");
    // The first argument is checked too: a bare number is not taken for a packed date.
    EXPECT_EQ(Refusal("datename", {Int(5), Str("month")}), "DateName 1");
    EXPECT_EQ(Refusal("monthname", {Dbl(5.0)}), "MonthName 1");
}

}  // namespace
}  // namespace kor::test
