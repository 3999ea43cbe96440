#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "support/code_of.h"

namespace kor {
namespace {

using test::CodeOf;
using test::StoragePlace;

smart_ptr<ksql::I_SqlDatabase> DatabaseAt(const StoragePlace& place) {
    smart_ptr<ksql::I_SqlDatabase> sql = ksql::CreateSqlDatabase(kStorageDisk);
    query_interface<I_Database>(sql.get())->put_Location(place.Location("shop"));
    return sql;
}

I_Database& Of(const smart_ptr<ksql::I_SqlDatabase>& sql) { return *query_interface<I_Database>(sql.get()); }

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

u32 CountOfItems(const smart_ptr<ksql::I_SqlDatabase>& sql) {
    return sql->SqlSelect(String("SELECT * FROM item"))->get_RecordCount();
}

TEST(CreateOverExistingFiles, IsRefusedAndTheStoredDatabaseOpensWhole) {
    const StoragePlace place;
    {
        const auto sql = DatabaseAt(place);
        Of(sql).Create();
        sql->SqlExecute(String("CREATE TABLE item (name VARCHAR(10)); INSERT INTO item VALUES ('pen')"));
        Of(sql).Close();
    }
    const std::string before = Contents(place / "shop.dat");
    const auto again = DatabaseAt(place);
    EXPECT_EQ(CodeOf([&] { Of(again).Create(); }), err::kDatabaseExists);
    EXPECT_FALSE(Of(again).get_IsOpen());
    EXPECT_EQ(Contents(place / "shop.dat"), before);
    Of(again).Open();
    EXPECT_EQ(CountOfItems(again), 1u);
    Of(again).Close();
}

// A data, BLOB or index file without its description file would be emptied by the new volume.
TEST(CreateOverExistingFiles, IsRefusedWhenAnyFileOfTheDatabaseLiesThere) {
    for (const char* name : {"shop.kdb", "shop.dat", "shop.blb", "shop.ind"}) {
        SCOPED_TRACE(name);
        const StoragePlace place;
        std::ofstream(place / name) << "kept";
        const auto sql = DatabaseAt(place);
        EXPECT_EQ(CodeOf([&] { Of(sql).Create(); }), err::kDatabaseExists);
        EXPECT_EQ(place.Files(), std::set<std::string>{name});
        EXPECT_EQ(Contents(place / name), "kept");
    }
}

TEST(CreateOverExistingFiles, SucceedsOnceTheOldDatabaseIsThrownOut) {
    const StoragePlace place;
    const auto sql = DatabaseAt(place);
    Of(sql).Create();
    sql->SqlExecute(String("CREATE TABLE item (name VARCHAR(10)); INSERT INTO item VALUES ('pen')"));
    Of(sql).Close();
    Of(sql).ThrowOut();
    Of(sql).Create();
    sql->SqlExecute(String("CREATE TABLE item (name VARCHAR(10))"));
    EXPECT_EQ(CountOfItems(sql), 0u);
    Of(sql).Close();
}

}  // namespace
}  // namespace kor
