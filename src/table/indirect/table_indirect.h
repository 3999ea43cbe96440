#pragma once

#include <vector>

#include "index/sort/sort_order.h"
#include "kor/enode.h"
#include "table/indirect/result_read_ahead.h"
#include "table/record_watcher.h"
#include "table/selection_storage.h"
#include "table/table.h"

namespace kor {

// A table whose records are a selection of another table's records, the original table: the
// result table of a query. Its storage is a selection storage that holds the original's
// RecIDs in result order; its current RecID is always one of them. Its columns are mirrors
// of the original's fields, which read the original's stored values, or computed columns.
// Writes go through the original table with all its checks, and the selection follows.
//
// Every record number it takes is a 1-based position in the result, 0 the current record;
// the sets of `DeleteRecords` and of the set locks hold RecIDs of the original.
//
// Records that leave the original, by whatever road, leave the result before its next move, look
// or write: a row that took a deleted one's place is where the result then stands.
//
// Ownership: the original table is borrowed and marked busy while this table lives in its
// database; the columns belong to this table's record buffer.
class Table_Indirect final : public Table, private RecordWatcher {
public:
    // `storageKind` is a selection storage kind: kTableStorageArraySet keeps the result's
    // order, kTableStorageBitSet has none and its positional operations find no record. A
    // join result as the original is refused with 0x0A000.
    static smart_ptr<Table_Indirect> Make(smart_ptr<I_TableEx> original, const String& name, i32 id,
                                          ETableStorageKind storageKind, smart_ptr<SortOrder> sortOrder);

    // I_Table
    const String& get_Name() const override;
    bool get_IsTemporary() const override;
    u32 get_PhysicalRecordCount() const override;
    smart_ptr<I_Field> AddField(const String& name, VALUE_TYPE type, u16 attributes,
                                const smart_ptr<I_PropertyContainer>& properties) override;
    // Drops the original's field that the column mirrors; a computed column only leaves
    // the result.
    void DropField(const smart_ptr<I_Field>& field) override;
    // Changes nothing and answers `field`.
    smart_ptr<I_Field> ChangeFieldType(const smart_ptr<I_Field>& field, VALUE_TYPE type, u16 attributes,
                                       const smart_ptr<I_PropertyContainer>& properties) override;

    bool IsFirstRecord() const override;
    bool IsLastRecord() const override;
    RecID get_RecID() const override;
    void put_RecID(RecID position) override { put_RecID(position, nullptr); }
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;

    // Appends the new record to the result, whatever its order, and stands on it.
    RecID AddRecord() override;
    void UpdateRecord(RecID position) override;
    // The result then stands on the row that took the deleted one's place.
    void DeleteRecord(RecID position) override;
    // A set of positions; null for the whole result.
    void UpdateRecords(const smart_ptr<Set>& positions) override;
    // A set of the original's RecIDs; null for the whole result. The rows that stay keep
    // their order.
    void DeleteRecords(const smart_ptr<Set>& records) override;
    // Sorts the original's records of `selection` (null or empty: the result) and makes them
    // the result. An order without items sorts by every column, ascending.
    smart_ptr<ArraySet> Sort(const smart_ptr<Set>& selection, const SortOrder& order) override;
    using Table::Sort;
    // Makes the result its first `count` rows in the order that sorting it all by `order` gives,
    // the same rows in the same order, ties included; cheaper than the full sort when `count`
    // is a small part of the result. An order without items sorts by every column, ascending.
    void SortFirst(const SortOrder& order, u32 count);

    LockResult LockRecord(RecID rec, LockMode mode, u16 owner) override;
    bool UnlockRecord(RecID rec, u16 owner) override;
    LockMode get_LockMode(RecID rec) override;
    bool IsRecordWritable(RecID rec) override;
    smart_ptr<Set> FindLockedRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner) override;
    LockResult LockRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner, bool withSources) override;
    bool UnlockRecords(const smart_ptr<Set>& selection, u16 owner, bool withSources) override;

    // I_TableEx
    void DetachFromDatabase() override;
    bool FirstRecord(const smart_ptr<BitSet>&) override { return FirstRecord(); }
    bool LastRecord(const smart_ptr<BitSet>&) override { return LastRecord(); }
    bool NextRecord(const smart_ptr<BitSet>&) override { return NextRecord(); }
    bool PrevRecord(const smart_ptr<BitSet>&) override { return PrevRecord(); }
    // Loads every column, whatever `fields` says.
    void put_RecID(RecID position, const smart_ptr<BitSet>& fields) override;

    // Columns.
    // One mirror column for each user field of the original, in field order.
    void BuildColumns();
    // A mirror of `source`, named `alias` when one is given; null for a null source.
    smart_ptr<I_FieldEx> AddColumnLike(const smart_ptr<I_FieldEx>& source, const String& alias);
    void AddColumns(const smart_ptr<I_FieldEx>& source, const String& alias, u16 joinIndex);
    // A column for the field of each expression, under that field's name; answers the
    // number of expressions.
    u32 AddColumnsByName(const ArrayOfSmartPtrs<I_ENode>& fields);
    // A calculated column over the expression; an expression of no type adds nothing.
    void AddComputedColumn(const smart_ptr<I_ENode>& expression, const String& name);
    // Adds the field to the original table and answers a column that mirrors it.
    smart_ptr<I_FieldEx> CreateColumn(const String& name, VALUE_TYPE type, u16 attributes,
                                      const smart_ptr<I_PropertyContainer>& properties);
    void RemoveLastColumns(u32 count);
    // Whether the column shows a field of the original table; false for computed columns.
    bool IsOriginalField(const smart_ptr<I_FieldEx>& column) const;

    // Drops the original table from the open database when it is a derived table itself, the
    // temporary join result under a query; otherwise does nothing.
    void DropTemporaryOriginal();
    // The table whose records the result selects; null once it is gone.
    I_TableEx* get_Original() const { return mOriginal; }
    void put_SortOrder(smart_ptr<SortOrder> order) { mSortOrder = std::move(order); }

    // Selection and position.
    // The records of the original for which `condition` holds; all of them without one.
    void AttachSelection(const smart_ptr<I_ENode>& condition);
    void EvaluateCondition();
    // A copy of the result; null for a selection without order.
    smart_ptr<ArraySet> get_Selection() const;
    // The storage that holds the selection, of the kind the table was made with.
    TableStorage_Indirect& get_SelectionStorage() const noexcept { return *mSelection; }
    bool get_SelectsByBits() const noexcept { return mSelectsByBits; }
    // The cursor whose record locks the result holds: the writes through the result go for it,
    // and the records it holds are its to write.
    void put_LockOwner(u16 owner) noexcept { mLockOwner = owner; }
    // From then on every write refuses with 0x51503, as a read-only table's does.
    void MakeReadOnly() noexcept {
        if (mSelection) mSelection->put_IsReadOnly(true);
    }
    // Before the table shows the rows of another run: it stands on no row, holds nothing read
    // ahead, no column change and no deletion of the original that it has not yet looked at.
    void ForgetRows();
    bool GoToPosition(u32 position);
    u32 get_Position() const;
    // The current row has left the original table: it leaves the result too, and the table
    // stands on the row that took its place. A lock owner other than 0 gives up its lock.
    void OnCurrentRecordDeleted(u16 lockOwner);
    // The rows whose records left the original since the last look leave the result; it stands
    // on its row, or on the one that took its place, the last when none did. Answers where
    // `position`, a position of the result before, now is: the row there or the one that took
    // its place, one past the last for a position past the end or when no row followed.
    // Every step of a walk asks, and seldom finds any: the asking costs no call.
    u32 DropDeletedRows(u32 position) { return HasDeletedRows() ? DropGoneRows(position) : position; }
    void UpdateAllRecords();
    void DeleteAllRecords();

    // DISTINCT, ORDER BY and LIMIT.
    // Setting it keeps one row of each group of rows equal in every column, the first in the
    // distinct order, and leaves the result in that order.
    void put_Distinct(bool distinct);
    void ApplyDistinct();
    // Every column: the order's items first, then the indexed columns, then the others.
    smart_ptr<SortOrder> BuildDistinctSortOrder();
    void AddOrderItemsToSortOrder(SortOrder& order);
    void AddColumnsToSortOrder(SortOrder& order, bool indexed);
    // The DISTINCT pass has sorted the result already.
    bool get_IsSortedByDistinct() const { return mSortedByDistinct; }
    // Keeps the rows `offset` + 1 to `offset` + `count`, fewer when the result ends earlier,
    // none when it ends before them; then stands on the first row.
    void ApplyLimit(u32 count, u32 offset);

private:
    Table_Indirect(I_TableEx* original, const String& name, i32 id, smart_ptr<SortOrder> sortOrder);
    ~Table_Indirect() override;

    // RecordWatcher: what the original tells is kept until the next look.
    void OnRecordDeleted(RecID rec) override;
    void OnAllRecordsDeleted() override;
    void OnWatchedTableGone() override { mWatched = nullptr; }
    void StopWatching() noexcept;
    bool HasDeletedRows() const noexcept { return mAllDeleted || !mDeleted.empty(); }
    u32 DropGoneRows(u32 position);
    // The records this table deletes itself, which it takes out of its selection as it goes.
    struct OwnDeletion {
        RecID rec = 0;
        const BitSet* records = nullptr;
        bool all = false;
    };

    // Throws when the original table is gone.
    I_TableEx& Original() const;
    // `order` with each item naming the column it sorts by, for the original to sort with.
    smart_ptr<SortOrder> OriginalSortOrder(const SortOrder& order);
    void CheckWritable() const;
    [[noreturn]] void ThrowNoRecordAt(RecID position) const;
    // The original's RecID that a write of `position` (0: the current record) goes to.
    RecID RecordAt(RecID position);
    // Puts `rec` into the buffer and loads every column; false for 0.
    bool StandOn(RecID rec);
    smart_ptr<BitSet> RecordsOf(const Set& positions) const;
    enum class ColumnCopy {
        kAll,                // every stored column, into blank fields: an add
        kChangedOverRecord,  // the changed ones, over the stored values of one record
        kChanged,            // the changed ones, for a set of records
    };
    // The current values of the columns that are not computed go into the fields that own
    // their values.
    void CopyColumnsToOriginal(ColumnCopy copy, RecID rec);
    void UpdateOriginalRecords(const smart_ptr<BitSet>& records);
    void ClearOriginalChanges();
    void ClearColumnChanges();
    void FinishAddedRecord(RecID rec);
    void RefreshCalculatedColumns(RecID rec);
    void RemoveColumn(const smart_ptr<I_FieldEx>& column);
    // The result's RecIDs without those of `records`, in their order.
    void RemoveFromSelection(const BitSet& records);

    I_TableEx* mOriginal;  // borrowed; null once dropped
    smart_ptr<TableStorage_Indirect> mSelection;
    smart_ptr<I_ENode> mCondition;
    smart_ptr<SortOrder> mSortOrder;
    bool mDistinct = false;
    bool mSortedByDistinct = false;
    bool mSelectsByBits = false;
    ResultReadAhead mReadAhead;
    Table* mWatched = nullptr;  // the original while it tells of its deletions; borrowed
    std::vector<RecID> mDeleted;
    bool mAllDeleted = false;
    OwnDeletion mOwnDeletion;
    u16 mLockOwner = kNoLockOwner;
};

}  // namespace kor
