// Opening a database on disk whose schema holds 50, 100 or 200 tables of 20 fields each, and
// closing it again. On the engine `Open` reads every table, field and constraint back from the
// system tables and opens the tables' files; on SQLite the file is opened and its schema read
// by counting the rows of sqlite_master. The time should grow in line with the tables.

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "kor/kor.h"
#include "kshared/io/disk_location.h"
#include "kshared/props/property_container.h"
#include "scratch_folder.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kFieldsPerTable = 20;

std::string TableName(u32 t) { return "table_" + std::to_string(t); }
std::string FieldName(u32 f) { return "field_" + std::to_string(f); }
// Every fifth field is indexed, so that the schema holds constraints too.
bool IsIndexed(u32 f) { return f % 5 == 1; }

smart_ptr<I_Database> EngineDatabase(const std::string& file) {
    smart_ptr<I_Database> database = CreateDatabase(kStorageDefault);
    database->put_Location(CreateDiskLocation(ScratchFolder::PathOf(file)));
    return database;
}

// Made once for each size and kept until the run ends.
struct EngineFiles {
    explicit EngineFiles(u32 tables) : file("open_" + std::to_string(tables)) {
        smart_ptr<I_Database> database = EngineDatabase(file);
        database->Create();
        for (u32 t = 1; t <= tables; ++t) {
            smart_ptr<I_Table> table = database->CreateTable(String(TableName(t).c_str()), kTablePersistent,
                                                             kStorageDefault, kTableStorageSeparate);
            for (u32 f = 1; f <= kFieldsPerTable; ++f)
                table->AddField(String(FieldName(f).c_str()), kTypeLong,
                                IsIndexed(f) ? u16(kFieldNullable | kFieldIndexed) : u16(kFieldNullable), nullptr);
        }
        database->Close();
    }
    std::string file;
};

// Written through a connection of its own, which leaves the file behind when it closes.
struct SqliteFiles {
    explicit SqliteFiles(u32 tables) : path(ScratchFolder::PathOf("open_" + std::to_string(tables) + ".sqlite")) {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("SQLite: open " + path);
        const auto exec = [db](const std::string& sql) {
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                throw std::runtime_error("SQLite: " + sql);
        };
        exec("PRAGMA page_size = 4096");
        exec("PRAGMA journal_mode = OFF");
        exec("BEGIN");
        for (u32 t = 1; t <= tables; ++t) {
            std::string columns;
            for (u32 f = 1; f <= kFieldsPerTable; ++f) columns += (f > 1 ? ", " : "") + FieldName(f) + " INTEGER";
            exec("CREATE TABLE " + TableName(t) + "(" + columns + ")");
            for (u32 f = 1; f <= kFieldsPerTable; ++f)
                if (IsIndexed(f))
                    exec("CREATE INDEX " + TableName(t) + "_" + FieldName(f) + " ON " + TableName(t) + "(" +
                         FieldName(f) + ")");
        }
        exec("COMMIT");
        sqlite3_close(db);
    }
    ~SqliteFiles() { std::remove(path.c_str()); }
    SqliteFiles(const SqliteFiles&) = delete;
    SqliteFiles& operator=(const SqliteFiles&) = delete;

    std::string path;
};

void OpenEngine(benchmark::State& state, u32 tables) {
    static const EngineFiles* files[4] = {};
    const EngineFiles*& made = files[tables / 100];
    if (made == nullptr) made = &ScratchFolder::Keep(std::make_unique<EngineFiles>(tables));
    for (auto _ : state) {
        smart_ptr<I_Database> database = EngineDatabase(made->file);
        database->Open();
        if (database->get_TableCount() != tables) throw std::runtime_error("the engine lost tables on open");
        database->Close();
    }
    SetOperationsPerIteration(state, tables);
}

void OpenSqlite(benchmark::State& state, u32 tables) {
    static const SqliteFiles* files[4] = {};
    const SqliteFiles*& made = files[tables / 100];
    if (made == nullptr) made = &ScratchFolder::Keep(std::make_unique<SqliteFiles>(tables));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(made->path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("SQLite: open");
        // The schema is read as the first statement is prepared.
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &count, nullptr);
        const bool counted = sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int(count, 0) > int(tables);
        sqlite3_finalize(count);
        sqlite3_close(db);
        if (!counted) throw std::runtime_error("SQLite: the schema lost tables");
    }
    SetOperationsPerIteration(state, tables);
}

}  // namespace

void RegisterOpenWorkloads() {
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
