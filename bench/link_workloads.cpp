// Two writes whose cost must grow no faster than n log n, at n and ten times n. Linking n
// children to one parent: on the engine n pairs of a binary one-to-many link between two tables
// of a database on disk, one `LinkRecords` each; on SQLite n rows (parent, child) of a link
// table in a file with an index on each column, one INSERT each, in one transaction. Adding a
// key to a filled table: on the engine a Long field of n distinct values becomes unique, which
// builds its index and checks every value; on SQLite CREATE UNIQUE INDEX over the same values.

#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "kor/database.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kor/table.h"
#include "kshared/io/disk_location.h"
#include "kshared/props/link_properties.h"
#include "kshared/sets/array_set.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

std::string Name(const char* workload, u32 count, const char* side) {
    return std::string(workload) + ":" + std::to_string(count) + "/" + side;
}

// n distinct values in a shuffled order.
std::vector<i32> DistinctValues(u32 count) {
    std::vector<i32> values(count);
    std::iota(values.begin(), values.end(), 1);
    std::shuffle(values.begin(), values.end(), std::mt19937(count));
    return values;
}

smart_ptr<I_Database> NewDatabase(const std::string& name) {
    smart_ptr<I_Database> database = CreateDatabase(kStorageDefault);
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(ScratchFolder::PathOf(name)).get()));
    database->Create();
    return database;
}

smart_ptr<I_Table> NewTable(const smart_ptr<I_Database>& database, const char* name, u32 records) {
    smart_ptr<I_Table> table =
        database->CreateTable(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    for (u32 i = 0; i < records; ++i) table->AddRecord();
    return table;
}

void EngineLinkChildren(benchmark::State& state, u32 count) {
    for (auto _ : state) {
        state.PauseTiming();
        smart_ptr<I_Database> database = NewDatabase("link_children_" + std::to_string(count) + ".kor");
        const smart_ptr<I_Table> parent = NewTable(database, "parent", 1);
        const smart_ptr<I_Table> child = NewTable(database, "child", count);
        const smart_ptr<I_Link> link = database->CreateLink(
            String("family"), kLinkBinary,
            smart_ptr<I_PropertyContainer>(
                Create_Binary_Link_Properties(smart_ptr<I_Unknown>(parent.get()), smart_ptr<I_Unknown>(child.get()),
                                              kOneRecord, kManyRecords, kOnDeletionSetNull, kStorageDefault)
                    .get()),
            false, true);
        state.ResumeTiming();
        for (RecID rec = 1; rec <= count; ++rec) link->LinkRecords(RecIDPair{1, rec});
        state.PauseTiming();
        if (link->FindLinked(1, parent, child, false)->get_Count() != count) state.SkipWithError("a child is missing");
        // The files go, so that the next run makes its database anew under the same name.
        database->Close();
        database->ThrowOut();
        state.ResumeTiming();
    }
    SetOperationsPerIteration(state, count);
}

void SqliteLinkChildren(benchmark::State& state, u32 count) {
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<SqliteDb>(ScratchFolder::PathOf("link_children.sqlite"), kMainCacheBytes);
        db->Exec("CREATE TABLE links(parent INTEGER NOT NULL, child INTEGER NOT NULL)");
        db->Exec("CREATE INDEX links_parent ON links(parent)");
        db->Exec("CREATE INDEX links_child ON links(child)");
        state.ResumeTiming();
        db->Exec("BEGIN");
        SqliteStatement insert(db->get(), "INSERT INTO links(parent, child) VALUES (1, ?)");
        for (u32 rec = 1; rec <= count; ++rec) insert.Bind(1, i32(rec)).Run();
        db->Exec("COMMIT");
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    SetOperationsPerIteration(state, count);
}

void EngineAddKey(benchmark::State& state, u32 count) {
    const std::vector<i32> values = DistinctValues(count);
    for (auto _ : state) {
        state.PauseTiming();
        smart_ptr<I_Database> database = NewDatabase("add_key_" + std::to_string(count) + ".kor");
        const smart_ptr<I_Table> table =
            database->CreateTable(String("records"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        const smart_ptr<I_Field> field = table->AddField(String("k"), kTypeLong, 0, nullptr);
        for (const i32 value : values) {
            field->get_ValueForChange(kKeepOldValue)->put_Long(value);
            table->AddRecord();
        }
        state.ResumeTiming();
        field->put_Unique(true);
        state.PauseTiming();
        if (!field->get_Indexed()) state.SkipWithError("the key has no index");
        database->Close();
        database->ThrowOut();
        state.ResumeTiming();
    }
    SetOperationsPerIteration(state, count);
}

void SqliteAddKey(benchmark::State& state, u32 count) {
    const std::vector<i32> values = DistinctValues(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<SqliteDb>(ScratchFolder::PathOf("add_key.sqlite"), kMainCacheBytes);
        db->Exec("CREATE TABLE records(k INTEGER NOT NULL)");
        db->Exec("BEGIN");
        SqliteStatement insert(db->get(), "INSERT INTO records(k) VALUES (?)");
        for (const i32 value : values) insert.Bind(1, value).Run();
        db->Exec("COMMIT");
        state.ResumeTiming();
        db->Exec("CREATE UNIQUE INDEX records_k ON records(k)");
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    SetOperationsPerIteration(state, count);
}

}  // namespace

void RegisterLinkWorkloads() {
    for (u32 count : {100000u, 1000000u}) {
        benchmark::RegisterBenchmark(Name("LinkChildren", count, kEngine).c_str(), EngineLinkChildren, count)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(Name("LinkChildren", count, kSqlite).c_str(), SqliteLinkChildren, count)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(Name("AddKey", count, kEngine).c_str(), EngineAddKey, count)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(Name("AddKey", count, kSqlite).c_str(), SqliteAddKey, count)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

}  // namespace kor::bench
