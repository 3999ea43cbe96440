#pragma once

#include <span>
#include <vector>

#include "expressions/environment/table_or_alias.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/base/arrays.h"
#include "kshared/base/unknown.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "storage/pages/lock_file.h"

namespace kor {

// The joined tables of a join storage, entry t describing tuple position t. Storages of
// consecutive join steps share one list, so that a step that appends its table extends the
// list of the rows it started from too.
using JoinTableList = ArrayOfSmartPtrs<TableOrAlias>;

// What every join storage knows: the joined tables and the tuple width, and the answers of a
// storage that keeps no files. The rows themselves are the concrete storage's.
class TableStorage_Join : public Unknown_Imp<I_TableStorage_Join> {
public:
    TableStorage_Join(const TableStorage_Join&) = delete;
    TableStorage_Join& operator=(const TableStorage_Join&) = delete;

    // Appends a table at the next tuple position.
    void AddTable(smart_ptr<TableOrAlias> table);
    void put_Tables(smart_ptr<JoinTableList> tables);
    const smart_ptr<JoinTableList>& get_Tables() const noexcept { return mTables; }
    // Entry `position` (1-based) of the table list.
    const smart_ptr<TableOrAlias>& get_TableAt(u32 position) const;
    // The table that the joins were given as the rows' base; the joins give none.
    const smart_ptr<I_Table>& get_Base() const noexcept { return mBase; }

    // I_Storage: the rows live in memory as long as the storage does, so it always exists and
    // is open, and the file steps have nothing to do.
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    // I_TableStorage
    bool get_IsSystem() const override { return false; }
    u32 get_TableKind() const override { return kTableDerived; }
    EStorageType get_StorageType() const override { return kStorageDefault; }
    smart_ptr<I_Table> get_Table() const override { return mBase; }
    smart_ptr<Lock_File> get_LockFile(bool) override { return nullptr; }
    smart_ptr<I_File> MakeFile(EFileKind, u16, EStorageType, bool, bool) override { return nullptr; }
    // Rows are never added by number.
    RecID GetFreeRecID() override { return 0; }

    // I_TableStorage_Join
    u32 get_Width() const final { return mWidth; }
    u32 IndexOfTable(const TableOrAlias* table) const override;

protected:
    // A new, empty table list with room for `width` entries.
    TableStorage_Join(smart_ptr<I_Table> base, u32 width);
    ~TableStorage_Join() override = default;

    smart_ptr<I_Table> mBase;
    u32 mWidth;
    smart_ptr<JoinTableList> mTables;
};

// The rows of a join, all in one flat array of RecIDs, row after row:
//
//   row r (1-based), table t (1-based): item (r - 1) * width + t - 1
//
// Positions are computed in 64 bits, so a join of many tables may hold more items than a
// RecID can count; the row count itself stays within a RecID. The array's order is the row
// order; the storage never sorts it.
//
// The current row is the storage's cursor: `ReadRow` reads it, and the moves answer the row
// they reach or 0 (leaving it where it was). Operations that rebuild the rows keep its number
// while it still names a row, and otherwise leave no current row; `ReorderRows` and
// `ApplySelection` stand on row 1. Every operation that rebuilds the rows completes the new
// array before it replaces the old one.
class TableStorage_Join_Array final : public TableStorage_Join {
public:
    static constexpr u32 kInitialRoom = 128;

    TableStorage_Join_Array(smart_ptr<I_Table> base, u32 width);
    // The rows of a further join step over `source`: one position wider, no rows, and the
    // source's table list object itself, so that the table added for the new position
    // reaches both.
    explicit TableStorage_Join_Array(const smart_ptr<TableStorage_Join_Array>& source);

    u32 get_RowCount() const noexcept { return static_cast<u32>(mItems.size() / mWidth); }
    // Keeps the first `count` rows; a count above the row count changes nothing.
    void ResizeRows(u32 count);
    // Appends a single RecID: a row of a storage of width 1.
    void AppendRecID(RecID rec);
    // Takes `items`, rows of `get_Width` RecIDs one after another, as its rows: how a join
    // that built its tuples in one pass hands them over without copying them.
    void PutTuples(std::vector<RecID> items);
    // Removes row `row`; answers the row to show next: `row` itself, which now numbers the
    // row that followed, or the new last row when the last one went. 0 removes nothing.
    u32 RemoveRow(u32 row);

    u32 FirstRow();
    u32 LastRow();
    u32 NextRow();
    u32 PrevRow();
    // 0 leaves no current row and answers 0.
    u32 GoToRow(u32 row);
    bool HasRow(u32 row) const noexcept { return row != 0 && row <= get_RowCount(); }
    // The RecIDs of row `row` into `buffer`, without moving the current row, each 0 when its
    // table no longer holds that record (deleted since the join).
    void ReadLiveRowAt(u32 row, RecID* buffer) const;
    u32 get_CurrentRow() const noexcept { return mCurrentRow; }
    // A new set of every row, sized by the row count.
    smart_ptr<BitSet> get_AllRows() const;

    // Keep rows `from` to `to`; `from` 0 drops every row.
    void KeepRowRange(u32 from, u32 to);
    // Keep the rows the set names, in the set's order (repeats repeat a row); an empty or
    // null set drops every row.
    void KeepRows(const smart_ptr<Set>& rows);
    // As `KeepRows`, with the rows listed in the wanted order.
    void RearrangeRows(const smart_ptr<ArraySet>& rows);
    // As `KeepRows`, then stands on row 1 when there is one.
    void ReorderRows(const smart_ptr<Set>& rows);
    // As `ReorderRows`; a null set drops every row.
    void ApplySelection(const smart_ptr<Set>& rows);
    // Keeps, in their order, the rows that `stays` answers true for, given a row's RecIDs, and
    // turns each of `places`, a row number before, into the count of rows kept before it.
    template <class Stays>
    void KeepRowsWhere(Stays stays, std::span<u32> places);

    // The RecIDs of table `table` (1-based) in the rows of the set, in its order, or in every
    // row: one entry per row, zeros and repeats included.
    smart_ptr<ArraySet> get_TableRecIDs(const smart_ptr<Set>& rows, u32 table) const;
    smart_ptr<ArraySet> get_TableColumn(u32 table) const;

    // I_Storage: four bytes for each RecID place of the room taken.
    u64 get_Size() const override { return u64{mItems.capacity()} * sizeof(RecID); }

    // I_TableStorage: records are rows.
    u32 get_RecordCount() const override { return get_RowCount(); }
    void Truncate(RecID last) override { ResizeRows(last); }
    u32 get_PhysicalRecordCount() const override { return get_RowCount(); }
    void AddRecord(RecID rec) override { AppendRecID(rec); }
    RecID RemoveRecord(RecID rec) override { return RemoveRow(rec); }
    RecID FirstRecord() override { return FirstRow(); }
    RecID LastRecord() override { return LastRow(); }
    RecID NextRecord() override { return NextRow(); }
    RecID PrevRecord() override { return PrevRow(); }
    RecID GoToRecord(RecID rec) override { return GoToRow(rec); }
    bool IsRecordExists(RecID rec) const override { return HasRow(rec); }
    smart_ptr<BitSet> SelectAllRecords() override { return get_AllRows(); }
    void KeepRange(u32 first, u32 last) override { KeepRowRange(first, last); }
    void KeepPositions(const smart_ptr<Set>& positions) override { KeepRows(positions); }

    // I_TableStorage_Join
    void AppendRow(RecID a, RecID b) override;
    void ReadRow(RecID* buffer) const override;
    void ReadLiveRow(RecID* buffer) const override;
    void AppendTuple(const RecID* buffer) override;
    void WriteRow(u32 row, const RecID* buffer) override;
    RecID get_Item(u32 row, u32 column) const override;

private:
    ~TableStorage_Join_Array() override = default;

    const RecID* RowAt(u32 row) const noexcept { return mItems.data() + u64{row - 1} * mWidth; }
    // Throws unless one more row fits in the count of a RecID.
    void CheckRoomForRow() const;
    void CheckRow(u32 row) const;
    void CheckTable(u32 table) const;
    // The rows the set names, in its order, as a new array; throws on a number that is no row
    // before anything changes.
    std::vector<RecID> CopyRows(const Set& rows) const;
    // Makes `items` the rows; the current row stays while it still names a row.
    void ReplaceRows(std::vector<RecID> items);
    void StandOnFirstRow() noexcept { mCurrentRow = mItems.empty() ? 0 : 1; }

    std::vector<RecID> mItems;
    u32 mCurrentRow = 0;  // 1-based; 0 for none
};

template <class Stays>
void TableStorage_Join_Array::KeepRowsWhere(Stays stays, std::span<u32> places) {
    std::vector<RecID> kept;
    kept.reserve(mItems.size());
    std::vector<u32> before(places.size(), 0);
    const u32 count = get_RowCount();
    for (u32 row = 1; row <= count; ++row) {
        const RecID* items = RowAt(row);
        if (!stays(items)) continue;
        for (size_t i = 0; i < places.size(); ++i)
            if (row < places[i]) ++before[i];
        kept.insert(kept.end(), items, items + mWidth);
    }
    std::copy(before.begin(), before.end(), places.begin());
    ReplaceRows(std::move(kept));
}

// The items of `source` at the 1-based places of `positions`, in the order of `positions`:
// how a sorted selection over a join keeps the first of each run of equal keys. A `BitSet`
// naming every place answers `source` itself; no positions answer `source` emptied.
smart_ptr<ArraySet> RemapRecordSet(const smart_ptr<ArraySet>& source, const smart_ptr<Set>& positions);

}  // namespace kor
