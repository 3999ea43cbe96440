/*
 * Checks the typed and block operations of a logical file: numbers in either byte order, reads at
 * a given position, fills and cuts. Values go in through the logical file, and the results are
 * mostly read from the file beneath it, so a Flush or Close has to come between the two. The
 * cached cases also check that changes held in pages reach the file in the right places and that
 * dropped pages do not.
 */
#include "storage/logical_file.h"

#include <gtest/gtest.h>

#include "kshared/io/file_ram.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/support/mem_file.h"

namespace kor {
namespace {

using test::MemFile;

// Each number is written at the current position and must land in the file as these bytes:
// least significant first in native order, most significant first in the other.
TEST(LogicalFile, WritesAndReadsNumbersInTheFileByteOrder) {
    enum Kind { kUncached, kCached, kRam };
    for (bool swapped : {false, true}) {
        for (Kind kind : {kUncached, kCached, kRam}) {
            if (kind == kRam && swapped) continue;  // a file in memory has no volume of its own
            Cache cache(4 * kPageSize, kPageSize, 1);
            smart_ptr<I_File> file(kind == kRam ? static_cast<I_File*>(new File_RAM) : new MemFile(swapped));
            if (kind == kCached) new File_Aspect_Cached(file.get(), &cache);
            smart_ptr<I_LogicalFile> logical = CreateLogicalFile(file.get());
            logical->Open();
            ASSERT_EQ(logical->get_IsSwapped(), swapped);
            logical->put_Pos(4093);  // the 8-byte numbers straddle a page boundary
            logical->WriteUShort(0x1234);
            // This number takes bytes 4095 to 4098, so its first byte is the last one of page 0
            // and the other three lie on page 1.
            logical->WriteULong(0x89ABCDEF);
            logical->WriteULLong(0x0102030405060708ull);
            logical->WriteFloat(1.5f);   // 0x3FC00000
            logical->WriteDouble(-2.0);  // 0xC000000000000000
            logical->WriteChar(-2);
            logical->WriteShort(-2);
            logical->Flush();
            std::vector<u8> expected = {0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 1, 2, 3, 4, 5, 6,    7,    8,   0x3F,
                                        0xC0, 0,    0,    0xC0, 0,    0,    0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFE};
            if (!swapped) {
                // The table above has the most significant byte first. Each pair is the offset and
                // width of one number to turn round: {2, 4} makes 89 AB CD EF into EF CD AB 89.
                // The single byte at offset 26 needs no entry.
                for (auto [at, width] : {std::pair{0, 2}, {2, 4}, {6, 8}, {14, 4}, {18, 8}, {27, 2}}) {
                    std::reverse(expected.begin() + at, expected.begin() + at + width);
                }
            }
            std::vector<u8> bytes(file->get_Length());
            file->Read(bytes.data(), 0, u32(bytes.size()));
            ASSERT_EQ(bytes.size(), 4093 + expected.size());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 4093))
                << "swapped " << swapped << " kind " << kind;
            logical->put_Pos(4093);
            EXPECT_EQ(logical->ReadUShort(), 0x1234);
            EXPECT_EQ(logical->ReadULong(), 0x89ABCDEFu);
            EXPECT_EQ(logical->ReadULLong(), 0x0102030405060708ull);
            EXPECT_EQ(logical->ReadFloat(), 1.5f);
            EXPECT_EQ(logical->ReadDouble(), -2.0);
            EXPECT_EQ(logical->ReadChar(), -2);
            EXPECT_EQ(logical->ReadShort(), -2);
            EXPECT_TRUE(logical->get_EOF());
        }
    }
}

TEST(LogicalFile, ReadWithAPositionMovesTheIterator) {
    smart_ptr<MemFile> file(new MemFile);
    file->bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    smart_ptr<I_LogicalFile> logical = CreateLogicalFile(file.get());
    u8 two[2];
    // Takes bytes 2 and 3 and leaves the position at 4, so the next read returns the fifth byte.
    logical->Read(two, 2, 2);
    EXPECT_EQ(logical->ReadUChar(), 5);
    EXPECT_EQ(logical->get_Pos(), 5u);
}

TEST(LogicalFile, FillsWithZerosOrOnesAcrossPages) {
    Cache cache(4 * kPageSize, kPageSize, 1);
    smart_ptr<MemFile> file(new MemFile);
    new File_Aspect_Cached(file.get(), &cache);
    file->bytes.assign(12000, 0x11);
    smart_ptr<I_LogicalFile> logical = CreateLogicalFile(file.get());
    // Sets bytes 100 to 10099 to 0xFF over three pages. The first and the last page are covered in
    // part, so their other bytes must keep 0x11. Of the next two fills, one clears bytes 5000 to
    // 5002 and the one with count 0 must change nothing, not even byte 50.
    logical->Fill(100, 10000, true);
    logical->Fill(5000, 3, false);
    logical->Fill(50, 0, false);
    logical->Flush();
    for (u32 i = 0; i < 12000; ++i) {
        const u8 expected = i < 100 || i >= 10100 ? 0x11 : (i >= 5000 && i < 5003 ? 0 : 0xFF);
        ASSERT_EQ(file->bytes[i], expected) << i;
    }
}

TEST(LogicalFile, CuttingDropsTheCachedPagesBeyondSoThatNoFlushWritesThem) {
    Cache cache(8 * kPageSize, kPageSize, 1);
    smart_ptr<MemFile> file(new MemFile);
    new File_Aspect_Cached(file.get(), &cache);
    smart_ptr<I_LogicalFile> logical = CreateLogicalFile(file.get());
    const std::vector<u8> data(4 * kPageSize, 0x99);
    logical->Write(data.data(), 0, u32(data.size()));
    logical->put_Length(kPageSize, false);  // not a cut: nothing changes
    // All four pages fit in the cache, so they can still be waiting there when the file is cut to
    // 4106 bytes. Pages 2 and 3 must then be dropped and page 1 limited to 10 bytes, or the
    // write-back in Close would lengthen the file again.
    logical->put_Length(kPageSize + 10);
    logical->Close();
    EXPECT_EQ(file->bytes.size(), kPageSize + 10);
    EXPECT_EQ(file->bytes[kPageSize + 9], 0x99);
    for (const auto& write : file->writes) EXPECT_LE(write.position + write.count, kPageSize + 10);
    EXPECT_EQ(GetCachedAspect(file.get())->get_DirtyPageCount(), 0u);
}

}  // namespace
}  // namespace kor
