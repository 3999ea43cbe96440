/*
 * Checks the two computed columns, record number and object ID, whose numbers come from the table
 * ID and the record number asked for, not from a data file. A test makes a table, puts the fields
 * on it and reads them by ReadRecord, which sets the field's own value, or by ReadRecValue, which
 * fills a value the caller brings. Further tests cover the reported types, the flags that stay
 * fixed and a read after the value was null.
 */
#include <gtest/gtest.h>

#include <limits>

#include "fields/pseudo_fields.h"
#include "fields/support/columns.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

TEST(PseudoField, ReadsTheRecIDAndTheObjectIDOfEachRecordWithNoStorageBehind) {
    struct Case {
        i32 tableID;
        RecID rec;
        i64 oid;
    };
    // The object ID holds the table ID in its upper 32 bits, with the record number added as an
    // unsigned number: table 3, record 5 gives 3 * 4294967296 + 5 = 12884901893. The last row
    // takes both parts to their limits and must land exactly on the largest i64, which a
    // sign-extended record number would miss.
    const Case cases[] = {
        {3, 5, 3 * (i64(1) << 32) + 5},
        {-1, 5, -(i64(1) << 32) + 5},
        {7, 1, 7 * (i64(1) << 32) + 1},
        {0x7FFFFFFF, 0xFFFFFFFF, std::numeric_limits<i64>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "table " << c.tableID << " record " << c.rec);
        smart_ptr<TestTable> table = TestTable::Make(c.tableID);
        smart_ptr<I_FieldEx> recID = AddColumn(table, "RecID", kTypeRecID);
        smart_ptr<I_FieldEx> oid = AddColumn(table, "OID", kTypeOID);
        EXPECT_FALSE(recID->get_Storage()->get_DataFile());
        EXPECT_FALSE(oid->get_Storage()->get_DataFile());
        EXPECT_FALSE(oid->get_Storage()->get_NullFile());

        recID->ReadRecord(c.rec);
        oid->ReadRecord(c.rec);
        EXPECT_EQ(recID->get_Value()->get_ULLong(), c.rec);
        EXPECT_EQ(oid->get_Value()->get_LLong(), c.oid);

        // Clone gives a value of the matching type apart from the field's own. ReadRecValue
        // answers the number of bytes read, 8 for the object ID and 4 for the record number.
        smart_ptr<I_Value> into = oid->get_Value()->Clone(false);
        EXPECT_EQ(oid->ReadRecValue(c.rec, into), 8u);
        EXPECT_EQ(into->get_LLong(), c.oid);
        into = recID->get_Value()->Clone(false);
        EXPECT_EQ(recID->ReadRecValue(c.rec, into), 4u);
        EXPECT_EQ(into->get_ULong(), c.rec);
    }
}

TEST(PseudoField, AnswersItsOwnTypeOverAPlainNumberValue) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    smart_ptr<I_FieldEx> recID = AddColumn(table, "RecID", kTypeRecID);
    smart_ptr<I_FieldEx> oid = AddColumn(table, "OID", kTypeOID);
    EXPECT_EQ(recID->get_Type(), kTypeRecID);
    EXPECT_EQ(recID->get_Value()->get_Type(), kTypeULong);
    EXPECT_EQ(oid->get_Type(), kTypeOID);
    EXPECT_EQ(oid->get_Value()->get_Type(), kTypeLLong);
    EXPECT_FALSE(recID->get_Value()->get_IsNullable());
    EXPECT_FALSE(oid->get_Value()->get_IsNullable());
}

TEST(PseudoField, IsAlwaysComputedAndNeverNullableIndexedOrIdentity) {
    smart_ptr<TestTable> table = TestTable::Make(2);
    table->AddSlots(2);
    smart_ptr<FakeSchema> schema = new FakeSchema;
    const u16 asked = kFieldNullable | kFieldIndexed | kFieldUnique | kFieldAutoInc | kFieldTempVolume;
    for (VALUE_TYPE type : {kTypeRecID, kTypeOID}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        smart_ptr<I_FieldEx> field = CreateField(String("p"), type);
        dynamic_cast<I_SchemaStorable&>(*field).put_Schema(schema);
        field->InitNew(table, type, asked, nullptr);
        field->get_Storage()->Create();
        // None of the asked flags survives; the storage reports kFieldMethod alone.
        EXPECT_EQ(*field->get_Storage()->get_Flags(), kFieldMethod);
        EXPECT_TRUE(field->get_IsMethod());
        EXPECT_EQ(field->get_FixedOnFlags(), 0x20);
        EXPECT_EQ(field->get_FixedOffFlags(), 0x143);

        // The setters may be called but must change nothing, so the schema counts no write.
        field->put_IndexedFlag(true);
        field->put_Nullable(true);
        EXPECT_FALSE(field->get_Indexed());
        EXPECT_FALSE(field->get_Nullable());
        EXPECT_FALSE(field->get_Storage()->get_Index(true));
        EXPECT_EQ(schema->mWrites, 0);
        table->get_TestRecord()->RemoveField(field);
    }
}

TEST(PseudoField, ReadsANumberAgainAfterItsValueWasMadeNull) {
    smart_ptr<TestTable> table = TestTable::Make(4);
    table->AddSlots(3);
    smart_ptr<I_FieldEx> recID = AddColumn(table, "RecID", kTypeRecID);
    smart_ptr<I_FieldEx> oid = AddColumn(table, "OID", kTypeOID);
    for (const smart_ptr<I_FieldEx>& field : {recID, oid}) {
        // As a blank record and a deletion leave the record buffer.
        field->ResetValue(kChangeWithoutOldValue);
        field->WriteRecord(3);
        field->DeleteRecordValue(3);
        ASSERT_TRUE(field->get_IsNull());
        // Reading record 2 after record 3 was deleted must clear the null state as well as set the
        // number.
        field->ReadRecord(2);
        EXPECT_FALSE(field->get_IsNull());
    }
    EXPECT_EQ(recID->get_Value()->get_ULong(), 2u);
    EXPECT_EQ(oid->get_Value()->get_LLong(), 4 * (i64(1) << 32) + 2);
}

}  // namespace
}  // namespace kor::test
