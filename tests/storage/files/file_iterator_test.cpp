/*
 * Checks reads, writes, page locks and flushes through the iterators that CreateFileIterator
 * makes, over a file with a cache aspect, one without a cache and one held in memory. Written
 * bytes may wait in the pages of the cache or, without a cache, in the iterator's own buffer, so
 * the tests call Flush before they look at the file; a file in memory is changed directly.
 * MemFile's read counter and write list show how often the file itself was touched. Where there is
 * a Cache, it is declared before the file and the iterator and so outlives both.
 */
#include "storage/file_iterator.h"

#include <gtest/gtest.h>

#include <random>

#include <unistd.h>

#include "kshared/io/disk_location.h"
#include "kshared/io/file_ram.h"
#include "kshared/io/file_win.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/logical_file.h"
#include "storage/support/mem_file.h"

namespace kor {
namespace {

using test::MemFile;

// Constructing the aspect attaches it to the file, which is why its pointer is not kept: the tests
// find it again with GetCachedAspect. It works on the caller's cache, which must outlive the
// returned file.
smart_ptr<MemFile> NewCachedFile(Cache& cache) {
    smart_ptr<MemFile> file(new MemFile);
    new File_Aspect_Cached(file.get(), &cache);
    return file;
}

TEST(CachedFileIterator, ReadsAndWritesAcrossAPageBoundary) {
    Cache cache(8 * kPageSize, kPageSize, 1);
    smart_ptr<MemFile> file = NewCachedFile(cache);
    smart_ptr<I_FileIterator> iterator = CreateFileIterator(file.get());
    const u8 ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // With pages of 4096 bytes, ten bytes from 4090 split into six at the end of page 0 and four
    // at the start of page 1: two dirty pages and a length of 4100.
    iterator->put_Pos(4090);
    EXPECT_EQ(iterator->Write(ten, 10), 10u);
    EXPECT_EQ(iterator->get_Pos(), 4100u);
    EXPECT_EQ(file->get_Length(), 4100u);
    File_Aspect_Cached* aspect = GetCachedAspect(file.get());
    EXPECT_EQ(aspect->get_DirtyPageCount(), 2u);
    // The valid count runs from the start of the page to the end of its data, so page 0 is full
    // although bytes 0 to 4089 were never written.
    EXPECT_EQ(cache.FindPage(aspect, 0)->valid, kPageSize);
    EXPECT_EQ(cache.FindPage(aspect, kPageSize)->valid, 4u);

    u8 back[16];
    iterator->put_Pos(4090);
    EXPECT_EQ(iterator->Read(back, 16), 16u);  // 6 bytes past the end read as zero
    EXPECT_TRUE(std::equal(ten, ten + 10, back));
    EXPECT_TRUE(std::all_of(back + 10, back + 16, [](u8 b) { return b == 0; }));
    // Having read beyond the end is not the same as standing at it: the flag is false here and
    // true once SeekToEnd has put the position at the length.
    EXPECT_TRUE(iterator->get_EOF() == false);
    iterator->SeekToEnd();
    EXPECT_TRUE(iterator->get_EOF());

    iterator->Flush();
    ASSERT_EQ(file->bytes.size(), 4100u);
    EXPECT_TRUE(std::equal(ten, ten + 10, file->bytes.begin() + 4090));
    // The two pages follow one another: they go out in one write.
    ASSERT_EQ(file->writes.size(), 1u);
    EXPECT_EQ(file->writes[0].count, 4100u);
}

TEST(CachedFileIterator, KeepsItsPageWhileThePositionStaysOnIt) {
    Cache cache(8 * kPageSize, kPageSize, 1);
    smart_ptr<MemFile> file = NewCachedFile(cache);
    file->bytes.assign(3 * kPageSize, 0);
    file->bytes[100] = 0xA1;
    file->bytes[kPageSize + 200] = 0xB2;
    smart_ptr<I_FileIterator> iterator = CreateFileIterator(file.get());
    u8 byte = 0;
    iterator->put_Pos(50);
    iterator->Read(&byte, 1);
    iterator->put_Pos(100);
    iterator->Read(&byte, 1);
    EXPECT_EQ(byte, 0xA1);
    iterator->put_Pos(kPageSize + 200);
    iterator->Read(&byte, 1);
    EXPECT_EQ(byte, 0xB2);
    // The last read left the position at kPageSize + 201, so this goes back to 100. Page 0 is
    // still in the cache and needs no third load.
    iterator->MoveBack(kPageSize + 101);
    iterator->Read(&byte, 1);
    EXPECT_EQ(byte, 0xA1);
    EXPECT_EQ(file->reads, 2u);  // one load for each page
}

TEST(CachedFileIterator, KeepsAtMostOnePageOfItsFileInTheOnePageModes) {
    Cache cache(8 * kPageSize, kPageSize, 1);
    smart_ptr<MemFile> file = NewCachedFile(cache);
    file->bytes.resize(10 * kPageSize);
    for (size_t i = 0; i < file->bytes.size(); ++i) file->bytes[i] = u8(i / 7);
    for (u32 mode : {kIterReadWriteOnePage, kIterReadOnlyOnePage}) {
        smart_ptr<I_FileIterator> iterator = CreateFileIterator(file.get(), mode);
        std::vector<u8> all(file->bytes.size());
        // Steps of 1000 bytes do not line up with the pages: the one from 4000 to 4999 needs two
        // of them, yet no more than one may be left when the read returns.
        for (size_t at = 0; at < all.size(); at += 1000) {
            const u32 count = u32(std::min<size_t>(1000, all.size() - at));
            iterator->Read(all.data() + at, count);
            EXPECT_LE(GetCachedAspect(file.get())->get_PageCount(), 1u);
        }
        EXPECT_EQ(all, file->bytes) << mode;
    }
}

TEST(CachedFileIterator, ModesDecideWhatItMayDo) {
    Cache cache(8 * kPageSize, kPageSize, 1);
    smart_ptr<MemFile> file = NewCachedFile(cache);
    struct Case {
        u32 mode;
        bool canRead;
        bool canWrite;
    };
    for (const Case& c : {Case{1, true, true}, Case{2, true, true}, Case{3, true, false}, Case{4, true, false},
                          Case{5, false, true}, Case{6, false, true}}) {
        smart_ptr<I_FileIterator> iterator = CreateFileIterator(file.get(), c.mode);
        ASSERT_TRUE(iterator) << c.mode;
        EXPECT_EQ(iterator->get_CanRead(), c.canRead) << c.mode;
        EXPECT_EQ(iterator->get_CanWrite(), c.canWrite) << c.mode;
        u8 byte = 0;
        if (!c.canRead) {
            EXPECT_THROW(iterator->Read(&byte, 1), xException) << c.mode;
        }
        if (!c.canWrite) {
            EXPECT_THROW(iterator->Write(&byte, 1), xException) << c.mode;
        }
    }
    // An unknown mode or a null file gives a null iterator, which callers have to test for, while
    // CreateLogicalFile throws on the same unknown mode.
    EXPECT_FALSE(CreateFileIterator(file.get(), 7));
    EXPECT_FALSE(CreateFileIterator(file.get(), 0));
    EXPECT_FALSE(CreateFileIterator(nullptr));
    EXPECT_THROW(CreateLogicalFile(file.get(), 7), xException);
}

// Reads straight from the file and not through the iterator, so the iterator must be flushed first
// or its buffered bytes are missing. An empty file is not read at all.
std::vector<u8> Contents(I_File& file) {
    std::vector<u8> bytes(file.get_Length());
    if (!bytes.empty()) file.Read(bytes.data(), 0, u32(bytes.size()));
    return bytes;
}

// Random reads and writes of every size through the page buffer of an uncached file, and
// flushes, against a vector; on a counting double and on a disk file.
TEST(UncachedFileIterator, AgreesWithAModel) {
    for (bool onDisk : {false, true}) {
        smart_ptr<I_File> file(new MemFile);
        if (onDisk) {
            file = smart_ptr<I_File>(new FileWin(
                CreateDiskLocation(testing::TempDir() + "uncached_model_" + std::to_string(::getpid())).get()));
            file->Create();
        }
        smart_ptr<I_FileIterator> iterator = CreateFileIterator(file.get());
        std::vector<u8> model;
        std::mt19937 random(5);
        auto below = [&](u32 n) { return u32(random() % n); };
        std::vector<u8> buffer;
        for (int step = 0; step < 5000; ++step) {
            const u32 op = below(100);
            const u64 position = below(30000);
            const u32 count = 1 + (below(4) == 0 ? below(10000) : below(64));
            iterator->put_Pos(position);
            if (op < 50) {
                buffer.resize(count);
                for (u8& b : buffer) b = u8(random());
                ASSERT_EQ(iterator->Write(buffer.data(), count), count);
                ASSERT_EQ(iterator->get_Pos(), position + count);
                // A write that starts beyond the end leaves a gap of zeros: if 100 bytes exist and
                // the write is at 500, bytes 100 to 499 must read as zero.
                if (model.size() < position + count) model.resize(position + count, 0);
                std::copy(buffer.begin(), buffer.end(), model.begin() + position);
            } else if (op < 95) {
                // The filler makes a byte that Read leaves untouched differ from the zero expected
                // beyond the end.
                buffer.assign(count, 0xEE);
                ASSERT_EQ(iterator->Read(buffer.data(), count), count);
                for (u32 i = 0; i < count; ++i) {
                    ASSERT_EQ(buffer[i], position + i < model.size() ? model[position + i] : 0) << "step " << step;
                }
                ASSERT_EQ(iterator->get_Pos(), position + count);
            } else {
                iterator->Flush();
                ASSERT_EQ(Contents(*file), model) << "step " << step;
            }
        }
        iterator->Flush();
        EXPECT_EQ(Contents(*file), model);
        if (onDisk) {
            iterator = nullptr;
            file->ThrowOut();
        }
    }
}

TEST(UncachedFileIterator, LocksThePageOfThePositionWithItsBytesLoaded) {
    smart_ptr<MemFile> file(new MemFile);
    file->bytes.assign(2 * kPageSize, 0x33);
    file->bytes[kPageSize + 5] = 0x44;
    smart_ptr<I_FileIterator> iterator = CreateFileIterator(file.get());
    iterator->put_Pos(kPageSize + 5);
    // The handle begins at the start of the page and not at the position, so its byte 5 is the one
    // at kPageSize + 5.
    PageHandle page = iterator->LockPage(kPageSize, false);
    ASSERT_EQ(page.get_Size(), kPageSize);
    EXPECT_EQ(page.get_Start()[5], 0x44);
    EXPECT_EQ(page.get_Start()[0], 0x33);
    page.get_Start()[6] = 0x55;
    iterator->UnlockPage();
    iterator->Flush();
    EXPECT_EQ(file->bytes[kPageSize + 6], 0x55);
    EXPECT_EQ(file->bytes[kPageSize + 5], 0x44);
}

TEST(RamFileIterator, LocksTheFilesOwnBytesUpToTheEndOfTheirChunk) {
    smart_ptr<File_RAM> file(new File_RAM);
    file->Create();
    smart_ptr<I_FileIterator> iterator = CreateFileIterator(file.get());
    const u8 data[4] = {1, 2, 3, 4};
    iterator->put_Pos(kPageSize + 10);
    iterator->Write(data, 4);
    iterator->put_Pos(kPageSize);
    PageHandle page = iterator->LockPage(kPageSize, false);
    ASSERT_EQ(page.get_Size(), kPageSize);
    EXPECT_EQ(page.get_Start()[11], 2);
    page.get_Start()[12] = 0x55;
    iterator->UnlockPage();
    u8 back[4];
    // No Flush is needed: the locked pointer led into the file's own memory. Index 12 of the page
    // is the third of the four bytes written from index 10.
    file->Read(back, kPageSize + 10, 4);
    EXPECT_EQ(back[2], 0x55);
    iterator->put_Pos(kPageSize + 4000);
    // From offset 4000 of the chunk 4096 - 4000 = 96 bytes are left, fewer than were asked for, so
    // callers must go by the size they get.
    EXPECT_EQ(iterator->LockPage(kPageSize, true).get_Size(), 96u);
}

}  // namespace
}  // namespace kor
