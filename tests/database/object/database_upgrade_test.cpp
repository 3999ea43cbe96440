#include <gtest/gtest.h>

#include <fstream>

#include "database/object/database_doubles.h"
#include "database/storage/db_storage.h"
#include "database/storage/storage_place.h"
#include "fields/field_imp.h"
#include "frame/error_codes.h"
#include "index/index_kinds.h"
#include "kshared/io/file.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value_factory.h"
#include "links/binary/binary_link_imp.h"
#include "storage/volume/volume.h"
#include "storage/volume/volume_on_file.h"

namespace kor {
namespace {

using test::FileBytes;
using test::StoragePlace;

constexpr u32 kVersionAt = 1024 + 6;

// An older database file, made by hand: the header's format version is rewritten.
void PutFormatVersion(const std::string& path, u16 version) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(kVersionAt);
    const char bytes[2] = {static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)};
    file.write(bytes, 2);
}

std::vector<u8> VersionBytes(u16 version) { return {u8(version & 0xFF), u8(version >> 8)}; }

TEST(DatabaseUpgrade, EveryOlderFormatComesUpToTheCurrentOneAndStaysThere) {
    for (u16 version : {0x200, 0x230, 0x240, 0x250}) {
        SCOPED_TRACE(version);
        StoragePlace place;
        const std::string description = place / "shop.kdb";
        {
            auto database = CreateDatabase(kStorageDisk);
            database->put_Location(place.Location("shop"));
            database->Create();
            database->Close();
        }
        PutFormatVersion(description, version);
        for (int open = 1; open <= 2; ++open) {
            auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
            database->put_Location(place.Location("shop"));
            database->Open();
            // Written at once: the upgrade ends with a flush.
            EXPECT_EQ(FileBytes(description, kVersionAt, 2), VersionBytes(0x260)) << open;
            EXPECT_EQ(database->get_IndexCount(), 0u);
            database->Close();
        }
    }
}

// The upgrade writes the files: from files this user may not write (root may write any, so the
// files say so themselves here), an older database does not open, and its files keep their
// version for an open that may write them.
TEST(DatabaseUpgrade, AnOlderDatabaseOnFilesItMayNotWriteDoesNotOpen) {
    StoragePlace place;
    const std::string description = place / "shop.kdb";
    auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
    database->put_Location(place.Location("shop"));
    database->Create();
    database->Close();
    PutFormatVersion(description, 0x240);
    const auto* storage = dynamic_cast<const DbStorage*>(database->get_Storage().get());
    ASSERT_NE(storage, nullptr);
    for (const EVolumeSlot slot : {kVolumeDescription, kVolumeData, kVolumeBlobs, kVolumeIndexes})
        dynamic_cast<File*>(dynamic_cast<VolumeOnFile&>(*storage->get_Volume(slot, false)).get_OSFile())
            ->put_ReadOnly(true);
    try {
        database->Open();
        ADD_FAILURE() << "an older database opened from files it may not write";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kStorageIsReadOnly);
    }
    EXPECT_FALSE(database->get_IsOpen());
    EXPECT_EQ(FileBytes(description, kVersionAt, 2), VersionBytes(0x240));
}

// A file of a format no reader here takes is refused before its schema is read, and leaves no
// database open.
TEST(DatabaseUpgrade, AFormatNoReaderTakesLeavesNoDatabaseOpen) {
    StoragePlace place;
    const std::string description = place / "shop.kdb";
    auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
    database->put_Location(place.Location("shop"));
    database->Create();
    database->Close();
    PutFormatVersion(description, 0x100);
    EXPECT_THROW(database->Open(), xException);
    EXPECT_FALSE(database->get_IsOpen());
    EXPECT_EQ(FileBytes(description, kVersionAt, 2), VersionBytes(0x100));
    // The files were let go: the same object opens them once they are of a format it reads.
    PutFormatVersion(description, 0x260);
    database->Open();
    EXPECT_TRUE(database->get_IsOpen());
    database->Close();
}

smart_ptr<I_DatabaseEx> OpenDatabase(const StoragePlace& place) {
    auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
    database->put_Location(place.Location("shop"));
    database->Open();
    return database;
}

using Bytes = std::vector<u8>;

// Replaces a field's data file by bytes of an older format, with the table's files closed.
void PutDataFile(I_TableEx& table, const char* field, const Bytes& bytes) {
    const u16 id = table.get_FieldEx(String(field))->get_ID();
    smart_ptr<I_File> file = table.get_Storage()->MakeFile(kFileData, id, kStorageDefault, false, false);
    file->Create();
    file->Write(bytes.data(), 0, u32(bytes.size()));
    file->Close();
}

void PutBytes(const smart_ptr<I_Field>& field, const Bytes& bytes) {
    dynamic_cast<I_ValueBinary&>(*field->get_ValueForChange(kKeepOldValue)).put_Data(bytes.data(), u32(bytes.size()));
}

Bytes ValueBytes(const smart_ptr<I_FieldEx>& field) {
    const auto& value = dynamic_cast<const I_ValueBinary&>(*field->get_Value());
    return Bytes(value.get_Data(), value.get_Data() + value.get_DataLength());
}

// Slots of a 16-bit length and `room` bytes, one for each value, as binary columns keep them.
Bytes Slots(const std::vector<Bytes>& values, size_t room) {
    Bytes file;
    for (const Bytes& value : values) {
        const size_t at = file.size();
        file.resize(at + 2 + room);
        file[at] = u8(value.size());
        std::copy(value.begin(), value.end(), file.begin() + long(at + 2));
    }
    return file;
}

// Three records of a Boolean, a FixedBinary and a VarBinary column, stored as the older formats
// stored them where the version's upgrade converts them: a Boolean as one byte per record
// before 0x240, a FixedBinary with two surplus bytes before 0x250, a VarBinary as slots of a
// length word and its room before 0x250. After the upgrade every value reads as it was, and a
// column that the version kept as it is now is left alone.
TEST(DatabaseUpgrade, TheColumnsThatAFormatKeptOtherwiseAreConvertedAndReadBackRight) {
    constexpr size_t kRoom = 40;  // the default length of both binary columns
    const bool flags[] = {true, false, true};
    const std::vector<Bytes> binaries = {{1, 2}, {3, 4}, {5, 6}};
    const std::vector<Bytes> varying = {{7}, {}, {8, 9, 10}};
    for (u16 version : {0x200, 0x230, 0x240, 0x250}) {
        SCOPED_TRACE(version);
        StoragePlace place;
        {
            auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
            database->put_Location(place.Location("shop"));
            database->Create();
            auto table = database->CreateTableEx(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
            auto flag = table->AddField(String("flag"), kTypeBoolean, kFieldNoFlags, nullptr);
            auto fixed = table->AddField(String("fixed"), kTypeFixedBinary, kFieldNoFlags, nullptr);
            auto bytes = table->AddField(String("bytes"), kTypeVarBinary, kFieldNoFlags, nullptr);
            for (size_t r = 0; r < 3; ++r) {
                flag->get_ValueForChange(kKeepOldValue)->put_Boolean(flags[r]);
                PutBytes(fixed, binaries[r]);
                PutBytes(bytes, varying[r]);
                table->AddRecord();
            }
            database->Close();
        }
        {
            auto database = OpenDatabase(place);
            auto table = database->get_UserTableAt(1);
            table->get_Storage()->Close();
            if (version <= 0x230) PutDataFile(*table, "flag", {1, 0, 1});
            if (version <= 0x240) {
                Bytes old = Slots(binaries, kRoom);
                old.insert(old.end(), {0xAA, 0xBB});
                PutDataFile(*table, "fixed", old);
            }
            if (version < 0x250) PutDataFile(*table, "bytes", Slots(varying, kRoom));
            database->Close();
        }
        PutFormatVersion(place / "shop.kdb", version);

        auto database = OpenDatabase(place);
        auto table = database->get_UserTableAt(1);
        ASSERT_TRUE(table);
        auto flag = table->get_FieldEx(String("flag"));
        auto fixed = table->get_FieldEx(String("fixed"));
        auto bytes = table->get_FieldEx(String("bytes"));
        EXPECT_EQ(fixed->get_Storage()->get_DataFile()->get_Length(), 3 * (kRoom + 2));
        for (RecID r = 1; r <= 3; ++r) {
            table->put_RecID(r);
            EXPECT_EQ(flag->get_Value()->get_Boolean(), flags[r - 1]) << r;
            EXPECT_EQ(ValueBytes(fixed), binaries[r - 1]) << r;
            EXPECT_EQ(ValueBytes(bytes), varying[r - 1]) << r;
        }
        database->Close();
    }
}

// The older layout kept the many side of a 1:M link in a unique index of (right, left) pairs;
// the upgrade of a 0x250 file moves them into the link's RecID file.
TEST(DatabaseUpgrade, ABinaryLinkOfTheOlderLayoutKeepsItsPairs) {
    StoragePlace place;
    i32 linkID = 0;
    {
        auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
        database->put_Location(place.Location("shop"));
        database->Create();
        auto left = database->CreateTableEx(String("l"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        auto right = database->CreateTableEx(String("r"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        for (const auto& table : {left, right}) {
            table->AddField(String("n"), kTypeLong, kFieldNullable, nullptr);
            for (int k = 0; k < 6; ++k) table->AddRecord();
        }
        auto rules = Create_Binary_Link_Properties(smart_ptr<I_Unknown>(static_cast<I_Table*>(left.get())),
                                                   smart_ptr<I_Unknown>(static_cast<I_Table*>(right.get())), kOneRecord,
                                                   kManyRecords, kOnDeletionSetNull, kStorageDefault);
        auto link = database->CreateLink(String("pairs"), kLinkBinary, smart_ptr<I_PropertyContainer>(rules.get()),
                                         false, true);
        linkID = i32(link->get_LinkID());
        // The pairs stand only in the old index, written beside the link's empty files.
        smart_ptr<I_File> file =
            database->get_Storage()
                ->get_Volume(kVolumeData, false)
                ->CreateEmbeddedFile(EmbeddedFileKey(linkID, kFileBinaryLink, Binary_Link_Imp::kRightIndexPart));
        const smart_ptr<I_Value> key = internal::CreateValue(kTypeULong);
        smart_ptr<I_Index> old = CreateIndex(EIndexKind::kUnique, *key, file.get(), String("binary_link_right_0"));
        old->Create();
        for (auto [r, l] : {std::pair<u32, RecID>{2, 1}, {5, 1}, {6, 4}}) {
            key->put_ULong(r);
            old->Insert(key.get(), l);
        }
        old->Close();
        database->Close();
    }
    PutFormatVersion(place / "shop.kdb", 0x250);

    auto database = OpenDatabase(place);
    auto link = database->get_Link(String("pairs"));
    ASSERT_TRUE(link);
    for (auto [l, r, linked] : {std::tuple{1u, 2u, true}, {1u, 5u, true}, {4u, 6u, true}, {1u, 3u, false}})
        EXPECT_EQ(link->IsLinked(RecIDPair{l, r}), linked) << l << " " << r;
    EXPECT_FALSE(database->get_Storage()
                     ->get_Volume(kVolumeData, false)
                     ->CreateEmbeddedFile(EmbeddedFileKey(linkID, kFileBinaryLink, Binary_Link_Imp::kRightIndexPart))
                     ->get_Exists());
    database->Close();
}

// The schema of an older file may give a VarChar column more characters than one holds now; its
// values would not fit, so such a 0x200 file is refused as it is. Later formats never had one.
TEST(DatabaseUpgrade, AVarCharColumnLongerThanOneHoldsNowRefusesA0x200File) {
    for (auto [version, refusal] : {std::pair<u16, u32>{0x200, err::kMaxLengthOutOfRange}, {0x230, 0}}) {
        SCOPED_TRACE(version);
        StoragePlace place;
        {
            auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
            database->put_Location(place.Location("shop"));
            database->Create();
            auto table = database->CreateTableEx(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
            smart_ptr<I_PropertyContainer> length = new PropertyContainer;
            length->Add(new Prop_MaxLen(2044));
            auto text = table->AddField(String("wide"), kTypeVarChar, kFieldNullable, length);
            database->get_Schema()->put_LongProperty(query_interface<I_SchemaStorable>(text).get(),
                                                     field_property::kMaxLength, 2045);
            database->Close();
        }
        PutFormatVersion(place / "shop.kdb", version);
        auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
        database->put_Location(place.Location("shop"));
        try {
            database->Open();
            EXPECT_EQ(refusal, 0u);
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), refusal);
            EXPECT_EQ(String(e.get_Text(1)), String("wide"));
            EXPECT_FALSE(database->get_IsOpen());
        }
        database->Close();
        EXPECT_EQ(FileBytes(place / "shop.kdb", kVersionAt, 2), VersionBytes(refusal != 0 ? version : 0x260));
    }
}

}  // namespace
}  // namespace kor
