#include <gtest/gtest.h>

#include "fields/support/table_row.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fields/field_imp.h"
#include "fields/support/columns.h"
#include "frame/error_codes.h"
#include "index/index.h"
#include "kor/encryptor.h"
#include "kshared/crypto/encryption_key.h"
#include "kshared/io/file_ram.h"
#include "kshared/sets/bit_set.h"
#include "storage/cache.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume/volume_on_file.h"
#include "support/doubles/fake_schema.h"

namespace kor::test {
namespace {

I_SchemaStorable& Row(I_FieldEx& field) { return dynamic_cast<I_SchemaStorable&>(field); }
I_EncryptableEx& Cipher(I_FieldEx& field) { return dynamic_cast<I_EncryptableEx&>(field); }

smart_ptr<EncryptionKey> Key(const char* text) { return new EncryptionKey(text, u32(std::strlen(text))); }

// Every value starts with these bytes, so that a plain page of the data file or the index
// shows them.
constexpr char kMarker[] = "SECRET";
constexpr u32 kRecords = 3000;

i64 ValueOf(RecID rec) {
    u8 bytes[8] = {'S', 'E', 'C', 'R', 'E', 'T', u8(rec), u8(rec >> 8)};
    i64 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

bool IsNullRecord(RecID rec) { return rec % 10 == 0; }

// A volume on a disk-like file in memory whose embedded files go through `cache`.
smart_ptr<I_Volume> DiskVolume(Cache& cache, const std::vector<u8>* bytes = nullptr) {
    smart_ptr<I_Volume> volume(new VolumeOnFile(0, new File_RAM(), VolumeCaches{&cache, nullptr, nullptr}));
    if (bytes == nullptr) {
        volume->put_SegmentSize(1024);
        volume->Create();
        return volume;
    }
    I_File* stored = dynamic_cast<VolumeOnFile&>(*volume).get_OSFile();
    stored->Create();
    stored->Write(bytes->data(), 0, u32(bytes->size()));
    stored->Close();
    volume->Open();
    return volume;
}

std::vector<u8> RawBytes(const smart_ptr<I_Volume>& volume) {
    I_File* file = dynamic_cast<VolumeOnFile&>(*volume).get_OSFile();
    const bool wasOpen = file->get_IsOpen();
    if (!wasOpen) file->Open();
    std::vector<u8> bytes(file->get_Length());
    if (!bytes.empty()) file->Read(bytes.data(), 0, u32(bytes.size()));
    if (!wasOpen) file->Close();
    return bytes;
}

bool HoldsPlainValues(const std::vector<u8>& raw) {
    return std::search(raw.begin(), raw.end(), kMarker, kMarker + 6) != raw.end();
}

I_File_Embedded* EmbeddedOf(I_LogicalFile* file) {
    smart_ptr<I_File> under = file->get_File();
    return dynamic_cast<I_File_Embedded*>(under.get());
}

// Every record reads its value, and the index finds each value at its record alone.
void ExpectValuesAndIndex(I_FieldEx& field, bool nullable) {
    smart_ptr<I_Index> index = field.get_Storage()->get_Index(false);
    ASSERT_TRUE(index) << field.get_Name().getBufferA();
    smart_ptr<I_Value> probe = field.get_Value()->Clone(false);
    u32 wrong = 0, missed = 0;
    for (RecID rec = 1; rec <= kRecords; ++rec) {
        field.ReadRecord(rec);
        if (nullable && IsNullRecord(rec)) {
            wrong += field.get_IsNull() ? 0 : 1;
            continue;
        }
        wrong += field.get_IsNull() || field.get_Value()->get_LLong() != ValueOf(rec) ? 1 : 0;
        if (rec % 97 != 0) continue;
        probe->put_LLong(ValueOf(rec));
        smart_ptr<BitSet> found = index->FindEqual(*probe, kRecords);
        missed += found && found->get_Count() == 1 && found->Include(rec) ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0u) << field.get_Name().getBufferA();
    EXPECT_EQ(missed, 0u) << field.get_Name().getBufferA();
}

// The field as the database makes it again from its schema row, files not yet open.
smart_ptr<I_FieldEx> LoadField(FakeSchema& schema, I_FieldEx& before, const smart_ptr<TableRow>& owner) {
    smart_ptr<I_FieldEx> field = CreateField(before.get_Name(), kTypeLLong);
    schema.MoveRow(&Row(before), &Row(*field));
    Row(*field).put_Owner(owner.get());
    Row(*field).Load();
    return field;
}

// Two indexed columns of one table, more pages than the page cache holds: one with NULLs and
// its index made, one whose index is missing when it is encrypted. They go through encryption
// under a key, a reopening with a wrong key and the right one, a change of key and a return
// to plain data.
TEST(FieldEncryption, EnciphersTheDataFileAndIndexOfColumnsLargerThanThePageCache) {
    Cache cache(2 * kPageSize, kPageSize, 1);
    smart_ptr<FakeSchema> schema = new FakeSchema;
    smart_ptr<I_Volume> volume = DiskVolume(cache);
    smart_ptr<TestTable> table = new TestTable(5, smart_ptr<I_Unknown>(volume.get()));
    table->AddSlots(kRecords);
    smart_ptr<I_FieldEx> secret = AddColumn(table, "secret", kTypeLLong, kFieldNullable | kFieldIndexed);
    smart_ptr<I_FieldEx> copy = AddColumn(table, "copy", kTypeLLong, kFieldIndexed);
    for (RecID rec = 1; rec <= kRecords; ++rec) {
        if (IsNullRecord(rec))
            WriteNull(*secret, rec);
        else
            WriteNumber(*secret, rec, ValueOf(rec));
        WriteNumber(*copy, rec, ValueOf(rec));
    }
    for (auto* field : {secret.get(), copy.get()}) {
        // The index takes the written values, as the table's inserts would have given them.
        field->Reindex();
        Row(*field).put_Schema(schema);
        Row(*field).Save(false);
        field->get_Storage()->Flush();
    }
    ASSERT_TRUE(HoldsPlainValues(RawBytes(volume)));
    copy->get_Storage()->ThrowOutIndex();
    ASSERT_FALSE(copy->get_Storage()->get_Index(false));

    smart_ptr<EncryptionKey> first = Key("first key");
    Cipher(*secret).Encrypt(first.get());
    Cipher(*copy).Encrypt(first.get());
    // The missing index was built under the finished pair, not between the two keys.
    ExpectValuesAndIndex(*secret, true);
    ExpectValuesAndIndex(*copy, false);
    EXPECT_EQ(EmbeddedOf(secret->get_Storage()->get_NullFile().get())->get_Encryptor(I_Encryptor::kEncrypt), nullptr);
    table->CloseFields();
    volume->Close();
    std::vector<u8> raw = RawBytes(volume);
    EXPECT_FALSE(HoldsPlainValues(raw));

    // Reopened from the bytes alone: a wrong key is refused, the right one reads everything.
    smart_ptr<I_Volume> reopened = DiskVolume(cache, &raw);
    smart_ptr<TestTable> again = new TestTable(5, smart_ptr<I_Unknown>(reopened.get()));
    again->AddSlots(kRecords);
    smart_ptr<TableRow> owner = new TableRow(again, schema);
    smart_ptr<I_FieldEx> secretAgain = LoadField(*schema, *secret, owner);
    smart_ptr<I_FieldEx> copyAgain = LoadField(*schema, *copy, owner);
    smart_ptr<EncryptionKey> wrong = Key("wrong key");
    for (auto* field : {secretAgain.get(), copyAgain.get()}) {
        EXPECT_TRUE(Cipher(*field).get_IsEncrypted());
        EXPECT_EQ(CodeOf([&] { Cipher(*field).OpenEncrypted(wrong.get()); }), err::kWrongKey);
        Cipher(*field).OpenEncrypted(first.get());
        field->get_Storage()->Open();
    }
    ExpectValuesAndIndex(*secretAgain, true);
    ExpectValuesAndIndex(*copyAgain, false);

    // A wrong key offered to open files leaves them open under the pair they had.
    EXPECT_EQ(CodeOf([&] { Cipher(*secretAgain).OpenEncrypted(wrong.get()); }), err::kWrongKey);
    EXPECT_TRUE(secretAgain->get_Storage()->get_Exists());
    ExpectValuesAndIndex(*secretAgain, true);

    smart_ptr<EncryptionKey> second = Key("second key");
    Cipher(*secretAgain).ChangeEncryptionKey(first.get(), second.get());
    Cipher(*copyAgain).Decrypt(first.get());
    again->CloseFields();
    reopened->Close();
    raw = RawBytes(reopened);

    smart_ptr<I_Volume> last = DiskVolume(cache, &raw);
    smart_ptr<TestTable> third = new TestTable(5, smart_ptr<I_Unknown>(last.get()));
    third->AddSlots(kRecords);
    smart_ptr<TableRow> lastOwner = new TableRow(third, schema);
    smart_ptr<I_FieldEx> secretLast = LoadField(*schema, *secretAgain, lastOwner);
    smart_ptr<I_FieldEx> copyLast = LoadField(*schema, *copyAgain, lastOwner);
    EXPECT_EQ(CodeOf([&] { Cipher(*secretLast).OpenEncrypted(first.get()); }), err::kWrongKey);
    Cipher(*secretLast).OpenEncrypted(second.get());
    secretLast->get_Storage()->Open();
    EXPECT_FALSE(Cipher(*copyLast).get_IsEncrypted());
    EXPECT_EQ(CodeOf([&] { Cipher(*copyLast).OpenEncrypted(first.get()); }), err::kObjectNotEncrypted);
    copyLast->get_Storage()->Open();
    ExpectValuesAndIndex(*secretLast, true);
    ExpectValuesAndIndex(*copyLast, false);
    // Only the column made plain shows its values.
    EXPECT_TRUE(HoldsPlainValues(raw));
    third->CloseFields();
}

}  // namespace
}  // namespace kor::test
