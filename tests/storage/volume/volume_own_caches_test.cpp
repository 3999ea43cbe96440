/*
 * Checks volumes whose files table and segment map are read and written through caches of their
 * own. The first test runs the same churn on a cached and an uncached volume, then compares their
 * raw bytes, their tables and their files, and reopens the cached one. The second puts small
 * caches in the global pointers and checks which cache each kind of file gets on a disk volume and
 * on a RAM volume. Both end up checking that closed volumes give their pages back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "kshared/io/disk_location.h"
#include "kshared/io/file_ram.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume/segment_map.h"
#include "storage/volume/segment_map_file.h"
#include "storage/volume/volume_header.h"
#include "storage/volume/volume_support.h"

namespace kor {
namespace {

using Model = std::map<u64, std::vector<u8>>;

// Hundreds of small files in 64-byte segments: the files table spans several pages, the map
// grows every few segments, and records move while the table itself grows.
void Churn(const smart_ptr<I_Volume>& volume, Model& model, u32 steps) {
    // The generator starts afresh in each call, and the choices depend on it and the model alone,
    // never on what the volume returns. Two calls that start with empty models therefore make the
    // same operations.
    std::mt19937 random(7031);
    auto pick = [&](u32 n) { return u32(random() % n); };
    // Handles are held for the whole run and released on return, before the caller closes the
    // volume.
    std::map<u64, smart_ptr<I_File>> open;
    auto file = [&](u64 key) -> I_File* {
        smart_ptr<I_File>& held = open[key];
        // Reached only for a key that was in the model before the call; files made in this run
        // already have their handle in `open`.
        if (!held) held = test::OpenFile(volume, key);
        return held.get();
    };
    for (u32 step = 0; step < steps; ++step) {
        const u64 key = 1 + pick(300);
        if (model.find(key) == model.end()) {
            smart_ptr<I_File> made = volume->CreateEmbeddedFile(key);
            made->Create();
            open[key] = made;
            model[key];
        }
        std::vector<u8>& bytes = model[key];
        // Of twelve kinds, six write, three set the length, two delete, and the last compacts, but
        // only on steps divisible by 50. In 3000 steps that leaves 60 candidates, so about five
        // compactions; otherwise the last kind does nothing.
        const u32 kind = pick(12);
        if (kind < 6) {
            // A write may start up to 99 bytes past the end. With 40 bytes, 10 written at 120 make
            // 130, and 40 to 119 must read as zeros.
            const u64 position = pick(u32(bytes.size()) + 100);
            std::vector<u8> data(1 + pick(300));
            for (u8& b : data) b = u8(1 + pick(255));
            file(key)->Write(data.data(), position, u32(data.size()));
            if (bytes.size() < position + data.size()) bytes.resize(position + data.size(), 0);
            std::copy(data.begin(), data.end(), bytes.begin() + position);
        } else if (kind < 9) {
            const u64 length = pick(u32(bytes.size()) + 400);
            file(key)->put_Length(length);
            bytes.resize(length, 0);
        } else if (kind < 11) {
            file(key)->ThrowOut();
            open.erase(key);
            // Ends the life of `bytes`, which refers into the model.
            model.erase(key);
        } else if (step % 50 == 0) {
            volume->Compact();
        }
    }
}

// The range must lie within `bytes`; nothing here checks it.
std::vector<u8> Slice(const std::vector<u8>& bytes, u64 from, u64 count) {
    return std::vector<u8>(bytes.begin() + from, bytes.begin() + from + count);
}

class VolumeOwnCaches : public ::testing::TestWithParam<bool> {};

TEST_P(VolumeOwnCaches, StoreTheSameMapAndRecordsAsAnUncachedVolumeThroughOnePageEach) {
    // A size of 0 still gives one page, as asserted below, so a table longer than a page has to
    // take turns in it. The caches are declared before the volumes and so outlive them.
    Cache filesTable(0, kPageSize, 2);
    Cache segmentMap(0, kPageSize, 3);
    ASSERT_EQ(filesTable.get_PageCount(), 1u);
    // The null first member leaves the contents of the embedded files uncached; only the table and
    // the map go through caches.
    smart_ptr<I_Volume> cached(new VolumeOnFile(0, new File_RAM(), VolumeCaches{nullptr, &filesTable, &segmentMap}));
    smart_ptr<I_Volume> plain(new VolumeOnFile(0, new File_RAM(), VolumeCaches{}));
    Model cachedModel, plainModel;
    for (const smart_ptr<I_Volume>& volume : {cached, plain}) {
        volume->put_SegmentSize(64);
        volume->put_NeedSwap(GetParam());
        volume->Create();
    }
    Churn(cached, cachedModel, 3000);
    Churn(plain, plainModel, 3000);
    // Shows that both volumes were given the same operations, without which comparing their bytes
    // would mean nothing.
    ASSERT_EQ(cachedModel, plainModel);
    EXPECT_TRUE(cached->Diagnose(nullptr, 0));
    cached->Close();
    plain->Close();
    EXPECT_EQ(filesTable.get_FreePageCount(), 1u) << "a closed volume leaves nothing in its caches";
    EXPECT_EQ(segmentMap.get_FreePageCount(), 1u);

    const std::vector<u8> got = test::RawBytes(cached);
    const std::vector<u8> want = test::RawBytes(plain);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(Slice(got, 0, 20), Slice(want, 0, 20));
    const u32 mapSize = cached->get_Header()->get_MapSize();
    EXPECT_GE(mapSize, 8u) << "the map grew many times";
    // The map size counts segments, here of 64 bytes: a size of 8 compares bytes 4096 to 4607.
    EXPECT_EQ(Slice(got, 4096, u64(mapSize) * 64), Slice(want, 4096, u64(mapSize) * 64));

    // Bytes past a file's end may differ: a cut page of the table is dropped unwritten. Within
    // the ends, the table and every file hold the same.
    smart_ptr<I_Volume> gotCopy = test::RamVolumeFrom(got);
    smart_ptr<I_Volume> wantCopy = test::RamVolumeFrom(want);
    // The copies are RAM volumes, which use no cache, so they show what really reached each file.
    gotCopy->Open();
    wantCopy->Open();
    EXPECT_TRUE(gotCopy->Diagnose(nullptr, 0));
    const std::vector<u8> table = test::ReadAll(&test::Imp(gotCopy).get_FilesTable());
    // A table within one page would never make the cache give up a page, and the test would lose
    // its point.
    EXPECT_GT(table.size(), kPageSize);
    EXPECT_EQ(table, test::ReadAll(&test::Imp(wantCopy).get_FilesTable()));
    for (const auto& [key, bytes] : cachedModel) ASSERT_EQ(test::ReadAll(test::OpenFile(gotCopy, key).get()), bytes);

    // Reopened through its caches, the volume reads the same files.
    cached->Open();
    for (const auto& [key, bytes] : cachedModel) ASSERT_EQ(test::ReadAll(test::OpenFile(cached, key).get()), bytes);
    EXPECT_TRUE(cached->Diagnose(nullptr, 0));
}

// Small caches in the engine's place for the span of a test.
class EngineCaches {
public:
    // `mSaved` copies the global pointers in the initializer list, before the body replaces them.
    EngineCaches()
        : mMain(256 * 1024, kPageSize, 1),
          mFilesTable(0, kPageSize, 2),
          mSegmentMap(0, kPageSize, 3),
          mSaved{gMainCache, gFilesTableCache, gSegmentMapCache} {
        gMainCache = &mMain;
        gFilesTableCache = &mFilesTable;
        gSegmentMapCache = &mSegmentMap;
    }
    // The body runs before the members are destroyed, so the globals never point at a dead cache.
    ~EngineCaches() {
        gMainCache = mSaved.files;
        gFilesTableCache = mSaved.filesTable;
        gSegmentMapCache = mSaved.segmentMap;
    }
    // The globals point into this very object, and a copy would restore them a second time.
    EngineCaches(const EngineCaches&) = delete;
    EngineCaches& operator=(const EngineCaches&) = delete;

    Cache mMain;
    Cache mFilesTable;
    Cache mSegmentMap;

private:
    VolumeCaches mSaved;
};

// Null means either that the file has no cached aspect or that its aspect has no cache.
Cache* CacheOf(I_File* file) {
    File_Aspect_Cached* aspect = GetCachedAspect(file);
    return aspect == nullptr ? nullptr : aspect->get_Cache();
}

TEST(VolumeFile, DiskVolumeKeepsItsFilesTableAndMapInTheirOwnCachesAndARamVolumeInNone) {
    // Must come before the volumes are created, and outlives them because they end with the inner
    // block.
    EngineCaches caches;
    const std::string path = testing::TempDir() + "own_caches_" + std::to_string(::getpid());
    {
        smart_ptr<I_Volume> disk = CreateVolume(i32(kStorageDisk), 0);
        disk->put_Location(CreateDiskLocation(path).get());
        disk->put_SegmentSize(64);
        disk->Create();
        smart_ptr<I_Volume> ram = CreateVolume(i32(kStorageRAM), 0);
        ram->put_SegmentSize(64);
        ram->Create();
        EXPECT_EQ(CacheOf(&test::Imp(disk).get_FilesTable()), &caches.mFilesTable);
        EXPECT_EQ(CacheOf(test::Imp(disk).get_Map().get_File()), &caches.mSegmentMap);
        // This handle is neither created nor opened, so key 1 is still free for Churn to make.
        EXPECT_EQ(CacheOf(disk->CreateEmbeddedFile(1).get()), &caches.mMain);
        EXPECT_EQ(CacheOf(&test::Imp(ram).get_FilesTable()), nullptr);
        EXPECT_EQ(CacheOf(test::Imp(ram).get_Map().get_File()), nullptr);
        EXPECT_EQ(CacheOf(ram->CreateEmbeddedFile(1).get()), nullptr);

        Model model;
        Churn(disk, model, 1500);
        disk->Close();
        disk->Open();
        for (const auto& [key, bytes] : model) ASSERT_EQ(test::ReadAll(test::OpenFile(disk, key).get()), bytes);
        EXPECT_TRUE(disk->Diagnose(nullptr, 0));
        disk->Close();
        disk->ThrowOut();
    }
    EXPECT_EQ(caches.mFilesTable.get_FreePageCount(), 1u);
    EXPECT_EQ(caches.mSegmentMap.get_FreePageCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, VolumeOwnCaches, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

}  // namespace
}  // namespace kor
