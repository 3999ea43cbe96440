#include <gtest/gtest.h>

#include <vector>

#include "kshared/io/file_ram.h"
#include "storage/cache.h"
#include "storage/file_iterator.h"
#include "storage/volume/volume_support.h"

namespace kor {
namespace {

struct Held {
    std::vector<smart_ptr<I_File>> files;
    std::vector<smart_ptr<I_FileIterator>> iterators;  // an iterator that goes flushes its file
};

// Pages written through the cache and never flushed by their file.
std::vector<u8> WriteThroughCache(const smart_ptr<I_Volume>& volume, Held& keep) {
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(1);
    file->Create();
    std::vector<u8> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = u8(i * 7 + 1);
    smart_ptr<I_FileIterator> iterator = CreateFileIterator(file.get());
    iterator->Write(data.data(), u32(data.size()));
    keep.files.push_back(file);
    keep.iterators.push_back(iterator);
    return data;
}

std::vector<u8> StoredBytes(const smart_ptr<I_Volume>& volume) {
    smart_ptr<I_Volume> copy = test::RamVolumeFrom(test::RawBytes(volume));
    copy->Open();
    return test::ReadAll(test::OpenFile(copy, 1).get());
}

TEST(VolumeFile, FlushAndCloseWriteTheCachedPagesOfOpenFilesExceptInTheExtraVolume) {
    Cache cache(64 * 1024, kPageSize, 1);
    for (u16 number : {0, 4}) {
        SCOPED_TRACE(number);
        smart_ptr<I_Volume> flushed(new VolumeOnFile(number, new File_RAM(), &cache));
        flushed->put_SegmentSize(256);
        flushed->Create();
        Held files;
        const std::vector<u8> data = WriteThroughCache(flushed, files);
        flushed->Flush();
        EXPECT_EQ(StoredBytes(flushed), data);

        smart_ptr<I_Volume> closed(new VolumeOnFile(number, new File_RAM(), &cache));
        closed->put_SegmentSize(256);
        closed->Create();
        const std::vector<u8> written = WriteThroughCache(closed, files);
        closed->Close();
        const std::vector<u8> stored = StoredBytes(closed);
        if (number == VolumeOnFile::kExtraVolumeNumber) {
            EXPECT_EQ(stored, std::vector<u8>(stored.size(), 0));
        } else {
            EXPECT_EQ(stored, written);
        }
        files.iterators.clear();
        for (auto& file : files.files) file->Close();
    }
}

}  // namespace
}  // namespace kor
