/*
 * Checks date, time and date-time fields: the packed numbers they leave in the data file, the
 * texts they read and show, and the conversion of values and ranges between kinds. DatedTable
 * hangs a database on the table whose format a test can change at any moment, and fields made
 * earlier must follow that change. Put hands over calendar parts, while PutPacked hands over the
 * ready number; SlotOf then reads a slot back from the raw bytes without going through the field.
 */
#include <gtest/gtest.h>

#include "fields/date_time_fields.h"
#include "fields/support/columns.h"
#include "kshared/values/range.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_factory.h"
#include "support/doubles/schema_stubs.h"

namespace kor::test {
namespace {

// A database that has only its date and time format.
class DatedDatabase final : public Unknown_Over<Stub_Database, I_Database> {
public:
    // Tests that never call Format rely on this starting format; one of them expects it to show
    // 2024-04-03.
    DatedDatabase() { GetCurrentDateTimeFormat(format); }
    // Hands out the address of the member, so a later change to the format is seen by whoever asks
    // or still holds the pointer, as long as the database lives.
    DTFormat* get_DTFormat() override { return &format; }
    DTFormat format;
};

struct DatedTable {
    // Declared before the table, so this reference is released after the table's own, since
    // members are destroyed in reverse order.
    smart_ptr<DatedDatabase> database = new DatedDatabase;
    smart_ptr<TestTable> table = TestTable::Make(5);

    DatedTable() {
        table->put_Database(database);
        table->AddSlots(4);
    }
    // Changes the format in place and touches only the date's order and separator; the way times
    // are written stays the same.
    void Format(EDateFormat order, UChar separator) {
        database->format.mDateFormat = order;
        database->format.mDateSep = separator;
    }
};

smart_ptr<I_Value> Text(const char* text) {
    // Nullable, because one test turns such a text into null.
    smart_ptr<I_Value> value = internal::CreateValue(kTypeVarChar, kValueNullable, 40);
    value->put_String(String(text));
    return value;
}

struct Moment {
    DateParts date;
    TimeParts time;
};

// Puts the parts of `moment` that the field's type has into its current value.
void Put(I_FieldEx& field, const Moment& moment) {
    // The value's interface picks the parts to use. The last branch casts to a reference, so a
    // value of none of the three kinds throws std::bad_cast.
    smart_ptr<I_Value> value = field.get_ValueForChange(kChangeWithoutOldValue);
    if (auto* date = dynamic_cast<I_ValueDate*>(value.get()))
        date->put_Date(moment.date.year, moment.date.month, moment.date.day);
    else if (auto* time = dynamic_cast<I_ValueTime*>(value.get()))
        time->put_Time(moment.time.hour, moment.time.minute, moment.time.second, moment.time.millisecond);
    else
        dynamic_cast<I_ValueDateTime&>(*value).put_DateTime(moment.date, moment.time);
}

// Puts the packed number of the parts of `moment` that the field's type has into its current
// value: the extremes of the encoding are no days of the calendar, which refuses their parts.
void PutPacked(I_FieldEx& field, const Moment& moment) {
    smart_ptr<I_Value> value = field.get_ValueForChange(kChangeWithoutOldValue);
    const TimeParts& t = moment.time;
    switch (value->get_Type()) {
        case kTypeDate:
            value->put_LLong(DateEncoded(moment.date.year, moment.date.month, moment.date.day));
            break;
        case kTypeTime:
            value->put_LLong(TimeEncoded(t.hour, t.minute, t.second, t.millisecond));
            break;
        default:
            value->put_LLong(DateTimeEncoded(moment.date, t));
            break;
    }
}

// Both operators sit in an unnamed namespace, where gtest's own templates would not find them, so
// the tests write the comparison out inside EXPECT_TRUE.
bool operator==(const DateParts& a, const DateParts& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}
bool operator==(const TimeParts& a, const TimeParts& b) {
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second && a.millisecond == b.millisecond;
}

// The slot of `rec` in a little-endian data file, as a number.
u64 SlotOf(const std::vector<u8>& data, u32 size, RecID rec) {
    u64 number = 0;
    // Goes from the slot's highest byte down to its lowest, and records count from 1. With size 4
    // and record 2 it takes bytes 7, 6, 5 and 4; the bytes 83 D0 0F 00 give 0x000FD083. Counting i
    // down to 1 and indexing with i - 1 keeps the unsigned counter from wrapping below zero.
    for (u32 i = size; i > 0; --i) number = number << 8 | data[(rec - 1) * size + i - 1];
    return number;
}

TEST(DateTimeField, StoresTheStatedBitsForExtremesAndNullAndReadsThemAfterReopening) {
    const Moment moments[] = {
        {{2024, 4, 3}, {13, 5, 7, 250}},
        {{-4194304, 1, 1}, {0, 0, 0, 0}},
        {{4194303, 12, 31}, {23, 59, 59, 999}},
    };
    // year × 512 + month × 32 + day, and hour << 27 | minute << 21 | second << 15 | ms.
    const u32 dates[] = {0x000FD083, 0x80000021, 0x7FFFFF9F};
    // For 13:05:07.250 the parts are 0x68000000, 0x00A00000, 0x00038000 and 0xFA, together
    // 0x68A380FA. In the dates above, 2024 × 512 is 0xFD000, and 4 × 32 + 3 adds 0x83.
    const u32 times[] = {0x68A380FA, 0x00000000, 0xBF7D83E7};
    struct Column {
        VALUE_TYPE type;
        u32 size;
    };
    for (const Column c : {Column{kTypeDate, 4}, Column{kTypeTime, 4}, Column{kTypeDateTime, 8}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        DatedTable dated;
        smart_ptr<I_FieldEx> field = AddColumn(dated.table, "d", c.type, kFieldNullable);
        for (RecID rec = 1; rec <= 3; ++rec) {
            // The packed way is needed for the first and last year, whose parts put_Date would
            // refuse.
            PutPacked(*field, moments[rec - 1]);
            field->WriteRecord(rec);
        }
        WriteNull(*field, 4);

        const std::vector<u8> data = BytesOf(field->get_Storage()->get_DataFile());
        ASSERT_EQ(data.size(), 4 * c.size);
        for (RecID rec = 1; rec <= 3; ++rec) {
            // A date-time holds the date in its upper 32 bits and the time in its lower, so record
            // 1 gives 0x000FD08368A380FA. The date is widened before the shift, because shifting a
            // 32-bit number by 32 is undefined; being unsigned, 0x80000021 gets no sign bits in
            // front.
            const u64 expected = c.type == kTypeDate   ? dates[rec - 1]
                                 : c.type == kTypeTime ? times[rec - 1]
                                                       : u64(dates[rec - 1]) << 32 | times[rec - 1];
            EXPECT_EQ(SlotOf(data, c.size, rec), expected) << rec;
        }
        EXPECT_EQ(SlotOf(data, c.size, 4), 0u);

        dated.table->CloseFields();
        smart_ptr<TestTable> again = TestTable::Reopened(*dated.table);
        smart_ptr<I_FieldEx> column = ReopenColumn(again, "d", c.type, kFieldNullable);
        for (RecID rec = 1; rec <= 3; ++rec) {
            column->ReadRecord(rec);
            // Midnight in record 2 of the time column is stored as 0, the same number as the null
            // slot of record 4. It must still read as a value, so null cannot be told from the
            // slot's number.
            ASSERT_FALSE(column->get_IsNull());
            smart_ptr<I_Value> value = column->get_Value();
            if (c.type != kTypeTime) {
                const DateParts date = c.type == kTypeDate ? dynamic_cast<I_ValueDate&>(*value).get_Date()
                                                           : dynamic_cast<I_ValueDateTime&>(*value).get_Date();
                EXPECT_TRUE(date == moments[rec - 1].date) << rec;
            }
            if (c.type != kTypeDate) {
                const TimeParts time = c.type == kTypeTime ? dynamic_cast<I_ValueTime&>(*value).get_Time()
                                                           : dynamic_cast<I_ValueDateTime&>(*value).get_Time();
                EXPECT_TRUE(time == moments[rec - 1].time) << rec;
            }
        }
        column->ReadRecord(4);
        EXPECT_TRUE(column->get_IsNull());
    }
}

TEST(DateTimeField, ReadsAndWritesTextsInTheDatabasesFormatOfTheMoment) {
    struct Case {
        VALUE_TYPE type;
        const char* text;
        // The value under month-day-year with "/", and under day-month-year with "."; 0 when
        // the text is no value of the type in that order.
        i64 monthFirst, dayFirst;
        const char* monthFirstText;
        const char* dayFirstText;
    };
    // The same text "03/04/2024" means either day, depending on the order in force.
    const i64 march4 = DateEncoded(2024, 3, 4), april3 = DateEncoded(2024, 4, 3);
    const u32 afternoon = TimeEncoded(13, 5, 0, 0);
    // Read day first, "12/31/2024" would need a month 31, so its expected number is 0. Its null
    // text is never used, because the loop moves on once the error is checked.
    const Case cases[] = {
        {kTypeDate, "03/04/2024", march4, april3, "03/04/2024", "03.04.2024"},
        {kTypeDate, "12/31/2024", DateEncoded(2024, 12, 31), 0, "12/31/2024", nullptr},
        // Two-digit years from the bound 20 on are in the 1900s.
        {kTypeDateTime, "03/04/24 13:05", DateTimeEncoded(DateEncoded(1924, 3, 4), afternoon),
         DateTimeEncoded(DateEncoded(1924, 4, 3), afternoon), "03/04/1924 13:05:00.000", "03.04.1924 13:05:00.000"},
        {kTypeTime, "13:05:07.25", TimeEncoded(13, 5, 7, 250), TimeEncoded(13, 5, 7, 250), "13:05:07.250",
         "13:05:07.250"},
    };
    DatedTable dated;
    smart_ptr<I_FieldEx> fields[] = {AddColumn(dated.table, "d", kTypeDate), AddColumn(dated.table, "t", kTypeTime),
                                     AddColumn(dated.table, "dt", kTypeDateTime)};
    // Finds the field by its distance from kTypeDate, so the array above must keep the order of
    // the type numbers: date, time, date-time.
    auto fieldOf = [&](VALUE_TYPE type) { return fields[type - kTypeDate]; };
    // Both rounds use the same fields, made before either format was set, so a field that
    // remembered its first format would fail here.
    for (bool dayFirst : {false, true}) {
        if (dayFirst)
            dated.Format(kDMY, u'.');
        else
            dated.Format(kMDY, u'/');
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.text << (dayFirst ? " day first" : " month first"));
            const i64 expected = dayFirst ? c.dayFirst : c.monthFirst;
            smart_ptr<I_FieldEx> field = fieldOf(c.type);
            if (expected == 0) {
                EXPECT_EQ(CodeOf([&] { field->ConvertValue(Text(c.text)); }), err::kValueError);
                continue;
            }
            // The texts keep their "/" in the round whose separator is ".", so reading depends on
            // the order of the parts, while the text shown below takes the new separator.
            smart_ptr<I_Value> value = field->ConvertValue(Text(c.text));
            ASSERT_EQ(value->get_Type(), c.type);
            EXPECT_EQ(value->get_LLong(), expected);
            EXPECT_EQ(value->get_String(), String(dayFirst ? c.dayFirstText : c.monthFirstText));
        }
    }
}

TEST(DateTimeField, ShowsStoredValuesInTheFormatOfTheMomentWithoutRewritingThem) {
    DatedTable dated;
    smart_ptr<I_FieldEx> field = AddColumn(dated.table, "d", kTypeDate);
    Put(*field, {{2024, 4, 3}, {}});
    field->WriteRecord(2);
    const std::vector<u8> before = BytesOf(field->get_Storage()->get_DataFile());
    field->ReadRecord(2);
    EXPECT_EQ(field->get_Value()->get_String(), String("2024-04-03"));
    dated.Format(kDMY, u'.');
    // No record is read between the change of format and this line: the value already in the
    // buffer must look up the format each time it is asked for its text.
    EXPECT_EQ(field->get_Value()->get_String(), String("03.04.2024"));
    field->ReadRecord(2);
    EXPECT_EQ(field->get_Value()->get_String(), String("03.04.2024"));
    // Showing the date in another format, and reading it again, must leave the stored bytes as
    // they were.
    EXPECT_EQ(BytesOf(field->get_Storage()->get_DataFile()), before);
}

TEST(DateTimeField, AssignsOtherDateKindsAndKeepsNullInsteadOfParsing) {
    DatedTable dated;
    dated.Format(kDMY, u'.');
    smart_ptr<I_FieldEx> date = AddColumn(dated.table, "d", kTypeDate);
    smart_ptr<I_FieldEx> time = AddColumn(dated.table, "t", kTypeTime);
    smart_ptr<I_FieldEx> dateTime = AddColumn(dated.table, "dt", kTypeDateTime);
    const i32 day = DateEncoded(2024, 4, 3);
    const u32 noon = TimeEncoded(12, 30, 0, 0);
    smart_ptr<I_Value> moment = internal::CreateValue(kTypeDateTime, kValueFlagsNone, nullptr);
    moment->put_LLong(DateTimeEncoded(day, noon));
    smart_ptr<I_Value> onlyDay = internal::CreateValue(kTypeDate, kValueFlagsNone, nullptr);
    onlyDay->put_LLong(day);

    // A date-time gives up its date half or its time half. The other way round, a date becomes a
    // date-time at midnight, with 0 as its time.
    EXPECT_EQ(date->ConvertValue(moment)->get_LLong(), day);
    EXPECT_EQ(time->ConvertValue(moment)->get_LLong(), noon);
    EXPECT_EQ(dateTime->ConvertValue(onlyDay)->get_LLong(), DateTimeEncoded(day, 0));
    // A value already of the field's type comes back as the same object, not as a copy.
    EXPECT_EQ(date->ConvertValue(onlyDay), onlyDay);

    smart_ptr<I_Value> nothing = Text("");
    // The null mark has to win over the text: the result is null, with no attempt to parse and no
    // error.
    nothing->put_IsNull(true);
    EXPECT_TRUE(date->ConvertValue(nothing)->get_IsNull());

    // A table outside any database reads texts in the default format.
    smart_ptr<TestTable> loose = TestTable::Make(6);
    smart_ptr<I_FieldEx> looseDate = AddColumn(loose, "d", kTypeDate);
    EXPECT_EQ(looseDate->ConvertValue(Text("2024-04-03"))->get_LLong(), day);
}

TEST(DateTimeField, ParsesTextBoundsOfARangeAndLeavesAnAbsentBoundAbsent) {
    DatedTable dated;
    dated.Format(kMDY, u'/');
    smart_ptr<I_FieldEx> field = AddColumn(dated.table, "d", kTypeDate);
    // Open on the left and closed on the right: everything up to and including the date in the
    // text.
    smart_ptr<Range> upTo = new Range(false, nullptr, Text("03/04/2024"), true);

    smart_ptr<Range> monthFirst = field->ConvertRange(upTo);
    EXPECT_FALSE(monthFirst->get_LeftValue());
    EXPECT_TRUE(monthFirst->get_IsRightInclusive());
    EXPECT_EQ(monthFirst->get_RightValue()->get_LLong(), DateEncoded(2024, 3, 4));

    // Only the order changes. The range converted above was a new one and upTo still holds its
    // text, so the same bound now comes out as April 3 instead of March 4.
    dated.Format(kDMY, u'/');
    smart_ptr<Range> dayFirst = field->ConvertRange(upTo);
    EXPECT_EQ(dayFirst->get_RightValue()->get_LLong(), DateEncoded(2024, 4, 3));
    // Already of the field's type: the range itself.
    EXPECT_EQ(field->ConvertRange(dayFirst), dayFirst);

    // The left bound is a good date and only the right one cannot be parsed; one bad bound is
    // enough to refuse the whole range.
    smart_ptr<Range> between = new Range(true, Text("01/02/2024"), Text("x"), false);
    EXPECT_EQ(CodeOf([&] { field->ConvertRange(between); }), err::kValueError);
}

}  // namespace
}  // namespace kor::test
