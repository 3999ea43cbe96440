#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "database/storage/storage_place.h"
#include "fields/field_factory.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/props/property_container.h"
#include "search/join/join_table.h"

namespace kor {
namespace {

constexpr LockMode kShared = LockMode::kShared;
constexpr LockMode kExclusive = LockMode::kExclusive;

// A RAM database with two tables, person (age) and pet (legs), and a join result over them
// whose columns mirror both fields.
class JoinTable : public testing::Test {
protected:
    void SetUp() override {
        database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageRAM));
        database->put_Location(place.Location("zoo"));
        database->Create();
        person = database->CreateTableEx(String("person"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        pet = database->CreateTableEx(String("pet"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        age = query_interface<I_FieldEx>(person->AddField(String("age"), kTypeLong, kFieldNullable, nullptr));
        legs = query_interface<I_FieldEx>(pet->AddField(String("legs"), kTypeLong, kFieldNullable, nullptr));
        for (i32 value : {30, 10, 20}) Add(*person, *age, value);
        for (i32 value : {4, 2, 8}) Add(*pet, *legs, value);
    }
    void TearDown() override {
        join = nullptr;
        database->Close();
    }

    static void Add(I_TableEx& table, I_FieldEx& field, i32 value) {
        table.SetBlank(kChangeWithoutOldValue);
        field.get_ValueForChange(kChangeWithoutOldValue)->put_Long(value);
        table.AddRecord();
    }

    // The join result with the rows given as (person, pet) RecIDs.
    void Join(const std::vector<std::pair<RecID, RecID>>& pairs) {
        join = query_interface<I_TableEx>(
            database->CreateTable(String(), kTableDerived, kStorageDefault, kTableStorageJoin));
        ASSERT_TRUE(join);
        rows = new TableStorage_Join_Array(nullptr, 2);
        rows->AddTable(new TableOrAlias(person, String()));
        rows->AddTable(new TableOrAlias(pet, String()));
        for (const auto& [a, b] : pairs) rows->AppendRow(a, b);
        join->put_Storage(rows);
        joinAge = CreateFieldLike(age, join);
        joinAge->put_JoinColumnIndex(1);
        joinLegs = CreateFieldLike(legs, join);
        joinLegs->put_JoinColumnIndex(2);
    }

    // The current record's (age, legs), NULL as nullopt.
    std::pair<std::optional<i32>, std::optional<i32>> Values() const {
        auto read = [](const I_FieldEx& f) {
            return f.get_IsNull() ? std::nullopt : std::optional(f.get_Value()->get_Long());
        };
        return {read(*joinAge), read(*joinLegs)};
    }

    test::StoragePlace place;
    smart_ptr<I_DatabaseEx> database;
    smart_ptr<I_TableEx> person, pet, join;
    smart_ptr<I_FieldEx> age, legs, joinAge, joinLegs;
    smart_ptr<TableStorage_Join_Array> rows;
};

using Row = std::pair<std::optional<i32>, std::optional<i32>>;

TEST_F(JoinTable, IsATemporaryDerivedTableOfTheDatabaseNamedAsOne) {
    Join({});
    EXPECT_NE(dynamic_cast<Table_Join*>(join.get()), nullptr);
    EXPECT_TRUE(join->get_IsTemporary());
    EXPECT_EQ(join->get_Name().toUTF8().rfind("tmp_table_", 0), 0u) << join->get_Name().toUTF8();
    EXPECT_EQ(database->get_TableCount(), 2u);  // person and pet: a join result is no user table
    EXPECT_EQ(join->get_FieldCount(), 2u);
    try {
        database->CreateTable(String(), kTableDerived, kStorageDefault, kTableStorageJoinBare);
        ADD_FAILURE() << "a join result without a record buffer was made";
    } catch (const xFeatureError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kFeatureNotSupported);
    }
}

TEST_F(JoinTable, PresentsEachRowAsARecordOfTheJoinedTablesValues) {
    Join({{1, 1}, {2, 0}, {3, 3}, {1, 2}});
    EXPECT_EQ(join->get_RecordCount(), 4u);
    EXPECT_EQ(join->get_PhysicalRecordCount(), 4u);
    EXPECT_FALSE(join->IsRecordExists(5));
    EXPECT_FALSE(join->IsRecordExists(0));

    std::vector<Row> walked;
    for (bool on = join->FirstRecord(); on; on = join->NextRecord()) walked.push_back(Values());
    // Row 2 has no pet: its pet column reads NULL.
    EXPECT_EQ(walked, (std::vector<Row>{{30, 4}, {10, std::nullopt}, {20, 8}, {30, 2}}));

    join->put_RecID(3);
    EXPECT_EQ(Values(), (Row{20, 8}));
    // The record buffer reads its own row even after the storage was moved elsewhere.
    rows->GoToRow(1);
    join->get_Record()->ReadRecord(nullptr);
    EXPECT_EQ(Values(), (Row{20, 8}));
    EXPECT_EQ(Table_Join::Make(database.get(), String("x"), -99, kTableStorageJoin)->get_RecordCount(), 0u);
}

// A row holding a record deleted after the join leaves the rows at the next move or count, as a
// deleted record leaves a selection of one table, and the result stands on the row that took
// the current one's place. A write through the row it stands on, when the row's record went
// before any move, finds no record and changes nothing.
TEST_F(JoinTable, ARowWhoseRecordWasDeletedSinceTheJoinLeavesIt) {
    Join({{1, 2}, {2, 2}, {3, 1}, {2, 3}});
    join->put_RecID(2);
    pet->DeleteRecord(2);
    EXPECT_EQ(join->get_RecordCount(), 2u);
    EXPECT_EQ(Values(), (Row{20, 4}));
    std::vector<Row> walked;
    for (bool on = join->FirstRecord(); on; on = join->NextRecord()) walked.push_back(Values());
    EXPECT_EQ(walked, (std::vector<Row>{{20, 4}, {10, 8}}));

    join->put_RecID(1);
    pet->DeleteRecord(1);
    joinLegs->get_ValueForChange(kKeepOldValue)->put_Long(6);
    try {
        join->UpdateRecord(0);
        ADD_FAILURE() << "a deleted record took a write";
    } catch (const xTableError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kRecordNotFound);
    }
    EXPECT_TRUE(join->FirstRecord());
    EXPECT_EQ(Values(), (Row{10, 8}));
    EXPECT_EQ(join->get_RecordCount(), 1u);
    EXPECT_EQ(person->get_RecordCount(), 3u);
    EXPECT_EQ(pet->get_RecordCount(), 1u);
}

TEST_F(JoinTable, RefusesOrIgnoresWhatWouldChangeItsStructureOrRecords) {
    Join({{1, 1}, {2, 2}});
    EXPECT_EQ(join->AddRecord(), 0u);
    for (const auto& remove : {std::function<void()>([&] { join->DeleteRecord(1); }),
                               std::function<void()>([&] { join->DeleteRecords(nullptr); })}) {
        try {
            remove();
            ADD_FAILURE() << "a join result deleted records";
        } catch (const xFeatureError& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kFeatureNotSupported);
            EXPECT_EQ(String(e.get_Text(1)), String("Delete record using join-table"));
        }
    }
    EXPECT_EQ(join->get_RecordCount(), 2u);
    EXPECT_FALSE(join->AddField(String("more"), kTypeLong, 0, nullptr));
    join->DropField(smart_ptr<I_Field>(joinAge.get()));
    EXPECT_EQ(join->get_FieldCount(), 2u);
    for (RecID r : {1u, 2u}) EXPECT_FALSE(join->IsRecordWritable(r));

    // Nothing reached the joined tables.
    EXPECT_EQ(join->get_RecordCount(), 2u);
    EXPECT_EQ(person->get_RecordCount(), 3u);
    EXPECT_EQ(pet->get_RecordCount(), 3u);
    person->put_RecID(1);
    EXPECT_EQ(age->get_Value()->get_Long(), 30);
}

// A write through a row goes to the records the row holds: each changed column into its own
// table's record, the other fields of that record as they were.
TEST_F(JoinTable, AnUpdatedRowWritesEachChangedColumnIntoItsTablesRecord) {
    Join({{1, 1}, {2, 0}, {3, 3}, {1, 2}});
    auto stored = [](I_TableEx& table, I_FieldEx& field) {
        std::vector<i32> values;
        for (RecID r = 1; r <= 3; ++r) {
            table.put_RecID(r);
            values.push_back(field.get_Value()->get_Long());
        }
        return values;
    };
    join->put_RecID(3);
    joinAge->get_ValueForChange(kChangeWithoutOldValue)->put_Long(21);
    joinLegs->get_ValueForChange(kChangeWithoutOldValue)->put_Long(6);
    join->UpdateRecord(0);
    EXPECT_EQ(stored(*person, *age), (std::vector<i32>{30, 10, 21}));
    EXPECT_EQ(stored(*pet, *legs), (std::vector<i32>{4, 2, 6}));
    EXPECT_EQ(Values(), (Row{21, 6}));

    // Row 2 has no pet: a changed pet column is refused before anything is written.
    join->put_RecID(2);
    joinAge->get_ValueForChange(kChangeWithoutOldValue)->put_Long(11);
    joinLegs->get_ValueForChange(kChangeWithoutOldValue)->put_Long(1);
    try {
        join->UpdateRecord(2);
        ADD_FAILURE() << "a row without a pet wrote its legs";
    } catch (const xTableError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kRecordNotFound);
    }
    EXPECT_EQ(stored(*person, *age), (std::vector<i32>{30, 10, 21}));
    EXPECT_THROW(join->UpdateRecord(5), xTableError);

    // Rows 1 and 4 share person 1, which takes the value once; their pets keep theirs.
    join->put_RecID(1);
    joinAge->get_ValueForChange(kChangeWithoutOldValue)->put_Long(31);
    smart_ptr<BitSet> both = new BitSet(4);
    both->Append(1);
    both->Append(4);
    join->UpdateRecords(both);
    EXPECT_EQ(stored(*person, *age), (std::vector<i32>{31, 10, 21}));
    EXPECT_EQ(stored(*pet, *legs), (std::vector<i32>{4, 2, 6}));
}

// The joined tables cannot be dropped while a join result reads them.
TEST_F(JoinTable, KeepsTheJoinedTablesBusyWhileItHoldsRows) {
    Join({{1, 1}});
    EXPECT_TRUE(person->get_IsBusy());
    EXPECT_TRUE(pet->get_IsBusy());
    EXPECT_THROW(database->DropTable(smart_ptr<I_Table>(pet.get())), xTableError);
    database->DropTable(smart_ptr<I_Table>(join.get()));
    joinAge = nullptr;
    joinLegs = nullptr;
    join = nullptr;
    rows = nullptr;
    EXPECT_FALSE(person->get_IsBusy());
    EXPECT_FALSE(pet->get_IsBusy());
}

TEST_F(JoinTable, SortsEveryRowWhateverTheSelection) {
    Join({{1, 1}, {2, 0}, {3, 3}, {1, 2}});
    smart_ptr<BitSet> some = new BitSet(4);
    some->Append(1);
    some->Append(2);
    // By age: 10 (row 2), 20 (row 3), 30 (rows 1 and 4, in row order).
    const smart_ptr<ArraySet> byAge = join->Sort(some, smart_ptr<I_Field>(joinAge.get()), true);
    EXPECT_EQ(byAge->items(), (std::vector<RecID>{2, 3, 1, 4}));
    // By legs, descending: 8, 4, 2, then the row without a pet.
    const smart_ptr<ArraySet> byLegs = join->Sort(nullptr, smart_ptr<I_Field>(joinLegs.get()), false);
    EXPECT_EQ(byLegs->items().front(), 3u);
    EXPECT_EQ(byLegs->get_Count(), 4u);
}

class JoinLocks : public JoinTable {
protected:
    LockMode PersonLock(RecID r) { return person->get_LockMode(r); }
    LockMode PetLock(RecID r) { return pet->get_LockMode(r); }
    void ExpectAllFree() {
        for (RecID r : {1u, 2u, 3u}) {
            EXPECT_EQ(PersonLock(r), LockMode::kFree) << "person " << r;
            EXPECT_EQ(PetLock(r), LockMode::kFree) << "pet " << r;
        }
    }
};

TEST_F(JoinLocks, ARowLocksTheRecordsItHoldsAndNothingForAMissingPartner) {
    Join({{1, 1}, {2, 0}, {0, 3}});
    EXPECT_FALSE(join->LockRecord(2, kExclusive, 5));
    EXPECT_EQ(PersonLock(2), kExclusive);
    for (RecID r : {1u, 2u, 3u}) EXPECT_EQ(PetLock(r), LockMode::kFree) << r;
    EXPECT_EQ(join->get_LockMode(2), kExclusive);
    EXPECT_TRUE(join->UnlockRecord(2, 5));
    // A row without a person answers for its pet.
    EXPECT_FALSE(pet->LockRecord(3, kShared, 0));
    EXPECT_EQ(join->get_LockMode(3), kShared);
    EXPECT_TRUE(join->UnlockRecord(3, 0));
    EXPECT_FALSE(join->LockRecord(7, kExclusive, 5));  // no such row: nothing to lock
    EXPECT_FALSE(join->UnlockRecord(7, 5));
    ExpectAllFree();
}

TEST_F(JoinLocks, ConsecutiveRowsSharingARecordLockItOnce) {
    Join({{1, 1}, {1, 2}, {2, 3}});
    EXPECT_FALSE(join->LockRecords(nullptr, kShared, 0, false));
    EXPECT_EQ(PersonLock(1), kShared);
    EXPECT_EQ(PetLock(3), kShared);
    // One release of each record frees all: person 1 was locked once, not once per row.
    EXPECT_TRUE(join->UnlockRecords(nullptr, 0, false));
    ExpectAllFree();
}

// A conflict takes back exactly what the call took: another holder's shared lock on a record
// that two consecutive rows share stays.
TEST_F(JoinLocks, AConflictReleasesExactlyTheLocksTheCallTook) {
    // Rows 3 and 4 share person 3; row 4 meets the conflict at pet 3, after passing over
    // person 3, which row 3 locked.
    Join({{1, 1}, {2, 0}, {3, 2}, {3, 3}});
    EXPECT_FALSE(person->LockRecord(3, kShared, 0));  // someone else reads person 3
    EXPECT_FALSE(pet->LockRecord(3, kExclusive, 9));  // and owns pet 3
    const LockResult conflict = join->LockRecords(nullptr, kShared, 0, false);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->recID, 3u);
    EXPECT_EQ(PersonLock(3), kShared);  // the other holder's lock
    EXPECT_TRUE(person->UnlockRecord(3, 0));
    EXPECT_TRUE(pet->UnlockRecord(3, 9));
    ExpectAllFree();

    // The same over a selection in its order, and for exclusive locks within one row.
    EXPECT_FALSE(person->LockRecord(3, kExclusive, 9));
    smart_ptr<ArraySet> order = new ArraySet;
    for (RecID r : {1u, 2u, 3u}) order->Append(r);
    EXPECT_TRUE(join->LockRecords(order, kExclusive, 5, false));
    EXPECT_TRUE(person->UnlockRecord(3, 9));
    ExpectAllFree();
}

}  // namespace
}  // namespace kor
