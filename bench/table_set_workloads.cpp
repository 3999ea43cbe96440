// Writes and sorts of whole selections, 1,000,000 records of one Long column. On the engine the
// column is a field of a table of a RAM database and the operations are the table's
// `UpdateRecords` of every other record and its `Sort` of all records by the column; on SQLite
// it is an INTEGER column of a table in a file, updated by one UPDATE over the even rowids and
// sorted by a SELECT with ORDER BY that is stepped to its end. Both sides hold the same values;
// the update runs once with an index on the column on both sides and once without. Every timed
// update starts from the records' first values, written back untimed: an update that found the
// even records holding one value already would move a single run of equal keys in the index,
// other work than the first update's, and the times of the runs would depend on their order.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kor/database.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/io/disk_location.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kRecords = 1000000;

std::vector<i32> ColumnValues() {
    std::mt19937 random(kRecords + 1);
    std::vector<i32> values(kRecords);
    for (i32& value : values) value = i32(random());
    return values;
}

// The record that comes first in ascending order: the smallest value, the lowest RecID among
// equal ones.
RecID FirstInOrder(const std::vector<i32>& values) {
    RecID first = 1;
    for (RecID rec = 2; rec <= kRecords; ++rec)
        if (values[rec - 1] < values[first - 1]) first = rec;
    return first;
}

struct EngineTable {
    EngineTable(const std::string& name, bool indexed) : database(CreateDatabase(kStorageRAM)) {
        values = ColumnValues();
        first = FirstInOrder(values);
        // A RAM database writes no file; the location only names it.
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(ScratchFolder::PathOf(name)).get()));
        database->Create();
        table = database->CreateTable(String("records"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        field = table->AddField(String("v"), kTypeLong, indexed ? kFieldIndexed : 0, nullptr);
        for (i32 value : values) {
            field->get_ValueForChange(kKeepOldValue)->put_Long(value);
            table->AddRecord();
        }
        even = new BitSet(kRecords);
        for (RecID rec = 2; rec <= kRecords; rec += 2) even->Append(rec);
    }
    ~EngineTable() { database->Close(); }

    // The even records take their first values again.
    void Restore() {
        if (!changed) return;
        changed = false;
        for (RecID rec = 2; rec <= kRecords; rec += 2) {
            table->put_RecID(rec);
            field->get_ValueForChange(kKeepOldValue)->put_Long(values[rec - 1]);
            table->UpdateRecord(rec);
        }
    }

    smart_ptr<I_Database> database;
    smart_ptr<I_Table> table;
    smart_ptr<I_Field> field;
    smart_ptr<BitSet> even;
    std::vector<i32> values;
    bool changed = false;  // whether an update changed the even records since they were made
    RecID first = 0;
};

struct SqliteTable {
    SqliteTable(const std::string& file, bool indexed) : db(ScratchFolder::PathOf(file), kMainCacheBytes) {
        values = ColumnValues();
        first = FirstInOrder(values);
        db.Exec("CREATE TABLE records(v INTEGER NOT NULL)");
        db.Exec("BEGIN");
        SqliteStatement insert(db.get(), "INSERT INTO records(v) VALUES (?)");
        for (i32 value : values) insert.Bind(1, value).Run();
        db.Exec("COMMIT");
        if (indexed) db.Exec("CREATE INDEX records_v ON records(v)");
    }

    void Restore() {
        if (!changed) return;
        changed = false;
        db.Exec("BEGIN");
        {
            SqliteStatement update(db.get(), "UPDATE records SET v = ? WHERE rowid = ?");
            for (RecID rec = 2; rec <= kRecords; rec += 2) update.Bind(1, values[rec - 1]).Bind(2, rec).Run();
        }
        db.Exec("COMMIT");
    }

    SqliteDb db;
    std::vector<i32> values;
    bool changed = false;  // whether an update changed the even records since they were made
    RecID first = 0;
};

// The tables that the updates change, with and without an index on the column.
template <bool Indexed>
EngineTable& Engine() {
    static EngineTable* table =
        &ScratchFolder::Keep(std::make_unique<EngineTable>(Indexed ? "table_update_indexed" : "table_update", Indexed));
    return *table;
}

template <bool Indexed>
SqliteTable& Sqlite() {
    static SqliteTable* table = &ScratchFolder::Keep(
        std::make_unique<SqliteTable>(Indexed ? "table_update_indexed.sqlite" : "table_update.sqlite", Indexed));
    return *table;
}

template <bool Indexed>
void EngineUpdateHalf(benchmark::State& state) {
    EngineTable& data = Engine<Indexed>();
    i32 value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        data.Restore();
        state.ResumeTiming();
        data.field->get_ValueForChange(kKeepOldValue)->put_Long(++value);
        data.table->UpdateRecords(data.even);
        data.changed = true;
    }
    data.table->put_RecID(kRecords);
    if (data.field->get_Value()->get_Long() != value) state.SkipWithError("the engine stored another value");
    SetOperationsPerIteration(state, 1);
}

template <bool Indexed>
void SqliteUpdateHalf(benchmark::State& state) {
    SqliteTable& data = Sqlite<Indexed>();
    SqliteStatement update(data.db.get(), "UPDATE records SET v = ? WHERE (rowid & 1) = 0");
    long long value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        data.Restore();
        state.ResumeTiming();
        update.Bind(1, ++value).Run();
        data.changed = true;
    }
    if (data.db.QueryInt("SELECT v FROM records WHERE rowid = " + std::to_string(kRecords)) != value)
        state.SkipWithError("SQLite stored another value");
    SetOperationsPerIteration(state, 1);
}

void EngineSort(benchmark::State& state) {
    // A table of its own, which no update has changed.
    static EngineTable* data = &ScratchFolder::Keep(std::make_unique<EngineTable>("table_sort", false));
    RecID head = 0;
    for (auto _ : state) {
        const smart_ptr<ArraySet> sorted = data->table->Sort(nullptr, data->field, true);
        head = sorted->get_Count() == kRecords ? sorted->get_Item(1) : 0;
        benchmark::DoNotOptimize(head);
    }
    if (head != data->first) state.SkipWithError("the engine sorted into another order");
    SetOperationsPerIteration(state, 1);
}

void SqliteSort(benchmark::State& state) {
    static SqliteTable* data = &ScratchFolder::Keep(std::make_unique<SqliteTable>("table_sort.sqlite", false));
    SqliteStatement select(data->db.get(), "SELECT rowid FROM records ORDER BY v, rowid");
    long long head = 0;
    for (auto _ : state) {
        u32 rows = 0;
        while (select.Step()) {
            if (rows++ == 0) head = select.ColumnInt(0);
        }
        select.Reset();
        if (rows != kRecords) head = 0;
        benchmark::DoNotOptimize(head);
    }
    if (head != data->first) state.SkipWithError("SQLite sorted into another order");
    SetOperationsPerIteration(state, 1);
}

// "<workload>:1000000/engine" and "<workload>:1000000/sqlite".
void RegisterPair(const char* workload, void (*engine)(benchmark::State&), void (*sqlite)(benchmark::State&)) {
    std::string name(workload);
    name += ':';
    name += std::to_string(kRecords);
    name += '/';
    benchmark::RegisterBenchmark((name + kEngine).c_str(), engine)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + kSqlite).c_str(), sqlite)->Unit(benchmark::kMillisecond);
}

}  // namespace

void RegisterTableSetWorkloads() {
    RegisterPair("TableUpdateHalf", EngineUpdateHalf<false>, SqliteUpdateHalf<false>);
    RegisterPair("TableUpdateHalfIndexed", EngineUpdateHalf<true>, SqliteUpdateHalf<true>);
    RegisterPair("TableSort", EngineSort, SqliteSort);
}

}  // namespace kor::bench
