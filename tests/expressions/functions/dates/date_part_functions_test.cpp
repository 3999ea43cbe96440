/*
 * Checks the functions that take a part out of a date or time, those that build dates and times
 * from numbers, and how they all treat NULL, bad text and year 0. Failures come in two stages:
 * preparing a node refuses arguments of the wrong kind or number, and reading it refuses a value
 * that holds no suitable date or time. Results are read as integers, doubles and text, and NULL
 * reads as 0, so tests ask IsNull to tell the two apart. The last test runs damaged input through
 * the whole function table.
 */
#include "expressions/functions/dates/date_part_functions.h"

#include "expressions/functions/dates/date_test_support.h"
#include "frame/error_codes.h"

namespace kor::test {
namespace {

// Values across a leap day and a year's end, as the leaves of several kinds give them.
enum class EInput { kLeapEvening, kLeapText, kNewYearsEve, kNewYear, kMorning };

// Lets a table name its input by an enum value and makes the node when the case runs.
class DatePartFunction : public DateFunctions {
protected:
    // Builds a new node on each call, so cases share no evaluated state. The literals are tied to
    // the fixture's format, and the texts are read through it when the function is evaluated.
    smart_ptr<I_ENode> Input(EInput input) {
        switch (input) {
            case EInput::kLeapEvening:
                return DateTime("2000-02-29 23:59:59.500");
            case EInput::kLeapText:
                return Str("2004-02-29");
            case EInput::kNewYearsEve:
                return Date("2000-12-31");
            case EInput::kNewYear:
                return Str("2001-01-01 00:00:01");
            case EInput::kMorning:
                return Time("10:20:30.250");
        }
        return nullptr;
    }
};

TEST_F(DatePartFunction, GivesEachPartOfDatesAndTimesOfEveryKind) {
    // Parts are cut, not rounded: 23:59:59.500 still has second 59, and 10:20:30.250 gives 10 *
    // 3600 + 20 * 60 + 30 = 37230 seconds. February 29 is day 31 + 29 = 60 of its year. Weekdays
    // count from Sunday as 1.
    const struct {
        const char* function;
        EInput input;
        i64 expected;
    } cases[] = {
        {"second", EInput::kLeapEvening, 59},
        {"minute", EInput::kLeapEvening, 59},
        {"hour", EInput::kLeapEvening, 23},
        {"time_to_sec", EInput::kLeapEvening, 86399},
        {"time_to_sec", EInput::kMorning, 37230},
        {"second", EInput::kNewYear, 1},
        {"hour", EInput::kNewYearsEve, 0},  // a date has no time of day
        {"day", EInput::kLeapEvening, 29},
        {"dayofmonth", EInput::kLeapText, 29},
        {"month", EInput::kLeapText, 2},
        {"year", EInput::kNewYearsEve, 2000},
        {"year", EInput::kNewYear, 2001},
        {"quarter", EInput::kLeapEvening, 1},
        {"quarter", EInput::kNewYearsEve, 4},
        {"dayofweek", EInput::kLeapEvening, 3},  // Tuesday
        {"weekday", EInput::kLeapText, 1},       // Sunday
        {"dayofweek", EInput::kNewYear, 2},      // Monday
        {"dayofyear", EInput::kLeapEvening, 60},
        {"dayofyear", EInput::kNewYearsEve, 366},
        {"dayofyear", EInput::kNewYear, 1},
        {"week", EInput::kLeapEvening, 10},
        {"week", EInput::kNewYearsEve, 1},  // the Sunday that starts the week of 2001-01-01
        {"week", EInput::kNewYear, 1},
        {"to_days", EInput::kLeapEvening, 730544},
        {"to_days", EInput::kNewYearsEve, 730850},
        {"to_days", EInput::kNewYear, 730851},
    };
    for (const auto& c : cases) {
        smart_ptr<ENode_Func_DateTime> node = Call(c.function, {Input(c.input)});
        EXPECT_EQ(node->get_LLong(0), c.expected) << c.function << " " << static_cast<int>(c.input);
        // These results are small, so the 32-bit reading must agree with the 64-bit one.
        EXPECT_EQ(node->get_Long(0), c.expected) << c.function;
        EXPECT_FALSE(node->IsNull()) << c.function;
    }
    // A time has no date to take apart.
    for (const char* function : {"year", "month", "day", "quarter", "to_days", "getdate", "dayofweek", "dayofyear",
                                 "week", "dayname", "monthname"}) {
        // A time literal passes the argument check, because other functions here accept it. The
        // refusal comes only on reading, with the same code that preparation uses.
        smart_ptr<ENode_Func_DateTime> node = Call(function, {Input(EInput::kMorning)});
        const xException e = CaughtFrom([&] { node->get_LLong(0); });
        EXPECT_EQ(e.get_ErrorCode(), 0x9050Bu) << function;
    }
}

TEST_F(DatePartFunction, CountsWeeksFromTheFormatsFirstDayOrTheGivenOne) {
    format.mWeekStartsMonday = 1;
    // With weeks from Monday, January 1 and 2 of 2000 form week 1 and week 2 starts on January 3.
    // December 31 is the Sunday that closes week 53.
    EXPECT_EQ(Call("week", {Date("2000-12-31")})->get_Long(0), 53);
    // The number of a weekday does not follow the format: Sunday stays 1 even when weeks start on
    // Monday.
    EXPECT_EQ(Call("weekday", {Date("2001-01-07")})->get_Long(0), 1);
    format.mWeekStartsMonday = 0;
    // 2001-01-07 is a Sunday: a week from Sunday starts there, a week from Monday does not.
    EXPECT_EQ(Call("week", {Date("2001-01-07")})->get_Long(0), 2);
    // The second argument replaces the format's first day for this call, and 1 means Monday.
    // January 7 then ends the week that began on January 1.
    EXPECT_EQ(Call("week", {Date("2001-01-07"), Int(1)})->get_Long(0), 1);
    // Four days in the first week: 2001-01-01 to 2001-01-06 is week 1 only from Monday on.
    EXPECT_EQ(Call("week", {Date("2000-01-03"), Int(1), Int(4)})->get_Long(0), 1);
    // The week from Monday 1999-12-27 has only two days in 2000, fewer than the four asked for, so
    // January 1 belongs to week 52 of the year before.
    EXPECT_EQ(Call("week", {Date("2000-01-01"), Int(1), Int(4)})->get_Long(0), 52);
    // Here the second text of the refusal is the rejected value itself, not the position of the
    // argument.
    EXPECT_EQ(Refusal("week", {Date("2001-01-01"), Int(7)}), "Week 7");
    EXPECT_EQ(Refusal("week", {Date("2001-01-01"), Int(-1)}), "Week -1");
}

TEST_F(DatePartFunction, MakesTimesAndDatesFromNumbersWithinTheirRanges) {
    // The rows stand on both sides of each limit. Seconds must lie within one day, 0 to 86399. Day
    // numbers run from 366 for 0001-01-01 to 3652424 for 9999-12-31, and anything outside is NULL,
    // not an error. Numbers 694019 and 694020 are neighbours because 1900 has no February 29,
    // while 730544 is that day in 2000.
    const struct {
        const char* function;
        i64 number;
        const char* text;  // "<none>" for NULL
    } cases[] = {
        {"sec_to_time", 37230, "10:20:30.000"}, {"sec_to_time", 0, "00:00:00.000"},
        {"sec_to_time", 86399, "23:59:59.000"}, {"sec_to_time", 86400, "<none>"},
        {"sec_to_time", -1, "<none>"},          {"from_days", 365, "<none>"},
        {"from_days", 366, "0001-01-01"},       {"from_days", 730544, "2000-02-29"},
        {"from_days", 730545, "2000-03-01"},    {"from_days", 694020, "1900-03-01"},
        {"from_days", 694019, "1900-02-28"},    {"from_days", 730851, "2001-01-01"},
        {"from_days", 3652424, "9999-12-31"},   {"from_days", 3652425, "<none>"},
        {"from_days", 3652499, "<none>"},
    };
    for (const auto& c : cases) {
        smart_ptr<ENode_Func_DateTime> node = Call(c.function, {Int(c.number)});
        EXPECT_EQ(TextOf(*node), c.text) << c.function << " " << c.number;
    }
    // The two functions undo each other, and the 32-bit value of a date is its packed form.
    EXPECT_EQ(Call("from_days", {Call("to_days", {Date("2000-01-01")})})->get_Long(0), DateEncoded(2000, 1, 1));
    // Both want an integer argument, so a fraction is refused, and so is a text made of digits.
    EXPECT_EQ(Refusal("sec_to_time", {Dbl(1.5)}), "Sec_To_Time 1");
    EXPECT_EQ(Refusal("from_days", {Str("730544")}), "From_Days 1");
}

TEST_F(DatePartFunction, RefusesTextThatHoldsNoDateAndReadsNullAsNull) {
    const struct {
        const char* function;
        const char* text;
        const char* type;
    } refused[] = {
        {"year", "letters", "Date"}, {"month", "", "Date"},    {"dayofweek", "2000", "Date"},
        {"hour", "letters", "Time"}, {"minute", "", "Time"},   {"time_to_sec", "noon", "Time"},
        {"year", "12:30:00", ""},    {"to_days", "10:20", ""},
    };
    for (const auto& c : refused) {
        // Preparation accepts any text literal; its content is judged when the value is read.
        smart_ptr<ENode_Func_DateTime> node = Call(c.function, {Str(c.text)});
        const xException e = CaughtFrom([&] { node->get_LLong(0); });
        if (*c.type == 0) {  // a text of a time: no date to take apart
            EXPECT_EQ(e.get_ErrorCode(), 0x9050Bu) << c.function << " " << c.text;
            continue;
        }
        EXPECT_EQ(e.get_ErrorCode(), 0x62507u) << c.function << " " << c.text;
        // The error carries the rejected text first and then the type it was to become, which
        // depends on the function: a date for year, a time for hour.
        EXPECT_EQ(TextArg(e, 1), c.text) << c.function;
        EXPECT_EQ(TextArg(e, 2), c.type) << c.function;
    }

    // A date of year 0, the zero date among them, shows its parts but is no day of the calendar.
    smart_ptr<I_ENode> yearZero = Date("2000-05-04");
    // The packed date is assigned as an integer over the parsed literal, which gives a year of 0
    // with a real month and day.
    yearZero->AssignValue(Int(DateEncoded(0, 5, 4)));
    EXPECT_EQ(Call("month", {yearZero})->get_Long(0), 5);
    EXPECT_EQ(Call("year", {yearZero})->get_Long(0), 0);
    const struct {
        const char* function;
        smart_ptr<I_ENode> argument;
        // Parts copied from the fields give 0 for the zero date, whereas functions that need a
        // place in the calendar, such as to_days or weekday, give NULL.
        i64 expected;  // -1 for NULL
    } zero[] = {
        {"year", Str("0000-00-00"), 0},       {"month", Str("0000-00-00"), 0},  {"day", Date("0000-00-00"), 0},
        {"quarter", Date("0000-00-00"), 0},   {"to_days", yearZero, -1},        {"weekday", yearZero, -1},
        {"dayofyear", Str("0000-00-00"), -1}, {"week", Date("0000-00-00"), -1},
    };
    for (const auto& c : zero) {
        smart_ptr<ENode_Func_DateTime> node = Call(c.function, {c.argument});
        const i64 value = node->get_LLong(0);
        // A NULL reads as 0, so -1 takes its place here and keeps it apart from a true part of 0.
        EXPECT_EQ(node->IsNull() ? -1 : value, c.expected) << c.function;
    }

    for (const char* function : {"month", "hour", "weekday", "getdate", "gettime", "sec_to_time"}) {
        // sec_to_time accepts only integers, so its NULL has to be an integer too, or preparation
        // would refuse it.
        smart_ptr<I_ENode> argument = std::string(function) == "sec_to_time" ? NullInt() : NullDate();
        smart_ptr<ENode_Func_DateTime> node = Call(function, {argument});
        EXPECT_EQ(node->get_LLong(0), 0) << function;
        EXPECT_TRUE(node->IsNull()) << function;
        EXPECT_EQ(TextOf(*node), "<none>") << function;
    }
}

TEST_F(DatePartFunction, TakesTheDateOrTheTimeOfAValueWithItsMilliseconds) {
    smart_ptr<ENode_Func_DateTime> date = Call("getdate", {DateTime("2000-02-29 23:59:59.500")});
    // The result is the packed date alone, without the time word that a date-time carries.
    EXPECT_EQ(date->get_LLong(0), DateEncoded(2000, 2, 29));
    EXPECT_EQ(TextOf(*date), "2000-02-29");
    smart_ptr<ENode_Func_DateTime> time = Call("gettime", {DateTime("2000-02-29 23:59:59.500")});
    // The expected value is widened from an unsigned word, so a result passed through a signed
    // 32-bit integer that turned negative would not match.
    EXPECT_EQ(time->get_LLong(0), i64{TimeEncoded(23, 59, 59, 500)}) << "a time at 16:00 or later stays positive";
    EXPECT_EQ(TextOf(*time), "23:59:59.500");
    // A date alone counts as midnight, so its time is 0 and not an error.
    EXPECT_EQ(Call("gettime", {Date("2000-02-29")})->get_LLong(0), 0);
    smart_ptr<ENode_Func_DateTime> ofTime = Call("getdate", {Time("23:00:00")});
    EXPECT_EQ(CaughtFrom([&] { ofTime->get_Long(0); }).get_ErrorCode(), 0x9050Bu) << "a time has no date";
}

TEST_F(DatePartFunction, WritesItsResultInTheDatabasesFormat) {
    // The format is changed before the nodes are made, and it serves both ways: "29.02.2000" is
    // parsed by it and written back by it.
    format.mDateFormat = kDMY;
    format.mDateSep = u'.';
    smart_ptr<ENode_Func_DateTime> date = Call("getdate", {Str("29.02.2000")});
    EXPECT_EQ(TextOf(*date), "29.02.2000");
    EXPECT_EQ(TextOf(*date, 2), "29") << "the caller's limit cuts";
    UChar buffer[5];
    // Five units hold four characters and the terminator, on which the returned pointer stands.
    // The text is cut without an error.
    const UChar* end = date->CopyString(0, buffer, 5);
    EXPECT_EQ(end, buffer + 4);
    EXPECT_EQ(std::u16string(buffer), u"29.0");

    smart_ptr<ENode_Func_DateTime> year = Call("year", {Str("29.02.2000")});
    EXPECT_EQ(TextOf(*year), "2000");
    EXPECT_EQ(year->get_Double(0), 2000.0);
    // The reported maximum is the same for a number and for a date, whatever the length of the
    // present text.
    EXPECT_EQ(year->get_MaxLength(0), 24u);
    EXPECT_EQ(date->get_MaxLength(0), 24u);
}

TEST_F(DatePartFunction, AcceptsDateArgumentsByFieldTypeOrResultKind) {
    // The three leaves have the same data type and text, so only the type of the field behind them
    // decides: kTypeString passes, kTypeVarChar and kTypeText do not.
    EXPECT_EQ(Call("year", {FieldLeaf(kTypeString, u"2000-02-29")})->get_Long(0), 2000);
    EXPECT_EQ(Refusal("year", {FieldLeaf(kTypeVarChar, u"2000-02-29")}), "Year 1");
    EXPECT_EQ(Refusal("year", {FieldLeaf(kTypeText, u"2000-02-29")}), "Year 1");
    EXPECT_EQ(Refusal("year", {Int(2000)}), "Year 1");
    EXPECT_EQ(Refusal("hour", {Dbl(2.0)}), "Hour 1");

    // Both arguments are good dates, so only their number can be at fault, and that has an error
    // code of its own.
    const xException e = CaughtFrom([&] { Call("year", {Date("2000-01-01"), Date("2000-01-01")}); });
    EXPECT_EQ(e.get_ErrorCode(), err::kTooManyArguments);
}

// Extreme or damaged values run through every function without a fault the sanitizers see;
// a result is NULL exactly when it has no text.
TEST_F(DatePartFunction, ReadsExtremeAndDamagedValuesWithoutFault) {
    // The texts mix years beyond 32 bits, negative and zero fields, out-of-range months and times,
    // bare separators, and a day that the 1582 calendar change skipped.
    const char* texts[] = {"2147483647-12-31 23:59:59",
                           "-2147483647-01-01",
                           "0-0-0",
                           "2000-15-40 99:99:99.99999",
                           "",
                           "::",
                           "1582-10-10",
                           "99999999999-01-01",
                           "65535:65535:65535.65535"};
    const char* units[] = {"second",    "minute", "hour",    "day",   "weekday",
                           "dayofyear", "week",   "quarter", "month", "year"};
    // Walking the table itself brings a newly added function under this test without a change
    // here.
    for (const BuiltinFunction& entry : DateTimeFunctions()) {
        for (const char* text : texts) {
            for (const char* unit : units) {
                std::vector<smart_ptr<I_ENode>> arguments = {Str(text), Str(unit), Int(2147483647)};
                // The default order is value, unit, count. datediff needs a second date before its
                // unit, and the two functions that take a number get the smallest 32-bit integer,
                // written as a subtraction because 2147483648 does not fit an int.
                if (std::string(entry.name) == "datediff") arguments = {Str(text), Str("2000-02-29"), Str(unit)};
                if (std::string(entry.name) == "sec_to_time" || std::string(entry.name) == "from_days")
                    arguments = {Int(-2147483647 - 1)};
                const smart_ptr<ArrayOfSmartPtrs<I_ENode>> list = Args({});
                // Only the required arguments are passed, so the unused tail of the vector does no
                // harm.
                for (u32 i = 0; i < entry.minimum; ++i) list->AddItem(arguments[i]);
                smart_ptr<ENode_Func> made = entry.make();
                made->put_Arguments(list);
                smart_ptr<ENode_Func_DateTime> node(dynamic_cast<ENode_Func_DateTime*>(made.get()));
                node->PrepareWithFormat(nullptr, &format);
                // A text that holds no date or time is refused, or a time taken for a date.
                try {
                    node->get_LLong(0);
                    node->get_Double(0);
                    const std::optional<String> result = node->get_String(0, kNoLengthLimit);
                    // Text and NULL must agree: a result without text has to report NULL, and one
                    // with text must not.
                    EXPECT_EQ(result.has_value(), !node->IsNull()) << entry.name << " " << text << " " << unit;
                } catch (const xException& e) {
                    EXPECT_TRUE(e.get_ErrorCode() == 0x62507u || e.get_ErrorCode() == 0x9050Bu)
                        << entry.name << " " << text << " " << unit << " " << std::hex << e.get_ErrorCode();
                }
                // A function with fewer than two required arguments never sees the unit, so
                // further units would repeat the same call.
                if (entry.minimum < 2) break;
            }
        }
    }
}

}  // namespace
}  // namespace kor::test
