#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kor/encryptor.h"
#include "kshared/crypto/encryption_key.h"
#include "kshared/io/file_ram.h"
#include "storage/cache.h"
#include "storage/file_iterator.h"
#include "storage/volume/volume_support.h"

namespace kor {
namespace {

struct Ciphers {
    smart_ptr<I_Encryptor> encryptor;
    smart_ptr<I_Encryptor> decryptor;
};

Ciphers MakeCiphers(const char* key) {
    smart_ptr<EncryptionKey> secret(new EncryptionKey(key, u32(std::strlen(key))));
    return {CreateEncryptor(kEncryptorBlowfish, secret.get(), I_Encryptor::kEncrypt),
            CreateEncryptor(kEncryptorBlowfish, secret.get(), I_Encryptor::kDecrypt)};
}

I_File_Embedded& Embedded(const smart_ptr<I_File>& file) { return *dynamic_cast<I_File_Embedded*>(file.get()); }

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

bool HoldsPlainText(const std::vector<u8>& raw) {
    return std::search(raw.begin(), raw.end(), kSecret.begin(), kSecret.begin() + 16) != raw.end();
}

// A disk-like volume over a RAM file, with its embedded files in `cache`.
smart_ptr<I_Volume> CachedVolume(Cache& cache, const std::vector<u8>* bytes = nullptr) {
    smart_ptr<I_Volume> volume(new VolumeOnFile(0, new File_RAM(), VolumeCaches{&cache, nullptr, nullptr}));
    if (bytes == nullptr) {
        volume->put_SegmentSize(1024);
        volume->Create();
        return volume;
    }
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
        ASSERT_TRUE(HoldsPlainText(test::RawBytes(volume)));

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
        smart_ptr<I_Volume> copy = CachedVolume(cache, &raw);
        smart_ptr<I_File> file = copy->CreateEmbeddedFile(1);
        Give(file, key.encryptor.get(), key.decryptor.get());
        file->Open();
        EXPECT_EQ(ReadThroughCache(file, data.size()), data);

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
