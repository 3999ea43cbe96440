/*
 * Checks that a column's storage keeps its data file, its file of NULL bits and its index in step
 * with the table's record slots, the field's flags and its ID. The tests give a table slots, add a
 * column, change it through the field or its storage, and then look at file lengths, NULL bytes or
 * the index. The order of these calls matters: a column is sized by the slots present when it is
 * added, and slots added later do not lengthen its files by themselves. Tests of reopening close
 * the fields first and then open the column anew on a second table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "fields/fld_storage.h"
#include "fields/support/columns.h"
#include "index/index.h"
#include "kshared/base/exception.h"
#include "kshared/sets/bit_set.h"

namespace kor::test {
namespace {

// One bit for each record, set for NULL, lowest bit first: record n is bit (n - 1) % 8 of byte (n
// - 1) / 8. Call it for nullable columns only, since others have no NULL file.
std::vector<u8> NullBytes(const smart_ptr<I_FieldEx>& field) {
    return BytesOf(smart_ptr<I_LogicalFile>(field->get_Storage()->get_NullFile().get()));
}

TEST(FldStorage, SizesANewColumnByTheTableSlotsWithEveryRecordNull) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(10);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeShort, kFieldNullable);
    // Ten records of 2 bytes each. Their ten NULL bits fill one byte and two bits of the next,
    // whose other six bits stay 0.
    EXPECT_EQ(field->get_Storage()->get_DataFile()->get_Length(), 20u);
    EXPECT_EQ(NullBytes(field), (std::vector<u8>{0xFF, 0x03}));
}

TEST(FldStorage, GrowsAndCutsTheNullBitsWithTheRecordSlots) {
    struct Case {
        u32 slots;
        std::vector<u8> bits;
    };
    // All cases start from eight NULL records. Growing to 12 or 16 marks the new ones NULL;
    // cutting to 7 clears the top bit of the byte, so that no bit is set past the last record.
    const Case cases[] = {
        {16, {0xFF, 0xFF}}, {12, {0xFF, 0x0F}}, {8, {0xFF}}, {7, {0x7F}}, {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots);
        smart_ptr<TestTable> table = TestTable::Make(9);
        table->AddSlots(8);
        smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong, kFieldNullable);
        field->get_Storage()->put_RecordCount(c.slots);
        EXPECT_EQ(field->get_Storage()->get_DataFile()->get_Length(), 4u * c.slots);
        EXPECT_EQ(NullBytes(field), c.bits);
    }
}

TEST(FldStorage, GrowsItsFilesWhenARecordIsWrittenPastTheirEnd) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeShort, kFieldNullable);
    table->AddSlots(10);
    WriteNumber(*field, 2, 300);
    WriteNull(*field, 11);
    // Record 11 is now the last, which makes 11 times 2 bytes. Bits 0 and 10 are set, for record
    // 1, NULL since the column was made, and for record 11. Records 3 to 10, never written, are
    // not marked NULL when a write extends the files, unlike the records put_RecordCount adds.
    EXPECT_EQ(field->get_Storage()->get_DataFile()->get_Length(), 22u);
    EXPECT_EQ(NullBytes(field), (std::vector<u8>{0x01, 0x04}));
    field->ReadRecord(2);
    EXPECT_EQ(field->get_Value()->get_Short(), 300);
    // Undoing a failed add cuts the files back to the table's slots.
    table->get_TestStorage()->get_Alive().put_MaxValue(2);
    // Space for record 3 is asked for, but the table has two slots, and these decide the length: 2
    // times 2 bytes.
    field->AddRecordSpace(3);
    EXPECT_EQ(field->get_Storage()->get_DataFile()->get_Length(), 4u);
    EXPECT_EQ(NullBytes(field), std::vector<u8>{0x01});
}

TEST(FldStorage, LeavesTheNullBitsAloneWhenTheDataFileHasTheSizeAlready) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(8);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong, kFieldNullable);
    // Three bytes where eight records need one: an odd length that shows whether the next call
    // touches the file. put_RecordCount goes by the data file, which already has its 32 bytes.
    field->get_Storage()->get_NullFile()->put_Length(3);
    field->get_Storage()->put_RecordCount(8);
    EXPECT_EQ(field->get_Storage()->get_NullFile()->get_Length(), 3u);
}

TEST(FldStorage, MakesAFieldNullableOverEveryRecordSlotWithItsValuesKept) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(20);
    // One dead record in each of the three NULL bytes: a dead slot has to come out as not NULL,
    // like the live ones.
    for (RecID dead : {3u, 11u, 19u}) table->KillRecord(dead);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong);
    for (RecID rec = 1; rec <= 20; ++rec) WriteNumber(*field, rec, rec * 10);

    field->put_Nullable(true);
    EXPECT_EQ(NullBytes(field), (std::vector<u8>{0, 0, 0}));
    // Growing later must not turn the records the table had into NULLs.
    table->AddSlots(4);
    // Twenty-four records still need three bytes, so records 17 and 20 share theirs with the new
    // records 21 to 24.
    field->AddRecordSpace(24);
    for (RecID rec : {1u, 17u, 20u}) {
        field->ReadRecord(rec);
        EXPECT_FALSE(field->get_IsNull()) << rec;
        EXPECT_EQ(field->get_Value()->get_Long(), i32(rec * 10));
    }
}

TEST(FldStorage, DropsTheNullBitFileWhenTheFieldStopsBeingNullable) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong, kFieldNullable);
    WriteNull(*field, 1);
    field->put_Nullable(false);
    EXPECT_FALSE(field->get_Storage()->get_NullFile());
    EXPECT_FALSE(field->get_Value()->get_IsNullable());
    // Record 1 was written as NULL; without the bit file nothing marks it any more, so it reads as
    // not NULL.
    field->ReadRecord(1);
    EXPECT_FALSE(field->get_IsNull());
}

TEST(FldStorage, IsFoundBehindTheInterfaceOfEveryKindOfColumnAsACastFindsIt) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(1);
    for (const auto& [name, type] :
         {std::pair{"n", kTypeLong}, std::pair{"d", kTypeDouble}, std::pair{"s", kTypeVarChar},
          std::pair{"t", kTypeText}, std::pair{"b", kTypeBLOB}, std::pair{"f", kTypeBoolean}}) {
        const smart_ptr<I_FieldEx> field = AddColumn(table, name, type, kFieldNullable);
        I_FldStorage* storage = field->get_Storage().get();
        // Were the cast null here, the next comparison could pass with null on both sides.
        ASSERT_NE(dynamic_cast<FldStorage*>(storage), nullptr) << name;
        EXPECT_EQ(FldStorage::Of(storage), dynamic_cast<FldStorage*>(storage)) << name;
    }
    EXPECT_EQ(FldStorage::Of(nullptr), nullptr);
}

TEST(FldStorage, FindsItsFilesByTableIDFieldIDAndKind) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(1);
    AddColumn(table, "a", kTypeLong);
    smart_ptr<I_FieldEx> b = AddColumn(table, "b", kTypeLong, kFieldNullable | kFieldIndexed);
    std::vector<std::pair<EFileKind, u16>> made;
    for (const auto& file : table->get_TestStorage()->get_Made()) made.push_back({file.kind, file.index});
    // Files in the order they were made. Column a, neither nullable nor indexed, has a data file
    // only; b gets data, NULL bits and index, all under its own ID 2.
    EXPECT_EQ(made, (std::vector<std::pair<EFileKind, u16>>{
                        {kFileData, 1}, {kFileData, 2}, {kFileNullBits, 2}, {kFileIndex, 2}}));
    EXPECT_EQ(b->get_Storage()->get_Index(false)->get_Name(), String("index_2"));
}

TEST(FldStorage, FillsAnIndexForTheLiveRecordsAndFindsItAfterReopening) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(4);
    table->KillRecord(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong, kFieldNullable);
    for (RecID rec : {1u, 3u, 4u}) WriteNumber(*field, rec, 7);
    field->put_IndexedFlag(true);
    // A clone rather than the field's own value, because the key is used again after the fields
    // are closed.
    smart_ptr<I_Value> seven = field->get_Value()->Clone(false);
    seven->put_Long(7);
    u32 count = 0;
    ASSERT_TRUE(field->get_Storage()->get_Index(false));
    EXPECT_TRUE(field->get_Storage()->get_Index(false)->Contains(*seven, &count));
    EXPECT_EQ(count, 3u);
    table->CloseFields();

    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    smart_ptr<I_FieldEx> column = ReopenColumn(again, "n", kTypeLong, kFieldNullable | kFieldIndexed);
    smart_ptr<I_Index> index = column->get_Storage()->get_Index(false);
    ASSERT_TRUE(index);
    count = 0;
    EXPECT_TRUE(index->Contains(*seven, &count));
    EXPECT_EQ(count, 3u);
}

// The index of a column of 32-bit integers holds the live records in the order of their values,
// records of one value by RecID, whether its fill sorts the column's keys in bulk or, with a
// NULL among the values, inserts record after record. Slot 2 holds no record.
TEST(FldStorage, FillsAnIndexOfIntegersInTheOrderOfValuesThenRecIDs) {
    struct Case {
        VALUE_TYPE type;
        std::vector<std::optional<i64>> values;  // of records 1, 3, 4, ...
    };
    // Values at both ends of the types. In the kTypeULong case those above 2^31 would come first
    // if keys were compared as signed. The last case is walked as records 4, 1, 5: -9, then 9
    // twice, while record 3 is the NULL.
    const Case cases[] = {
        {kTypeLong, {5, -3, 2147483647, -2147483647 - 1, 5, 0}},
        {kTypeULong, {4000000000, 1, 7, 1, 0, 4294967295}},
        {kTypeLong, {9, std::nullopt, -9, 9}},
    };
    i32 id = 20;
    for (const Case& c : cases) {
        smart_ptr<TestTable> table = TestTable::Make(id++);
        table->AddSlots(u32(c.values.size()) + 1);
        table->KillRecord(2);
        smart_ptr<I_FieldEx> field = AddColumn(table, "n", c.type, kFieldNullable);
        std::vector<std::pair<i64, RecID>> model;
        RecID rec = 1;
        for (const std::optional<i64>& value : c.values) {
            if (value) {
                WriteNumber(*field, rec, *value);
                model.emplace_back(*value, rec);
            } else {
                WriteNull(*field, rec);
            }
            // Slot 2 is dead, so the values go to records 1, 3, 4 and so on; hence the table has
            // one slot more than there are values.
            rec = rec == 1 ? 3 : rec + 1;
        }
        // Pairs compare by value first and then by RecID, which is the order the index has to
        // give.
        std::sort(model.begin(), model.end());
        field->put_IndexedFlag(true);
        smart_ptr<I_Index> index = field->get_Storage()->get_Index(false);
        ASSERT_TRUE(index);
        std::vector<RecID> walked, expected;
        smart_ptr<I_IndexIterator> it = index->CreateIterator();
        for (RecID r = it->First(); r != 0; r = it->NextRecID(nullptr)) walked.push_back(r);
        for (const auto& entry : model) expected.push_back(entry.second);
        EXPECT_EQ(walked, expected) << "type " << int(c.type);
        // A NULL is missing from the walk but counted here: the last case has four records and
        // walks three.
        EXPECT_EQ(index->get_RecordCount(), u32(c.values.size()));
    }
}

TEST(FldStorage, BuildsAMissingIndexWhenItOpens) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(3);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong);
    for (RecID rec = 1; rec <= 3; ++rec) WriteNumber(*field, rec, 4);
    table->CloseFields();

    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    // The column was closed without an index; the flag given now makes opening fill one from the
    // data, with all three records under the key 4.
    smart_ptr<I_FieldEx> column = ReopenColumn(again, "n", kTypeLong, kFieldIndexed);
    smart_ptr<I_Index> index = column->get_Storage()->get_Index(false);
    ASSERT_TRUE(index);
    u32 count = 0;
    smart_ptr<I_Value> four = column->get_Value()->Clone(false);
    four->put_Long(4);
    EXPECT_TRUE(index->Contains(*four, &count));
    EXPECT_EQ(count, 3u);
}

// Records 4 and 5 are live but lie past the end of the data file: reading them fails.
smart_ptr<I_FieldEx> ColumnWithUnreadableRecords(const smart_ptr<TestTable>& table, u16 flags) {
    table->AddSlots(3);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong, flags);
    // Must follow AddColumn: the column was sized for three slots, 12 bytes, and these two are
    // added to the table alone.
    table->AddSlots(2);
    return field;
}

TEST(FldStorage, ThrowsOutAnIndexWhoseFillFailed) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    smart_ptr<I_FieldEx> field = ColumnWithUnreadableRecords(table, kFieldNoFlags);
    EXPECT_THROW(field->get_Storage()->SetIndexed(), xException);
    EXPECT_FALSE(field->get_Indexed());
    EXPECT_FALSE(field->get_Storage()->get_Index(false));

    smart_ptr<TestTable> other = TestTable::Make(10);
    smart_ptr<I_FieldEx> indexed = ColumnWithUnreadableRecords(other, kFieldIndexed);
    ASSERT_TRUE(indexed->get_Storage()->get_Index(false));
    auto* storage = dynamic_cast<FldStorage*>(indexed->get_Storage().get());
    EXPECT_THROW(storage->RebuildIndex(), xException);
    EXPECT_FALSE(storage->get_Index(false));
    // Asking with true starts a new fill, which fails in the same way and must leave no partly
    // filled index behind.
    EXPECT_THROW(storage->get_Index(true), xException);
    EXPECT_FALSE(storage->get_Index(false));
    // Reindex only logs; the flag stays and the index is built again when next asked for.
    EXPECT_NO_THROW(storage->Reindex());
    EXPECT_FALSE(storage->get_Index(false));
    EXPECT_TRUE(indexed->get_Indexed());
    // With records 4 and 5 no longer live, a fill reads just records 1 to 3 and succeeds.
    other->get_TestStorage()->get_Alive().ClearBits(4, 5);
    EXPECT_TRUE(storage->get_Index(true));
}

TEST(FldStorage, LeavesNoIndexWhenANewUniqueColumnCannotTakeTheExistingRecords) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(2);
    // Both existing records hold 0 in a new column that is not nullable.
    EXPECT_THROW(AddColumn(table, "n", kTypeLong, kFieldUnique), xException);
    EXPECT_FALSE(table->get_FieldEx(String("n"))->get_Storage()->get_Index(false));
    // NULLs are not keys: a nullable unique column takes them.
    EXPECT_TRUE(AddColumn(table, "m", kTypeLong, kFieldUnique | kFieldNullable)->get_Storage()->get_Index(false));
}

TEST(FldStorage, MakesNoIndexWhileTheTableKeepsNone) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong, kFieldIndexed);
    // The index has to go first, or get_Index could hand out the existing one instead of having to
    // make one.
    field->get_Storage()->ThrowOutIndex();
    table->put_IndexMaintenance(false);
    EXPECT_FALSE(field->get_Storage()->get_Index(true));
    smart_ptr<I_FieldEx> plain = AddColumn(table, "p", kTypeLong);
    table->put_IndexMaintenance(true);
    // Maintenance is on again, but this field has no index flag, so asking with true still makes
    // none.
    EXPECT_FALSE(plain->get_Storage()->get_Index(true));
}

TEST(FldStorage, RebuildsAnIndexOnlyWhenUniquenessChangesItsKind) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong, kFieldIndexed);
    WriteNumber(*field, 1, 1);
    WriteNumber(*field, 2, 2);
    field->put_UniqueFlag(true);
    I_Index* unique = field->get_Storage()->get_Index(false).get();
    ASSERT_NE(unique, nullptr);
    EXPECT_TRUE(unique->get_IsUnique());
    field->put_UniqueFlag(true);
    EXPECT_EQ(field->get_Storage()->get_Index(false).get(), unique);
    field->put_UniqueFlag(false);
    // Held by a smart_ptr, so this index stays alive and no rebuilt one can have its address; the
    // pointer comparison at the end therefore proves that nothing was rebuilt.
    smart_ptr<I_Index> plain = field->get_Storage()->get_Index(false);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->get_IsUnique());
    EXPECT_TRUE(field->get_Indexed());
    field->put_UniqueFlag(false);
    EXPECT_EQ(field->get_Storage()->get_Index(false).get(), plain.get());
}

TEST(FldStorage, MovesItsFilesToANewFieldIDInPlace) {
    smart_ptr<TestTable> table = TestTable::Make(9);
    table->AddSlots(2);
    smart_ptr<I_FieldEx> field = AddColumn(table, "n", kTypeLong, kFieldNullable | kFieldIndexed);
    WriteNumber(*field, 1, 42);
    WriteNull(*field, 2);
    // The files exist already and hold data, so the new ID has to reach them as well as the field;
    // the index name shows it at once.
    field->put_ID(12);
    EXPECT_EQ(field->get_Storage()->get_Index(false)->get_Name(), String("index_12"));
    table->CloseFields();

    smart_ptr<TestTable> again = TestTable::Reopened(*table);
    smart_ptr<I_FieldEx> column = CreateField(String("n"), kTypeLong);
    column->put_ID(12);
    column->InitNew(again, kTypeLong, kFieldNullable, nullptr);
    column->get_Storage()->Open();
    column->ReadRecord(1);
    EXPECT_EQ(column->get_Value()->get_Long(), 42);
    column->ReadRecord(2);
    EXPECT_TRUE(column->get_IsNull());
}

// A new id given while the files are still to be made: every file of the storage is made under
// it, the second files of the BLOB and VarChar storages too, and found there after reopening.
TEST(FldStorage, MakesEveryFileUnderAnIdGivenBeforeTheFilesExist) {
    const char text[] = "abc";
    for (const VALUE_TYPE type : {kTypeBLOB, kTypeVarChar}) {
        smart_ptr<TestTable> table = TestTable::Make(9);
        table->AddSlots(2);
        // No files are made yet; Create does that below, after the ID has changed.
        smart_ptr<I_FieldEx> field = CreateTableField(table, String("v"), type, kFieldNoFlags, nullptr);
        field->put_ID(12);
        field->get_Storage()->Create();
        EXPECT_TRUE(field->get_Storage()->get_Exists()) << type;
        if (type == kTypeVarChar) {
            field->get_ValueForChange(kChangeWithoutOldValue)->put_String(text, text + 3);
            field->WriteRecord(2);
        }
        table->CloseFields();

        smart_ptr<TestTable> again = TestTable::Reopened(*table);
        smart_ptr<I_FieldEx> column = CreateField(String("v"), type);
        column->put_ID(12);
        column->InitNew(again, type, kFieldNoFlags, nullptr);
        column->get_Storage()->Open();
        EXPECT_TRUE(column->get_Storage()->get_Exists()) << type;
        if (type == kTypeVarChar) {
            column->ReadRecord(2);
            EXPECT_EQ(column->get_Value()->get_String(), String("abc"));
        }
    }
}

}  // namespace
}  // namespace kor::test
