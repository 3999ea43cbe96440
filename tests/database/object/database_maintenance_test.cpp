/*
 * The tests run Reindex, Defragment, Compact and Diagnose on databases that hold small known
 * tables, and compare index objects, file lengths, found records and report texts.
 * TableWithNumbers fills a table in a fixed order, so the expected record IDs can be read off the
 * list of numbers. File lengths are measured after a Flush, so that pending writes do not blur
 * them. Most tests use the real schema, because the indexes and tables of the system matter to the
 * results.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "database/object/database_doubles.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "frame/report/memory_stream.h"
#include "kshared/io/file_errors.h"
#include "kshared/sets/bit_set.h"

namespace kor {
namespace {

using test::CodeOf;
using test::StoragePlace;

// A database with the schema on its system tables, as `CreateDatabase` makes it.
smart_ptr<I_DatabaseEx> NewDiskDatabase(const StoragePlace& place) {
    auto database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageDisk));
    database->put_Location(place.Location("shop"));
    return database;
}

// Record IDs follow the order of the list, starting at 1: {5, 3, 5} puts 5 in records 1 and 3. The
// field has no index unless the attributes ask for one.
smart_ptr<I_TableEx> TableWithNumbers(const smart_ptr<I_DatabaseEx>& database, const char* name,
                                      const std::vector<i32>& numbers, u16 attributes = kFieldNullable) {
    auto table = database->CreateTableEx(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto field = table->AddField(String("n"), kTypeLong, attributes, nullptr);
    for (i32 n : numbers) {
        // The value is put into the field first, and AddRecord then stores it as the new record.
        field->get_ValueForChange(kKeepOldValue)->put_Long(n);
        table->AddRecord();
    }
    return table;
}

// A null set counts as having no members, so a search result can be passed in unchecked.
std::vector<RecID> Members(const smart_ptr<BitSet>& set) {
    std::vector<RecID> members;
    if (set) set->ForEach_1_Bit([&](RecID rec) { members.push_back(rec); });
    return members;
}

TEST(DatabaseMaintenance, ReindexMakesEveryIndexAnewTheSystemTablesToo) {
    StoragePlace place;
    auto database = NewDiskDatabase(place);
    database->Create();
    auto table = TableWithNumbers(database, "t", {5, 3, 5}, kFieldNullable | kFieldIndexed);
    auto field = table->get_Field(String("n"));
    ASSERT_TRUE(field->FindValue(field->get_Value(), nullptr, false));
    // This count covers user indexes; get_IndexAt below also walks those of the system tables,
    // which is why the two differ by 5.
    const u32 registered = database->get_IndexCount();
    // Held, so that no new index can take an old one's address.
    std::vector<smart_ptr<I_Index>> held;
    std::set<I_Index*> before;
    for (u32 i = 1; database->get_IndexAt(i); ++i) {
        held.push_back(database->get_IndexAt(i));
        before.insert(held.back().get());
    }
    // The five indexes of the system tables and the user field's.
    EXPECT_EQ(before.size(), registered + 5);
    EXPECT_GE(registered, 1u);

    database->Reindex();
    EXPECT_EQ(database->get_IndexCount(), registered);
    // An old address turning up again would mean that an index was kept and not made anew.
    for (u32 i = 1; database->get_IndexAt(i); ++i) EXPECT_FALSE(before.count(database->get_IndexAt(i).get())) << i;
    smart_ptr<I_Value> five = database->CreateValue(kTypeLong, 0, nullptr);
    five->put_Long(5);
    EXPECT_EQ(Members(field->FindValue(five, nullptr, false)), (std::vector<RecID>{1, 3}));
    database->Close();
}

// The dropped table's segments lie before the kept table's: compacting moves those down.
TEST(DatabaseMaintenance, CompactGivesFreeSegmentsBackAndDefragmentLeavesLengths) {
    StoragePlace place;
    auto database = NewDiskDatabase(place);
    // The segment size is set before Create, so the files are laid out with it. Small segments
    // make the freed space many segments long.
    database->put_SegmentSize(256);
    database->Create();
    // At four bytes each, 4000 numbers take 16000 bytes, and 16000 / 256 is 62.5 segments.
    auto dropped = TableWithNumbers(database, "dropped", std::vector<i32>(4000, 7));
    auto kept = TableWithNumbers(database, "kept", {1, 2, 3});
    database->DropTable(smart_ptr<I_Table>(dropped.get()));
    database->Flush();
    const std::string data = place / "shop.dat";
    // Measured after the drop: the freed segments still count towards the file's length, and it is
    // these that Compact must give back.
    const auto full = std::filesystem::file_size(data);

    std::map<std::string, std::uintmax_t> lengths;
    for (const std::string& name : place.Files()) lengths[name] = std::filesystem::file_size(place / name);
    database->Defragment();
    for (const auto& [name, length] : lengths) EXPECT_EQ(std::filesystem::file_size(place / name), length) << name;

    database->Compact();
    // 4000 numbers fill more than 62 segments of 256 bytes.
    EXPECT_LE(std::filesystem::file_size(data) + 62 * 256, full);
    // The values equal the record numbers, so this reading shows that the kept table's data
    // survived being moved.
    auto field = query_interface<I_FieldEx>(kept->get_Field(String("n")));
    for (RecID rec = 1; rec <= 3; ++rec) {
        field->ReadRecord(rec);
        EXPECT_EQ(field->get_Value()->get_Long(), i32(rec));
    }
    database->Close();
}

TEST(DatabaseMaintenance, ADroppedTablesSpaceIsTheNextTables) {
    StoragePlace place;
    auto database = NewDiskDatabase(place);
    database->put_SegmentSize(256);
    database->Create();
    auto dropped = TableWithNumbers(database, "dropped", std::vector<i32>(2000, 7));
    database->Flush();
    const std::string data = place / "shop.dat";
    // Measured before the drop, unlike in the compacting test: the next table must fit in the
    // space given up.
    const auto full = std::filesystem::file_size(data);
    database->DropTable(smart_ptr<I_Table>(dropped.get()));
    // The same number of values of the same type needs the same room, so the file should end at
    // exactly its old length. Space that was not reused would make it longer.
    TableWithNumbers(database, "next", std::vector<i32>(2000, 8));
    database->Flush();
    EXPECT_EQ(std::filesystem::file_size(data), full);
    database->Close();
}

// The index file is made anew and empty, and every index is built again from the values.
TEST(DatabaseMaintenance, ADatabaseWhoseIndexFileIsGoneFindsItsRecordsAgain) {
    StoragePlace place;
    {
        auto database = NewDiskDatabase(place);
        database->Create();
        TableWithNumbers(database, "t", {5, 3, 5, 8}, kFieldNullable | kFieldIndexed);
        database->Close();
    }
    // The first object is closed and released by now, so the file is removed while nothing uses
    // it.
    std::filesystem::remove(place / "shop.ind");
    auto database = NewDiskDatabase(place);
    database->Open();
    auto table = database->get_UserTableAt(1);
    ASSERT_TRUE(table);
    auto field = table->get_Field(String("n"));
    smart_ptr<I_Value> five = database->CreateValue(kTypeLong, 0, nullptr);
    five->put_Long(5);
    EXPECT_EQ(Members(field->FindValue(five, nullptr, false)), (std::vector<RecID>{1, 3}));
    EXPECT_EQ(database->get_IndexCount(), 1u);
    // The search above tests one value; the diagnosis also checks the rebuilt index against the
    // table.
    EXPECT_TRUE(database->Diagnose(nullptr, 0));
    database->Close();
}

// An index that lacks a record of its field: the table's check finds it.
void DamageIndex(const smart_ptr<I_TableEx>& table) {
    auto field = query_interface<I_FieldEx>(table->get_Field(String("n")));
    // Reading record 1 puts its value in the field, so that Remove names an entry the index really
    // has: with {4, 5} it takes out 4 for record 1. The stored record stays, and index and field
    // now disagree.
    field->ReadRecord(1);
    field->get_Storage()->get_Index(true)->Remove(field->get_Value().get(), 1);
}

TEST(DatabaseMaintenance, DiagnoseReportsEveryDamagedTableButTheTemporaryOnes) {
    StoragePlace place;
    auto database = NewDiskDatabase(place);
    database->Create();
    TableWithNumbers(database, "sound", {1, 2}, kFieldNullable | kFieldIndexed);
    EXPECT_TRUE(database->Diagnose(nullptr, 0));
    auto scratch = database->CreateTableEx(String("scratch"), kTableTemporary, kStorageDefault, kTableStorageSeparate);
    scratch->AddField(String("n"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
    scratch->AddRecord();
    DamageIndex(scratch);
    // The table's own check does find the damage, so the database's clean result below comes from
    // passing over temporary tables.
    EXPECT_FALSE(scratch->Diagnose(nullptr, 0));
    EXPECT_TRUE(database->Diagnose(nullptr, 0));

    // Two tables are damaged to show that the diagnosis goes on after the first bad one: both
    // titles must appear in the report.
    for (const char* name : {"left", "right"})
        DamageIndex(TableWithNumbers(database, name, {4, 5}, kFieldNullable | kFieldIndexed));
    EXPECT_FALSE(database->Diagnose(nullptr, 0));
    smart_ptr<test::MemoryStream> out(new test::MemoryStream);
    EXPECT_FALSE(database->Diagnose(out.get(), 2));
    for (const char* title : {"Table: left", "Table: right"})
        EXPECT_NE(out->text.find(title), std::string::npos) << title;
    EXPECT_EQ(out->text.find("Table: scratch"), std::string::npos);
    EXPECT_NE(out->text.find("Problems found! "), std::string::npos);
    database->Close();
}

TEST(DatabaseMaintenance, DiagnoseRefusesAClosedDatabaseAndReportsUnderItsOwnTitle) {
    StoragePlace place;
    auto database = test::NewDatabase(make_counted<test::FakeSchema>());
    database->put_Location(place.Location("shop"));
    // Caught by hand because the exception's text is checked as well as its code: its first
    // argument must be the database's location.
    try {
        database->Diagnose(nullptr, 0);
        ADD_FAILURE() << "a closed database was diagnosed";
    } catch (const xOSFileError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kFileNotOpen);
        EXPECT_EQ(String(e.get_Text(1)), database->get_Location()->get_LocationText());
    }

    database->Create();
    // A temporary table is not the database's to diagnose.
    database->CreateTable(String("scratch"), kTableTemporary, kStorageDefault, kTableStorageSeparate);
    smart_ptr<test::MemoryStream> out(new test::MemoryStream);
    EXPECT_TRUE(database->Diagnose(out.get(), 4));
    EXPECT_NE(out->text.find("Database:"), std::string::npos) << out->text;
    EXPECT_NE(out->text.find("DBStorage:"), std::string::npos) << out->text;
    EXPECT_NE(out->text.find("All right!"), std::string::npos) << out->text;
    EXPECT_TRUE(database->Diagnose(nullptr, 0));
    database->Close();
}

}  // namespace
}  // namespace kor
