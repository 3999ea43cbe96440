#pragma once

#include <memory>
#include <vector>

#include "kor/enode.h"
#include "search/join/join_rows.h"
#include "table/record_watcher.h"
#include "table/table.h"

namespace kor {

// The result of a join: a temporary table in memory whose records are the rows of a
// `TableStorage_Join_Array`, record r being row r. Its columns are made like the joined
// tables' fields, each reading the table at its join index (see `Record_Join`).
//
// Its structure and its records are fixed once the join has built them: fields are neither
// added nor dropped through it and adding a record answers 0. Deleting is refused, a single
// row as a set of them: a row stands for several records, none of which it may take away on
// its own, and a row that left the result while its records stayed would tell the caller of a
// deletion that never happened. Updating a row writes each changed column into the record
// that the row holds of the column's table, through that table with all its checks; a
// computed column takes no write.
//
// While it holds rows, each stored table it joins is busy, so that no one drops a table whose
// storage its columns read, and tells the result of each record that leaves it: a row holding
// a record that went leaves the rows at the next look (`DropDeletedRows`), as a deleted record
// leaves a selection of one table. A row that read the record as missing would show a
// combination that no longer exists, and once the slot is taken again, a record it never held. Derived tables under it
// go with the query that made them.
//
// It has no lock file: locking a row locks, in each joined table, the record the row holds
// for it. A call that meets a conflict takes back exactly the locks it took, and no others.
class Table_Join final : public Table {
public:
    // A table of the database for a join, of storage kind kTableStorageJoin; the bare kind,
    // which would have no record buffer, is refused with 0x0A000. It has no rows until
    // `put_Storage`.
    static smart_ptr<Table_Join> Make(I_DatabaseEx* database, const String& name, i32 id,
                                      ETableStorageKind storageKind);

    // The rows, null before `put_Storage` or when the storage given holds no join rows.
    const smart_ptr<TableStorage_Join_Array>& get_JoinStorage() const noexcept { return mRows; }
    // The rows holding a record that left its table since the last look leave the result; it
    // stands on its row, or on the one that took its place, the last when none did. Answers
    // where `position`, a row number before, now is: the row there or the one that took its
    // place, one past the last for a number past the end or when no row followed.
    u32 DropDeletedRows(u32 position);

    // I_Table
    // Answers null.
    smart_ptr<I_Field> AddField(const String& name, VALUE_TYPE type, u16 attributes,
                                const smart_ptr<I_PropertyContainer>& properties) override;
    void DropField(const smart_ptr<I_Field>&) override {}
    // Changes nothing and answers `field`.
    smart_ptr<I_Field> ChangeFieldType(const smart_ptr<I_Field>& field, VALUE_TYPE type, u16 attributes,
                                       const smart_ptr<I_PropertyContainer>& properties) override;

    // Each move and count first lets go of the rows whose records went.
    u32 get_RecordCount() const override;
    bool FirstRecord(const smart_ptr<BitSet>& fields) override;
    bool LastRecord(const smart_ptr<BitSet>& fields) override;
    bool NextRecord(const smart_ptr<BitSet>& fields) override;
    bool PrevRecord(const smart_ptr<BitSet>& fields) override;
    void put_RecID(RecID row, const smart_ptr<BitSet>& fields) override;
    using Table::FirstRecord;
    using Table::LastRecord;
    using Table::NextRecord;
    using Table::PrevRecord;
    using Table::put_RecID;

    void SetBlank(EChangeKind) override {}
    RecID AddRecord() override { return 0; }
    // Row `row`, 0 for the current one: the changed columns of each joined table go to that
    // table's record of the row, one table after another. A changed column of a table that the
    // row has no record of (the missing side of an outer join, or a record deleted since the
    // join) is refused with 0x70504, and one of a derived table, which keeps nothing written, or
    // a computed one with 0x0A000, before anything is written.
    void UpdateRecord(RecID row) override;
    // Refused with 0x0A000, as `DeleteRecords` is; the row and its records stay.
    void DeleteRecord(RecID row) override;
    // Each row of the set, null for every row, takes the changed columns' values.
    void UpdateRecords(const smart_ptr<Set>& selection) override;
    void DeleteRecords(const smart_ptr<Set>& selection) override;
    // Every row in the order's sort, whatever the selection.
    smart_ptr<ArraySet> Sort(const smart_ptr<Set>& selection, const SortOrder& order) override;
    using Table::Sort;

    // A row's lock is the locks of its records; RecID 0 in a row locks nothing of that table.
    LockResult LockRecord(RecID row, LockMode mode, u16 owner) override;
    bool UnlockRecord(RecID row, u16 owner) override;
    // The lock of the row's record in the first joined table that it has one of.
    LockMode get_LockMode(RecID row) override;
    bool IsRecordWritable(RecID) override { return false; }
    smart_ptr<Set> FindLockedRecords(const smart_ptr<Set>&, LockMode, u16) override { return nullptr; }
    // A null selection is every row. Consecutive rows that hold the same record of a table
    // lock it once. The calculated sources are not taken: the rows' records are.
    LockResult LockRecords(const smart_ptr<Set>& rows, LockMode mode, u16 owner, bool withSources) override;
    // Answers whether the last row handled unlocked; false when no row was.
    bool UnlockRecords(const smart_ptr<Set>& rows, u16 owner, bool withSources) override;

    // I_TableEx
    // Takes the rows; the record buffer reads them from now on.
    void put_Storage(const smart_ptr<I_TableStorage>& storage) override;
    void UpdateRecordRow(RecID rec) override;
    // The cursor whose record locks the rows hold: the writes through the rows go for it, and
    // the records it holds are its to write.
    void put_LockOwner(u16 owner) noexcept { mLockOwner = owner; }

private:
    Table_Join(I_DatabaseEx* database, const String& name, i32 id) : Table(database, name, id) {}
    ~Table_Join() override;

    // Marks the stored tables of the rows busy and hears of their deletions, or lets them go
    // again.
    void HoldSources();
    void ReleaseSources() noexcept;

    // What one joined table told of the records that left it since the last look.
    struct SourceWatch final : RecordWatcher {
        SourceWatch(Table* watched, const I_Table* entry) : table(watched), key(entry) {}
        void OnRecordDeleted(RecID rec) override { deleted.push_back(rec); }
        void OnAllRecordsDeleted() override {
            all = true;
            deleted.clear();
        }
        void OnWatchedTableGone() override { table = nullptr; }
        bool HasNews() const noexcept { return all || !deleted.empty(); }

        Table* table;        // borrowed; null once the table went
        const I_Table* key;  // the table as the entries of the rows name it
        std::vector<RecID> deleted;
        bool all = false;
    };

    // A lock this call took: the table position and the record.
    struct TakenLock {
        u32 table;
        RecID rec;
    };
    // Locks the records of the row in `row`, each of a table at its position, passing over 0
    // and, given the previous row, a record that row held at the same position. Each lock
    // taken is noted in `taken`; answers the first conflict.
    LockResult LockRowRecords(const RecID* row, const RecID* previous, LockMode mode, u16 owner,
                              std::vector<TakenLock>& taken);
    // Unlocks as `LockRowRecords` locks; answers the last unlock's result, false without one.
    bool UnlockRowRecords(const RecID* row, const RecID* previous, u16 owner);
    // Takes back the locks of `taken`, last first.
    void ReleaseTaken(const std::vector<TakenLock>& taken, LockMode mode, u16 owner);
    // Reads each row of the set in its order, or every row for null, passing over rows that do
    // not exist, and calls `visit(row, previous)` with its RecIDs and those of the row read
    // before it (null for the first). Stops when `visit` answers false.
    template <class Visit>
    void ForEachRow(const smart_ptr<Set>& rows, Visit visit);
    I_Table& SourceTable(u32 position) const;
    // The changed columns that stand for a stored field, by the position of their table.
    std::vector<std::vector<smart_ptr<I_FieldEx>>> ChangedColumns();
    // Writes `changed` into the records of the row in `row`; throws before writing when a
    // table with a changed column has no record there.
    void WriteRow(RecID row, const RecID* recs, const std::vector<std::vector<smart_ptr<I_FieldEx>>>& changed);

    smart_ptr<TableStorage_Join_Array> mRows;
    std::vector<smart_ptr<I_TableEx>> mHeld;  // the tables marked busy
    std::vector<std::unique_ptr<SourceWatch>> mWatches;
    u16 mLockOwner = kNoLockOwner;
};

// A join table of `database` holding `rows`, under the first free name of "tmp_table_" and the
// number of the next temporary table; it has no columns yet.
smart_ptr<Table_Join> CreateJoinTable(I_DatabaseEx& database, const smart_ptr<TableStorage_Join_Array>& rows);
// A column of the join table that shows `field` of the joined table at tuple position
// `joinIndex`; a row without a record of that table reads NULL there when `nullable`.
smart_ptr<I_FieldEx> AddJoinColumn(I_Table& joinTable, const smart_ptr<I_FieldEx>& field, u16 joinIndex, bool nullable);
// A computed column of the join table named `name`: `expression` over the joined tables'
// fields, worked out whenever a row is read, each column leaf at the record that the row holds
// of its own table (NULL where it holds none). So it follows the records as they are stored
// now, like the columns beside it. The expression is shared, not copied: it must read nothing
// but the row and constants. Answers null for an expression of no type.
smart_ptr<I_FieldEx> AddJoinComputedColumn(Table_Join& joinTable, const smart_ptr<I_ENode>& expression,
                                           const String& name);

}  // namespace kor
