#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/schema/schema_storable.h"
#include "database/storage/db_storage.h"
#include "database/storage/storage_place.h"
#include "support/doubles/interface_stubs.h"
#include "support/doubles/schema_stubs.h"
#include "support/doubles/stub_database_ex.h"

namespace kor {
namespace {

using test::StoragePlace;
using Log = std::vector<std::string>;

class LoggedTableStorage final : public Unknown_Over<test::Stub_TableStorage, I_TableStorage, I_Storage> {
public:
    LoggedTableStorage(std::string name, Log* log) : mName(std::move(name)), mLog(log) {}
    void Flush() override { mLog->push_back(mName + " flush"); }
    void Close() override { mLog->push_back(mName + " close"); }

private:
    std::string mName;
    Log* mLog;
};

struct Kind {
    bool temporary = false;
    bool definedInCode = false;
};

class LoggedTable final : public Unknown_Over<test::Stub_TableEx, I_Table, I_TableEx> {
public:
    LoggedTable(const std::string& name, Kind kind, u64 size, Log* log)
        : mKind(kind), mSize(size), mStorage(new LoggedTableStorage(name, log)) {}
    bool get_IsTemporary() const override { return mKind.temporary; }
    bool get_IsStatic() const override { return mKind.definedInCode; }
    u64 get_Size() const override { return mSize; }
    smart_ptr<I_TableStorage> get_Storage() const override { return mStorage; }

private:
    Kind mKind;
    u64 mSize;
    smart_ptr<I_TableStorage> mStorage;
};

// A link that carries the schema part, where the storage reads whether it was defined in code.
class LinkWithSchemaPart : public test::Stub_Link, public I_SchemaStorable_Impl {
public:
    LinkWithSchemaPart() : I_SchemaStorable_Impl(nullptr, schema_kind::kLink) {}
};

class LoggedLink final : public Unknown_Over<LinkWithSchemaPart, I_Link, I_Storage, I_SchemaStorable> {
public:
    LoggedLink(std::string name, bool definedInCode, u64 size, Log* log)
        : mName(std::move(name)), mSize(size), mLog(log) {
        put_IsStatic(definedInCode);
    }
    u64 get_Size() const override { return mSize; }
    void Flush() override { mLog->push_back(mName + " flush"); }
    void Close() override { mLog->push_back(mName + " close"); }

private:
    std::string mName;
    u64 mSize;
    Log* mLog;
};

class LoggedDatabase final : public Unknown_Over<test::Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    u32 get_TableCount() const override { return u32(tables.size()); }
    smart_ptr<I_Table> get_TableAt(u32 position) const override { return tables.at(position - 1); }
    smart_ptr<I_TableEx> get_UserTableAt(u32 position) const override { return tables.at(position - 1); }
    u32 get_LinkCount() const override { return u32(links.size()); }
    smart_ptr<I_Link> get_LinkAt(u32 position) const override { return links.at(position - 1); }
    void DropDynamicObjects() override { log.push_back("drop dynamic objects"); }

    Log log;
    std::vector<smart_ptr<I_TableEx>> tables;
    std::vector<smart_ptr<I_Link>> links;
};

// A persistent, a temporary and a code-defined table; a plain and a code-defined link.
smart_ptr<LoggedDatabase> MakeDatabase() {
    smart_ptr<LoggedDatabase> database(new LoggedDatabase);
    Log* log = &database->log;
    database->tables = {new LoggedTable("t1", {}, 100, log), new LoggedTable("t2", {.temporary = true}, 20, log),
                        new LoggedTable("t3", {.definedInCode = true}, 3, log)};
    database->links = {new LoggedLink("l1", false, 4000, log), new LoggedLink("l2", true, 50000, log)};
    return database;
}

struct StorageOfDatabase {
    StoragePlace place;
    smart_ptr<LoggedDatabase> database = MakeDatabase();
    smart_ptr<DbStorage> storage;

    explicit StorageOfDatabase(EStorageType type) : storage(new DbStorage(database.get(), type)) {
        storage->put_Location(place.Location("shop"));
    }
    ~StorageOfDatabase() { storage->DetachFromDatabase(); }

    Log Steps(void (DbStorage::*step)()) {
        database->log.clear();
        (storage.get()->*step)();
        return database->log;
    }
};

TEST(DbStorageOfADatabase, SizeIsTheSumOfItsTablesAndLinks) {
    StorageOfDatabase s(kStorageDisk);
    EXPECT_EQ(s.storage->get_Size(), 54123u);
    EXPECT_EQ(s.storage->get_Database().get(), static_cast<I_Database*>(s.database.get()));
}

TEST(DbStorageOfADatabase, FlushAndCloseReachTheTablesAndLinksOnlyWhileOpen) {
    StorageOfDatabase s(kStorageDisk);
    EXPECT_EQ(s.Steps(&DbStorage::Flush), Log{});
    EXPECT_EQ(s.Steps(&DbStorage::Close), Log{});

    s.storage->Create();
    EXPECT_EQ(s.Steps(&DbStorage::Flush), (Log{"t1 flush", "t3 flush", "l1 flush", "l2 flush"}));
    EXPECT_EQ(s.Steps(&DbStorage::Close),
              (Log{"l1 close", "l2 close", "t1 close", "t2 close", "t3 close", "drop dynamic objects"}));
    EXPECT_FALSE(s.storage->get_IsOpen());

    s.storage->Open();
    EXPECT_EQ(s.Steps(&DbStorage::CloseOpened), (Log{"l1 close", "t1 close", "t2 close", "drop dynamic objects"}));
    EXPECT_FALSE(s.storage->get_IsOpen());
}

TEST(DbStorageOfADatabase, ARamStorageClosesOnlyItsVolumes) {
    StorageOfDatabase s(kStorageRAM);
    s.storage->Create();
    EXPECT_EQ(s.Steps(&DbStorage::Close), Log{});
    EXPECT_FALSE(s.storage->get_IsOpen());
}

}  // namespace
}  // namespace kor
