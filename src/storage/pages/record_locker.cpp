/*
 * Decides record locks from one 32-bit word for each record, which packs a mode, a count of shared
 * locks and an owner; word 0 means free. `LockRecord` and `UnlockRecord` hold the rules for one
 * word. The set operations check a record against the table's slots and then use those two or read
 * the word themselves. The table must be set before `CreateLockFile`, and both table and lock file
 * before a record is locked.
 */
#include "storage/pages/record_locker.h"

#include <algorithm>

#include "frame/error_codes.h"
#include "frame/exceptions.h"

namespace kor {

namespace {

// The modes as plain numbers, to compare with what `ModeOf` reads out of a word.
constexpr u32 kFree = u32(LockMode::kFree);
constexpr u32 kShared = u32(LockMode::kShared);
constexpr u32 kExclusive = u32(LockMode::kExclusive);
constexpr u32 kExclusiveShared = u32(LockMode::kExclusiveShared);

}  // namespace

// Where this check is not made, a missing lock file is answered quietly, by `get_LockMode` with
// free.
void RecordLocker::CheckReady() const {
    if (!mLockFile || mTable == nullptr)
        throw xInternalError(err::kNullArgument, "A record locker works with a lock file and a table");
}

void RecordLocker::CreateLockFile(I_File* file) {
    if (mTable == nullptr || file == nullptr)
        throw xInternalError(err::kNullArgument, "A lock file is made for a table over a file");
    smart_ptr<Lock_File> lockFile(new Lock_File(file));
    lockFile->Create();
    const u64 length = u64(RecordSlots()) * 4;
    lockFile->put_Length(length, true);
    // Cleared in pieces of at most 1 MB: 300000 slots need 1200000 bytes, filled as 1048576 and
    // then 151424.
    for (u64 done = 0; done < length;) {
        const u32 chunk = u32(std::min<u64>(length - done, 1u << 20));
        lockFile->Fill(done, chunk, false);
        done += chunk;
    }
    // Set last, so a failure above leaves the former lock file in use.
    mLockFile = lockFile;
}

LockMode RecordLocker::get_LockMode(RecID recID) {
    if (!mLockFile || recID == 0) return LockMode::kFree;
    return LockMode(Lock_File::ModeOf(mLockFile->ReadWord(recID)));
}

LockResult RecordLocker::LockRecord(RecID recID, LockMode mode, u16 owner) {
    CheckReady();
    if (owner > Lock_File::kOwnerMax)
        throw xInternalError(err::kInvalidParameter, "A lock owner is a number below 32768");
    if (recID == 0) return Conflict(recID);
    const u32 word = mLockFile->ReadWord(recID);
    const u32 wordMode = Lock_File::ModeOf(word);
    const u32 count = Lock_File::CountOf(word);
    const u32 wordOwner = Lock_File::OwnerOf(word);
    switch (mode) {
        case LockMode::kShared:
            if (wordMode == kFree) {
                mLockFile->WriteWord(recID, Lock_File::MakeWord(kShared, 1, 0));
                return std::nullopt;
            }
            // A shared request by the exclusive owner is granted without being counted, so there
            // is no extra lock to give back.
            if (wordMode == kExclusive) return wordOwner == owner ? std::nullopt : Conflict(recID);
            // A full shared count takes no more locks.
            if (count == Lock_File::kCountMax) return Conflict(recID);
            mLockFile->WriteWord(recID, Lock_File::MakeWord(wordMode, count + 1, wordOwner));
            return std::nullopt;
        case LockMode::kExclusive:
            if (wordOwner == owner) return std::nullopt;
            // A record with one shared lock is refused to owner 5 even if owner 5 took that lock,
            // since the word does not say who did.
            if (count != 0 || wordOwner != 0) return Conflict(recID);
            mLockFile->WriteWord(recID, Lock_File::MakeWord(kExclusive, 0, owner));
            return std::nullopt;
        default:
            return Conflict(recID);
    }
}

bool RecordLocker::UnlockRecord(RecID recID, u16 owner) {
    CheckReady();
    if (recID == 0) return false;
    const u32 word = mLockFile->ReadWord(recID);
    const u32 count = Lock_File::CountOf(word);
    const u32 wordOwner = Lock_File::OwnerOf(word);
    switch (Lock_File::ModeOf(word)) {
        case kShared:
            if (count == 1)
                mLockFile->WriteWord(recID, 0);
            else if (count > 1)
                mLockFile->WriteWord(recID, Lock_File::MakeWord(kShared, count - 1, 0));
            return true;
        case kExclusive:
            if (wordOwner != owner) return false;
            mLockFile->WriteWord(recID, Lock_File::MakeWord(kFree, count, 0));
            return true;
        case kExclusiveShared:
            // The shared holders stay: mode exclusive-shared, count 2, owner 7 becomes shared,
            // count 2, owner 0 when 7 unlocks.
            if (wordOwner == owner) {
                mLockFile->WriteWord(recID, count == 0 ? 0 : Lock_File::MakeWord(kShared, count, 0));
                return true;
            }
            // Owner 0 stands for a shared holder, so one shared lock is given back and the
            // exclusive owner stays.
            if (owner == 0 && count != 0) {
                mLockFile->WriteWord(recID, Lock_File::MakeWord(kExclusiveShared, count - 1, wordOwner));
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool RecordLocker::IsWritable(RecID recID) {
    if (mTable != nullptr && mTable->get_IsStorageReadOnly()) return false;
    const LockMode mode = get_LockMode(recID);
    return mode == LockMode::kFree || mode == LockMode::kExclusive;
}

LockResult RecordLocker::LockRecords(const Set& records, LockMode mode, u16 owner) {
    CheckReady();
    if (records.get_IsEmpty()) return Conflict(0);
    const u32 slots = RecordSlots();
    smart_ptr<SetIterator> walk = records.get_Iterator();
    for (bool on = walk->First(); on; on = walk->Next()) {
        const RecID recID = **walk;
        LockResult conflict = recID > slots ? Conflict(recID) : LockRecord(recID, mode, owner);
        if (!conflict) continue;
        // A shared lock goes back as owner 0: on an exclusive-shared word, the owner's own number
        // would release the exclusive hold instead. The walk stands on the refused record, so
        // stepping back first passes over it.
        const u16 releaser = ReleaserOf(mode, owner);
        while (walk->Prev()) UnlockRecord(**walk, releaser);
        return conflict;
    }
    return std::nullopt;
}

bool RecordLocker::UnlockRecords(const Set* records, u16 owner) {
    if (!mLockFile || mTable == nullptr || records == nullptr || records->get_IsEmpty()) return false;
    const u32 slots = RecordSlots();
    smart_ptr<SetIterator> walk = records->get_Iterator();
    for (bool on = walk->First(); on; on = walk->Next()) {
        // Records unlocked before the one that stops the walk stay unlocked.
        if (**walk > slots || !UnlockRecord(**walk, owner)) return false;
    }
    return true;
}

smart_ptr<Set> RecordLocker::FindLockedRecords(const Set* records, LockMode mode, u16 owner) {
    if (!mLockFile || mTable == nullptr || records == nullptr) return nullptr;
    const u32 slots = RecordSlots();
    smart_ptr<Set> locked = records->Clone(false);
    smart_ptr<SetIterator> walk = records->get_Iterator();
    for (bool on = walk->First(); on; on = walk->Next()) {
        const RecID recID = **walk;
        bool listed = recID > slots;
        if (!listed && recID != 0) {
            // A word with the caller's own number does not stand in the way. Two shared locks list
            // the record for an exclusive request by owner 5, but not for a shared one.
            const u32 word = mLockFile->ReadWord(recID);
            listed =
                word != 0 && Lock_File::OwnerOf(word) != owner &&
                (mode == LockMode::kExclusive || (mode == LockMode::kShared && Lock_File::ModeOf(word) != kShared));
        }
        if (listed) locked->Append(recID);
    }
    return locked->get_IsEmpty() ? nullptr : locked;
}

// Frees the word whatever its mode, count or owner.
void RecordLocker::ClearLock(RecID recID) {
    if (mLockFile && recID != 0) mLockFile->WriteWord(recID, 0);
}

void RecordLocker::TrimLockFile() {
    if (!mLockFile || mTable == nullptr) return;
    const u64 length = u64(RecordSlots()) * 4;
    // A lock file that is shorter than the slots need is left as it is.
    if (mLockFile->get_Length() > length) mLockFile->put_Length(length, true);
}

}  // namespace kor
