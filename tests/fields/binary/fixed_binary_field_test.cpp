/*
 * Checks binary fields of a fixed slot size down to the bytes of their data file: the maximum
 * length from the properties, the layout of the slots, their rewriting for a new maximum, the
 * diagnosis and the conversion of a longer file. A slot is a two-byte length, low byte first,
 * followed by as many bytes as the maximum allows, so the file length is the number of slots times
 * the maximum plus two. The tests write values through the field and compare the file with bytes
 * worked out by hand, or change the file and see what the field makes of it. The last test covers
 * columns made in the likeness of a binary field.
 */
#include <gtest/gtest.h>

#include <string>

#include "fields/field_factory.h"
#include "fields/fixed_binary_field.h"
#include "fields/fld_storage.h"
#include "fields/support/columns.h"
#include "frame/error_codes.h"
#include "frame/report/memory_stream.h"
#include "kshared/props/named_properties.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

using Bytes = std::vector<u8>;

// Does no check of its own, so a length out of range reaches the field, whose creation refuses it.
smart_ptr<I_PropertyContainer> MaxLen(i32 length) {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_MaxLen(length));
    return properties;
}

// A FixedBinary column of `table`, its files made, or opened when `reopen`.
smart_ptr<I_FieldEx> BinaryColumn(const smart_ptr<TestTable>& table, const smart_ptr<I_PropertyContainer>& properties,
                                  u16 flags = kFieldNoFlags, bool reopen = false) {
    smart_ptr<I_FieldEx> field = CreateTableField(table, String("bin"), kTypeFixedBinary, flags, properties);
    // Opening needs files that exist already, from an earlier table or written by hand. Creating
    // lays out a slot for each one the table has by then, which is why the tests add their slots
    // before the column.
    if (reopen)
        field->get_Storage()->Open();
    else
        field->get_Storage()->Create();
    return field;
}

// Gives up the old value and writes the record at once. An empty vector stores a value of length
// 0, which is not NULL.
void WriteBytes(I_FieldEx& field, RecID rec, const Bytes& bytes) {
    smart_ptr<I_Value> value = field.get_ValueForChange(kChangeWithoutOldValue);
    dynamic_cast<I_ValueBinary&>(*value).put_Data(bytes.data(), u32(bytes.size()));
    field.WriteRecord(rec);
}

// Returns a copy, so the result outlives the next read of the field. Empty bytes alone do not show
// that a value is not NULL, so a test that cares asks get_IsNull after this call.
Bytes ReadBytes(I_FieldEx& field, RecID rec) {
    field.ReadRecord(rec);
    const I_Value& value = *field.get_Value();
    return Bytes(value.begin(), value.end());
}

// The data file of `table`'s first field, written by hand.
void WriteDataFile(TestTable& table, const Bytes& bytes) {
    // The 1 is the number of the field the file belongs to. The file is closed at the end so that
    // a column opened afterwards finds the bytes in it.
    smart_ptr<I_File> file = table.get_TestStorage()->MakeFile(kFileData, 1, kStorageDefault, false, false);
    file->Create();
    file->Write(bytes.data(), 0, u32(bytes.size()));
    file->Close();
}

TEST(FixedBinaryField, TakesItsMaximumLengthFromTheCreationProperties) {
    struct Case {
        // Without a value the column is made with no properties at all and gets the length 40.
        std::optional<i32> maxLen;
        u32 expected;  // 0: refused with 0x80511
    };
    const Case cases[] = {
        {std::nullopt, 40}, {6, 6}, {0, 0}, {65535, 65535}, {65536, 0}, {70000, 0}, {-1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLen.value_or(-100));
        smart_ptr<TestTable> table = TestTable::Make(4);
        table->AddSlots(3);
        smart_ptr<I_PropertyContainer> properties = c.maxLen ? MaxLen(*c.maxLen) : nullptr;
        // An expected 0 means a refusal except where 0 was asked for: that length is accepted and
        // gives slots of two bytes, the length word alone.
        if (c.expected == 0 && c.maxLen != 0) {
            EXPECT_EQ(CodeOf([&] { BinaryColumn(table, properties); }), err::kMaxLengthOutOfRange);
            // A refused column must not stay behind in the table.
            EXPECT_EQ(table->get_FieldCount(), 0u);
            continue;
        }
        smart_ptr<I_FieldEx> field = BinaryColumn(table, properties);
        EXPECT_EQ(field->get_MaxLength(), c.expected);
        // Three slots, each with two bytes for the length: a maximum of 6 gives 24 bytes, the 40
        // used without properties gives 126. A 16-bit length word also explains the limit of
        // 65535.
        EXPECT_EQ(field->get_Storage()->get_DataFile()->get_Length(), 3u * (c.expected + 2));
        // The property has to be there even when the column was made without one, and then says
        // 40.
        smart_ptr<I_Property> kept = field->get_Properties()->get_Property(String(Prop_MaxLen::kPropertyName));
        ASSERT_TRUE(kept);
        EXPECT_EQ(u32(kept->get_Long()), c.expected);
    }
}

TEST(FixedBinaryField, KeepsLengthAndBytesOfEachValueInItsSlotAfterReopening) {
    smart_ptr<TestTable> table = TestTable::Make(4);
    table->AddSlots(4);
    smart_ptr<I_FieldEx> field = BinaryColumn(table, MaxLen(4), kFieldNullable);
    WriteBytes(*field, 1, {0xDE, 0xAD, 0xBE, 0xEF});
    WriteBytes(*field, 2, {});
    WriteBytes(*field, 3, {1, 2, 3, 4, 5, 6});  // cut to the maximum
    WriteNull(*field, 4);
    // Record n starts at (n - 1) * 6, and bytes a value does not use are 0. Record 3 keeps four of
    // its six bytes and says so in its length. The empty record 2 and the NULL record 4 look alike
    // here, so the data file alone does not tell them apart.
    EXPECT_EQ(BytesOf(field->get_Storage()->get_DataFile()),
              (Bytes{4, 0, 0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0, 0, 0, 0, 4, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
    table->CloseFields();

    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    smart_ptr<I_FieldEx> column = BinaryColumn(again, MaxLen(4), kFieldNullable, true);
    EXPECT_EQ(ReadBytes(*column, 1), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(ReadBytes(*column, 2), Bytes{});
    // Record 2 is still the one last read: length 0 comes back as an empty value and not as NULL.
    EXPECT_FALSE(column->get_IsNull());
    EXPECT_EQ(ReadBytes(*column, 3), (Bytes{1, 2, 3, 4}));
    column->ReadRecord(4);
    EXPECT_TRUE(column->get_IsNull());
}

TEST(FixedBinaryField, RewritesItsSlotsForANewMaximumAndStoresIt) {
    smart_ptr<TestTable> table = TestTable::Make(4);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = BinaryColumn(table, MaxLen(4));
    smart_ptr<FakeSchema> schema = new FakeSchema;
    auto& stored = dynamic_cast<I_SchemaStorable&>(*field);
    stored.put_Schema(schema);
    // Storing "4" first means that the "2" found later can only come from put_MaxLength.
    stored.StoreProperties();
    EXPECT_EQ(schema->get_Property(&stored, field_property::kMaxLength, nullptr), String("4"));

    WriteBytes(*field, 1, {1, 2, 3});
    WriteBytes(*field, 2, {9});
    field->put_MaxLength(2);
    EXPECT_EQ(field->get_MaxLength(), 2u);
    // Slots shrink from six bytes to four. Record 1 loses its third byte and its length word goes
    // from 3 to 2; record 2 keeps its one byte and loses only padding.
    EXPECT_EQ(BytesOf(field->get_Storage()->get_DataFile()), (Bytes{2, 0, 1, 2, 1, 0, 9, 0}));
    EXPECT_EQ(ReadBytes(*field, 1), (Bytes{1, 2}));
    EXPECT_EQ(schema->get_Property(&stored, field_property::kMaxLength, nullptr), String("2"));
    // The refusal must come before anything is changed, so the maximum is still 2 afterwards.
    EXPECT_EQ(CodeOf([&] { field->put_MaxLength(65536); }), err::kMaxLengthOutOfRange);
    EXPECT_EQ(field->get_MaxLength(), 2u);
}

TEST(FixedBinaryField, OfATemporaryTableStoresNoMaximumInTheSchema) {
    // The negative number makes the table temporary. The same calls on table 4 store the maximum,
    // while here the schema must see no write at all.
    smart_ptr<TestTable> table = TestTable::Make(-4);
    smart_ptr<I_FieldEx> field = BinaryColumn(table, MaxLen(4));
    smart_ptr<FakeSchema> schema = new FakeSchema;
    auto& stored = dynamic_cast<I_SchemaStorable&>(*field);
    stored.put_Schema(schema);
    stored.StoreProperties();
    EXPECT_EQ(schema->mWrites, 0);
}

TEST(FixedBinaryField, DiagnosesTheFileLengthAndEveryLiveRecordsStoredLength) {
    // Four slots of 6 + 2 bytes; record 2 is free. A stored length of 9 cannot fit a slot.
    struct Case {
        const char* what;
        Bytes tail;     // appended to the file
        RecID corrupt;  // a record whose length word says 9; 0 for none
        bool allRight;
        const char* report;  // a line the report holds
    };
    // The record rows form a pair: the same bad length counts in record 4, which is live, and is
    // passed over in record 2, which is free.
    const Case cases[] = {
        {"sound", {}, 0, true, "All right!"},
        {"one byte too long", {0}, 0, false, "The file length is 33. Must be 32\n"},
        {"a bad record above the live count", {}, 4, false, " Must be 6.\n"},
        {"a bad free record", {}, 2, true, "All right!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<TestTable> table = TestTable::Make(4);
        table->AddSlots(4);
        smart_ptr<I_FieldEx> field = BinaryColumn(table, MaxLen(6));
        WriteBytes(*field, 1, {1, 2});
        WriteBytes(*field, 4, {7});
        // Three records stay live while the highest is number 4. A check that went only as far as
        // the live count would miss record 4.
        table->KillRecord(2);
        smart_ptr<I_LogicalFile> data = field->get_Storage()->get_DataFile();
        // Appended at the present end, so one byte turns the length of 32 into 33.
        if (!c.tail.empty()) data->Write(c.tail.data(), data->get_Length(), u32(c.tail.size()));
        if (c.corrupt != 0) {
            const u8 length[2] = {9, 0};
            // Overwrites only the length word of the slot: record 4 starts at (4 - 1) * 8 = 24,
            // and {9, 0} reads as 9, more than the maximum of 6.
            data->Write(length, u64(c.corrupt - 1) * 8, 2);
        }
        smart_ptr<MemoryStream> report = new MemoryStream;
        EXPECT_EQ(field->Diagnose(report.get(), 2), c.allRight);
        EXPECT_NE(report->text.find("Field: bin , type FixedBinary"), std::string::npos) << report->text;
        EXPECT_NE(report->text.find(c.report), std::string::npos) << report->text;
        // Without a stream the verdict is the same, and nothing throws.
        EXPECT_EQ(field->Diagnose(nullptr, 0), c.allRight);
    }
}

TEST(FixedBinaryField, CutsTheTwoSurplusBytesOfAnOlderDataFile) {
    // Three slots of 2 + 2 bytes, record 1 holding {5, 6}, then what followed them.
    const Bytes slots = {2, 0, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        Bytes surplus;
        u64 length;
    };
    // Only a surplus of exactly two bytes is cut, from 14 to 12. One or three extra bytes stay,
    // giving 13 and 15, so a file of some other odd length is not shortened.
    const Case cases[] = {{{0xAA, 0xBB}, 12}, {{}, 12}, {{0xAA}, 13}, {{1, 2, 3}, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surplus.size());
        smart_ptr<TestTable> table = TestTable::Make(4);
        table->AddSlots(3);
        Bytes file = slots;
        file.insert(file.end(), c.surplus.begin(), c.surplus.end());
        // The file has to exist before the column is opened on it, and the conversion then works
        // on the opened file.
        WriteDataFile(*table, file);
        smart_ptr<I_FieldEx> field = BinaryColumn(table, MaxLen(2), kFieldNoFlags, true);
        dynamic_cast<KFixedBinary&>(*field).ConvertOnOpen();
        EXPECT_EQ(field->get_Storage()->get_DataFile()->get_Length(), c.length);
        EXPECT_EQ(ReadBytes(*field, 1), (Bytes{5, 6}));
    }
}

// A column made like a binary field, as a query's result has, describes the field's length, so
// that a table made from the result holds the same values.
TEST(BinaryMirror, HasTheLengthOfItsSource) {
    for (VALUE_TYPE type : {kTypeFixedBinary, kTypeVarBinary}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        smart_ptr<TestTable> table = TestTable::Make(9);
        table->AddSlots(1);
        smart_ptr<I_FieldEx> field = CreateTableField(table, String("bin"), type, kFieldNullable, MaxLen(100));
        field->get_Storage()->Create();
        // 90 bytes under a maximum of 100, so the length of the value and the maximum of the field
        // cannot be mistaken for each other.
        const Bytes bytes(90, 7);
        WriteBytes(*field, 1, bytes);

        smart_ptr<TestTable> result = TestTable::Make(-3);
        smart_ptr<I_FieldEx> mirror = CreateFieldLike(field, result);
        EXPECT_EQ(mirror->get_MaxLength(), 100u);
        const smart_ptr<I_Property> length = mirror->get_Properties()->get_Property(String(Prop_MaxLen::kPropertyName));
        ASSERT_TRUE(length);
        EXPECT_EQ(length->get_Long(), 100);
        // Nothing was written to the mirror itself; reading record 1 through it has to give the
        // bytes stored in the source field.
        mirror->ReadRecord(1);
        const I_Value& value = *mirror->get_Value();
        EXPECT_EQ(Bytes(value.begin(), value.begin() + value.get_ByteLength()), bytes);
    }
}

}  // namespace
}  // namespace kor::test
