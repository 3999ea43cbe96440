/*
 * Presents the rows of a join as a table whose records are row numbers. `CreateJoinTable` has the
 * database make the table and puts the row storage in; that marks the source tables that are not
 * derived as busy and watches them for deletions. Counting and moving first drop the rows whose
 * records have gone since. Writes and locks pass through a row's RecIDs to the source tables.
 * Columns come from `AddJoinColumn`, or from `AddJoinComputedColumn`, which needs the storage to
 * be in place.
 */
#include "search/join/join_table.h"

#include <algorithm>

#include "fields/calculated/method_sql.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "fields/fld_storage.h"
#include "frame/error_codes.h"
#include "frame/expression_properties.h"
#include "frame/names/unique_names.h"
#include "frame/within_memory.h"
#include "index/sort/sort_order.h"
#include "index/sort/table_sorter.h"
#include "kor/database.h"
#include "kor/link.h"
#include "kshared/base/exception.h"
#include "kshared/props/property_container.h"
#include "kshared/text/text_services.h"
#include "table/record_buffer.h"
#include "text/values/string_to_value.h"

namespace kor {

namespace {

[[noreturn]] void Refuse(const char* what) { throw xFeatureError(err::kFeatureNotSupported, what); }

// The formula of a computed column of a join table. The record buffer hands it a row number;
// it puts the expression on that row's RecIDs, so that each column leaf reads the record of its
// own table, and evaluates it there.
class Method_JoinRow final : public Method_Imp {
public:
    // The width is asked of `mRows`, as `rows` has been moved from by then. This needs `mRows`
    // declared before `mRow`, since members are set up in the order of their declaration.
    Method_JoinRow(smart_ptr<I_ENode> expression, smart_ptr<TableStorage_Join_Array> rows)
        : Method_Imp(kMethodSql, nullptr),
          mExpression(std::move(expression)),
          mRows(std::move(rows)),
          mRow(mRows->get_Width()),
          mFields(new ArrayOfSmartPtrs<I_Field>(4)) {
        // The leaves borrow their fields; the cursor over the rows may outlive a field's table
        // keeping it.
        mExpression->CollectFields(mFields);
    }

    // The formula is the query's expression, bound already: there is no text to compile.
    void put_Text(const UChar*) override {}
    bool get_IsValid() override { return true; }
    bool Compile() override { return true; }
    void DropCompiled() override {}
    void CalculateValue(RecID row, const smart_ptr<I_Value>& value) override {
        if (!value) return;
        if (!mRows->HasRow(row)) {
            value->put_IsNull(true);
            return;
        }
        // Reads by row number and so leaves the rows' cursor where it is, which a walk such as
        // `ForEachRow` depends on. A record deleted since the join comes out as 0.
        mRows->ReadLiveRowAt(row, mRow.data());
        mExpression->PositionOnRow(mRow);
        StringToDateTimeValue(value, mExpression, 0);
    }
    bool RefersToField(const smart_ptr<I_Field>& field) const override { return mExpression->RefersToField(field); }

    using Method_Imp::put_Text;

private:
    ~Method_JoinRow() override = default;

    smart_ptr<I_ENode> mExpression;
    smart_ptr<TableStorage_Join_Array> mRows;
    std::vector<RecID> mRow;  // the row being worked out, sized once for the rows' width
    smart_ptr<ArrayOfSmartPtrs<I_Field>> mFields;
};

}  // namespace

smart_ptr<Table_Join> Table_Join::Make(I_DatabaseEx* database, const String& name, i32 id,
                                       ETableStorageKind storageKind) {
    // A table without a record buffer could not be read or moved on, so the bare kind is
    // refused rather than made.
    if (storageKind == kTableStorageJoinBare) Refuse("Join result table without a record buffer");
    if (storageKind != kTableStorageJoin) throw xInternalError(err::kInvalidParameter, "A join result of another kind");
    // Counted before its set-up, which hands the table to its record buffer.
    smart_ptr<Table_Join> table(new Table_Join(database, name, id));
    table->Init(kTableDerived, kStorageRAM, storageKind);
    return table;
}

// The source tables were given plain pointers to the watches, so these must be taken back before
// the members go.
Table_Join::~Table_Join() { ReleaseSources(); }

// The sources are read off the table list as it is now: a table added to the list later is neither
// held busy nor watched. A storage of another class leaves `mRows` null, which the methods below
// test for.
void Table_Join::put_Storage(const smart_ptr<I_TableStorage>& storage) {
    Table::put_Storage(storage);
    mRows = dynamic_cast<TableStorage_Join_Array*>(storage.get());
    if (auto* record = dynamic_cast<Record_Join*>(get_Record().get())) record->put_Table(mRows);
    ReleaseSources();
    HoldSources();
}

void Table_Join::HoldSources() {
    if (!mRows || !mRows->get_Tables()) return;
    for (const smart_ptr<TableOrAlias>& entry : *mRows->get_Tables()) {
        const smart_ptr<I_TableEx> table = entry ? query_interface<I_TableEx>(entry->table) : nullptr;
        if (!table) continue;
        const smart_ptr<I_TableStorage> storage = table->get_Storage();
        if (storage && storage->get_TableKind() == kTableDerived) continue;
        table->put_IsBusy(true);
        mHeld.push_back(table);
        auto* watched = dynamic_cast<Table*>(table.get());
        // One table under two aliases is marked busy twice, and released twice through `mHeld`,
        // but gets a single watch.
        const auto heard = [&](const std::unique_ptr<SourceWatch>& watch) { return watch->table == watched; };
        if (watched == nullptr || std::any_of(mWatches.begin(), mWatches.end(), heard)) continue;
        // The watch is a heap object of its own because the source table is given its address,
        // which must not change when `mWatches` grows. Its key is the pointer as the table list
        // has it, which `DropDeletedRows` compares.
        mWatches.push_back(std::make_unique<SourceWatch>(watched, entry->table.get()));
        watched->AddRecordWatcher(mWatches.back().get());
    }
}

void Table_Join::ReleaseSources() noexcept {
    for (const std::unique_ptr<SourceWatch>& watch : mWatches)
        if (watch->table != nullptr) watch->table->RemoveRecordWatcher(watch.get());
    mWatches.clear();
    for (const smart_ptr<I_TableEx>& table : mHeld) table->put_IsBusy(false);
    mHeld.clear();
}

// `position` is a row number the caller holds; the answer is its number after the drop. Example:
// of five rows, 2 and 4 go, with the current row 4 and `position` 5. Two kept rows come before
// either of them, so both become 3, the former row 5.
u32 Table_Join::DropDeletedRows(u32 position) {
    const auto news = [](const std::unique_ptr<SourceWatch>& watch) { return watch->HasNews(); };
    if (!mRows || std::none_of(mWatches.begin(), mWatches.end(), news)) return position;
    // For each tuple position, the records that left its table, or that all of them did.
    const u32 width = mRows->get_Width();
    std::vector<smart_ptr<BitSet>> goneAt(width);
    std::vector<char> allGoneAt(width, 0);
    for (const std::unique_ptr<SourceWatch>& watch : mWatches) {
        if (!watch->HasNews()) continue;
        smart_ptr<BitSet> gone;
        if (!watch->all) {
            const RecID highest = *std::max_element(watch->deleted.begin(), watch->deleted.end());
            gone = new BitSet(highest);
            for (const RecID rec : watch->deleted) gone->Append(rec);
        }
        const smart_ptr<JoinTableList>& entries = mRows->get_Tables();
        const u32 named = std::min<u32>(width, entries ? entries->get_Count() : 0);
        for (u32 t = 0; t < named; ++t) {
            const smart_ptr<TableOrAlias>& entry = entries->get_Item(t + 1);
            if (!entry || entry->table.get() != watch->key) continue;
            // A table listed under two aliases stands at two positions, and both get its
            // deletions.
            goneAt[t] = gone;
            allGoneAt[t] = watch->all ? 1 : 0;
        }
        watch->deleted.clear();
        watch->all = false;
    }
    const u32 oldCount = mRows->get_RowCount();
    const RecID current = get_RecID();
    u32 places[] = {current, position};
    mRows->KeepRowsWhere(
        [&](const RecID* row) {
            for (u32 t = 0; t < width; ++t) {
                // A 0 is no record, as on the empty side of an outer join, so it cannot have been
                // deleted, not even when all records left the table.
                if (row[t] == 0) continue;
                if (allGoneAt[t] != 0 || (goneAt[t] && goneAt[t]->Include(row[t]))) return false;
            }
            return true;
        },
        places);
    const u32 count = mRows->get_RowCount();
    if (count == oldCount) return position;
    // Calls the base class's form, since this class's own would begin with another drop. A current
    // row that went gives way to the next kept one, or else to the last: if only row 5 of 5 goes
    // while it is current, 4 + 1 is cut to 4.
    Table::put_RecID(count == 0 || current == 0 ? 0 : std::min(places[0] + 1, count), nullptr);
    if (position == 0) return 0;
    if (position > oldCount) return count + 1;
    return places[1] + 1;
}

u32 Table_Join::get_RecordCount() const {
    // A count sees the rows as they are.
    const_cast<Table_Join*>(this)->DropDeletedRows(0);
    return Table::get_RecordCount();
}

bool Table_Join::FirstRecord(const smart_ptr<BitSet>& fields) {
    // There is no position to carry over, hence the 0. The drop comes first so that the base class
    // moves among the rows that are left.
    DropDeletedRows(0);
    return Table::FirstRecord(fields);
}

bool Table_Join::LastRecord(const smart_ptr<BitSet>& fields) {
    DropDeletedRows(0);
    return Table::LastRecord(fields);
}

bool Table_Join::NextRecord(const smart_ptr<BitSet>& fields) {
    DropDeletedRows(0);
    return Table::NextRecord(fields);
}

bool Table_Join::PrevRecord(const smart_ptr<BitSet>& fields) {
    DropDeletedRows(0);
    return Table::PrevRecord(fields);
}

void Table_Join::put_RecID(RecID row, const smart_ptr<BitSet>& fields) {
    DropDeletedRows(0);
    Table::put_RecID(row, fields);
}

// ---- structure and writes

smart_ptr<I_Field> Table_Join::AddField(const String&, VALUE_TYPE, u16, const smart_ptr<I_PropertyContainer>&) {
    return nullptr;
}

smart_ptr<I_Field> Table_Join::ChangeFieldType(const smart_ptr<I_Field>& field, VALUE_TYPE, u16,
                                               const smart_ptr<I_PropertyContainer>&) {
    return field;
}

std::vector<std::vector<smart_ptr<I_FieldEx>>> Table_Join::ChangedColumns() {
    // Slot t holds the changed columns of joined table t, counted from 1, so two tables need three
    // slots and slot 0 stays empty.
    std::vector<std::vector<smart_ptr<I_FieldEx>>> changed(mRows ? mRows->get_Width() + 1 : 1);
    for (u16 p = 1, n = get_FieldCount(); p <= n; ++p) {
        const smart_ptr<I_FieldEx> column = get_FieldEx(p);
        if (!column) continue;
        // A computed value has no record to go to: dropping it quietly would report a write
        // that never happened. Such a column counts as changed by its formula's fields, so a
        // value given to it shows in its own change state.
        const bool method = column->get_IsMethod();
        if (method ? column->get_ChangeState() == kValueUnchanged : !column->get_IsChanged()) continue;
        const u32 table = column->get_JoinColumnIndex();
        // An index out of range has no table to write to. The refusal comes while collecting,
        // before `WriteRow` has written anything.
        if (method || table == 0 || table >= changed.size()) Refuse("Update record using join-table");
        changed[table].push_back(column);
    }
    return changed;
}

// Works in two rounds: the first looks at all the tables to be written, so a row refused there
// leaves them untouched; the second writes one table at a time. `recs` counts tables from 0 and
// `changed` from 1, hence `recs[t - 1]`.
void Table_Join::WriteRow(RecID row, const RecID* recs, const std::vector<std::vector<smart_ptr<I_FieldEx>>>& changed) {
    for (u32 t = 1; t < changed.size(); ++t) {
        if (changed[t].empty()) continue;
        // No record of the table, or one deleted since the join: nothing to write into.
        if (recs[t - 1] == 0 || !SourceTable(t).IsRecordExists(recs[t - 1])) {
            String position;
            position.addUInt(row);
            throw xTableError(err::kRecordNotFound, position, get_Name());
        }
        // A table made for the query (the rows of a subquery or a view) keeps nothing written.
        const smart_ptr<I_TableEx> table = query_interface<I_TableEx>(&SourceTable(t));
        const smart_ptr<I_TableStorage> storage = table ? table->get_Storage() : nullptr;
        if (!storage || storage->get_TableKind() == kTableDerived) Refuse("Update record using join-table");
    }
    for (u32 t = 1; t < changed.size(); ++t) {
        if (changed[t].empty()) continue;
        const RecID rec = recs[t - 1];
        I_Table& table = SourceTable(t);
        std::vector<smart_ptr<I_FieldEx>> sources;
        for (const smart_ptr<I_FieldEx>& column : changed[t]) {
            smart_ptr<I_FieldEx> source = column->get_StorageField();
            if (!source) Refuse("Update record using join-table");
            // The record's other fields keep their stored values.
            source->ReadRecord(rec);
            source->put_IsChanged(false);
            sources.push_back(std::move(source));
        }
        for (size_t i = 0; i < sources.size(); ++i) sources[i]->put_Value(changed[t][i]->get_Value());
        // The source fields outlive this call, so a failed write takes their change marks off
        // again; otherwise a later write of the table could carry the values along.
        try {
            const WritingForOwner writer(table, mLockOwner);
            table.UpdateRecord(rec);
        } catch (...) {
            for (const smart_ptr<I_FieldEx>& source : sources) source->put_IsChanged(false);
            throw;
        }
    }
}

void Table_Join::UpdateRecord(RecID row) {
    if (!mRows) Refuse("Update record using join-table");
    // 0 stands for the row the record buffer is on; if that is 0 too, the test below refuses it.
    if (row == 0) row = get_Record()->get_RecID();
    if (!mRows->HasRow(row)) {
        String position;
        position.addUInt(row);
        throw xTableError(err::kRecordNotFound, position, get_Name());
    }
    // Collected before the row is read again at the end, which fills the columns from the sources
    // and would lose the new values.
    const auto changed = ChangedColumns();
    std::vector<RecID> recs(mRows->get_Width());
    mRows->GoToRow(row);
    mRows->ReadRow(recs.data());
    WriteRow(row, recs.data(), changed);
    // The row shows what its tables hold now.
    get_Record()->put_RecID(row);
    ReadRecord(nullptr);
}

// Writes one set of new values into the selected rows, or into all rows for a null selection. The
// columns are collected once and read again only after the walk, since `WriteRow` takes the values
// from them for each row.
void Table_Join::UpdateRecords(const smart_ptr<Set>& selection) {
    if (!mRows) Refuse("Update record using join-table");
    const auto changed = ChangedColumns();
    const RecID current = get_Record()->get_RecID();
    ForEachRow(selection, [&](const RecID* row, const RecID*) {
        WriteRow(mRows->get_CurrentRow(), row, changed);
        return true;
    });
    if (current != 0 && mRows->HasRow(current)) {
        get_Record()->put_RecID(current);
        ReadRecord(nullptr);
    }
}

// The single-row form of a table's record update, which a row number cannot address here.
void Table_Join::UpdateRecordRow(RecID) { Refuse("Update record using join-table"); }
void Table_Join::DeleteRecord(RecID) { Refuse("Delete record using join-table"); }
void Table_Join::DeleteRecords(const smart_ptr<Set>&) { Refuse("Delete record using join-table"); }

smart_ptr<ArraySet> Table_Join::Sort(const smart_ptr<Set>&, const SortOrder& order) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<ArraySet> {
        // The sorter keeps its order: it gets a copy of the caller's items.
        smart_ptr<SortOrder> items(new SortOrder);
        for (const SortItem* item : order) items->AddItem(item->field, item->fieldIndex, item->direction, item->nulls);
        const smart_ptr<I_TableSorter> sorter = CreateJoinSorter(smart_ptr<I_Table>(this), items);
        sorter->Sort();
        if (smart_ptr<ArraySet> sorted = sorter->get_Result()) return sorted;
        // No key to sort by: the rows keep their order.
        return mRows ? new ArraySet(*mRows->get_AllRows()) : new ArraySet;
    });
}

// ---- locks

I_Table& Table_Join::SourceTable(u32 position) const {
    const smart_ptr<TableOrAlias>& entry = mRows->get_TableAt(position);
    if (!entry || !entry->table) throw xInternalError(err::kInvalidParameter, "A joined table is missing");
    return *entry->table;
}

// A RecID that repeats the previous row's at the same position was locked with that row and is
// passed over: after (3, 7), the row (3, 8) locks only 8. On a conflict `taken` lists what was
// locked before it, for the caller to give back.
LockResult Table_Join::LockRowRecords(const RecID* row, const RecID* previous, LockMode mode, u16 owner,
                                      std::vector<TakenLock>& taken) {
    const u32 width = mRows->get_Width();
    for (u32 i = 0; i < width; ++i) {
        const RecID rec = row[i];
        if (rec == 0 || (previous != nullptr && previous[i] == rec)) continue;
        if (LockResult conflict = SourceTable(i + 1).LockRecord(rec, mode, owner)) return conflict;
        taken.push_back({i + 1, rec});
    }
    return std::nullopt;
}

// Passes over repeats by the rule of `LockRowRecords`, so that a walk over the same rows in the
// same order asks for as many unlocks as locks were taken.
bool Table_Join::UnlockRowRecords(const RecID* row, const RecID* previous, u16 owner) {
    const u32 width = mRows->get_Width();
    bool unlocked = false;
    for (u32 i = 0; i < width; ++i) {
        const RecID rec = row[i];
        if (rec == 0 || (previous != nullptr && previous[i] == rec)) continue;
        unlocked = SourceTable(i + 1).UnlockRecord(rec, owner);
    }
    return unlocked;
}

void Table_Join::ReleaseTaken(const std::vector<TakenLock>& taken, LockMode mode, u16 owner) {
    const u16 releaser = ReleaserOf(mode, owner);
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) SourceTable(it->table).UnlockRecord(it->rec, releaser);
}

// Calls `visit` with the row and the one visited before it, null for the first; false from it ends
// the walk. The storage's own cursor drives the walk, so `visit` must not move it, and the
// pointers it gets are good only during the call.
template <class Visit>
void Table_Join::ForEachRow(const smart_ptr<Set>& rows, Visit visit) {
    if (!mRows) return;
    // Two row buffers, the current row's and the one before, swapped as the walk goes on.
    const u32 width = mRows->get_Width();
    std::vector<RecID> buffers(2 * u64{width});
    RecID* current = buffers.data();
    RecID* previous = nullptr;
    auto step = [&] {
        mRows->ReadRow(current);
        if (!visit(current, previous)) return false;
        previous = current;
        // With width 2 the first row goes to items 0 and 1, the next to 2 and 3, then 0 and 1 are
        // used again, so the row before is still whole.
        current = current == buffers.data() ? buffers.data() + width : buffers.data();
        return true;
    };
    if (!rows) {
        for (u32 row = mRows->FirstRow(); row != 0; row = mRows->NextRow())
            if (!step()) return;
        return;
    }
    const smart_ptr<SetIterator> it = rows->get_Iterator();
    // A number in the set that is no row is passed over.
    for (bool on = it->First(); on; on = it->Next())
        if (mRows->GoToRow(**it) != 0 && !step()) return;
}

// Locks all the records of the row or keeps none: for the row (3, 7), a refusal of 7 unlocks 3
// again. A row that does not exist has nothing to lock and reports no conflict.
LockResult Table_Join::LockRecord(RecID row, LockMode mode, u16 owner) {
    if (!mRows || mRows->GoToRow(row) == 0) return std::nullopt;
    std::vector<RecID> buffer(mRows->get_Width());
    mRows->ReadRow(buffer.data());
    std::vector<TakenLock> taken;
    LockResult conflict = LockRowRecords(buffer.data(), nullptr, mode, owner, taken);
    if (conflict) ReleaseTaken(taken, mode, owner);
    return conflict;
}

bool Table_Join::UnlockRecord(RecID row, u16 owner) {
    if (!mRows || mRows->GoToRow(row) == 0) return false;
    std::vector<RecID> buffer(mRows->get_Width());
    mRows->ReadRow(buffer.data());
    return UnlockRowRecords(buffer.data(), nullptr, owner);
}

// Answers for the first table that has a record in the row: for (0, 7) the second table is asked
// about record 7.
LockMode Table_Join::get_LockMode(RecID row) {
    if (!mRows || mRows->GoToRow(row) == 0) return LockMode::kFree;
    std::vector<RecID> buffer(mRows->get_Width());
    mRows->ReadRow(buffer.data());
    for (u32 i = 0; i < buffer.size(); ++i)
        if (buffer[i] != 0) return SourceTable(i + 1).get_LockMode(buffer[i]);
    return LockMode::kFree;
}

// `taken` runs over all the rows, so a conflict in a late row also gives back what earlier rows
// locked.
LockResult Table_Join::LockRecords(const smart_ptr<Set>& rows, LockMode mode, u16 owner, bool) {
    std::vector<TakenLock> taken;
    LockResult conflict;
    ForEachRow(rows, [&](const RecID* row, const RecID* previous) {
        conflict = LockRowRecords(row, previous, mode, owner, taken);
        return !conflict;
    });
    if (conflict) ReleaseTaken(taken, mode, owner);
    return conflict;
}

bool Table_Join::UnlockRecords(const smart_ptr<Set>& rows, u16 owner, bool) {
    bool unlocked = false;
    ForEachRow(rows, [&](const RecID* row, const RecID* previous) {
        unlocked = UnlockRowRecords(row, previous, owner);
        return true;
    });
    return unlocked;
}

// ---- made for a join

smart_ptr<Table_Join> CreateJoinTable(I_DatabaseEx& database, const smart_ptr<TableStorage_Join_Array>& rows) {
    const String name = MakeUniqueTmpTableName(database, -database.PeekTableID(true));
    const smart_ptr<I_Table> made = database.CreateTable(name, kTableDerived, kStorageDefault, kTableStorageJoin);
    smart_ptr<Table_Join> table(dynamic_cast<Table_Join*>(made.get()));
    if (!table) throw xInternalError(err::kInvalidParameter, "The database made no join table");
    // The rows must list their tables by now, because `put_Storage` reads the list to hold and
    // watch them.
    table->put_Storage(smart_ptr<I_TableStorage>(rows.get()));
    return table;
}

smart_ptr<I_FieldEx> AddJoinColumn(I_Table& joinTable, const smart_ptr<I_FieldEx>& field, u16 joinIndex,
                                   bool nullable) {
    smart_ptr<I_FieldEx> column = CreateFieldLike(field, smart_ptr<I_Table>(&joinTable));
    if (!column) return nullptr;
    // `ChangedColumns` finds the table to write to by this index; a write to a column with index 0
    // is refused.
    column->put_JoinColumnIndex(joinIndex);
    if (!nullable || column->get_Value()->get_IsNullable()) return column;
    // The column shares the source's files and flags, which stay as they are: only its own
    // value objects learn to hold NULL.
    if (auto* own = dynamic_cast<Field_Imp*>(column.get()))
        own->CreateValue(own->get_Type(), kFieldNullable, own->get_Properties());
    return column;
}

smart_ptr<I_FieldEx> AddJoinComputedColumn(Table_Join& joinTable, const smart_ptr<I_ENode>& expression,
                                           const String& name) {
    const smart_ptr<TableStorage_Join_Array>& rows = joinTable.get_JoinStorage();
    // Null means that no column was made: no expression, no row storage yet, or, further down, an
    // expression without a type.
    if (!expression || !rows) return nullptr;
    u16 flags = 0;
    u32 length = 0;
    VALUE_TYPE type = expression->get_FieldType(flags, length);
    if (type == 0) return nullptr;
    if (type == kTypeRecID || type == kTypeObjectPtr) type = kTypeULong;
    if (type == kTypeOID) type = kTypeLLong;
    const bool text = type == kTypeString || type == kTypeVarChar;
    // The tree makes the field a calculated one; its formula is then the row's.
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer);
    properties->Add(new Prop_MethodTree(expression));
    if (text) properties->Add(new Prop_MaxLen(std::max<u32>(length, 1)));
    // Nullable whatever the expression says, as `CalculateValue` gives NULL for a number that is
    // no row.
    smart_ptr<I_FieldEx> column =
        CreateTableField(smart_ptr<I_Table>(&joinTable), name, type, u16(flags | kFieldNullable), properties);
    auto* storage = FldStorage::Of(column->get_Storage().get());
    if (storage == nullptr) throw xInternalError(err::kInvalidParameter, "A computed join column without its storage");
    // The method keeps the storage it is given here, so another one put into the table later does
    // not reach it.
    smart_ptr<I_Method> method(new Method_JoinRow(expression, rows));
    method->put_Field(smart_ptr<I_Field>(column.get()));
    storage->put_Method(method);
    // A constant text keeps the collation it was written with, not the table's.
    if (text && expression->IsConstant())
        if (const smart_ptr<I_Localizable> localizable = query_interface<I_Localizable>(column))
            localizable->put_Parent(nullptr, true);
    return column;
}

}  // namespace kor
