#include "fields/fld_storage.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/link.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "links/cascade_deletion.h"
#include "storage/pages/lock_file.h"
#include "table/index_upkeep.h"
#include "table/record_buffer.h"
#include "table/record_fields.h"
#include "table/table.h"

namespace kor {

void Table::CheckAttached() const {
    if (mStorage) return;
    std::u16string message = u"Table \"";
    message += mName.view();
    message +=
        u"\" is in no open database: it was dropped, or its database was closed. Take the table from the open "
        u"database again.";
    throw xWordedError(err::kTableNotFound, std::move(message));
}

void Table::CheckWritable() const {
    CheckAttached();
    if (mStorage->get_IsReadOnly()) throw xDBError(err::kStorageIsReadOnly);
}

void Table::CheckDefinitionWritable() const {
    CheckAttached();
    if (!get_IsTemporary() && mStorage->get_IsReadOnly()) throw xDBError(err::kStorageIsReadOnly);
}

void Table::RefreshCalculatedFields(RecID rec) const {
    for (const smart_ptr<I_FieldEx>& field : mCalculatedFields) field->ReadRecord(rec);
}

void Table::RefreshCalculatedFieldsAfterUpdate(RecID rec, const BitSet& changed) const {
    if (mCalculatedFields.get_Count() == 0) return;
    if (changed.get_Count() >= mCalculatedFields.get_Count()) {
        RefreshCalculatedFields(rec);
        return;
    }
    changed.ForEach_1_Bit([&](RecID p) {
        if (smart_ptr<I_FieldEx> field = get_FieldEx(u16(p)); field && field->get_IsMethod()) field->ReadRecord(rec);
    });
}

const Table::FieldRoles& Table::Roles() {
    FieldRoles& roles = mFieldRoles;
    const u64 epoch = get_FieldFlagsEpoch();
    const u32 changes = mRecordBuffer->get_FieldListChanges();
    if (roles.buffer == mRecordBuffer && roles.flagsEpoch == epoch && roles.listChanges == changes &&
        roles.maintenance == mIndexMaintenance)
        return roles;
    roles.refusing.clear();
    roles.indexed.clear();
    const Array<smart_ptr<I_FieldEx>>& fields = mRecordBuffer->get_Fields();
    for (u32 p = u32(mPseudoFieldCount) + 1, count = fields.get_Count(); p <= count; ++p) {
        if (!fields.get_Item(p)) continue;
        const I_FieldEx& field = *fields.get_Item(p);
        if (!field.get_IsMethod() && (!field.get_Nullable() || IsTextKind(field.get_Type())))
            roles.refusing.push_back(p);
        if (TakesPartInIndex(field, mIndexMaintenance)) roles.indexed.push_back(p);
    }
    roles.buffer = mRecordBuffer;
    roles.flagsEpoch = epoch;
    roles.listChanges = changes;
    roles.maintenance = mIndexMaintenance;
    return roles;
}

// ---------------------------------------------------------------------------------------------
// Adding

RecID Table::AddRecord() {
    CheckWritable();
    // Only a trigger run in between can change what the check found.
    if (Fire(kTriggerOnInsert, kTriggerBefore, false)) CheckWritable();
    const RecID rec = AddWritableRecordRow();
    Fire(kTriggerOnInsert, kTriggerAfter, false);
    return rec;
}

RecID Table::AddRecordRow() {
    CheckWritable();
    return AddWritableRecordRow();
}

RecID Table::AddWritableRecordRow() {
    Fire(kTriggerOnInsert, kTriggerBefore, true);
    const RecID rec = AddRecordCore();
    Fire(kTriggerOnInsert, kTriggerAfter, true);
    return rec;
}

RecID Table::AddRecordCore() {
    CheckAttached();
    if (mRecordBuffer != nullptr) {
        // The buffer's own list, without a counted copy of each field.
        const Array<smart_ptr<I_FieldEx>>& fields = mRecordBuffer->get_Fields();
        for (const u32 p : Roles().refusing) RefuseUnstorableValue(*this, *fields.get_Item(p));
    } else {
        const u16 count = get_FieldCount();
        for (u16 p = 1; p <= count; ++p) RefuseUnstorableValue(*this, *get_FieldEx(p));
    }
    CheckConstraintsBeforeAdd();

    const RecID rec = mStorage->GetFreeRecID();
    StoreNewRecord(rec);
    if (mDatabase != nullptr) mDatabase->put_LastRecID(rec);
    if (WriteUndo* undo = Undo()) undo->NoteAdded(rec);
    return rec;
}

void Table::StoreNewRecord(RecID rec) {
    mRecord->put_RecID(rec);
    try {
        mRecord->StoreRecord();
        if (mCalculatedFields.get_Count() != 0) RefreshCalculatedFields(rec);
        mStorage->AddRecord(rec);
    } catch (...) {
        // A failed write leaves the table as it was: no slot, and no value in any field file.
        if (mStorage->IsRecordExists(rec)) mStorage->RemoveRecord(rec);
        mRecord->UndoStore();
        throw;
    }
    if (smart_ptr<Lock_File> locks = mStorage->get_LockFile(false)) locks->WriteWord(rec, 0);
    if (mRecordBuffer != nullptr) {
        const Array<smart_ptr<I_FieldEx>>& fields = mRecordBuffer->get_Fields();
        for (const u32 p : Roles().indexed) AddRecordToIndex(*fields.get_Item(p), rec, mIndexMaintenance);
    } else
        AddRecordToIndexes(*this, rec, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Updating

void Table::UpdateRecord(RecID rec) {
    CheckWritable();
    const RecID target = rec != 0 ? rec : get_RecID();
    if (target == 0 || !IsRecordExists(target)) throw xTableError(err::kRecordNotFound, RecIDText(rec), mName);
    RefuseLockedRecord(target);
    Fire(kTriggerOnUpdate, kTriggerBefore, false);
    UpdateRecordRow(rec);
    Fire(kTriggerOnUpdate, kTriggerAfter, false);
}

smart_ptr<BitSet> Table::ChangedFieldsOf(RecID rec) {
    if (rec != get_RecID()) {
        // The fields remember the current record's values; the update compares with, and
        // unindexes by, the values stored in the record being written.
        const u16 count = get_FieldCount();
        for (u16 p = 1; p <= count; ++p) {
            smart_ptr<I_FieldEx> field = get_FieldEx(p);
            if (field->get_IsMethod() || !field->get_IsChanged()) continue;
            if (field->get_ChangeState() == kValueChangedWithOld) field->ReadOldValue(rec);
        }
    }
    return CheckTableFields(*this, false);
}

void Table::UpdateRecordRow(RecID rec) {
    CheckWritable();
    const RecID target = rec != 0 ? rec : get_RecID();
    if (target == 0 || !IsRecordExists(target)) throw xTableError(err::kRecordNotFound, RecIDText(rec), mName);
    if (HasTriggers(kTriggerOnUpdate, true)) {
        if (target != get_RecID()) {
            UpdateOtherRecordRow(target);
            return;
        }
        // Row triggers read OLD of the fields the update leaves alone too: their stored values.
        mRecord->ReadOldValues(nullptr);
    }
    Fire(kTriggerOnUpdate, kTriggerBefore, true);
    if (!IsRecordExists(target)) {
        DropChangesOfDeletedRow();
        return;
    }
    smart_ptr<BitSet> changed = ChangedFieldsOf(target);
    if (!changed) return;

    PrepareRecordUpdate(*changed, target);
    StoreChangedValues(changed, target);
    Fire(kTriggerOnUpdate, kTriggerAfter, true);
}

// A write of the record's changed values failed part way, on a full disk say: the values written
// and the one half written go back to the old ones, every field stays changed for another try,
// and the indexes that the record left go, to be built again from the values stored. The
// failure that is reported is the write's.
void Table::UndoStoredValues(RecID rec, const BitSet& changed) {
    bool failedSeen = false;
    changed.ForEach_1_Bit([&](RecID p) {
        const smart_ptr<I_FieldEx> field = get_FieldEx(u16(p));
        if (!field) return;
        // Fields are written in position order: the first still changed is the one that
        // failed, and those behind it were not reached.
        if (field->get_IsChanged()) {
            if (failedSeen) return;
            failedSeen = true;
        }
        try {
            field->RestoreOldValue(rec);
        } catch (...) {
            // What cannot be written back stays as the failed write left it; the indexes are
            // built from it again all the same.
        }
        field->put_IsChanged(true);
    });
    ThrowOutIndexes(*this, changed);
}

// A BEFORE row trigger deleted the record it fired for: nothing is written into its freed slot
// or entered into an index for it, and the values meant for it are no change of any other.
void Table::DropChangesOfDeletedRow() {
    for (u16 p = 1, count = get_FieldCount(); p <= count; ++p) get_FieldEx(p)->put_IsChanged(false);
}

void Table::StoreChangedValues(const smart_ptr<BitSet>& changed, RecID rec) {
    WriteUndo* undo = Undo();
    if (undo != nullptr) undo->NoteChange(rec, *changed);
    DeleteRecordFromIndexes(*this, rec, changed.get(), true);
    try {
        StoreRecordFields(rec, *this, *changed);
        // A calculated value that its field cannot hold refuses the write, as a stored one does.
        RefreshCalculatedFieldsAfterUpdate(rec, *changed);
    } catch (...) {
        UndoStoredValues(rec, *changed);
        if (undo != nullptr) undo->DropLastChange();
        throw;
    }
    AddRecordToIndexes(*this, rec, changed.get());
}

// ---------------------------------------------------------------------------------------------
// Taking back a statement's writes

void Table::TakeBackAdd(RecID rec) {
    if (!IsRecordExists(rec)) return;
    DeleteRecordCore(rec, nullptr);
}

void Table::TakeBackChange(RecID rec, const WriteUndo::OldValue* values, u32 count,
                           const std::vector<smart_ptr<I_Value>>& copies) {
    if (!IsRecordExists(rec)) return;
    // The record is loaded as a row of an update: the old values as the new ones, and what is
    // stored now as what they replace, so that each index takes the record out by the value it
    // holds it under.
    GoToRecord(rec);
    smart_ptr<BitSet> changed(new BitSet(get_FieldCount()));
    // A calculated field leaves its index by the value computed from what is stored now and
    // enters it by the value computed from the old values.
    for (const smart_ptr<I_FieldEx>& field : mCalculatedFields)
        changed->Append(field->get_Position() - mPseudoFieldCount);
    for (u32 i = 0; i < count; ++i) {
        const WriteUndo::OldValue& old = values[i];
        changed->Append(old.position);
        if (old.calculated) continue;
        const smart_ptr<I_FieldEx> field = get_FieldEx(old.position);
        old.WriteInto(*field, copies);
        field->ReadOldValue(rec);
    }
    StoreChangedValues(changed, rec);
}

void Table::TakeBackDelete(RecID rec, const WriteUndo::OldValue* values, u32 count,
                           const std::vector<smart_ptr<I_Value>>& copies) {
    if (IsRecordExists(rec)) return;
    for (u16 p = 1, fields = get_FieldCount(); p <= fields; ++p) get_FieldEx(p)->put_IsChanged(false);
    for (u32 i = 0; i < count; ++i) values[i].WriteInto(*get_FieldEx(values[i].position), copies);
    StoreNewRecord(rec);
}

void Table::EndTakeBack() {
    DropChangesOfDeletedRow();
    mRecord->put_RecID(0);
}

// ---------------------------------------------------------------------------------------------
// Deleting

void Table::DeleteRecord(RecID rec) {
    CheckWritable();
    if (rec != 0 && !IsRecordExists(rec)) throw xTableError(err::kRecordNotFound, RecIDText(rec), mName);
    const RecID target = rec != 0 ? rec : get_RecID();
    if (target != 0) RefuseLockedRecord(target);
    if (target != 0 && HasTriggers(kTriggerOnDelete, true)) {
        // Row triggers see every value of the record being deleted as its OLD values.
        mRecord->put_RecID(target);
        mRecord->ReadOldValues(nullptr);
    }
    Fire(kTriggerOnDelete, kTriggerBefore, false);
    DeleteRecordRow(rec);
    Fire(kTriggerOnDelete, kTriggerAfter, false);
}

bool Table::DeleteRecordRow(RecID rec) {
    Fire(kTriggerOnDelete, kTriggerBefore, true);
    const RecID target = rec != 0 ? rec : get_RecID();
    if (target == 0) throw xTableError(err::kRecordNotFound, RecIDText(rec), mName);
    if (!IsRecordExists(target)) return false;

    CheckConstraintsBeforeDelete(target);
    const RecID next = DeleteRecordCore(target, nullptr);
    Fire(kTriggerOnDelete, kTriggerAfter, true);
    mRecord->put_RecID(next);
    if (next != 0) mRecord->ReadRecord(nullptr);
    return true;
}

RecID Table::DeleteRecordCore(RecID rec, const smart_ptr<BitSet>& load) {
    if (WriteUndo* undo = Undo()) undo->NoteDeleted(rec);
    put_RecID(rec, load);
    // The mark only tells the cascades of links that the record is on its way out.
    if (mLinks.get_Count() != 0) {
        RecordDeletionScope deleting(*this, rec);
        CascadeDeletion(rec);
    }
    DeleteRecordFromIndexes(*this, rec, nullptr, false);
    RecID next = 0;
    try {
        if (mStorage->IsRecordExists(rec)) next = mStorage->RemoveRecord(rec);
    } catch (...) {
        const u16 count = get_FieldCount();
        for (u16 p = 1; p <= count; ++p) {
            try {
                get_FieldEx(p)->OnDeleteRecordFailed(rec);
            } catch (...) {
                // Each field recovers what it can; the first failure is the one reported.
            }
        }
        AddRecordToIndexes(*this, rec, nullptr);
        throw;
    }
    if (smart_ptr<Lock_File> locks = mStorage->get_LockFile(false)) {
        const u64 size = u64(mStorage->get_PhysicalRecordCount()) * 4;
        if (locks->get_Length() > size) locks->put_Length(size);
    }
    for (RecordWatcher* watcher : mRecordWatchers) watcher->OnRecordDeleted(rec);
    return next;
}

}  // namespace kor
