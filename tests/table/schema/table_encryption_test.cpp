#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kor/encryptor.h"
#include "table/schema/schema_fixture.h"

namespace kor::test {
namespace {

smart_ptr<EncryptionKey> Key(const char* text) {
    return smart_ptr<EncryptionKey>(new EncryptionKey(text, static_cast<u32>(std::char_traits<char>::length(text))));
}

constexpr i32 kRecords = 300;

// The value of "b" in record r.
i32 BOf(RecID r) { return i32(r) * 13 + 1; }

// Whether `bytes` hold the values of "b" of records 1 to 4 one after the other, as a plain
// data file keeps them.
bool HoldsPlainValues(const std::vector<u8>& bytes) {
    std::vector<u8> pattern;
    for (RecID r = 1; r <= 4; ++r)
        for (int shift = 0; shift < 32; shift += 8) pattern.push_back(u8(u32(BOf(r)) >> shift));
    return std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) != bytes.end();
}

// A table whose values and index fill several pages of files on disk, made, encrypted and
// reopened over the same files and rows.
class TableEncryption : public testing::Test {
protected:
    void SetUp() override {
        stored.storage = OpenStorage(true);
        stored.reopen = [this] { return OpenStorage(false); };
        database = stored.Database();
        table = database->MakeTable("t", 3);
        auto a = table->AddFieldEx(String("a"), kTypeLong, kFieldIndexed, nullptr);
        auto b = table->AddFieldEx(String("b"), kTypeLong, 0, nullptr);
        for (i32 i = 1; i <= kRecords; ++i) {
            Set(*a, i * 7);
            Set(*b, BOf(RecID(i)));
            table->AddRecord();
        }
    }
    void Reopen() {
        stored.Close(database, {&table});
        database = stored.Database();
        database->Load();
        table = database->TableNamed("t");
        ASSERT_TRUE(table);
    }
    // Whether every record reads back as written, and the index finds each value of "a".
    bool ValuesAreIntact() {
        auto a = table->get_FieldEx(String("a")), b = table->get_FieldEx(String("b"));
        if (table->get_RecordCount() != u32(kRecords)) return false;
        for (RecID r = 1; r <= RecID(kRecords); ++r) {
            table->put_RecID(r);
            if (Get(*a) != i32(r) * 7 || Get(*b) != BOf(r)) return false;
        }
        smart_ptr<I_Value> key = a->get_Value()->Clone(false);
        key->put_Long(kRecords * 7);
        const smart_ptr<BitSet> found = a->FindValue(key, nullptr, false);
        return found && found->get_Count() == 1 && found->Include(RecID(kRecords));
    }

    smart_ptr<I_DatabaseStorage> OpenStorage(bool create) {
        smart_ptr<DbStorage> storage = NewStorage();
        storage->put_Location(place.Location("shop"));
        if (create)
            storage->Create();
        else
            storage->Open();
        return smart_ptr<I_DatabaseStorage>(storage.get());
    }
    // Whether some file of the database holds the values of "b" in plain.
    bool FilesHoldPlainValues() {
        for (const std::string& name : place.Files())
            if (HoldsPlainValues(FileBytes(place / name, 0, size_t(-1)))) return true;
        return false;
    }

    StoragePlace place;
    Stored stored;
    smart_ptr<TableOwningDatabase> database;
    smart_ptr<Table> table;
};

TEST_F(TableEncryption, EncryptsTheStoredPagesAndOpensOnlyWithTheKey) {
    table->Encrypt(Key("secret").get());
    EXPECT_TRUE(table->get_IsEncrypted());
    EXPECT_TRUE(ValuesAreIntact());
    Reopen();

    EXPECT_TRUE(table->get_IsEncrypted());
    EXPECT_EQ(CodeOf([&] { table->OpenEncrypted(Key("wrong").get()); }), err::kWrongKey);
    EXPECT_EQ(CodeOf([&] { table->OpenEncrypted(nullptr); }), err::kWrongKey);
    table->OpenEncrypted(Key("secret").get());
    EXPECT_TRUE(ValuesAreIntact());
}

TEST_F(TableEncryption, KeepsTheDataWhenTheKeyChangesAndWhenDecrypted) {
    table->Encrypt(Key("old").get());
    Reopen();
    table->OpenEncrypted(Key("old").get());
    table->ChangeEncryptionKey(Key("old").get(), Key("new").get());
    EXPECT_TRUE(ValuesAreIntact());
    Reopen();
    EXPECT_EQ(CodeOf([&] { table->OpenEncrypted(Key("old").get()); }), err::kWrongKey);
    table->OpenEncrypted(Key("new").get());
    EXPECT_TRUE(ValuesAreIntact());

    table->Decrypt(Key("new").get());
    Reopen();
    EXPECT_FALSE(table->get_IsEncrypted());
    EXPECT_EQ(CodeOf([&] { table->OpenEncrypted(Key("new").get()); }), err::kObjectNotEncrypted);
    EXPECT_TRUE(ValuesAreIntact());
}

TEST_F(TableEncryption, LeavesNoPlainValueInTheFilesAndReadsNoneWithoutTheKey) {
    Reopen();
    ASSERT_TRUE(FilesHoldPlainValues());
    table->Encrypt(Key("secret").get());
    Reopen();
    EXPECT_FALSE(FilesHoldPlainValues());

    // Opened without its key, the table shows neither its values nor the enciphered bytes.
    auto b = table->get_FieldEx(String("b"));
    EXPECT_EQ(CodeOf([&] {
                  table->put_RecID(1);
                  Get(*b);
              }),
              err::kWrongKey);

    table->OpenEncrypted(Key("secret").get());
    table->Decrypt(Key("secret").get());
    Reopen();
    EXPECT_TRUE(FilesHoldPlainValues());
    EXPECT_TRUE(ValuesAreIntact());
}

// Without the key nothing is read as plain and nothing plain is written among the enciphered
// pages: a record added or changed then would leave values that no key reads back.
TEST_F(TableEncryption, RefusesReadsAndWritesWithoutItsKeyAndKeepsItsRecords) {
    table->Encrypt(Key("secret").get());
    Reopen();
    auto a = table->get_FieldEx(String("a")), b = table->get_FieldEx(String("b"));
    smart_ptr<I_Value> key = a->get_Value()->Clone(false);
    key->put_Long(7);
    EXPECT_EQ(CodeOf([&] { a->FindValue(key, nullptr, false); }), err::kWrongKey);
    EXPECT_EQ(CodeOf([&] {
                  Set(*a, 1);
                  Set(*b, 2);
                  table->AddRecord();
              }),
              err::kWrongKey);
    EXPECT_EQ(CodeOf([&] {
                  table->put_RecID(5);
                  Set(*b, -1);
                  table->UpdateRecord(5);
              }),
              err::kWrongKey);
    Reopen();
    table->OpenEncrypted(Key("secret").get());
    EXPECT_TRUE(ValuesAreIntact());
}

// A field encrypted on its own refuses its values without its key; the index of another field
// of the table still finds its records.
TEST_F(TableEncryption, AFieldWithItsOwnKeyRefusesItsValuesWithoutIt) {
    query_interface<I_Encryptable>(table->get_FieldEx(String("b")))->Encrypt(Key("field key").get());
    Reopen();
    auto a = table->get_FieldEx(String("a")), b = table->get_FieldEx(String("b"));
    smart_ptr<I_Value> key = a->get_Value()->Clone(false);
    key->put_Long(14);
    const smart_ptr<BitSet> found = a->FindValue(key, nullptr, false);
    EXPECT_TRUE(found && found->get_Count() == 1 && found->Include(2));
    EXPECT_EQ(CodeOf([&] {
                  table->put_RecID(2);
                  Get(*b);
              }),
              err::kWrongKey);
    query_interface<I_Encryptable>(b)->OpenEncrypted(Key("field key").get());
    EXPECT_TRUE(ValuesAreIntact());
}

// Opened without its key, the table takes the key with the change itself: the old key is
// tested against the stored check text, where a right one was refused as given for data that
// is not encrypted.
TEST_F(TableEncryption, ChangesOrRemovesTheKeyWhenOpenedWithoutIt) {
    table->Encrypt(Key("old").get());
    Reopen();
    EXPECT_EQ(CodeOf([&] { table->ChangeEncryptionKey(Key("wrong").get(), Key("new").get()); }), err::kWrongKey);
    EXPECT_EQ(CodeOf([&] { table->Decrypt(Key("wrong").get()); }), err::kWrongKey);
    table->ChangeEncryptionKey(Key("old").get(), Key("new").get());
    EXPECT_TRUE(ValuesAreIntact());
    Reopen();
    table->Decrypt(Key("new").get());
    EXPECT_TRUE(ValuesAreIntact());
    Reopen();
    EXPECT_FALSE(table->get_IsEncrypted());
    EXPECT_TRUE(ValuesAreIntact());
}

TEST_F(TableEncryption, NamesOnlyItsTwoStoredProperties) {
    EXPECT_EQ(table->ItemKindFromCode(Encryptable_Imp::kIsEncryptedProperty), table_property::kIsEncrypted);
    EXPECT_EQ(table->ItemKindFromCode(Encryptable_Imp::kEncryptedExampleProperty), table_property::kEncryptedExample);
    EXPECT_EQ(CodeOf([&] { table->ItemKindFromCode(Encryptable_Imp::EncryptionProperty(2)); }), err::kInvalidParameter);
}

}  // namespace
}  // namespace kor::test
