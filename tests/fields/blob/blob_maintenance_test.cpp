/*
 * Checks the upkeep of BLOB columns: export to and import from disk files, compaction of the
 * segment file, the consistency check, and a long run of rewrites. The import and export tests
 * work in a TempFolder that lives as long as the test. Compaction moves segments, so the
 * references in the data file and the chain held by the buffer have to follow, and the tests read
 * both back afterwards. Segment counts are worked out from 988 bytes a segment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fields/blob/blob_support.h"
#include "frame/error_codes.h"
#include "kshared/io/disk_location.h"
#include "kshared/sets/bit_set.h"

namespace kor::test {
namespace {

namespace fs = std::filesystem;

// The process ID in the name keeps test runs at the same time apart. Two objects alive in one
// process would share the folder, and the first one destroyed would remove the other's files.
class TempFolder {
public:
    TempFolder() : mPath(fs::temp_directory_path() / ("blob_test_" + std::to_string(::getpid()))) {
        fs::create_directories(mPath);
    }
    ~TempFolder() {
        // With an error code, remove_all reports a file error instead of throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    fs::path operator/(const char* name) const { return mPath / name; }

private:
    fs::path mPath;
};

smart_ptr<I_Location> At(const fs::path& path) {
    // The temporary lives until the end of the full expression, so the object still exists when
    // the returned pointer is built from the raw one. This relies on the reference count being
    // kept in the object itself.
    return smart_ptr<I_Location>(CreateDiskLocation(path.string()).get());
}

std::vector<u8> FileBytes(const fs::path& path) {
    // A file that cannot be opened gives an empty vector and no error, so it shows only in a
    // comparison with data that is not empty.
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const fs::path& path, const std::vector<u8>& data) {
    // Truncating matters because the second round writes the same file names again.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

TEST(BlobFile, ExportsTheDataAndImportsItBackPlainOrCompressed) {
    TempFolder folder;
    for (const u16 flags : {u16(kFieldNoFlags), u16(kFieldCompressed)}) {
        SCOPED_TRACE(flags);
        smart_ptr<TestTable> table = TestTable::Make(7);
        table->AddSlots(2);
        smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB, flags);
        table->get_TestRecord()->put_RecID(1);
        // Nothing was stored in record 1, so the field is NULL, and the export still makes a file.
        // NULL and empty look the same on disk; importing an empty file below gives an empty
        // value, not NULL.
        Blob(field).ExportToFile(At(folder / "null"));
        EXPECT_TRUE(fs::exists(folder / "null"));
        EXPECT_EQ(fs::file_size(folder / "null"), 0u);

        const std::vector<u8> data = Bytes(50000);
        Store(table, field, 1, data);
        Load(table, field, 1);
        Blob(field).ExportToFile(At(folder / "out"));
        EXPECT_EQ(FileBytes(folder / "out"), data);

        table->get_TestRecord()->put_RecID(2);
        WriteFileBytes(folder / "in", Bytes(7000, 4));
        Blob(field).ImportFromFile(At(folder / "in"));
        field->WriteRecord(2);
        EXPECT_EQ(Load(table, field, 2), Bytes(7000, 4));

        WriteFileBytes(folder / "empty", {});
        Blob(field).ImportFromFile(At(folder / "empty"));
        EXPECT_FALSE(field->get_IsNull());
        EXPECT_EQ(Blob(field).get_DataSize(), 0u);
        // This holds in the compressed round too: the stored length is 0, whereas a deflate stream
        // of no data would still have some bytes.
        EXPECT_EQ(SegmentsOf(field).get_ValueLength(Blob(field).get_FirstSegment()), 0u) << "stored plain";
        field->WriteRecord(2);
        EXPECT_TRUE(DiagnosePasses(field));
    }
}

TEST(BlobFile, AFailedImportLeavesTheValueAsItWas) {
    TempFolder folder;
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(1);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB);
    Store(table, field, 1, Bytes(3000));
    table->get_TestRecord()->put_RecID(1);
    const std::vector<u8> pending = Bytes(2000, 2);
    Blob(field).WriteData(pending.data(), u32(pending.size()));
    const u32 first = Blob(field).get_FirstSegment();

    // No record refers to the pending chain, so an import that dropped it before the new data was
    // complete would lose the value.
    EXPECT_NE(CodeOf([&] { Blob(field).ImportFromFile(At(folder / "missing")); }), 0u);
    EXPECT_EQ(Blob(field).get_FirstSegment(), first);

    // A value holds less than 4 GB; the file is sparse, so it costs no disk.
    { std::ofstream create(folder / "huge", std::ios::binary); }
    // 2^32 bytes is one more than a u32 length can express. The shift needs the u64, since
    // shifting a 32-bit 1 by 32 is undefined. The block above closes its stream, so the file
    // already exists here.
    fs::resize_file(folder / "huge", u64(1) << 32);
    EXPECT_EQ(CodeOf([&] { Blob(field).ImportFromFile(At(folder / "huge")); }), err::kStorageFileNotMade);
    EXPECT_EQ(Blob(field).get_FirstSegment(), first);
    EXPECT_EQ(CurrentData(field), pending);
    field->WriteRecord(1);
    EXPECT_EQ(Load(table, field, 1), pending);
}

TEST(BlobCompact, MovesTailSegmentsIntoFreeOnesAndRepointsRecordsAndTheBuffer) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(10);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB);
    for (RecID rec = 1; rec <= 10; ++rec) Store(table, field, rec, Bytes(2500, rec));
    ASSERT_EQ(SegmentsOf(field).get_SegmentCount(), 30u);
    EXPECT_TRUE(Blob(field).Compact(5)) << "nothing to move";
    // The buffer shows record 9 with an unstored value, whose chain ends the file.
    Load(table, field, 9);
    const std::vector<u8> pending = Bytes(2500, 99);
    // This adds 3 segments to the 30, while record 9 still refers to its old chain of 3.
    Blob(field).WriteData(pending.data(), u32(pending.size()));
    for (const RecID rec : {2u, 4u, 6u, 8u}) {
        field->DeleteRecordValue(rec);
        table->KillRecord(rec);
    }
    const u32 before = SegmentsOf(field).get_SegmentCount();

    // The four deletions free 12 of the 33 segments, all ahead of the pending chain. A result of
    // false says that work remains; once enough steps are allowed, 33 - 12 = 21 segments are left.
    EXPECT_FALSE(Blob(field).Compact(0));
    EXPECT_LT(SegmentsOf(field).get_SegmentCount(), before) << "steps 0 still moves one";
    EXPECT_TRUE(Blob(field).Compact(1000));
    EXPECT_EQ(SegmentsOf(field).get_SegmentCount(), 21u);
    EXPECT_EQ(CurrentData(field), pending) << "the buffer follows its moved chain";
    field->WriteRecord(9);
    for (const RecID rec : {1u, 3u, 5u, 7u, 10u}) EXPECT_EQ(Load(table, field, rec), Bytes(2500, rec)) << rec;
    EXPECT_EQ(Load(table, field, 9), pending);
    // Record 9 now refers to the pending chain and its old 3 segments are free, so 21 goes down to
    // 18: six records with 3 segments each.
    EXPECT_TRUE(Blob(field).Compact(1000));
    EXPECT_EQ(SegmentsOf(field).get_SegmentCount(), 18u) << "storing freed the chain record 9 had";
    EXPECT_TRUE(DiagnosePasses(field));
}

TEST(BlobDiagnose, FailsOnAReferenceBeyondTheFileOrOneChainNamedTwiceButNotOnNulls) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(4);
    smart_ptr<I_FieldEx> field = AddColumn(table, "b", kTypeBLOB);
    EXPECT_TRUE(DiagnosePasses(field)) << "a table of NULLs";
    Store(table, field, 1, Bytes(100));
    Store(table, field, 2, Bytes(100, 2));
    EXPECT_TRUE(DiagnosePasses(field));

    // Two records naming one chain would lose it together when either is deleted. The 99 tried
    // next lies far beyond the two segments in use, and 0 turns record 3 back into a NULL.
    PutReference(field, 3, ReferenceOf(field, 1));
    EXPECT_FALSE(DiagnosePasses(field));
    PutReference(field, 3, 99);
    EXPECT_FALSE(DiagnosePasses(field));
    PutReference(field, 3, 0);
    EXPECT_TRUE(DiagnosePasses(field));
}

// A compressed 5 MB value and a plain one, rewritten again and again, then compression switched,
// records deleted and the file compacted.
TEST(BlobLifecycle, RewritingLargeValuesKeepsTheFileBoundedAndCompactionShrinksIt) {
    smart_ptr<TestTable> table = TestTable::Make(7);
    table->AddSlots(4);
    smart_ptr<I_FieldEx> packed = AddColumn(table, "packed", kTypeBLOB, kFieldCompressed);
    smart_ptr<I_FieldEx> plain = AddColumn(table, "plain", kTypeBLOB);
    constexpr u32 kSize = 5 * 1024 * 1024;
    constexpr u32 kRounds = 100;
    const std::vector<u8> small = Bytes(20000, 77);
    for (const auto& field : {packed, plain}) {
        Store(table, field, 1, small);
        Store(table, field, 3, small);
    }
    std::vector<u8> data = LargeBytes(kSize);
    u64 packedBound = 0, plainBound = 0;
    for (u32 round = 0; round < kRounds; ++round) {
        // One byte changes in each round, 7919 places further on; the last is at 99 * 7919 =
        // 783981, so no place is hit twice.
        data[(round * 7919) % kSize] = u8(round);
        Store(table, packed, 2, data);
        Store(table, plain, 2, data);
        // Round 1 is the first to build a large chain while an older one still stands, so the
        // length now includes room for both. Twice that is the limit for the 98 rounds that
        // follow.
        if (round == 1) {
            packedBound = 2 * SegmentsOf(packed).get_Length();
            plainBound = 2 * SegmentsOf(plain).get_Length();
        }
        if (round > 1) {
            ASSERT_LE(SegmentsOf(packed).get_Length(), packedBound) << round;
            ASSERT_LE(SegmentsOf(plain).get_Length(), plainBound) << round;
        }
    }
    EXPECT_EQ(Load(table, packed, 2), data);
    EXPECT_EQ(Load(table, plain, 2), data);

    // From here on the names no longer match the contents: `packed` is plain and `plain` is
    // compressed.
    Blob(packed).put_Compressed(false);
    Blob(plain).put_Compressed(true);
    table->get_TestRecord()->put_RecID(1);
    for (const auto& field : {packed, plain}) {
        EXPECT_EQ(Load(table, field, 2), data);
        field->DeleteRecordValue(1);
    }
    // The record belongs to both columns, so each gives up its value before the table kills it.
    // That is why deletion and compaction run in separate loops.
    table->KillRecord(1);
    for (const auto& field : {packed, plain}) {
        const u64 before = SegmentsOf(field).get_Length();
        // A plain value of 5 MB takes 5307 segments, so 100000 steps are enough to finish in one
        // call.
        EXPECT_TRUE(Blob(field).Compact(100000));
        EXPECT_LT(SegmentsOf(field).get_Length(), before);
        EXPECT_EQ(Load(table, field, 2), data);
        EXPECT_EQ(Load(table, field, 3), small);
        EXPECT_TRUE(DiagnosePasses(field));
    }
}

}  // namespace
}  // namespace kor::test
