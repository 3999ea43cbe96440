#include <gtest/gtest.h>

#include <vector>

#include "kshared/io/file_ram.h"
#include "storage/cache.h"
#include "storage/file_iterator.h"
#include "storage/volume/volume_support.h"
#include "support/doubles/snapshot_file.h"

namespace kor {
namespace {

// Files of a cached volume that grow by small appends, as the columns of a table do while
// records are added, set beside the bytes each should hold.
struct Appends {
    explicit Appends(u64 segmentSize) : cache(64 * 1024, kPageSize, 1) {
        volume = new VolumeOnFile(0, new File_RAM(), &cache);
        volume->put_SegmentSize(u32(segmentSize));
        volume->Create();
    }

    // Appends `records` slots of `width` bytes to file `key`, interleaved with every other file
    // appended in the same call.
    void Append(const std::vector<u64>& keys, u32 width, u32 records) {
        for (u64 key : keys) {
            if (files.size() <= key) {
                files.resize(key + 1);
                iterators.resize(key + 1);
                model.resize(key + 1);
            }
            if (!files[key]) {
                files[key] = volume->CreateEmbeddedFile(key);
                files[key]->Create();
                iterators[key] = CreateFileIterator(files[key].get());
            }
        }
        for (u32 r = 0; r < records; ++r) {
            for (u64 key : keys) {
                std::vector<u8> slot(width);
                for (u32 b = 0; b < width; ++b) slot[b] = u8(key * 31 + model[key].size() + b);
                iterators[key]->SeekToEnd();
                iterators[key]->Write(slot.data(), width);
                model[key].insert(model[key].end(), slot.begin(), slot.end());
            }
        }
    }

    // Lets go of the file's iterator and object, as a table does when it closes.
    void Release(u64 key) {
        iterators[key] = nullptr;
        files[key] = nullptr;
    }

    // What a fresh volume over the same bytes reads for the key.
    std::vector<u8> Stored(u64 key) const {
        smart_ptr<I_Volume> copy = test::RamVolumeFrom(test::RawBytes(volume));
        copy->Open();
        return test::ReadAll(test::OpenFile(copy, key).get());
    }

    Cache cache;
    smart_ptr<I_Volume> volume;
    std::vector<smart_ptr<I_File>> files;
    std::vector<smart_ptr<I_FileIterator>> iterators;
    std::vector<std::vector<u8>> model;
};

TEST(VolumeGrowth, AppendedFilesAreWholeAfterAFlushWithinAndAcrossSegments) {
    struct Case {
        u64 segmentSize;
        u32 width;
        u32 records;
    };
    // One slot short of a segment, exactly a segment, and many segments and pages.
    const Case cases[] = {{256, 4, 63}, {256, 8, 32}, {1024, 4, 3000}, {256, 1, 9000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.segmentSize << " " << c.width << " " << c.records);
        Appends appends(c.segmentSize);
        appends.Append({1, 2, 3}, c.width, c.records);
        appends.volume->Flush();
        for (u64 key : {1, 2, 3}) {
            EXPECT_EQ(appends.files[key]->get_Length(), u64(c.width) * c.records);
            EXPECT_EQ(appends.Stored(key), appends.model[key]);
        }
    }
}

TEST(VolumeGrowth, AFileCutWhileItsGrowthWaitsGrowsAgainWithinTheSegmentsItKeeps) {
    Appends appends(256);
    appends.Append({1, 2}, 4, 300);
    // The cut frees segments while the length of the growth is not yet stored; the appends
    // after it must allocate again instead of growing into the segments given back.
    appends.iterators[1]->Truncate(40);
    appends.files[1]->put_Length(40, true);
    appends.model[1].resize(40);
    appends.Append({1, 2}, 4, 200);
    appends.volume->Flush();
    EXPECT_EQ(appends.Stored(1), appends.model[1]);
    EXPECT_EQ(appends.Stored(2), appends.model[2]);
    // Growth after a flush waits again, and closing stores it as a flush would.
    appends.Append({1, 2}, 4, 100);
    appends.iterators.clear();
    appends.files.clear();
    appends.volume->Close();
    EXPECT_EQ(appends.Stored(1), appends.model[1]);
    EXPECT_EQ(appends.Stored(2), appends.model[2]);
    EXPECT_EQ(appends.model[1].size(), 40u + 4 * 300);
}

TEST(VolumeGrowth, EveryReaderOfTheFilesTableSeesTheLengthsOfOpenFiles) {
    Appends appends(256);
    appends.Append({1, 2}, 4, 10);
    // The length of a file asked by key, through an object that does not hold it open.
    smart_ptr<I_File> other = appends.volume->CreateEmbeddedFile(1);
    EXPECT_EQ(other->get_Length(), 40u);
    // A file released before any flush keeps its length when it is opened again.
    appends.Release(2);
    smart_ptr<I_File> reopened = test::OpenFile(appends.volume, 2);
    EXPECT_EQ(test::ReadAll(reopened.get()), appends.model[2]);
    // Closing the volume writes what a flush writes.
    reopened = nullptr;
    other = nullptr;
    appends.iterators.clear();
    appends.volume->Close();
    EXPECT_EQ(appends.Stored(1), appends.model[1]);
    EXPECT_EQ(appends.Stored(2), appends.model[2]);
}

TEST(VolumeGrowth, AFileThrownOutWithUnwrittenGrowthLeavesItsRecordToTheNextFile) {
    Appends appends(256);
    appends.Append({1, 2}, 4, 20);
    // Closing writes the pages back, but flushes nothing: the growth is still unwritten.
    appends.files[1]->Close();
    appends.files[1]->ThrowOut();
    appends.iterators[1] = nullptr;
    // The new file takes the freed record; the growth of the old one must not land there.
    appends.Append({3}, 2, 5);
    appends.volume->Flush();
    EXPECT_EQ(appends.Stored(3), appends.model[3]);
    EXPECT_EQ(appends.Stored(2), appends.model[2]);
    smart_ptr<I_Volume> copy = test::RamVolumeFrom(test::RawBytes(appends.volume));
    copy->Open();
    EXPECT_FALSE(copy->CreateEmbeddedFile(1)->get_Exists());
}

// A file made on a segment from past the volume's end grows into it writing nothing, since
// those bytes read as zero; one made on a segment another file gave up still reads zeros
// where it grows, whatever that file left there.
TEST(VolumeGrowth, ANewFileGrowsIntoAFreshSegmentWithoutWritesAndIntoAReusedOneAsZeros) {
    constexpr u32 kSegment = 4096;
    auto* osFile = new test::SnapshotFile();
    smart_ptr<I_Volume> volume(new VolumeOnFile(0, osFile, static_cast<Cache*>(nullptr)));
    volume->put_SegmentSize(kSegment);
    volume->Create();

    smart_ptr<I_File> left = volume->CreateEmbeddedFile(2);
    left->Create();
    const std::vector<u8> old(kSegment, 0x5A);
    left->Write(old.data(), 0, kSegment);
    smart_ptr<I_File> fresh = volume->CreateEmbeddedFile(1);
    fresh->Create();
    osFile->recording = true;
    fresh->put_Length(kSegment);
    osFile->recording = false;
    EXPECT_EQ(osFile->snapshots.size(), 0u) << "zeros were written into a fresh segment";
    EXPECT_EQ(test::ReadAll(fresh.get()), std::vector<u8>(kSegment, 0));

    left->Close();
    left->ThrowOut();
    volume->Flush();
    smart_ptr<I_File> reused = volume->CreateEmbeddedFile(3);
    reused->Create();
    reused->put_Length(kSegment);
    EXPECT_EQ(test::ReadAll(reused.get()), std::vector<u8>(kSegment, 0));
    // The map, the files table, and one segment for each of the two files.
    EXPECT_EQ(test::Imp(volume).get_SegmentCount(), 4u) << "the freed segment was not reused";
}

}  // namespace
}  // namespace kor
