/*
 * Pins down the stored format of a volume byte by byte, and the rules for lengths, records, keys
 * and open state that follow from it. Most tests make a small RAM volume, act through embedded
 * files and then compare raw bytes, record fields or error codes. Segments are numbered from 1
 * after a 4096-byte header area: a new volume has the map in segment 1 and the files table in
 * segment 2, whose record 0 describes the table itself. The expected sizes, counts and offsets
 * build on that arrangement, so a change to it shows up in many tests at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "frame/error_codes.h"
#include "kshared/io/file_errors.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume/files_table.h"
#include "storage/volume/segment_map.h"
#include "storage/volume/stored_number.h"
#include "storage/volume/volume_support.h"

namespace kor {
namespace {

using test::MakeRamVolume;
using test::RawBytes;

// The range from + count must lie within the bytes, as nothing here checks it.
std::vector<u8> Slice(const std::vector<u8>& bytes, u64 from, u64 count) {
    return std::vector<u8>(bytes.begin() + from, bytes.begin() + from + count);
}

TEST(StoredNumber, EachWidthLiesLowByteFirstOrHighByteFirstAndReadsBack) {
    const std::vector<u8> little{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    const std::vector<u8> big{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    for (const bool bigEndian : {false, true}) {
        // The last `width` bytes of the number 0x0102030405060708 in the chosen order.
        const auto expected = [&](size_t width) {
            // For width 2 this gives 08 07 in little-endian order and 07 08 in big-endian, the low
            // end of the number in both cases.
            return bigEndian ? std::vector<u8>(big.end() - width, big.end())
                             : std::vector<u8>(little.begin(), little.begin() + width);
        };
        // The filler shows a store that writes too far: after a 2-byte store byte 2 must still be
        // 0xEE, and after a 4-byte store byte 4.
        std::vector<u8> bytes(8, 0xEE);
        stored::StoreU16(bytes.data(), 0x0708, bigEndian);
        EXPECT_EQ(Slice(bytes, 0, 2), expected(2));
        EXPECT_EQ(bytes[2], 0xEE);
        EXPECT_EQ(stored::LoadU16(bytes.data(), bigEndian), 0x0708);
        stored::StoreU32(bytes.data(), 0x05060708u, bigEndian);
        EXPECT_EQ(Slice(bytes, 0, 4), expected(4));
        EXPECT_EQ(bytes[4], 0xEE);
        EXPECT_EQ(stored::LoadU32(bytes.data(), bigEndian), 0x05060708u);
        stored::StoreU64(bytes.data(), 0x0102030405060708ull, bigEndian);
        EXPECT_EQ(bytes, expected(8));
        EXPECT_EQ(stored::LoadU64(bytes.data(), bigEndian), 0x0102030405060708ull);
        // Read from an odd address, as records lie in a page.
        std::vector<u8> shifted(9, 0);
        std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
        EXPECT_EQ(stored::LoadU64(shifted.data() + 1, bigEndian), 0x0102030405060708ull);
    }
}

TEST(VolumeFile, NewVolumeHasTheHeaderMapAndFilesTableInBothByteOrders) {
    struct Case {
        bool bigEndian;
        std::vector<u8> header;
        std::vector<u8> node2;    // the files table's only node: key 1, no children, red
        std::vector<u8> record0;  // root 2, one segment, 24 bytes, key 0x0000000100000000
    };
    const Case cases[] = {
        {false,
         {0, 0, 1, 0, 0, 0x80, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x80},
         {2, 0, 0, 0, 1, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {true,
         {0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2},
         {0x80, 0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bigEndian ? "big-endian" : "little-endian");
        smart_ptr<I_Volume> volume = MakeRamVolume(32768, c.bigEndian);
        const std::vector<u8> bytes = RawBytes(volume);
        // 4096 + 2 * 32768: the header area, one map segment and one segment for the files table.
        ASSERT_EQ(bytes.size(), 69632u);
        EXPECT_EQ(Slice(bytes, 0, 20), c.header);
        EXPECT_EQ(Slice(bytes, 4096, 8), std::vector<u8>(8, 0));  // node 1: the map's own segment
        EXPECT_EQ(Slice(bytes, 4096 + 8, 8), c.node2);
        // From node 3 to the end of the map's segment the nodes are zero, since those segments do
        // not exist yet.
        EXPECT_EQ(Slice(bytes, 4096 + 16, 32768 - 16), std::vector<u8>(32768 - 16, 0));
        EXPECT_EQ(Slice(bytes, 4096 + 32768, 24), c.record0);
        EXPECT_EQ(volume->get_NeedSwap(), c.bigEndian);
    }
}

TEST(VolumeFile, FirstEmbeddedFileTakesSegmentThreeAndRecordOne) {
    smart_ptr<I_Volume> volume = MakeRamVolume(32768);
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(0x1122334455667788ull);
    file->Create();
    const std::vector<u8> bytes = RawBytes(volume);
    // The third segment belongs to the new file, which holds one even while its length is 0.
    ASSERT_EQ(bytes.size(), 4096u + 3 * 32768);
    EXPECT_EQ(Slice(bytes, 12, 4), (std::vector<u8>{2, 0, 0, 0}));  // file count
    EXPECT_EQ(Slice(bytes, 4096 + 32768 + 24, 24),
              (std::vector<u8>{3, 0, 0, 0, 1,    0,    0,    0,    0,    0,    0,    0,
                               0, 0, 0, 0, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
    // Offset 8 is the low byte of the table's length, and 2 * 24 = 48. The file count of 2 above
    // likewise includes the table's own record.
    EXPECT_EQ(Slice(bytes, 4096 + 32768, 24)[8], 48);  // the files table holds two records
}

TEST(VolumeFile, OpenFlagIsSetWhileOpenAndNeverInABigEndianVolume) {
    for (bool bigEndian : {false, true}) {
        smart_ptr<I_Volume> volume = MakeRamVolume(1024, bigEndian);
        // Byte 2 of the header carries the flag. The volume is already open when MakeRamVolume
        // returns it, so the first check needs no Open.
        EXPECT_EQ(RawBytes(volume)[2], bigEndian ? 0 : 1);
        volume->Close();
        EXPECT_EQ(RawBytes(volume)[2], 0);
        volume->Open();
        EXPECT_EQ(RawBytes(volume)[2], bigEndian ? 0 : 1);
        volume->Close();
    }
}

TEST(VolumeFile, ReadsExactlyUpToTheEndAndRefusesOneByteMore) {
    smart_ptr<I_Volume> volume = MakeRamVolume(256);
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(7);
    file->Create();
    std::vector<u8> data(300, 0xAB);
    file->Write(data.data(), 0, 300);
    // The buffer has room for 301 bytes, so the refused read would stay inside it even if it went
    // through.
    std::vector<u8> back(301, 0);
    EXPECT_EQ(file->Read(back.data(), 0, 300), 300u);
    try {
        // Two segments of 256 bytes have room for 512, so byte 301 is refused because of the
        // file's length and not for want of a segment.
        file->Read(back.data(), 0, 301);
        FAIL() << "read past the end";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kSegmentChainTooShort);
    }
}

TEST(VolumeFile, WriteAtASegmentBoundaryOfAnEmptyFileZeroesTheRestOfTheNewSegment) {
    smart_ptr<I_Volume> volume = MakeRamVolume(32768);
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(9);
    file->Create();
    const u8 one = 0x5A;
    // The file is empty, so this write skips the whole first segment and puts one byte at the
    // start of the second. The length becomes 32769, and the skipped part must read as zeros.
    file->Write(&one, 32768, 1);
    EXPECT_EQ(file->get_Length(), 32769u);
    const std::vector<u8> bytes = test::ReadAll(file.get());
    EXPECT_EQ(bytes[32768], 0x5A);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 32768);
    const std::vector<u8> raw = RawBytes(volume);
    EXPECT_EQ(raw.size(), 4096u + 4 * 32768);
    // The file's second segment is the last of the volume, so the final 32767 bytes are what
    // follows the written byte in it.
    EXPECT_EQ(std::count(raw.end() - 32767, raw.end(), 0), 32767);
}

TEST(VolumeFile, LengthNeedsOneSegmentPerStartedSegmentAndAtLeastOne) {
    smart_ptr<I_Volume> volume = MakeRamVolume(256);
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(5);
    file->Create();
    auto* embedded = dynamic_cast<I_File_Embedded*>(file.get());
    // Starting at 1000 and going to 0 makes the file shrink before it grows again. With 256-byte
    // segments, 256 still fits one segment while 257 starts a second.
    const std::pair<u64, u32> cases[] = {{1000, 4}, {0, 1}, {256, 1}, {257, 2}, {512, 2}, {513, 3}};
    for (auto [length, segments] : cases) {
        file->put_Length(length);
        EXPECT_EQ(embedded->get_Record()->segmentCount, segments) << length;
    }
}

TEST(VolumeFile, FreedRecordInTheMiddleIsReusedAndTheLastOneShortensTheTable) {
    smart_ptr<I_Volume> volume = MakeRamVolume(256);
    for (u64 key : {1, 2, 3}) volume->CreateEmbeddedFile(key)->Create();
    auto& table = test::Imp(volume).get_FilesTable();
    // Three files and the table's own record make four records of 24 bytes.
    EXPECT_EQ(table.get_Length(), 4u * 24);
    test::OpenFile(volume, 2)->ThrowOut();
    // The record of key 2 has others after it, so it is only marked free. The table keeps its
    // length, and key 4 takes index 2 below.
    EXPECT_EQ(table.get_Length(), 4u * 24);
    smart_ptr<I_File> again = volume->CreateEmbeddedFile(4);
    again->Create();
    EXPECT_EQ(dynamic_cast<I_File_Embedded*>(again.get())->get_RecordIndex(), 2u);
    test::OpenFile(volume, 3)->ThrowOut();
    // Key 3 had the last record, index 3, so the table can be cut to records 0 to 2: the table
    // itself, key 1 and key 4.
    EXPECT_EQ(table.get_Length(), 3u * 24);
    EXPECT_EQ(volume->get_Header()->get_FileCount(), 3u);
}

// Dropping a wide table throws out a file for each column: a record freed in a table of many
// costs what one freed in a table of few does. Times are compared at two sizes, the best of
// three each, so that a busy machine does not decide.
TEST(VolumeFile, ThrowingOutAFileCostsTheSameHoweverManyTheVolumeHolds) {
    const auto secondsPerFile = [](u64 count) {
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            smart_ptr<I_Volume> volume = MakeRamVolume(256);
            for (u64 key = 1; key <= count; ++key) volume->CreateEmbeddedFile(key)->Create();
            // The clock starts after the files are made, so only opening and deleting them is
            // measured.
            const auto start = std::chrono::steady_clock::now();
            // The first records first: none of them is the last, which would shorten the table.
            for (u64 key = 1; key < count; ++key) test::OpenFile(volume, key)->ThrowOut();
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            // What remains is the table's own record and the last file, which is opened below to
            // show that it survived.
            EXPECT_EQ(volume->get_Header()->get_FileCount(), 2u);
            EXPECT_TRUE(test::OpenFile(volume, count)->get_IsOpen());
        }
        return best / double(count - 1);
    };
    const double small = secondsPerFile(4000);
    const double large = secondsPerFile(32000);
    // The second volume holds eight times as many files. A search through all records for each
    // deletion would bring the ratio near 8, so a limit of 3 tells the two apart and leaves room
    // for noise.
    EXPECT_LE(large / small, 3.0) << small << " s a file among 4000, " << large << " s among 32000";
}

TEST(VolumeFile, OpeningAMissingKeyFailsUnlessTheSchemaIsBeingRead) {
    smart_ptr<I_Volume> volume = MakeRamVolume(256);
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(42);
    try {
        file->Open();
        FAIL() << "opened a file without a record";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kFileNotFound);
    }
    EXPECT_FALSE(file->get_IsOpen());
    gReadingShemaNoExceptions = true;
    file->Open();
    // The flag is global, so it is put back before the checks; left set, it would let later tests
    // open missing files without an error.
    gReadingShemaNoExceptions = false;
    EXPECT_TRUE(file->get_IsOpen());
    EXPECT_EQ(file->get_Length(), 0u);
}

TEST(VolumeFile, ChangeKeyRefusesATakenKey) {
    smart_ptr<I_Volume> volume = MakeRamVolume(256);
    volume->CreateEmbeddedFile(1)->Create();
    volume->CreateEmbeddedFile(2)->Create();
    // This object has not opened the file: the key is changed through the record alone. The
    // refused change must leave key 1 in place, or the next change would have nothing to rename.
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(1);
    auto* embedded = dynamic_cast<I_File_Embedded*>(file.get());
    EXPECT_FALSE(embedded->ChangeKey(2));
    EXPECT_TRUE(embedded->ChangeKey(3));
    EXPECT_EQ(embedded->get_Key(), 3u);
    EXPECT_TRUE(volume->CreateEmbeddedFile(3)->get_Exists());
    EXPECT_FALSE(volume->CreateEmbeddedFile(1)->get_Exists());
}

// A record of key 0 reads as free and would be handed to the next new file; the files table's
// key names the table itself.
TEST(VolumeFile, NoFileTakesTheKeyOfAFreeRecordOrOfTheFilesTable) {
    smart_ptr<I_Volume> volume = MakeRamVolume(256);
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(5);
    file->Create();
    file->Write("kept", 0, 4);
    file->Close();
    // Flushing before the first copy and again before the second puts pending changes into both,
    // so equal bytes mean that the refused calls altered nothing.
    volume->Flush();
    const std::vector<u8> before = RawBytes(volume);
    auto* embedded = dynamic_cast<I_File_Embedded*>(file.get());
    for (const u64 key : {u64(0), FilesTableEmb_Base::kKey}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(embedded->ChangeKey(key));
        try {
            volume->CreateEmbeddedFile(key);
            ADD_FAILURE() << "made";
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kInvalidParameter);
        }
    }
    volume->Flush();
    EXPECT_EQ(RawBytes(volume), before);
    EXPECT_EQ(embedded->get_Key(), 5u);
    EXPECT_TRUE(volume->CreateEmbeddedFile(5)->get_Exists());
}

TEST(VolumeFile, ThrowOutAndCompactOnlyActOnWhatTheyMay) {
    smart_ptr<I_Volume> volume = MakeRamVolume(256);
    // An open volume ignores ThrowOut and a closed one ignores Compact. Only the last call, made
    // after Close, removes the volume.
    volume->ThrowOut();
    EXPECT_TRUE(volume->get_Exists());
    volume->Close();
    const std::vector<u8> before = RawBytes(volume);
    volume->Compact();
    EXPECT_EQ(RawBytes(volume), before);
    volume->ThrowOut();
    EXPECT_FALSE(volume->get_Exists());
}

TEST(VolumeFile, OpenOfAnOpenVolumeIsRefused) {
    smart_ptr<I_Volume> volume = MakeRamVolume(256);
    try {
        volume->Open();
        FAIL() << "opened twice";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kFileInUse);
    }
}

TEST(SegmentMap, AppendingKeysInOrderKeepsABalancedTreeAndFreeingAllEmptiesIt) {
    smart_ptr<I_Volume> volume = MakeRamVolume(64);
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(11);
    file->Create();
    auto* embedded = dynamic_cast<I_File_Embedded*>(file.get());
    for (u32 n = 2; n <= 300; ++n) {
        // Each step adds one segment with the next higher key, the order that would turn an
        // unbalanced tree into a list. The tree is diagnosed after every step, so a failure names
        // the length that caused it.
        file->put_Length(u64(n) * 64);
        ASSERT_TRUE(volume->get_SegmentMap()->Diagnose(embedded, nullptr, 0)) << n;
    }
    // A file's own segments are numbered from 1, and a result of 0 would mean that no segment was
    // found.
    for (u32 n = 1; n <= 300; ++n) EXPECT_NE(volume->get_SegmentMap()->GetPhysicalSegment(embedded, n), 0u);
    file->ThrowOut();
    EXPECT_EQ(embedded->get_Record()->rootSegment, 0u);
    EXPECT_TRUE(volume->Diagnose(nullptr, 0));
    // Only the map and the files table are left once the holes are closed.
    volume->Compact();
    // The files table is back to a single 24-byte record, which fits one 64-byte segment; all the
    // others belong to the map, which keeps its size.
    EXPECT_EQ(volume->get_SegmentCount(), volume->get_Header()->get_MapSize() + 1);
}

TEST(VolumeFile, AFileThatOutlivesItsVolumeRefusesEveryChange) {
    smart_ptr<I_Volume> volume = MakeRamVolume(256);
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(7);
    file->Create();
    const std::vector<u8> data(700, 7);
    file->Write(data.data(), 0, u32(data.size()));
    // This drops the test's reference to the volume while the file object lives on. The file must
    // notice that and refuse, not reach into a volume that is gone.
    volume = nullptr;
    u8 bytes[10] = {};
    // The last two changes cover both directions: 5000 would need new segments for the 700-byte
    // file, and 10 would give some back.
    const std::function<void()> changes[] = {
        [&] { file->Write(bytes, 0, 10); },
        [&] { file->Read(bytes, 0, 10); },
        [&] { file->put_Length(5000); },
        [&] { file->put_Length(10); },
    };
    for (const auto& change : changes) {
        try {
            change();
            ADD_FAILURE() << "a detached file was used";
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kFileNotOpen);
        }
    }
    // Flush and Close must still return without an exception, so that an owner can let go of the
    // file in the usual way.
    file->Flush();
    file->Close();
}

}  // namespace
}  // namespace kor
