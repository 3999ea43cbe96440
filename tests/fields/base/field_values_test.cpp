#include <gtest/gtest.h>

#include <cstring>

#include "fields/field_imp.h"
#include "fields/support/columns.h"
#include "kshared/props/named_properties.h"
#include "kshared/values/range.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_factory.h"
#include "storage/volume/file_embedded.h"

namespace kor::test {
namespace {

smart_ptr<I_Value> Long(i32 number) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeLong, kValueNullable);
    value->put_Long(number);
    return value;
}

// A nullable Long column whose record 1 holds 5.
class FieldValue : public testing::Test {
protected:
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
    field->put_IsNull(true, kKeepOldValue);
    field->put_IsChanged(false);
    field->put_IsNull(true, kKeepOldValue);
    EXPECT_FALSE(field->get_IsChanged());
    EXPECT_EQ(field->get_ChangeState(), kValueUnchanged);
}

TEST_F(FieldValue, KeepsTheValueReadFromDiskThroughSeveralChanges) {
    field->get_ValueForChange(kKeepOldValue)->put_Long(6);
    field->get_ValueForChange(kKeepOldValue)->put_Long(7);
    EXPECT_EQ(field->get_ChangeState(), kValueChangedWithOld);
    EXPECT_EQ(field->get_OldValueFor(1)->get_Long(), 5);
    EXPECT_TRUE(field->get_IsValueChanged());
    field->RestoreOldValue(1);
    field->ReadRecord(1);
    EXPECT_EQ(field->get_Value()->get_Long(), 5);
}

TEST_F(FieldValue, FollowsTheChangeStateTable) {
    struct Step {
        const char* what;
        void (*act)(I_FieldEx&);
        EChangeState state;
        bool changed;
    };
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
    field->ResetValue(kChangeWithoutOldValue);
    EXPECT_TRUE(field->get_IsNull());
    EXPECT_EQ(field->get_ChangeState(), kValueChangedWithoutOld);

    smart_ptr<I_Value> given = Long(12);
    field->put_DefaultValue(given);
    given->put_Long(13);
    field->ResetValue(kKeepOldValue);
    EXPECT_EQ(field->get_Value()->get_Long(), 12);
    field->put_DefaultValue(nullptr);
    EXPECT_FALSE(field->get_DefaultValue());
}

TEST_F(FieldValue, ReadsNoOldValueForRecordZeroOrAfterAChange) {
    field->get_ValueForChange(kChangeWithoutOldValue)->put_Long(99);
    field->put_IsChanged(false);
    EXPECT_TRUE(field->get_OldValueFor(0)->get_IsNull());
    EXPECT_EQ(field->get_OldValueFor(1)->get_Long(), 5);
    field->get_ValueForChange(kChangeWithoutOldValue);
    WriteNumber(*field, 1, 6);
    EXPECT_EQ(field->get_OldValueFor(1)->get_Long(), 5);
}

TEST_F(FieldValue, ConvertsOnlyWhatHasAnotherType) {
    smart_ptr<I_Value> same = Long(3);
    EXPECT_EQ(field->ConvertValue(same).get(), same.get());

    struct Case {
        VALUE_TYPE from;
        const char* text;  // empty: NULL
        bool isNull;
        i32 number;
    };
    const Case cases[] = {
        {kTypeDouble, "41", false, 41},        {kTypeString, "-17", false, -17}, {kTypeULLong, "7", false, 7},
        {kTypeShort, "-32768", false, -32768}, {kTypeByte, "", true, 0},
    };
    for (const Case& c : cases) {
        smart_ptr<I_Value> source = internal::CreateValue(c.from, kValueNullable, 20);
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
    smart_ptr<Range> range = new Range(true, low, nullptr, false);
    smart_ptr<Range> converted = field->ConvertRange(range);
    EXPECT_EQ(converted->get_Type(), kTypeLong);
    EXPECT_EQ(converted->get_LeftValue()->get_Long(), 2);
    EXPECT_FALSE(converted->get_RightValue());
    EXPECT_EQ(field->ConvertRange(converted).get(), converted.get());
}

TEST_F(FieldValue, KeepsValuesAndCiphersWhenTheFilesAreRewrittenForANewLength) {
    const u8 keyBytes[] = {'s', 'e', 'c', 'r', 'e', 't'};
    smart_ptr<EncryptionKey> key = new EncryptionKey(keyBytes, sizeof keyBytes);
    auto& imp = dynamic_cast<Field_Imp&>(*field);
    imp.CreateEncryptorFor(key.get());
    ASSERT_TRUE(imp.get_HasEncryptors());
    WriteNull(*field, 2);
    field->put_MaxLength(4);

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
    length->Add(new Prop_MaxLen(3));
    smart_ptr<I_FieldEx> text = CreateTableField(table, String("s"), kTypeString, kFieldNullable, length);
    text->get_Storage()->Create();
    byte->put_Value(Long(7));
    smart_ptr<I_Value> abc = internal::CreateValue(kTypeText, kValueNullable);
    abc->put_String(String("abc"));
    text->put_Value(abc);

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
    const auto put = [&](double number) {
        smart_ptr<I_Value> value = internal::CreateValue(kTypeDouble, kValueNullable);
        value->put_Double(number);
        return CodeOf([&] { whole->put_Value(value); });
    };
    whole->put_Value(Long(7));
    const double refused[] = {2.5, -2.5, 0.5, 2147483648.0, -2147483649.0, 1e300};
    for (const double number : refused) {
        EXPECT_EQ(put(number), err::kValueError) << number;
        EXPECT_EQ(whole->get_Value()->get_Long(), 7) << number;
    }
    EXPECT_EQ(put(-2147483648.0), 0u);
    EXPECT_EQ(whole->get_Value()->get_Long(), -2147483647 - 1);
    EXPECT_EQ(put(3.0), 0u);
    EXPECT_EQ(whole->get_Value()->get_Long(), 3);

    real->get_ValueForChange(kKeepOldValue)->put_Double(-9.75);
    whole->CopyValueFrom(real);
    EXPECT_EQ(whole->get_Value()->get_Long(), -9);
}

}  // namespace
}  // namespace kor::test
