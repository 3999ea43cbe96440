/*
 * Checks what values of the different types do with text, NULL, narrowing accessors, native bytes
 * and conversion. Most tests are tables of cases run through one loop, with CreateValue building
 * the value for each type code. PutText and Text carry the text in and out, and Compare with
 * kCompareExact or memcmp confirms that the data is the same. A refused text must raise xException
 * with err::kValueError and leave the value as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "kshared/base/exception.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_factory.h"
#include "kshared/values/value_numeric.h"
#include "kshared/values/value_test_support.h"

namespace kor {
namespace {

using test::PutText;
using test::Text;

// Serves both the texts that must be taken and those that must be refused; the refusal test does
// not read written.
struct RoundTrip {
    VALUE_TYPE type;
    const char* text;
    const char* written;  // null: the text itself
};

// Every fixed-size type, at its limits and at awkward points.
const RoundTrip kRoundTrips[] = {
    {kTypeBoolean, "1", nullptr},
    {kTypeBoolean, "0", nullptr},
    {kTypeBoolean, "TRUE", "1"},
    {kTypeBoolean, "-7", "1"},
    {kTypeByte, "255", nullptr},
    {kTypeShort, "-32768", nullptr},
    {kTypeUShort, "65535", nullptr},
    {kTypeMedium, "-2147483648", nullptr},
    {kTypeUMedium, "4294967295", nullptr},
    {kTypeLong, "-2147483648", nullptr},
    {kTypeLong, " +42 ", "42"},
    {kTypeULong, "4294967295", nullptr},
    {kTypeLLong, "-9223372036854775808", nullptr},
    {kTypeULLong, "18446744073709551615", nullptr},
    {kTypeULLong, "5000000000", nullptr},
    {kTypeFloat, "0.1", nullptr},
    {kTypeFloat, "3.4028235e+38", nullptr},
    {kTypeFloat, "-1.5e-45", "-1e-45"},
    {kTypeDouble, "0.1", nullptr},
    {kTypeDouble, "1.7976931348623157e+308", nullptr},
    {kTypeDouble, "-0.000123", nullptr},
    {kTypeDouble, "123456789012345.67", nullptr},
    {kTypeDouble, "2", nullptr},
    {kTypeDate, "2007-03-15", nullptr},
    {kTypeDate, "0001-01-01", nullptr},
    {kTypeDate, "99-12-31", "1999-12-31"},
    {kTypeDate, "0000-00-00", nullptr},
    {kTypeDateTime, "0000-00-00 00:00:00.000", nullptr},
    {kTypeTime, "13:45:30.250", nullptr},
    {kTypeTime, "00:00", "00:00:00.000"},
    {kTypeDateTime, "9999-12-31 23:59:59", "9999-12-31 23:59:59.000"},
    {kTypeDateTime, "2000-02-29 00:00:00.001", nullptr},
    {kTypeRecID, "4294967295", nullptr},
    {kTypeOID, "-4294967291", nullptr},  // record 5 of the table with id -1
    {kTypeObjectPtr, "17", nullptr},
    {kTypeFixedBinary, "00ff10", "00FF10"},
    {kTypeVarBinary, "", nullptr},
    {kTypeBLOB, "DEADBEEF0102", nullptr},
};

TEST(Value, EveryTypesTextReadsBackToTheSameValue) {
    // A text that is not in the form the type writes names its result. "99-12-31" gets its century
    // and becomes 1999-12-31. -1.5e-45 rounds to the float nearest zero, about -1.4e-45, whose
    // shortest text is -1e-45. The OID is the high word -1 with 5 in the low word: -4294967296 + 5
    // = -4294967291.
    for (const RoundTrip& c : kRoundTrips) {
        smart_ptr<I_Value> value = internal::CreateValue(c.type, kValueFlagsNone, 16);
        ASSERT_TRUE(value) << c.type;
        PutText(*value, c.text);
        const std::string written = Text(*value);
        EXPECT_EQ(written, c.written ? c.written : c.text) << TypeCodeName(c.type) << " " << c.text;
        // Clone(false) copies the type but not the data, so whatever again holds afterwards came
        // from the written text.
        smart_ptr<I_Value> again = value->Clone(false);
        PutText(*again, written);
        EXPECT_EQ(again->Compare(*value, kCompareExact), 0) << TypeCodeName(c.type) << " " << c.text;
        ASSERT_EQ(again->get_ByteLength(), value->get_ByteLength());
        // The empty VarBinary has no bytes to compare, and memcmp may not be given null pointers
        // even for a length of 0.
        if (value->get_ByteLength() != 0) {
            EXPECT_EQ(std::memcmp(again->begin(), value->begin(), value->get_ByteLength()), 0);
        }
    }
}

TEST(Value, DatesFollowTheirFormatBothWays) {
    // Must outlive the value, which refers to it; declared first, it is destroyed last.
    DTFormat dmy;
    dmy.mDateFormat = kDMY;
    dmy.mDateSep = u'.';
    smart_ptr<I_Value> date = internal::CreateValue(kTypeDateTime, kValueFlagsNone, &dmy);
    // The .5 is a fraction of a second, so it means 500 milliseconds and not 5.
    PutText(*date, "15.03.2007 08:30:00.5");
    EXPECT_EQ(date->get_LLong(), DateTimeEncoded(DateEncoded(2007, 3, 15), TimeEncoded(8, 30, 0, 500)));
    EXPECT_EQ(Text(*date), "15.03.2007 08:30:00.500");
    dmy.mDateFormat = kMDY;  // the format is kept by pointer
    // The stored datetime has not changed, only the order in which its text shows day and month.
    EXPECT_EQ(Text(*date), "03.15.2007 08:30:00.500");
    // A clone refers to the same format object, so the lifetime rule holds for clones too.
    EXPECT_EQ(dynamic_cast<I_ValueDateTime*>(date->Clone(false).get())->get_DTFormat(), &dmy);
}

TEST(Value, RefusesUnreadableTextAndKeepsItsData) {
    // Each text fails for its own reason: 256 and 2147483648 are one past the limit, 1e39 fits a
    // double but not a float, 2007-02-30 has a valid form but no such day, and ABC has an odd
    // number of hex digits.
    const RoundTrip bad[] = {
        {kTypeBoolean, "maybe", nullptr},   {kTypeByte, "256", nullptr},
        {kTypeShort, "1.5", nullptr},       {kTypeLong, "12a", nullptr},
        {kTypeLong, "2147483648", nullptr}, {kTypeULong, "-1", nullptr},
        {kTypeULLong, "+-1", nullptr},      {kTypeDouble, "1,5", nullptr},
        {kTypeFloat, "1e39", nullptr},      {kTypeDate, "2007-02-30", nullptr},
        {kTypeTime, "noon", nullptr},       {kTypeDateTime, "2007-03-15 9", nullptr},
        {kTypeFixedBinary, "0G", nullptr},  {kTypeVarBinary, "ABC", nullptr},
        {kTypeLong, "\xd9\xa3", nullptr},
    };
    for (const RoundTrip& c : bad) {
        smart_ptr<I_Value> value = internal::CreateValue(c.type, kValueNullable, 16);
        // Starting from NULL exposes a partial change, since a put that succeeds clears the NULL.
        value->put_IsNull(true);
        smart_ptr<I_Value> before = value->Clone(true);
        try {
            PutText(*value, c.text);
            // Reached only if the text was taken. It records the failure without leaving the loop,
            // so the remaining texts are tried too.
            ADD_FAILURE() << TypeCodeName(c.type) << " took " << c.text;
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kValueError);
        }
        EXPECT_TRUE(value->get_IsNull()) << TypeCodeName(c.type) << " " << c.text;
        EXPECT_EQ(value->Compare(*before, kCompareExact), 0);
    }
}

// Leading zeros, blanks or many digits make a number's text as long as they like: it reads as
// its short form reads, through put_String and through Assign of a text, or is refused as that is.
TEST(Value, ReadsANumbersTextOfAnyLengthAsItsShortForm) {
    const std::string zeros(300, '0');
    const std::string blanks(100, ' ');
    // The long texts still have short exact meanings. "0.", 300 zeros and "1e302" is 1e-301 times
    // 1e302, which is 10, so neither part may be cut or judged alone. A hundred nines round to
    // 1e+100 in a double. In the refused cases the fault lies at the far end, behind the zeros,
    // where a reader that stops early would miss it.
    const struct {
        VALUE_TYPE type;
        std::string text;
        const char* written;  // null: refused
    } cases[] = {
        {kTypeLLong, zeros + "42", "42"},
        {kTypeLLong, "-" + zeros + "9223372036854775808", "-9223372036854775808"},
        {kTypeULLong, blanks + zeros + "18446744073709551615" + blanks, "18446744073709551615"},
        {kTypeBoolean, zeros + "1", "1"},
        {kTypeDouble, "1" + std::string(99, '0'), "1e+99"},
        {kTypeDouble, std::string(100, '9'), "1e+100"},
        {kTypeDouble, "0." + zeros + "1e302", "10"},
        {kTypeFloat, zeros + "2.5", "2.5"},
        {kTypeByte, zeros + "256", nullptr},
        {kTypeLLong, zeros + "9223372036854775808", nullptr},
        {kTypeLong, zeros + "12abc", nullptr},
        {kTypeDouble, zeros + "1e400", nullptr},
        {kTypeFloat, zeros + "1e39", nullptr},
    };
    for (const auto& c : cases) {
        // Only the last 24 characters go into the trace. Each text here is longer; a case with
        // fewer would make the subtraction wrap and substr throw.
        SCOPED_TRACE(testing::Message() << TypeCodeName(c.type) << " " << c.text.substr(c.text.size() - 24));
        smart_ptr<I_Value> text = internal::CreateValue(kTypeText);
        PutText(*text, c.text);
        smart_ptr<I_Value> put = internal::CreateValue(c.type, kValueNullable);
        smart_ptr<I_Value> assigned = internal::CreateValue(c.type, kValueNullable);
        // Both targets start as NULL, so afterwards a refused text shows as still NULL and an
        // accepted one as a number.
        put->put_IsNull(true);
        assigned->put_IsNull(true);
        // The lambdas capture by reference and run within this pass of the loop, while put,
        // assigned and text still exist.
        const std::function<void()> roads[] = {[&] { PutText(*put, c.text); }, [&] { assigned->Assign(*text); }};
        for (const auto& road : roads) {
            if (c.written != nullptr) {
                // An exception here is not caught, so a text that should be taken but is refused
                // fails the test.
                road();
            } else {
                try {
                    road();
                    ADD_FAILURE() << "taken";
                } catch (const xException& e) {
                    EXPECT_EQ(e.get_ErrorCode(), err::kValueError);
                }
            }
        }
        for (const smart_ptr<I_Value>& value : {put, assigned}) {
            if (c.written != nullptr)
                EXPECT_EQ(Text(*value), c.written);
            else
                EXPECT_TRUE(value->get_IsNull());
        }
    }
}

// A zero shows as 0 whatever its sign; -0 is equal to 0 and its text reads back as a zero.
TEST(Value, ShowsAZeroOfEitherSignAs0) {
    for (VALUE_TYPE type : {kTypeDouble, kTypeFloat}) {
        smart_ptr<I_Value> zero = internal::CreateValue(type);
        // The zero is put as a number, not read from text, so its sign bit reaches the value.
        zero->put_Double(-0.0);
        EXPECT_EQ(Text(*zero), "0") << TypeCodeName(type);
        smart_ptr<I_Value> text = internal::CreateValue(kTypeText);
        // Assigning to a Text value is a second way from number to text and must drop the sign as
        // well.
        text->Assign(*zero);
        EXPECT_EQ(Text(*text), "0") << TypeCodeName(type);
    }
}

TEST(Value, NullZeroesTheDataAndAnyPutClearsIt) {
    for (VALUE_TYPE type :
         {kTypeBoolean, kTypeShort, kTypeULong, kTypeLLong, kTypeDouble, kTypeDate, kTypeDateTime, kTypeObjectPtr}) {
        // Both kinds are tried because put_IsNull works on a value that is not nullable too; the
        // flag matters only for the empty clone further down.
        for (u32 flags : {kValueFlagsNone, kValueNullable}) {
            smart_ptr<I_Value> v = internal::CreateValue(type, flags);
            EXPECT_FALSE(v->get_IsNull()) << "a new value holds 0";
            EXPECT_EQ(v->get_LLong(), 0);
            // Puts something other than 0 first, so that the 0 read after put_IsNull shows that
            // the data was cleared.
            v->put_Long(1);
            v->put_IsNull(true);
            EXPECT_TRUE(v->get_IsNull()) << "also when not nullable";
            EXPECT_EQ(v->get_LLong(), 0);
            EXPECT_EQ(Text(*v), "");
            v->put_Boolean(true);
            EXPECT_FALSE(v->get_IsNull());
            v->put_IsNull(true);
            // The text of a new value is one that the type can read, such as 0 for a number or
            // 0000-00-00 for a date, so one line serves all types.
            PutText(*v, Text(*internal::CreateValue(type)));
            EXPECT_FALSE(v->get_IsNull());
            v->put_IsNull(true);
            v->put_ULong(1);
            EXPECT_FALSE(v->get_IsNull());

            smart_ptr<I_Value> empty = v->Clone(false);
            // v holds 1 and is not NULL at this point, so the clone's state follows from the flags
            // alone: a nullable type starts as NULL, the other as 0.
            EXPECT_EQ(empty->get_IsNull(), flags == kValueNullable) << TypeCodeName(type);
            EXPECT_EQ(empty->get_LLong(), 0);
            EXPECT_EQ(empty->get_Type(), type);
            smart_ptr<I_Value> copy = v->Clone(true);
            EXPECT_EQ(copy->Compare(*v, kCompareExact), 0);
        }
    }
}

TEST(Value, NarrowAccessorsKeepTheLowBits) {
    Value_short s;
    // Only the low 16 bits fit, so 0x12345678 leaves 0x5678.
    s.put_ULong(0x12345678);
    EXPECT_EQ(s.get_Value(), 0x5678);
    // The low half 0x8000 is read as signed, which gives -32768.
    s.put_ULong(0xFFFF8000u);
    EXPECT_EQ(s.get_Short(), -32768);
    Value_medium m;
    // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
    // have a wider type.
    m.put_Long(-2147483647 - 1);
    EXPECT_EQ(m.get_Medium(), -2147483647 - 1) << "a Medium keeps all 32 bits";
    Value_long l(-1);
    // The signed -1 is widened with its sign, so all 64 bits are set, not just the low 32.
    EXPECT_EQ(l.get_ULLong(), std::numeric_limits<u64>::max());
    EXPECT_EQ(l.get_ULong(), 0xFFFFFFFFu);
    Value_ullong u;
    u.put_ULLong(5000000000ull);
    EXPECT_EQ(u.get_ULLong(), 5000000000ull);
    Value_bool b;
    // The low byte of 256 is 0, so a Boolean must test the whole number before storing 1.
    b.put_ULong(256);
    EXPECT_EQ(*b.begin(), 1);
    Value_long fromReal;
    // A real number loses its fraction towards zero, so -2.9 gives -2 and not -3. One out of range
    // stops at the limit instead of wrapping, as 1e20 does below.
    fromReal.put_Double(-2.9);
    EXPECT_EQ(fromReal.get_Long(), -2);
    fromReal.put_Double(1e20);
    EXPECT_EQ(fromReal.get_Long(), std::numeric_limits<i32>::max());
    Value_double d(-3.75);
    EXPECT_EQ(d.get_LLong(), -3);
    // A negative real number goes through the signed type first, because casting it straight to
    // unsigned is undefined in C++.
    EXPECT_EQ(d.get_ULLong(), static_cast<u64>(-3));
}

TEST(Value, ExposesNativeBytesOfTheStatedSizes) {
    // Size and category do not follow from the name: a Medium takes 4 bytes, and a Byte counts as
    // signed although it holds values up to 255.
    const struct {
        VALUE_TYPE type;
        u32 size;
        VALUE_CATEGORY category;
    } cases[] = {
        {kTypeBoolean, 1, kCategorySigned},    {kTypeByte, 1, kCategorySigned},
        {kTypeShort, 2, kCategorySigned},      {kTypeUShort, 2, kCategoryUnsigned},
        {kTypeMedium, 4, kCategorySigned},     {kTypeUMedium, 4, kCategoryUnsigned},
        {kTypeLong, 4, kCategorySigned},       {kTypeULong, 4, kCategoryUnsigned},
        {kTypeLLong, 8, kCategorySigned},      {kTypeULLong, 8, kCategoryUnsigned},
        {kTypeFloat, 4, kCategoryReal},        {kTypeDouble, 8, kCategoryReal},
        {kTypeDate, 4, kCategoryDate},         {kTypeTime, 4, kCategoryTime},
        {kTypeDateTime, 8, kCategoryDateTime}, {kTypeObjectPtr, 4, kCategoryUnsigned},
    };
    for (const auto& c : cases) {
        smart_ptr<I_Value> v = internal::CreateValue(c.type);
        EXPECT_EQ(v->get_StorageSize(), c.size) << TypeCodeName(c.type);
        EXPECT_EQ(v->get_Allocated(), c.size);
        EXPECT_EQ(v->get_ByteLength(), c.size);
        EXPECT_EQ(v->end() - v->begin(), c.size);
        EXPECT_EQ(v->get_Category(), c.category);
    }
    Value_datetime dt(DateParts{2007, 3, 15}, TimeParts{13, 0, 0, 0});
    u32 firstWord;
    // Reads the first four native bytes, which are the low word on a little-endian machine.
    std::memcpy(&firstWord, dt.begin(), 4);
    EXPECT_EQ(firstWord, TimeEncoded(13, 0, 0, 0)) << "the time is the low word";
    EXPECT_EQ(dt.get_Long(), static_cast<i32>(TimeEncoded(13, 0, 0, 0)));
    // Widening with the sign would turn a time whose top bit is set into a negative number.
    Value_time t(13, 45, 30, 250);
    EXPECT_GT(t.get_LLong(), 0) << "a time widens with zeros";
}

TEST(Value, ConvertsBetweenTypesThroughAssign) {
    Value_datetime dt(DateParts{2007, 3, 15}, TimeParts{13, 0, 0, 0});
    // A datetime gives its date half to a Date and its time half to a Time. Going back from a Date
    // leaves the time at 0, so the 13:00 is lost.
    smart_ptr<I_Value> date = ConvertValue(dt, kTypeDate);
    EXPECT_EQ(date->get_Long(), DateEncoded(2007, 3, 15));
    smart_ptr<I_Value> time = ConvertValue(dt, kTypeTime);
    EXPECT_EQ(time->get_ULong(), TimeEncoded(13, 0, 0, 0));
    smart_ptr<I_Value> back = ConvertValue(*date, kTypeDateTime);
    EXPECT_EQ(back->get_LLong(), DateTimeEncoded(DateEncoded(2007, 3, 15), 0));

    // Above the signed 32-bit limit of 2147483647: taken through a signed Long it would become
    // -294967296.
    Value_ulong big(4000000000u);
    for (VALUE_TYPE type : {kTypeLLong, kTypeDouble}) {
        smart_ptr<I_Value> v = ConvertValue(big, type);
        EXPECT_EQ(v->get_Type(), type);
        EXPECT_EQ(v->get_Double(), 4000000000.0) << "begin holds the native number";
    }
    i64 native;
    // The converted value is a temporary that lives until the end of this statement, so its bytes
    // must be copied here and a pointer to them may not be kept.
    std::memcpy(&native, ConvertValue(Value_short(-5), kTypeLLong)->begin(), 8);
    EXPECT_EQ(native, -5);
    EXPECT_EQ(ConvertValue(Value_double(7.9), kTypeLong)->get_Long(), 7);

    Value_double_null none;
    none.put_IsNull(true);
    for (VALUE_TYPE type : {kTypeLong, kTypeDate, kTypeFixedBinary, kTypeObjectPtr}) {
        smart_ptr<I_Value> v = internal::CreateValue(type, kValueFlagsNone, 4);
        // Makes the target a number that is not NULL, so the NULL seen afterwards can only come
        // from Assign.
        v->put_ULong(3);
        v->Assign(none);
        EXPECT_TRUE(v->get_IsNull()) << "a NULL double makes any value NULL: " << TypeCodeName(type);
    }
    smart_ptr<I_Value> binary = internal::CreateValue(kTypeVarBinary, kValueFlagsNone, 4);
    // There is no conversion from binary data to a number: it throws instead of giving 0.
    EXPECT_THROW(ConvertValue(*binary, kTypeLong), xException);

    // One converter serves several calls, and the second result must not depend on the first. The
    // Short -1 is widened with its sign before it is read as unsigned, hence 0xFFFFFFFF.
    TypeConverter toULong(kTypeShort, kTypeULong);
    EXPECT_EQ(toULong.Convert(Value_short(-1)).get_ULong(), 0xFFFFFFFFu);
    EXPECT_EQ(toULong.Convert(Value_short(9)).get_ULong(), 9u);
}

// A number taken from a value of the target's own class, nullable or not, is the number
// taken from a value of the same type of the other class, NULL included, and it clears the
// target's NULL or sets it as the source has it.
TEST(Value, AssignGivesTheSameFromAValueOfItsOwnClassAsFromAnother) {
    for (VALUE_TYPE type : {kTypeShort, kTypeLong, kTypeULong, kTypeLLong, kTypeDouble, kTypeDate, kTypeDateTime}) {
        for (const bool sourceNull : {false, true}) {
            // One source is nullable and the other is not, so for either kind of target one source
            // has the target's own class and the other does not.
            smart_ptr<I_Value> sources[2] = {internal::CreateValue(type, kValueNullable),
                                             internal::CreateValue(type, kValueFlagsNone)};
            for (smart_ptr<I_Value>& source : sources) {
                // 1234 fits the smallest type in the list, so no type cuts it.
                source->put_LLong(1234);
                if (sourceNull) source->put_IsNull(true);
            }
            for (const u32 flags : {u32(kValueNullable), u32(kValueFlagsNone)}) {
                smart_ptr<I_Value> taken[2];
                for (int i = 0; i < 2; ++i) {
                    taken[i] = internal::CreateValue(type, flags);
                    // 77 is neither 1234 nor 0, so a target that Assign left untouched is noticed,
                    // whether the source is NULL or not.
                    taken[i]->put_LLong(77);
                    taken[i]->Assign(*sources[i]);
                }
                const std::string trace =
                    TypeCodeName(type) + std::string(sourceNull ? " NULL" : "") + " flags " + std::to_string(flags);
                for (const smart_ptr<I_Value>& value : taken) {
                    EXPECT_EQ(value->get_IsNull(), sourceNull) << trace;
                    EXPECT_EQ(value->get_LLong(), sourceNull ? 0 : 1234) << trace;
                }
                // Compares the native bytes as well, so the two ways agree on more than what
                // get_LLong shows.
                EXPECT_EQ(std::memcmp(taken[0]->begin(), taken[1]->begin(), taken[0]->get_ByteLength()), 0) << trace;
            }
        }
    }
}

}  // namespace
}  // namespace kor
