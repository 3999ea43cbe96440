/*
 * Tests the in-memory file through both its positioned and its sequential calls. A long random run
 * compares it with a byte vector that follows the same rules, and shorter tests fix single rules:
 * zero filling, page addresses that stay put, the moving position, and what closing and throwing
 * out leave behind.
 */
#include "kshared/io/file_ram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kshared/base/exception.h"

namespace kor {
namespace {

smart_ptr<File_RAM> NewOpenFile() {
    smart_ptr<File_RAM> file(new File_RAM);
    file->Create();
    return file;
}

std::vector<u8> ReadAll(I_File& file) {
    std::vector<u8> bytes(file.get_Length());
    if (!bytes.empty()) {
        EXPECT_EQ(file.Read(bytes.data(), 0, static_cast<u32>(bytes.size())), bytes.size());
    }
    return bytes;
}

// Random writes, cuts, extensions and reads against a plain byte vector, with offsets that
// straddle the 4096-byte chunks.
TEST(FileRAM, MatchesAByteVectorUnderRandomWritesAndLengths) {
    auto file = NewOpenFile();
    std::vector<u8> model;
    // The fixed seed makes each run take the same steps, so a step number in a failure can be
    // found again.
    std::mt19937 random(20261228);
    auto upTo = [&](u32 n) { return std::uniform_int_distribution<u32>(0, n)(random); };

    for (int step = 0; step < 3000; ++step) {
        // Of the ten equally likely values, 0 to 4 write, 5 and 6 set the length, and 7 to 9 read.
        const u32 action = upTo(9);
        if (action < 5) {
            const u64 position = upTo(40000);
            std::vector<u8> data(upTo(9000));
            for (auto& b : data) b = static_cast<u8>(random());
            EXPECT_EQ(file->Write(data.data(), position, static_cast<u32>(data.size())), data.size());
            // A write of no bytes must not lengthen the file, even at a position past its end.
            if (!data.empty()) {
                if (model.size() < position + data.size()) model.resize(position + data.size(), 0);
                std::memcpy(model.data() + position, data.data(), data.size());
            }
        } else if (action < 7) {
            const u64 length = upTo(45000);
            const bool cut = upTo(1) == 1;
            file->put_Length(length, cut);
            // Without the cut flag a smaller length changes nothing; a larger one extends with
            // zeros either way.
            if (length > model.size() || cut) model.resize(length, 0);
        } else {
            const u64 position = upTo(46000);
            const u32 count = upTo(10000);
            std::vector<u8> got(count, 0xEE);
            const u32 moved = file->Read(got.data(), position, count);
            // A read at or past the end moves nothing. Testing that first also keeps the unsigned
            // subtraction from wrapping.
            const u64 expected = position >= model.size() ? 0 : std::min<u64>(count, model.size() - position);
            ASSERT_EQ(moved, expected) << "step " << step;
            ASSERT_TRUE(std::equal(got.begin(), got.begin() + moved, model.begin() + position)) << "step " << step;
        }
        ASSERT_EQ(file->get_Length(), model.size()) << "step " << step;
    }
    EXPECT_EQ(ReadAll(*file), model);
}

TEST(FileRAM, ZeroFillsTheGapOfAWriteAndWhatACutTookWhenItGrowsAgain) {
    auto file = NewOpenFile();
    const u8 ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    file->Write(ones, 5000, 8);
    EXPECT_EQ(file->get_Length(), 5008u);
    // The cut drops six of the eight ones, at 5002 to 5007. Growing again must show zeros there,
    // though the same chunk held ones before.
    file->put_Length(5002);
    file->put_Length(9000);
    std::vector<u8> expected(9000, 0);
    expected[5000] = expected[5001] = 1;
    EXPECT_EQ(ReadAll(*file), expected);
}

TEST(FileRAM, PageDataStaysInPlaceWhileTheFileGrows) {
    auto file = NewOpenFile();
    file->put_Length(3 * File_RAM::kChunkSize);
    u8* page = file->GetPageDataFromPos(File_RAM::kChunkSize);
    for (u32 i = 0; i < File_RAM::kChunkSize; ++i) page[i] = static_cast<u8>(i * 7);
    EXPECT_EQ(file->GetPageDataFromPos(File_RAM::kChunkSize + 10), page + 10);

    std::vector<u8> filler(100000, 0xAB);
    // Adds 4,000,000 bytes, close to a thousand chunks, so that whatever the file uses to keep
    // track of its chunks has to grow a good deal.
    for (int i = 0; i < 40; ++i) file->Write(filler.data(), file->get_Length(), static_cast<u32>(filler.size()));

    EXPECT_EQ(file->GetPageDataFromPos(File_RAM::kChunkSize), page);
    std::vector<u8> back(File_RAM::kChunkSize);
    file->Read(back.data(), File_RAM::kChunkSize, File_RAM::kChunkSize);
    for (u32 i = 0; i < File_RAM::kChunkSize; ++i) ASSERT_EQ(back[i], static_cast<u8>(i * 7)) << i;
}

// The calls without a position start where the last one ended. After 5 bytes are written and the
// position is set to 1, a read of 8 gets the 4 bytes left and stops at 5.
TEST(FileRAM, SequentialAccessAdvancesThePosition) {
    auto file = NewOpenFile();
    file->Write("abc", 3);
    file->Write("de", 2);
    EXPECT_EQ(file->get_Pos(), 5u);
    file->put_Pos(1);
    char got[8] = {};
    EXPECT_EQ(file->Read(got, 8), 4u);
    EXPECT_STREQ(got, "bcde");
    EXPECT_EQ(file->get_Pos(), 5u);
}

TEST(FileRAM, KeepsItsBytesOverCloseAndOpenAndRefusesAccessWhileClosed) {
    auto file = NewOpenFile();
    EXPECT_TRUE(file->get_Exists());
    file->Write("xyz", 0, 3);
    file->Close();
    // The length can be asked for while the file is closed; reading cannot be done until it is
    // opened.
    EXPECT_EQ(file->get_Length(), 3u);
    char c;
    try {
        file->Read(&c, 0, 1);
        FAIL() << "a closed file was read";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x59505u);
    }
    file->Open();
    EXPECT_EQ(file->Read(&c, 2, 1), 1u);
    EXPECT_EQ(c, 'z');
    file->ThrowOut();
    EXPECT_FALSE(file->get_Exists());
    EXPECT_EQ(file->get_Length(), 0u);
}

}  // namespace
}  // namespace kor
