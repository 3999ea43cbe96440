/*
 * Checks date, time and date-time constants, time intervals and the nodes for the current date and
 * time. A literal needs a bound format to turn its text into a packed number and back, so the
 * tests change the fixture's format, assign across kinds and read both sides. The current nodes
 * have no fixed value; their test compares them with the clock and checks the length of their
 * texts.
 */
#include "expressions/date_constants.h"

#include "expressions/current_markers.h"
#include "expressions/functions/dates/date_test_support.h"
#include "frame/error_codes.h"

namespace kor::test {
namespace {

using DateConstant = DateFunctions;

// Hour from bit 27, minute from bit 21, second from bit 15, milliseconds below. Hour 17 sets bit
// 31, so the value turns negative when cast to i32, as the 32-bit readings expect.
constexpr u32 kAfternoon = (17u << 27) | (45u << 21) | (30u << 15) | 250u;  // 17:45:30.250

TEST_F(DateConstant, HoldsThePackedValueItsTextReadsAsInTheFormat) {
    smart_ptr<I_ENode> date = Date("2007-03-15");
    // Day in the low five bits, month in the next four, year above them: 1027584 + 96 + 15 =
    // 1027695.
    EXPECT_EQ(date->get_Long(0), 2007 * 512 + 3 * 32 + 15);
    EXPECT_EQ(date->get_LLong(0), 1027695);
    EXPECT_EQ(date->get_Double(0), 1027695.0);
    EXPECT_EQ(TextOf(*date), "2007-03-15");
    EXPECT_FALSE(date->IsNull());
    EXPECT_EQ(date->get_DataType(), kDataDate);

    smart_ptr<I_ENode> time = Time("17:45:30.250");
    EXPECT_EQ(time->get_LLong(0), i64{kAfternoon}) << "a time widens with zeros";
    EXPECT_EQ(time->get_Long(0), static_cast<i32>(kAfternoon));
    EXPECT_EQ(TextOf(*time), "17:45:30.250");

    smart_ptr<I_ENode> dateTime = DateTime("2000-02-29 17:45:30.250");
    EXPECT_EQ(dateTime->get_LLong(0), DateTimeEncoded(DateEncoded(2000, 2, 29), kAfternoon));
    EXPECT_EQ(dateTime->get_Long(0), static_cast<i32>(kAfternoon)) << "its first word is the time";
    EXPECT_EQ(TextOf(*dateTime), "2000-02-29 17:45:30.250");
    EXPECT_EQ(TextOf(*dateTime, 10), "2000-02-29");
}

TEST_F(DateConstant, WritesItsTextInTheFormatItIsBoundTo) {
    format.mDateFormat = kDMY;
    format.mDateSep = u'.';
    smart_ptr<I_ENode> date = Date("31.12.2000");
    EXPECT_EQ(date->get_Long(0), DateEncoded(2000, 12, 31));
    EXPECT_EQ(TextOf(*date), "31.12.2000");
    // The format is the database's, read at every call.
    format.mDateFormat = kYMD;
    format.mDateSep = u'/';
    // The literal was given as day, month, year, yet the new format writes the same day in the new
    // order: the text is made from the packed value, not kept from the source.
    EXPECT_EQ(TextOf(*date), "2000/12/31");

    // Never bound, a literal has no value yet but keeps its text.
    ENode_Date unbound(std::string("2000-12-31"), nullptr);
    EXPECT_EQ(unbound.get_Long(0), 0);
    EXPECT_EQ(TextOf(unbound), "2000-12-31");
    EXPECT_FALSE(unbound.IsNull());
}

TEST_F(DateConstant, TakesAssignedValuesByKindAndParsesOnlyTexts) {
    auto date = make_counted<ENode_Date>(std::string("2001-01-01"), nullptr);
    // Built without a format, the node cannot read a text until this binding, so it has to come
    // before the assignment of "2000-12-31" further down.
    date->BindDTFormat(&format);
    date->AssignValue(DateTime("2000-02-29 17:45:30.250"));
    EXPECT_EQ(date->get_Long(0), DateEncoded(2000, 2, 29));
    EXPECT_EQ(TextOf(*date), "2000-02-29");
    EXPECT_NE(DumpOf(*date).find("2000-02-29"), std::string::npos);

    // A null date still writes a text and reads 0, so it is IsNull and the made value that tell it
    // from a real date.
    date->AssignValue(NullDate());
    EXPECT_EQ(TextOf(*date), "<none>");
    EXPECT_EQ(date->get_Long(0), 0);
    EXPECT_TRUE(date->IsNull());
    EXPECT_TRUE(date->MakeValue()->get_IsNull());

    date->AssignValue(Str("2000-12-31"));
    EXPECT_EQ(date->get_Long(0), DateEncoded(2000, 12, 31));
    EXPECT_FALSE(date->IsNull());
    EXPECT_EQ(date->MakeValue()->get_LLong(), DateEncoded(2000, 12, 31));

    smart_ptr<I_ENode> dateTime = DateTime("2001-01-01 10:00:00");
    dateTime->AssignValue(Date("2000-02-29"));
    EXPECT_EQ(TextOf(*dateTime), "2000-02-29 00:00:00.000") << "a date is its midnight";

    smart_ptr<I_ENode> time = Time("10:00:00");
    time->AssignValue(DateTime("2000-02-29 17:45:30.250"));
    EXPECT_EQ(time->get_LLong(0), i64{kAfternoon});
    time->AssignValue(Int(TimeEncoded(1, 2, 3, 4)));
    EXPECT_EQ(TextOf(*time), "01:02:03.004") << "a number is a packed value";
}

TEST(TimeInterval, KeepsCountsThatFitAndRefusesLargerOnes) {
    ENode_TimeInterval interval(65535, kTimeSecond);
    EXPECT_EQ(interval.get_Count(), 65535);
    EXPECT_EQ(interval.get_TimeType(), kTimeSecond);
    const std::string dump = DumpOf(interval);
    EXPECT_NE(dump.find("TimeInterval"), std::string::npos);
    EXPECT_NE(dump.find("65535"), std::string::npos);
    EXPECT_NE(dump.find("EnumTimeType = 7"), std::string::npos);
    EXPECT_EQ(interval.get_DataType(), kDataUnknown);

    // Counts have to fit 16 bits. 65536 is the first too large, and 70000 cut to 16 bits would
    // pass as 4464, so the constructor throws instead of cutting.
    for (i64 count : {i64{70000}, i64{65536}, i64{-1}}) {
        const xException e = CaughtFrom([&] { ENode_TimeInterval(count, kTimeDay); });
        EXPECT_EQ(e.get_ErrorCode(), ksql::err::kScheduleIntervalEmpty) << count;
    }
}

using CurrentMarker = DateFunctions;

TEST_F(CurrentMarker, AnswersEveryGetterAsItsClockFunctionOfItsKind) {
    i32 year = 0, month = 0, day = 0;
    GetCurrentDate(year, month, day);

    ENode_Current_Date date;
    EXPECT_EQ(date.get_DataType(), kDataDate);
    u16 flag = 0;
    u32 length = 0;
    EXPECT_EQ(date.get_FieldType(flag, length), kTypeDate);
    // Read twice around the clock's own reading, in case midnight passes between them.
    const i32 today = DateEncoded(year, month, day);
    const i32 read = date.get_Long(0);
    // today + 1 covers midnight within a month. At a month's end the packed value can jump by
    // more, as from 31 January (1 * 32 + 31 = 63) to 1 February (2 * 32 + 1 = 65), so day 1 is
    // accepted too.
    EXPECT_TRUE(read == today || read == today + 1 || DecodeDate(read).day == 1);
    EXPECT_EQ(date.get_LLong(0), date.get_Long(0));
    EXPECT_FALSE(date.IsNull());
    EXPECT_EQ(TextOf(date).size(), 10u);

    ENode_Current_TimeStamp stamp;
    EXPECT_EQ(stamp.get_DataType(), kDataDateTime);
    EXPECT_EQ(stamp.get_FieldType(flag, length), kTypeDateTime);
    EXPECT_EQ(DecodeDate(DateOf(stamp.get_LLong(0))).year, year);
    stamp.get_Long(0);
    EXPECT_FALSE(stamp.IsNull());
    // Ten characters of date, a blank and twelve of time.
    EXPECT_EQ(TextOf(stamp).size(), 23u);

    ENode_Current_Time time;
    EXPECT_EQ(time.get_DataType(), kDataTime);
    EXPECT_EQ(time.get_FieldType(flag, length), kTypeTime);
    // From 16:00 on the top bit is set and the 32-bit reading is negative, so it goes through u32
    // before decoding. The 64-bit reading widens with zeros and stays non-negative.
    EXPECT_LT(DecodeTime(static_cast<u32>(time.get_Long(0))).hour, 24);
    EXPECT_GE(time.get_LLong(0), 0);
    EXPECT_FALSE(time.IsNull());
    EXPECT_EQ(TextOf(time).size(), 12u);
    EXPECT_EQ(time.MakeValue()->get_IsNull(), false);

    EXPECT_NE(DumpOf(date).find("Current_Date"), std::string::npos);
    EXPECT_NE(DumpOf(stamp).find("Current_Date"), std::string::npos);
    EXPECT_NE(DumpOf(time).find("CurrentTime"), std::string::npos);
}

}  // namespace
}  // namespace kor::test
