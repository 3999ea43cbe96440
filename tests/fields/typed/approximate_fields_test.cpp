/*
 * Checks how float and double fields take their precision and scale, write them to the schema and
 * get them back when the table is reopened, and that stored numbers keep their exact bits.
 * SchemaColumn ties a table, a fake schema and one field together, and its Reopen swaps in a
 * second table and field over the same schema row and data. Tests look at the schema through
 * Stored, which tells an absent entry from a held one, and through the schema's write counter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "fields/approximate_fields.h"
#include "fields/support/columns.h"
#include "frame/error_codes.h"
#include "kshared/props/named_properties.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

// These casts go to references, so a field without the wanted type throws std::bad_cast and fails
// the test at once instead of handing on a null pointer.
I_SchemaStorable& Storable(I_FieldEx& field) { return dynamic_cast<I_SchemaStorable&>(field); }
FldApproximate_Imp& Approximate(I_FieldEx& field) { return dynamic_cast<FldApproximate_Imp&>(field); }

// What the schema holds for the field under `kind`, or "-" when it holds nothing.
String Stored(FakeSchema& schema, I_FieldEx& field, SchemaKind kind) {
    // The flag decides, not the text, so an entry that is held but empty does not come out as "-".
    bool found = false;
    String text = schema.get_Property(&Storable(field), kind, &found);
    return found ? text : String("-");
}

// Takes full 32-bit numbers, wider than the 16 bits a field keeps, so that a test can pass a value
// that gets cut.
smart_ptr<I_PropertyContainer> Settings(i32 precision, i32 scale) {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new PropertyLong(String("Precision"), precision));
    properties->Add(new PropertyLong(String("Scale"), scale));
    return properties;
}

// A column of a table in a database with a schema.
struct SchemaColumn {
    smart_ptr<TestTable> table = TestTable::Make(6);
    smart_ptr<FakeSchema> schema = new FakeSchema;
    smart_ptr<I_FieldEx> field;

    SchemaColumn(VALUE_TYPE type, const smart_ptr<I_PropertyContainer>& properties, u16 flags = kFieldNoFlags) {
        table->AddSlots(4);
        field = CreateField(String("r"), type);
        // The schema is attached before InitNew, here and in Reopen, so the field already has it
        // while it takes its settings.
        Storable(*field).put_Schema(schema);
        field->InitNew(table, type, flags, properties);
        field->get_Storage()->Create();
    }

    // The field the database makes again from the schema row when it reopens.
    smart_ptr<I_FieldEx> Reopen() {
        // The old field object is still needed after CloseFields: it names the schema row that
        // MoveRow hands to the new field, and it is asked for its nullable flag.
        const VALUE_TYPE type = field->get_Type();
        table->CloseFields();
        smart_ptr<TestTable> again = TestTable::Reopened(*table);
        smart_ptr<I_FieldEx> made = CreateField(String("r"), type);
        Storable(*made).put_Schema(schema);
        schema->MoveRow(&Storable(*field), &Storable(*made));
        // Only the nullable flag is carried over by hand. Precision and scale have to come from
        // the schema row: LoadProperties starts with an empty container, and it must run before
        // InitNew, which takes what it has filled in.
        u16 flags = field->get_Nullable() ? kFieldNullable : kFieldNoFlags;
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        Approximate(*made).LoadProperties(flags, properties);
        made->InitNew(again, type, flags, properties);
        made->get_Storage()->Open();
        // From here on the column holds the new table and field. A raw pointer or reference to the
        // old field must be fetched again after this call.
        table = again;
        field = made;
        return made;
    }
};

TEST(ApproximateField, StartsAtTheClassDefaultsAndStoresNothingAboutThem) {
    for (VALUE_TYPE type : {kTypeFloat, kTypeDouble}) {
        SchemaColumn column(type, nullptr);
        FldApproximate_Imp& field = Approximate(*column.field);
        const u16 precision = type == kTypeFloat ? gFloatDefaultPrecision : gDoubleDefaultPrecision;
        const u16 scale = type == kTypeFloat ? gFloatDefaultScale : gDoubleDefaultScale;
        EXPECT_EQ(field.get_Precision(), precision);
        EXPECT_EQ(field.get_Scale(), scale);
        EXPECT_EQ(field.get_DefaultPrecision(), precision);
        EXPECT_EQ(field.get_DefaultScale(), scale);
        // Called outright, so the missing entries below show that defaults are skipped, not merely
        // that nothing has been stored yet.
        field.StoreFlags();
        EXPECT_EQ(Stored(*column.schema, field, field_property::kPrecision), String("-"));
        EXPECT_EQ(Stored(*column.schema, field, field_property::kScale), String("-"));
        // The value object carries them as well.
        auto* value = dynamic_cast<I_ValueApproximate*>(field.get_Value().get());
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->get_Precision(), precision);
    }
}

TEST(ApproximateField, AnswersItsInterfaceWhereOtherNumbersDoNot) {
    smart_ptr<I_FieldEx> real = CreateField(String("d"), kTypeDouble);
    smart_ptr<I_FieldEx> integer = CreateField(String("l"), kTypeLong);
    // The static_cast matters: the answer must be the I_FldApproximate part of this very object,
    // and base parts of one object can lie at different addresses.
    EXPECT_EQ(real->QueryInterface(I_FldApproximate::kIID), static_cast<I_FldApproximate*>(&Approximate(*real)));
    EXPECT_EQ(integer->QueryInterface(I_FldApproximate::kIID), nullptr);
}

TEST(ApproximateField, TakesTheLow16BitsOfItsSettingsAndKeepsThemThroughReopening) {
    // 65536 + 10 is 0x1000A; its low 16 bits are 0x000A, so the field and the schema both show 10.
    // The scale 3 fits and stays as it is.
    SchemaColumn column(kTypeFloat, Settings(65536 + 10, 3));
    EXPECT_EQ(Approximate(*column.field).get_Precision(), 10);
    Approximate(*column.field).StoreFlags();
    EXPECT_EQ(Stored(*column.schema, *column.field, field_property::kPrecision), String("10"));
    EXPECT_EQ(Stored(*column.schema, *column.field, field_property::kScale), String("3"));

    smart_ptr<I_FieldEx> again = column.Reopen();
    EXPECT_EQ(Approximate(*again).get_Precision(), 10);
    EXPECT_EQ(Approximate(*again).get_Scale(), 3);
    EXPECT_NO_THROW(Approximate(*again).CheckProperties());
}

TEST(ApproximateField, KeepsTheLastSettingThroughNullableAndReopeningEvenTheDefault) {
    SchemaColumn column(kTypeDouble, Settings(12, 4));
    FldApproximate_Imp* field = &Approximate(*column.field);
    // Puts 12 and 4 into the schema first, so that the later settings have stored values to
    // replace.
    field->StoreFlags();

    // Back to the default: the schema's 12 must not come back.
    field->put_Precision(gDoubleDefaultPrecision);
    field->put_Scale(6);
    // Switched after both settings were changed, so a switch that built its value from the
    // schema's first entries or from the class defaults would show up in the checks below.
    field->put_Nullable(true);
    EXPECT_TRUE(field->get_Nullable());
    EXPECT_EQ(field->get_Precision(), gDoubleDefaultPrecision);
    EXPECT_EQ(field->get_Scale(), 6);
    // The new value object carries them too.
    EXPECT_EQ(dynamic_cast<I_ValueApproximate&>(*field->get_Value()).get_Scale(), 6);

    // The pointer is taken anew because Reopen has replaced the column's field.
    field = &Approximate(*column.Reopen());
    EXPECT_TRUE(field->get_Nullable());
    EXPECT_EQ(field->get_Precision(), gDoubleDefaultPrecision);
    EXPECT_EQ(field->get_Scale(), 6);
    EXPECT_NO_THROW(field->CheckProperties());
}

TEST(ApproximateField, WritesASettingOnlyWhenItChanges) {
    SchemaColumn column(kTypeFloat, nullptr);
    FldApproximate_Imp& field = Approximate(*column.field);
    // Read after the column is built, so only writes made by the setters below count.
    const int before = column.schema->mWrites;
    field.put_Precision(gFloatDefaultPrecision);
    field.put_Scale(gFloatDefaultScale);
    EXPECT_EQ(column.schema->mWrites, before);
    // One changed setting costs exactly one write, made by the setter itself without a call of
    // StoreFlags.
    field.put_Precision(9);
    EXPECT_EQ(column.schema->mWrites, before + 1);
    EXPECT_EQ(Stored(*column.schema, field, field_property::kPrecision), String("9"));
}

TEST(ApproximateField, OfATemporaryTableOrWithoutSchemaWritesNothing) {
    smart_ptr<FakeSchema> schema = new FakeSchema;
    smart_ptr<TestTable> temporary = TestTable::Make(-2);
    smart_ptr<I_FieldEx> kept = CreateField(String("t"), kTypeFloat);
    Storable(*kept).put_Schema(schema);
    kept->InitNew(temporary, kTypeFloat, kFieldNoFlags, Settings(11, 5));
    // Tries both ways to the schema, StoreFlags and a changed setting, with a schema attached. The
    // counter stays at 0, while the field itself still takes the 3.
    Approximate(*kept).StoreFlags();
    Approximate(*kept).put_Precision(3);
    EXPECT_EQ(schema->mWrites, 0);
    EXPECT_EQ(Approximate(*kept).get_Precision(), 3);

    smart_ptr<TestTable> table = TestTable::Make(2);
    smart_ptr<I_FieldEx> loose = CreateTableField(table, String("u"), kTypeDouble, 0, nullptr);
    // With no schema attached the same two calls must simply pass, and the setting lives in the
    // field alone.
    Approximate(*loose).put_Scale(8);
    Approximate(*loose).StoreFlags();
    EXPECT_EQ(Approximate(*loose).get_Scale(), 8);
}

TEST(ApproximateField, RefusesASchemaRowThatDiffersFromItsSettings) {
    struct Case {
        SchemaKind kind;
        const char* stored;
        const char* word;
    };
    // Each case alters one entry, so the word in the error shows which setting was found to
    // differ.
    const Case cases[] = {
        {field_property::kPrecision, "5", "Precision"},
        {field_property::kScale, "1", "Scale"},
    };
    for (const Case& c : cases) {
        SchemaColumn column(kTypeDouble, nullptr);
        // Written straight into the schema, past the field, which keeps its class default and so
        // disagrees with the row.
        column.schema->put_Property(&Storable(*column.field), c.kind, String(c.stored));
        try {
            Approximate(*column.field).CheckProperties();
            // Reached only if CheckProperties did not throw.
            ADD_FAILURE() << c.word;
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kFieldPropertyMismatch);
            EXPECT_EQ(String(e.get_Text(1)), String("r"));
            EXPECT_EQ(String(e.get_Text(2)), String(c.word));
        }
    }
}

TEST(ApproximateField, KeepsItsExtremesAndNullAsIeeeBitsAfterReopening) {
    SchemaColumn single(kTypeFloat, nullptr, kFieldNullable);
    SchemaColumn wide(kTypeDouble, nullptr, kFieldNullable);
    const float floats[] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min()};
    const double doubles[] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min()};
    for (RecID rec = 1; rec <= 3; ++rec) {
        // Every float converts to double exactly, so passing through put_Double loses nothing,
        // even for the smallest denormal.
        single.field->get_ValueForChange(kChangeWithoutOldValue)->put_Double(floats[rec - 1]);
        single.field->WriteRecord(rec);
        wide.field->get_ValueForChange(kChangeWithoutOldValue)->put_Double(doubles[rec - 1]);
        wide.field->WriteRecord(rec);
    }
    WriteNull(*single.field, 4);

    std::vector<u8> expected(sizeof floats);
    // Three floats fill 12 bytes. The resize below appends 4 zero bytes for record 4, so the file
    // must hold 16 bytes with an all-zero slot for null.
    std::memcpy(expected.data(), floats, sizeof floats);
    expected.resize(expected.size() + sizeof(float));
    EXPECT_EQ(BytesOf(single.field->get_Storage()->get_DataFile()), expected);

    // The returned field can be ignored, since the column already holds it.
    single.Reopen();
    wide.Reopen();
    for (RecID rec = 1; rec <= 3; ++rec) {
        single.field->ReadRecord(rec);
        EXPECT_EQ(single.field->get_Value()->get_Float(), floats[rec - 1]);
        wide.field->ReadRecord(rec);
        EXPECT_EQ(wide.field->get_Value()->get_Double(), doubles[rec - 1]);
    }
    single.field->ReadRecord(4);
    EXPECT_TRUE(single.field->get_IsNull());
    // Record 4 of this column was never written; its slot came from AddSlots and must read as null
    // just like the one nulled explicitly.
    wide.field->ReadRecord(4);
    EXPECT_TRUE(wide.field->get_IsNull());
}

}  // namespace
}  // namespace kor::test
