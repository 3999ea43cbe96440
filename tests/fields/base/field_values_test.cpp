/*
 * Checks what a field does with the value it holds: its change state and changed mark, the old
 * value it returns for a record, defaults, conversions, and the refusal of numbers, texts, dates
 * and times its type cannot hold. The fixture tests share one Long column, left by SetUp with
 * record 1 just read and the mark cleared, and move values to and from disk by writing and reading
 * records. The later tests build their own tables and put values in through put_Value or through
 * the value that get_ValueForChange returns. CodeOf turns a refusal into its error code, 0 meaning
 * accepted, and a read afterwards shows what the field kept.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "fields/field_imp.h"
#include "fields/support/columns.h"
#include "kshared/props/named_properties.h"
#include "kshared/values/range.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_factory.h"
#include "storage/volume/file_embedded.h"

namespace kor::test {
namespace {

// Builds a value that belongs to no field, to be passed as an argument. Since the caller keeps the
// pointer, a test can change it after handing it over and see whether the field followed.
smart_ptr<I_Value> Long(i32 number) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeLong, kValueNullable);
    value->put_Long(number);
    return value;
}

// A nullable Long column whose record 1 holds 5.
class FieldValue : public testing::Test {
protected:
    // The order matters: the slots exist before the column, and the read after the write makes 5 a
    // value loaded from record 1. The mark is cleared last because a write puts the state back to
    // kValueUnchanged but leaves the changed mark set.
    void SetUp() override {
        table = TestTable::Make(6);
        table->AddSlots(2);
        field = AddColumn(table, "n", kTypeLong, kFieldNullable);
        WriteNumber(*field, 1, 5);
        field->ReadRecord(1);
        field->put_IsChanged(false);
    }

    smart_ptr<TestTable> table;
    smart_ptr<I_FieldEx> field;
};

TEST_F(FieldValue, RecordsNoChangeForANullThatIsNullAlready) {
    // Turning 5 into NULL is a real change, so the mark is cleared before the second call. What
    // the expectations then see comes from the second call alone.
    field->put_IsNull(true, kKeepOldValue);
    field->put_IsChanged(false);
    field->put_IsNull(true, kKeepOldValue);
    EXPECT_FALSE(field->get_IsChanged());
    EXPECT_EQ(field->get_ChangeState(), kValueUnchanged);
}

// Changes that are never written must not lose the value on disk, however many follow each other.
TEST_F(FieldValue, KeepsTheValueReadFromDiskThroughSeveralChanges) {
    field->get_ValueForChange(kKeepOldValue)->put_Long(6);
    field->get_ValueForChange(kKeepOldValue)->put_Long(7);
    EXPECT_EQ(field->get_ChangeState(), kValueChangedWithOld);
    // Only the first change saves the old value. After 6 and then 7 it is still 5; saving again on
    // the second change would give 6.
    EXPECT_EQ(field->get_OldValueFor(1)->get_Long(), 5);
    EXPECT_TRUE(field->get_IsValueChanged());
    // Neither 6 nor 7 was written, so once the old value is back a read of record 1 finds 5.
    field->RestoreOldValue(1);
    field->ReadRecord(1);
    EXPECT_EQ(field->get_Value()->get_Long(), 5);
}

// The state and the changed mark are two separate facts: a write resets the first and leaves the
// second, and a restore sets the first without the second.
TEST_F(FieldValue, FollowsTheChangeStateTable) {
    struct Step {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything and get the field
        // as their argument.
        void (*act)(I_FieldEx&);
        EChangeState state;
        bool changed;
    };
    // The steps run on one field, each starting from what the step before left, so moving or
    // dropping a row changes what later rows must expect. "restore" gives a mark of false only
    // because the row before it cleared the mark.
    const Step steps[] = {
        {"change without old value", [](I_FieldEx& f) { f.get_ValueForChange(kChangeWithoutOldValue); },
         kValueChangedWithoutOld, true},
        {"write", [](I_FieldEx& f) { f.WriteRecord(2); }, kValueUnchanged, true},
        {"change keeping old value", [](I_FieldEx& f) { f.put_IsNull(true, kKeepOldValue); }, kValueChangedWithOld,
         true},
        {"mark changed", [](I_FieldEx& f) { f.put_IsChanged(true); }, kValueChangedWithOld, true},
        {"add record space", [](I_FieldEx& f) { f.AddRecordSpace(2); }, kValueChangedWithoutOld, true},
        {"clear the mark", [](I_FieldEx& f) { f.put_IsChanged(false); }, kValueUnchanged, false},
        {"restore", [](I_FieldEx& f) { f.RestoreOldValue(2); }, kValueChangedWithOld, false},
        {"read", [](I_FieldEx& f) { f.ReadRecord(1); }, kValueUnchanged, false},
    };
    for (const Step& step : steps) {
        step.act(*field);
        EXPECT_EQ(field->get_ChangeState(), step.state) << step.what;
        EXPECT_EQ(field->get_IsChanged(), step.changed) << step.what;
    }
}

TEST_F(FieldValue, ResetsToTheDefaultOrToNull) {
    // No default is set yet, so the reset gives NULL. The argument decides the state, here a
    // change that saves no old value.
    field->ResetValue(kChangeWithoutOldValue);
    EXPECT_TRUE(field->get_IsNull());
    EXPECT_EQ(field->get_ChangeState(), kValueChangedWithoutOld);

    smart_ptr<I_Value> given = Long(12);
    field->put_DefaultValue(given);
    // Changed after the hand-over to show that the field keeps its own copy: the reset below gives
    // 12, where a shared object would give 13.
    given->put_Long(13);
    field->ResetValue(kKeepOldValue);
    EXPECT_EQ(field->get_Value()->get_Long(), 12);
    // A null pointer takes the default away, and the getter then returns an empty pointer rather
    // than a NULL value.
    field->put_DefaultValue(nullptr);
    EXPECT_FALSE(field->get_DefaultValue());
}

TEST_F(FieldValue, ReadsNoOldValueForRecordZeroOrAfterAChange) {
    field->get_ValueForChange(kChangeWithoutOldValue)->put_Long(99);
    // Clearing the mark also returns the state to kValueUnchanged, while 99 stays in memory and 5
    // on disk. The old value of record 1 must therefore come from the record and not from the
    // value held.
    field->put_IsChanged(false);
    // Record numbers start at 1, so 0 names no record and its old value is NULL.
    EXPECT_TRUE(field->get_OldValueFor(0)->get_IsNull());
    EXPECT_EQ(field->get_OldValueFor(1)->get_Long(), 5);
    field->get_ValueForChange(kChangeWithoutOldValue);
    WriteNumber(*field, 1, 6);
    // Record 1 has been written with 6 by now, yet the answer is still 5: the old value fetched
    // above is kept and not read again after a change.
    EXPECT_EQ(field->get_OldValueFor(1)->get_Long(), 5);
}

TEST_F(FieldValue, ConvertsOnlyWhatHasAnotherType) {
    smart_ptr<I_Value> same = Long(3);
    // A value that already has the field's type comes back as the same object, which is why the
    // pointers are compared and not the numbers.
    EXPECT_EQ(field->ConvertValue(same).get(), same.get());

    struct Case {
        VALUE_TYPE from;
        const char* text;  // empty: NULL
        bool isNull;
        i32 number;
    };
    // The sources cover a real, a text, an unsigned and a smaller signed type, each with a number
    // a Long can hold, and one NULL.
    const Case cases[] = {
        {kTypeDouble, "41", false, 41},        {kTypeString, "-17", false, -17}, {kTypeULLong, "7", false, 7},
        {kTypeShort, "-32768", false, -32768}, {kTypeByte, "", true, 0},
    };
    for (const Case& c : cases) {
        smart_ptr<I_Value> source = internal::CreateValue(c.from, kValueNullable, 20);
        // NULL has to be set explicitly, since an empty text is a value of its own. After the
        // conversion it is still NULL, and its number reads as 0.
        if (c.isNull)
            source->put_IsNull(true);
        else
            source->put_String(c.text, c.text + std::strlen(c.text));
        smart_ptr<I_Value> converted = field->ConvertValue(source);
        EXPECT_EQ(converted->get_Type(), kTypeLong) << c.from;
        EXPECT_EQ(converted->get_IsNull(), c.isNull) << c.from;
        EXPECT_EQ(converted->get_Long(), c.number) << c.from;
    }

    smart_ptr<I_Value> low = internal::CreateValue(kTypeDouble);
    low->put_Double(2.0);
    // Only the left end is given. The missing right end has to stay missing after the conversion
    // and not become a NULL value.
    smart_ptr<Range> range = new Range(true, low, nullptr, false);
    smart_ptr<Range> converted = field->ConvertRange(range);
    EXPECT_EQ(converted->get_Type(), kTypeLong);
    EXPECT_EQ(converted->get_LeftValue()->get_Long(), 2);
    EXPECT_FALSE(converted->get_RightValue());
    // The range is of type Long by now, so a second conversion returns the very same object.
    EXPECT_EQ(field->ConvertRange(converted).get(), converted.get());
}

TEST_F(FieldValue, KeepsValuesAndCiphersWhenTheFilesAreRewrittenForANewLength) {
    // Spelled out byte by byte so that sizeof gives 6; a string literal would add its closing zero
    // to the key.
    const u8 keyBytes[] = {'s', 'e', 'c', 'r', 'e', 't'};
    smart_ptr<EncryptionKey> key = new EncryptionKey(keyBytes, sizeof keyBytes);
    auto& imp = dynamic_cast<Field_Imp&>(*field);
    imp.CreateEncryptorFor(key.get());
    ASSERT_TRUE(imp.get_HasEncryptors());
    // Record 1 holds 5 and record 2 NULL, so the rewrite has to carry over both a value and a
    // NULL.
    WriteNull(*field, 2);
    // This call rewrites the files. The ciphers made above must pass to the files that are in use
    // afterwards.
    field->put_MaxLength(4);

    // Fetched only after the rewrite, so the ciphers looked at belong to the file the field uses
    // now.
    smart_ptr<I_File> file = field->get_Storage()->get_DataFile()->get_File();
    auto* embedded = static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kIID));
    ASSERT_NE(embedded, nullptr);
    EXPECT_NE(embedded->get_Encryptor(I_Encryptor::kEncrypt), nullptr);
    EXPECT_NE(embedded->get_Encryptor(I_Encryptor::kDecrypt), nullptr);
    field->ReadRecord(1);
    EXPECT_EQ(field->get_Value()->get_Long(), 5);
    field->ReadRecord(2);
    EXPECT_TRUE(field->get_IsNull());
    table->CloseFields();

    // A new table and column over the same files, so that the values below come from storage and
    // not from the memory of the first field. The first table has to close its fields before this.
    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    smart_ptr<I_FieldEx> column = ReopenColumn(again, "n", kTypeLong, kFieldNullable);
    column->ReadRecord(1);
    EXPECT_EQ(column->get_Value()->get_Long(), 5);
    column->ReadRecord(2);
    EXPECT_TRUE(column->get_IsNull());
}

// What a host puts into a field is held to what the field can hold, as a statement's write is:
// a number beyond its range and a text beyond its length are refused and the value stays.
TEST(FieldPutValue, RefusesWhatTheFieldCannotHoldAndKeepsItsValue) {
    smart_ptr<TestTable> table = TestTable::Make(6);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> byte = AddColumn(table, "b", kTypeByte, kFieldNullable);
    smart_ptr<I_PropertyContainer> length = new PropertyContainer;
    // A limit of 3 makes "abc" fit exactly and "abcd" one character too long.
    length->Add(new Prop_MaxLen(3));
    // This makes the field but not its files, so its storage is created in a step of its own.
    smart_ptr<I_FieldEx> text = CreateTableField(table, String("s"), kTypeString, kFieldNullable, length);
    text->get_Storage()->Create();
    byte->put_Value(Long(7));
    smart_ptr<I_Value> abc = internal::CreateValue(kTypeText, kValueNullable);
    abc->put_String(String("abc"));
    text->put_Value(abc);

    // The value is a Long and the field a Byte, so the number is checked on its way into the
    // narrower type: 7 passed above, and 300 is beyond 255. No record is written in this test, so
    // the refusal comes from the put itself.
    EXPECT_EQ(CodeOf([&] { byte->put_Value(Long(300)); }), err::kValueError);
    EXPECT_EQ(byte->get_Value()->get_Long(), 7);
    smart_ptr<I_Value> abcd = internal::CreateValue(kTypeText, kValueNullable);
    abcd->put_String(String("abcd"));
    EXPECT_EQ(CodeOf([&] { text->put_Value(abcd); }), err::kValueError);
    EXPECT_EQ(text->get_Value()->get_String(), String("abc"));
}

// A real goes into an integer field only when it is a whole number the field holds: a fraction
// is refused as SQL refuses it, never cut, and a copy from another field still cuts it.
TEST(FieldPutValue, RefusesAFractionForAnIntegerField) {
    smart_ptr<TestTable> table = TestTable::Make(6);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> whole = AddColumn(table, "n", kTypeLong, kFieldNullable);
    smart_ptr<I_FieldEx> real = AddColumn(table, "d", kTypeDouble, kFieldNullable);
    // Takes a new Double value for each number, so no earlier number can influence the result, and
    // returns 0 when the field accepts it.
    const auto put = [&](double number) {
        smart_ptr<I_Value> value = internal::CreateValue(kTypeDouble, kValueNullable);
        value->put_Double(number);
        return CodeOf([&] { whole->put_Value(value); });
    };
    whole->put_Value(Long(7));
    // Fractions on both sides of zero, then the whole numbers just past each end of the 32-bit
    // range (2147483647 and -2147483648), then one too large for a 64-bit integer as well.
    const double refused[] = {2.5, -2.5, 0.5, 2147483648.0, -2147483649.0, 1e300};
    for (const double number : refused) {
        EXPECT_EQ(put(number), err::kValueError) << number;
        EXPECT_EQ(whole->get_Value()->get_Long(), 7) << number;
    }
    // The lowest Long itself is accepted, which fixes the limit exactly: one less was refused
    // above.
    EXPECT_EQ(put(-2147483648.0), 0u);
    // Written as a difference because 2147483648 does not fit a 32-bit int, and the minus sign is
    // applied only after the literal is read.
    EXPECT_EQ(whole->get_Value()->get_Long(), -2147483647 - 1);
    EXPECT_EQ(put(3.0), 0u);
    EXPECT_EQ(whole->get_Value()->get_Long(), 3);

    real->get_ValueForChange(kKeepOldValue)->put_Double(-9.75);
    whole->CopyValueFrom(real);
    // The copy cuts towards zero: -9.75 gives -9, where rounding down would give -10.
    EXPECT_EQ(whole->get_Value()->get_Long(), -9);
}

// The value `get_ValueForChange` hands a host checks its `put_` calls as `put_Value` and a
// statement's write check theirs: what the field's type cannot hold as it is, a fraction for an
// integer or a number beyond the range, is refused and the value stays; what it holds is taken.
TEST(FieldValueForChange, RefusesNumbersTheFieldCannotHoldAndKeepsItsValue) {
    // Names the setter a row calls. The setter's type and the field's type differ in most rows,
    // and the check has to be made against the field's.
    enum class EPut { kLLong, kULLong, kDouble };
    // Many rows sit at the edge of a type: Byte takes 255 and refuses 256, Short takes -32768 and
    // refuses -32769. 9223372036854775808 is 2^63, one more than LLong holds. 18446744073709549568
    // is 2^64 - 2048, the largest double below 2^64, since 2^64 - 1 has no exact double.
    const struct {
        VALUE_TYPE type;
        EPut put;
        double number;  // every number below is exact as a double
        bool taken;
    } cases[] = {
        {kTypeLong, EPut::kDouble, 2.5, false},
        {kTypeLong, EPut::kDouble, -0.5, false},
        {kTypeLong, EPut::kDouble, 2147483648.0, false},
        {kTypeLong, EPut::kDouble, -2147483648.0, true},
        {kTypeLong, EPut::kDouble, 3.0, true},
        {kTypeLong, EPut::kLLong, 2147483648.0, false},
        {kTypeByte, EPut::kLLong, 300, false},
        {kTypeByte, EPut::kLLong, -1, false},
        {kTypeByte, EPut::kLLong, 255, true},
        {kTypeByte, EPut::kULLong, 256, false},
        {kTypeShort, EPut::kLLong, -32769, false},
        {kTypeShort, EPut::kLLong, -32768, true},
        {kTypeUShort, EPut::kLLong, 65536, false},
        {kTypeUShort, EPut::kLLong, -1, false},
        {kTypeMedium, EPut::kLLong, 2147483648.0, false},
        {kTypeUMedium, EPut::kLLong, -1, false},
        {kTypeULong, EPut::kLLong, 4294967296.0, false},
        {kTypeULong, EPut::kLLong, -1, false},
        {kTypeULong, EPut::kDouble, 4294967295.0, true},
        {kTypeLLong, EPut::kULLong, 9223372036854775808.0, false},
        {kTypeLLong, EPut::kDouble, 9223372036854775808.0, false},
        {kTypeLLong, EPut::kDouble, 1.5, false},
        {kTypeULLong, EPut::kLLong, -1, false},
        {kTypeULLong, EPut::kDouble, -1, false},
        {kTypeULLong, EPut::kULLong, 18446744073709549568.0, true},
        {kTypeFloat, EPut::kDouble, 1e300, false},
        {kTypeFloat, EPut::kDouble, 1.5, true},
        {kTypeDouble, EPut::kDouble, std::numeric_limits<double>::infinity(), false},
        {kTypeDouble, EPut::kDouble, std::numeric_limits<double>::quiet_NaN(), false},
        {kTypeDouble, EPut::kLLong, -7, true},
    };
    smart_ptr<TestTable> table = TestTable::Make(6);
    table->AddSlots(1);
    int column = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", put " << int(c.put) << " of " << c.number);
        // All rows add their column to the same table, so the running number keeps the names
        // apart: f1, f2 and so on.
        const std::string name = "f" + std::to_string(++column);
        smart_ptr<I_FieldEx> field = AddColumn(table, name.c_str(), c.type, kFieldNullable);
        // 7 fits each type in the rows, so this put succeeds and leaves a known value that a
        // refusal must not disturb.
        field->get_ValueForChange(kKeepOldValue)->put_LLong(7);
        const u32 code = CodeOf([&] {
            const smart_ptr<I_Value> value = field->get_ValueForChange(kKeepOldValue);
            switch (c.put) {
                case EPut::kLLong:
                    // Converting a double outside the target's range is undefined in C++, so a row
                    // for this setter needs a number an i64 holds, and one for put_ULLong a number
                    // from 0 up to what a u64 holds.
                    value->put_LLong(static_cast<i64>(c.number));
                    break;
                case EPut::kULLong:
                    value->put_ULLong(static_cast<u64>(c.number));
                    break;
                case EPut::kDouble:
                    value->put_Double(c.number);
                    break;
            }
        });
        if (c.taken) {
            EXPECT_EQ(code, 0u);
            // Comparing doubles for equality works here because the accepted numbers are exact
            // both as a double and in the field's type, 1.5 in a Float included.
            EXPECT_EQ(field->get_Value()->get_Double(), c.number);
        } else {
            EXPECT_EQ(code, err::kValueError);
            EXPECT_EQ(field->get_Value()->get_LLong(), 7);
        }
    }
}

// Calendar parts a host puts into a date or time field's value name a day of the years 1 to
// 9999 and a time of day, as a date text must; others are refused and the value stays.
TEST(FieldValueForChange, RefusesDatesAndTimesTheCalendarHasNot) {
    smart_ptr<TestTable> table = TestTable::Make(6);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> date = AddColumn(table, "d", kTypeDate, kFieldNullable);
    smart_ptr<I_FieldEx> time = AddColumn(table, "t", kTypeTime, kFieldNullable);
    smart_ptr<I_FieldEx> stamp = AddColumn(table, "dt", kTypeDateTime, kFieldNullable);
    // Each call asks the field for its value again and puts the parts through the date interface,
    // so a refused put leaves nothing behind that the next call would reuse.
    const auto putDate = [&](DateParts d) {
        return CodeOf([&] {
            query_interface<I_ValueDate>(date->get_ValueForChange(kKeepOldValue))->put_Date(d.year, d.month, d.day);
        });
    };
    const auto putTime = [&](TimeParts t) {
        return CodeOf([&] {
            query_interface<I_ValueTime>(time->get_ValueForChange(kKeepOldValue))
                ->put_Time(t.hour, t.minute, t.second, t.millisecond);
        });
    };
    const auto putStamp = [&](DateParts d, TimeParts t) {
        return CodeOf(
            [&] { dynamic_cast<I_ValueDateTime&>(*stamp->get_ValueForChange(kKeepOldValue)).put_DateTime(d, t); });
    };
    // These must succeed, as they are the values compared at the end. 2024 is a leap year, so
    // February 29 exists; the other two are the last millisecond of a day and the last day
    // allowed.
    ASSERT_EQ(putDate({2024, 2, 29}), 0u);
    ASSERT_EQ(putTime({23, 59, 59, 999}), 0u);
    ASSERT_EQ(putStamp({9999, 12, 31}, {0, 0, 0, 0}), 0u);
    // The day limit depends on month and year: February 29 is refused for 2023 but was accepted
    // for 2024, and April has no 31st. The last three rows have years outside 1 to 9999.
    const DateParts badDates[] = {{2024, 13, 1}, {2024, 0, 1}, {2024, 1, 32}, {2023, 2, 29}, {2024, 2, 30},
                                  {2024, 4, 31}, {0, 1, 1},    {10000, 1, 1}, {-5, 12, 31}};
    for (const DateParts& d : badDates) {
        SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day);
        EXPECT_EQ(putDate(d), err::kValueError);
        // The time here is a valid one, so only the date can cause the refusal. The loop over the
        // times does the reverse with a valid date.
        EXPECT_EQ(putStamp(d, {1, 2, 3, 4}), err::kValueError);
    }
    // Four rows put one part just past its limit: hour 24, minute 60, second 60, millisecond 1000.
    // The last has a negative hour.
    const TimeParts badTimes[] = {{24, 0, 0, 0}, {23, 60, 0, 0}, {23, 59, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const TimeParts& t : badTimes) {
        SCOPED_TRACE(testing::Message() << t.hour << ":" << t.minute << ":" << t.second << "." << t.millisecond);
        EXPECT_EQ(putTime(t), err::kValueError);
        EXPECT_EQ(putStamp({2000, 1, 1}, t), err::kValueError);
    }
    // Read after all the refusals, so one that had stored even a part of its input would show
    // here.
    EXPECT_EQ(date->get_Value()->get_String(), String("2024-02-29"));
    EXPECT_EQ(time->get_Value()->get_String(), String("23:59:59.999"));
    EXPECT_EQ(stamp->get_Value()->get_String(), String("9999-12-31 00:00:00.000"));
}

}  // namespace
}  // namespace kor::test
