/*
 * Checks record locks, from single records up to selections that also cover the tables calculated
 * fields read. A lock call answers an empty result when it succeeds and otherwise the table and
 * record in the way, so EXPECT_FALSE around it means the lock was taken; an unlock call answers
 * true on success. The number after the mode is the owner. The lock modes are read back afterwards
 * to see that a failed lock call left nothing behind.
 */
#include "database/storage/storage_place.h"
#include "fields/fld_storage.h"
#include "kor/database.h"
#include "support/doubles/method_doubles.h"
#include "table/table/set_table_fixture.h"

namespace kor::test {
namespace {

constexpr LockMode kShared = LockMode::kShared;
constexpr LockMode kExclusive = LockMode::kExclusive;

class RecordLocks : public SetTableTest {
protected:
    I_RecordTable* Self() const { return table.get(); }
    bool IsConflict(const LockResult& result, const I_RecordTable* at, RecID rec) const {
        // An empty result has nothing to compare, so it is tested before it is dereferenced.
        return result && result->table == at && result->recID == rec;
    }
};

TEST_F(RecordLocks, MakeNoLockFileUntilALockNeedsIt) {
    AddRows(2);
    EXPECT_EQ(table->get_LockMode(1), LockMode::kFree);
    // Neither asking for a mode nor searching for locks makes the file; the argument false below
    // asks for it without making it.
    EXPECT_FALSE(table->FindLockedRecords(nullptr, kExclusive, 1));
    EXPECT_FALSE(table->get_Storage()->get_LockFile(false));
    EXPECT_FALSE(table->LockRecord(1, kShared, 1));
    EXPECT_TRUE(table->get_Storage()->get_LockFile(false));
}

TEST_F(RecordLocks, OfOneRecordAnswerTheTableAndTheRecordThatStoodInTheWay) {
    AddRows(2);
    EXPECT_FALSE(table->LockRecord(1, kShared, 5));
    // Owners 5 and 6 share the record, which then refuses owner 7 the exclusive lock and is not
    // writable.
    EXPECT_FALSE(table->LockRecord(1, kShared, 6));
    EXPECT_EQ(table->get_LockMode(1), kShared);
    EXPECT_TRUE(IsConflict(table->LockRecord(1, kExclusive, 7), Self(), 1));
    EXPECT_FALSE(table->IsRecordWritable(1));

    EXPECT_FALSE(table->LockRecord(2, kExclusive, 5));
    // Asking for less than one holds succeeds and leaves the lock exclusive. It is not counted
    // either: one unlock by owner 5 frees the record.
    EXPECT_FALSE(table->LockRecord(2, kShared, 5));
    EXPECT_EQ(table->get_LockMode(2), kExclusive);
    EXPECT_TRUE(table->IsRecordWritable(2));  // whoever holds it
    EXPECT_FALSE(table->UnlockRecord(2, 6));
    EXPECT_TRUE(table->UnlockRecord(2, 5));
    EXPECT_EQ(table->get_LockMode(2), LockMode::kFree);

    // No lock makes a record of a storage that cannot be written writable.
    const smart_ptr<I_TableStorage> writable = table->get_Storage();
    table->put_Storage(new ReadOnlyStorage);
    EXPECT_FALSE(table->IsRecordWritable(2));
    table->put_Storage(writable);
}

TEST_F(RecordLocks, OfASelectionTakeAllOrNothing) {
    AddRows(3);
    EXPECT_FALSE(table->LockRecord(3, kExclusive, 9));
    // Records 1 and 2 were free, yet the conflict at 3 leaves neither of them locked.
    EXPECT_TRUE(IsConflict(table->LockRecords(Records({1, 2, 3}), kExclusive, 5, false), Self(), 3));
    EXPECT_EQ(table->get_LockMode(1), LockMode::kFree);
    EXPECT_EQ(table->get_LockMode(2), LockMode::kFree);
    // A RecID beyond the table stands in the way too, and is found locked.
    EXPECT_TRUE(IsConflict(table->LockRecords(Records({1, 7}), kShared, 5, false), Self(), 7));
    EXPECT_EQ(Members(table->FindLockedRecords(Records({1, 3, 7}), kShared, 5)), (std::vector<RecID>{3, 7}));
    // An empty selection counts as a conflict at record 0, not as a success, while nullptr stands
    // for the whole table.
    EXPECT_TRUE(IsConflict(table->LockRecords(Records({}), kShared, 5, false), Self(), 0));
    EXPECT_FALSE(table->UnlockRecords(Records({}), 5, false));

    EXPECT_FALSE(table->LockRecords(Records({1, 2}), kShared, 5, false));
    // Owner 5 holds 1 and 2 shared, and its own shared locks still count as in the way of an
    // exclusive one; 3 belongs to owner 9.
    EXPECT_EQ(Members(table->FindLockedRecords(nullptr, kExclusive, 5)), (std::vector<RecID>{1, 2, 3}));
    // Owner 0 releases what owner 5 took.
    EXPECT_TRUE(table->UnlockRecords(Records({1, 2}), 0, false));
    EXPECT_EQ(Members(table->FindLockedRecords(nullptr, kExclusive, 5)), std::vector<RecID>{3});
}

TEST_F(RecordLocks, StartFreeForNewRecordsAndDoNotOutliveTheSession) {
    AddRows(2);
    EXPECT_FALSE(table->LockRecords(nullptr, kExclusive, 4, false));
    // Locking the whole table covers the records it has at that moment; a record added later
    // starts free.
    EXPECT_EQ(AddRow(3, 0), 3u);
    EXPECT_EQ(table->get_LockMode(3), LockMode::kFree);
    table->DeleteRecord(3);
    // The length is that of two records: nothing stays behind for the deleted third.
    EXPECT_EQ(table->get_Storage()->get_LockFile(false)->get_Length(), 8u);

    table->Flush();
    table->get_Storage()->Close();
    table->get_Storage()->Open();
    EXPECT_EQ(table->get_LockMode(1), LockMode::kFree);
    // Owner 4 never unlocked record 1, but reopening the storage dropped its lock.
    EXPECT_FALSE(table->LockRecord(1, kExclusive, 5));
}

// The calculated fields "first" and "second" each read the same records of a table of that name.
class CalculatedSources : public RecordLocks {
protected:
    void SetUp() override {
        RecordLocks::SetUp();
        // The sources get two records as well, so that each RecID of the table exists in all
        // three.
        AddRows(2);
        first = Source("first", 4);
        second = Source("second", 5);
    }
    smart_ptr<Table> Source(const char* name, i32 id) {
        smart_ptr<Table> source =
            Table::Make(database.get(), String(name), id, kTablePersistent, kStorageDefault, kTableStorageSeparate);
        source->get_Storage()->Create();
        smart_ptr<I_FieldEx> value = source->AddFieldEx(String("v"), kTypeLong, kFieldNullable, nullptr);
        for (i32 r = 1; r <= 2; ++r) {
            Set(*value, r);
            source->AddRecord();
        }
        Reads(name, *source);
        return source;
    }
    // A calculated field of the table that reads the same records of `source`.
    void Reads(const char* name, Table& source) {
        smart_ptr<I_FieldEx> reads = Add(name, kFieldMethod | kFieldNullable);
        // The method is set on the storage class, not through the interface; the reference cast
        // throws if the field has another storage.
        dynamic_cast<FldStorage&>(*reads->get_Storage())
            .put_Method(new ExpressionMethod(smart_ptr<I_ENode>(new SameRecordsElsewhere(&source))));
    }
    static bool AllFree(Table& t) {
        // Goes over the slots, as a RecID can be higher than the count of live records.
        for (RecID rec = 1; rec <= t.get_PhysicalRecordCount(); ++rec)
            if (t.get_LockMode(rec) != LockMode::kFree) return false;
        return true;
    }

    smart_ptr<Table> first, second;
};

TEST_F(CalculatedSources, AreLockedAndUnlockedWithTheSelection) {
    EXPECT_FALSE(table->LockRecords(Records({2}), kExclusive, 5, true));
    for (Table* t : {table.get(), first.get(), second.get()}) {
        EXPECT_EQ(t->get_LockMode(2), kExclusive) << t->get_Name().toUTF8();
        // The selection carries over by RecID: record 1 stays free in the sources as well.
        EXPECT_EQ(t->get_LockMode(1), LockMode::kFree) << t->get_Name().toUTF8();
    }
    EXPECT_TRUE(table->UnlockRecords(Records({2}), 5, true));
    for (Table* t : {table.get(), first.get(), second.get()}) EXPECT_TRUE(AllFree(*t));
    // Without the sources only the table's own records are locked.
    EXPECT_FALSE(table->LockRecords(nullptr, kShared, 5, false));
    EXPECT_TRUE(AllFree(*first));
}

TEST_F(CalculatedSources, KeepNoLockOfAFailedCallInAnyTable) {
    // A conflict in the second source, and one in the table itself.
    struct Case {
        Table* blocked;
    };
    for (Case c : {Case{second.get()}, Case{table.get()}}) {
        EXPECT_FALSE(c.blocked->LockRecord(2, kExclusive, 9));
        const LockResult result = table->LockRecords(nullptr, kExclusive, 5, true);
        EXPECT_TRUE(IsConflict(result, c.blocked, 2)) << c.blocked->get_Name().toUTF8();
        // This must succeed: the failed call may take back only its own locks and not the one of
        // owner 9.
        EXPECT_TRUE(c.blocked->UnlockRecord(2, 9));
        for (Table* t : {table.get(), first.get(), second.get()}) EXPECT_TRUE(AllFree(*t)) << t->get_Name().toUTF8();
    }
}

TEST_F(CalculatedSources, KeepNoLockOfAFailedCallWhenTwoFieldsReachOneRecord) {
    // "again" takes the records of "first" a second time; the release of "first" frees them.
    Reads("again", *first);
    // A further source beside the one reached twice, whose locks must also go although some
    // records are found free already.
    smart_ptr<Table> third = Source("third", 6);
    for (LockMode mode : {kExclusive, kShared}) {
        EXPECT_FALSE(table->LockRecord(1, kExclusive, 9));
        EXPECT_TRUE(IsConflict(table->LockRecords(nullptr, mode, 5, true), table.get(), 1));
        EXPECT_TRUE(table->UnlockRecord(1, 9));
        for (Table* t : {table.get(), first.get(), second.get(), third.get()})
            EXPECT_TRUE(AllFree(*t)) << t->get_Name().toUTF8();
    }
}

// Through the public faces of a database on disk.
TEST(RecordLocksOfADatabase, RefuseASecondOwnerAtTheFirstSharedRecordAndAreAllFreeAfterReopening) {
    StoragePlace place;
    const smart_ptr<I_Database> database = CreateDatabase(kStorageDisk);
    database->put_Location(place.Location("locks"));
    database->Create();
    const smart_ptr<I_Table> table =
        database->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    table->AddField(String("n"), kTypeLong, kFieldNullable, nullptr);
    for (int r = 1; r <= 6; ++r) table->AddRecord();
    const auto range = [](RecID from, RecID to) {
        smart_ptr<BitSet> set(new BitSet(6));
        // Both ends belong to the range: 3 to 6 gives four records, of which 3 and 4 overlap the
        // first owner's 1 to 4.
        for (RecID r = from; r <= to; ++r) set->Append(r);
        return set;
    };
    const auto modes = [&] {
        std::vector<LockMode> all;
        for (RecID r = 1; r <= 6; ++r) all.push_back(table->get_LockMode(r));
        return all;
    };
    constexpr LockMode kFree = LockMode::kFree;

    EXPECT_FALSE(table->LockRecords(range(1, 4), kExclusive, 1, true));
    for (const LockMode mode : {kExclusive, kShared}) {
        const LockResult refused = table->LockRecords(range(3, 6), mode, 2, true);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->table, dynamic_cast<I_RecordTable*>(table.get()));
        EXPECT_EQ(refused->recID, 3u);
        EXPECT_EQ(modes(), (std::vector<LockMode>{kExclusive, kExclusive, kExclusive, kExclusive, kFree, kFree}));
    }
    // The whole table is more than the first owner holds: the walk stops at record 5, with the
    // records before it unlocked.
    EXPECT_FALSE(table->UnlockRecords(nullptr, 1, true));
    // False does not mean unchanged here: unlike a refused lock, the call keeps what it did to
    // records 1 to 4.
    EXPECT_EQ(modes(), std::vector<LockMode>(6, kFree));
    // Taken and not released, so that there are locks for Close to drop.
    EXPECT_FALSE(table->LockRecords(range(3, 6), kExclusive, 2, true));

    // Locks do not outlive the session.
    database->Close();
    database->Open();
    const smart_ptr<I_Table> again = database->get_Table(String("t"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get_RecordCount(), 6u);
    for (RecID r = 1; r <= 6; ++r) EXPECT_EQ(again->get_LockMode(r), kFree) << r;
    EXPECT_FALSE(again->LockRecords(nullptr, kExclusive, 1, true));
    database->Close();
}

}  // namespace
}  // namespace kor::test
