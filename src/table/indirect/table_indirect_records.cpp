/*
 * Lets a selection of an original table's records act as a table of its own, with navigation,
 * reading, writing, deleting and locking. mSelection maps positions to record numbers, while the
 * record buffer holds the number of the record whose values the columns show; the two can differ
 * for a time. A write copies column values into the original's fields, runs the original's
 * operation under a WritingForOwner, and then brings selection, buffer and change marks back into
 * line. Navigation starts with DropDeletedRows, so that a position is not taken from a list with
 * deleted rows in it.
 */
#include <algorithm>
#include <vector>

#include "frame/error_codes.h"
#include "kor/link.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "table/indirect/table_indirect.h"

namespace kor {

namespace {

// Holds `value` in `slot` for a scope; the slot is empty again however the scope ends.
template <class T>
class Raised {
public:
    // The destructor does not bring back an earlier value but sets an empty one, so a second
    // Raised on the same slot within the first would leave it empty for the rest of the outer
    // scope. The slot must outlive this object.
    Raised(T& slot, T value) : mSlot(slot) { mSlot = value; }
    ~Raised() { mSlot = T{}; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    T& mSlot;
};

}  // namespace

void Table_Indirect::CheckWritable() const {
    // A table that has no storage passes the check.
    if (smart_ptr<I_TableStorage> storage = get_Storage(); storage && storage->get_IsReadOnly())
        throw xDBError(err::kStorageIsReadOnly);
}

void Table_Indirect::ThrowNoRecordAt(RecID position) const {
    String text;
    text.addUInt(position);
    throw xTableError(err::kRecordNotFound, text, get_Name());
}

// ---------------------------------------------------------------------------------------------
// The selection

void Table_Indirect::AttachSelection(const smart_ptr<I_ENode>& condition) {
    mCondition = condition;
    EvaluateCondition();
}

// Builds the selection anew from the original's records. Without a condition all of them are
// taken, and the result is a bit set, which holds no order.
void Table_Indirect::EvaluateCondition() {
    if (!mSelection) return;
    smart_ptr<BitSet> records = Original().SelectAllRecords();
    if (mCondition && records) {
        smart_ptr<BitSet> found(new BitSet(records->get_MaxValue()));
        smart_ptr<SetIterator> it = records->get_Iterator();
        // IsNull takes no record number, so it speaks of the record that get_Long has just
        // evaluated and must be asked second. A null outcome counts as not met.
        for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem())
            if (mCondition->get_Long(rec) != 0 && !mCondition->IsNull()) found->Append(rec);
        records = found;
    }
    mSelection->put_BitSet(records);
}

smart_ptr<ArraySet> Table_Indirect::get_Selection() const {
    // A look at the rows sees them as they are.
    const_cast<Table_Indirect*>(this)->DropDeletedRows(0);
    smart_ptr<ArraySet> records = mSelection ? mSelection->get_ArraySet() : nullptr;
    // The caller gets a copy and may change it without moving rows of this result. A selection
    // that has no list yields null.
    return records ? smart_ptr<ArraySet>(new ArraySet(*records)) : nullptr;
}

// Turns positions in the result into record numbers of the original: over the records 7, 2, 5 the
// positions 1 and 3 give 7 and 5. Needs a selection, which the caller has to check.
smart_ptr<BitSet> Table_Indirect::RecordsOf(const Set& positions) const {
    smart_ptr<BitSet> records(new BitSet(get_PhysicalRecordCount()));
    smart_ptr<SetIterator> it = positions.get_Iterator();
    for (u32 p = it->FirstItem(); p != 0; p = it->NextItem()) records->Append(mSelection->get_RecIDAt(p));
    return records;
}

// An ordered list is reduced as a list, so that the remaining rows keep their order; only a
// selection without one is handled as a bit set. Needs a selection.
void Table_Indirect::RemoveFromSelection(const BitSet& records) {
    if (smart_ptr<ArraySet> current = mSelection->get_ArraySet()) {
        smart_ptr<ArraySet> kept(new ArraySet(*current));
        kept->Difference(records);
        mSelection->put_ArraySet(kept);
    } else if (smart_ptr<BitSet> current = mSelection->SelectAllRecords()) {
        current->Difference(records);
        mSelection->put_BitSet(current);
    }
}

// Takes the rows of deleted records out of the list and returns where `position` stands
// afterwards. With the list 5, 8, 3, 9, record 8 deleted, the current position 3 and `position` 4,
// the list becomes 5, 3, 9, the current position 2 and the return value 3.
u32 Table_Indirect::DropGoneRows(u32 position) {
    if (!mSelection) return position;
    const bool all = mAllDeleted;
    std::vector<RecID> deleted;
    // The notes are emptied before any work is done, because GoToPosition below calls
    // DropDeletedRows again and must not meet the same deletions a second time.
    deleted.swap(mDeleted);
    mAllDeleted = false;
    const u32 oldCount = mSelection->get_RecordCount();
    const u32 current = mSelection->get_Position();
    const RecID currentRec = get_Record()->get_RecID();
    if (all) {
        mSelection->put_BitSet(nullptr);
        ForgetRows();
        // Position 1 in an empty result lies just past its end, as count + 1 does further down.
        return position == 0 ? 0 : 1;
    }
    // The bit set has to be large enough for the highest record number in it.
    RecID highest = 0;
    for (const RecID rec : deleted) highest = std::max(highest, rec);
    BitSet gone(highest);
    for (const RecID rec : deleted) gone.Append(rec);
    const smart_ptr<ArraySet> list = mSelection->get_ArraySet();
    if (!list) {
        // A selection without order has no positions to keep.
        if (smart_ptr<BitSet> bits = mSelection->SelectAllRecords()) {
            bits->Difference(gone);
            mSelection->put_BitSet(bits);
        }
        return position;
    }
    // The rows kept before each of the two positions tell where they stand now.
    smart_ptr<ArraySet> kept(new ArraySet(list->get_Count()));
    u32 keptBeforeCurrent = 0;
    u32 keptBeforePosition = 0;
    u32 at = 0;
    for (const RecID rec : *list) {
        ++at;
        if (gone.Include(rec)) continue;
        if (at < current) ++keptBeforeCurrent;
        if (at < position) ++keptBeforePosition;
        kept->Append(rec);
    }
    // None of the deleted records was in this list, so the position, the buffer and the rows read
    // ahead still hold.
    if (kept->get_Count() == oldCount) return position;
    const u32 count = kept->get_Count();
    mSelection->put_ArraySet(kept);
    mReadAhead.Reset();
    if (count == 0 || current == 0) {
        GoToPosition(0);
    } else {
        // When the current row is gone, the row after it moves into its place. If it was the last
        // there is none, and the minimum falls back to the new last row: of two rows with the
        // second deleted, 1 + 1 is cut to 1.
        const u32 now = std::min(keptBeforeCurrent + 1, count);
        const RecID rec = mSelection->GoToRecord(now);
        // A row that stays keeps what was written into its columns and not yet stored.
        if (rec != currentRec) StandOn(rec);
    }
    if (position == 0) return 0;
    // A position past the old end stays past the new one.
    if (position > oldCount) return count + 1;
    return keptBeforePosition + 1;
}

// ---------------------------------------------------------------------------------------------
// Position and navigation

void Table_Indirect::ForgetRows() {
    // The deletions told of the old rows name records that the next rows may hold again.
    mDeleted.clear();
    mAllDeleted = false;
    mReadAhead.Reset();
    get_Record()->put_RecID(0);
    ClearColumnChanges();
}

u32 Table_Indirect::get_Position() const { return mSelection ? mSelection->get_Position() : 0; }

RecID Table_Indirect::get_RecID() const {
    const u32 position = get_Position();
    return position != 0 ? mSelection->get_RecIDAt(position) : 0;
}

// An empty or absent selection counts as standing on the first record, and IsLastRecord answers
// true for no records too.
bool Table_Indirect::IsFirstRecord() const {
    return !mSelection || mSelection->get_IsEmptySelection() || get_Position() == 1;
}

bool Table_Indirect::IsLastRecord() const {
    const u32 count = get_RecordCount();
    return count == 0 || get_Position() == count;
}

// The common last step of navigation. The selection must already stand on the row, because reading
// ahead starts from its position. A record number of 0 returns false and leaves the buffer alone,
// so a NextRecord that finds no further row still shows the old one.
bool Table_Indirect::StandOn(RecID rec) {
    if (rec == 0) return false;
    I_Record& record = RecordBuffer();
    record.put_RecID(rec);
    // While the table is marked a value that cannot be read blanks its field, which only the
    // ordinary read does.
    if (get_Mark() || !mSelection || !mReadAhead.Load(record, *mSelection, mSelection->get_Position(), rec))
        ReadRecord(nullptr);
    return true;
}

// The argument is a position in the result, not a record number of the original. 0 empties the
// buffer but leaves the selection's own position where it is.
void Table_Indirect::put_RecID(RecID position, const smart_ptr<BitSet>&) {
    DropDeletedRows(0);
    if (position == 0) {
        get_Record()->put_RecID(0);
        return;
    }
    if (mSelection) StandOn(mSelection->GoToRecord(position));
}

bool Table_Indirect::GoToPosition(u32 position) {
    DropDeletedRows(0);
    if (position == 0 || !mSelection) {
        get_Record()->put_RecID(0);
        return false;
    }
    return StandOn(mSelection->GoToRecord(position));
}

bool Table_Indirect::FirstRecord() {
    DropDeletedRows(0);
    if (!mSelection || mSelection->get_IsEmptySelection()) {
        get_Record()->put_RecID(0);
        return false;
    }
    return StandOn(mSelection->FirstRecord());
}

bool Table_Indirect::LastRecord() {
    DropDeletedRows(0);
    if (!mSelection || mSelection->get_IsEmptySelection()) {
        get_Record()->put_RecID(0);
        return false;
    }
    return StandOn(mSelection->LastRecord());
}

bool Table_Indirect::NextRecord() {
    DropDeletedRows(0);
    const RecID current = RecordBuffer().get_RecID();
    // A buffer that holds no record, or a number beyond the physical records, is no place to step
    // on from.
    if (current == 0 || current > get_PhysicalRecordCount() || !mSelection) return false;
    return StandOn(mSelection->NextRecord());
}

bool Table_Indirect::PrevRecord() {
    DropDeletedRows(0);
    if (get_Record()->get_RecID() == 0 || !mSelection) return false;
    return StandOn(mSelection->PrevRecord());
}

// ---------------------------------------------------------------------------------------------
// Moving column values into the original table

void Table_Indirect::CopyColumnsToOriginal(ColumnCopy copy, RecID rec) {
    // Columns that are methods or have no storage field have nothing to write to in the original.
    // With kAll each remaining column is copied; otherwise just those marked as changed.
    for (u16 p = 1, n = get_FieldCount(); p <= n; ++p) {
        const smart_ptr<I_FieldEx> column = get_FieldEx(p);
        if (column->get_IsMethod()) continue;
        const smart_ptr<I_FieldEx> source = column->get_StorageField();
        if (!source) continue;
        if (copy != ColumnCopy::kAll && !column->get_IsChanged()) continue;
        if (copy == ColumnCopy::kChangedOverRecord) {
            // The other fields of the record keep their stored values.
            source->ReadRecord(rec);
            // Cleared so that a mark on the field afterwards can only come from the value put in
            // below, not from earlier use.
            source->put_IsChanged(false);
        }
        source->put_Value(column->get_Value());
    }
}

// Finds the original's fields through the change marks of the columns, so it has to run before
// ClearColumnChanges wipes those marks.
void Table_Indirect::ClearOriginalChanges() {
    for (u16 p = 1, n = get_FieldCount(); p <= n; ++p) {
        const smart_ptr<I_FieldEx> column = get_FieldEx(p);
        if (column->get_IsMethod() || !column->get_IsChanged()) continue;
        if (smart_ptr<I_FieldEx> source = column->get_StorageField()) source->put_IsChanged(false);
    }
}

void Table_Indirect::ClearColumnChanges() {
    for (u16 p = 1, n = get_FieldCount(); p <= n; ++p) get_FieldEx(p)->put_IsChanged(false);
}

// Columns that mirror the record number can be filled only now, as the number is not known until
// the original has added the record. The marks are cleared last, so that this filling does not
// count as a change by the user.
void Table_Indirect::FinishAddedRecord(RecID rec) {
    for (u16 p = 1, n = get_FieldCount(); p <= n; ++p) {
        const smart_ptr<I_FieldEx> column = get_FieldEx(p);
        const smart_ptr<I_FldStorage> storage = column->get_Storage();
        const u16* flags = storage ? storage->get_Flags() : nullptr;
        if (flags != nullptr && (*flags & kFieldRecIDMirror))
            column->get_ValueForChange(kChangeWithoutOldValue)->put_ULong(rec);
    }
    ClearColumnChanges();
}

void Table_Indirect::RefreshCalculatedColumns(RecID rec) {
    for (const smart_ptr<I_FieldEx>& field : get_CalculatedFields()) field->ReadRecord(rec);
}

// ---------------------------------------------------------------------------------------------
// Record changes

RecID Table_Indirect::AddRecord() {
    CheckWritable();
    // A slot freed before may come back as the new record: the row that held it goes first.
    DropDeletedRows(0);
    I_TableEx& original = Original();
    // The original may have fields that no column here covers. Blanking first keeps values left in
    // them from an earlier record out of the new one.
    original.SetBlank(kChangeWithoutOldValue);
    CopyColumnsToOriginal(ColumnCopy::kAll, 0);
    RecID rec = 0;
    try {
        rec = original.AddRecord();
    } catch (...) {
        // The columns keep their values and marks, and neither selection nor buffer has been
        // touched, so the result stands as it did before the call.
        ClearOriginalChanges();
        throw;
    }
    if (mSelection) mSelection->AddRecord(rec);
    get_Record()->put_RecID(rec);
    FinishAddedRecord(rec);
    RefreshCalculatedColumns(rec);
    return rec;
}

// 0 stands for the record in the buffer. Any other position moves the selection but not the
// buffer, so after this call the two may stand on different rows.
RecID Table_Indirect::RecordAt(RecID position) {
    DropDeletedRows(0);
    const RecID rec = position == 0 ? get_Record()->get_RecID() : mSelection ? mSelection->GoToRecord(position) : 0;
    if (rec == 0) ThrowNoRecordAt(position);
    return rec;
}

// Writes the changed columns into one record. The column marks are cleared only after success, so
// after a failure the columns still know what was to be written.
void Table_Indirect::UpdateRecord(RecID position) {
    CheckWritable();
    const RecID rec = RecordAt(position);
    CopyColumnsToOriginal(ColumnCopy::kChangedOverRecord, rec);
    try {
        const WritingForOwner writer(Original(), mLockOwner);
        Original().UpdateRecord(rec);
    } catch (...) {
        ClearOriginalChanges();
        throw;
    }
    RefreshCalculatedColumns(rec);
    ClearColumnChanges();
}

void Table_Indirect::UpdateOriginalRecords(const smart_ptr<BitSet>& records) {
    if (!records || records->get_IsEmpty()) return;
    // One set of values goes into many records, so no single record is read first, unlike in
    // UpdateRecord.
    CopyColumnsToOriginal(ColumnCopy::kChanged, 0);
    try {
        const WritingForOwner writer(Original(), mLockOwner);
        Original().UpdateRecords(records);
    } catch (...) {
        ClearOriginalChanges();
        throw;
    }
    ClearOriginalChanges();
    // The columns show the stored values again.
    if (get_Record()->get_RecID() != 0)
        ReadRecord(nullptr);
    else
        ClearColumnChanges();
}

// Null means all rows, an empty set means none. The set holds positions in the result, whereas
// DeleteRecords takes record numbers of the original.
void Table_Indirect::UpdateRecords(const smart_ptr<Set>& positions) {
    if (!positions) {
        UpdateAllRecords();
        return;
    }
    CheckWritable();
    if (positions->get_IsEmpty() || !mSelection) return;
    UpdateOriginalRecords(RecordsOf(*positions));
}

void Table_Indirect::UpdateAllRecords() {
    CheckWritable();
    UpdateOriginalRecords(SelectAllRecords());
}

// Deletes in the original first and takes the row out of the result afterwards, so a deletion that
// throws leaves the row in place.
void Table_Indirect::DeleteRecord(RecID position) {
    CheckWritable();
    const RecID rec = RecordAt(position);
    // The buffer's record may stand elsewhere than the current position after a write by
    // position: the row that leaves the result is the one deleted.
    if (position == 0 && mSelection && get_RecID() != rec)
        if (smart_ptr<ArraySet> records = mSelection->get_ArraySet())
            if (const u32 at = records->FindIndex(rec)) mSelection->GoToRecord(at);
    {
        // Names the record for just as long as the original is deleting it; the slot is emptied
        // even when that throws.
        const Raised<OwnDeletion> own(mOwnDeletion, {rec, nullptr, false});
        const WritingForOwner writer(Original(), mLockOwner);
        Original().DeleteRecord(rec);
    }
    OnCurrentRecordDeleted(0);
}

void Table_Indirect::OnCurrentRecordDeleted(u16 lockOwner) {
    // The record number is fetched before RemoveRecord, after which the same position may name
    // another row. DeleteRecord passes owner 0, for which nothing is unlocked.
    const RecID current = get_RecID();
    if (lockOwner != 0 && current != 0) Original().UnlockRecord(current, lockOwner);
    const u32 position = get_Position();
    if (position == 0) {
        get_Record()->put_RecID(0);
        return;
    }
    const RecID next = mSelection->get_RecIDAt(mSelection->RemoveRecord(position));
    get_Record()->put_RecID(next);
    if (next != 0) ReadRecord(nullptr);
}

// Null deletes the whole result, an empty set nothing.
void Table_Indirect::DeleteRecords(const smart_ptr<Set>& records) {
    if (!records) {
        DeleteAllRecords();
        return;
    }
    CheckWritable();
    if (records->get_IsEmpty()) return;
    smart_ptr<BitSet> deleted = dynamic_cast<BitSet*>(records.get());
    // A bit set is used as it is only when its size matches the table. With 100 physical records,
    // a set with a maximum of 40, or one of another kind, is copied into a bit set for 100.
    if (!deleted || deleted->get_MaxValue() != get_PhysicalRecordCount()) {
        deleted = new BitSet(get_PhysicalRecordCount());
        smart_ptr<SetIterator> it = records->get_Iterator();
        for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem()) deleted->Append(rec);
    }
    {
        const Raised<OwnDeletion> own(mOwnDeletion, {0, deleted.get(), false});
        const WritingForOwner writer(Original(), mLockOwner);
        Original().DeleteRecords(deleted);
    }
    if (!mSelection) return;
    RemoveFromSelection(*deleted);
    // The position may now hold another record or none, so the buffer is filled again from what
    // stands there.
    const RecID current = get_RecID();
    get_Record()->put_RecID(current);
    if (current != 0) ReadRecord(nullptr);
}

// Deletes the records that this result selects; others in the original stay.
void Table_Indirect::DeleteAllRecords() {
    CheckWritable();
    smart_ptr<BitSet> records = SelectAllRecords();
    if (!records || records->get_IsEmpty()) return;
    {
        const Raised<OwnDeletion> own(mOwnDeletion, {0, records.get(), true});
        const WritingForOwner writer(Original(), mLockOwner);
        Original().DeleteRecords(records);
    }
    mSelection->put_BitSet(nullptr);
    get_Record()->put_RecID(0);
}

// ---------------------------------------------------------------------------------------------
// Locks on sets: a null set stands for the result's records.

smart_ptr<Set> Table_Indirect::FindLockedRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner) {
    return Original().FindLockedRecords(selection ? selection : smart_ptr<Set>(SelectAllRecords()), mode, owner);
}

// The computed columns' sources come first. The original's own calculated fields are left out:
// the result locks the original's records only.
LockResult Table_Indirect::LockRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner, bool) {
    const smart_ptr<Set> records = selection ? selection : smart_ptr<Set>(SelectAllRecords());
    // A conflict among the sources returns before the original is asked for a lock. Past this line
    // all sources are locked, which is why a conflict in the original releases them by the full
    // count of calculated fields.
    if (LockResult conflict = LockCalculatedSources(records, mode, owner)) return conflict;
    LockResult conflict = Original().LockRecords(records, mode, owner, false);
    // Nothing that this call locked stays locked.
    if (conflict) ReleaseCalculatedSources(records, mode, owner, get_CalculatedFields().get_Count());
    return conflict;
}

bool Table_Indirect::UnlockRecords(const smart_ptr<Set>& selection, u16 owner, bool) {
    const smart_ptr<Set> records = selection ? selection : smart_ptr<Set>(SelectAllRecords());
    // The original's locks are released only once the sources' are, so true means that both steps
    // succeeded.
    if (!UnlockCalculatedSources(records, owner)) return false;
    return Original().UnlockRecords(records, owner, false);
}

}  // namespace kor
