/*
 * Checks how a column of variable-length bytes gets and limits its maximum length, and that its
 * values survive closing and reopening. The helpers make or reopen the column and move byte
 * vectors through the field's value buffer to and from one record. The round trip closes the first
 * table's fields before a second table opens the same files.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fields/support/columns.h"
#include "frame/error_codes.h"
#include "kshared/props/named_properties.h"

namespace kor::test {
namespace {

// A negative `maxLen` passes no property at all, which leaves the field its default length; 0
// would still pass one.
smart_ptr<I_FieldEx> AddBinary(const smart_ptr<TestTable>& table, i64 maxLen, u16 flags, bool reopen = false) {
    smart_ptr<I_PropertyContainer> properties;
    if (maxLen >= 0) {
        properties = new PropertyContainer;
        properties->Add(new Prop_MaxLen(u32(maxLen)));
    }
    smart_ptr<I_FieldEx> field = CreateTableField(table, String("b"), kTypeVarBinary, flags, properties);
    if (reopen)
        field->get_Storage()->Open();
    else
        field->get_Storage()->Create();
    return field;
}

void WriteBytes(I_FieldEx& field, RecID rec, const std::vector<u8>& bytes) {
    smart_ptr<I_Value> value = field.get_ValueForChange(kChangeWithoutOldValue);
    // Clearing NULL explicitly lets an empty vector be stored as an empty value, since no bytes
    // follow to mark it.
    value->put_IsNull(false);
    value->put_ByteLength(u32(bytes.size()));
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), value->begin());
    field.WriteRecord(rec);
}

// The result is a copy, independent of later reads. It does not tell NULL from empty: callers ask
// get_IsNull while the record is still the current one.
std::vector<u8> ReadBytes(I_FieldEx& field, RecID rec) {
    field.ReadRecord(rec);
    const smart_ptr<I_Value> value = field.get_Value();
    return std::vector<u8>(value->begin(), value->begin() + value->get_ByteLength());
}

TEST(VarBinaryField, TakesItsMaximumLengthFromMaxLenUpTo2044) {
    struct Case {
        i64 maxLen;
        u32 expected;
    };
    // Without a property the length is 40, and 70000 is cut to 2044 without an error, whereas
    // put_MaxLength below refuses 2045 and keeps the old length.
    for (const Case c : {Case{-1, 40}, Case{100, 100}, Case{2044, 2044}, Case{70000, 2044}}) {
        smart_ptr<TestTable> table = TestTable::Make(30);
        EXPECT_EQ(AddBinary(table, c.maxLen, kFieldNoFlags)->get_MaxLength(), c.expected) << c.maxLen;
    }
    smart_ptr<TestTable> table = TestTable::Make(31);
    smart_ptr<I_FieldEx> field = AddBinary(table, 10, kFieldNoFlags);
    EXPECT_TRUE(field->put_MaxLength(2044));
    EXPECT_EQ(CodeOf([&] { field->put_MaxLength(2045); }), err::kMaxLengthOutOfRange);
    EXPECT_EQ(field->get_MaxLength(), 2044u);
}

TEST(VarBinaryField, KeepsBytesEmptyValuesAndNullAfterReopeningAndCutsToItsLength) {
    for (const bool bigEndian : {false, true}) {
        smart_ptr<TestTable> table = TestTable::Make(32, bigEndian);
        table->AddSlots(3);
        smart_ptr<I_FieldEx> field = AddBinary(table, 6, kFieldNullable);
        // Six bytes fill the column exactly, and zeros at the start, inside and at the end show
        // that no zero ends a value.
        const std::vector<u8> bytes = {0, 1, 0xFF, 0, 7, 0};
        WriteBytes(*field, 1, bytes);
        WriteBytes(*field, 2, {});
        WriteNull(*field, 3);
        table->CloseFields();

        smart_ptr<TestTable> again = TestTable::Reopened(*table);
        smart_ptr<I_FieldEx> column = AddBinary(again, 6, kFieldNullable, true);
        EXPECT_EQ(ReadBytes(*column, 1), bytes);
        EXPECT_TRUE(ReadBytes(*column, 2).empty());
        // Record 2 is still current here, so this separates its empty value from NULL.
        EXPECT_FALSE(column->get_IsNull());
        column->ReadRecord(3);
        EXPECT_TRUE(column->get_IsNull());
        // A shorter field reads the first bytes of what is stored.
        EXPECT_TRUE(column->put_MaxLength(3));
        EXPECT_EQ(ReadBytes(*column, 1), (std::vector<u8>{0, 1, 0xFF}));
        column->ReadRecord(3);
        EXPECT_TRUE(column->get_IsNull());
    }
}

}  // namespace
}  // namespace kor::test
