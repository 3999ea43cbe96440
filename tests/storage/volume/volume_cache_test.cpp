#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kor/encryptor.h"
#include "kshared/crypto/encryption_key.h"
#include "kshared/io/file_errors.h"
#include "kshared/io/file_ram.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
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

// A flush writes the files whose pages changed since the one before, a file that flushed
// itself in between too, and a file changed again after a flush comes back to the next.
TEST(VolumeFile, EachFlushWritesEveryFileChangedSinceTheLast) {
    Cache cache(64 * 1024, kPageSize, 1);
    smart_ptr<I_Volume> volume(new VolumeOnFile(0, new File_RAM(), &cache));
    volume->put_SegmentSize(256);
    volume->Create();
    std::vector<smart_ptr<I_File>> files;
    std::vector<smart_ptr<I_FileIterator>> iterators;  // writing through the cache
    std::vector<std::vector<u8>> contents(4, std::vector<u8>(3000));
    const auto write = [&](size_t which, u8 seed) {
        for (size_t i = 0; i < contents[which].size(); ++i) contents[which][i] = u8(seed + i * 13);
        iterators[which]->put_Pos(0);
        iterators[which]->Write(contents[which].data(), u32(contents[which].size()));
    };
    const auto expectStored = [&](const char* step) {
        smart_ptr<I_Volume> copy = test::RamVolumeFrom(test::RawBytes(volume));
        copy->Open();
        for (size_t which = 0; which < files.size(); ++which)
            EXPECT_EQ(test::ReadAll(test::OpenFile(copy, which + 1).get()), contents[which]) << step << " " << which;
    };
    for (u64 key = 1; key <= 4; ++key) {
        files.push_back(volume->CreateEmbeddedFile(key));
        files.back()->Create();
        iterators.push_back(CreateFileIterator(files.back().get()));
        write(key - 1, u8(key));
    }
    volume->Flush();
    expectStored("first");
    write(1, 50);
    files[1]->Flush();
    write(1, 60);
    write(3, 70);
    volume->Flush();
    expectStored("second");
    write(0, 80);
    volume->Flush();
    expectStored("third");
    iterators.clear();
    for (auto& file : files) file->Close();
}

// A file in memory that refuses every write and change of length while it is full, and counts
// the writes tried.
class FillingFile_Base : public File_RAM_Base {
public:
    bool full = false;
    u32 tried = 0;

protected:
    void DoPutLength(u64 length) override {
        Try();
        File_RAM_Base::DoPutLength(length);
    }
    u32 DoWrite(const void* buffer, u64 position, u32 count) override {
        Try();
        return File_RAM_Base::DoWrite(buffer, position, count);
    }

private:
    void Try() {
        ++tried;
        if (full) throw xOSFileError(err::kFileIoFailed, String("volume"), String("No space left on device"));
    }
};
using FillingFile = Unknown_Over<FillingFile_Base, I_File, I_Storage, I_AspectHost>;

// An iterator that goes writes nothing, even over pages it changed: they wait in the cache for
// the volume's flush, which tells the caller of a full disk and, once there is room, stores them.
TEST(VolumeFile, AnIteratorThatGoesLeavesItsPagesToAFlushThatCanFail) {
    Cache cache(64 * 1024, kPageSize, 1);
    auto* disk = new FillingFile();
    smart_ptr<I_Volume> volume(new VolumeOnFile(0, disk, &cache));
    volume->put_SegmentSize(256);
    volume->Create();
    Held files;
    const std::vector<u8> data = WriteThroughCache(volume, files);
    disk->full = true;
    const u32 tried = disk->tried;
    files.iterators.clear();
    EXPECT_EQ(disk->tried, tried);
    EXPECT_THROW(volume->Flush(), xException);
    disk->full = false;
    volume->Flush();
    EXPECT_EQ(StoredBytes(volume), data);
    for (auto& file : files.files) file->Close();
}

}  // namespace
}  // namespace kor

namespace kor {
namespace {

// The ciphers of one key, as the owner of a file gives them.
void GiveCiphers(I_File* file, const char* key) {
    smart_ptr<EncryptionKey> secret(new EncryptionKey(key, u32(std::strlen(key))));
    auto* embedded = dynamic_cast<I_File_Embedded*>(file);
    ASSERT_NE(embedded, nullptr);
    embedded->SetEncryptor(CreateEncryptor(kEncryptorBlowfish, secret.get(), I_Encryptor::kEncrypt).get(),
                           I_Encryptor::kEncrypt);
    embedded->SetEncryptor(CreateEncryptor(kEncryptorBlowfish, secret.get(), I_Encryptor::kDecrypt).get(),
                           I_Encryptor::kDecrypt);
}

TEST(VolumeFile, KeepsNoPlainTextOfAnEncryptedFileAndReadsItBackWithItsKey) {
    Cache cache(64 * 1024, kPageSize, 1);
    smart_ptr<I_Volume> volume(new VolumeOnFile(0, new File_RAM(), &cache));
    volume->put_SegmentSize(256);
    volume->Create();
    const std::string secret = "the quick brown fox jumps over the lazy dog, again and again";
    std::vector<u8> data;
    while (data.size() < 9000) data.insert(data.end(), secret.begin(), secret.end());
    {
        smart_ptr<I_File> file = volume->CreateEmbeddedFile(1);
        GiveCiphers(file.get(), "right key");
        file->Create();
        smart_ptr<I_FileIterator> iterator = CreateFileIterator(file.get());
        iterator->Write(data.data(), u32(data.size()));
    }
    volume->Close();

    const std::vector<u8> raw = test::RawBytes(volume);
    EXPECT_EQ(std::search(raw.begin(), raw.end(), secret.begin(), secret.begin() + 16), raw.end());

    // The pages are deciphered as the cache loads them, so the copy reads through one too.
    smart_ptr<I_Volume> copy(new VolumeOnFile(0, new File_RAM(), &cache));
    I_File* stored = test::Imp(copy).get_OSFile();
    stored->Create();
    stored->Write(raw.data(), 0, u32(raw.size()));
    stored->Close();
    copy->Open();
    smart_ptr<I_File> file = copy->CreateEmbeddedFile(1);
    GiveCiphers(file.get(), "right key");
    file->Open();
    std::vector<u8> back(data.size());
    smart_ptr<I_FileIterator> iterator = CreateFileIterator(file.get());
    iterator->Read(back.data(), u32(back.size()));
    EXPECT_EQ(back, data);
}

}  // namespace
}  // namespace kor

namespace kor {
namespace {

TEST(VolumeFile, ClosingTheExtraVolumeFreesItsFilesPagesSoNoLaterEvictionWritesThem) {
    Cache cache(kPageSize, kPageSize, 1);
    smart_ptr<I_Volume> extra(new VolumeOnFile(VolumeOnFile::kExtraVolumeNumber, new File_RAM(), &cache));
    extra->put_SegmentSize(256);
    extra->Create();
    Held held;
    WriteThroughCache(extra, held);
    extra->Close();
    EXPECT_EQ(GetCachedAspect(held.files[0].get())->get_PageCount(), 0u);
    EXPECT_EQ(cache.get_FreePageCount(), cache.get_PageCount());

    smart_ptr<I_Volume> other(new VolumeOnFile(0, new File_RAM(), &cache));
    other->put_SegmentSize(256);
    other->Create();
    WriteThroughCache(other, held);
    other->Flush();
    EXPECT_EQ(StoredBytes(other).size(), 5000u);
    held.iterators.clear();
    for (auto& file : held.files) file->Close();
}

// Segments freed at the end of a cached volume are cut at its next flush; compaction must not
// fill a hole with one of them and leave the hole's used neighbour behind.
TEST(VolumeFile, CompactionAfterFreeingAtTheEndLeavesNoHole) {
    Cache main(64 * 1024, kPageSize, 1);
    Cache filesTable(0, kPageSize, 2);
    Cache segmentMap(0, kPageSize, 3);
    smart_ptr<I_Volume> volume(new VolumeOnFile(0, new File_RAM(), VolumeCaches{&main, &filesTable, &segmentMap}));
    volume->put_SegmentSize(256);
    volume->Create();
    std::vector<smart_ptr<I_File>> files;
    for (u64 key = 1; key <= 4; ++key) {
        smart_ptr<I_File> file = volume->CreateEmbeddedFile(key);
        file->Create();
        const std::vector<u8> data(3 * 256, u8(key));
        file->Write(data.data(), 0, u32(data.size()));
        files.push_back(file);
    }
    // Map, files table and four files of three segments each.
    ASSERT_EQ(volume->get_SegmentCount(), 14u);
    files[1]->ThrowOut();  // segments 6 .. 8, inside
    files[3]->ThrowOut();  // segments 12 .. 14, at the end
    volume->Compact();
    EXPECT_EQ(volume->get_SegmentCount(), 8u);
    EXPECT_TRUE(volume->Diagnose(nullptr, 0));
    volume->Close();
    volume->Open();
    EXPECT_EQ(volume->get_SegmentCount(), 8u);
    for (u64 key : {1, 3})
        EXPECT_EQ(test::ReadAll(test::OpenFile(volume, key).get()), std::vector<u8>(3 * 256, u8(key)));
    EXPECT_TRUE(volume->Diagnose(nullptr, 0));
}

}  // namespace
}  // namespace kor
