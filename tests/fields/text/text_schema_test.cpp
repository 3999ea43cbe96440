#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fields/blob/cached_volume.h"
#include "fields/field_imp.h"
#include "fields/support/table_row.h"
#include "fields/text/text_support.h"
#include "frame/error_codes.h"
#include "index/index.h"
#include "kor/encryptable.h"
#include "kshared/crypto/encryption_key.h"
#include "kshared/sets/bit_set.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

constexpr u32 kRecords = 120;

I_SchemaStorable& Row(I_FieldEx& field) { return dynamic_cast<I_SchemaStorable&>(field); }
I_EncryptableEx& Cipher(I_FieldEx& field) { return dynamic_cast<I_EncryptableEx&>(field); }

// Every text holds the marker; some are longer than an index key and than a segment.
std::u16string TextOf(RecID rec) {
    std::u16string text = u"SECRET" + std::u16string(1, char16_t(u'a' + rec % 26)) + char16_t(u'0' + rec % 10);
    text += char16_t(u'A' + rec / 26);
    if (rec % 7 == 0) text += std::u16string(1500, char16_t(u'k' + rec % 3));
    return text;
}

bool IsNullRecord(RecID rec) { return rec % 10 == 0; }

bool Holds(const std::vector<u8>& raw, const void* marker, size_t size) {
    const u8* begin = static_cast<const u8*>(marker);
    return std::search(raw.begin(), raw.end(), begin, begin + size) != raw.end();
}

// The marker in the field's storage encoding, or as UTF-16 code units.
bool HoldsPlainTexts(const std::vector<u8>& raw) {
    const char16_t units[] = u"SECRET";
    return Holds(raw, "SECRET", 6) || Holds(raw, units, 12);
}

// Every record reads its text, and the index finds a sample of them at their records alone.
void ExpectTextsAndIndex(const smart_ptr<TestTable>& table, const smart_ptr<I_FieldEx>& field) {
    u32 wrong = 0, missed = 0;
    for (RecID rec = 1; rec <= kRecords; ++rec) {
        const std::u16string text = LoadText(table, field, rec);
        wrong += text == (IsNullRecord(rec) ? u"<NULL>" : TextOf(rec)) ? 0 : 1;
        if (IsNullRecord(rec) || rec % 9 != 0) continue;
        smart_ptr<BitSet> found = field->FindValue(TextValue(TextOf(rec)), nullptr, false);
        missed += found && found->get_Count() == 1 && found->Include(rec) ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(missed, 0u);
}

// An indexed Text column in UTF-8 goes through encryption with its index missing, and comes
// back from its schema row alone with its encoding, its values and its index.
TEST(TextField, EnciphersItsChainsAndIndexAndComesBackFromItsSchemaRow) {
    smart_ptr<I_Unknown> volume = MakeCachedTestVolume();
    smart_ptr<FakeSchema> schema = new FakeSchema;
    smart_ptr<TestTable> table = new TestTable(7, volume);
    table->AddSlots(kRecords);
    smart_ptr<I_FieldEx> field = AddColumn(table, "t", kTypeText, kFieldIndexed);
    Row(*field).put_Schema(schema);
    Settings(field).put_StorageEncoding("UTF-8");
    for (RecID rec = 1; rec <= kRecords; ++rec) {
        if (IsNullRecord(rec)) {
            table->get_TestRecord()->put_RecID(rec);
            field->put_IsNull(true, kKeepOldValue);
            field->WriteRecord(rec);
        } else {
            StoreText(table, field, rec, TextOf(rec));
        }
    }
    field->Reindex();
    Row(*field).Save(false);
    field->get_Storage()->Flush();
    ASSERT_TRUE(HoldsPlainTexts(TestVolumeBytes(volume.get())));
    field->get_Storage()->ThrowOutIndex();

    smart_ptr<EncryptionKey> key = new EncryptionKey("text key", 8);
    Cipher(*field).Encrypt(key.get());
    ExpectTextsAndIndex(table, field);
    EXPECT_TRUE(DiagnosePasses(field));
    table->CloseFields();
    EXPECT_FALSE(HoldsPlainTexts(TestVolumeBytes(volume.get())));

    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    smart_ptr<TableRow> owner = new TableRow(again, schema);
    smart_ptr<I_FieldEx> loaded = CreateField(String("t"), kTypeText);
    schema->MoveRow(&Row(*field), &Row(*loaded));
    Row(*loaded).put_Owner(owner.get());
    Row(*loaded).Load();
    EXPECT_TRUE(Cipher(*loaded).get_IsEncrypted());
    Cipher(*loaded).OpenEncrypted(key.get());
    loaded->get_Storage()->Open();
    EXPECT_EQ(loaded->get_Type(), kTypeText);
    EXPECT_TRUE(loaded->get_Indexed());
    EXPECT_EQ(Settings(loaded).get_StorageEncoding(), String("UTF-8"));
    // The index object made before the settings came back reads its keys by the stored encoding.
    EXPECT_TRUE(DiagnosePasses(loaded));
    ExpectTextsAndIndex(again, loaded);

    // The stored "ByWords" is held against the field's flag.
    auto& checked = dynamic_cast<Field_Imp&>(*loaded);
    EXPECT_EQ(CodeOf([&] { checked.CheckProperties(); }), 0u);
    schema->put_LongProperty(&Row(*loaded), field_property::kByWords, 1);
    EXPECT_EQ(CodeOf([&] { checked.CheckProperties(); }), err::kFieldPropertyMismatch);
    again->CloseFields();
    loaded = nullptr;
    field = nullptr;
    again = nullptr;
    table = nullptr;
    CloseTestVolume(volume.get());
}

// The schema row keeps the storage encoding, the index by words and a stored style's id; a
// temporary style is kept as 0.
TEST(TextField, KeepsItsEncodingIndexByWordsAndStyleInItsSchemaRow) {
    smart_ptr<TestTable> table = TestTable::Make(8);
    smart_ptr<FakeSchema> schema = new FakeSchema;
    smart_ptr<I_FieldEx> field = AddColumn(table, "t", kTypeText, kFieldIndexed);
    Row(*field).put_Schema(schema);
    Settings(field).put_StorageEncoding("UTF-8");
    Strings(field).put_IndexByWords(true);
    EXPECT_EQ(schema->get_LongProperty(&Row(*field), field_property::kByWords, nullptr), 1);
    Row(*field).Save(false);
    EXPECT_EQ(schema->get_LongProperty(&Row(*field), field_property::kByWords, nullptr), 1);
    EXPECT_EQ(schema->get_LongProperty(&Row(*field), field_property::kIndexStyleID, nullptr), 0);
    EXPECT_EQ(schema->get_LongProperty(&Row(*field), field_property::kType, nullptr), i32(kTypeText));
    EXPECT_EQ(schema->get_Property(&Row(*field), schema_kind::kStorageEncoding, nullptr), String("UTF-8"));

    u16 flags = 0;
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    dynamic_cast<Field_Imp&>(*field).LoadProperties(flags, properties);
    EXPECT_EQ(flags & (kFieldByWords | kFieldIndexed), kFieldByWords | kFieldIndexed);
    EXPECT_TRUE(field->get_Storage()->get_Index(false)->get_IsByWords());
}

}  // namespace
}  // namespace kor::test
