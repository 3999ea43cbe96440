/*
 * Checks the storage that keeps a table's occupied slots as a bitmap in a file of its own, next to
 * one storage per field. The fixture builds it over RAM volumes with two logging fields, so a test
 * can compare answers, raw file bytes and the order of steps on the fields. Fill creates the files
 * and adds records; the tests then remove, truncate or reopen, and close the storage before they
 * touch the raw slot file. RecIDs start at 1, and 0 stands for no record. The last tests turn to
 * file placement, storages without a database and the factory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "storage/bit_file.h"
#include "storage/volume/file_embedded.h"
#include "table/support/table_doubles.h"
#include "table/table_storage.h"

namespace kor::test {
namespace {

struct Header {
    u32 count, physical;
    u64 reserved;
};

// Puts the value together from single bytes, so the result does not depend on the byte order of
// the machine that runs the test. With bytes 00 00 00 09 and `bigEndian` set, the first round
// takes the byte at offset 3 and gives 9.
u32 Load32(const std::vector<u8>& bytes, size_t at, bool bigEndian) {
    u32 v = 0;
    for (int i = 0; i < 4; ++i) v |= u32(bytes[at + (bigEndian ? 3 - i : i)]) << (8 * i);
    return v;
}

u64 Load64(const std::vector<u8>& bytes, size_t at, bool bigEndian) {
    u64 v = 0;
    // Each byte is widened before the shift, since the last round shifts by 56 bits, more than a
    // 32-bit value can take.
    for (int i = 0; i < 8; ++i) v |= u64(bytes[at + (bigEndian ? 7 - i : i)]) << (8 * i);
    return v;
}

class RecordStorage : public testing::Test {
protected:
    void SetUp() override { Make(false); }

    // Replaces the database, table, fields and storage together, so a test that loops over cases
    // starts each one with empty volumes. The log is not cleared and keeps the entries of earlier
    // cases.
    void Make(bool bigEndian) {
        dbStorage = new RamDatabaseStorage(bigEndian);
        table = new FieldsTable;
        table->database = new StorageDatabase(dbStorage);
        a = new LoggingField("a", &log);
        b = new LoggingField("b", &log);
        // Field positions follow this order, which is why the log tests expect the steps of a
        // before those of b.
        table->fields = {a, b};
        storage = CreateTableStorage(table.get(), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    }

    // Adds records 1 to n to a new storage.
    void Fill(u32 n) {
        // Creating comes first, so Fill(0) leaves a slot file that holds its header and no bitmap
        // byte.
        storage->Create();
        for (u32 i = 1; i <= n; ++i) storage->AddRecord(storage->GetFreeRecID());
    }

    // The slot bitmap's raw bytes, read past the storage after it is closed.
    std::vector<u8> RawSlotFile() {
        // The key is built from the table's ID, the file kind and number 0, and so leads to the
        // same embedded file that the storage uses.
        smart_ptr<I_File> file =
            dbStorage->get_Volume(kVolumeData, false)->CreateEmbeddedFile(EmbeddedFileKey(table->id, kFileData, 0));
        file->Open();
        std::vector<u8> bytes(file->get_Length());
        if (!bytes.empty()) file->Read(bytes.data(), 0, u32(bytes.size()));
        file->Close();
        return bytes;
    }

    // Overwrites from offset 0 and sets no length. The storage has to be closed meanwhile, so that
    // its next Open takes the counts and bits from these bytes.
    void WriteRawSlotFile(const std::vector<u8>& bytes) {
        smart_ptr<I_File> file =
            dbStorage->get_Volume(kVolumeData, false)->CreateEmbeddedFile(EmbeddedFileKey(table->id, kFileData, 0));
        file->Open();
        file->Write(bytes.data(), 0, u32(bytes.size()));
        file->Close();
    }

    // The walk can end on 0 because no record has that RecID.
    std::vector<RecID> WalkForward() {
        std::vector<RecID> seen;
        for (RecID r = storage->FirstRecord(); r != 0; r = storage->NextRecord()) seen.push_back(r);
        return seen;
    }

    std::vector<RecID> WalkBackward() {
        std::vector<RecID> seen;
        for (RecID r = storage->LastRecord(); r != 0; r = storage->PrevRecord()) seen.push_back(r);
        return seen;
    }

    // Declared first and so destroyed last: the fields and their storages hold a bare pointer to
    // it.
    Log log;
    smart_ptr<RamDatabaseStorage> dbStorage;
    smart_ptr<FieldsTable> table;
    smart_ptr<LoggingField> a, b;
    smart_ptr<I_TableStorage> storage;
};

// A sorted set of live RecIDs serves as the model, and after each step the storage has to give the
// same counts. The seed is fixed, so a failure comes back at the same step.
TEST_F(RecordStorage, AgreesWithAModelThroughRandomAddsRemovesAndReopens) {
    std::mt19937 random(20261228);
    std::set<RecID> live;
    storage->Create();
    for (int step = 1; step <= 4000; ++step) {
        // With 55 adds to 45 removals in a hundred steps, the table grows by about 400 records
        // over the run, while holes keep opening and being filled.
        const bool add = live.empty() || random() % 100 < 55;
        if (add) {
            RecID expected = 1;
            while (live.count(expected) != 0) ++expected;  // the lowest free slot
            const RecID rec = storage->GetFreeRecID();
            ASSERT_EQ(rec, expected) << "step " << step;
            storage->AddRecord(rec);
            live.insert(rec);
        } else {
            // Deletes from the end now and then, so that the files are cut back.
            auto it = random() % 4 == 0 ? std::prev(live.end()) : std::next(live.begin(), random() % live.size());
            const RecID rec = *it;
            // The neighbours are read before the erase, which makes the iterator invalid.
            const bool wasLast = std::next(it) == live.end();
            const RecID next = wasLast ? 0 : *std::next(it);
            const RecID previous = it == live.begin() ? 0 : *std::prev(it);
            live.erase(it);
            // A removal answers the next live record, or the one before when the last went, or 0
            // when none is left. From {1, 3, 5}, removing 3 answers 5 and removing 5 answers 3.
            const RecID expected = live.empty() ? 0 : wasLast ? previous : next;
            ASSERT_EQ(storage->RemoveRecord(rec), expected) << "step " << step;
            if (wasLast) {
                // The field files shrink to the new highest RecID, not by one slot: {1, 3, 5}
                // without 5 leaves 3 slots, since the hole at 4 goes too.
                ASSERT_EQ(a->storage().slots, previous);
            }
        }
        const u32 physical = live.empty() ? 0 : *live.rbegin();
        ASSERT_EQ(storage->get_RecordCount(), live.size());
        ASSERT_EQ(storage->get_PhysicalRecordCount(), physical);

        if (step % 500 == 0) {
            storage->Close();
            // A closed storage counts nothing, so the equal counts after Open must have come from
            // the file.
            EXPECT_EQ(storage->get_RecordCount(), 0u);
            storage->Open();
            ASSERT_EQ(storage->get_RecordCount(), live.size());
            ASSERT_EQ(storage->get_PhysicalRecordCount(), physical);
            const std::vector<RecID> model(live.begin(), live.end());
            EXPECT_EQ(WalkForward(), model);
            EXPECT_EQ(WalkBackward(), std::vector<RecID>(model.rbegin(), model.rend()));
            smart_ptr<BitSet> all = storage->SelectAllRecords();
            ASSERT_TRUE(all);
            EXPECT_EQ(all->get_MaxValue(), physical);
            std::vector<RecID> selected;
            all->ForEach_1_Bit([&](RecID r) { selected.push_back(r); });
            EXPECT_EQ(selected, model);
            // Nine past the highest RecID lies beyond the bitmap's last byte whatever the highest
            // is. With 8 records the bits fill one byte, while RecID 17 would need a third.
            for (RecID r = 0; r <= physical + 9; ++r) ASSERT_EQ(storage->IsRecordExists(r), live.count(r) == 1) << r;
        }
        // No check here reads the log, which would otherwise grow through all the steps.
        log.clear();
    }
}

// Pins the layout of the slot file: the record count at offset 0, the highest RecID at 4, a
// reserved word at 8 and the bitmap from 16. RecID r is bit (r - 1) % 8 of byte 16 + (r - 1) / 8,
// lowest bit first, so one record makes 17 bytes.
TEST_F(RecordStorage, KeepsCountsAndSlotBitsInTheSlotFileInEitherByteOrder) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Make(bigEndian);
        Fill(1);
        storage->Close();
        std::vector<u8> bytes = RawSlotFile();
        ASSERT_EQ(bytes.size(), 17u);
        EXPECT_EQ(Load32(bytes, 0, bigEndian), 1u);
        EXPECT_EQ(Load32(bytes, 4, bigEndian), 1u);
        EXPECT_EQ(Load64(bytes, 8, bigEndian), 0u);
        EXPECT_EQ(bytes[16], 0x01);

        // The reserved word survives the storage's own writes.
        const u64 reserved = 0x1122334455667788;
        // The reverse of Load64: in big-endian order the first round shifts by 56 and stores 0x11
        // at offset 8.
        for (int i = 0; i < 8; ++i) bytes[8 + i] = u8(reserved >> (8 * (bigEndian ? 7 - i : i)));
        WriteRawSlotFile(bytes);
        storage->Open();
        // Record 1 is there already, so these adds take RecIDs 2 to 10. Removing 4 then leaves 9
        // records with 10 still the highest, and ten bits need two bitmap bytes.
        for (int i = 0; i < 9; ++i) storage->AddRecord(storage->GetFreeRecID());
        storage->RemoveRecord(4);
        storage->Close();

        bytes = RawSlotFile();
        ASSERT_EQ(bytes.size(), 18u);
        EXPECT_EQ(Load32(bytes, 0, bigEndian), 9u);
        EXPECT_EQ(Load32(bytes, 4, bigEndian), 10u);
        EXPECT_EQ(Load64(bytes, 8, bigEndian), reserved);
        EXPECT_EQ(bytes[16], 0xF7);  // 1 to 8 without 4
        EXPECT_EQ(bytes[17], 0x03);  // 9 and 10

        storage->Open();
        EXPECT_EQ(storage->get_RecordCount(), 9u);
        EXPECT_EQ(storage->get_PhysicalRecordCount(), 10u);
        // The header names no free slot, so the reopened storage has to find the hole at 4 from
        // the bits.
        EXPECT_EQ(storage->GetFreeRecID(), 4u);
    }
}

struct Deletion {
    u32 records;
    std::vector<RecID> deletes;
    // What RemoveRecord returns for each entry of `deletes`, in the same order.
    std::vector<RecID> answers;
    u32 physical;
    u32 fieldSlots;  // what the field files were last cut to; 99 when they never were
    // The 16 header bytes and one byte for each started group of eight RecIDs up to `physical`: 15
    // gives 16 + 2 = 18.
    u64 bitmapLength;
    RecID nextFree;
};

TEST_F(RecordStorage, CutsTheBitmapAndEveryFieldFileWhenTheLastRecordGoes) {
    // In the third case, removing 2 answers 3 and cuts nothing. Removing 3 then passes the hole
    // and answers 1, so the highest RecID and the field slots fall to 1, the file keeps one bitmap
    // byte, and 2 is the next free RecID.
    const Deletion cases[] = {
        {3, {2}, {3}, 3, 99, 17, 2},       // a hole in the middle stays
        {3, {3}, {2}, 2, 2, 17, 3},        // the last record goes: cut to the one before
        {3, {2, 3}, {3, 1}, 1, 1, 17, 2},  // the cut passes over the hole
        {1, {1}, {0}, 0, 0, 16, 1},        // the only record
        {5, {1, 5}, {2, 4}, 4, 4, 17, 1},  // the first record leaves a hole at 1
        {17, {16, 17}, {17, 15}, 15, 15, 18, 16},
        {17, {9, 17}, {10, 16}, 16, 16, 18, 9},
    };
    for (const Deletion& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, first deleting " << c.deletes[0]);
        Make(false);
        // Set directly, which leaves no log entry. No case has 99 records, so finding this value
        // afterwards shows that neither the adds nor the removals resized the field files.
        a->storage().slots = b->storage().slots = 99;
        Fill(c.records);
        std::vector<RecID> answers;
        for (RecID rec : c.deletes) answers.push_back(storage->RemoveRecord(rec));
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(storage->get_RecordCount(), c.records - c.deletes.size());
        EXPECT_EQ(storage->get_PhysicalRecordCount(), c.physical);
        EXPECT_EQ(a->storage().slots, c.fieldSlots);
        EXPECT_EQ(b->storage().slots, c.fieldSlots);
        EXPECT_EQ(dynamic_cast<TableStorage_Separate*>(storage.get())->get_Bitmap()->get_Length(), c.bitmapLength);
        EXPECT_EQ(storage->GetFreeRecID(), c.nextFree);
    }
}

// A file that the volume lacks is told as what it held, the records of the table or the
// values of a field, in the volume's file; the key that the volume knows it by stays out.
TEST_F(RecordStorage, OpeningWhatTheVolumeLacksNamesTheTableOrTheField) {
    // Returns the message, or "opened" when nothing was thrown, so an Open that wrongly succeeds
    // shows up as a text mismatch. The error code is checked on the way.
    auto openFailure = [&] {
        try {
            storage->Open();
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), err::kFileNotFound);
            return std::string(failure.what());
        }
        return std::string("opened");
    };
    // Nothing has been created yet, so the slot file itself is lacking and the message speaks of
    // the table.
    const std::string never = openFailure();
    EXPECT_NE(never.find("It lacks the records of table \"t\""), std::string::npos) << never;
    EXPECT_EQ(never.find("0x"), std::string::npos) << never;

    Fill(1);
    storage->Close();
    // Now the slot file is there and field a opens, but b's storage throws. That exception knows
    // just the file name, so the field's name in the message must be added by the table storage.
    b->storage().missing = true;
    EXPECT_EQ(openFailure(),
              "File \"data.dat\" is not found. It lacks the values of field \"t.b\": the database's files are damaged "
              "or do not belong together; restore them from one backup.");
}

TEST_F(RecordStorage, ASlotFileOfOnlyItsHeaderSelectsAnEmptySet) {
    // Made new, emptied by its last record's deletion, or opened so from a file.
    Fill(0);
    const auto bitmapLength = [&] {
        return dynamic_cast<TableStorage_Separate*>(storage.get())->get_Bitmap()->get_Length();
    };
    // The rounds build on one storage: "emptied" adds record 1 to the new file and removes it, and
    // "reopened" closes and opens what that left.
    for (const char* how : {"new", "emptied", "reopened"}) {
        SCOPED_TRACE(how);
        if (how == std::string("emptied")) {
            storage->AddRecord(storage->GetFreeRecID());
            storage->RemoveRecord(1);
        } else if (how == std::string("reopened")) {
            storage->Close();
            storage->Open();
        }
        ASSERT_EQ(bitmapLength(), 16u);
        const smart_ptr<BitSet> all = storage->SelectAllRecords();
        // An existing but empty slot file answers an empty set, not null.
        ASSERT_TRUE(all);
        EXPECT_TRUE(all->get_IsEmpty());
        EXPECT_EQ(all->get_MaxValue(), 0u);
    }
}

TEST_F(RecordStorage, ReleasesEveryFieldsValueBeforeCuttingTheFiles) {
    Fill(3);
    // Drops the entries that Fill's Create left, so the comparison sees the removal alone.
    log.clear();
    EXPECT_EQ(storage->RemoveRecord(3), 2u);
    // Both fields release first, because slot 3 is gone from a field's file once it is cut to 2.
    EXPECT_EQ(log, (Log{"a release 3", "b release 3", "a slots 2", "b slots 2"}));
}

// Asking for a free RecID must not count as using it. If the 4 handed out here were kept as the
// highest, adding record 2 later would raise the physical count to 4 although slot 4 is empty.
TEST_F(RecordStorage, AnAbandonedAddDoesNotRaiseTheHighestRecIDOfALaterOne) {
    Fill(3);
    EXPECT_EQ(storage->GetFreeRecID(), 4u);  // the add that asked for it never happens
    storage->RemoveRecord(2);
    ASSERT_EQ(storage->GetFreeRecID(), 2u);
    storage->AddRecord(2);
    EXPECT_EQ(storage->get_RecordCount(), 3u);
    EXPECT_EQ(storage->get_PhysicalRecordCount(), 3u);
    EXPECT_EQ(storage->GetFreeRecID(), 4u);
}

TEST_F(RecordStorage, LeavesEverythingAloneForRecIDsThatAreNotLive) {
    storage->Create();
    EXPECT_EQ(storage->RemoveRecord(1), 0u);  // empty
    for (RecID r = 1; r <= 5; ++r) storage->AddRecord(r);
    storage->RemoveRecord(3);
    log.clear();
    // These are no record, a hole, the first RecID past the end and one far past it. Each answers
    // 0 and must not reach the fields, as the empty log shows.
    for (RecID r : {0u, 3u, 6u, 1000u}) EXPECT_EQ(storage->RemoveRecord(r), 0u) << r;
    storage->AddRecord(4);  // live already
    storage->AddRecord(0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(storage->get_RecordCount(), 4u);
    EXPECT_EQ(storage->get_PhysicalRecordCount(), 5u);
    EXPECT_EQ(storage->GoToRecord(3), 0u);
    EXPECT_EQ(storage->GoToRecord(4), 4u);
    // The walk goes on from 4, where the last successful GoToRecord left it.
    EXPECT_EQ(storage->NextRecord(), 5u);
}

TEST_F(RecordStorage, TruncateKeepsTheRecordsUpToTheLimit) {
    Fill(10);
    for (RecID r : {3u, 6u, 9u, 10u}) storage->RemoveRecord(r);  // left: 1 2 4 5 7 8
    storage->Truncate(20);                                       // past the end: nothing
    EXPECT_EQ(storage->get_RecordCount(), 6u);
    // The limit falls on a hole. Records 7 and 8 go, and the highest RecID becomes 5, not 6, so
    // the field files are cut to 5 slots.
    storage->Truncate(6);
    EXPECT_EQ(storage->get_RecordCount(), 4u);
    EXPECT_EQ(storage->get_PhysicalRecordCount(), 5u);
    EXPECT_EQ(a->storage().slots, 5u);
    EXPECT_EQ(WalkForward(), (std::vector<RecID>{1, 2, 4, 5}));
    EXPECT_EQ(storage->GetFreeRecID(), 3u);
    storage->Truncate(0);
    EXPECT_EQ(storage->get_RecordCount(), 0u);
    EXPECT_EQ(storage->get_PhysicalRecordCount(), 0u);
    EXPECT_EQ(b->storage().slots, 0u);
    EXPECT_EQ(storage->GetFreeRecID(), 1u);
}

TEST_F(RecordStorage, RunsEachLifeCycleStepOverItsOwnFileAndEveryField) {
    storage->Create();
    EXPECT_TRUE(storage->get_Exists());
    EXPECT_TRUE(storage->get_IsOpen());
    storage->AddRecord(1);
    storage->AddRecord(2);
    storage->Flush();
    u32 header[2] = {};
    // The fixture's volumes do not swap bytes here, so the two counts can be read straight into
    // machine words.
    dynamic_cast<TableStorage_Separate*>(storage.get())->get_Bitmap()->Read(header, 0, 8);
    EXPECT_EQ(header[0], 2u);  // the counts reach the file with every flush
    EXPECT_EQ(header[1], 2u);
    a->storageSize = 100;
    b->storageSize = 20;
    // The fields' 100 + 20 bytes and the slot file's own size.
    EXPECT_EQ(storage->get_Size(), 120 + dynamic_cast<TableStorage_Separate*>(storage.get())->get_Bitmap()->get_Size());
    storage->Close();
    EXPECT_FALSE(storage->get_IsOpen());
    storage->Open();
    storage->Close();
    storage->ThrowOut();
    EXPECT_FALSE(storage->get_Exists());
    // The two adds leave no entry, and closing does not flush the fields through a call of its
    // own.
    EXPECT_EQ(log, (Log{"a create", "b create", "a flush", "b flush", "a close", "b close", "a open", "b open",
                        "a close", "b close", "a throw out", "b throw out"}));
}

// Closing deletes the lock file but keeps its object, which later calls hand out again.
TEST_F(RecordStorage, DeletesTheLockFileAtEveryClose) {
    storage->Create();
    smart_ptr<Lock_File> locks = storage->get_LockFile(true);
    ASSERT_TRUE(locks);
    EXPECT_EQ(storage->get_LockFile(false).get(), locks.get());
    // Created here so that there is a file for Close to delete.
    locks->Create();
    locks->WriteWord(2, 7);
    storage->AddRecord(1);
    storage->Close();
    EXPECT_FALSE(locks->get_Exists());
    EXPECT_EQ(storage->get_LockFile(false).get(), locks.get());
    EXPECT_EQ(dbStorage->asked.front().slot, kVolumeData);
    EXPECT_TRUE(std::any_of(dbStorage->asked.begin(), dbStorage->asked.end(),
                            [](const RamDatabaseStorage::Request& r) { return r.slot == kVolumeExtra; }));
}

struct Placement {
    EFileKind kind;
    u32 tableKind;
    i32 id;
    bool forIndexes;
    bool onExtraVolume;
    EVolumeSlot slot;
    // The index flag that the volume request should carry. It can differ from `forIndexes`: the
    // lock file of the system table is made with true there and asks with false.
    bool flag;
};

TEST_F(RecordStorage, PlacesEachFileInTheVolumeOfItsKind) {
    // The table kind can outweigh the other arguments. Index files of a temporary table go to the
    // extra volume, and segments of a system table go to the description volume even when the
    // extra one is asked for.
    const Placement cases[] = {
        {kFileData, kTablePersistent, 3, false, false, kVolumeData, false},
        {kFileNullBits, kTablePersistent, 3, false, false, kVolumeData, false},
        {kFileSegments, kTablePersistent, 3, false, false, kVolumeBlobs, false},
        {kFileIndex, kTablePersistent, 3, true, false, kVolumeIndexes, true},
        {kFileIndexSecond, kTablePersistent, 3, false, false, kVolumeIndexes, false},
        {kFileLocks, kTableSystem, 1, true, false, kVolumeExtra, false},
        {kFileIndex, kTableSystem, 1, true, false, kVolumeIndexes, true},
        {kFileSegments, kTableSystem, 1, false, true, kVolumeDescription, false},
        {kFileIndex, kTableTemporary, -2, true, false, kVolumeExtra, false},
        {kFileData, kTablePersistent, 3, false, true, kVolumeExtra, false},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", table kind " << c.tableKind);
        table->id = c.id;
        smart_ptr<I_TableStorage> placed =
            CreateTableStorage(table.get(), c.tableKind, kStorageDefault, kTableStorageSeparate);
        // Cleared after the storage is made, so the single request counted below is the one from
        // MakeFile.
        dbStorage->asked.clear();
        smart_ptr<I_File> file = placed->MakeFile(c.kind, 7, kStorageDefault, c.forIndexes, c.onExtraVolume);
        ASSERT_TRUE(file);
        ASSERT_EQ(dbStorage->asked.size(), 1u);
        EXPECT_EQ(dbStorage->asked[0].slot, c.slot);
        EXPECT_EQ(dbStorage->asked[0].forIndexes, c.flag);
        auto* embedded = dynamic_cast<I_File_Embedded*>(file.get());
        ASSERT_NE(embedded, nullptr);
        // The table's ID fills the low 32 bits, the kind starts at bit 32 and the number 7 at bit
        // 48. The cast to u32 keeps the ID -2 as 0xFFFFFFFE; widened with its sign, it would set
        // all the upper bits as well.
        EXPECT_EQ(embedded->get_Key(), u64(u32(c.id)) | u64(c.kind) << 32 | u64(7) << 48);
    }
}

TEST_F(RecordStorage, KeepsARamTablesSlotsInMemoryWithoutADatabase) {
    table->database = nullptr;
    storage = CreateTableStorage(table.get(), kTableTemporary, kStorageRAM, kTableStorageSeparate);
    EXPECT_EQ(storage->get_StorageType(), kStorageRAM);
    // Before Create there is no bitmap to copy, so the answer is null, unlike the empty set for a
    // file that has just its header.
    EXPECT_FALSE(storage->SelectAllRecords());  // never had a record
    Fill(4);
    storage->RemoveRecord(2);
    EXPECT_EQ(WalkForward(), (std::vector<RecID>{1, 3, 4}));
    EXPECT_TRUE(storage->get_LockFile(true));
}

TEST_F(RecordStorage, MakesItsFilesOnceTheVolumesCanBeReached) {
    // Holds the database while the table is without it, to be handed back below.
    smart_ptr<I_DatabaseEx> database = table->database;
    table->database = nullptr;
    storage = CreateTableStorage(table.get(), kTablePersistent, kStorageDisk, kTableStorageSeparate);
    // Without a database the storage answers like an empty one instead of failing.
    EXPECT_FALSE(storage->get_Exists());
    EXPECT_EQ(storage->GetFreeRecID(), 1u);
    EXPECT_EQ(storage->FirstRecord(), 0u);
    table->database = database;
    table->isStatic = true;
    EXPECT_FALSE(storage->get_Exists());  // the files are made, not yet created
    EXPECT_FALSE(dbStorage->asked.empty());
    Fill(2);
    EXPECT_EQ(storage->get_RecordCount(), 2u);
}

TEST_F(RecordStorage, RefusesASlotFileWhoseHeaderCountsMoreThanItHolds) {
    Fill(3);
    storage->Close();
    std::vector<u8> bytes = RawSlotFile();
    // The low byte of the highest RecID, as the file is little-endian here. RecID 200 would need
    // 25 bitmap bytes and the file has one.
    bytes[4] = 200;  // highest RecID 200 in a file of 8 bits
    WriteRawSlotFile(bytes);
    EXPECT_THROW(storage->Open(), xException);
}

TEST(RecordStorageFactory, MakesTheKindAskedForAndNothingForJoins) {
    smart_ptr<FieldsTable> table(new FieldsTable);
    EXPECT_TRUE(dynamic_cast<TableStorage_Solid*>(
        CreateTableStorage(table.get(), kTablePersistent, kStorageRAM, kTableStorageSolid).get()));
    EXPECT_FALSE(CreateTableStorage(table.get(), kTableDerived, kStorageRAM, kTableStorageJoin));
    EXPECT_FALSE(CreateTableStorage(table.get(), kTableDerived, kStorageRAM, kTableStorageJoinBare));

    smart_ptr<I_TableStorage> solid =
        CreateTableStorage(table.get(), kTablePersistent, kStorageRAM, kTableStorageSolid);
    // The solid kind accepts these calls but keeps nothing: the count stays 0 and the free RecID
    // stays 1.
    solid->Create();
    solid->AddRecord(solid->GetFreeRecID());
    EXPECT_EQ(solid->get_RecordCount(), 0u);
    EXPECT_FALSE(solid->get_Exists());
    EXPECT_EQ(solid->GetFreeRecID(), 1u);
    EXPECT_EQ(solid->QueryInterface(I_TableStorage::kIID), static_cast<I_TableStorage*>(solid.get()));
}

}  // namespace
}  // namespace kor::test
