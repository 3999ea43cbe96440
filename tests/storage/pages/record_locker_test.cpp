/*
 * Tests how record locks are kept as one 32-bit word per record in a lock file, and how a lock
 * manager takes locks on several tables as one request. LockTable joins the pieces: its lock and
 * unlock calls create the lock file if there is none yet, then pass the request to a RecordLocker,
 * which changes the words. The tests compare raw words, so a change of the bit layout shows up
 * here. A LockResult with a value names the record in the way and an empty one means granted, so
 * EXPECT_FALSE around a lock call expects success.
 */
#include "storage/pages/record_locker.h"

#include <gtest/gtest.h>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "storage/pages/cached_file.h"
#include "storage/pages/lock_manager.h"

namespace kor {
namespace {

using test::CachedFile;

constexpr LockMode kShared = LockMode::kShared;
constexpr LockMode kExclusive = LockMode::kExclusive;

// A table of `slots` records whose storage supplies a lock file on the first lock operation.
struct LockTable final : I_RecordTable {
    explicit LockTable(u32 slots, bool swapped = false) : slots(slots), place(swapped) { locker.put_Table(this); }

    u32 get_PhysicalRecordCount() const override { return slots; }
    bool IsRecordAlive(RecID) const override { return true; }
    bool get_IsStorageReadOnly() const override { return readOnly; }
    // With `failing` set it throws before the lock file is touched, so this table's words stay as
    // they were. A null set stands for the whole table, and the last flag is ignored.
    LockResult LockRecords(const Set* records, LockMode mode, u16 owner, bool) override {
        if (failing) throw xInternalError(err::kInvalidParameter, "the lock file cannot be read");
        EnsureLockFile();
        if (records != nullptr) return locker.LockRecords(*records, mode, owner);
        // The temporary set from All() lives until the end of this full expression, which covers
        // the call; the reference must not be kept beyond it.
        return locker.LockRecords(*All(), mode, owner);
    }
    bool UnlockRecords(const Set* records, u16 owner, bool) override {
        if (failingUnlock) throw xInternalError(err::kInvalidParameter, "the lock file cannot be written");
        EnsureLockFile();
        return locker.UnlockRecords(records != nullptr ? records : All().get(), owner);
    }

    // Creates the lock file once, on first use. The constructor leaves it out because one test
    // needs a locker that has no lock file yet.
    void EnsureLockFile() {
        if (!locker.get_LockFile()) locker.CreateLockFile(place.file.get());
    }
    smart_ptr<BitSet> All() const {
        smart_ptr<BitSet> all(new BitSet(slots));
        all->SetAll();
        return all;
    }
    u32 Word(RecID recID) {
        EnsureLockFile();
        return locker.get_LockFile()->ReadWord(recID);
    }
    // Plants a word without passing the locking rules, so that a test can start from a state such
    // as 0x1, a shared flag with no count.
    void SetWord(RecID recID, u32 word) {
        EnsureLockFile();
        locker.get_LockFile()->WriteWord(recID, word);
    }
    // Goes straight to the locker and so ignores `failing` and `failingUnlock`, which act only on
    // whole-set requests.
    LockResult Lock(RecID recID, LockMode mode, u16 owner) {
        EnsureLockFile();
        return locker.LockRecord(recID, mode, owner);
    }

    u32 slots;
    bool readOnly = false;
    bool failing = false;        // every lock request throws, as a lock file that cannot be read does
    bool failingUnlock = false;  // the same for every unlock request
    // Declared before the locker and therefore destroyed after it, since the lock file the locker
    // holds is built on this place's file.
    CachedFile place;
    RecordLocker locker;
};

smart_ptr<BitSet> Records(u32 max, std::initializer_list<RecID> items) {
    smart_ptr<BitSet> set(new BitSet(max));
    for (RecID r : items) set->Append(r);
    return set;
}

// The word of an exclusive lock without shared holders. Bit 0 marks a shared lock, bit 1 an
// exclusive one, bits 2 to 16 count the shared holders and the owner starts at bit 17. Owner 7
// gives 7 << 17 = 0xE0000, plus 2 = 0xE0002.
u32 Exclusive(u32 owner) { return (owner << 17) | 2; }

// Each row starts from the word `before`, asks for a lock or an unlock, and names the answer
// and the word afterwards.
TEST(RecordLocker, AnswersTheConflictTable) {
    enum Op { kLock, kUnlock };
    struct Case {
        u32 before;
        Op op;
        // Has no effect in an unlock row, because UnlockRecord takes no mode and decides from the
        // word and the owner.
        LockMode mode;
        u16 owner;
        bool granted;  // for an unlock: the answer
        u32 after;
    };
    // In shared words the count moves in steps of 4: 0x5 is one holder and 0x9 is two, with no
    // owner stored. The rows with flag value 3 hold both kinds of lock at once. There, owner 7
    // gives up the exclusive part and leaves (2 << 2) | 1, owner 0 lowers the count from 2 to 1,
    // and owner 5 is refused. With a count of 0, nothing remains once owner 7 lets go, so the word
    // becomes 0.
    const Case cases[] = {
        {0, kLock, kShared, 9, true, 0x5},
        {0x5, kLock, kShared, 0, true, 0x9},
        {0x9, kUnlock, kShared, 3, true, 0x5},
        {0x5, kUnlock, kShared, 0, true, 0},
        {0x1, kUnlock, kShared, 0, true, 0x1},  // a shared word with no count stays
        {0, kLock, kExclusive, 7, true, 0xE0002},
        {Exclusive(7), kLock, kShared, 9, false, Exclusive(7)},
        {Exclusive(7), kLock, kShared, 7, true, Exclusive(7)},
        {Exclusive(7), kLock, kExclusive, 7, true, Exclusive(7)},
        {Exclusive(7), kLock, kExclusive, 9, false, Exclusive(7)},
        {0x5, kLock, kExclusive, 9, false, 0x5},
        {0x5, kLock, kExclusive, 0, true, 0x5},  // owner 0 passes any word without an owner
        {Exclusive(7), kUnlock, kShared, 9, false, Exclusive(7)},
        {Exclusive(7), kUnlock, kShared, 7, true, 0},
        {(7u << 17) | (2 << 2) | 3, kUnlock, kShared, 7, true, (2 << 2) | 1},
        {(7u << 17) | (2 << 2) | 3, kUnlock, kShared, 0, true, (7u << 17) | (1 << 2) | 3},
        {(7u << 17) | (2 << 2) | 3, kUnlock, kShared, 5, false, (7u << 17) | (2 << 2) | 3},
        {(7u << 17) | 3, kUnlock, kShared, 7, true, 0},
        {(7u << 17) | 3, kLock, kShared, 1, true, (7u << 17) | (1 << 2) | 3},
        {0x7FFF << 2 | 1, kLock, kShared, 1, false, 0x7FFF << 2 | 1},  // the count is full
        {0, kUnlock, kShared, 0, false, 0},
        {0, kLock, LockMode::kFree, 0, false, 0},
    };
    for (const Case& c : cases) {
        LockTable table(10);
        // Setting the word also creates the lock file, which the direct UnlockRecord call below
        // relies on.
        table.SetWord(5, c.before);
        bool answer;
        if (c.op == kLock) {
            const LockResult conflict = table.Lock(5, c.mode, c.owner);
            // An empty result means the lock was granted, so the sense is turned round to match
            // `granted`.
            answer = !conflict;
            if (conflict) {
                EXPECT_EQ(conflict->table, &table);
                EXPECT_EQ(conflict->recID, 5u);
            }
        } else {
            answer = table.locker.UnlockRecord(5, c.owner);
        }
        EXPECT_EQ(answer, c.granted) << std::hex << c.before << " op " << c.op << " owner " << c.owner;
        EXPECT_EQ(table.Word(5), c.after) << std::hex << c.before << " op " << c.op << " owner " << c.owner;
    }
}

TEST(RecordLocker, TellsModesAndWhetherARecordMayBeWritten) {
    LockTable table(10);
    table.Lock(3, kExclusive, 7);
    table.Lock(4, kShared, 7);
    EXPECT_EQ(table.locker.get_LockMode(3), kExclusive);
    EXPECT_EQ(table.locker.get_LockMode(4), kShared);
    EXPECT_EQ(table.locker.get_LockMode(5), LockMode::kFree);
    EXPECT_TRUE(table.locker.IsWritable(3));  // the exclusive owner is not asked
    EXPECT_FALSE(table.locker.IsWritable(4));
    EXPECT_TRUE(table.locker.IsWritable(5));
    // Record 5 is free, so only the storage being read-only can turn the answer to false.
    table.readOnly = true;
    EXPECT_FALSE(table.locker.IsWritable(5));
    // ClearLock takes no owner: it empties the word although owner 7 holds the record.
    table.locker.ClearLock(3);
    EXPECT_EQ(table.Word(3), 0u);
    // The owner has the 15 bits from 17 to 31, so 32767 is the largest that fits. 40000 must be
    // refused rather than cut to a different owner.
    EXPECT_THROW(table.Lock(1, kExclusive, 40000), xException);
}

TEST(RecordLocker, LocksASetWhollyOrUndoesWhatItLocked) {
    LockTable table(10);
    table.Lock(3, kExclusive, 9);
    // Records 1 and 2 are free and get locked first; record 3 belongs to owner 9 and stops the
    // request. The words of 1 and 2 must then be back at 0, while the foreign lock on 3 is
    // untouched.
    const LockResult conflict = table.LockRecords(Records(10, {1, 2, 3}).get(), kExclusive, 4, true);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->table, &table);
    EXPECT_EQ(conflict->recID, 3u);
    EXPECT_EQ(table.Word(1), 0u);
    EXPECT_EQ(table.Word(2), 0u);
    EXPECT_EQ(table.Word(3), Exclusive(9));

    // Shared locks are undone with owner 0, which lowers their counts.
    table.Lock(2, kShared, 0);
    EXPECT_TRUE(table.LockRecords(Records(10, {1, 2, 3}).get(), kShared, 4, true));
    EXPECT_EQ(table.Word(1), 0u);
    EXPECT_EQ(table.Word(2), 0x5u);

    // Here the shared count on record 2 is the obstacle, and the exclusive lock just taken on
    // record 1 has to go again.
    const LockResult shared = table.LockRecords(Records(10, {1, 2}).get(), kExclusive, 4, true);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->recID, 2u);
    EXPECT_EQ(table.Word(1), 0u);
    EXPECT_EQ(table.Word(2), 0x5u);

    // An empty set counts as a conflict, not as a trivial success, and reports record 0 since
    // there is no record to name.
    const LockResult empty = table.LockRecords(Records(10, {}).get(), kShared, 4, true);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->recID, 0u);
    // An ArraySet is made without a maximum, so it can carry record 11 for a table of ten. Record
    // 6 precedes it and must not stay locked.
    smart_ptr<ArraySet> beyond(new ArraySet());
    beyond->Append(6);
    beyond->Append(11);
    const LockResult outside = table.LockRecords(beyond.get(), kShared, 4, true);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->recID, 11u);
    EXPECT_EQ(table.Word(6), 0u);
}

TEST(RecordLocker, UnlocksSetsUntilARecordRefuses) {
    LockTable table(10);
    // Calls the locker directly, because LockTable::UnlockRecords would create the lock file and
    // hide this case.
    EXPECT_FALSE(table.locker.UnlockRecords(Records(10, {1}).get(), 4));  // no lock file yet
    EXPECT_FALSE(table.LockRecords(Records(10, {1, 2, 3}).get(), kExclusive, 4, true));
    EXPECT_FALSE(table.locker.UnlockRecords(Records(10, {}).get(), 4));
    EXPECT_FALSE(table.locker.UnlockRecords(nullptr, 4));
    // The records belong to owner 4, so owner 5 is refused and the next line can still release
    // them.
    EXPECT_FALSE(table.locker.UnlockRecords(Records(10, {1, 2}).get(), 5));
    EXPECT_TRUE(table.locker.UnlockRecords(Records(10, {1, 2}).get(), 4));
    EXPECT_EQ(table.Word(2), 0u);
    // Record 4 was never locked: the walk stops there, and 5 keeps its lock.
    table.Lock(5, kExclusive, 4);
    EXPECT_FALSE(table.locker.UnlockRecords(Records(10, {3, 4, 5}).get(), 4));
    EXPECT_EQ(table.Word(3), 0u);
    EXPECT_EQ(table.Word(5), Exclusive(4));
}

// Lists the records that stand in the way without locking anything, so one table serves the three
// cases. Record 8 lies beyond the six slots and is listed each time.
TEST(RecordLocker, FindsTheRecordsAnOwnerCouldNotLock) {
    LockTable table(6);
    table.Lock(1, kShared, 0);
    table.Lock(2, kExclusive, 7);
    table.Lock(3, kExclusive, 9);
    smart_ptr<ArraySet> asked(new ArraySet());
    for (RecID r : {1u, 2u, 3u, 4u, 8u}) asked->Append(r);
    struct Case {
        LockMode mode;
        u16 owner;
        std::vector<RecID> listed;
    };
    // Owner 7 is not hindered by its own lock on 2, but its exclusive request meets the shared
    // lock on 1. Owner 0 passes record 1, whose word names no owner, and is stopped by 2 and 3,
    // which do.
    for (const Case& c : {Case{kShared, 7, {3, 8}}, Case{kExclusive, 7, {1, 3, 8}}, Case{kExclusive, 0, {2, 3, 8}}}) {
        smart_ptr<Set> locked = table.locker.FindLockedRecords(asked.get(), c.mode, c.owner);
        ASSERT_TRUE(locked);
        EXPECT_NE(dynamic_cast<ArraySet*>(locked.get()), nullptr);
        std::vector<RecID> items;
        smart_ptr<SetIterator> walk = locked->get_Iterator();
        for (bool on = walk->First(); on; on = walk->Next()) items.push_back(**walk);
        EXPECT_EQ(items, c.listed) << int(c.mode) << " " << c.owner;
    }
    smart_ptr<ArraySet> free(new ArraySet());
    free->Append(4);
    // When nothing stands in the way the result is null, not an empty set, so callers must test it
    // before walking it.
    EXPECT_FALSE(table.locker.FindLockedRecords(free.get(), kExclusive, 1));
    EXPECT_FALSE(table.locker.FindLockedRecords(nullptr, kExclusive, 1));
}

// The place is byte-swapped, yet the raw bytes must read as a plain machine word. Flushing and
// then dropping the cache makes the read come from the file itself.
TEST(RecordLocker, KeepsWordsInTheMachineOrderAndCutsTheFileToTheRecords) {
    LockTable table(10, true);
    table.Lock(2, kExclusive, 7);
    u32 raw = 0;
    table.locker.get_LockFile()->Flush();
    table.place.DropCache();
    // Words are 4 bytes and records count from 1, so record 2 lies at offset 4 and ten records
    // take 40 bytes.
    table.place.file->Read(&raw, 4, 4);
    EXPECT_EQ(raw, Exclusive(7));
    EXPECT_EQ(table.place.file->get_Length(), 40u);
    // Trimming takes the new size from the table's record count: 4 records leave 16 bytes.
    table.slots = 4;
    table.locker.TrimLockFile();
    EXPECT_EQ(table.place.file->get_Length(), 16u);
}

// The second item fails on record 6 of b, so the first item's locks on a and the lock just taken
// on 5 must both be undone. A refused command is not counted by the manager.
TEST(LockManager, LocksEveryItemOrNone) {
    LockTable a(10);
    LockTable b(10);
    b.Lock(6, kExclusive, 9);
    LockManager manager;
    smart_ptr<Locking_Command> command(new Locking_Command(4));
    command->AddItem(kExclusive, &a, Records(10, {1, 2}).get());
    command->AddItem(kShared, &b, Records(10, {5, 6}).get());
    EXPECT_EQ(command->get_ItemCount(), 2u);
    EXPECT_EQ(command->get_Item(3), nullptr);
    const LockResult conflict = manager.Lock(command.get());
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->table, &b);
    EXPECT_EQ(conflict->recID, 6u);
    EXPECT_EQ(a.Word(1), 0u);
    EXPECT_EQ(a.Word(2), 0u);
    EXPECT_EQ(b.Word(5), 0u);
    EXPECT_EQ(manager.get_CommandCount(), 0u);

    // With the obstacle gone the same command object can be tried again, so a refusal must leave
    // its items intact.
    b.locker.UnlockRecord(6, 9);
    EXPECT_FALSE(manager.Lock(command.get()));
    EXPECT_EQ(manager.get_CommandCount(), 1u);
    EXPECT_EQ(a.Word(2), Exclusive(4));
    // A shared word stores a count of one but not owner 4.
    EXPECT_EQ(b.Word(6), 0x5u);
    smart_ptr<Locking_Command> other(new Locking_Command(5));
    other->AddItem(kShared, &a, nullptr);  // every record of a
    // Refused because command 4 holds records 1 and 2 of a exclusively.
    EXPECT_TRUE(manager.Lock(other.get()));
    manager.Unlock(command.get());
    EXPECT_EQ(manager.get_CommandCount(), 0u);
    EXPECT_EQ(a.Word(2), 0u);
    EXPECT_EQ(b.Word(6), 0u);
}

// The failure is an exception instead of a conflict, and it comes from the third item, after two
// items on a were locked. The exception must reach the caller, but only after both the exclusive
// and the shared locks are undone.
TEST(LockManager, ATableThatFailsToLockLeavesNothingLocked) {
    LockTable a(10);
    LockTable b(10);
    b.failing = true;
    LockManager manager;
    smart_ptr<Locking_Command> command(new Locking_Command(4));
    command->AddItem(kExclusive, &a, Records(10, {1, 2}).get());
    command->AddItem(kShared, &a, Records(10, {7}).get());
    command->AddItem(kShared, &b, Records(10, {5}).get());
    EXPECT_THROW(manager.Lock(command.get()), xInternalError);
    EXPECT_EQ(a.Word(1), 0u);
    EXPECT_EQ(a.Word(2), 0u);
    EXPECT_EQ(a.Word(7), 0u);
    EXPECT_EQ(manager.get_CommandCount(), 0u);
}

// Unlocking must be whole as well. When b throws, the words of a have to read as before the call
// and the command must stay counted, so that the caller can repeat the unlock, as the end of the
// test does.
TEST(LockManager, ATableThatFailsToUnlockLeavesTheRequestAsItWas) {
    LockTable a(10);
    LockTable b(10);
    LockManager manager;
    smart_ptr<Locking_Command> command(new Locking_Command(4));
    command->AddItem(kExclusive, &a, Records(10, {1, 2}).get());
    command->AddItem(kShared, &a, Records(10, {7}).get());
    command->AddItem(kShared, &b, Records(10, {5}).get());
    ASSERT_FALSE(manager.Lock(command.get()));
    b.failingUnlock = true;
    EXPECT_THROW(manager.Unlock(command.get()), xInternalError);
    EXPECT_EQ(a.Word(1), Exclusive(4));
    EXPECT_EQ(a.Word(2), Exclusive(4));
    EXPECT_EQ(a.Word(7), 0x5u);
    EXPECT_EQ(b.Word(5), 0x5u);
    EXPECT_EQ(manager.get_CommandCount(), 1u);

    b.failingUnlock = false;
    manager.Unlock(command.get());
    EXPECT_EQ(a.Word(1), 0u);
    EXPECT_EQ(a.Word(7), 0u);
    EXPECT_EQ(b.Word(5), 0u);
    EXPECT_EQ(manager.get_CommandCount(), 0u);
}

}  // namespace
}  // namespace kor
