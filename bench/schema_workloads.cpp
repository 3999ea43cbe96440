// Opening a database of 50, 100 and 200 tables of 20 columns each, made once on disk. On the
// engine one operation is `Open` of a new database object on the files, which reads the whole
// schema back and opens every table's files, and `Close`; on SQLite it is opening the file,
// preparing a statement (which reads the schema) and closing it. The time of one table is the
// time of one open divided by the number of tables, so that an open that grows in line with
// the tables keeps it flat from size to size.

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kor/kor.h"
#include "kshared/io/disk_location.h"
#include "kshared/props/property_container.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kColumns = 20;

std::string FileOf(const char* side, u32 tables) {
    return ScratchFolder::PathOf(std::string("schema_") + side + "_" + std::to_string(tables));
}

smart_ptr<I_Database> EngineDatabase(u32 tables) {
    smart_ptr<I_Database> database = CreateDatabase(kStorageDefault);
    database->put_Location(CreateDiskLocation(FileOf(kEngine, tables)));
    return database;
}

// The files, made the first time a size is asked for.
void MakeEngineFiles(u32 tables) {
    static std::vector<u32> made;
    for (u32 size : made)
        if (size == tables) return;
    smart_ptr<I_Database> database = EngineDatabase(tables);
    database->Create();
    for (u32 t = 1; t <= tables; ++t) {
        smart_ptr<I_Table> table = database->CreateTable(String(("table_" + std::to_string(t)).c_str()),
                                                         kTablePersistent, kStorageDefault, kTableStorageSeparate);
        for (u32 c = 1; c <= kColumns; ++c)
            table->AddField(String(("column_" + std::to_string(c)).c_str()), c % 2 ? kTypeLong : kTypeDouble,
                            kFieldNullable, nullptr);
    }
    database->Close();
    made.push_back(tables);
}

void Exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

// Made through a connection of its own, which leaves the file behind when it closes.
void MakeSqliteFile(u32 tables) {
    static std::vector<u32> made;
    for (u32 size : made)
        if (size == tables) return;
    sqlite3* db = nullptr;
    if (sqlite3_open(FileOf(kSqlite, tables).c_str(), &db) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    Exec(db, "PRAGMA page_size = 4096");
    Exec(db, "PRAGMA journal_mode = OFF");
    Exec(db, "BEGIN");
    for (u32 t = 1; t <= tables; ++t) {
        std::string sql = "CREATE TABLE table_" + std::to_string(t) + "(";
        for (u32 c = 1; c <= kColumns; ++c)
            sql += (c > 1 ? ", column_" : "column_") + std::to_string(c) + (c % 2 ? " INTEGER" : " REAL");
        Exec(db, sql + ")");
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);
    made.push_back(tables);
}

void OpenEngine(benchmark::State& state, u32 tables) {
    MakeEngineFiles(tables);
    for (auto _ : state) {
        smart_ptr<I_Database> database = EngineDatabase(tables);
        database->Open();
        if (database->get_TableCount() != tables) throw std::runtime_error("a table did not come back");
        database->Close();
    }
    SetOperationsPerIteration(state, tables);
}

void OpenSqlite(benchmark::State& state, u32 tables) {
    MakeSqliteFile(tables);
    const std::string path = FileOf(kSqlite, tables);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        SqliteStatement count(db, "SELECT count(*) FROM sqlite_master");
        count.Step();
        if (count.ColumnInt(0) != tables) throw std::runtime_error("a table did not come back");
        count.Reset();
        sqlite3_close(db);
    }
    SetOperationsPerIteration(state, tables);
}

}  // namespace

void RegisterSchemaWorkloads() {
    for (u32 tables : {50u, 100u, 200u}) {
        const std::string name = "OpenTables:" + std::to_string(tables);
        benchmark::RegisterBenchmark((name + "/" + kEngine).c_str(), [tables](benchmark::State& s) {
            OpenEngine(s, tables);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/" + kSqlite).c_str(), [tables](benchmark::State& s) {
            OpenSqlite(s, tables);
        })->Unit(benchmark::kMillisecond);
    }
}

}  // namespace kor::bench
