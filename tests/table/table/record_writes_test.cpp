/*
 * Checks adding, updating and deleting records against what ends up in the stored values and in
 * the indexes of the fields. Values are set on the fields first and written by the table call that
 * follows; a RecID of 0 in that call means the current record. One test compares the table with a
 * map through random writes, and others take single rules: refusals, the move after a delete, NULL
 * values, and indexes dropped or rebuilt between writes. The last ones try the helpers that
 * compare fields, fill columns and convert selections.
 */
#include <functional>
#include <map>
#include <random>
#include <set>

#include "frame/error_codes.h"
#include "kshared/sets/array_set.h"
#include "table/index_upkeep.h"
#include "table/record_fields.h"
#include "table/table/set_table_fixture.h"

namespace kor::test {
namespace {

// The three columns of the set writes: a unique key, an indexed tag and a plain note.
using RecordWrites = SetTableTest;

// Random adds, updates and deletes against a map of the live records, with reopening: the
// counts, the values, the reuse of the lowest hole and both indexes follow the model.
TEST_F(RecordWrites, FollowAModelOfTheLiveRecordsThroughRandomWritesAndReopening) {
    // A fixed seed repeats the same steps on each run, and taking remainders instead of a library
    // distribution keeps them the same on every standard library.
    std::mt19937 random(20261228);
    struct Row {
        i32 key, tag;
    };
    std::map<RecID, Row> model;
    i32 nextKey = 1;

    auto check = [&] {
        ASSERT_EQ(table->get_RecordCount(), model.size());
        const u32 slots = table->get_PhysicalRecordCount();
        // Slots end at the highest live record: of 1, 2 and 3, deleting 2 leaves three slots, and
        // deleting 3 as well leaves one.
        ASSERT_EQ(slots, model.empty() ? 0u : model.rbegin()->first);
        std::map<i32, std::vector<RecID>> byTag;
        for (const auto& [rec, row] : model) {
            table->put_RecID(rec);
            ASSERT_EQ(Get(*key), row.key) << rec;
            ASSERT_EQ(Get(*tag), row.tag) << rec;
            ASSERT_EQ(Indexed(*key, row.key, slots), std::vector<RecID>{rec});
            byTag[row.tag].push_back(rec);
        }
        for (const auto& [value, recs] : byTag) ASSERT_EQ(Indexed(*tag, value, slots), recs) << value;
        // A lookup would not show entries left under old values; the total does.
        ASSERT_EQ(IndexSize(*key), model.size());
        ASSERT_EQ(IndexSize(*tag), model.size());
    };

    for (int round = 0; round < 4; ++round) {
        for (int step = 0; step < 150; ++step) {
            // Of ten choices 0 to 4 add, 5 to 7 update and 8 and 9 delete; an empty model can only
            // add.
            const u32 choice = random() % 10;
            if (choice < 5 || model.empty()) {
                // With 1, 2 and 4 live the next record must be 3; without a gap it is the one
                // after the last.
                RecID hole = 1;
                while (model.count(hole)) ++hole;
                const Row row{nextKey++, i32(random() % 7)};
                ASSERT_EQ(AddRow(row.key, row.tag), hole);
                model[hole] = row;
                ASSERT_EQ(database->lastRecID, hole);
            } else {
                auto it = model.begin();
                std::advance(it, random() % model.size());
                const RecID rec = it->first;
                if (choice < 8) {
                    // Update another record than the current one, from its stored values.
                    table->put_RecID(model.begin()->first);
                    // Choice 5 keeps the key, so the unique index must accept a record meeting its
                    // own value; 6 and 7 take a key never used before.
                    const Row row{choice == 5 ? it->second.key : nextKey++, i32(random() % 7)};
                    Set(*key, row.key);
                    Set(*tag, row.tag);
                    table->UpdateRecord(rec);
                    it->second = row;
                } else {
                    table->DeleteRecord(rec);
                    model.erase(it);
                }
            }
        }
        check();
        // Reopen: the storage and every field's files go through close and open.
        table->Flush();
        table->get_Storage()->Close();
        table->get_Storage()->Open();
        check();
    }
}

TEST_F(RecordWrites, AreRefusedOnAStorageThatCannotBeWritten) {
    AddRow(1, 1);
    const smart_ptr<I_TableStorage> writable = table->get_Storage();
    // This double answers only that it is read-only, so each write has to ask that before anything
    // else of the storage.
    table->put_Storage(new ReadOnlyStorage);
    EXPECT_EQ(CodeOf([&] { table->AddRecord(); }), err::kStorageIsReadOnly);
    EXPECT_EQ(CodeOf([&] { table->UpdateRecord(1); }), err::kStorageIsReadOnly);
    EXPECT_EQ(CodeOf([&] { table->DeleteRecord(1); }), err::kStorageIsReadOnly);
    table->put_Storage(writable);
    EXPECT_EQ(table->get_RecordCount(), 1u);
}

TEST_F(RecordWrites, RefuseToUpdateOrDeleteARecordThatIsNotLive) {
    AddRow(1, 1);
    AddRow(2, 2);
    table->DeleteRecord(1);
    // Without a current record, 0 names nothing; 1 is a hole below the live record 2, and 7 and
    // 999999 lie past the last slot.
    table->put_RecID(0);
    Set(*key, 9);
    EXPECT_EQ(CodeOf([&] { table->UpdateRecord(1); }), err::kRecordNotFound);
    EXPECT_EQ(CodeOf([&] { table->UpdateRecord(7); }), err::kRecordNotFound);
    EXPECT_EQ(CodeOf([&] { table->UpdateRecord(0); }), err::kRecordNotFound);
    EXPECT_EQ(CodeOf([&] { table->DeleteRecord(1); }), err::kRecordNotFound);
    EXPECT_EQ(CodeOf([&] { table->DeleteRecord(999999); }), err::kRecordNotFound);
    EXPECT_EQ(table->get_RecordCount(), 1u);
    EXPECT_EQ(Indexed(*key, 2, 2), std::vector<RecID>{2});
    EXPECT_TRUE(Indexed(*key, 9, 2).empty());

    try {
        table->DeleteRecord(0);
        ADD_FAILURE() << "deleted without a current record";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kRecordNotFound);
        EXPECT_EQ(String(e.get_Text(1)), String("0"));
    }
}

TEST_F(RecordWrites, UpdateOfAnotherRecordComparesWithItsStoredValuesAndKeepsTheCurrentOne) {
    AddRow(5, 1);
    AddRow(7, 1);
    table->put_RecID(1);
    // Record 2 stores 7 already: nothing changes, nothing is written.
    Set(*key, 7);
    // The current record 1 holds 5, so comparing with it would see a change; record 2 is the one
    // that counts.
    table->UpdateRecord(2);
    EXPECT_FALSE(key->get_IsChanged());
    EXPECT_EQ(Indexed(*key, 7, 2), std::vector<RecID>{2});
    EXPECT_EQ(Indexed(*key, 5, 2), std::vector<RecID>{1});

    Set(*key, 9);
    table->UpdateRecord(2);
    EXPECT_EQ(table->get_RecID(), 1u);
    EXPECT_EQ(Indexed(*key, 9, 2), std::vector<RecID>{2});
    EXPECT_TRUE(Indexed(*key, 7, 2).empty());
    EXPECT_EQ(Indexed(*key, 5, 2), std::vector<RecID>{1});
    EXPECT_EQ(Get(*tag), 1);  // the unchanged fields keep the current record's values
    table->put_RecID(2);
    EXPECT_EQ(Get(*key), 9);
}

// A field without NULL stores zero for a record that gave it no value, and its index must find
// the record under the zero that a read gives back.
TEST_F(RecordWrites, ABlankRecordStandsInTheIndexOfAFieldWithoutNullUnderTheZeroItStores) {
    smart_ptr<I_FieldEx> count = Add("count", kFieldIndexed);
    table->SetBlank(kChangeWithoutOldValue);
    const RecID rec = table->AddRecord();
    table->put_RecID(rec);
    EXPECT_FALSE(count->get_IsNull());
    EXPECT_EQ(Get(*count), 0);
    EXPECT_EQ(Indexed(*count, 0, rec), std::vector<RecID>{rec});
}

TEST_F(RecordWrites, DeletingMovesToTheNextRecordOrThePreviousAtTheEnd) {
    for (i32 k = 1; k <= 3; ++k) AddRow(k, 0);
    table->DeleteRecord(2);
    EXPECT_EQ(table->get_RecID(), 3u);
    EXPECT_EQ(Get(*key), 3);
    // Zero deletes the current record 3. There is no next one, so the table goes back over the
    // hole at 2 to record 1.
    table->DeleteRecord(0);
    EXPECT_EQ(table->get_RecID(), 1u);
    EXPECT_EQ(Get(*key), 1);
    table->DeleteRecord(0);
    EXPECT_EQ(table->get_RecID(), 0u);
    EXPECT_EQ(table->get_RecordCount(), 0u);
}

TEST_F(RecordWrites, KeepOnlyUniqueIndexesWhileMaintenanceIsOffAndRebuildTheOthersAfter) {
    AddRow(1, 4);
    table->put_IndexMaintenance(false);
    // Asks without building: the index of tag is gone, while the unique key keeps its own.
    EXPECT_FALSE(tag->get_Storage()->get_Index(false));
    AddRow(2, 4);
    Set(*tag, 5);
    table->UpdateRecord(0);
    EXPECT_FALSE(tag->get_Storage()->get_Index(false));
    EXPECT_EQ(Indexed(*key, 2, 2), std::vector<RecID>{2});
    table->put_IndexMaintenance(true);
    // Record 2 was added with 4 and changed to 5 while there was no index, so the rebuild must go
    // by the stored values.
    EXPECT_EQ(Indexed(*tag, 4, 2), std::vector<RecID>{1});
    EXPECT_EQ(Indexed(*tag, 5, 2), std::vector<RecID>{2});
}

// A field indexed or no longer indexed between adds: each add enters the record into the
// indexes its table's fields have at that moment.
TEST_F(RecordWrites, EnterEachRecordIntoTheIndexesTheFieldsHaveWhenItIsAdded) {
    AddRow(1, 3, 7);
    note->put_Indexed(true);
    AddRow(2, 3, 7);
    EXPECT_EQ(Indexed(*note, 7, 2), (std::vector<RecID>{1, 2}));
    tag->put_Indexed(false);
    AddRow(3, 3, 7);
    EXPECT_EQ(Indexed(*note, 7, 3), (std::vector<RecID>{1, 2, 3}));
    EXPECT_EQ(IndexSize(*note), 3u);
    tag->put_Indexed(true);
    note->put_Indexed(false);
    // Off and on again between two adds: the field looks unchanged to the next add, but the record
    // must go into the index it has now.
    note->put_Indexed(true);
    AddRow(4, 3, 7);
    EXPECT_EQ(Indexed(*note, 7, 4), (std::vector<RecID>{1, 2, 3, 4}));
    EXPECT_EQ(Indexed(*tag, 3, 4), (std::vector<RecID>{1, 2, 3, 4}));
    EXPECT_EQ(IndexSize(*tag), 4u);
}

// A field made NOT NULL between adds refuses the next NULL, and takes one again once it is
// nullable; the refused add leaves no record.
TEST_F(RecordWrites, RefuseANullOnlyWhileTheFieldIsNotNullable) {
    const auto addWithNullNote = [&](i32 k) {
        Set(*key, k);
        Set(*tag, 1);
        note->put_IsNull(true, kKeepOldValue);
        return CodeOf([&] { table->AddRecord(); });
    };
    EXPECT_EQ(addWithNullNote(1), 0u);
    note->put_Nullable(false);
    EXPECT_EQ(addWithNullNote(2), err::kNotNullViolated);
    EXPECT_EQ(table->get_RecordCount(), 1u);
    note->put_Nullable(true);
    EXPECT_EQ(addWithNullNote(3), 0u);
    EXPECT_EQ(table->get_RecordCount(), 2u);
}

TEST_F(RecordWrites, EnterARecordOnceIntoAnIndexThatHadToBeBuiltAgain) {
    AddRow(1, 3);
    tag->get_Storage()->ThrowOutIndex();
    AddRow(2, 3);
    // An index built again from the stored values may already hold the new record; entering it
    // once more would make the size 3.
    EXPECT_EQ(Indexed(*tag, 3, 2), (std::vector<RecID>{1, 2}));
    EXPECT_EQ(IndexSize(*tag), 2u);
    tag->get_Storage()->ThrowOutIndex();
    Set(*tag, 6);
    table->UpdateRecord(0);
    EXPECT_EQ(Indexed(*tag, 3, 2), std::vector<RecID>{1});
    EXPECT_EQ(Indexed(*tag, 6, 2), std::vector<RecID>{2});
    EXPECT_EQ(IndexSize(*tag), 2u);
}

TEST_F(RecordWrites, FindTheFieldsThatAnUpdateChanges) {
    AddRow(1, 2, 3);
    // Null means that no field changed. With false, a field set to its own value does not count
    // and loses its changed mark.
    EXPECT_FALSE(CheckTableFields(*table, false));
    Set(*tag, 2);  // its own value again
    EXPECT_FALSE(CheckTableFields(*table, false));
    EXPECT_FALSE(tag->get_IsChanged());

    Set(*tag, 2);
    Set(*note, 4);
    smart_ptr<BitSet> changed = CheckTableFields(*table, false);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->get_Count(), 1u);
    // Bits are field numbers from 1: key, tag, note.
    EXPECT_TRUE(changed->Include(3));
    Set(*tag, 2);
    changed = CheckTableFields(*table, true);
    // With true, a field counts for having been set, so tag is in although its value is the same.
    EXPECT_EQ(changed->get_Count(), 2u);

    table->put_RecID(1);
    // Changed without keeping the old value, the field leaves nothing to compare with, and that is
    // an error rather than a change.
    key->get_ValueForChange(kChangeWithoutOldValue)->put_Long(8);
    EXPECT_EQ(CodeOf([&] { CheckTableFields(*table, false); }), err::kFieldValueNotKept);
    EXPECT_EQ(CodeOf([&] { table->UpdateRecord(0); }), err::kFieldValueNotKept);
}

TEST_F(RecordWrites, ZeroOrCopyAColumnInEverySlotBehindDeletedRecords) {
    for (i32 k = 1; k <= 10; ++k) AddRow(k, k * 2);
    for (RecID rec : {3u, 5u}) table->DeleteRecord(rec);
    smart_ptr<I_FieldEx> copy = table->AddFieldEx(String("copy"), kTypeLLong, kFieldNullable, nullptr);
    CopyFieldValues(*copy, *tag);
    // Eight records live in ten slots, so a walk up to the record count would miss record 10.
    // Record 4 must read 8: the value of its own slot, not of its place among the live ones.
    for (RecID rec : {1u, 4u, 10u}) {
        table->put_RecID(rec);
        EXPECT_EQ(copy->get_Value()->get_LLong(), i64(rec) * 2) << rec;
    }
    ZeroFieldValues(*tag, *key);
    for (RecID rec : {1u, 9u, 10u}) {
        table->put_RecID(rec);
        EXPECT_EQ(Get(*tag), 0) << rec;
    }
}

TEST_F(RecordWrites, TurnAnySelectionIntoABitSetOfRecords) {
    for (i32 k = 1; k <= 4; ++k) AddRow(k, 0);
    table->DeleteRecord(2);
    smart_ptr<ArraySet> order(new ArraySet);
    order->Append(4);
    order->Append(1);
    smart_ptr<BitSet> bits = ToBitSet(*table, order);
    EXPECT_EQ(bits->get_Count(), 2u);
    EXPECT_TRUE(bits->Include(1) && bits->Include(4));
    // A bit set comes back as the same object, so changing the result changes the argument.
    EXPECT_EQ(ToBitSet(*table, bits).get(), bits.get());
    smart_ptr<BitSet> all = ToBitSet(*table, nullptr);
    EXPECT_EQ(all->get_Count(), 3u);
    EXPECT_FALSE(all->Include(2));
}

}  // namespace
}  // namespace kor::test
