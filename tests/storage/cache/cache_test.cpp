/*
 * Drives a page cache through files attached to it and compares the bytes a caller sees, the bytes
 * in the file beneath, and the counts of pages, reads and writes. Data written through a logical
 * file stays in cached pages until an eviction, a flush or a release takes it to the file. A test
 * that looks at the file's own bytes therefore flushes or releases first, and one that needs a
 * real read releases the pages, since a cached page would answer instead. The cache is declared
 * before the files that use it, so it is destroyed after them.
 */
#include "storage/cache.h"

#include <gtest/gtest.h>

#include <random>

#include <unistd.h>

#include "kor/encryptor.h"
#include "kshared/io/disk_location.h"
#include "kshared/io/file_ram.h"
#include "kshared/io/file_win.h"
#include "storage/byte_swap_aspect.h"
#include "storage/file_aspect_cached.h"
#include "storage/logical_file.h"
#include "storage/support/mem_file.h"

namespace kor {
namespace {

using test::MemFile;

// A file on a cache, read and written through a logical file.
struct CachedFile {
    // The aspect ties the file to the cache, which must outlive this object. No pointer to the
    // aspect is kept here; aspect() looks it up through the file.
    CachedFile(Cache& cache, bool swapped = false) : file(new MemFile(swapped)) {
        new File_Aspect_Cached(file.get(), &cache);
        logical = CreateLogicalFile(file.get());
    }
    File_Aspect_Cached* aspect() const { return GetCachedAspect(file.get()); }

    smart_ptr<MemFile> file;
    smart_ptr<I_LogicalFile> logical;
};

// The term i / 4096 makes pages differ. Without it 7 * 4096 = 28672 is a multiple of 256, so each
// page would repeat the one before, and a page loaded from the wrong position would go unnoticed.
// With seed 3, byte 0 is 3 and byte 4096 is 4.
std::vector<u8> Pattern(size_t size, u8 seed) {
    std::vector<u8> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = u8(seed + i * 7 + i / 4096);
    return bytes;
}

TEST(Cache, HoldsOnePageMoreThanTheWholePagesOfItsSize) {
    struct Case {
        u32 size;
        u32 pages;
    };
    // The count is size / 4096 + 1: 65536 gives 16 + 1 = 17, while 4095 and 0 both give 1, so even
    // a cache of size 0 has a page to work with.
    for (const Case& c : {Case{1 << 20, 257}, Case{65536, 17}, Case{0x560000, 1377}, Case{4095, 1}, Case{0, 1}}) {
        Cache cache(c.size, kPageSize, 1);
        EXPECT_EQ(cache.get_PageCount(), c.pages) << c.size;
        EXPECT_EQ(cache.get_FreePageCount(), c.pages) << c.size;
        EXPECT_EQ(cache.get_TotalSize(), c.pages * kPageSize) << c.size;
    }
    EXPECT_EQ(Cache(1 << 20, kPageSize, 1).get_TotalSize(), 1052672u);
    // The largest sizes get as many pages as a 32-bit total size can count, not a total of 0.
    for (const u32 size : {0xFFFFE000u, 0xFFFFEFFFu, 0xFFFFF000u, 0xFFFFFFFFu})
        EXPECT_EQ(Cache::PageCountFor(size), 0xFFFFFFFFu / kPageSize) << size;
    EXPECT_EQ(Cache::PageCountFor(0xFFFFDFFFu), 0xFFFFFFFFu / kPageSize - 1);
}

enum class FileKind { kDouble, kRam, kDisk, kEncrypted };

// A Blowfish pair for an encrypted file.
void Encrypt(MemFile& file) {
    // Both directions share one key. Only the ciphers are set: bytes already in the file are not
    // converted, so the tests encrypt a file while it is empty or recode it through the cache.
    smart_ptr<EncryptionKey> key(new EncryptionKey("page key", 8));
    file.encryptor = CreateEncryptor(kEncryptorBlowfish, key.get(), I_Encryptor::kEncrypt);
    file.decryptor = CreateEncryptor(kEncryptorBlowfish, key.get(), I_Encryptor::kDecrypt);
}

// A new, created file of the kind; disk files go to the test's temporary folder.
smart_ptr<I_File> NewFile(FileKind kind, int number) {
    smart_ptr<I_File> file;
    switch (kind) {
        case FileKind::kDouble:
            file = smart_ptr<I_File>(new MemFile);
            break;
        case FileKind::kEncrypted: {
            auto* encrypted = new MemFile;
            Encrypt(*encrypted);
            file = smart_ptr<I_File>(encrypted);
            break;
        }
        case FileKind::kRam:
            file = smart_ptr<I_File>(new File_RAM);
            break;
        case FileKind::kDisk: {
            // The process id keeps test runs side by side apart, and the number keeps the three
            // files of one round apart. The same paths come up again in the round with the other
            // cache size.
            const std::string path =
                testing::TempDir() + "cache_model_" + std::to_string(::getpid()) + "_" + std::to_string(number);
            file = smart_ptr<I_File>(new FileWin(CreateDiskLocation(path).get()));
            break;
        }
    }
    file->Create();
    return file;
}

// Reads the file directly and not through its logical file, so changes that are still only in
// cached pages do not show. An empty file is not read, as an empty vector may have no buffer to
// pass.
std::vector<u8> Contents(I_File& file) {
    std::vector<u8> bytes(file.get_Length());
    if (!bytes.empty()) file.Read(bytes.data(), 0, u32(bytes.size()));
    return bytes;
}

// Random reads, writes, cuts and regrowths of three files through a cache of seven pages, in
// which every touch moves a page to the head, and of 81 pages, in which a page that came there
// lately stays in place, against a vector for each file, for files in memory and on disk and
// for encrypted files. An encrypted file is padded to whole 8-byte blocks when its last page
// is written.
TEST(Cache, AgreesWithAModelWhenSeveralFilesShareASmallCache) {
    for (const u32 pages : {6u, 80u})
        for (FileKind kind : {FileKind::kDouble, FileKind::kRam, FileKind::kDisk, FileKind::kEncrypted}) {
            SCOPED_TRACE(std::to_string(pages) + " pages, kind " + std::to_string(int(kind)));
            const bool encrypted = kind == FileKind::kEncrypted;
            // Each file spans about as many pages as the cache holds in all.
            const u32 span = pages * 10000;
            // With 6, writes start within 60000 bytes, which is 15 pages a file against 7 in the
            // cache. With 80 it is 196 pages against 81. Three files compete for them, so pages
            // are evicted all through the run.
            Cache cache(pages * kPageSize, kPageSize, 1);
            std::vector<smart_ptr<I_File>> files;
            std::vector<smart_ptr<I_LogicalFile>> logicals;
            for (int i = 0; i < 3; ++i) {
                files.push_back(NewFile(kind, i));
                new File_Aspect_Cached(files.back().get(), &cache);
                logicals.push_back(CreateLogicalFile(files.back().get()));
            }
            std::vector<std::vector<u8>> models(3);
            // The seed is fixed and this generator's sequence is set by the standard, so the step
            // named in a failure comes up again in the next run.
            std::mt19937 random(17);
            auto below = [&](u32 n) { return u32(random() % n); };
            std::vector<u8> buffer;
            for (int step = 0; step < 6000; ++step) {
                const u32 f = below(3);
                I_LogicalFile& logical = *logicals[f];
                std::vector<u8>& model = models[f];
                const u32 op = below(100);
                // Of 100 draws, 45 write, 45 read, 6 set the length and 4 flush. The small
                // transfers of up to 16 bytes mostly stay within one page, while those of up to
                // 9000 bytes can touch four.
                if (op < 45) {
                    const u64 position = below(span);
                    const u32 count = 1 + below(op < 20 ? 16 : 9000);
                    buffer.resize(count);
                    for (u8& b : buffer) b = u8(random());
                    logical.Write(buffer.data(), position, count);
                    // A write may begin past the end. The gap it leaves must read as zeros, which
                    // the model gets from this resize.
                    if (model.size() < position + count) model.resize(position + count, 0);
                    std::copy(buffer.begin(), buffer.end(), model.begin() + position);
                } else if (op < 90) {
                    const u64 position = below(span + 4000);
                    const u32 count = 1 + below(op < 60 ? 16 : 9000);
                    // The buffer starts as 0xEE so that zeros expected past the end must have been
                    // stored by the read. Reads there still report the full count.
                    buffer.assign(count, 0xEE);
                    ASSERT_EQ(logical.Read(buffer.data(), position, count), count);
                    for (u32 i = 0; i < count; ++i) {
                        const u8 expected = position + i < model.size() ? model[position + i] : 0;
                        ASSERT_EQ(buffer[i], expected) << "step " << step << " file " << f << " at " << position + i;
                    }
                } else if (op < 96) {
                    const u64 length = below(span + 4000);
                    // The new length may lie below or above the old one, so this cuts or grows.
                    // Bytes gained must be zero even where the file held data before an earlier
                    // cut.
                    logical.put_Length(length, true);
                    model.resize(length, 0);
                } else {
                    logical.Flush();
                    if (!encrypted) {
                        ASSERT_EQ(Contents(*files[f]), model) << "step " << step;
                    }
                }
                if (encrypted) {
                    // The length may include the padding of the last block or not, depending on
                    // whether that page has been written yet. For 100 bytes of data both 100 and
                    // 104 are right, and values between them pass too.
                    ASSERT_GE(logical.get_Length(), model.size());
                    ASSERT_LE(logical.get_Length(), (model.size() + 7) / 8 * 8);
                } else {
                    ASSERT_EQ(logical.get_Length(), model.size());
                }
            }
            for (u32 f = 0; f < 3; ++f) {
                // The release writes changed pages back and empties the cache for this file, so
                // the reads after reopening take their bytes from the file and not from pages left
                // over.
                query_interface<I_AspectHost>(files[f])->SendMessageToAll(kMessageReleasePages, nullptr);
                EXPECT_EQ(GetCachedAspect(files[f].get())->get_PageCount(), 0u);
                logicals[f]->Close();
                files[f]->Open();
                std::vector<u8> back(files[f]->get_Length());
                logicals[f]->Read(back.data(), 0, u32(back.size()));
                std::vector<u8> expected = models[f];
                // The length read back from an encrypted file includes its padding, which must
                // decrypt to zeros, so the model is lengthened with zeros to match.
                expected.resize(back.size(), 0);
                EXPECT_EQ(back, expected);
                if (encrypted) {
                    EXPECT_NE(Contents(*files[f]), expected);
                } else {
                    EXPECT_EQ(Contents(*files[f]), models[f]);
                }
                // Reading back filled pages again. They are given up before the file is thrown
                // out, or the check below would not find all pages of the cache free.
                query_interface<I_AspectHost>(files[f])->SendMessageToAll(kMessageReleasePages, nullptr);
                files[f]->ThrowOut();
            }
            EXPECT_EQ(cache.get_FreePageCount(), cache.get_PageCount());
        }
}

// Reads through a cache of five pages of pages within the file's data, just past it, a few MiB
// on and far beyond, where only a bad position leads, against the file's bytes. Every page is
// found again while it is cached, wherever it lies, also after the file has grown so that pages
// found the one way and the other lie side by side.
TEST(Cache, FindsEachCachedPageWhetherItLiesNearTheDataOrFarBeyond) {
    Cache cache(4 * kPageSize, kPageSize, 1);  // 5 pages
    CachedFile cached(cache);
    cached.file->bytes = Pattern(3 * kPageSize, 9);
    File_Aspect_Cached* aspect = cached.aspect();
    const u64 kMiB = u64(1) << 20;
    // Nine positions share five pages, so pages keep being evicted and loaded again. At first only
    // the first three hold data; the growth to 6 MiB brings the fourth inside as well.
    const u64 positions[] = {0,         kPageSize, 2 * kPageSize, 3 * kPageSize, 8 * kMiB,
                             20 * kMiB, 21 * kMiB, u64(1) << 40,  u64(1) << 52};
    std::mt19937 random(5);
    for (int step = 0; step < 4000; ++step) {
        // The file grows behind the cache's back, so the new bytes must be zero: a page at 3 *
        // kPageSize cached before this step holds zeros and has to match still.
        if (step == 2000) cached.file->bytes.resize(6 * kMiB, 0);
        const u64 position = positions[random() % std::size(positions)];
        PageDescriptor* page = cache.GetPage(aspect, position, true);
        ASSERT_EQ(page->aspect, aspect);
        ASSERT_EQ(page->position, position);
        const std::vector<u8>& bytes = cached.file->bytes;
        for (const u32 at : {0u, 1u, kPageSize - 1})
            ASSERT_EQ(page->bytes[at], position + at < bytes.size() ? bytes[position + at] : 0) << position;
        ASSERT_EQ(cache.FindPage(aspect, position), page);
        u32 found = 0;
        for (const u64 other : positions) {
            const PageDescriptor* held = cache.FindPage(aspect, other);
            // AheadBytes must answer null for a page that is not cached. For a cached page beyond
            // the data it may answer null too, but it must never name other bytes.
            const u8* ahead = cache.AheadBytes(aspect, other);
            if (held == nullptr) {
                ASSERT_EQ(ahead, nullptr) << other;
                continue;
            }
            ++found;
            ASSERT_EQ(held->aspect, aspect);
            ASSERT_EQ(held->position, other);
            // A page within the data is named to a prefetch; any page that is, is the cached one.
            if (other < bytes.size() || ahead != nullptr) {
                ASSERT_EQ(ahead, held->bytes) << other;
            }
        }
        // Each page of the file is found: none is held twice.
        ASSERT_EQ(found, aspect->get_PageCount()) << "step " << step;
    }
    cached.file->SendMessageToAll(kMessageReleasePages, nullptr);
    EXPECT_EQ(cache.get_FreePageCount(), cache.get_PageCount());
    for (const u64 other : positions) EXPECT_EQ(cache.FindPage(aspect, other), nullptr) << other;
}

TEST(Cache, WritesEachDirtyPageBackOnceOnEvictionOrFlush) {
    Cache cache(2 * kPageSize, kPageSize, 1);  // 3 pages
    CachedFile cached(cache);
    cached.file->bytes = Pattern(8 * kPageSize, 1);
    const std::vector<u8> page(kPageSize, 0x5A);
    // Pages 0 to 4 dirty: the first two are evicted, written once each.
    for (u64 p = 0; p < 5; ++p) cached.logical->Write(page.data(), p * kPageSize, kPageSize);
    // Pages 0 to 2 fill the cache, so page 3 pushes out one and page 4 another: two writes, with
    // three changed pages left.
    EXPECT_EQ(cached.file->writes.size(), 2u);
    EXPECT_EQ(cached.aspect()->get_DirtyPageCount(), 3u);
    // Reading clean pages evicts dirty ones, each written once more.
    u8 byte;
    cached.logical->Read(&byte, 6 * kPageSize, 1);
    cached.logical->Read(&byte, 7 * kPageSize, 1);
    EXPECT_EQ(cached.file->writes.size(), 4u);
    // Two evictions by the reads brought the count to 4, so one changed page remains and this
    // flush makes the fifth write. The second flush and the release find nothing changed and must
    // add none.
    cached.logical->Flush();
    EXPECT_EQ(cached.file->writes.size(), 5u);
    cached.logical->Flush();
    cached.file->SendMessageToAll(kMessageReleasePages, nullptr);
    EXPECT_EQ(cached.file->writes.size(), 5u);
    for (const auto& write : cached.file->writes) EXPECT_EQ(write.count, kPageSize);
    std::vector<u8> expected = Pattern(8 * kPageSize, 1);
    std::fill(expected.begin(), expected.begin() + 5 * kPageSize, 0x5A);
    EXPECT_EQ(cached.file->bytes, expected);
}

// Dirty pages that follow one another go to the file together, at most 16 a write, and end
// as the bytes the pages held; a gap, or a page whose bytes end before the page does, ends a
// run. The file's length stays that of its data.
TEST(Cache, FlushWritesPagesThatFollowOneAnotherTogetherWithTheirBytes) {
    // With 41 pages nothing is evicted before the flush, so the recorded writes all come from the
    // flush itself.
    Cache cache(40 * kPageSize, kPageSize, 1);
    CachedFile cached(cache);
    cached.file->bytes = Pattern(24 * kPageSize, 3);
    std::vector<u8> model = cached.file->bytes;
    const auto write = [&](u64 position, u32 count, u8 seed) {
        const std::vector<u8> bytes = Pattern(count, seed);
        cached.logical->Write(bytes.data(), position, count);
        if (model.size() < position + count) model.resize(position + count, 0);
        std::copy(bytes.begin(), bytes.end(), model.begin() + position);
    };
    // Pages 0 to 19 in one stretch, page 21 alone, and a new end of 100 bytes on page 24.
    write(10, 20 * kPageSize - 20, 40);
    write(21 * kPageSize + 5, 9, 41);
    write(24 * kPageSize, 100, 42);
    cached.logical->Flush();
    EXPECT_EQ(cached.file->bytes, model);
    std::vector<std::pair<u64, u32>> writes;
    for (const auto& call : cached.file->writes) writes.emplace_back(call.position, call.count);
    // The 20 pages split into runs of 16 and 4. Page 21 goes out whole for its 9 changed bytes,
    // and page 24 with only the 100 bytes it holds, so the file does not grow to a full page.
    const std::vector<std::pair<u64, u32>> expected = {
        {0, 16 * kPageSize}, {16 * kPageSize, 4 * kPageSize}, {21 * kPageSize, kPageSize}, {24 * kPageSize, 100}};
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(cached.aspect()->get_DirtyPageCount(), 0u);
    cached.file->SendMessageToAll(kMessageReleasePages, nullptr);
    EXPECT_EQ(cached.file->writes.size(), expected.size());
}

TEST(Cache, FreesAPageWhoseReadFailedAndReadsItAgainNextTime) {
    Cache cache(4 * kPageSize, kPageSize, 1);
    CachedFile cached(cache);
    cached.file->bytes = Pattern(2 * kPageSize, 3);
    cached.file->failNextRead = true;
    // A page taken for a read that throws must go back to the free ones and leave the file's
    // count. Otherwise a later call could find it and take its unread bytes for data.
    EXPECT_THROW(cache.GetPage(cached.aspect(), kPageSize, true), xException);
    EXPECT_EQ(cache.get_FreePageCount(), cache.get_PageCount());
    EXPECT_EQ(cached.aspect()->get_PageCount(), 0u);
    PageDescriptor* page = cache.GetPage(cached.aspect(), kPageSize, true);
    // The failed attempt counts as a read as well, so 2 shows that the second call went to the
    // file again.
    EXPECT_EQ(cached.file->reads, 2u);
    EXPECT_EQ(page->valid, kPageSize);
    EXPECT_EQ(page->bytes[0], Pattern(2 * kPageSize, 3)[kPageSize]);
}

TEST(Cache, LoadsOnlyTheBytesOfTheFileAndZeroesTheRest) {
    Cache cache(4 * kPageSize, kPageSize, 1);
    CachedFile cached(cache);
    cached.file->bytes.assign(5000, 0x77);
    PageDescriptor* second = cache.GetPage(cached.aspect(), kPageSize, true);
    // The second page starts at 4096, so 5000 - 4096 = 904 of its bytes come from the file. The
    // rest must be cleared, as the memory may have held another page.
    EXPECT_EQ(second->valid, 904u);
    EXPECT_EQ(second->bytes[903], 0x77);
    EXPECT_TRUE(std::all_of(second->bytes + 904, second->bytes + kPageSize, [](u8 b) { return b == 0; }));
    PageDescriptor* beyond = cache.GetPage(cached.aspect(), 3 * kPageSize, true);
    EXPECT_EQ(beyond->valid, 0u);
    // The page at 12288 lies wholly past the end: it is zeroed without a call to the file, and the
    // count stays at 1.
    EXPECT_EQ(cached.file->reads, 1u);
}

TEST(Cache, CutDropsThePagesBeyondAndShowsZerosWhenTheFileGrowsAgain) {
    struct Case {
        u64 cut;
        u32 keptValid;  // of the page at 4096
        bool keepsPage8192;
    };
    // A cut at 6000 leaves 6000 - 4096 = 1904 bytes on the middle page. A cut at 8192 falls
    // exactly where the third page starts, so that page goes; at 8200 it stays for its first 8
    // bytes.
    for (const Case& c : {Case{6000, 1904, false}, Case{8192, kPageSize, false}, Case{8200, kPageSize, true}}) {
        Cache cache(8 * kPageSize, kPageSize, 1);
        CachedFile cached(cache);
        cached.file->bytes.assign(3 * kPageSize, 0xAB);
        u8 byte;
        for (u64 p = 0; p < 3; ++p) cached.logical->Read(&byte, p * kPageSize, 1);
        const std::vector<u8> ones(3 * kPageSize, 0xCD);
        // The pages are cached and changed before the cut, while the file still holds 0xAB. After
        // the file grows again neither 0xCD from the cache nor 0xAB from the file may show past
        // the cut.
        cached.logical->Write(ones.data(), 0, u32(ones.size()));
        cached.logical->put_Length(c.cut, true);
        EXPECT_EQ(cache.FindPage(cached.aspect(), kPageSize)->valid, c.keptValid) << c.cut;
        EXPECT_EQ(cache.FindPage(cached.aspect(), 2 * kPageSize) != nullptr, c.keepsPage8192) << c.cut;
        cached.logical->put_Length(3 * kPageSize, true);
        std::vector<u8> back(3 * kPageSize);
        cached.logical->Read(back.data(), 0, u32(back.size()));
        for (u64 i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], i < c.cut ? 0xCD : 0) << c.cut << " at " << i;
        cached.logical->Flush();
        EXPECT_EQ(cached.file->bytes, back) << c.cut;
    }
}

// Pages read again stay while those left alone since the cache filled make room, although a
// page that came to the head lately is left in place when it is touched again.
TEST(Cache, EvictsThePagesLeftAloneLongestAndKeepsThoseInUse) {
    Cache cache(79 * kPageSize, kPageSize, 1);  // 80 pages
    CachedFile cached(cache);
    cached.file->bytes = Pattern(100 * kPageSize, 5);
    u8 byte;
    for (u64 p = 0; p < 80; ++p) cached.logical->Read(&byte, p * kPageSize, 1);
    EXPECT_EQ(cache.get_FreePageCount(), 0u);
    for (int round = 0; round < 3; ++round)
        for (const u64 p : {0, 1, 40}) cached.logical->Read(&byte, p * kPageSize + round, 1);
    for (u64 p = 80; p < 100; ++p) cached.logical->Read(&byte, p * kPageSize, 1);
    for (u64 p = 0; p < 100; ++p) {
        // Twenty new pages push out twenty old ones. Pages 0 and 1 were read again, so these are
        // pages 2 to 21, and 22 is the first of the untouched pages to stay.
        const bool kept = p == 0 || p == 1 || p == 40 || p >= 22;
        EXPECT_EQ(cache.FindPage(cached.aspect(), p * kPageSize) != nullptr, kept) << "page " << p;
    }
}

TEST(Cache, EvictionPassesOverPinnedPagesAndFailsWhenAllArePinned) {
    Cache cache(kPageSize, kPageSize, 1);  // 2 pages
    CachedFile cached(cache);
    cached.file->bytes = Pattern(4 * kPageSize, 9);
    smart_ptr<I_FileIterator> holder = CreateFileIterator(cached.file.get());
    // The lock pins page 0, so the three reads below must share the one other page. The byte is
    // changed in place through the handle, not by a Write call, and still has to reach the file on
    // the final release.
    PageHandle locked = holder->LockPage(kPageSize, false);
    locked.get_Start()[0] = 0x11;
    u8 byte;
    for (u64 p = 1; p < 4; ++p) cached.logical->Read(&byte, p * kPageSize, 1);
    EXPECT_EQ(cache.FindPage(cached.aspect(), 0), locked.get_Descriptor());
    EXPECT_EQ(cached.file->bytes[0], Pattern(1, 9)[0]);  // never written: never evicted

    smart_ptr<I_FileIterator> second = cached.logical->get_Iterator();
    second->put_Pos(3 * kPageSize);
    // Page 3 is the one the last read left in the cache, so now both pages are pinned. The next
    // read must fail before it asks the file for anything, which the unchanged read count shows.
    second->LockPage(kPageSize, true);
    const u32 reads = cached.file->reads;
    EXPECT_THROW(cached.logical->Read(&byte, 2 * kPageSize, 1), xException);
    EXPECT_EQ(cached.file->reads, reads);
    second->UnlockPage();
    holder->UnlockPage();
    cached.logical->Read(&byte, 2 * kPageSize, 1);
    EXPECT_EQ(byte, Pattern(4 * kPageSize, 9)[2 * kPageSize]);
    cached.file->SendMessageToAll(kMessageReleasePages, nullptr);
    EXPECT_EQ(cached.file->bytes[0], 0x11);
}

TEST(Cache, ReleasingKeepsOrLosesUnsavedChangesAsAsked) {
    for (bool writeBack : {true, false}) {
        Cache cache(4 * kPageSize, kPageSize, 1);
        CachedFile cached(cache);
        cached.file->bytes.assign(100, 1);
        const u8 change[3] = {7, 8, 9};
        cached.logical->Write(change, 10, 3);
        cache.ReleasePages(cached.aspect(), writeBack);
        EXPECT_EQ(cache.get_FreePageCount(), cache.get_PageCount());
        // Byte 11 takes the middle value of the change, 8, if the page is written back, and keeps
        // the file's 1 if it is dropped. The read that follows loads the page anew and must agree
        // with the file.
        EXPECT_EQ(cached.file->bytes[11], writeBack ? 8 : 1);
        u8 back = 0;
        cached.logical->Read(&back, 11, 1);
        EXPECT_EQ(back, writeBack ? 8 : 1);
    }
}

TEST(Cache, WritesEncryptedPagesInWholeBlocksAndReadsThemBack) {
    struct Case {
        u32 valid;
        u32 written;
    };
    // Lengths are rounded up to the cipher's 8-byte block: 100 becomes 104 and 4095 becomes 4096,
    // while 2000 is already 250 blocks.
    for (const Case& c : {Case{100, 104}, Case{4095, 4096}, Case{2000, 2000}}) {
        Cache cache(4 * kPageSize, kPageSize, 1);
        CachedFile cached(cache);
        Encrypt(*cached.file);
        const std::vector<u8> plain = Pattern(c.valid, 5);
        cached.logical->Write(plain.data(), 0, c.valid);
        cached.logical->Flush();
        ASSERT_EQ(cached.file->writes.size(), 1u);
        EXPECT_EQ(cached.file->writes[0].count, c.written) << c.valid;
        EXPECT_FALSE(std::equal(plain.begin(), plain.begin() + 16, cached.file->bytes.begin())) << c.valid;
        // The flush has saved everything, so the page can be dropped without writing. The read
        // below then has to load and decrypt it.
        cache.ReleasePages(cached.aspect(), false);
        std::vector<u8> back(c.valid);
        cached.logical->Read(back.data(), 0, c.valid);
        EXPECT_EQ(back, plain) << c.valid;
    }
}

TEST(Cache, KeepsEveryByteOfAnEncryptedFileCutInsideABlock) {
    for (bool pageCached : {true, false}) {
        Cache cache(4 * kPageSize, kPageSize, 1);
        CachedFile cached(cache);
        Encrypt(*cached.file);
        const std::vector<u8> plain = Pattern(kPageSize + 100, 8);
        cached.logical->Write(plain.data(), 0, u32(plain.size()));
        cached.logical->Flush();
        if (!pageCached) cache.ReleasePages(cached.aspect(), false);
        // The cut leaves 50 bytes on the last page, inside the block of bytes 48 to 55. A block
        // can only be decrypted whole, so it must be encrypted anew with zeros after byte 49,
        // which gives a length of 4096 + 56. When the page is not cached it has to be loaded for
        // this before the file is cut.
        cached.logical->put_Length(kPageSize + 50);
        cached.logical->Flush();
        cache.ReleasePages(cached.aspect(), false);
        EXPECT_EQ(cached.file->get_Length(), kPageSize + 56) << pageCached;
        std::vector<u8> back(kPageSize + 56, 0xEE);
        cached.logical->Read(back.data(), 0, u32(back.size()));
        std::vector<u8> expected(plain.begin(), plain.begin() + kPageSize + 50);
        expected.resize(kPageSize + 56, 0);
        EXPECT_EQ(back, expected) << pageCached;
    }
}

TEST(Cache, RecodesAFileLargerThanTheCacheToAndFromEncryption) {
    Cache cache(2 * kPageSize, kPageSize, 1);  // 3 pages
    CachedFile cached(cache);
    const std::vector<u8> plain = Pattern(6 * kPageSize + 300, 4);
    cached.file->bytes = plain;
    // Releasing first makes the comparison test the file's bytes. Pages still cached are written
    // and read with the ciphers the file has at that moment, so these must be set to match the
    // last pass before this is called.
    auto readBack = [&]() {
        cache.ReleasePages(cached.aspect(), true);
        std::vector<u8> back(plain.size());
        cached.logical->Read(back.data(), 0, u32(back.size()));
        return back;
    };
    // Serves only to hold a cipher pair that can be handed to a pass before the file itself has
    // it.
    MemFile keys;
    Encrypt(keys);
    u64 reached = 0;
    cache.RecodePages(cached.aspect(), plain.size(), keys.encryptor.get(), keys.decryptor.get(), reached);
    EXPECT_EQ(reached, plain.size());
    cached.file->encryptor = keys.encryptor;
    cached.file->decryptor = keys.decryptor;
    EXPECT_EQ(readBack(), plain);
    // The data is 24876 bytes long, and the file is padded to 24880, the next multiple of 8.
    EXPECT_EQ(cached.file->get_Length(), (plain.size() + 7) / 8 * 8);
    for (u64 p = 0; p < plain.size(); p += kPageSize) {
        EXPECT_FALSE(std::equal(plain.begin() + p, plain.begin() + p + 8, cached.file->bytes.begin() + p)) << p;
    }
    cache.RecodePages(cached.aspect(), plain.size(), nullptr, nullptr, reached);
    cached.file->encryptor = nullptr;
    cached.file->decryptor = nullptr;
    EXPECT_EQ(readBack(), plain);
    // Only the length of the plain data is compared, as the file had been lengthened by its
    // padding.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), cached.file->bytes.begin()));
}

// A pass that fails part-way tells how far it came: the pages below that point, in the cache
// or already evicted, have the new ciphers, the rest the old. A pass back over that part, reading
// with the new decryptor and writing plain, gives back every byte.
TEST(Cache, RecodingThatFailsPartWayTellsHowFarItCameSoThatItCanBeTakenBack) {
    Cache cache(2 * kPageSize, kPageSize, 1);  // 3 pages
    MemFile keys;
    Encrypt(keys);
    const std::vector<u8> plain = Pattern(7 * kPageSize + 300, 5);
    // The data covers 8 pages, so each round makes the read of a different page fail, from the
    // first to the last.
    for (u32 failing = 1; failing <= 8; ++failing) {
        SCOPED_TRACE(failing);
        CachedFile cached(cache);
        cached.file->bytes = plain;
        cached.file->failRead = failing;
        cached.file->encryptor = keys.encryptor;
        // Starts at a value no pass can reach, so the first round, which expects 0, shows that the
        // result is set even when nothing was recoded.
        u64 reached = ~u64(0);
        EXPECT_THROW(cache.RecodePages(cached.aspect(), plain.size(), keys.encryptor.get(), nullptr, reached),
                     xException);
        // If the third read fails, pages 0 and 1 are done and the answer is 8192.
        EXPECT_EQ(reached, u64(failing - 1) * kPageSize);
        cached.file->encryptor = nullptr;
        cached.file->decryptor = keys.decryptor;
        u64 back = 0;
        // Only the part below the point reached goes back. Recoding the rest would put bytes that
        // are still plain through the decryptor.
        cache.RecodePages(cached.aspect(), reached, nullptr, keys.decryptor.get(), back);
        cached.file->decryptor = nullptr;
        // The cache is shared by all rounds, so the pages of this file must be gone before the
        // file is. This also writes out what the pass back left in memory, now without a cipher.
        cache.ReleasePages(cached.aspect(), true);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), cached.file->bytes.begin()));
    }
}

// Reverses every 4-byte word of a page: the page of a file of 32-bit numbers.
class WordSwapper final : public Unknown_Imp<I_Aspect_ByteSwap> {
public:
    u16 get_Kind() const override { return kKind; }
    smart_ptr<I_AspectHost> get_Host() const override { return nullptr; }
    i32 HandleMessage(i32, void*) override { return 0; }
    void OnPageWrite(PageHandle& page) override { Swap(page); }
    void OnPageRead(PageHandle& page) override { Swap(page); }
    u32 calls = 0;

private:
    // Reversing a word twice restores it, so one routine serves both reading and writing. Bytes
    // after the last whole word of the page stay as they are.
    void Swap(PageHandle& page) {
        ++calls;
        for (u8* p = page.get_Start(); p + 4 <= page.get_End(); p += 4) std::reverse(p, p + 4);
    }
};

TEST(Cache, KeepsPagesOfTheOtherByteOrderNativeInMemoryAndInFileOrderOnDisk) {
    Cache cache(4 * kPageSize, kPageSize, 1);
    CachedFile cached(cache, true);
    auto* swapper = new WordSwapper;
    cached.file->AddAspect(swapper);
    std::vector<u32> numbers(1500);
    // The four bytes of the first number all differ, so a missed or doubled swap shows. Later
    // products wrap around in 32 bits, which is well defined for unsigned numbers.
    for (u32 i = 0; i < numbers.size(); ++i) numbers[i] = 0x01020304u * (i + 1);
    cached.logical->Write(numbers.data(), 0, 6000);
    auto fileOrder = [&]() {
        std::vector<u8> bytes(6000);
        for (u32 i = 0; i < 1500; ++i) {
            const u32 v = numbers[i];
            // Highest byte first, whatever the machine's own order: 0x01020304 is stored as 01,
            // 02, 03, 04.
            const u8 big[4] = {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
            std::copy(big, big + 4, bytes.begin() + 4 * i);
        }
        return bytes;
    };
    // Flushed while kept: whole pages in file order, the cache still native.
    cached.logical->Flush();
    std::vector<u8> expected = fileOrder();
    // The 6000 bytes end on the second page, yet pages of such a file are written whole, so zeros
    // fill it up to 8192.
    expected.resize(2 * kPageSize, 0);
    EXPECT_EQ(cached.file->bytes, expected);
    u32 back = 0;
    // The last number lies on the second page, which the flush has just written in file order.
    // Reading it unchanged shows that the cached page is native again or still.
    cached.logical->Read(&back, 4 * 1499, 4);
    EXPECT_EQ(back, numbers[1499]);
    // Released: written in place, then read and converted again.
    cached.logical->Write(&numbers[0], 4 * 1, 4);
    cache.ReleasePages(cached.aspect(), true);
    // The model follows the write to the second number only now, as fileOrder reads it when
    // called. The file is longer than the data, so just the first 6000 bytes are compared.
    numbers[1] = numbers[0];
    std::vector<u8> released = fileOrder();
    EXPECT_TRUE(std::equal(released.begin(), released.end(), cached.file->bytes.begin()));
    std::vector<u32> reread(1500);
    cached.logical->Read(reread.data(), 0, 6000);
    EXPECT_EQ(reread, numbers);
}

}  // namespace
}  // namespace kor
