/*
 * Checks how embedded files are enciphered on their way through a page cache, and that cached
 * files keep their contents when the caches hold far less than the data. Ciphers are attached to a
 * file object, not stored with the volume, so each newly made object must be given them before its
 * pages are read or written. A recognisable phrase fills the data, and searching the raw bytes for
 * it tells plain storage from enciphered. The later tests run random operations on logical files
 * beside a model in memory and compare the two, before and after the volume is reopened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kor/encryptor.h"
#include "kshared/crypto/encryption_key.h"
#include "kshared/io/file_ram.h"
#include "storage/cache.h"
#include "storage/file_iterator.h"
#include "storage/logical_file.h"
#include "storage/volume/volume_header.h"
#include "storage/volume/volume_support.h"

namespace kor {
namespace {

struct Ciphers {
    smart_ptr<I_Encryptor> encryptor;
    smart_ptr<I_Encryptor> decryptor;
};

// Both ciphers come from the same key text, so what the first one writes the second can read.
Ciphers MakeCiphers(const char* key) {
    smart_ptr<EncryptionKey> secret(new EncryptionKey(key, u32(std::strlen(key))));
    return {CreateEncryptor(kEncryptorBlowfish, secret.get(), I_Encryptor::kEncrypt),
            CreateEncryptor(kEncryptorBlowfish, secret.get(), I_Encryptor::kDecrypt)};
}

// The file must be an embedded one: the result of the cast is dereferenced without a check.
I_File_Embedded& Embedded(const smart_ptr<I_File>& file) { return *dynamic_cast<I_File_Embedded*>(file.get()); }

// Passing null for one direction takes that cipher away, which is how the recoding test reads
// plain pages and writes enciphered ones, or the reverse.
void Give(const smart_ptr<I_File>& file, I_Encryptor* encryptor, I_Encryptor* decryptor) {
    Embedded(file).SetEncryptor(encryptor, I_Encryptor::kEncrypt);
    Embedded(file).SetEncryptor(decryptor, I_Encryptor::kDecrypt);
}

const std::string kSecret = "the quick brown fox jumps over the lazy dog, again and again";

std::vector<u8> Text(size_t size) {
    std::vector<u8> data;
    while (data.size() < size) data.insert(data.end(), kSecret.begin(), kSecret.end());
    data.resize(size);
    return data;
}

// The first 16 characters of the phrase are enough to prove plain text. The phrase repeats every
// 60 bytes, so a run of 75 bytes cut from Text at any point contains them whole, even when
// segments are scattered.
bool HoldsPlainText(const std::vector<u8>& raw) {
    return std::search(raw.begin(), raw.end(), kSecret.begin(), kSecret.begin() + 16) != raw.end();
}

// A disk-like volume over a RAM file, with its embedded files in `cache`.
smart_ptr<I_Volume> CachedVolume(Cache& cache, const std::vector<u8>* bytes = nullptr) {
    // Only the first of the three caches is supplied. The volume keeps using it, so the cache must
    // outlive the volume; the tests declare it first for that reason.
    smart_ptr<I_Volume> volume(new VolumeOnFile(0, new File_RAM(), VolumeCaches{&cache, nullptr, nullptr}));
    if (bytes == nullptr) {
        volume->put_SegmentSize(1024);
        volume->Create();
        return volume;
    }
    // The given bytes are put into the underlying file before the volume opens, so Open finds a
    // finished volume there. The segment size is not set on this path, since it comes with the
    // bytes.
    I_File* stored = test::Imp(volume).get_OSFile();
    stored->Create();
    stored->Write(bytes->data(), 0, u32(bytes->size()));
    stored->Close();
    volume->Open();
    return volume;
}

std::vector<u8> ReadThroughCache(const smart_ptr<I_File>& file, size_t size) {
    std::vector<u8> back(size);
    CreateFileIterator(file.get())->Read(back.data(), u32(size));
    return back;
}

// Pages are read under the old decryptor and written under the new encryptor, so a file is
// recoded with the new encryptor beside the old decryptor, and then takes the new decryptor.
TEST(VolumeFile, EncryptAllPagesTurnsAPlainFileEncryptedAndBackThroughACacheSmallerThanTheFile) {
    // One page is asked for and two are given. With so few, recoding 20000 bytes cannot hold the
    // whole file in memory and has to write pages back as it goes.
    Cache cache(kPageSize, kPageSize, 1);
    ASSERT_EQ(cache.get_PageCount(), 2u);
    const Ciphers key = MakeCiphers("right key");
    const std::vector<u8> data = Text(20000);
    smart_ptr<I_Volume> volume = CachedVolume(cache);
    {
        smart_ptr<I_File> file = volume->CreateEmbeddedFile(1);
        file->Create();
        CreateFileIterator(file.get())->Write(data.data(), u32(data.size()));
        file->Flush();
        // This is the control for the later search: the phrase must be visible now, or its absence
        // after encryption would prove nothing.
        ASSERT_TRUE(HoldsPlainText(test::RawBytes(volume)));

        // The stored pages are still plain, so no decryptor may be set while they are read. It is
        // added only after EncryptAllPages, when the pages need it.
        Give(file, key.encryptor.get(), nullptr);
        Embedded(file).EncryptAllPages();
        EXPECT_TRUE(Embedded(file).get_IsEncrypted());
        Give(file, key.encryptor.get(), key.decryptor.get());
        EXPECT_FALSE(HoldsPlainText(test::RawBytes(volume))) << "every page was written encrypted";
        file->Close();
    }
    volume->Close();
    std::vector<u8> raw = test::RawBytes(volume);
    {
        // A second volume built from the raw bytes shows that the stored data, and not pages left
        // over from writing, can be deciphered.
        smart_ptr<I_Volume> copy = CachedVolume(cache, &raw);
        smart_ptr<I_File> file = copy->CreateEmbeddedFile(1);
        Give(file, key.encryptor.get(), key.decryptor.get());
        file->Open();
        EXPECT_EQ(ReadThroughCache(file, data.size()), data);

        // For the way back the roles are swapped: pages are deciphered on reading and written as
        // they are.
        Give(file, nullptr, key.decryptor.get());
        Embedded(file).EncryptAllPages();
        Give(file, nullptr, nullptr);
        file->Close();
        copy->Close();
        raw = test::RawBytes(copy);
    }
    EXPECT_TRUE(HoldsPlainText(raw));
    smart_ptr<I_Volume> plain = CachedVolume(cache, &raw);
    EXPECT_EQ(ReadThroughCache(test::OpenFile(plain, 1), data.size()), data);
}

TEST(VolumeFile, EncryptedFileLengthenedDirectlyReadsZerosAfterReopening) {
    Cache cache(4 * kPageSize, kPageSize, 1);
    const Ciphers key = MakeCiphers("right key");
    const std::vector<u8> data = Text(100);
    smart_ptr<I_Volume> volume = CachedVolume(cache);
    {
        smart_ptr<I_File> file = volume->CreateEmbeddedFile(1);
        Give(file, key.encryptor.get(), key.decryptor.get());
        file->Create();
        CreateFileIterator(file.get())->Write(data.data(), u32(data.size()));
        // The file is lengthened directly, not through the iterator. The 100 bytes end in the
        // middle of an 8-byte block, and the new bytes must be stored so that they decipher to
        // zeros; plain zeros on the volume would come back as noise.
        file->put_Length(10000);
        file->Close();
    }
    volume->Close();
    const std::vector<u8> raw = test::RawBytes(volume);
    smart_ptr<I_Volume> copy = CachedVolume(cache, &raw);
    smart_ptr<I_File> file = copy->CreateEmbeddedFile(1);
    Give(file, key.encryptor.get(), key.decryptor.get());
    file->Open();
    ASSERT_EQ(file->get_Length(), 10000u);
    std::vector<u8> expected = data;
    expected.resize(10000, 0);
    EXPECT_EQ(ReadThroughCache(file, 10000), expected);
}

// No cache stands between a RAM volume's files and their memory, so nothing enciphers them:
// their bytes stay plain and read back as written, whatever ciphers they are given.
TEST(VolumeFile, RamFileKeepsItsBytesPlainAndIsNotRecoded) {
    const Ciphers key = MakeCiphers("right key");
    const std::vector<u8> data = Text(5000);
    smart_ptr<I_Volume> volume = test::MakeRamVolume(1024);
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(1);
    Give(file, key.encryptor.get(), key.decryptor.get());
    file->Create();
    CreateFileIterator(file.get())->Write(data.data(), u32(data.size()));
    Embedded(file).EncryptAllPages();
    EXPECT_FALSE(Embedded(file).get_IsEncrypted());
    file->Flush();
    EXPECT_TRUE(HoldsPlainText(test::RawBytes(volume)));
    EXPECT_EQ(test::ReadAll(file.get()), data);
}

}  // namespace
}  // namespace kor

namespace kor {
namespace {

// Logical files over a volume whose three caches are far smaller than the data: pages are
// evicted, written back (growing encrypted files to whole blocks) and read again while the
// map grows under them.
void RunThroughLogicalFiles(const smart_ptr<I_Volume>& volume, const Ciphers* key,
                            std::map<u64, std::vector<u8>>& model, u32 steps) {
    std::mt19937 random(99);
    // Gives a number from 0 to n - 1, so n must not be 0; the callers below add a constant to
    // sizes that can be 0.
    auto pick = [&](u32 n) { return u32(random() % n); };
    std::map<u64, smart_ptr<I_LogicalFile>> open;
    for (u32 step = 0; step < steps; ++step) {
        const u64 key_ = 1 + pick(16);
        smart_ptr<I_LogicalFile>& logical = open[key_];
        if (!logical) {
            smart_ptr<I_File> file = volume->CreateEmbeddedFile(key_);
            if (key != nullptr) Give(file, key->encryptor.get(), key->decryptor.get());
            logical = CreateLogicalFile(file.get());
            // The model holds exactly the files that exist, so a key missing from it must be
            // created and one present must be opened. The bare index expression below adds the
            // empty entry.
            if (model.find(key_) == model.end()) {
                logical->Create();
                model[key_];
            } else {
                logical->Open();
            }
        }
        std::vector<u8>& bytes = model[key_];
        // Out of ten draws, six write, two change the length, one closes and one deletes.
        const u32 kind = pick(10);
        if (kind < 6) {
            // The position can lie up to 299 bytes past the end. With 100 bytes held, writing 10
            // at 350 makes the length 360, and bytes 100 to 349 must read as zeros, as the model's
            // resize sets them.
            const u64 position = pick(u32(bytes.size()) + 300);
            std::vector<u8> data(1 + pick(6000));
            const u32 shift = pick(u32(kSecret.size()));
            for (size_t i = 0; i < data.size(); ++i) data[i] = u8(kSecret[(i + shift) % kSecret.size()]);
            logical->Write(data.data(), position, u32(data.size()));
            if (bytes.size() < position + data.size()) bytes.resize(position + data.size(), 0);
            std::copy(data.begin(), data.end(), bytes.begin() + position);
        } else if (kind < 8) {
            const u64 length = pick(u32(bytes.size()) + 3000);
            logical->put_Length(length);
            bytes.resize(length, 0);
        } else if (kind == 8) {
            logical->Close();
            // The next use of this key makes a new object and opens it, which tests that closing
            // kept the contents. The reference into the map ends here, so it must not be used
            // after the erase.
            open.erase(key_);
        } else {
            logical->ThrowOut();
            open.erase(key_);
            model.erase(key_);
        }
    }
    for (auto& [k, logical] : open) logical->Close();
}

void ExpectModel(const smart_ptr<I_Volume>& volume, const Ciphers* key, const std::map<u64, std::vector<u8>>& model) {
    for (const auto& [k, bytes] : model) {
        smart_ptr<I_File> file = volume->CreateEmbeddedFile(k);
        if (key != nullptr) Give(file, key->encryptor.get(), key->decryptor.get());
        smart_ptr<I_LogicalFile> logical = CreateLogicalFile(file.get());
        logical->Open();
        const u64 length = logical->get_Length();
        // An encrypted file's last page is written in whole blocks.
        ASSERT_GE(length, bytes.size()) << k;
        // An enciphered file of 13 bytes may report up to 16, while a plain one must match
        // exactly. The padding is compared too and has to be zeros.
        ASSERT_LE(length, key != nullptr ? (bytes.size() + 7) / 8 * 8 : bytes.size()) << k;
        std::vector<u8> back(length);
        if (length != 0) logical->Read(back.data(), 0, u32(length));
        std::vector<u8> expected = bytes;
        expected.resize(length, 0);
        ASSERT_TRUE(back == expected) << k;
        logical->Close();
    }
}

TEST(VolumeFile, FilesMatchAModelThroughCachesMuchSmallerThanTheDataPlainAndEncrypted) {
    const Ciphers key = MakeCiphers("model key");
    for (const Ciphers* ciphers : {static_cast<const Ciphers*>(nullptr), &key}) {
        SCOPED_TRACE(ciphers != nullptr ? "encrypted" : "plain");
        Cache main(3 * kPageSize, kPageSize, 1);
        Cache filesTable(0, kPageSize, 2);
        Cache segmentMap(0, kPageSize, 3);
        std::map<u64, std::vector<u8>> model;
        {
            smart_ptr<I_Volume> volume(
                new VolumeOnFile(0, new File_RAM(), VolumeCaches{&main, &filesTable, &segmentMap}));
            volume->put_SegmentSize(128);
            volume->Create();
            RunThroughLogicalFiles(volume, ciphers, model, 1500);
            ExpectModel(volume, ciphers, model);
            // A map segment of 128 bytes holds 16 nodes, so four of them describe 64 segments;
            // this confirms that the map grew during the run.
            EXPECT_GE(volume->get_Header()->get_MapSize(), 4u);
            volume->Close();
            const std::vector<u8> raw = test::RawBytes(volume);
            EXPECT_EQ(HoldsPlainText(raw), ciphers == nullptr);
            volume->Open();
            ExpectModel(volume, ciphers, model);
            EXPECT_TRUE(volume->Diagnose(nullptr, 0));
            volume->Close();
        }
        // Checked after the volume is gone: each page must be back in the cache by then.
        EXPECT_EQ(main.get_FreePageCount(), main.get_PageCount());
    }
}

}  // namespace
}  // namespace kor
