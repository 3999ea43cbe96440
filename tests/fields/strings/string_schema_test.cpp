/*
 * Saves a column's settings through its schema row, builds a second field from that row and checks
 * that it works on the files the first one left. Both halves share one fake schema: the first
 * field writes its row there, and the row is then moved to the second field, which loads from it
 * before its storage is opened. The closing part alters one stored property at a time and expects
 * the field's own check to notice.
 */
#include <gtest/gtest.h>

#include <string>

#include "fields/field_imp.h"
#include "fields/support/columns.h"
#include "fields/support/table_row.h"
#include "fields/text/text_support.h"
#include "frame/error_codes.h"
#include "kor/fld_string.h"
#include "kor/schema.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

I_SchemaStorable& Row(I_FieldEx& field) { return dynamic_cast<I_SchemaStorable&>(field); }

// Longer than the 20 characters that a field made without a length holds.
std::u16string TextOf(RecID rec) {
    // Record 2 gives 42 times "c" and then " w2", 45 characters in all. The last word differs from
    // record to record, so a search for it finds one record; the single digit holds only up to
    // record 9.
    return std::u16string(40 + rec, char16_t(u'a' + rec)) + u" w" + char16_t(u'0' + rec);
}

// A String and a VarChar column of length 300 in UTF-8 with an index by words go into their
// schema rows, and fields made from the rows alone find their files, texts and words again.
TEST(StringField, ComesBackFromItsSchemaRowWithItsLengthEncodingAndIndexByWords) {
    for (const VALUE_TYPE type : {kTypeString, kTypeVarChar}) {
        SCOPED_TRACE(type);
        smart_ptr<FakeSchema> schema = new FakeSchema;
        smart_ptr<TestTable> table = TestTable::Make(9);
        table->AddSlots(3);
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_MaxLen(300));
        smart_ptr<I_FieldEx> field = CreateTableField(table, String("t"), type, kFieldIndexed, properties);
        field->get_Storage()->Create();
        Row(*field).put_Schema(schema);
        Settings(field).put_StorageEncoding("UTF-8");
        Strings(field).put_IndexByWords(true);
        // Nothing here calls AddToIndex, so the Reindex that follows is what brings these texts
        // into the index by words.
        for (RecID rec = 1; rec <= 3; ++rec) StoreText(table, field, rec, TextOf(rec));
        field->Reindex();
        Row(*field).Save(false);
        // This raw pointer names the row to the schema and is used again after CloseFields;
        // `field` keeps the object alive until the end of the pass.
        I_SchemaStorable* row = &Row(*field);
        EXPECT_EQ(schema->get_LongProperty(row, field_property::kMaxLength, nullptr), 300);
        EXPECT_EQ(schema->get_LongProperty(row, field_property::kByWords, nullptr), 1);
        EXPECT_EQ(schema->get_LongProperty(row, field_property::kIndexStyleID, nullptr), 0);  // a temporary style
        EXPECT_EQ(schema->get_Property(row, schema_kind::kStorageEncoding, nullptr), String("UTF-8"));

        u16 flags = 0;
        // Flags of 0 and an empty container go in, so whatever is found in them afterwards came
        // from the row.
        smart_ptr<I_PropertyContainer> loadedProperties = new PropertyContainer;
        dynamic_cast<Field_Imp&>(*field).LoadProperties(flags, loadedProperties);
        EXPECT_EQ(flags & (kFieldByWords | kFieldIndexed), kFieldByWords | kFieldIndexed);
        const smart_ptr<I_Property> maxLen = loadedProperties->get_Property(String("maxlen"));
        ASSERT_TRUE(maxLen);
        EXPECT_EQ(maxLen->get_Long(), 300);

        table->CloseFields();
        smart_ptr<TestTable> again = TestTable::Reopened(*table);
        smart_ptr<TableRow> owner = new TableRow(again, schema);
        // Only name and type are given here. The length, encoding and index setting checked below
        // must therefore come from Load, which needs the row moved and the owner set first, as the
        // owner leads to the table.
        smart_ptr<I_FieldEx> loaded = CreateField(String("t"), type);
        schema->MoveRow(row, &Row(*loaded));
        Row(*loaded).put_Owner(owner.get());
        Row(*loaded).Load();
        loaded->get_Storage()->Open();
        EXPECT_EQ(loaded->get_MaxLength(), 300u);
        EXPECT_EQ(Settings(loaded).get_StorageEncoding(), String("UTF-8"));
        EXPECT_TRUE(Strings(loaded).get_IndexByWords());
        for (RecID rec = 1; rec <= 3; ++rec) EXPECT_EQ(LoadText(again, loaded, rec), TextOf(rec)) << rec;
        const smart_ptr<BitSet> found = Strings(loaded).FindContains(TextValue(u"w2"), nullptr, 0);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->get_Count(), 1u);
        EXPECT_TRUE(found->Include(2));

        // The stored length and "ByWords" are held against the field.
        auto& checked = dynamic_cast<Field_Imp&>(*loaded);
        I_SchemaStorable* loadedRow = &Row(*loaded);
        // The untouched row has to pass, or the mismatches below would prove nothing.
        EXPECT_EQ(CodeOf([&] { checked.CheckProperties(); }), 0u);
        schema->put_LongProperty(loadedRow, field_property::kMaxLength, 299);
        EXPECT_EQ(CodeOf([&] { checked.CheckProperties(); }), err::kFieldPropertyMismatch);
        // The right length goes back first, so that "ByWords" alone can cause the second mismatch.
        schema->put_LongProperty(loadedRow, field_property::kMaxLength, 300);
        schema->put_LongProperty(loadedRow, field_property::kByWords, 0);
        EXPECT_EQ(CodeOf([&] { checked.CheckProperties(); }), err::kFieldPropertyMismatch);
        again->CloseFields();
    }
}

}  // namespace
}  // namespace kor::test
