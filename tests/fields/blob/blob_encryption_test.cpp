/*
 * Checks that encrypted blob fields keep their segment file encrypted and their reference file
 * plain, and that files with the two the other way round are converted. The field's files live in
 * a cached volume whose raw bytes can be searched, so a known text shows whether content reached
 * the volume in the clear. One test stores a value through the field, the other builds both files
 * by hand, converts them and opens the result again. In both the field gets its ciphers before its
 * files are created, converted or opened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "fields/blob/blob_support.h"
#include "fields/blob/cached_volume.h"
#include "kor/encryptor.h"
#include "kshared/crypto/encryption_key.h"
#include "storage/file_iterator.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume/volume.h"
#include "text/crypto/encryptable_imp.h"

namespace kor::test {
namespace {

// Both halves have to come from the same key, since the one must undo the other.
struct Ciphers {
    smart_ptr<I_Encryptor> encryptor;
    smart_ptr<I_Encryptor> decryptor;
};

// The key is the text without its closing zero, so its length is counted with strlen.
Ciphers MakeCiphers(const char* key) {
    smart_ptr<EncryptionKey> secret(new EncryptionKey(key, u32(std::strlen(key))));
    return {CreateEncryptor(kEncryptorBlowfish, secret.get(), I_Encryptor::kEncrypt),
            CreateEncryptor(kEncryptorBlowfish, secret.get(), I_Encryptor::kDecrypt)};
}

void GiveCiphers(const smart_ptr<I_FieldEx>& field, const Ciphers& ciphers) {
    dynamic_cast<Encryptable_Imp&>(*field).put_Encryptors(ciphers.encryptor, ciphers.decryptor);
}

const std::string kSecret = "a secret that no raw page may show";

// A table whose field files live in a volume with a page cache, so that ciphers apply.
struct CachedTable {
    // Declared before the table because members are built in this order and the table is made on
    // this volume.
    smart_ptr<I_Unknown> volume = MakeCachedTestVolume();
    smart_ptr<TestTable> table = new TestTable(7, volume);

    CachedTable() { table->AddSlots(2); }
    // The table goes first because its files live in the volume. Left to the member destructors,
    // it would still be there when the volume is closed.
    ~CachedTable() {
        table = nullptr;
        CloseTestVolume(volume.get());
    }
    // Builds the key from table 7 and field 1, the numbers the table and its only column have, so
    // a file written by hand is the one the field will use.
    smart_ptr<I_File> FieldFile(EFileKind kind) const {
        return MakeTestVolumeFile(volume.get(), EmbeddedFileKey(7, kind, 1));
    }
    // Looks at the bytes of the whole volume and not through a file, so no cipher stands between
    // the search and what is stored.
    bool RawHoldsSecret() const {
        const std::vector<u8> raw = TestVolumeBytes(volume.get());
        return std::search(raw.begin(), raw.end(), kSecret.begin(), kSecret.end()) != raw.end();
    }
};

void WriteThrough(const smart_ptr<I_File>& file, const void* data, u32 size, const Ciphers* ciphers) {
    auto& embedded = dynamic_cast<I_File_Embedded&>(*file);
    // Ciphers are set before the file is created and written, so that they apply to its content. A
    // null pointer leaves the file plain.
    if (ciphers != nullptr) {
        embedded.SetEncryptor(ciphers->encryptor.get(), I_Encryptor::kEncrypt);
        embedded.SetEncryptor(ciphers->decryptor.get(), I_Encryptor::kDecrypt);
        embedded.put_IsEncrypted(true);
    }
    file->Create();
    CreateFileIterator(file.get())->Write(data, size);
    file->Close();
}

TEST(BlobField, KeepsItsSegmentsEncryptedAndItsReferencesPlain) {
    CachedTable fixture;
    const Ciphers ciphers = MakeCiphers("key");
    smart_ptr<I_FieldEx> field = CreateTableField(fixture.table, String("b"), kTypeBLOB, kFieldNoFlags, nullptr);
    GiveCiphers(field, ciphers);
    field->get_Storage()->Create();
    std::vector<u8> data;
    while (data.size() < 9000) data.insert(data.end(), kSecret.begin(), kSecret.end());
    Store(fixture.table, field, 1, data);
    // Pages still in the cache are not in the raw bytes. Without the flush the search could miss
    // the text only because it had not been written yet.
    field->get_Storage()->Flush();
    EXPECT_FALSE(fixture.RawHoldsSecret());
    EXPECT_EQ(ReferenceOf(field, 1), 1u);
    EXPECT_EQ(Load(fixture.table, field, 1), data);
}

// Files of the older format, made by hand: the reference file encrypted, the segment file plain.
//
//   segment file: [u32 1024][u32 0 free][zeros to 1024]
//                 segment 1: [next 0][prev 0][first 1][index 1][bytes n][length n][tag n][0][0]
//                            [n bytes][zeros to 1024]
//   reference file: record 1 -> 1, record 2 -> 0
TEST(BlobField, ConvertsFilesOfTheOlderFormatOnOpen) {
    CachedTable fixture;
    const Ciphers ciphers = MakeCiphers("key");
    const u32 n = u32(kSecret.size());
    // A block of 1024 bytes for the file header and one segment of the same size. The value
    // follows the nine header words, at 1024 + 36 = 1060.
    std::vector<u8> segments(2048, 0);
    const u32 fileHeader[2] = {1024, 0};
    const u32 segmentHeader[9] = {0, 0, 1, 1, n, n, n, 0, 0};
    std::memcpy(segments.data(), fileHeader, sizeof fileHeader);
    std::memcpy(segments.data() + 1024, segmentHeader, sizeof segmentHeader);
    std::memcpy(segments.data() + 1024 + sizeof segmentHeader, kSecret.data(), n);
    WriteThrough(fixture.FieldFile(kFileSegments), segments.data(), u32(segments.size()), nullptr);
    const u32 references[2] = {1, 0};
    WriteThrough(fixture.FieldFile(kFileData), references, sizeof references, &ciphers);
    // Proves that the search finds the text while the segments are plain; otherwise the same
    // search after the conversion would show nothing.
    ASSERT_TRUE(fixture.RawHoldsSecret());

    smart_ptr<I_FieldEx> field = CreateTableField(fixture.table, String("b"), kTypeBLOB, kFieldNoFlags, nullptr);
    GiveCiphers(field, ciphers);
    // Called without opening the storage first. Afterwards the references must read as before, 1
    // for the stored value and 0 for the empty record.
    dynamic_cast<KBlob&>(*field).ConvertOnOpen();
    EXPECT_EQ(ReferenceOf(field, 1), 1u);
    EXPECT_EQ(ReferenceOf(field, 2), 0u);
    const std::vector<u8> value = Load(fixture.table, field, 1);
    EXPECT_EQ(std::string(value.begin(), value.end()), kSecret);
    EXPECT_TRUE(DiagnosePasses(field));
    // Closed before the volume is searched and before a second table opens the same files.
    fixture.table->CloseFields();
    EXPECT_FALSE(fixture.RawHoldsSecret());

    // Opened again in the present form.
    smart_ptr<TestTable> again = TestTable::Reopened(*fixture.table);
    smart_ptr<I_FieldEx> reopened = CreateTableField(again, String("b"), kTypeBLOB, kFieldNoFlags, nullptr);
    GiveCiphers(reopened, ciphers);
    reopened->get_Storage()->Open();
    const std::vector<u8> back = Load(again, reopened, 1);
    EXPECT_EQ(std::string(back.begin(), back.end()), kSecret);
    std::vector<u8> plainReferences = BytesOf(reopened->get_Storage()->get_DataFile());
    // Two references of four bytes, low byte first: 1 for record 1 and 0 for record 2.
    EXPECT_EQ(plainReferences, (std::vector<u8>{1, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace kor::test
