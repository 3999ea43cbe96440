/*
 * Checks the objects that move field values between an I_Value and a storage's files: which types
 * get one, how null records are reported and how a length-prefixed slot is laid out. Each test
 * puts a master over the storage of a real column, through CreateFldStorageMaster or by naming the
 * policy template. The outcome is judged by returned values, by the raw bytes of the data file or
 * by the exception thrown.
 */
#include <gtest/gtest.h>

#include "fields/fld_storage.h"
#include "fields/storage_master.h"
#include "fields/support/columns.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_factory.h"

namespace kor::test {
namespace {

TEST(FldStorageMaster, ExistsForEveryTypeThatKeepsOrComputesItsValuesItself) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong);
    struct Case {
        VALUE_TYPE type;
        bool method;
        bool made;
    };
    // The method flag can turn the answer round: a BLOB gets a master without it and none with it,
    // while for kTypeRecID it is the reverse.
    const Case cases[] = {
        {kTypeLong, false, true},        {kTypeLong, true, true},        {kTypeString, false, true},
        {kTypeFixedBinary, false, true}, {kTypeBLOB, false, true},       {kTypeBLOB, true, false},
        {kTypePicture, true, false},     {kTypeText, true, true},        {kTypeObjectPtr, true, false},
        {kTypeObjectPtr, false, true},   {kTypeRecID, false, false},     {kTypeOID, false, false},
        {kTypeRecID, true, true},        {VALUE_TYPE(14), false, false}, {VALUE_TYPE(26), true, false},
    };
    for (const Case& c : cases) {
        for (bool nullable : {false, true}) {
            const bool made = bool(CreateFldStorageMaster(c.type, nullable, c.method, field->get_Storage()));
            EXPECT_EQ(made, c.made) << "type " << c.type << " method " << c.method << " nullable " << nullable;
        }
    }
}

TEST(FldStorageMaster, ReportsTheNullRecordsOverEveryRecordSlot) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    table->AddSlots(20);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong, kFieldNullable);
    smart_ptr<FileOfBits> bits = field->get_Storage()->get_NullFile();
    // Emptying the file makes the first result null. With bit 3 set, the returned set spans the 20
    // slots, not just the records up to 3.
    bits->put_Length(0);
    smart_ptr<I_FldStorageMaster> master = CreateFldStorageMaster(kTypeLong, true, false, field->get_Storage());
    EXPECT_FALSE(master->get_NullRecords());
    bits->put_Bit(3, true);
    smart_ptr<BitSet> nulls = master->get_NullRecords();
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->get_MaxValue(), 20u);
    EXPECT_EQ(nulls->get_Count(), 1u);
    EXPECT_TRUE(nulls->Include(3));
    // Bit 3 is still set, so it is the nullable argument that keeps this master from reporting it.
    EXPECT_FALSE(CreateFldStorageMaster(kTypeLong, false, false, field->get_Storage())->get_NullRecords());
}

TEST(FldStorageMaster, WithoutAFormulaLeavesACalculatedValueAsItWas) {
    smart_ptr<TestTable> table = TestTable::Make(3);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong);
    smart_ptr<I_FldStorageMaster> master = CreateFldStorageMaster(kTypeLong, false, true, field->get_Storage());
    smart_ptr<I_Value> value = internal::CreateValue(kTypeLong);
    value->put_Long(5);
    // The 4 comes back although the value keeps its 5, so the result does not tell whether
    // anything was loaded.
    EXPECT_EQ(master->ReadValue(1, value), 4u);
    EXPECT_EQ(value->get_Long(), 5);
    EXPECT_EQ(master->WriteValue(1, value), 4u);
}

// A length-prefixed slot over the 8-byte data file of a Long field with two slots.
class LengthPrefixedSlot : public testing::Test {
protected:
    void SetUp() override {
        table = TestTable::Make(3);
        table->AddSlots(2);
        field = AddColumn(table, "bin", kTypeLong);
        master = new FldStorageMaster_T<policyFileYes_Len2, policyNullNo, policyMethodNo>(field->get_Storage().get());
        value = internal::CreateValue(kTypeFixedBinary, kValueFlagsNone, 6);
        // Two length bytes and six data bytes: the slot of record n starts at 8 * (n - 1).
        ASSERT_EQ(value->get_StorageSize(), 8u);
    }

    smart_ptr<TestTable> table;
    smart_ptr<I_FieldEx> field;
    smart_ptr<I_FldStorageMaster> master;
    smart_ptr<I_Value> value;
};

TEST_F(LengthPrefixedSlot, KeepsTheLengthBeforeTheBytes) {
    // The longer value goes in first so that the three zeros expected at the end of the slot prove
    // that the shorter write clears the old bytes 4, 5 and 6.
    const u8 longer[] = {1, 2, 3, 4, 5, 6};
    dynamic_cast<I_ValueBinary&>(*value).put_Data(longer, 6);
    master->WriteValue(1, value);
    const u8 bytes[] = {0xA1, 0xB2, 0xC3};
    dynamic_cast<I_ValueBinary&>(*value).put_Data(bytes, 3);
    master->WriteValue(1, value);
    const std::vector<u8> slot = BytesOf(field->get_Storage()->get_DataFile());
    EXPECT_EQ(std::vector<u8>(slot.begin(), slot.begin() + 8), (std::vector<u8>{3, 0, 0xA1, 0xB2, 0xC3, 0, 0, 0}));

    smart_ptr<I_Value> back = value->Clone(false);
    master->ReadValue(1, back);
    EXPECT_EQ(back->get_ByteLength(), 3u);
    EXPECT_EQ(back->Compare(*value, kCompareExact), 0);
}

TEST_F(LengthPrefixedSlot, RefusesAStoredLengthBeyondTheSlot) {
    // A little-endian length of 7, one more than the six bytes the slot has for data, written at
    // offset 8 where record 2 begins. The error has to name the field, the record and that length.
    const u8 tooLong[] = {7, 0};
    field->get_Storage()->get_DataFile()->Write(tooLong, u64(8), 2);
    try {
        master->ReadValue(2, value);
        FAIL() << "no exception";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kStoredLengthTooLarge);
        EXPECT_EQ(String(e.get_Text(1)), String("bin"));
        EXPECT_EQ(String(e.get_Text(2)), String("2"));
        EXPECT_EQ(String(e.get_Text(3)), String("7"));
    }
}

}  // namespace
}  // namespace kor::test
