/*
 * Checks encryption of a database's structure and data, with separate keys for each, on real
 * files. The fixture creates a database with 200 known records; tests change its keys, reopen it
 * in a new object and look at the error code, the records and the raw file bytes. Reopen replaces
 * the shared `database` member, so later checks in a test work on the new object. Files are
 * searched after Close, and DataIsIntact needs an open database.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "database/object/database_doubles.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kor/encryptor.h"

namespace kor {
namespace {

using test::CodeOf;
using test::StoragePlace;

// The length leaves out the closing zero. Tests pass the raw pointer on, so a key made inside a
// call lives only until that statement ends.
smart_ptr<EncryptionKey> Key(const char* text) {
    return smart_ptr<EncryptionKey>(new EncryptionKey(text, static_cast<u32>(std::char_traits<char>::length(text))));
}

constexpr u32 kRecords = 200;
// A value of record r that no file holds by chance.
i32 ValueOf(u32 r) { return 0x5A5A0000 + i32(r); }

// Whether some file of the folder holds `bytes`.
bool FilesHold(const StoragePlace& place, const std::vector<u8>& bytes) {
    for (const std::string& name : place.Files()) {
        // Asks for up to 2^30 bytes of each file. Files are searched one by one, so a sequence
        // split between two of them is not found.
        const std::vector<u8> all = test::FileBytes(place / name, 0, size_t(1) << 30);
        if (std::search(all.begin(), all.end(), bytes.begin(), bytes.end()) != all.end()) return true;
    }
    return false;
}

// A database on disk with its schema on the system tables, and one table "customers" of
// `kRecords` records, reopened in new objects with the keys a test gives.
class DatabaseKeys : public testing::Test {
protected:
    void SetUp() override {
        database = Make();
        // The mode is set before Create, so the files are laid out in that mode from the start.
        database->put_Mode(mode);
        database->Create();
        auto table =
            database->CreateTableEx(String("customers"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        auto field = table->AddField(String("amount"), kTypeLong, kFieldIndexed, nullptr);
        auto amount = query_interface<I_FieldEx>(field);
        // Counts from 1 as record numbers do: record r holds ValueOf(r), which DataIsIntact relies
        // on.
        for (u32 r = 1; r <= kRecords; ++r) {
            amount->get_ValueForChange(kKeepOldValue)->put_Long(ValueOf(r));
            table->AddRecord();
        }
    }
    smart_ptr<Database> Make() {
        smart_ptr<Database> made = make_counted<Database>(kStorageDisk);
        made->MakeSchema();
        made->put_Location(place.Location("shop"));
        return made;
    }
    // Closes the database and opens it again in a new object with the keys given; answers the
    // code that the open raised.
    u32 Reopen(const EncryptionKey* dataKey, const EncryptionKey* structureKey) {
        // A refused open leaves the database closed, so this test lets Reopen be called several
        // times in a row.
        if (database->get_IsOpen()) database->Close();
        database = Make();
        // Keys are handed over before Open, which checks them; null means that no key is given.
        database->UseDataKey(dataKey);
        database->UseStructureKey(structureKey);
        return CodeOf([&] { database->Open(); });
    }
    // Whether the table came back with every value, also through its index.
    bool DataIsIntact() {
        auto table = query_interface<I_TableEx>(database->get_Table(String("customers")));
        if (!table || table->get_RecordCount() != kRecords) return false;
        auto amount = table->get_FieldEx(String("amount"));
        for (u32 r = 1; r <= kRecords; ++r) {
            // Moves the table to record r, so that the field's value below is that record's.
            table->put_RecID(r);
            if (amount->get_Value()->get_Long() != ValueOf(r)) return false;
        }
        // The search key is a clone, which has the field's own type and can be changed without
        // touching the current record.
        smart_ptr<I_Value> key = amount->get_Value()->Clone(false);
        key->put_Long(ValueOf(kRecords / 2));
        // Every record has a different value, so the search must find exactly one, number 100.
        const smart_ptr<BitSet> found = amount->FindValue(key, nullptr, false);
        return found && found->get_Count() == 1 && found->Include(kRecords / 2);
    }
    bool FilesShowTheTableName() const {
        // "customers" is 9 characters of two bytes each, low byte first. The length 18 is needed
        // because the text would otherwise end at its first zero.
        const std::string name("c\0u\0s\0t\0o\0m\0e\0r\0s\0", 18);
        return FilesHold(place, std::vector<u8>(name.begin(), name.end()));
    }
    // Four values of consecutive records, as a plain data file keeps them.
    bool FilesShowTheValues() const {
        // Lowest byte first: record 1 holds 0x5A5A0001 and gives 01 00 5A 5A. Four records make a
        // run of 16 bytes.
        std::vector<u8> bytes;
        for (u32 r = 1; r <= 4; ++r)
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(u8(u32(ValueOf(r)) >> shift));
        return FilesHold(place, bytes);
    }

    StoragePlace place;
    smart_ptr<Database> database;
    DbMode mode = kDefaultDbMode;
};

// The same in each way of sharing files among the volumes.
class DatabaseKeysInEveryMode : public DatabaseKeys, public testing::WithParamInterface<DbMode> {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which passes `mode` to the database before creating it.
        mode = GetParam();
        DatabaseKeys::SetUp();
    }
};

TEST_F(DatabaseKeys, APlainDatabaseComesBackWholeAndShowsItsNamesAndValues) {
    ASSERT_EQ(Reopen(nullptr, nullptr), 0u);
    EXPECT_TRUE(DataIsIntact());
    database->Close();
    // These two searches must succeed on plain files; otherwise their failure on encrypted files
    // would prove nothing.
    EXPECT_TRUE(FilesShowTheTableName());
    EXPECT_TRUE(FilesShowTheValues());
}

TEST_P(DatabaseKeysInEveryMode, EncryptedStructureAndDataHideEveryNameAndValueAndOpenOnlyWithBothKeys) {
    // The table already exists here, so the names written earlier have to disappear from the files
    // too.
    database->EncryptStructure(Key("structure").get());
    database->Close();
    EXPECT_FALSE(FilesShowTheTableName());
    ASSERT_EQ(Reopen(nullptr, Key("structure").get()), 0u);
    database->Encrypt(Key("data").get());
    EXPECT_TRUE(DataIsIntact());
    database->Close();
    EXPECT_FALSE(FilesShowTheTableName());
    EXPECT_FALSE(FilesShowTheValues());

    // The four refused pairs each have one right key and one that is missing or wrong. The right
    // pair comes last, so the database is open for the check after the loop.
    const struct {
        const char* data;
        const char* structure;
        u32 code;
    } cases[] = {
        {"data", nullptr, err::kWrongKey},
        {"data", "wrong", err::kWrongKey},
        {nullptr, "structure", err::kWrongKey},
        {"wrong", "structure", err::kWrongKey},
        {"data", "structure", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.data ? c.data : "-") << " " << (c.structure ? c.structure : "-"));
        // Named variables keep both keys alive while Reopen uses their raw pointers.
        auto data = c.data ? Key(c.data) : nullptr;
        auto structure = c.structure ? Key(c.structure) : nullptr;
        EXPECT_EQ(Reopen(data.get(), structure.get()), c.code);
        EXPECT_EQ(database->get_IsOpen(), c.code == 0);
    }
    EXPECT_TRUE(DataIsIntact());
}

INSTANTIATE_TEST_SUITE_P(Modes, DatabaseKeysInEveryMode,
                         testing::Values(DbMode::kAllInOne, DbMode::kDescriptionApart,
                                         DbMode::kDescriptionAndIndexApart, DbMode::kEachApart, DbMode::kIndexApart,
                                         DbMode::kBlobAndIndexApart, DbMode::kBlobApart,
                                         DbMode::kDescriptionAndBlobApart));

TEST_F(DatabaseKeys, AKeyForWhatIsNotEncryptedIsRefused) {
    EXPECT_EQ(Reopen(nullptr, Key("structure").get()), err::kKeyNotExpected);
    EXPECT_FALSE(database->get_IsOpen());
    EXPECT_EQ(Reopen(Key("data").get(), nullptr), err::kKeyNotExpected);
    EXPECT_FALSE(database->get_IsOpen());
    // Opening without keys afterwards shows that the two refusals left the files usable.
    EXPECT_EQ(Reopen(nullptr, nullptr), 0u);
    EXPECT_TRUE(DataIsIntact());
}

// The text of a refused key, for a user who opened a database with the wrong key or none.
std::string MessageOf(const std::function<void()>& action) {
    // Gives an empty text if nothing is thrown, which fails the substring checks; exceptions of
    // other types pass through.
    try {
        action();
    } catch (const xException& e) {
        return e.get_ErrorString().toUTF8();
    }
    return "";
}

TEST_F(DatabaseKeys, ARefusedKeySaysWhatIsWrongAndWhatToDo) {
    EXPECT_THAT(MessageOf([&] { database->Decrypt(Key("data").get()); }), testing::HasSubstr("is not encrypted"));
    database->Close();
    // Done by hand rather than with Reopen, which gives only the error code and not the message.
    database = Make();
    database->UseDataKey(Key("data").get());
    EXPECT_THAT(MessageOf([&] { database->Open(); }),
                testing::HasSubstr("not encrypted: open or change it without a key"));
    ASSERT_EQ(Reopen(nullptr, nullptr), 0u);
    database->Encrypt(Key("data").get());
    database->Close();
    database = Make();
    database->UseDataKey(Key("wrong").get());
    EXPECT_THAT(MessageOf([&] { database->Open(); }),
                testing::HasSubstr("wrong or missing: give the key that the data was encrypted with"));
    ASSERT_EQ(Reopen(Key("data").get(), nullptr), 0u);
    EXPECT_TRUE(DataIsIntact());
}

TEST_F(DatabaseKeys, AnEmptyStructureKeyIsRefusedAndChangesNothing) {
    const smart_ptr<EncryptionKey> empty(new EncryptionKey("", 0));
    EXPECT_EQ(CodeOf([&] { database->EncryptStructure(empty.get()); }), err::kWrongKey);
    EXPECT_FALSE(database->get_HasStructureKey());
    auto key = Key("structure");
    database->EncryptStructure(key.get());
    // The old key is right and only the new one is empty. Opening with the old key afterwards
    // shows that it is still in force.
    EXPECT_EQ(CodeOf([&] { database->ChangeStructureKey(key.get(), empty.get()); }), err::kWrongKey);
    ASSERT_EQ(Reopen(nullptr, key.get()), 0u);
    EXPECT_TRUE(DataIsIntact());
}

TEST_F(DatabaseKeys, ReKeyingAndDecryptingTheStructureKeepTheSchema) {
    auto first = Key("first"), second = Key("second");
    database->EncryptStructure(first.get());
    // Encrypting again gives no old key; a wrong old key changes nothing.
    EXPECT_EQ(CodeOf([&] { database->EncryptStructure(second.get()); }), err::kWrongKey);
    EXPECT_EQ(CodeOf([&] { database->ChangeStructureKey(second.get(), first.get()); }), err::kWrongKey);
    ASSERT_EQ(Reopen(nullptr, first.get()), 0u);

    database->ChangeStructureKey(first.get(), second.get());
    // Both directions count: the old key must stop working and the new one must open the database.
    EXPECT_EQ(Reopen(nullptr, first.get()), err::kWrongKey);
    ASSERT_EQ(Reopen(nullptr, second.get()), 0u);
    EXPECT_TRUE(DataIsIntact());

    database->DecryptStructure(second.get());
    database->Close();
    // The header starts at 1024, and its magic and four 2-byte numbers take 12 bytes. The next
    // four are the encrypted flag and the example length, both back to zero.
    EXPECT_EQ(test::FileBytes(place / "shop.kdb", 1024 + 12, 4), (std::vector<u8>{0, 0, 0, 0}));
    ASSERT_EQ(Reopen(nullptr, nullptr), 0u);
    EXPECT_TRUE(DataIsIntact());
    database->Close();
    EXPECT_TRUE(FilesShowTheTableName());
}

TEST_F(DatabaseKeys, ReKeyingAndDecryptingTheDataKeepTheValues) {
    auto first = Key("first"), second = Key("second");
    database->Encrypt(first.get());
    // Reopening first means that the key is changed on data read back from disk, not on the object
    // that encrypted it.
    ASSERT_EQ(Reopen(first.get(), nullptr), 0u);
    database->ChangeEncryptionKey(first.get(), second.get());
    EXPECT_TRUE(DataIsIntact());
    EXPECT_EQ(Reopen(first.get(), nullptr), err::kWrongKey);
    ASSERT_EQ(Reopen(second.get(), nullptr), 0u);
    EXPECT_TRUE(DataIsIntact());

    database->Decrypt(second.get());
    ASSERT_EQ(Reopen(nullptr, nullptr), 0u);
    EXPECT_FALSE(database->get_IsEncrypted());
    EXPECT_TRUE(DataIsIntact());
    database->Close();
    // The values must be readable in the files again, so decrypting has rewritten the stored
    // records and not just dropped the key.
    EXPECT_TRUE(FilesShowTheValues());
}

// A null key stands for "no key" and is right only while the structure is plain. A key given then
// is kKeyNotExpected; once encrypted, a different or missing key is kWrongKey.
TEST_F(DatabaseKeys, CheckStructureKeyTellsTheKeyInUse) {
    auto key = Key("structure");
    EXPECT_EQ(CodeOf([&] { database->CheckStructureKey(nullptr); }), 0u);
    EXPECT_EQ(CodeOf([&] { database->CheckStructureKey(key.get()); }), err::kKeyNotExpected);
    database->EncryptStructure(key.get());
    EXPECT_TRUE(database->get_HasStructureKey());
    EXPECT_EQ(CodeOf([&] { database->CheckStructureKey(key.get()); }), 0u);
    EXPECT_EQ(CodeOf([&] { database->CheckStructureKey(Key("other").get()); }), err::kWrongKey);
    EXPECT_EQ(CodeOf([&] { database->CheckStructureKey(nullptr); }), err::kWrongKey);
}

}  // namespace
}  // namespace kor
