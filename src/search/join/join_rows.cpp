/*
 * Keeps the rows of a join as one flat array of RecIDs, with a cursor, reads and rebuilds over it.
 * Rows come in through the append calls or whole through `PutTuples`. Operations that select or
 * reorder rows build a second array first and hand it to `ReplaceRows`, which also settles the
 * cursor, so a bad row number throws with the old rows intact; `ResizeRows` and `RemoveRow` work
 * in place. The table list may be shared with the storage of another join step, so its length can
 * differ from the row width.
 */
#include "search/join/join_rows.h"

#include <algorithm>
#include <limits>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

constexpr u32 kMaxRows = std::numeric_limits<RecID>::max();

[[noreturn]] void ThrowBadArgument(const char* what) { throw xInternalError(err::kInvalidParameter, what); }

// Calls `f` with every item of `set` in the set's order: a bit set ascending, an array set as
// listed.
template <class F>
void ForEachItem(const Set& set, F f) {
    if (const auto* bits = dynamic_cast<const BitSet*>(&set)) {
        bits->ForEach_1_Bit(f);
        return;
    }
    if (const auto* array = dynamic_cast<const ArraySet*>(&set)) {
        for (const RecID item : *array) f(item);
        return;
    }
    const smart_ptr<SetIterator> it = set.get_Iterator();
    for (bool on = it->First(); on; on = it->Next()) f(**it);
}

// Whether a set that names `count` distinct places out of `count` names all of them: only a
// bit set guarantees distinct members, and its members must all lie within `count`.
bool NamesEveryPlace(const Set& set, u32 count) {
    // With `count` 3 the set {1, 2, 3} passes and {1, 2, 4} fails on its last member. An array set
    // [1, 1, 2] has three items too but misses place 3, so array sets are turned down here and
    // take the copying way.
    const auto* bits = dynamic_cast<const BitSet*>(&set);
    if (bits == nullptr || bits->get_Count() != count) return false;
    u32 first = 0, last = 0;
    bits->get_NonZeroBounds(first, last);
    return last <= count;
}

// The width of the rows of a further join step over `source`.
u32 WidthAfter(const TableStorage_Join* source) {
    if (source == nullptr) ThrowBadArgument("A further join step without rows to start from");
    if (source->get_Width() == std::numeric_limits<u32>::max()) ThrowBadArgument("Too many joined tables");
    return source->get_Width() + 1;
}

}  // namespace

// ---- TableStorage_Join

TableStorage_Join::TableStorage_Join(smart_ptr<I_Table> base, u32 width)
    : mBase(std::move(base)), mWidth(width), mTables(new JoinTableList(width)) {
    // A width of 0 would make `get_RowCount` divide by zero.
    if (width == 0) ThrowBadArgument("Join rows of no table");
}

void TableStorage_Join::AddTable(smart_ptr<TableOrAlias> table) { mTables->AddItem(std::move(table)); }

void TableStorage_Join::put_Tables(smart_ptr<JoinTableList> tables) {
    if (!tables) ThrowBadArgument("Join rows without a table list");
    mTables = std::move(tables);
}

const smart_ptr<TableOrAlias>& TableStorage_Join::get_TableAt(u32 position) const {
    if (position == 0 || position > mTables->get_Count()) ThrowBadArgument("No joined table at that position");
    return mTables->get_Item(position);
}

u32 TableStorage_Join::IndexOfTable(const TableOrAlias* table) const { return mTables->FindIndex(table); }

// ---- TableStorage_Join_Array

TableStorage_Join_Array::TableStorage_Join_Array(smart_ptr<I_Table> base, u32 width)
    : TableStorage_Join(std::move(base), width) {
    mItems.reserve(kInitialRoom);
}

// A null `source` is refused by `WidthAfter`. The order in which the two arguments are worked out
// is open, so the first one tests for null itself.
TableStorage_Join_Array::TableStorage_Join_Array(const smart_ptr<TableStorage_Join_Array>& source)
    : TableStorage_Join(source ? source->get_Base() : nullptr, WidthAfter(source.get())) {
    mItems.reserve(kInitialRoom);
    mTables = source->get_Tables();
}

void TableStorage_Join_Array::CheckRoomForRow() const {
    // Compared as items, which spares a division on every append.
    if (mItems.size() >= u64{kMaxRows} * mWidth) ThrowBadArgument("Too many join rows");
}

void TableStorage_Join_Array::CheckRow(u32 row) const {
    if (!HasRow(row)) ThrowBadArgument("No join row of that number");
}

void TableStorage_Join_Array::CheckTable(u32 table) const {
    if (table == 0 || table > mWidth) ThrowBadArgument("No joined table at that position");
}

// Only shortens. A cursor on a row that is cut off is cleared, not moved to the new last row.
void TableStorage_Join_Array::ResizeRows(u32 count) {
    if (count >= get_RowCount()) return;
    mItems.resize(u64{count} * mWidth);
    if (mCurrentRow > count) mCurrentRow = 0;
}

void TableStorage_Join_Array::AppendRecID(RecID rec) {
    // A single RecID is a whole row only of a storage of width 1; any other width would lose
    // the row layout.
    if (mWidth != 1) throw xFeatureError(err::kFeatureNotSupported, "Add a record to join rows");
    AppendTuple(&rec);
}

void TableStorage_Join_Array::AppendRow(RecID a, RecID b) {
    if (mWidth != 2) ThrowBadArgument("A pair of RecIDs in join rows of another width");
    CheckRoomForRow();
    mItems.push_back(a);
    mItems.push_back(b);
}

// `buffer` holds `mWidth` RecIDs and must not point into `mItems`: the insertion may move the
// array while it is being read.
void TableStorage_Join_Array::AppendTuple(const RecID* buffer) {
    CheckRoomForRow();
    mItems.insert(mItems.end(), buffer, buffer + mWidth);
}

void TableStorage_Join_Array::ReadRow(RecID* buffer) const {
    if (!HasRow(mCurrentRow)) ThrowBadArgument("Join rows read without a current row");
    std::copy_n(RowAt(mCurrentRow), mWidth, buffer);
}

// Example: the row (5, 9) whose second table has lost record 9 is read as (5, 0), while the stored
// row stays (5, 9).
void TableStorage_Join_Array::ReadLiveRowAt(u32 row, RecID* buffer) const {
    CheckRow(row);
    std::copy_n(RowAt(row), mWidth, buffer);
    // The shared list may have grown past this width through a later step, or not be filled yet; a
    // position without an entry keeps its stored RecID.
    const u32 tables = std::min<u32>(mWidth, mTables ? mTables->get_Count() : 0);
    for (u32 t = 0; t < tables; ++t) {
        if (buffer[t] == 0) continue;
        const smart_ptr<TableOrAlias>& entry = mTables->get_Item(t + 1);
        if (entry && entry->table && !entry->table->IsRecordExists(buffer[t])) buffer[t] = 0;
    }
}

void TableStorage_Join_Array::ReadLiveRow(RecID* buffer) const {
    if (!HasRow(mCurrentRow)) ThrowBadArgument("Join rows read without a current row");
    ReadLiveRowAt(mCurrentRow, buffer);
}

void TableStorage_Join_Array::WriteRow(u32 row, const RecID* buffer) {
    CheckRow(row);
    std::copy_n(buffer, mWidth, mItems.begin() + u64{row - 1} * mWidth);
}

// Row and column count from 0 here, unlike the row numbers elsewhere: with width 3, row 1 and
// column 2 give item 5, the last of the second row.
RecID TableStorage_Join_Array::get_Item(u32 row, u32 column) const {
    if (row >= get_RowCount() || column >= mWidth) ThrowBadArgument("No join row item at that place");
    return mItems[u64{row} * mWidth + column];
}

// The cursor keeps its number, not its row: with the cursor on 3 of 5 rows, removing row 2 leaves
// it on 3, which was row 4. Removing row 5 of 5 answers 4, and removing the only row answers 0.
u32 TableStorage_Join_Array::RemoveRow(u32 row) {
    if (row == 0) return 0;
    CheckRow(row);
    const u32 count = get_RowCount();
    const auto first = mItems.begin() + u64{row - 1} * mWidth;
    mItems.erase(first, first + mWidth);
    if (mCurrentRow > count - 1) mCurrentRow = 0;
    return row == count ? count - 1 : row;
}

u32 TableStorage_Join_Array::FirstRow() {
    if (mItems.empty()) return 0;
    return mCurrentRow = 1;
}

u32 TableStorage_Join_Array::LastRow() {
    if (mItems.empty()) return 0;
    return mCurrentRow = get_RowCount();
}

// Without a current row there is no next one, so a walk starts with `FirstRow`. On the last row
// the answer is 0 and the cursor stays there.
u32 TableStorage_Join_Array::NextRow() {
    if (mCurrentRow == 0 || mCurrentRow >= get_RowCount()) return 0;
    return ++mCurrentRow;
}

u32 TableStorage_Join_Array::PrevRow() {
    if (mCurrentRow <= 1) return 0;
    return --mCurrentRow;
}

u32 TableStorage_Join_Array::GoToRow(u32 row) {
    if (row == 0) return mCurrentRow = 0;
    if (!HasRow(row)) return 0;
    return mCurrentRow = row;
}

smart_ptr<BitSet> TableStorage_Join_Array::get_AllRows() const {
    smart_ptr<BitSet> rows = new BitSet(get_RowCount());
    rows->SetAll();
    return rows;
}

// Appends to an array of its own, so the pointers from `RowAt` stay valid throughout and a throw
// leaves `mItems` as it was.
std::vector<RecID> TableStorage_Join_Array::CopyRows(const Set& rows) const {
    const u32 count = get_RowCount();
    // A bit set is checked before its room is taken; an array set's room is in proportion to
    // its own.
    if (const auto* bits = dynamic_cast<const BitSet*>(&rows)) {
        u32 first = 0, last = 0;
        bits->get_NonZeroBounds(first, last);
        if (last > count) ThrowBadArgument("No join row of that number");
    }
    std::vector<RecID> items;
    items.reserve(u64{rows.get_Count()} * mWidth);
    ForEachItem(rows, [&](RecID row) {
        if (row == 0 || row > count) ThrowBadArgument("No join row of that number");
        const RecID* from = RowAt(row);
        items.insert(items.end(), from, from + mWidth);
    });
    return items;
}

// With width 3, seven items are refused, as the last one would start a row without ending it.
void TableStorage_Join_Array::PutTuples(std::vector<RecID> items) {
    if (items.size() % mWidth != 0) ThrowBadArgument("Join rows of another width");
    if (items.size() / mWidth > kMaxRows) ThrowBadArgument("Too many join rows");
    ReplaceRows(std::move(items));
}

void TableStorage_Join_Array::ReplaceRows(std::vector<RecID> items) {
    mItems = std::move(items);
    if (mCurrentRow > get_RowCount()) mCurrentRow = 0;
}

void TableStorage_Join_Array::KeepRowRange(u32 from, u32 to) {
    if (from == 0) return ReplaceRows({});
    if (from > to) ThrowBadArgument("Join row range ends before it starts");
    // `from` is at least 1 and no larger than `to`, so this one test covers both ends. Rows 2 to 4
    // of width 3 are the nine items from index 3.
    CheckRow(to);
    const auto first = mItems.begin() + u64{from - 1} * mWidth;
    ReplaceRows(std::vector<RecID>(first, first + u64{to - from + 1} * mWidth));
}

void TableStorage_Join_Array::KeepRows(const smart_ptr<Set>& rows) {
    if (!rows || rows->get_IsEmpty()) return ReplaceRows({});
    if (NamesEveryPlace(*rows, get_RowCount())) return;
    ReplaceRows(CopyRows(*rows));
}

// An array set never passes `NamesEveryPlace`, so the rows are rebuilt in the listed order even
// when it names all of them.
void TableStorage_Join_Array::RearrangeRows(const smart_ptr<ArraySet>& rows) { KeepRows(rows); }

void TableStorage_Join_Array::ReorderRows(const smart_ptr<Set>& rows) {
    ReplaceRows(rows ? CopyRows(*rows) : std::vector<RecID>());
    StandOnFirstRow();
}

void TableStorage_Join_Array::ApplySelection(const smart_ptr<Set>& rows) {
    KeepRows(rows);
    StandOnFirstRow();
}

smart_ptr<ArraySet> TableStorage_Join_Array::get_TableRecIDs(const smart_ptr<Set>& rows, u32 table) const {
    CheckTable(table);
    const u32 count = get_RowCount();
    smart_ptr<ArraySet> recs = new ArraySet(rows ? rows->get_Count() : 0);
    // A null set gives an empty answer here, not the whole column; that is `get_TableColumn`.
    if (!rows) return recs;
    ForEachItem(*rows, [&](RecID row) {
        if (row == 0 || row > count) ThrowBadArgument("No join row of that number");
        recs->Append(RowAt(row)[table - 1]);
    });
    return recs;
}

smart_ptr<ArraySet> TableStorage_Join_Array::get_TableColumn(u32 table) const {
    CheckTable(table);
    const u32 count = get_RowCount();
    smart_ptr<ArraySet> recs = new ArraySet(count);
    for (u32 row = 1; row <= count; ++row) recs->Append(RowAt(row)[table - 1]);
    return recs;
}

// ---- RemapRecordSet

smart_ptr<ArraySet> RemapRecordSet(const smart_ptr<ArraySet>& source, const smart_ptr<Set>& positions) {
    if (!source) ThrowBadArgument("Remap of no record set");
    if (!positions || positions->get_IsEmpty()) {
        // Empties the caller's own set and hands the same object back. The answer is a new set
        // only when some of the places are picked out below.
        source->MakeEmpty();
        return source;
    }
    const u32 count = source->get_Count();
    if (NamesEveryPlace(*positions, count)) return source;
    // Example: the items [7, 7, 9] with the places {1, 3} give [7, 9].
    smart_ptr<ArraySet> kept = new ArraySet(positions->get_Count());
    ForEachItem(*positions, [&](RecID place) {
        if (place == 0 || place > count) ThrowBadArgument("No record at that place");
        kept->Append(source->get_Item(place));
    });
    return kept;
}

}  // namespace kor
