// The writes of a whole selection of records: deleting and updating them in one call.
//
// Without row triggers a set write checks every record first and then writes: a delete from
// the highest RecID down, an update one changed field at a time over the whole selection.
// With row triggers each record goes through the row step, whose triggers see that record's
// own values as NEW and OLD.

#include <utility>
#include <vector>

#include "frame/error_codes.h"
#include "frame/within_memory.h"
#include "index/index.h"
#include "index/sort/sort_order.h"
#include "kor/link.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "kshared/sets/bit_set.h"
#include "storage/pages/lock_file.h"
#include "table/index_upkeep.h"
#include "table/locked_records.h"
#include "table/record_fields.h"
#include "table/table.h"

namespace kor {

namespace {

template <class Step>
void ForEachItem(const BitSet& set, Step step) {
    set.ForEach_1_Bit([&](u32 item) { step(RecID(item)); });
}

// Highest first, the order of set deletes: a storage cuts its files back each time the record
// in its last slot goes.
template <class Step>
void ForEachItemDown(const BitSet& set, Step step) {
    for (RecID rec = set.FindPrev_1_Bit(set.get_MaxValue()); rec != 0; rec = rec > 1 ? set.FindPrev_1_Bit(rec - 1) : 0)
        step(rec);
}

// Puts a row of a row-by-row update into the buffer: the fields that the statement changes
// (those with a value in `newValues`) hold their new value with the row's stored one as OLD,
// the others hold the stored value as both. Entry 0 of both lists is unused.
void LoadOldValues(RecID rec, const std::vector<smart_ptr<I_FieldEx>>& fields,
                   const std::vector<smart_ptr<I_Value>>& newValues, I_Record& record) {
    for (size_t p = 1; p < fields.size(); ++p) {
        I_FieldEx& field = *fields[p];
        if (newValues[p]) {
            field.get_ValueForChange(kKeepOldValue)->Assign(*newValues[p]);
            field.ReadOldValue(rec);
        } else {
            field.put_IsChanged(false);
            field.ReadRecord(rec);
        }
    }
    record.ReadOldValues(nullptr);
}

}  // namespace

smart_ptr<BitSet> Table::LiveRecordsOf(const smart_ptr<Set>& selection) {
    smart_ptr<BitSet> live = SelectAllRecords();
    if (!live || !selection) return live;
    smart_ptr<BitSet> chosen = ToBitSet(*this, selection);
    if (chosen) live->Intersection(*chosen);
    return live;
}

// ---------------------------------------------------------------------------------------------
// Deleting

void Table::DeleteRecords(const smart_ptr<Set>& selection) { DeleteChosenRecords(selection); }

u32 Table::DeleteChosenRecords(const smart_ptr<Set>& selection) {
    CheckWritable();
    RefuseLockedRecords(*static_cast<I_Table*>(this), selection, mWriteOwner);
    if (HasTriggers(kTriggerOnDelete, true)) return DeleteRecordsByRow(selection);
    if (HasTriggers(kTriggerOnDelete, false)) return DeleteRecordsWithStatementTriggers(selection);
    return DeleteRecordsCore(selection);
}

u32 Table::DeleteRecordsWithStatementTriggers(const smart_ptr<Set>& selection) {
    Fire(kTriggerOnDelete, kTriggerBefore, false);
    const u32 deleted = DeleteRecordsCore(selection);
    Fire(kTriggerOnDelete, kTriggerAfter, false);
    return deleted;
}

void Table::CheckRecordsDeletion(const BitSet& records) {
    ForEachItem(records, [&](RecID rec) { CheckConstraintsBeforeDelete(rec); });
}

u32 Table::DeleteRecordsCore(const smart_ptr<Set>& selection) {
    const smart_ptr<BitSet> records = LiveRecordsOf(selection);
    if (!records) return 0;
    // A cut of every file at once keeps nothing that an undo could bring back.
    if (records->get_Count() == get_RecordCount() && Undo() == nullptr) {
        const u32 all = records->get_Count();
        DeleteAllRecords(*records);
        return all;
    }
    CheckRecordsDeletion(*records);
    const smart_ptr<BitSet> load = FieldsReadForDeletion();
    // The fields end unchanged, as a read of the whole record would leave them.
    if (load && !records->get_IsEmpty())
        for (u16 p = 1, count = get_FieldCount(); p <= count; ++p) get_FieldEx(p)->put_IsChanged(false);
    u32 deleted = 0;
    ForEachItemDown(*records, [&](RecID rec) {
        // A cascade of a record deleted before may have taken this one already.
        if (!IsRecordExists(rec)) return;
        DeleteRecordCore(rec, load);
        ++deleted;
    });
    mRecord->put_RecID(0);
    return deleted;
}

smart_ptr<BitSet> Table::FieldsReadForDeletion() {
    if (mLinks.get_Count() != 0 || mCalculatedFields.get_Count() != 0) return nullptr;
    const u16 count = get_FieldCount();
    const bool maintenance = mIndexMaintenance;
    smart_ptr<BitSet> load(new BitSet(count));
    for (u16 p = 1; p <= count; ++p) {
        const smart_ptr<I_FieldEx> field = get_FieldEx(p);
        const VALUE_TYPE type = field->get_Type();
        // A number, a flag or a date is cleared in its slot alone; every other kind frees
        // what the value refers to, from the buffer's view of it.
        const bool inSlot = type >= kTypeBoolean && type <= kTypeDateTime;
        if (field->get_IsMethod() || !inSlot || TakesPartInIndex(*field, maintenance)) load->Append(p);
    }
    return load;
}

void Table::DeleteAllRecords(const BitSet& all) {
    CheckRecordsDeletion(all);
    for (u32 i = 1; i <= mLinks.get_Count(); ++i) mLinks.get_Item(i)->DeleteAllLinkedRecords(this, false);

    const u16 count = get_FieldCount();
    for (u16 p = 1; p <= count; ++p)
        if (smart_ptr<I_FldStorage> storage = get_FieldEx(p)->get_Storage()) storage->ThrowOutIndex();
    // One cut of the slot map and of every field's files releases all values at once.
    mStorage->Truncate(0);
    if (smart_ptr<Lock_File> locks = mStorage->get_LockFile(false))
        if (locks->get_IsOpen() && locks->get_Length() != 0) locks->put_Length(0);
    for (u16 p = 1; p <= count; ++p)
        if (smart_ptr<I_FldStorage> storage = get_FieldEx(p)->get_Storage()) storage->get_Index(true);
    mRecord->put_RecID(0);
    for (RecordWatcher* watcher : mRecordWatchers) watcher->OnAllRecordsDeleted();
}

u32 Table::DeleteRecordsByRow(const smart_ptr<Set>& selection) {
    Fire(kTriggerOnDelete, kTriggerBefore, false);
    u32 deleted = 0;
    if (const smart_ptr<BitSet> records = LiveRecordsOf(selection)) {
        ForEachItemDown(*records, [&](RecID rec) {
            // A cascade or a trigger of a record deleted before may have taken this one already.
            if (!IsRecordExists(rec)) return;
            // The row triggers see this record's stored values, as OLD too.
            mRecord->put_RecID(rec);
            mRecord->ReadRecord(nullptr);
            for (u16 p = 1, count = get_FieldCount(); p <= count; ++p) get_FieldEx(p)->ReadOldValue(rec);
            if (DeleteRecordRow(rec)) ++deleted;
        });
    }
    mRecord->put_RecID(0);
    Fire(kTriggerOnDelete, kTriggerAfter, false);
    return deleted;
}

// ---------------------------------------------------------------------------------------------
// Updating

void Table::UpdateRecords(const smart_ptr<Set>& selection) {
    CheckWritable();
    RefuseLockedRecords(*static_cast<I_Table*>(this), selection, mWriteOwner);
    if (HasTriggers(kTriggerOnUpdate, true))
        UpdateRecordsByRow(selection);
    else if (HasTriggers(kTriggerOnUpdate, false))
        UpdateRecordsWithStatementTriggers(selection);
    else
        UpdateRecordsCore(selection);
}

void Table::UpdateRecordsWithStatementTriggers(const smart_ptr<Set>& selection) {
    Fire(kTriggerOnUpdate, kTriggerBefore, false);
    UpdateRecordsCore(selection);
    Fire(kTriggerOnUpdate, kTriggerAfter, false);
}

void Table::PrepareRecordsUpdate(const BitSet& changed, const smart_ptr<BitSet>& records) {
    if (records->get_IsEmpty()) return;
    const smart_ptr<BitSet> affected = AffectedConstraints(changed);
    if (!affected) {
        ForEachItem(*records, [&](RecID rec) { CascadeUpdate(rec); });
        return;
    }
    const smart_ptr<BitSet> toLoad = CheckConstraintsBeforeSetUpdate(records, affected, changed);
    AfterSetUpdate(records, affected, toLoad);
}

void Table::UpdateRecordsCore(const smart_ptr<Set>& selection) {
    const smart_ptr<BitSet> records = LiveRecordsOf(selection);
    if (!records) return;
    const smart_ptr<BitSet> changed = CheckTableFields(*this, true);
    if (!changed) return;
    PrepareRecordsUpdate(*changed, records);

    // A calculated field whose inputs change leaves its index by the values computed from the
    // records as they are stored now, and enters it again once they are written.
    const bool maintenance = mIndexMaintenance;
    std::vector<smart_ptr<I_FieldEx>> calculated;
    changed->ForEach_1_Bit([&](u32 p) {
        smart_ptr<I_FieldEx> field = get_FieldEx(u16(p));
        if (field->get_IsMethod() && TakesPartInIndex(*field, maintenance)) calculated.push_back(field);
    });
    for (const smart_ptr<I_FieldEx>& field : calculated)
        ForEachItem(*records, [&](RecID rec) { DeleteRecordFromIndex(*field, rec, false, maintenance); });

    try {
        WriteSetValues(*changed, *records);
    } catch (...) {
        // The records are out of the calculated indexes, and some have new inputs: the indexes
        // go, to be built again from the stored values.
        for (const smart_ptr<I_FieldEx>& field : calculated) {
            try {
                if (smart_ptr<I_FldStorage> storage = field->get_Storage()) storage->ThrowOutIndex();
            } catch (...) {
                // The failure of the write is the one to report.
            }
        }
        throw;
    }

    for (const smart_ptr<I_FieldEx>& field : calculated)
        ForEachItem(*records, [&](RecID rec) { AddRecordToIndex(*field, rec, maintenance); });
}

// Writes the new value of each changed stored field into every record, a record at a time: a
// write that fails, on a full disk say, leaves the records before it written whole and that
// record as it was, its old values written back and the indexes it left thrown out, to be
// built again from the values stored.
//
// An index that allows equal keys takes the new entries after the last record, in RecID
// order: one value for every record, they then go one after the other onto the same page,
// where between the removals of the old values each would search for its page again. The
// index ends with the entries a record at a time gives. A unique index takes each record's
// entry at once, so that a key it holds already is refused at that record.
void Table::WriteSetValues(const BitSet& changed, const BitSet& records) {
    struct Column {
        smart_ptr<I_FieldEx> field;
        smart_ptr<I_Index> index;
        smart_ptr<I_Value> value;  // the new value, the same for every record
        smart_ptr<I_Value> old;    // the record's stored value, read before it is replaced
        u16 position;              // the user position of the field
        bool insertsAfter;         // the index takes the new entries after the last record
    };
    std::vector<Column> columns;
    // The calculated fields whose inputs change, each with a value to work out what the new
    // inputs give it: a value that the field cannot hold refuses the record's write, as a
    // stored one does.
    std::vector<std::pair<smart_ptr<I_FieldEx>, smart_ptr<I_Value>>> calculated;
    changed.ForEach_1_Bit([&](u32 p) {
        smart_ptr<I_FieldEx> field = get_FieldEx(u16(p));
        if (field->get_IsMethod()) {
            smart_ptr<I_Value> value = field->get_Value()->Clone(false);
            calculated.emplace_back(std::move(field), std::move(value));
            return;
        }
        const smart_ptr<I_FldStorage> storage = field->get_Storage();
        smart_ptr<I_Index> index = storage ? storage->get_Index(true) : nullptr;
        smart_ptr<I_Value> value = field->get_Value()->Clone(true);
        smart_ptr<I_Value> old = field->get_Value()->Clone(false);
        const bool insertsAfter = index && !index->get_IsUnique();
        columns.push_back({std::move(field), std::move(index), std::move(value), std::move(old), u16(p), insertsAfter});
    });
    WriteUndo* const undo = Undo();
    const bool noteWrites = undo != nullptr && undo->get_NotesSetWrites();
    // An index that waits for its new entries lacks those of the records written so far: a
    // failure throws it out as well.
    const auto throwOutWaiting = [&] {
        for (const Column& column : columns)
            if (column.insertsAfter) ThrowOutIndex(*column.field);
    };
    records.ForEach_1_Bit([&](RecID rec) {
        size_t reached = 0;
        try {
            for (; reached < columns.size(); ++reached) {
                Column& column = columns[reached];
                column.field->ReadRecValue(rec, column.old);
                if (noteWrites) undo->NoteStoredValue(rec, column.position, *column.old);
                if (column.index) column.index->Remove(column.old.get(), rec);
                column.field->WriteRecValue(rec, column.value);
                if (column.index && !column.insertsAfter) column.index->Insert(column.value.get(), rec);
            }
            for (const auto& [field, value] : calculated) field->ReadRecValue(rec, value);
        } catch (...) {
            for (size_t i = 0; i <= reached && i < columns.size(); ++i) {
                try {
                    columns[i].field->WriteRecValue(rec, columns[i].old);
                } catch (...) {
                    // What cannot be written back stays as the failed write left it; the index
                    // is built from it again all the same.
                }
                if (columns[i].index) ThrowOutIndex(*columns[i].field);
            }
            throwOutWaiting();
            throw;
        }
    });
    try {
        for (const Column& column : columns)
            if (column.insertsAfter)
                records.ForEach_1_Bit([&](RecID rec) { column.index->Insert(column.value.get(), rec); });
    } catch (...) {
        throwOutWaiting();
        throw;
    }
    for (const Column& column : columns) column.field->put_IsChanged(false);
}

// Only the constraints that hold a changed field are asked.
void Table::PrepareRecordUpdate(const BitSet& changed, RecID rec) {
    if (const smart_ptr<BitSet> affected = AffectedConstraints(changed)) {
        CheckConstraintsBeforeUpdate(rec, affected, changed);
        ConstraintsAfterUpdate(*affected, rec);
    }
    CascadeUpdate(rec);
}

void Table::UpdateRecordsByRow(const smart_ptr<Set>& selection) {
    Fire(kTriggerOnUpdate, kTriggerBefore, false);
    if (const smart_ptr<BitSet> records = LiveRecordsOf(selection); records && !records->get_IsEmpty())
        UpdateRecordsRowLoop(*records);
    Fire(kTriggerOnUpdate, kTriggerAfter, false);
}

// Each row starts from the statement's values over its own stored ones: the changed fields
// hold the new values with the row's stored values as OLD, every other field holds the row's
// stored value as both. What a BEFORE trigger assigns is written into that row only.
void Table::UpdateRecordsRowLoop(const BitSet& records) {
    const smart_ptr<BitSet> statement = CheckTableFields(*this, true);
    if (!statement) return;

    const u16 count = get_FieldCount();
    std::vector<smart_ptr<I_FieldEx>> fields(count + 1);
    std::vector<smart_ptr<I_Value>> newValues(count + 1);
    for (u16 p = 1; p <= count; ++p) {
        fields[p] = get_FieldEx(p);
        if (statement->Include(p) && !fields[p]->get_IsMethod()) newValues[p] = fields[p]->get_Value()->Clone(true);
    }

    const RecID current = get_RecID();
    ForEachItem(records, [&](RecID rec) {
        // A trigger of an earlier row may have deleted this one.
        if (!IsRecordExists(rec)) return;
        mRecord->put_RecID(rec);
        LoadOldValues(rec, fields, newValues, *mRecord);

        Fire(kTriggerOnUpdate, kTriggerBefore, true);
        if (!IsRecordExists(rec)) {
            DropChangesOfDeletedRow();
            return;
        }
        const smart_ptr<BitSet> changed = CheckTableFields(*this, true);
        if (!changed) return;
        PrepareRecordUpdate(*changed, rec);
        StoreChangedValues(changed, rec);
        Fire(kTriggerOnUpdate, kTriggerAfter, true);
    });

    for (u16 p = 1; p <= count; ++p)
        if (newValues[p]) fields[p]->put_IsChanged(false);
    if (current != 0 && IsRecordExists(current))
        GoToRecord(current);
    else
        mRecord->put_RecID(0);
}

// The fields of `rec` are loaded as a row of a row-by-row set update loads them, so that the
// triggers see that row's own values as NEW and OLD; the update then compares with its stored
// values as an update of the current record does.
void Table::UpdateOtherRecordRow(RecID rec) {
    const u16 count = get_FieldCount();
    std::vector<smart_ptr<I_FieldEx>> fields(count + 1);
    std::vector<smart_ptr<I_Value>> newValues(count + 1);
    for (u16 p = 1; p <= count; ++p) {
        fields[p] = get_FieldEx(p);
        I_FieldEx& field = *fields[p];
        if (!field.get_IsChanged() || field.get_IsMethod()) continue;
        if (field.get_ChangeState() != kValueChangedWithOld)
            throw xFieldError(err::kFieldValueNotKept, field.get_Name());
        newValues[p] = field.get_Value()->Clone(true);
    }

    const RecID current = get_RecID();
    const auto comeBack = [&] {
        if (current != 0 && IsRecordExists(current))
            GoToRecord(current);
        else
            mRecord->put_RecID(0);
    };
    mRecord->put_RecID(rec);
    LoadOldValues(rec, fields, newValues, *mRecord);
    try {
        Fire(kTriggerOnUpdate, kTriggerBefore, true);
        if (!IsRecordExists(rec))
            DropChangesOfDeletedRow();
        else if (const smart_ptr<BitSet> changed = CheckTableFields(*this, false)) {
            PrepareRecordUpdate(*changed, rec);
            StoreChangedValues(changed, rec);
            Fire(kTriggerOnUpdate, kTriggerAfter, true);
        }
    } catch (...) {
        for (u16 p = 1; p <= count; ++p) fields[p]->put_IsChanged(false);
        comeBack();
        throw;
    }
    comeBack();
}

// ---------------------------------------------------------------------------------------------
// Sorting

// RecIDs of the selection that hold no record are left out, as the set writes pass over them.
smart_ptr<ArraySet> Table::Sort(const smart_ptr<Set>& selection, const SortOrder& order) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<ArraySet> {
        CheckAttached();
        const smart_ptr<BitSet> live = LiveRecordsOf(selection);
        // Without a key every record ties: the selection keeps its RecID order.
        if (order.get_Count() == 0)
            return live ? smart_ptr<ArraySet>(new ArraySet(*live)) : smart_ptr<ArraySet>(new ArraySet);
        const smart_ptr<Set> records(live);
        // The sorter keeps its order: it gets a copy of the caller's items.
        smart_ptr<SortOrder> items(new SortOrder);
        for (const SortItem* item : order) items->AddItem(item->field, item->fieldIndex, item->direction, item->nulls);
        const smart_ptr<I_TableSorter> sorter = CreateTableSorter(smart_ptr<I_Table>(this), records, items);
        sorter->Sort();
        const smart_ptr<ArraySet> sorted = sorter->get_Result();
        return sorted ? sorted : smart_ptr<ArraySet>(new ArraySet);
    });
}

smart_ptr<ArraySet> Table::Sort(const smart_ptr<Set>& selection, const smart_ptr<I_Field>& field, bool ascending) {
    const smart_ptr<SortOrder> order(new SortOrder);
    order->AddItem(field.get(), 0, ascending ? kSortAscending : 0);
    return static_cast<I_Table*>(this)->Sort(selection, *order);
}

}  // namespace kor
