// The table's side of record locks: when its lock file comes into being, the lock operations
// over one record and over a selection, and the spread of a selection's locks to the records
// that calculated fields read in other tables. The lock words and their rules are the record
// locker's.

#include <algorithm>

#include "kor/enode.h"
#include "kor/link.h"
#include "kor/method.h"
#include "kor/storages.h"
#include "kshared/sets/array_set.h"
#include "storage/pages/lock_file.h"
#include "table/table.h"

namespace kor {

namespace {

// The expression through which a calculated field reaches the records of other tables; null
// when it has none.
I_ENode* SourcesOf(const I_FieldEx& field) {
    const smart_ptr<I_Method> method = field.get_Method();
    return method ? method->get_Expression() : nullptr;
}

}  // namespace

bool Table::get_IsStorageReadOnly() const { return mStorage && mStorage->get_IsReadOnly(); }

// The locker's file is the one the storage keeps, as long as it is open: closing the storage
// throws the file out, and locks never outlive the session.
bool Table::HasLockFile() const {
    const smart_ptr<Lock_File> file = mLocker.get_LockFile();
    return file && mStorage && file.get() == mStorage->get_LockFile(false).get() && file->get_IsOpen();
}

void Table::EnsureLockFile() {
    if (HasLockFile() || !mStorage) return;
    const smart_ptr<Lock_File> file = mStorage->get_LockFile(true);
    if (!file) return;
    file->Create();
    const u64 length = u64(get_PhysicalRecordCount()) * 4;
    file->put_Length(length, true);
    constexpr u64 kPiece = 4096;
    for (u64 done = 0; done < length; done += kPiece) file->Fill(done, u32(std::min(kPiece, length - done)), false);
    mLocker.put_LockFile(file.get());
    mLocker.put_Table(this);
}

smart_ptr<Set> Table::SelectionOrAll(const Set* selection) {
    if (selection != nullptr) return smart_ptr<Set>(const_cast<Set*>(selection));
    return SelectAllRecords();
}

// ---------------------------------------------------------------------------------------------
// One record

LockResult Table::LockRecord(RecID rec, LockMode mode, u16 owner) {
    EnsureLockFile();
    return mLocker.LockRecord(rec, mode, owner);
}

bool Table::UnlockRecord(RecID rec, u16 owner) {
    EnsureLockFile();
    return mLocker.UnlockRecord(rec, owner);
}

LockMode Table::get_LockMode(RecID rec) { return HasLockFile() ? mLocker.get_LockMode(rec) : LockMode::kFree; }

void Table::RefuseLockedRecord(RecID rec) {
    // A record without a lock, as nearly every one is, costs no set to ask with.
    if (Table::get_LockMode(rec) == LockMode::kFree) return;
    smart_ptr<ArraySet> record = make_counted<ArraySet>(1);
    record->Append(rec);
    RefuseLockedRecords(*static_cast<I_Table*>(this), record, mWriteOwner);
}

bool Table::IsRecordWritable(RecID rec) {
    if (get_IsStorageReadOnly()) return false;
    EnsureLockFile();
    return mLocker.IsWritable(rec);
}

// ---------------------------------------------------------------------------------------------
// A selection

smart_ptr<Set> Table::FindLockedRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner) {
    if (!HasLockFile()) return nullptr;
    const smart_ptr<Set> records = SelectionOrAll(selection.get());
    return records ? mLocker.FindLockedRecords(records.get(), mode, owner) : nullptr;
}

// The lock files and the lock manager reach the table's own operations, those of a derived
// table included.
LockResult Table::LockRecords(const Set* selection, LockMode mode, u16 owner, bool withSources) {
    return static_cast<I_Table*>(this)->LockRecords(smart_ptr<Set>(const_cast<Set*>(selection)), mode, owner,
                                                    withSources);
}

bool Table::UnlockRecords(const Set* selection, u16 owner, bool withSources) {
    return static_cast<I_Table*>(this)->UnlockRecords(smart_ptr<Set>(const_cast<Set*>(selection)), owner, withSources);
}

// On a conflict nothing that this call locked stays locked, in this table or in the tables of
// the calculated sources.
LockResult Table::LockRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner, bool withSources) {
    EnsureLockFile();
    const smart_ptr<Set> records = SelectionOrAll(selection.get());
    if (!records) return LockConflict{this, 0};
    if (withSources)
        if (LockResult conflict = LockCalculatedSources(records, mode, owner)) return conflict;
    LockResult conflict = mLocker.LockRecords(*records, mode, owner);
    if (conflict && withSources) ReleaseCalculatedSources(records, mode, owner, mCalculatedFields.get_Count());
    return conflict;
}

bool Table::UnlockRecords(const smart_ptr<Set>& selection, u16 owner, bool withSources) {
    EnsureLockFile();
    const smart_ptr<Set> records = SelectionOrAll(selection.get());
    if (!records) return false;
    if (withSources && !UnlockCalculatedSources(records, owner)) return false;
    return mLocker.UnlockRecords(records.get(), owner);
}

// ---------------------------------------------------------------------------------------------
// Calculated sources

LockResult Table::LockCalculatedSources(const smart_ptr<Set>& selection, LockMode mode, u16 owner) {
    for (u32 i = 1; i <= mCalculatedFields.get_Count(); ++i) {
        I_ENode* expression = SourcesOf(*mCalculatedFields.get_Item(i));
        if (!expression) continue;
        if (LockResult conflict = expression->LockLinkedRecords(selection, mode, owner)) {
            ReleaseCalculatedSources(selection, mode, owner, i - 1);
            return conflict;
        }
    }
    return std::nullopt;
}

// Every field is visited whatever an earlier one answers: two fields may reach one record, and
// the first release may already have freed it.
void Table::ReleaseCalculatedSources(const smart_ptr<Set>& selection, LockMode mode, u16 owner, u32 fieldCount) {
    const u16 releaser = ReleaserOf(mode, owner);
    for (u32 i = fieldCount; i >= 1; --i)
        if (I_ENode* expression = SourcesOf(*mCalculatedFields.get_Item(i)))
            expression->UnlockLinkedRecords(selection, releaser);
}

bool Table::UnlockCalculatedSources(const smart_ptr<Set>& selection, u16 owner) {
    for (const smart_ptr<I_FieldEx>& field : mCalculatedFields) {
        I_ENode* expression = SourcesOf(*field);
        if (expression && !expression->UnlockLinkedRecords(selection, owner)) return false;
    }
    return true;
}

}  // namespace kor
