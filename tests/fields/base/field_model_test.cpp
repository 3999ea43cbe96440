/*
 * Covers the behaviour that fields share whatever their type: interfaces, names, IDs, flags, files
 * and schema rows. Most tests add columns to a TestTable, change one property through the field
 * and then ask the table, its storage or a FakeSchema what arrived. The schema is attached after
 * the column has been set up, so what the tests see in it comes from the later setters. Name
 * lookups and the check for a taken name both ignore case.
 */
#include <gtest/gtest.h>

#include "fields/field_imp.h"
#include "fields/fld_storage.h"
#include "fields/support/columns.h"
#include "frame/error_codes.h"
#include "kshared/values/value_factory.h"
#include "storage/volume/file_embedded.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

// The cast is by reference, so a field of another class throws std::bad_cast and does not yield a
// null pointer. The result is borrowed and lives as long as the field.
Field_Imp& Imp(const smart_ptr<I_FieldEx>& field) { return dynamic_cast<Field_Imp&>(*field); }

TEST(Field, AnswersEveryInterfaceOfAField) {
    smart_ptr<I_FieldEx> field = CreateField(String("f"), kTypeLong);
    for (InterfaceID id : {I_Field::kIID, I_FieldEx::kIID, I_Encryptable::kIID, I_SchemaStorable::kIID,
                           I_ForeignPlugin::kIID, I_Unknown::kIID})
        EXPECT_NE(field->QueryInterface(id), nullptr) << id;
    // The storage is an object of its own, reached through get_Storage, and not another face of
    // the field.
    EXPECT_EQ(field->QueryInterface(I_FldStorage::kIID), nullptr);
}

TEST(Field, IgnoresARenameInAnotherLetterCase) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "Price", kTypeLong);
    field->put_Name(String("PRICE"));
    // The new name differs just in case, so the call does nothing and the old spelling stays.
    EXPECT_EQ(field->get_Name(), String("Price"));
}

TEST(Field, RenamesInTheRecordButRefusesATakenName) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    smart_ptr<I_FieldEx> price = AddColumn(table, "price", kTypeLong);
    AddColumn(table, "cost", kTypeLong);
    // "Cost" collides with "cost" because case does not count. The refusal has to come before
    // anything changes, which the next line checks.
    EXPECT_EQ(CodeOf([&] { price->put_Name(String("Cost")); }), err::kFieldNameNotUnique);
    EXPECT_EQ(price->get_Name(), String("price"));
    price->put_Name(String("amount"));
    EXPECT_EQ(table->get_Field(String("amount")).get(), static_cast<I_Field*>(price.get()));
    EXPECT_FALSE(table->get_Field(String("price")));
}

TEST(Field, DetachedWorksOverTheTableFilesWithoutJoiningIt) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> helper = CreateField(String("h"), kTypeLong);
    // A detached field gets a data file but no place in the record, and the request for an index
    // is dropped: get_Index answers nothing although kFieldIndexed was passed.
    helper->InitDetached(table, kTypeLong, kFieldIndexed, nullptr);
    EXPECT_EQ(helper->get_ID(), kDetachedFieldID);
    EXPECT_EQ(table->get_FieldCount(), 0);
    EXPECT_FALSE(table->get_Field(String("h")));
    EXPECT_TRUE(helper->get_Storage()->get_DataFile());
    EXPECT_FALSE(helper->get_Storage()->get_Index(false));
    // The files are made under the detached ID, so they cannot be taken for those of a real
    // column.
    EXPECT_EQ(table->get_TestStorage()->get_Made().back().index, kDetachedFieldID);
}

TEST(Field, KeepsAnIDItAlreadyHasWhenBound) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    AddColumn(table, "a", kTypeLong);
    smart_ptr<I_FieldEx> field = CreateField(String("b"), kTypeLong);
    // An ID and a position set before InitNew are kept, not replaced by the next free ones.
    field->put_ID(9);
    field->put_Position(5);
    field->InitNew(table, kTypeLong, kFieldNoFlags, nullptr);
    EXPECT_EQ(field->get_ID(), 9);
    EXPECT_EQ(field->get_Position(), 5);
    // The preset 9 does not push the numbering on: "a" took 1, so "c" gets 2 and not 10.
    EXPECT_EQ(AddColumn(table, "c", kTypeLong)->get_ID(), 2);
}

TEST(Field, SettlesItsFlagsByTheClassMasks) {
    struct Case {
        VALUE_TYPE type;
        u16 requested;
        u16 effective;
    };
    // Requested flags are completed and then filtered by type. Unique brings Indexed with it,
    // since uniqueness is kept through the index. AutoInc falls away for kTypeLong while Nullable
    // beside it stays, and kTypeULong keeps AutoInc.
    const Case cases[] = {
        {kTypeLong, kFieldUnique, kFieldUnique | kFieldIndexed},
        {kTypeLong, kFieldAutoInc | kFieldNullable, kFieldNullable},
        {kTypeULong, kFieldAutoInc, kFieldAutoInc},
        {kTypeByte, kFieldTempVolume | kFieldIndexed, kFieldTempVolume | kFieldIndexed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Imp(CreateField(String("f"), c.type)).MakeFlags(c.requested, nullptr), c.effective) << c.type;
}

TEST(Field, SendsTheFilesOfATempVolumeFieldToTheExtraVolume) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    AddColumn(table, "t", kTypeLong, kFieldTempVolume | kFieldNullable);
    // Each file made for the column is checked, since one left on the main volume would split the
    // field across both.
    for (const auto& made : table->get_TestStorage()->get_Made()) EXPECT_TRUE(made.onExtraVolume);
}

TEST(Field, MapsTheEncryptionPropertiesToItsSchemaRows) {
    smart_ptr<I_FieldEx> field = CreateField(String("f"), kTypeLong);
    EXPECT_EQ(Imp(field).ItemKindFromCode(Encryptable_Imp::kIsEncryptedProperty), schema_kind::kFieldIsEncrypted);
    EXPECT_EQ(Imp(field).ItemKindFromCode(Encryptable_Imp::kEncryptedExampleProperty),
              schema_kind::kFieldEncryptedExample);
    // Just the two encryption properties have schema rows; another code throws and is not mapped
    // to some default row.
    EXPECT_EQ(CodeOf([&] { Imp(field).ItemKindFromCode(Encryptable_Imp::EncryptionProperty(2)); }),
              err::kInvalidParameter);
}

// The schema is asked by the field's I_SchemaStorable interface, which has to be reached by a
// dynamic_cast from I_FieldEx.
String Stored(FakeSchema& schema, I_FieldEx& field, SchemaKind kind) {
    return schema.get_Property(dynamic_cast<I_SchemaStorable*>(&field), kind, nullptr);
}

TEST(Field, WritesEachChangedPropertyIntoItsSchemaRow) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "a", kTypeLong, kFieldIndexed);
    // The two rows get different values, 1 and 2, so the column is free of duplicates when the
    // unique flag is switched on below.
    WriteNumber(*field, 1, 1);
    WriteNumber(*field, 2, 2);
    smart_ptr<FakeSchema> schema = new FakeSchema;
    dynamic_cast<I_SchemaStorable&>(*field).put_Schema(schema);

    field->put_Name(String("b"));
    field->put_ID(3);
    field->put_Position(2);
    field->put_Nullable(true);
    // Switching unique on and off again leaves "0" in the unique row, while the index row still
    // says "1": giving up uniqueness does not give up the index.
    field->put_UniqueFlag(true);
    field->put_UniqueFlag(false);
    smart_ptr<I_Value> fallback = internal::CreateValue(kTypeLong);
    fallback->put_Long(-8);
    field->put_DefaultValue(fallback);
    // Rows hold text: numbers in decimal with their sign, flags as "1" or "0".
    const std::pair<SchemaKind, const char*> expected[] = {
        {field_property::kName, "b"},          {field_property::kFieldID, "3"}, {field_property::kFieldIndex, "2"},
        {field_property::kNullable, "1"},      {field_property::kIndexed, "1"}, {field_property::kUnique, "0"},
        {field_property::kDefaultValue, "-8"},
    };
    for (const auto& [kind, text] : expected) EXPECT_EQ(Stored(*schema, *field, kind), String(text)) << kind;
}

TEST(Field, OfATemporaryTableWritesNothingToTheSchema) {
    // The negative number makes the table a temporary one. The schema is attached as usual, so the
    // count of 0 writes is the field's own doing.
    smart_ptr<TestTable> table = TestTable::Make(-2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "a", kTypeLong);
    smart_ptr<FakeSchema> schema = new FakeSchema;
    dynamic_cast<I_SchemaStorable&>(*field).put_Schema(schema);
    field->put_Name(String("b"));
    field->put_ID(3);
    field->put_Position(2);
    field->put_Nullable(true);
    field->put_DefaultValue(nullptr);
    EXPECT_EQ(schema->mWrites, 0);
}

TEST(Field, SharesStorageWithItselfOnly) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    smart_ptr<I_FieldEx> a = AddColumn(table, "a", kTypeLong);
    smart_ptr<I_FieldEx> b = AddColumn(table, "b", kTypeLong);
    EXPECT_TRUE(FieldsShareStorage(a.get(), a.get()));
    EXPECT_FALSE(FieldsShareStorage(a.get(), b.get()));
    EXPECT_FALSE(IsCalculatedField(a));
}

TEST(Field, ReportsItsIndexInItsDiagnosis) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    table->AddSlots(3);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong, kFieldIndexed);
    // Three slots exist before the column is added, so its index is diagnosed over rows that hold
    // no written value. The second column has no index and must pass as well.
    EXPECT_TRUE(field->Diagnose(nullptr, 0));
    EXPECT_TRUE(AddColumn(table, "p", kTypeLong)->Diagnose(nullptr, 0));
}

}  // namespace
}  // namespace kor::test
