#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage/cache.h"
#include "storage/file_iterator.h"
#include "storage/volume/volume_support.h"
#include "support/doubles/snapshot_file.h"

namespace kor {
namespace {

constexpr u64 kKey = 7;
constexpr u32 kSegmentSize = 256;
constexpr u32 kCountSize = 4;

// The stored file: a u32 count of the bytes that follow it, then byte i = i * 3 + 1.
void WriteCounted(const smart_ptr<I_FileIterator>& iterator, u32 from, u32 to) {
    std::vector<u8> bytes;
    for (u32 i = from; i < to; ++i) bytes.push_back(u8(i * 3 + 1));
    iterator->put_Pos(kCountSize + from);
    if (!bytes.empty()) iterator->Write(bytes.data(), u32(bytes.size()));
    iterator->put_Pos(0);
    iterator->Write(&to, kCountSize);
}

// The count that the file holds in `bytes`, a volume image, once it is checked against the
// file's length and its bytes.
u32 StoredCount(const std::vector<u8>& bytes) {
    smart_ptr<I_Volume> volume = test::RamVolumeFrom(bytes);
    volume->Open();
    const std::vector<u8> stored = test::ReadAll(test::OpenFile(volume, kKey).get());
    EXPECT_GE(stored.size(), kCountSize);
    if (stored.size() < kCountSize) return 0;
    u32 count = 0;
    std::memcpy(&count, stored.data(), kCountSize);
    EXPECT_LE(kCountSize + u64(count), stored.size()) << "the file is shorter than its count";
    for (u32 i = 0; i < count && kCountSize + i < stored.size(); ++i)
        if (stored[kCountSize + i] != u8(i * 3 + 1)) {
            ADD_FAILURE() << "byte " << i << " of " << count << " is lost";
            break;
        }
    return count;
}

// What another file does between the change and the flush.
enum class Then {
    kNothing,
    kNewFile,     // one is made, which stores the files table
    kOtherGrows,  // one made before grows by a length change into new segments
};

struct Resize {
    const char* name;
    u32 before;
    u32 after;
    Then then;
};

class VolumeWriteOrder : public testing::TestWithParam<Resize> {};

// A flush writes a file's pages, the files table, the map and the header one after another.
// Stopped after any of those writes, the volume still opens, and the file holds the bytes of
// one of its two counts, the old or the new, in a length that covers them.
TEST_P(VolumeWriteOrder, EveryWriteOfAFlushLeavesTheFileWholeBeforeOrAfterTheChange) {
    const Resize resize = GetParam();
    Cache files(64 * 1024, kPageSize, 1), table(16 * 1024, kPageSize, 2), map(16 * 1024, kPageSize, 3);
    auto* osFile = new test::SnapshotFile();
    smart_ptr<I_Volume> volume(new VolumeOnFile(1, osFile, VolumeCaches{&files, &table, &map}));
    volume->put_SegmentSize(kSegmentSize);
    volume->Create();
    {
        smart_ptr<I_File> file = volume->CreateEmbeddedFile(kKey);
        file->Create();
        smart_ptr<I_File> other = volume->CreateEmbeddedFile(kKey + 1);
        if (resize.then == Then::kOtherGrows) other->Create();
        smart_ptr<I_FileIterator> iterator = CreateFileIterator(file.get());
        WriteCounted(iterator, 0, resize.before);
        iterator->Flush();
        volume->Flush();

        osFile->recording = true;
        if (resize.after > resize.before) {
            WriteCounted(iterator, resize.before, resize.after);
        } else {
            WriteCounted(iterator, resize.after, resize.after);
            file->put_Length(kCountSize + resize.after);
        }
        if (resize.then == Then::kNewFile) other->Create();
        if (resize.then == Then::kOtherGrows) other->put_Length(3 * kSegmentSize);
        iterator->Flush();
        volume->Flush();
        osFile->recording = false;
        iterator = nullptr;
        file->Close();
        if (resize.then != Then::kNothing) other->Close();
    }
    volume->Close();

    ASSERT_FALSE(osFile->snapshots.empty());
    for (size_t n = 0; n < osFile->snapshots.size(); ++n) {
        SCOPED_TRACE("stopped after write " + std::to_string(n + 1) + " of " +
                     std::to_string(osFile->snapshots.size()));
        const u32 count = StoredCount(osFile->snapshots[n]);
        EXPECT_TRUE(count == resize.before || count == resize.after) << count;
    }
    EXPECT_EQ(StoredCount(osFile->snapshots.back()), resize.after);
}

// Each open file's record as the volume believes the disk holds it is the one in the files
// table on the disk, whichever files changed since the table was last stored: growing in
// their segments, growing into new ones, shrinking, or made anew.
TEST(VolumeStoredRecords, OfEveryOpenFileAreTheOnesOnTheDisk) {
    constexpr u32 kSegment = 4096;  // the files table stays in its first segment
    Cache files(256 * 1024, kPageSize, 1), table(16 * 1024, kPageSize, 2), map(16 * 1024, kPageSize, 3);
    auto* osFile = new test::SnapshotFile();
    smart_ptr<I_Volume> volume(new VolumeOnFile(1, osFile, VolumeCaches{&files, &table, &map}));
    volume->put_SegmentSize(kSegment);
    volume->Create();
    std::vector<smart_ptr<I_File>> opened;
    const auto make = [&](u64 key) {
        opened.push_back(volume->CreateEmbeddedFile(key));
        opened.back()->Create();
    };
    const auto checkAgainstDisk = [&](u32 step) {
        std::vector<u8> disk(osFile->get_Length());
        osFile->Read(disk.data(), 0, u32(disk.size()));
        const u32 tableSegment = test::Imp(volume).get_HeaderImp().get_FilesTableSegment();
        const u64 tableStart = VolumeOnFile::kHeaderAreaSize + u64(tableSegment - 1) * kSegment;
        for (const smart_ptr<I_File>& file : opened) {
            auto* embedded = dynamic_cast<I_File_Embedded*>(file.get());
            const u32 index = embedded->get_RecordIndex();
            ASSERT_LT((index + 1) * FileRecord::kSize, kSegment);
            const FileRecord onDisk = FileRecord::Decode(disk.data() + tableStart + index * FileRecord::kSize, false);
            EXPECT_EQ(onDisk, *embedded->get_StoredRecord()) << "file " << embedded->get_Key() << ", step " << step;
        }
    };
    for (u64 key = 1; key <= 6; ++key) make(key);
    volume->Flush();
    std::vector<u8> bytes(3 * kSegment, 0x5A);
    u32 seed = 7;
    for (u32 step = 1; step <= 120; ++step) {
        seed = seed * 1103515245 + 12345;
        I_File* file = opened[(seed >> 8) % opened.size()].get();
        const u64 length = file->get_Length();
        switch ((seed >> 16) % 4) {
            case 0:  // within its segments or into a new one
                file->Write(bytes.data(), length, u32(1 + (seed >> 4) % (2 * kSegment)));
                break;
            case 1:
                file->put_Length(length / 2);
                break;
            case 2:
                make(100 + step);
                checkAgainstDisk(step);
                break;
            default:
                if (step % 20 == 0) volume->Flush();
                break;
        }
    }
    make(1000);
    checkAgainstDisk(1000);
    for (const smart_ptr<I_File>& file : opened) file->Close();
    volume->Close();
}

INSTANTIATE_TEST_SUITE_P(Files, VolumeWriteOrder,
                         testing::Values(Resize{"GrowsInItsSegment", 20, 100, Then::kNothing},
                                         Resize{"GrowsIntoNewSegments", 20, 700, Then::kNothing},
                                         Resize{"ShrinksInItsSegment", 100, 20, Then::kNothing},
                                         Resize{"ShrinksOutOfSegments", 700, 20, Then::kNothing},
                                         Resize{"GrowsBeforeAFileIsMade", 20, 700, Then::kNewFile},
                                         Resize{"ShrinksBeforeAFileIsMade", 700, 20, Then::kNewFile},
                                         Resize{"ShrinksBeforeAnotherFileGrows", 700, 20, Then::kOtherGrows}),
                         [](const testing::TestParamInfo<Resize>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kor
