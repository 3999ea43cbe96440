/*
 * Runs numeric columns against small test tables and compares what comes back with what was put
 * in. A value goes into a field's pending value, `WriteRecord` stores it in the slot of a record,
 * and `ReadRecord` loads it again, in one test after the table was closed and reopened. Two tests
 * look past the field at the raw bytes of its data and null files. The rest check which index
 * kind, identity flag and class a type code leads to.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "fields/numeric_fields.h"
#include "fields/storage_master.h"
#include "fields/support/columns.h"

namespace kor::test {
namespace {

struct Extremes {
    VALUE_TYPE type;
    bool isSigned;
    i64 low;   // as a signed number when isSigned
    u64 high;  // as an unsigned number, or the signed maximum
};

// `high` is kept unsigned because the maximum of kTypeULLong does not fit an i64. The signed
// maxima are cast to it and lose nothing, as they are positive.
constexpr Extremes kExtremes[] = {
    {kTypeByte, false, 0, 255},
    {kTypeShort, true, -32768, 32767},
    {kTypeUShort, false, 0, 65535},
    {kTypeMedium, true, std::numeric_limits<i32>::min(), u64(std::numeric_limits<i32>::max())},
    {kTypeUMedium, false, 0, std::numeric_limits<u32>::max()},
    {kTypeLong, true, std::numeric_limits<i32>::min(), u64(std::numeric_limits<i32>::max())},
    {kTypeULong, false, 0, std::numeric_limits<u32>::max()},
    {kTypeLLong, true, std::numeric_limits<i64>::min(), u64(std::numeric_limits<i64>::max())},
    {kTypeULLong, false, 0, std::numeric_limits<u64>::max()},
};

// The parameter goes to `TestTable::Make` as its byte order flag: false for the host's order, true
// for the other one.
class NumericFieldInBothByteOrders : public testing::TestWithParam<bool> {};

TEST_P(NumericFieldInBothByteOrders, KeepsItsExtremesAndNullAfterReopening) {
    for (const Extremes& c : kExtremes) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        smart_ptr<TestTable> table = TestTable::Make(4, GetParam());
        table->AddSlots(4);
        smart_ptr<I_FieldEx> field = AddColumn(table, "n", c.type, kFieldNullable);
        // The low end is written as a signed number and the high end as an unsigned one, since
        // neither 64-bit accessor covers both, whatever the column's own width.
        field->get_ValueForChange(kChangeWithoutOldValue)->put_LLong(c.low);
        field->WriteRecord(1);
        field->get_ValueForChange(kChangeWithoutOldValue)->put_ULLong(c.high);
        field->WriteRecord(2);
        WriteNull(*field, 3);
        // Record 4 was never written: a new slot of a nullable field is NULL.
        table->CloseFields();

        smart_ptr<TestTable> again = TestTable::Reopened(*table);
        smart_ptr<I_FieldEx> column = ReopenColumn(again, "n", c.type, kFieldNullable);
        ASSERT_EQ(column->get_Type(), c.type);
        column->ReadRecord(1);
        EXPECT_FALSE(column->get_IsNull());
        // For an unsigned type `low` is 0, so the cast to u64 in the other branch changes nothing.
        if (c.isSigned)
            EXPECT_EQ(column->get_Value()->get_LLong(), c.low);
        else
            EXPECT_EQ(column->get_Value()->get_ULLong(), u64(c.low));
        column->ReadRecord(2);
        EXPECT_EQ(column->get_Value()->get_ULLong(), c.high);
        column->ReadRecord(3);
        EXPECT_TRUE(column->get_IsNull());
        column->ReadRecord(4);
        EXPECT_TRUE(column->get_IsNull());
    }
}

INSTANTIATE_TEST_SUITE_P(HostAndSwapped, NumericFieldInBothByteOrders, testing::Values(false, true));

TEST(NumericField, StoresSlotsAndNullBitsAsTheFileLayoutSays) {
    smart_ptr<TestTable> table = TestTable::Make(4);
    table->AddSlots(3);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong, kFieldNullable);
    WriteNumber(*field, 1, 0x01020304);
    WriteNull(*field, 2);
    WriteNumber(*field, 3, -1);
    // Slots are 4 bytes wide and start at (record - 1) * 4. Record 1 holds 0x01020304 with its low
    // byte first, so this expectation is that of a little-endian host.
    const std::vector<u8> data = BytesOf(field->get_Storage()->get_DataFile());
    // A NULL value still writes its (zeroed) bytes into its slot.
    EXPECT_EQ(data, (std::vector<u8>{4, 3, 2, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    smart_ptr<I_LogicalFile> nulls(field->get_Storage()->get_NullFile().get());
    // Record N has bit N - 1, so NULL in record 2 alone gives 0x02.
    EXPECT_EQ(BytesOf(nulls), std::vector<u8>{0x02});
}

TEST(NumericField, WritesNumbersBigEndianInAVolumeOfTheOtherOrder) {
    smart_ptr<TestTable> table = TestTable::Make(4, true);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong);
    WriteNumber(*field, 2, 1);
    // Only record 2 was written. The first four zeros are the untouched slot of record 1, the last
    // four bytes are the number 1 with its high byte first.
    EXPECT_EQ(BytesOf(field->get_Storage()->get_DataFile()), (std::vector<u8>{0, 0, 0, 0, 0, 0, 0, 1}));
    field->ReadRecord(2);
    EXPECT_EQ(field->get_Value()->get_Long(), 1);
}

TEST(NumericField, WithoutNullBitsReadsEveryRecordAsAValue) {
    smart_ptr<TestTable> table = TestTable::Make(4);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeShort);
    EXPECT_FALSE(field->get_Storage()->get_NullFile());
    // NULL is kept as the value's bytes, and reads back as 0.
    WriteNull(*field, 1);
    // The pending value is made NULL first, so the read has to reset that state itself; otherwise
    // the next check would see a leftover.
    field->get_ValueForChange(kChangeWithoutOldValue)->put_IsNull(true);
    field->ReadRecord(1);
    EXPECT_FALSE(field->get_IsNull());
    EXPECT_EQ(field->get_Value()->get_Short(), 0);
}

TEST(NumericField, ChoosesTheIndexKindAndIdentityFlagOfItsClass) {
    smart_ptr<TestTable> table = TestTable::Make(4);
    struct Case {
        VALUE_TYPE type;
        u16 flags;
        EIndexKind kind;
        bool autoInc;
    };
    // The flag for uniqueness decides before the byte type does, and the auto-increment flag
    // counts for kTypeULong but is dropped for kTypeLong.
    const Case cases[] = {
        {kTypeByte, kFieldIndexed, EIndexKind::kByte, false},
        {kTypeByte, kFieldUnique, EIndexKind::kUnique, false},
        {kTypeLong, kFieldIndexed, EIndexKind::kNotUnique, false},
        {kTypeLong, kFieldUnique | kFieldAutoInc, EIndexKind::kUnique, false},
        {kTypeULong, kFieldAutoInc, EIndexKind::kNotUnique, true},
    };
    for (const Case& c : cases) {
        smart_ptr<I_FieldEx> field = CreateField(String("f"), c.type);
        field->InitNew(table, c.type, c.flags, nullptr);
        EXPECT_EQ(field->get_IndexKind(), c.kind) << c.type;
        EXPECT_EQ(field->get_AutoInc(), c.autoInc) << c.type;
        // Every round makes a field named "f" on the same table, so it is taken out of the record
        // before the next one comes.
        table->get_TestRecord()->RemoveField(field);
    }
}

TEST(NumericField, OfAnyIntegerCodeButByteAndULongIsOneClass) {
    smart_ptr<I_FieldEx> medium = CreateField(String("m"), kTypeMedium);
    smart_ptr<I_FieldEx> along = CreateField(String("l"), kTypeLong);
    // `typeid` of a dereferenced pointer to a polymorphic object gives the class of the object
    // itself, not I_FieldEx.
    EXPECT_EQ(typeid(*medium), typeid(*along));
    EXPECT_NE(typeid(*CreateField(String("b"), kTypeByte)), typeid(*along));
    EXPECT_NE(typeid(*CreateField(String("u"), kTypeULong)), typeid(*along));
}

}  // namespace
}  // namespace kor::test
