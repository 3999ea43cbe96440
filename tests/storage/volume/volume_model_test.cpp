/*
 * Replays one seeded stream of writes, length changes and deletions on a RAM volume and on a map
 * of byte vectors, then compares the two. The comparison is repeated after a close and reopen,
 * after compaction, and after another reopen. File handles stay open between steps and are dropped
 * before Close, so the next comparison opens the files anew from what the volume stored. A
 * separate small test covers the visit of the embedded files.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "storage/volume/file_embedded.h"
#include "storage/volume/volume_header.h"
#include "storage/volume/volume_support.h"

namespace kor {
namespace {

using Model = std::map<u64, std::vector<u8>>;

struct Files {
    std::map<u64, smart_ptr<I_File>> open;

    // The key must name a file that exists in the volume, as a missing handle is filled by opening
    // it. The pointer is good until the entry leaves `open`.
    I_File* get(const smart_ptr<I_Volume>& volume, u64 key) {
        auto& file = open[key];
        if (!file) file = test::OpenFile(volume, key);
        return file.get();
    }
};

// A failed ASSERT ends only this helper, and the calling test goes on.
void ExpectMatches(const smart_ptr<I_Volume>& volume, Files& files, const Model& model) {
    for (const auto& [key, bytes] : model) {
        I_File* file = files.get(volume, key);
        ASSERT_EQ(file->get_Length(), bytes.size()) << "file " << key;
        ASSERT_TRUE(test::ReadAll(file) == bytes) << "file " << key;
    }
}

// Random writes, length changes and deletions of a dozen files, the same in both runs.
void RunRandomOperations(const smart_ptr<I_Volume>& volume, Files& files, Model& model, u32 steps) {
    std::mt19937 random(20240611);
    auto pick = [&](u32 n) { return u32(random() % n); };
    for (u32 step = 0; step < steps; ++step) {
        const u64 key = 1 + pick(12);
        if (model.find(key) == model.end()) {
            smart_ptr<I_File> file = volume->CreateEmbeddedFile(key);
            file->Create();
            files.open[key] = file;
            // Inserts an empty vector, the model of a new file; the same step then goes on to
            // change that file.
            model[key];
        }
        std::vector<u8>& bytes = model[key];
        I_File* file = files.get(volume, key);
        const u32 kind = pick(10);
        if (kind < 5) {
            // The position may lie up to 699 bytes past the end, and the gap must read as zeros.
            // With 100 bytes, a write of 50 at 300 gives 350 bytes, of which 100 to 299 are zero.
            // Written bytes are 1 to 255, so a lost write can't pass for a gap.
            const u64 position = pick(u32(bytes.size()) + 700);
            const u32 count = 1 + pick(900);
            std::vector<u8> data(count);
            for (u8& b : data) b = u8(1 + pick(255));
            file->Write(data.data(), position, count);
            if (bytes.size() < position + count) bytes.resize(position + count, 0);
            std::copy(data.begin(), data.end(), bytes.begin() + position);
        } else if (kind < 8) {
            const u64 length = pick(u32(bytes.size()) * 2 + 1200);
            file->put_Length(length);
            bytes.resize(length, 0);
        } else if (kind == 8 && bytes.size() > 6000) {
            // Above 6000 bytes this cut frees at least 4000, more than fifteen segments' worth.
            // Shorter files are left as they are.
            file->put_Length(bytes.size() / 3);
            bytes.resize(bytes.size() / 3);
        } else if (kind == 9) {
            file->ThrowOut();
            files.open.erase(key);
            // `bytes` and `file` dangle from here on, so nothing after this in the step may use
            // them.
            model.erase(key);
        }
    }
}

class VolumeModel : public ::testing::TestWithParam<bool> {};

TEST_P(VolumeModel, ContentsMatchAModelThroughGrowthReopeningAndCompaction) {
    smart_ptr<I_Volume> volume = test::MakeRamVolume(256, GetParam());
    Files files;
    Model model;
    RunRandomOperations(volume, files, model, 4000);
    ExpectMatches(volume, files, model);
    EXPECT_GE(volume->get_Header()->get_MapSize(), 4u) << "the map grew several times";
    EXPECT_TRUE(volume->Diagnose(nullptr, 0));

    files.open.clear();
    volume->Close();
    volume->Open();
    ExpectMatches(volume, files, model);
    EXPECT_TRUE(volume->Diagnose(nullptr, 0));

    // Holes in the middle of the volume, then compaction fills them from the end.
    for (u64 key : {2, 5, 8})
        if (model.erase(key) != 0) files.get(volume, key)->ThrowOut(), files.open.erase(key);
    const u64 before = volume->get_Size();
    // The handles stay open across the move, so the next comparison reads through them, and the
    // reopening after it checks the stored records.
    volume->Compact();
    EXPECT_LT(volume->get_Size(), before);
    ExpectMatches(volume, files, model);
    EXPECT_TRUE(volume->Diagnose(nullptr, 0));

    files.open.clear();
    volume->Close();
    volume->Open();
    ExpectMatches(volume, files, model);
    EXPECT_TRUE(volume->Diagnose(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, VolumeModel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST(VolumeFile, ForEachEmbeddedFileVisitsEveryFileButTheTable) {
    smart_ptr<I_Volume> volume = test::MakeRamVolume(256);
    for (u64 key : {10, 20, 30}) volume->CreateEmbeddedFile(key)->Create();
    test::OpenFile(volume, 20)->ThrowOut();
    std::vector<u64> seen;
    volume->ForEachEmbeddedFile(
        [&](const smart_ptr<I_Volume>&, const smart_ptr<I_File_Embedded>& file) { seen.push_back(file->get_Key()); });
    EXPECT_EQ(seen, (std::vector<u64>{10, 30}));
    // The handles above were temporaries, so the visit must leave no file of its own open.
    EXPECT_EQ(volume->get_OpenFileCount(), 1u);
}

}  // namespace
}  // namespace kor
