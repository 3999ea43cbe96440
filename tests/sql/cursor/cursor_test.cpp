/*
 * Exercises a cursor over a result table: how it moves, registers with its database, locks
 * records, writes through to them and lets go of everything. Result builds a selection over the
 * stored table t, Open wraps it in a cursor, and the tests compare the cursor's answers with what
 * t, db and ex report. Two positions exist side by side, the cursor's own and the current row of
 * the result below it, and field values come from the latter. The records of t have RecIDs 1, 2
 * and 3 in the order they were added, which the selections and lock checks rely on.
 */
#include "sql/cursor/cursor.h"

#include <gtest/gtest.h>

#include <functional>

#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kor/kor.h"
#include "kshared/sets/array_set.h"
#include "sql/core/sql_errors.h"
#include "support/code_of.h"
#include "table/indirect/table_indirect.h"
#include "table/selection_storage.h"

namespace kor::ksql {
namespace {

using test::CodeOf;

// An SQL database in RAM with the table t of one integer column n holding 10, 20 and 30.
class CursorTest : public testing::Test {
protected:
    // The member order matters here: sql is initialised before ex, which is queried from it. The
    // list order gives 10, 20 and 30 the RecIDs 1, 2 and 3.
    CursorTest() : sql(CreateSqlDatabase(kStorageRAM)), ex(query_interface<I_SqlDatabaseEx>(sql.get())) {
        db = query_interface<I_Database>(sql.get());
        db->put_Location(place.Location("cursors"));
        db->Create();
        t = query_interface<I_TableEx>(
            db->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate));
        n = t->AddField(String("n"), kTypeLong, kFieldNullable, nullptr);
        for (i32 value : {10, 20, 30}) AddRow(value);
    }
    // Lets go of the table and field before the database closes. Close is skipped on a database
    // that is already closed, so a test may end in either state.
    ~CursorTest() override {
        t = nullptr;
        n = nullptr;
        if (db->get_IsOpen()) db->Close();
    }

    // Sets the value in the current record of t and then appends that record, so the write has to
    // come before AddRecord.
    void AddRow(i32 value) {
        n->get_ValueForChange(kKeepOldValue)->put_Long(value);
        t->AddRecord();
    }
    // A result of every record of t, or of the given RecIDs in that order.
    smart_ptr<I_TableEx> Result(const std::vector<RecID>& records = {}) {
        smart_ptr<Table_Indirect> result = Table_Indirect::Make(t, String(), 0, kTableStorageArraySet, nullptr);
        result->BuildColumns();
        // This selects all records of t; a given list then replaces that selection below.
        result->AttachSelection(nullptr);
        // An empty list means no restriction, so an empty result cannot be asked for this way. The
        // test that needs one deletes the records of t first.
        if (!records.empty()) {
            smart_ptr<ArraySet> order(new ArraySet);
            // Append keeps the given order, so {3, 1, 2} puts RecID 3 at position 1 and RecID 1 at
            // position 2.
            for (RecID rec : records) order->Append(rec);
            // A cast to a reference throws if the storage is of another class, so a wrong storage
            // kind cannot pass unnoticed as a null pointer.
            dynamic_cast<TableStorage_Indirect&>(*result->get_Storage()).put_ArraySet(order);
        }
        return result;
    }
    // The cursor registers and takes its locks while it is constructed, so a lock conflict throws
    // out of this call and no cursor comes back. Lock option 1 takes no locks, 2 takes shared ones
    // and 3 exclusive ones.
    smart_ptr<Cursor> Open(smart_ptr<I_TableEx> result, u32 first = 2, u32 lock = 1) {
        return make_counted<Cursor>(ex.get(), std::move(result), first, lock, 1);
    }
    // Reads n by name from the row the table stands on, which lets the same helper serve t and a
    // cursor.
    static i32 Value(I_Table& table) { return table.get_Field(String("n"))->get_Value()->get_Long(); }

    // Declared first and therefore destroyed last, after the database objects that were given its
    // location.
    test::StoragePlace place;
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_SqlDatabaseEx> ex;
    smart_ptr<I_Database> db;
    smart_ptr<I_TableEx> t;
    smart_ptr<I_Field> n;
};

TEST_F(CursorTest, WalksThreeRowsWithItsOwnPosition) {
    smart_ptr<Cursor> cursor = Open(Result());
    // A new cursor stands before the first row while its fields already show it.
    EXPECT_EQ(cursor->get_Position(), 1u);
    EXPECT_TRUE(cursor->IsBOF());
    EXPECT_FALSE(cursor->IsEOF());
    EXPECT_EQ(Value(*cursor), 10);

    // The first Next must reach row 1, not row 2, although the fields showed row 1 already;
    // otherwise 10 would be missing from the list.
    std::vector<i32> seen;
    while (cursor->Next()) seen.push_back(Value(*cursor));
    EXPECT_EQ(seen, (std::vector<i32>{10, 20, 30}));
    EXPECT_TRUE(cursor->IsEOF());
    EXPECT_EQ(Value(*cursor), 30);  // the result stays on its last row

    EXPECT_TRUE(cursor->Prev());  // past the end: the last row
    EXPECT_EQ(Value(*cursor), 30);
    EXPECT_FALSE(cursor->IsEOF());
    // Two steps back from row 3 pass 20 and arrive at 10.
    EXPECT_TRUE(cursor->Prev());
    EXPECT_TRUE(cursor->Prev());
    EXPECT_EQ(Value(*cursor), 10);
    cursor->Prev();  // from row 1 to before the first row
    EXPECT_TRUE(cursor->IsBOF());
    EXPECT_FALSE(cursor->Prev());

    EXPECT_TRUE(cursor->Last());
    EXPECT_EQ(Value(*cursor), 30);
    // Row 3 is the last, so this step leaves the rows and returns false. The fields are not
    // checked here, just the end state.
    EXPECT_FALSE(cursor->Next());
    EXPECT_TRUE(cursor->IsEOF());
    EXPECT_FALSE(cursor->Next());  // nothing moves further
    EXPECT_TRUE(cursor->First());
    EXPECT_EQ(Value(*cursor), 10);
}

TEST_F(CursorTest, TableLevelMovesLeaveThePositionAlone) {
    smart_ptr<Cursor> cursor = Open(Result());
    // NextRecord moves the result from 10 to 20 but not the cursor's own position, which stays
    // before the first row.
    EXPECT_TRUE(cursor->NextRecord());
    EXPECT_EQ(Value(*cursor), 20);
    EXPECT_TRUE(cursor->IsBOF());
    EXPECT_TRUE(cursor->Next());  // from position 0 the first row again
    EXPECT_EQ(Value(*cursor), 10);
}

TEST_F(CursorTest, OverAnEmptyResultIsAtBothEnds) {
    smart_ptr<Cursor> cursor = Open(Result());
    // The first cursor is still open here; it was opened with lock option 1, so it holds no lock
    // that could stop the deletion.
    t->DeleteRecords(nullptr);
    cursor = Open(Result());
    // With no row to stand on, the cursor is before the first and past the last at once, and each
    // move returns false without throwing.
    EXPECT_TRUE(cursor->IsEOF());
    EXPECT_TRUE(cursor->IsBOF());
    EXPECT_FALSE(cursor->First());
    EXPECT_FALSE(cursor->Next());
    EXPECT_FALSE(cursor->Last());
    EXPECT_TRUE(cursor->IsBOF());
}

TEST_F(CursorTest, PutPositionGoesToARowOrToNone) {
    smart_ptr<Cursor> cursor = Open(Result({3, 1, 2}));
    // Position 0 is the place before the first row: the cursor goes there, but the answer is false
    // because it stands on no row.
    EXPECT_FALSE(cursor->put_Position(0));
    EXPECT_TRUE(cursor->IsBOF());
    // Positions count through the selection, not the RecIDs: position 2 of {3, 1, 2} is RecID 1
    // with the value 10, and the next is RecID 2 with 20.
    EXPECT_TRUE(cursor->put_Position(2));
    EXPECT_EQ(cursor->get_Position(), 2u);
    EXPECT_FALSE(cursor->IsBOF());
    EXPECT_EQ(Value(*cursor), 10);
    EXPECT_TRUE(cursor->Next());
    EXPECT_EQ(Value(*cursor), 20);
    // A position that is not there leaves the cursor on its row.
    EXPECT_FALSE(cursor->put_Position(4));
    EXPECT_FALSE(cursor->IsBOF());
    EXPECT_EQ(Value(*cursor), 20);
    // The refused move to 4 left the cursor on row 3, the last one, so there is no next row.
    EXPECT_FALSE(cursor->Next());

    // Over a stored table the position is the RecID.
    smart_ptr<Cursor> plain = Open(t);
    EXPECT_TRUE(plain->put_Position(3));
    EXPECT_EQ(Value(*plain), 30);
    EXPECT_FALSE(plain->put_Position(9));
}

TEST_F(CursorTest, AnswersAsATableButNotAsAStoredOne) {
    smart_ptr<Cursor> cursor = Open(Result());
    I_Unknown* unknown = static_cast<I_Table*>(cursor.get());
    // An interface that the cursor does not offer is answered with null, so callers can tell a
    // cursor from a stored table by asking for I_TableEx.
    EXPECT_EQ(unknown->QueryInterface(I_TableEx::kIID), nullptr);
    EXPECT_EQ(unknown->QueryInterface(I_Table::kIID), static_cast<I_Table*>(cursor.get()));
    EXPECT_EQ(unknown->QueryInterface(I_Cursor::kIID), static_cast<I_Cursor*>(cursor.get()));
    EXPECT_NE(unknown->QueryInterface(I_ForeignPlugin::kIID), nullptr);
    EXPECT_TRUE(cursor->get_IsTemporary());
    EXPECT_FALSE(cursor->get_IsSystem());
    EXPECT_EQ(cursor->get_Database().get(), db.get());
    EXPECT_EQ(cursor->get_FieldCount(), 1);
    EXPECT_EQ(cursor->get_RecordCount(), 3u);
    // No structure changes through a cursor.
    EXPECT_EQ(cursor->AddField(String("m"), kTypeLong, kFieldNullable, nullptr), nullptr);
    EXPECT_EQ(t->get_FieldCount(), 1);
}

TEST_F(CursorTest, RegistersWithItsDatabaseUnderTheLowestFreeId) {
    smart_ptr<Cursor> first = Open(Result());
    smart_ptr<Cursor> second = Open(Result());
    EXPECT_EQ(first->get_CursorId(), 1);
    EXPECT_EQ(second->get_CursorId(), 2);
    EXPECT_EQ(ex->get_CursorCount(), 2u);
    EXPECT_EQ(ex->get_Cursor(1), static_cast<I_Cursor*>(first.get()));

    // Id 2 is still in use at this point, so the next cursor gets 1 and not 3: the lowest free id
    // counts, not the highest one used.
    first->Close();  // unlisted and its id free at once
    EXPECT_EQ(ex->get_CursorCount(), 1u);
    EXPECT_EQ(first->get_Database(), nullptr);
    // A closed cursor has no rows to move over, and says so.
    for (const auto& move :
         {+[](Cursor& c) { c.First(); }, +[](Cursor& c) { c.Next(); }, +[](Cursor& c) { c.put_Position(1); }}) {
        try {
            // The unary plus in the list turns the three lambdas into plain function pointers of
            // one type, which the list needs because each lambda has a type of its own.
            move(*first);
            ADD_FAILURE() << "a closed cursor moved";
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), 0x56502u);
        }
    }
    // This cursor is a temporary that goes at the end of the statement, so id 1 is free again for
    // the last check below.
    EXPECT_EQ(Open(Result())->get_CursorId(), 1);
    first = nullptr;
    second = nullptr;
    EXPECT_EQ(ex->get_CursorCount(), 0u);
    EXPECT_EQ(ex->TakeCursorId(), 1);
}

TEST_F(CursorTest, ReadOnlyCursorRefusesEveryChange) {
    // A first option of 1 turns the exclusive lock option into the read-only one.
    smart_ptr<Cursor> cursor = Open(Result(), 1, 3);
    // The lock taken is a shared one although the lock option was 3, so such a cursor can stand
    // beside other readers.
    EXPECT_TRUE(cursor->get_IsReadOnly());
    EXPECT_EQ(t->get_LockMode(1), LockMode::kShared);
    const std::function<void()> writes[] = {
        [&] { cursor->AddRecord(); },
        [&] { cursor->UpdateRecord(0); },
        [&] { cursor->DeleteRecord(0); },
        [&] { cursor->UpdateRecords(nullptr); },
        [&] { cursor->DeleteRecords(nullptr); },
    };
    // A write that passes lands in ADD_FAILURE; an exception of another type is not caught here
    // and fails the test as well.
    for (const auto& write : writes) {
        try {
            write();
            ADD_FAILURE() << "a write passed";
        } catch (const xCursorError& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), err::kCursorReadOnly);
            EXPECT_EQ(std::u16string(failure.get_Text(1)), u"1");
        }
    }
    EXPECT_EQ(t->get_RecordCount(), 3u);
    // Flush is not a change, so it must go through without throwing.
    cursor->Flush();
}

TEST_F(CursorTest, WritableCursorChangesTheStoredRows) {
    smart_ptr<Cursor> cursor = Open(Result());
    ASSERT_TRUE(cursor->put_Position(2));
    // The value is written on row 2, whose record holds 20, and UpdateRecord(0) stores it in the
    // record the cursor stands on.
    cursor->get_Field(String("n"))->get_ValueForChange(kKeepOldValue)->put_Long(25);
    cursor->UpdateRecord(0);
    cursor->get_Field(String("n"))->get_ValueForChange(kKeepOldValue)->put_Long(40);
    const RecID added = cursor->AddRecord();
    EXPECT_EQ(added, 4u);
    EXPECT_EQ(t->get_LockMode(added), LockMode::kFree);  // lock option 1 takes no locks
    // Row 1 is the record with 10. With 20 changed to 25 and 40 added, its deletion leaves 25, 30
    // and 40.
    ASSERT_TRUE(cursor->put_Position(1));
    cursor->DeleteRecord(0);

    cursor = nullptr;
    db->Close();
    db->Open();
    // The table is fetched anew after the reopen so that the rows come from what was stored. Value
    // looks up its field by name, so the old member n plays no part.
    t = query_interface<I_TableEx>(db->get_Table(String("t")));
    std::vector<i32> stored;
    for (bool on = t->FirstRecord(); on; on = t->NextRecord()) stored.push_back(Value(*t));
    EXPECT_EQ(stored, (std::vector<i32>{25, 30, 40}));
}

TEST_F(CursorTest, LockingCursorsMeetOnlyOnCommonRows) {
    smart_ptr<Cursor> holder = Open(Result({1, 2}), 2, 3);
    EXPECT_FALSE(holder->get_IsReadOnly());
    EXPECT_EQ(t->get_LockMode(1), LockMode::kExclusive);
    EXPECT_EQ(t->get_LockMode(3), LockMode::kFree);

    try {
        // Both cursors want record 2: the first holds 1 and 2 exclusively, the second asks for 2
        // and 3. The error names the record and its table.
        Open(Result({2, 3}), 2, 3);
        ADD_FAILURE() << "a conflicting cursor was made";
    } catch (const xTableError& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), kor::err::kRecordLocked);
        EXPECT_EQ(std::u16string(failure.get_Text(1)), u"2");
        EXPECT_EQ(String(failure.get_Text(2)), String("t"));
    }
    // The failed cursor left no registration, id or lock behind.
    EXPECT_EQ(ex->get_CursorCount(), 1u);
    EXPECT_EQ(t->get_LockMode(3), LockMode::kFree);
    EXPECT_EQ(CodeOf([&] { Open(Result({1}), 2, 2); }), kor::err::kRecordLocked);

    smart_ptr<Cursor> other = Open(Result({3}), 2, 3);
    // Id 2 is given out again, so the two failed attempts above did not keep it.
    EXPECT_EQ(other->get_CursorId(), 2);
    other = nullptr;
    holder = nullptr;
    EXPECT_EQ(t->get_LockMode(1), LockMode::kFree);
    // The temporary gives its exclusive locks back at the end of the statement, otherwise the
    // shared locks below could not be taken.
    EXPECT_NE(Open(Result({2, 3}), 2, 3), nullptr);

    // Shared locks stand beside each other.
    smart_ptr<Cursor> reader = Open(Result(), 2, 2);
    EXPECT_NE(Open(Result(), 2, 2), nullptr);
}

TEST_F(CursorTest, EveryWayOutGivesBackTheLocks) {
    struct Case {
        const char* what;
        std::function<void(smart_ptr<Cursor>&)> leave;
    } cases[] = {
        {"close", [](smart_ptr<Cursor>& c) { c->Close(); }},
        {"release", [](smart_ptr<Cursor>& c) { c = nullptr; }},
        {"set sql", [](smart_ptr<Cursor>& c) { c->SetSql(String("commit")); }},
        {"rebind", [&](smart_ptr<Cursor>& c) { c->put_Table(smart_ptr<I_Table>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<Cursor> cursor = Open(Result({1}), 2, 3);
        cursor->get_Field(String("n"))->get_ValueForChange(kKeepOldValue)->put_Long(50);
        const RecID added = cursor->AddRecord();
        // A record added through a locking cursor is locked like the selected ones, so each way
        // out has two records to release.
        EXPECT_EQ(t->get_LockMode(added), LockMode::kExclusive);
        c.leave(cursor);
        EXPECT_EQ(t->get_LockMode(1), LockMode::kFree);
        EXPECT_EQ(t->get_LockMode(added), LockMode::kFree);
    }
}

TEST_F(CursorTest, RebindingLocksTheNewRows) {
    smart_ptr<Cursor> cursor = Open(Result({1}), 2, 3);
    cursor->put_Table(Result({2, 3}));
    EXPECT_EQ(t->get_LockMode(1), LockMode::kFree);
    EXPECT_EQ(t->get_LockMode(3), LockMode::kExclusive);
    EXPECT_EQ(cursor->get_RecordCount(), 2u);
    // The cursor passed in is refused as a table, which leaves this one without any. Moving it
    // returns false, whereas a closed cursor throws.
    cursor->put_Table(smart_ptr<I_Table>(Open(Result()).get()));  // another cursor is no stored table
    EXPECT_EQ(cursor->get_Table(), nullptr);
    EXPECT_FALSE(cursor->First());
}

TEST_F(CursorTest, LockingCursorNeedsAnIdOfFifteenBits) {
    // This uses up the ids 1 to 32767, so the next one is 0x8000, the first that needs sixteen
    // bits.
    for (int i = 0; i < 0x7FFF; ++i) ex->TakeCursorId();
    EXPECT_EQ(CodeOf([&] { Open(Result(), 2, 3); }), 0x53502u);
    EXPECT_EQ(CodeOf([&] { Open(Result(), 2, 2); }), 0x53502u);
    smart_ptr<Cursor> plain = Open(Result(), 2, 1);
    // Both failed cursors gave 0x8000 back, and a cursor without locks may carry it.
    EXPECT_EQ(plain->get_CursorId(), 0x8000);
}

TEST_F(CursorTest, ClosingKeepsAStoredResultTableAndItsRows) {
    // The cursor reads t itself, not a selection over it, so closing must not take the table out
    // of its database.
    smart_ptr<Cursor> cursor = Open(t);
    cursor->Close();
    EXPECT_EQ(t->get_Database().get(), db.get());
    EXPECT_EQ(t->get_RecordCount(), 3u);
    AddRow(40);
    EXPECT_EQ(t->get_RecordCount(), 4u);
    db->Close();
    db->Open();
    EXPECT_EQ(db->get_Table(String("t"))->get_RecordCount(), 4u);
}

TEST_F(CursorTest, ClosingDropsTheTablesMadeForTheQueryOnly) {
    const smart_ptr<I_Table> derived = db->CreateTable(String(), kTableDerived, kStorageRAM, kTableStorageSeparate);
    const smart_ptr<I_Table> other =
        db->CreateTable(String("u"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    smart_ptr<Cursor> cursor = Open(Result());
    cursor->AddSourceTable(derived);
    cursor->AddSourceTable(other);
    // The selection below the cursor keeps t busy, which is checked before Close so that the later
    // change has a meaning.
    EXPECT_TRUE(t->get_IsBusy());
    cursor->Close();
    // The derived table loses its database while the persistent one stays, although both were
    // added as sources in the same way.
    EXPECT_EQ(derived->get_Database(), nullptr);
    EXPECT_EQ(other->get_Database().get(), db.get());
    EXPECT_FALSE(t->get_IsBusy());  // the selection over t let go of it
    EXPECT_NO_THROW(db->DropTable(smart_ptr<I_Table>(t.get())));
}

TEST_F(CursorTest, DatabaseCloseDetachesItsCursors) {
    smart_ptr<Cursor> cursor = Open(Result(), 2, 3);
    db->Close();
    EXPECT_EQ(cursor->get_Database(), nullptr);
    EXPECT_EQ(cursor->get_Table(), nullptr);
    // The detached cursor still answers questions; without a table it reports that it is at the
    // end.
    EXPECT_TRUE(cursor->IsEOF());
    cursor = nullptr;  // touches neither the database nor its ids
    db->Open();
    EXPECT_EQ(db->get_Table(String("t"))->get_RecordCount(), 3u);
    EXPECT_EQ(ex->get_CursorCount(), 0u);
}

TEST_F(CursorTest, SelectionIsACopyWhileThereIsNoSubCursor) {
    smart_ptr<Cursor> cursor = Open(Result({3, 1}));
    smart_ptr<ArraySet> selection = cursor->get_Selection();
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->items(), (std::vector<RecID>{3, 1}));
    EXPECT_EQ(Open(t)->get_Selection(), nullptr);
    // Once a cursor has a subcursor its own selection no longer describes the rows, and null is
    // returned instead.
    cursor->AddSubCursor(Open(Result()));
    EXPECT_EQ(cursor->get_Selection(), nullptr);
}

TEST_F(CursorTest, SetSqlKeepsTheFirstStatementAndTheId) {
    smart_ptr<Cursor> cursor = Open(Result());
    EXPECT_EQ(cursor->SetSql(String("commit; rollback")), 0u);
    EXPECT_NE(cursor->get_Statement(), nullptr);
    // The new statement replaces the result, which also ends the hold on t, while the cursor keeps
    // its registration.
    EXPECT_EQ(cursor->get_Table(), nullptr);
    EXPECT_EQ(cursor->get_CursorId(), 1);
    EXPECT_FALSE(t->get_IsBusy());

    // A text that fails to parse clears the earlier statement too, so the cursor does not go on
    // with the old one.
    EXPECT_EQ(CodeOf([&] { cursor->SetSql(String("commit commit")); }), err::kSyntaxError);
    EXPECT_EQ(cursor->get_Statement(), nullptr);
    EXPECT_FALSE(cursor->First());
    EXPECT_EQ(cursor->get_CursorId(), 1);
}

// A cursor whose rows cannot be built once `failing` is set.
class FailingRebuild final : public Cursor {
public:
    explicit FailingRebuild(I_SqlDatabaseEx* database) : Cursor(database, 1, 1, 2) {}
    void Rebuild() override {
        // Counted before the throw, so a failed attempt is included and the test can tell a new
        // attempt from a remembered error.
        ++rebuilds;
        if (failing) throw xTableError(kor::err::kRecordLocked);
    }
    bool failing = false;
    int rebuilds = 0;
};

TEST_F(CursorTest, RequeryKeepsItsFirstFailure) {
    smart_ptr<FailingRebuild> cursor = make_counted<FailingRebuild>(ex.get());
    EXPECT_EQ(cursor->Requery(), 0u);
    cursor->failing = true;
    EXPECT_EQ(cursor->Requery(), kor::err::kRecordLocked);
    cursor->failing = false;
    // The cause is gone, yet the stored code comes back without another Rebuild: the count stays
    // at 2, one success and one failure.
    EXPECT_EQ(cursor->Requery(), kor::err::kRecordLocked);
    EXPECT_EQ(cursor->get_ErrorCode(), kor::err::kRecordLocked);
    EXPECT_EQ(cursor->rebuilds, 2);
    // A new statement clears the remembered error, so Requery succeeds again.
    cursor->SetSql(String("commit"));
    EXPECT_EQ(cursor->Requery(), 0u);
}

}  // namespace
}  // namespace kor::ksql
