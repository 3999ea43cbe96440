#pragma once

#include "kor/record_table.h"
#include "kshared/sets/set.h"
#include "storage/pages/lock_file.h"

namespace kor {

// Who takes back a lock of `mode` that `owner` took: a shared lock carries no owner, so it is
// taken back as nobody.
inline u16 ReleaserOf(LockMode mode, u16 owner) { return mode == LockMode::kExclusive ? owner : 0; }

// The record locks of one table, kept in the table's lock file. Locking never waits: a
// conflict is answered at once with the table and the record that stood in the way. Shared
// locks carry no owner, so any caller can release one; an exclusive lock belongs to its owner,
// a number below 32768.
//
// Each operation reads a word, decides and writes the new word back; the engine is used from
// one thread at a time.
class RecordLocker {
public:
    smart_ptr<Lock_File> get_LockFile() const { return mLockFile; }
    void put_LockFile(Lock_File* lockFile) { mLockFile = lockFile; }
    void put_Table(I_RecordTable* table) { mTable = table; }
    // Makes the lock file over the file the table's storage supplies: one free word for each
    // record slot of the table.
    void CreateLockFile(I_File* file);

    LockMode get_LockMode(RecID recID);
    LockResult LockRecord(RecID recID, LockMode mode, u16 owner);
    bool UnlockRecord(RecID recID, u16 owner);
    // False for a read-only storage and for a shared-locked record; the exclusive owner is
    // not compared.
    bool IsWritable(RecID recID);

    // Locks every record of the set, or none: at the first conflict the records locked so far
    // are unlocked again, last first. An empty set is the conflict (table, 0).
    LockResult LockRecords(const Set& records, LockMode mode, u16 owner);
    // Stops with false at a record beyond the table or one that does not unlock.
    bool UnlockRecords(const Set* records, u16 owner);
    // The records of the set that `owner` could not lock in `mode`, as a set of the same kind,
    // or null when there are none.
    smart_ptr<Set> FindLockedRecords(const Set* records, LockMode mode, u16 owner);
    void ClearLock(RecID recID);
    // Cuts the lock file back to the table's record slots.
    void TrimLockFile();

private:
    u32 RecordSlots() const { return mTable->get_PhysicalRecordCount(); }
    LockResult Conflict(RecID recID) const { return LockConflict{mTable, recID}; }
    void CheckReady() const;

    smart_ptr<Lock_File> mLockFile;
    I_RecordTable* mTable = nullptr;
};

}  // namespace kor
