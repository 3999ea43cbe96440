/*
 * Keeps the current record of a table as a list of fields and moves values between those fields
 * and storage. The shared base holds the ordered list, a map from names to fields and a counter
 * that goes up when the list changes; one derived record per way of storing does the reading and
 * writing, and CreateRecord picks it. The record number must be set before a read or a store,
 * since the fields are addressed by it. While the table is marked, reads pass through ReadGuarded,
 * so that one unreadable field does not stop the rest.
 */
#include "table/record_buffer.h"

#include <algorithm>
#include <cassert>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

// ---------------------------------------------------------------------------------------------
// Record_Imp

smart_ptr<I_Table> Record_Imp::get_Table() const { return smart_ptr<I_Table>(mTable); }

// Pseudo fields take the first positions: with two of them the user's fields begin at 3, and
// without a table at 1.
u16 Record_Imp::get_FirstUserPosition() const {
    return u16((mTable != nullptr ? mTable->get_PseudoFieldCount() : 0) + 1);
}

smart_ptr<I_FieldEx> Record_Imp::get_Field(const String& name) const {
    // The map holds untyped pointers that AddField made from I_FieldEx pointers, so the cast back
    // must name that same type. The map owns nothing; the references in mFields keep the fields
    // alive.
    return smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(mNames.Find(name)));
}

smart_ptr<I_FieldEx> Record_Imp::get_Field(u16 position) const {
    if (position == 0 || position > mFields.get_Count()) return nullptr;
    return mFields.get_Item(position);
}

void Record_Imp::AddField(const smart_ptr<I_FieldEx>& field) {
    if (!field) return;
    mFields.AddItem(field);
    ++mFieldListChanges;
    mNames.Add(field->get_Name(), static_cast<void*>(field.get()));
}

void Record_Imp::put_Field(const smart_ptr<I_FieldEx>& field, u16 position) {
    assert(position >= 1 && position <= mFields.get_Count());
    // Where assertions are compiled out, a position out of range is ignored.
    if (position == 0 || position > mFields.get_Count()) return;
    mFields.put_Item(position, field);
    ++mFieldListChanges;
}

// Returns the position that was freed, or 0 when there was no such field. The fields behind it
// move up and are told their new place: after removing 2 of 4, the former 3 and 4 become 2 and 3.
u16 Record_Imp::RemoveFieldAt(u16 position) {
    if (position == 0 || position > mFields.get_Count()) return 0;
    const smart_ptr<I_FieldEx> field = mFields.get_Item(position);  // alive while its name leaves the map
    if (field) mNames.Remove(field->get_Name(), static_cast<void*>(field.get()));
    mFields.RemoveItemByIndex(position);
    ++mFieldListChanges;
    const u16 count = u16(mFields.get_Count());
    for (u16 p = position; p <= count; ++p)
        if (const smart_ptr<I_FieldEx>& moved = mFields.get_Item(p)) moved->put_Position(p);
    return position;
}

// For a field that is not in the list IndexOf gives 0, on which RemoveFieldAt does nothing.
u16 Record_Imp::RemoveField(const smart_ptr<I_FieldEx>& field) { return RemoveFieldAt(IndexOf(field)); }

// Compares identity, not names: another field object of the same name is not found.
u16 Record_Imp::IndexOf(const smart_ptr<I_FieldEx>& field) const {
    if (!field) return 0;
    u16 position = 1;
    for (const smart_ptr<I_FieldEx>& item : mFields) {
        if (item.get() == field.get()) return position;
        ++position;
    }
    return 0;
}

// Fields with equal positions keep their present order, because the sort is stable. The positions
// themselves are not renumbered.
void Record_Imp::SortFields() {
    std::stable_sort(mFields.begin(), mFields.end(), [](const smart_ptr<I_FieldEx>& a, const smart_ptr<I_FieldEx>& b) {
        return a->get_Position() < b->get_Position();
    });
    ++mFieldListChanges;
}

void Record_Imp::SetBlank(EChangeKind kind) {
    const u32 count = mFields.get_Count();
    // The counter is wider than u16 on purpose of the loop's end: with 65535 fields a u16 would
    // wrap to 0 and never pass the count.
    for (u32 p = get_FirstUserPosition(); p <= count; ++p) mFields.get_Item(p)->ResetValue(kind);
}

template <class Read>
void Record_Imp::ReadGuarded(I_FieldEx& field, bool guarded, Read read) {
    if (!guarded) {
        read(field);
        return;
    }
    // The encryption handler has to stand before the general one, which would otherwise take that
    // error too and blank the field.
    try {
        read(field);
    } catch (const xEncryptionError&) {
        // A value kept under a key that was not given is not damaged: a blank in its place
        // would pass for the stored value.
        throw;
    } catch (const xException&) {
        // While the table is marked, a value that cannot be read leaves its field blank and
        // the rest of the record is still read.
        field.ResetValue(kKeepOldValue);
    }
}

// ---------------------------------------------------------------------------------------------
// Record_Separate

void Record_Separate::ReadRecord(const smart_ptr<FieldExList>& fields) {
    const bool guarded = mTable != nullptr && mTable->get_Mark();
    const RecID rec = mRecID;
    for (const smart_ptr<I_FieldEx>& field : FieldsOrAll(fields)) {
        ReadGuarded(*field, guarded, [rec](I_FieldEx& f) { f.ReadRecord(rec); });
        // The field now shows what is stored, or a blank in place of an unreadable value; neither
        // is a change to write back.
        field->put_IsChanged(false);
    }
}

void Record_Separate::ReadOldValues(const smart_ptr<FieldExList>& fields) {
    const bool guarded = mTable != nullptr && mTable->get_Mark();
    const RecID rec = mRecID;
    // A field with a pending change is passed over, so what it holds for that change is not
    // overwritten.
    for (const smart_ptr<I_FieldEx>& field : FieldsOrAll(fields))
        if (!field->get_IsChanged()) ReadGuarded(*field, guarded, [rec](I_FieldEx& f) { f.ReadOldValue(rec); });
}

void Record_Separate::StoreRecord() {
    const u32 count = mFields.get_Count();
    for (u32 p = get_FirstUserPosition(); p <= count; ++p) {
        I_FieldEx& field = *mFields.get_Item(p);
        field.WriteRecord(mRecID);
        // Cleared field by field, right after each write. If a write throws, the marks show how
        // far the store came, and UndoStore relies on that.
        field.put_IsChanged(false);
    }
}

// Expects the marks as a broken StoreRecord left them, with the fields marked before it began. If
// fields 1 and 2 were written, 3 failed and 4 was not reached, then 1 and 2 are unmarked: space is
// added for 1, 2 and 3, field 4 is skipped, and all four end up marked as changed again.
void Record_Separate::UndoStore() {
    const u32 count = mFields.get_Count();
    bool failedSeen = false;
    for (u32 p = get_FirstUserPosition(); p <= count; ++p) {
        I_FieldEx& field = *mFields.get_Item(p);
        if (field.get_IsChanged()) {
            // The first field still changed is the one whose write failed, perhaps half done;
            // the others behind it were not written.
            if (failedSeen) continue;
            failedSeen = true;
        }
        field.AddRecordSpace(mRecID);
        field.put_IsChanged(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Record_Solid

void Record_Solid::ReadRecord(const smart_ptr<FieldExList>&) {
    const bool guarded = mTable != nullptr && mTable->get_Mark();
    const RecID rec = mRecID;
    // The list of wanted fields is ignored: each field of the record is read, pseudo fields
    // included, and the change marks stay as they are.
    for (const smart_ptr<I_FieldEx>& field : mFields)
        ReadGuarded(*field, guarded, [rec](I_FieldEx& f) { f.ReadRecord(rec); });
}

void Record_Solid::StoreRecord() {
    for (const smart_ptr<I_FieldEx>& field : mFields) field->WriteRecord(mRecID);
}

// ---------------------------------------------------------------------------------------------
// Record_Join

void Record_Join::put_Table(smart_ptr<I_TableStorage_Join> rows) {
    mRows = std::move(rows);
    // One slot per joined table, filled with 0, which stands for no record.
    mRow.assign(mRows ? mRows->get_Width() : 0, 0);
}

void Record_Join::put_RecID(RecID rec) {
    mRecID = rec;
    if (mRows && rec != 0) mRows->GoToRecord(rec);
}

template <class Read>
void Record_Join::ReadColumns(const smart_ptr<FieldExList>& fields, Read read) {
    // The storage's current row follows the buffer: another reader may have moved it.
    const bool hasRow = mRows && mRecID != 0 && mRows->GoToRecord(mRecID) == mRecID;
    // Without a row mRow keeps its former contents, so further down it is consulted only when
    // hasRow is true.
    if (hasRow) mRows->ReadLiveRow(mRow.data());
    const bool guarded = mTable != nullptr && mTable->get_Mark();
    const RecID row = mRecID;
    for (const smart_ptr<I_FieldEx>& field : FieldsOrAll(fields)) {
        const u32 column = field->get_JoinColumnIndex();
        // Column indexes count from 1, so an index equal to the size is still valid.
        if (column > mRow.size())
            throw xInternalError(err::kInvalidParameter, "A join column beyond the joined tables");
        RecID rec = 0;
        // With the row 12, 0, 7 a field of column 3 reads record 7, and one of column 2 gets 0 and
        // becomes null. A method without a column is given the number of the joined row itself;
        // another field without one becomes null.
        if (hasRow) rec = column != 0 ? mRow[column - 1] : (field->get_IsMethod() ? row : 0);
        if (rec == 0)
            field->put_IsNull(true, kChangeWithoutOldValue);
        else
            ReadGuarded(*field, guarded, [&](I_FieldEx& f) { read(f, rec); });
        field->put_IsChanged(false);
    }
}

void Record_Join::ReadRecord(const smart_ptr<FieldExList>& fields) {
    ReadColumns(fields, [](I_FieldEx& field, RecID rec) { field.ReadRecord(rec); });
}

void Record_Join::ReadOldValues(const smart_ptr<FieldExList>& fields) {
    ReadColumns(fields, [](I_FieldEx& field, RecID rec) { field.ReadOldValue(rec); });
}

void Record_Join::StoreRecord() {
    // The columns share the joined tables' storages, which a row number does not address.
    throw xFeatureError(err::kFeatureNotSupported, "Update record using join-table");
}

// ---------------------------------------------------------------------------------------------

smart_ptr<I_Record> CreateRecord(ETableStorageKind storageKind, I_TableEx* table) {
    // Selections kept as a bit set or an array use the same record as separate storage. An unknown
    // kind gives null, which the caller has to expect.
    switch (storageKind) {
        case kTableStorageSeparate:
        case kTableStorageBitSet:
        case kTableStorageArraySet:
            return smart_ptr<I_Record>(new Record_Separate(table));
        case kTableStorageSolid:
            return smart_ptr<I_Record>(new Record_Solid(table));
        case kTableStorageJoin:
            return smart_ptr<I_Record>(new Record_Join(table));
        default:
            return nullptr;
    }
}

}  // namespace kor
