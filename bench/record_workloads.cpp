// Adding records of six columns to a new table on disk, 1,000,000 of them, once with no index and
// once with an index on two of the columns; and opening a database of 20 and of 200 tables of
// 20 columns each, until its schema is read. On the engine the table belongs to a database made
// with `CreateDatabase`, each record is written through its fields' values and `AddRecord`, and
// the timing ends when `Flush` returns. On SQLite the same rows go in with one prepared INSERT in
// one transaction, and the timing ends at COMMIT. Both sides keep their own copy of the prepared
// values, so that no conversion of the workload's data is timed.

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kor/kor.h"
#include "kshared/io/disk_location.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kRecords = 1000000;
constexpr u32 kNameLength = 24;

// The values of one record: a sequence number, a quantity, a price, a name, a day and a flag.
struct Rows {
    Rows() {
        std::mt19937 random(kRecords);
        quantity.resize(kRecords);
        price.resize(kRecords);
        name8.resize(kRecords);
        name16.resize(kRecords);
        day.resize(kRecords);
        flag.resize(kRecords);
        for (u32 i = 0; i < kRecords; ++i) {
            quantity[i] = i32(random() % 1000);
            price[i] = double(random() % 100000) / 100.0;
            name8[i] = "item " + std::to_string(random() % 200000);
            name16[i] = std::u16string(name8[i].begin(), name8[i].end());
            day[i] = i32(random() % 3650);
            flag[i] = (random() & 1) != 0;
        }
    }

    std::vector<i32> quantity;
    std::vector<double> price;
    std::vector<std::string> name8;
    std::vector<std::u16string> name16;
    std::vector<i32> day;  // days after 2020-01-01
    std::vector<bool> flag;
};

const Rows& TheRows() {
    static const Rows* rows = &ScratchFolder::Keep(std::make_unique<Rows>());
    return *rows;
}

enum class Indexes { kNone, kTwo };

// The engine's table of six columns in a new database on disk.
struct EngineTable {
    EngineTable(const std::string& file, Indexes indexes) {
        database = CreateDatabase(kStorageDefault);
        database->put_Location(CreateDiskLocation(ScratchFolder::PathOf(file)));
        database->Create();
        table = database->CreateTable(String("items"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        const u16 indexed = indexes == Indexes::kTwo ? kFieldIndexed : kFieldNoFlags;
        smart_ptr<I_PropertyContainer> length = new PropertyContainer;
        length->Add(new Prop_MaxLen(kNameLength));
        number = table->AddField(String("number"), kTypeLong, indexed, nullptr);
        quantity = table->AddField(String("quantity"), kTypeLong, kFieldNoFlags, nullptr);
        price = table->AddField(String("price"), kTypeDouble, kFieldNoFlags, nullptr);
        name = table->AddField(String("name"), kTypeString, indexed, length);
        day = table->AddField(String("day"), kTypeDate, kFieldNoFlags, nullptr);
        flag = table->AddField(String("flag"), kTypeBoolean, kFieldNoFlags, nullptr);
        // A field keeps one value object for its current record: its date face is asked once.
        dayValue = query_interface<I_ValueDate>(day->get_Value());
    }

    ~EngineTable() {
        database->Close();
        database->ThrowOut();
    }

    void AddAll(const Rows& rows) {
        for (u32 i = 0; i < kRecords; ++i) {
            number->get_ValueForChange(kChangeWithoutOldValue)->put_Long(i32(i + 1));
            quantity->get_ValueForChange(kChangeWithoutOldValue)->put_Long(rows.quantity[i]);
            price->get_ValueForChange(kChangeWithoutOldValue)->put_Double(rows.price[i]);
            const std::u16string& text = rows.name16[i];
            name->get_ValueForChange(kChangeWithoutOldValue)->put_String(text.data(), text.data() + text.size());
            const i32 d = rows.day[i];
            day->get_ValueForChange(kChangeWithoutOldValue);
            dayValue->put_Date(2020 + d / 365, 1 + d % 365 / 31, 1 + d % 28);
            flag->get_ValueForChange(kChangeWithoutOldValue)->put_Boolean(rows.flag[i]);
            table->AddRecord();
        }
        database->Flush();
    }

    smart_ptr<I_Database> database;
    smart_ptr<I_Table> table;
    smart_ptr<I_Field> number, quantity, price, name, day, flag;
    smart_ptr<I_ValueDate> dayValue;
};

struct SqliteTable {
    SqliteTable(const std::string& file, Indexes indexes) : db(ScratchFolder::PathOf(file), kMainCacheBytes) {
        db.Exec(
            "CREATE TABLE items(number INTEGER, quantity INTEGER, price REAL, name TEXT, day INTEGER, flag INTEGER)");
        if (indexes == Indexes::kTwo) {
            db.Exec("CREATE INDEX items_number ON items(number)");
            db.Exec("CREATE INDEX items_name ON items(name)");
        }
    }

    void AddAll(const Rows& rows) {
        db.Exec("BEGIN");
        {
            SqliteStatement insert(db.get(), "INSERT INTO items VALUES (?, ?, ?, ?, ?, ?)");
            for (u32 i = 0; i < kRecords; ++i) {
                insert.Bind(1, (long long)(i + 1))
                    .Bind(2, (long long)rows.quantity[i])
                    .BindDouble(3, rows.price[i])
                    .BindText(4, rows.name8[i])
                    .Bind(5, (long long)rows.day[i])
                    .Bind(6, (long long)rows.flag[i])
                    .Run();
            }
        }
        db.Exec("COMMIT");
    }

    SqliteDb db;
};

// A database on disk of `tables` tables of 20 columns, made once and closed.
constexpr u32 kColumns = 20;

std::string SchemaFile(u32 tables) { return "schema_" + std::to_string(tables); }

struct EngineSchema {
    explicit EngineSchema(u32 tables) {
        smart_ptr<I_Database> database = CreateDatabase(kStorageDefault);
        database->put_Location(CreateDiskLocation(ScratchFolder::PathOf(SchemaFile(tables))));
        database->Create();
        for (u32 t = 1; t <= tables; ++t) {
            String tableName("t");
            tableName.addULLong(t);
            smart_ptr<I_Table> table =
                database->CreateTable(tableName, kTablePersistent, kStorageDefault, kTableStorageSeparate);
            for (u32 c = 1; c <= kColumns; ++c) {
                String fieldName("c");
                fieldName.addULLong(c);
                table->AddField(fieldName, c % 2 ? kTypeLong : kTypeDouble, kFieldNullable, nullptr);
            }
        }
        database->Close();
    }
};

// Made through a connection of its own, which is closed, so that every open below reads the
// schema from the file.
struct SqliteSchema {
    explicit SqliteSchema(u32 tables) : path(ScratchFolder::PathOf(SchemaFile(tables) + ".sqlite")) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        std::string sql = "BEGIN;";
        for (u32 t = 1; t <= tables; ++t) {
            sql += "CREATE TABLE t";
            sql += std::to_string(t);
            for (u32 c = 1; c <= kColumns; ++c) {
                sql += c == 1 ? "(c" : ", c";
                sql += std::to_string(c);
                sql += c % 2 ? " INTEGER" : " REAL";
            }
            sql += ");";
        }
        sql += "COMMIT;";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    std::string path;
};

void EngineOpen(benchmark::State& state, u32 tables) {
    static std::map<u32, EngineSchema*> made;
    if (!made[tables]) made[tables] = &ScratchFolder::Keep(std::make_unique<EngineSchema>(tables));
    for (auto _ : state) {
        smart_ptr<I_Database> database = CreateDatabase(kStorageDefault);
        database->put_Location(CreateDiskLocation(ScratchFolder::PathOf(SchemaFile(tables))));
        database->Open();
        const bool counted = database->get_TableCount() == tables;
        state.PauseTiming();
        database->Close();
        database = nullptr;
        state.ResumeTiming();
        if (!counted) {
            state.SkipWithError("the engine read other tables");
            break;
        }
    }
    SetOperationsPerIteration(state, tables);
}

void SqliteOpen(benchmark::State& state, u32 tables) {
    static std::map<u32, SqliteSchema*> made;
    if (!made[tables]) made[tables] = &ScratchFolder::Keep(std::make_unique<SqliteSchema>(tables));
    const std::string& path = made[tables]->path;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // The schema is read at the first statement.
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr);
        const bool counted = statement != nullptr && sqlite3_step(statement) == SQLITE_ROW &&
                             u32(sqlite3_column_int(statement, 0)) == tables;
        sqlite3_finalize(statement);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
        if (!counted) {
            state.SkipWithError("SQLite read other tables");
            break;
        }
    }
    SetOperationsPerIteration(state, tables);
}

template <class Side>
void AddRecords(benchmark::State& state, Indexes indexes) {
    const Rows& rows = TheRows();
    u32 run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto side = std::make_unique<Side>("records_" + std::to_string(++run), indexes);
        state.ResumeTiming();
        side->AddAll(rows);
        state.PauseTiming();
        side.reset();
        state.ResumeTiming();
    }
    SetOperationsPerIteration(state, kRecords);
}

}  // namespace

void RegisterRecordWorkloads() {
    for (const auto& [label, indexes] :
         {std::pair{"AddRecords", Indexes::kNone}, std::pair{"AddIndexedRecords", Indexes::kTwo}}) {
        const std::string name = std::string(label) + ":" + std::to_string(kRecords);
        const Indexes chosen = indexes;
        benchmark::RegisterBenchmark((name + "/" + kEngine).c_str(),
                                     [chosen](benchmark::State& s) { AddRecords<EngineTable>(s, chosen); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((name + "/" + kSqlite).c_str(),
                                     [chosen](benchmark::State& s) { AddRecords<SqliteTable>(s, chosen); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    for (const u32 tables : {20u, 200u}) {
        const std::string name = "OpenTables:" + std::to_string(tables);
        benchmark::RegisterBenchmark((name + "/" + kEngine).c_str(), [tables](benchmark::State& s) {
            EngineOpen(s, tables);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/" + kSqlite).c_str(), [tables](benchmark::State& s) {
            SqliteOpen(s, tables);
        })->Unit(benchmark::kMillisecond);
    }
}

}  // namespace kor::bench
