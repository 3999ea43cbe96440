// The engine's SQL database beside SQLite, at 100,000 and at 1,000,000 records: bound INSERT
// without and with two indexes, CREATE INDEX on random integers, a filtered COUNT and a SUM over
// unindexed columns, an AND of two indexed conditions, GROUP BY with 100 groups, ORDER BY an
// integer, joins to 10,000 records by ObjectPtr and by value, UPDATE and DELETE of a tenth of the
// records, and one key looked up through the interfaces and by SQL text parsed each time.
//
// Both sides hold the same rows in a disk file behind a page cache of the same size. SQLite is
// at its best: prepared statements, one transaction, no journal, and ANALYZE after the load.
// Every answer of either side is checked against a model computed here from the generated
// rows, so that a wrong result never passes for a fast one. A workload over the whole table
// counts one operation per record; a look-up workload one per key.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/io/disk_location.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_factory.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kTargets = 10000;  // records of the table the joins go to
constexpr u32 kGroups = 100;
constexpr u32 kLookups = 1000;      // look-ups of one iteration
constexpr i64 kFilterBelow = 100;   // COUNT(*) WHERE v < 100: a tenth of the records
constexpr i64 kIndexedBelow = 50;   // a < 50 AND b < 50: a twentieth each
constexpr i64 kChangedGroups = 10;  // g < 10: the tenth that UPDATE and DELETE touch

// The rows of one size: record n (from 1) has num = n, a distinct random r, a and b in 0..999
// (both indexed), g in 0..99, v in 0..999, and k in 1..10,000: the target record that the
// ObjectPtr p points to and the value that the join by value matches.
struct Rows {
    explicit Rows(u32 count) : count(count), r(count), a(count), b(count), g(count), v(count), k(count), w(kTargets) {
        std::mt19937 random(count);
        std::vector<i32> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        for (u32 i = 0; i < count; ++i) {
            r[i] = order[i] * 1000 + i32(random() % 1000);
            a[i] = i32(random() % 1000);
            b[i] = i32(random() % 1000);
            g[i] = i32(random() % kGroups);
            v[i] = i32(random() % 1000);
            k[i] = i32(1 + random() % kTargets);
        }
        for (i32& weight : w) weight = i32(random() % 100);
    }

    u32 count;
    std::vector<i32> r, a, b, g, v, k;
    std::vector<i32> w;  // the value of target record n is w[n - 1]
};

// The answers that both sides must give, from the rows alone.
struct Model {
    explicit Model(const Rows& rows) {
        std::vector<u32> byR(rows.count);
        std::iota(byR.begin(), byR.end(), 0u);
        std::sort(byR.begin(), byR.end(), [&](u32 x, u32 y) { return rows.r[x] < rows.r[y]; });
        std::vector<i64> groupCount(kGroups), groupSum(kGroups);
        for (u32 i = 0; i < rows.count; ++i) {
            filtered += rows.v[i] < kFilterBelow;
            sum += rows.v[i];
            both += rows.a[i] < kIndexedBelow && rows.b[i] < kIndexedBelow;
            joined += rows.w[rows.k[i] - 1];
            ++groupCount[rows.g[i]];
            groupSum[rows.g[i]] += rows.v[i];
            if (rows.g[i] < kChangedGroups) {
                ++changed;
                sumAfterUpdate += rows.v[i] + 1;
            } else {
                sumAfterUpdate += rows.v[i];
                sumAfterDelete += rows.v[i];
            }
        }
        for (u32 group = 0; group < kGroups; ++group) grouped += Group(group, groupCount[group], groupSum[group]);
        for (u32 i : byR) ordered = Ordered(ordered, i + 1);
    }

    // Folds one row of GROUP BY g: the fold does not depend on the order of the groups.
    static u64 Group(i64 group, i64 count, i64 sum) { return u64(group + 1) * 1000003u + u64(count) * 31u + u64(sum); }
    // Folds the next num of ORDER BY r: the fold depends on the order.
    static u64 Ordered(u64 folded, i64 num) { return folded * 1099511628211ull + u64(num); }

    i64 filtered = 0, sum = 0, both = 0, joined = 0, changed = 0, sumAfterUpdate = 0, sumAfterDelete = 0;
    u64 grouped = 0, ordered = 0;
};

// The key of the look-up number n, spread over the records so that a run of look-ups meets
// different pages and texts.
i64 LookupKey(u64 n, u32 count) { return i64(n * 2654435761ull % count) + 1; }

const char* const kItemsColumns = "num, r, a, b, g, v, k";

// The engine's SQL database of one size, filled through the table's interfaces (the load is no
// workload here), with indexes on num, a and b, and on the targets' id.
struct EngineData {
    EngineData(const Rows& rows, const std::string& file) {
        sql = ksql::CreateSqlDatabase(kStorageDisk);
        database = query_interface<I_Database>(sql.get());
        database->put_Location(CreateDiskLocation(ScratchFolder::PathOf(file)));
        database->Create();
        sql->SqlExecute(String("CREATE TABLE dim (id LONG, w LONG)"));
        sql->SqlExecute(
            String("CREATE TABLE items (num LONG, r LONG, a LONG, b LONG, g LONG, v LONG, k LONG, "
                   "p OBJECTPTR REFERENCES dim)"));
        const smart_ptr<I_Table> dim = database->get_Table(String("dim"));
        const smart_ptr<I_Field> id = dim->get_Field(String("id")), w = dim->get_Field(String("w"));
        for (u32 n = 1; n <= kTargets; ++n) {
            id->get_ValueForChange(kChangeWithoutOldValue)->put_Long(i32(n));
            w->get_ValueForChange(kChangeWithoutOldValue)->put_Long(rows.w[n - 1]);
            dim->AddRecord();
        }
        items = database->get_Table(String("items"));
        const char* names[] = {"num", "r", "a", "b", "g", "v", "k", "p"};
        smart_ptr<I_Field> fields[8];
        for (int f = 0; f < 8; ++f) fields[f] = items->get_Field(String(names[f]));
        for (u32 i = 0; i < rows.count; ++i) {
            const i32 values[] = {i32(i + 1), rows.r[i], rows.a[i], rows.b[i],
                                  rows.g[i],  rows.v[i], rows.k[i], rows.k[i]};
            for (int f = 0; f < 8; ++f) fields[f]->get_ValueForChange(kChangeWithoutOldValue)->put_Long(values[f]);
            items->AddRecord();
        }
        for (const char* statement : {"CREATE INDEX items_num ON items (num)", "CREATE INDEX items_a ON items (a)",
                                      "CREATE INDEX items_b ON items (b)", "CREATE INDEX dim_id ON dim (id)"})
            sql->SqlExecute(String(statement));
        database->Flush();
        num = fields[0];
        v = fields[5];
    }

    ~EngineData() {
        items = nullptr;
        num = v = nullptr;
        database->Close();
        database->ThrowOut();
    }

    // The first column of the first row of a query.
    i64 QueryInt(const char* text) {
        const smart_ptr<ksql::I_Cursor> cursor = sql->SqlSelect(String(text));
        if (!cursor || !cursor->Next()) return -1;
        return cursor->get_Field(u16(1))->get_Value()->get_LLong();
    }

    smart_ptr<ksql::I_SqlDatabase> sql;
    smart_ptr<I_Database> database;
    smart_ptr<I_Table> items;
    smart_ptr<I_Field> num, v;
};

struct SqliteData {
    SqliteData(const Rows& rows, const std::string& file) : db(ScratchFolder::PathOf(file + ".sqlite"), kCacheBytes) {
        db.Exec("CREATE TABLE dim (id INTEGER PRIMARY KEY, w INTEGER)");
        db.Exec(
            "CREATE TABLE items (num INTEGER, r INTEGER, a INTEGER, b INTEGER, g INTEGER, v INTEGER, "
            "k INTEGER, p INTEGER)");
        db.Exec("BEGIN");
        {
            SqliteStatement insert(db.get(), "INSERT INTO dim VALUES (?, ?)");
            for (u32 n = 1; n <= kTargets; ++n) insert.Bind(1, n).Bind(2, rows.w[n - 1]).Run();
        }
        {
            SqliteStatement insert(db.get(), "INSERT INTO items VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            for (u32 i = 0; i < rows.count; ++i)
                insert.Bind(1, i + 1)
                    .Bind(2, rows.r[i])
                    .Bind(3, rows.a[i])
                    .Bind(4, rows.b[i])
                    .Bind(5, rows.g[i])
                    .Bind(6, rows.v[i])
                    .Bind(7, rows.k[i])
                    .Bind(8, rows.k[i])
                    .Run();
        }
        db.Exec("COMMIT");
        db.Exec("CREATE INDEX items_num ON items (num)");
        db.Exec("CREATE INDEX items_a ON items (a)");
        db.Exec("CREATE INDEX items_b ON items (b)");
        db.Exec("ANALYZE");
    }

    SqliteDb db;
};

// The data of one size, made at the first workload that needs it and kept for the run.
struct Data {
    explicit Data(u32 count)
        : rows(count),
          model(rows),
          engine(rows, "sql_" + std::to_string(count)),
          sqlite(rows, "sql_" + std::to_string(count)) {}

    Rows rows;
    Model model;
    EngineData engine;
    SqliteData sqlite;
};

Data& TheData(u32 count) {
    static std::map<u32, Data*> made;
    Data*& data = made[count];
    if (!data) data = &ScratchFolder::Keep(std::make_unique<Data>(count));
    return *data;
}

// Stops the workload with `what` when an answer differs from the model's.
bool Check(benchmark::State& state, bool right, const char* what) {
    if (!right) state.SkipWithError(what);
    return right;
}

// Runs a workload's body and reports an engine failure as the workload's error.
template <class Body>
void Guarded(benchmark::State& state, Body body) {
    try {
        body();
    } catch (const xException& failure) {
        state.SkipWithError(failure.what());
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}

// ---- bound INSERT into a new table of seven columns, with no index or with two ----

enum class Indexes { kNone, kTwo };

void EngineInsert(benchmark::State& state, u32 count, Indexes indexes) {
    const Rows& rows = TheData(count).rows;
    u32 run = 0;
    Guarded(state, [&] {
        for (auto _ : state) {
            state.PauseTiming();
            smart_ptr<ksql::I_SqlDatabase> sql = ksql::CreateSqlDatabase(kStorageDisk);
            smart_ptr<I_Database> database = query_interface<I_Database>(sql.get());
            database->put_Location(CreateDiskLocation(
                ScratchFolder::PathOf("sql_insert_" + std::to_string(count) + "_" + std::to_string(++run))));
            database->Create();
            sql->SqlExecute(String("CREATE TABLE ins (num LONG, r LONG, a LONG, b LONG, g LONG, v LONG, k LONG)"));
            if (indexes == Indexes::kTwo) {
                sql->SqlExecute(String("CREATE INDEX ins_a ON ins (a)"));
                sql->SqlExecute(String("CREATE INDEX ins_b ON ins (b)"));
            }
            smart_ptr<ksql::BoundValues> values(new ksql::BoundValues);
            smart_ptr<I_Value> cells[7];
            for (smart_ptr<I_Value>& cell : cells) {
                cell = internal::CreateValue(kTypeLong, kValueNullable);
                values->AddItem(cell);
            }
            const String text("INSERT INTO ins VALUES (?, ?, ?, ?, ?, ?, ?)");
            state.ResumeTiming();
            for (u32 i = 0; i < count; ++i) {
                const i32 row[] = {i32(i + 1), rows.r[i], rows.a[i], rows.b[i], rows.g[i], rows.v[i], rows.k[i]};
                for (u32 c = 0; c < 7; ++c) cells[c]->put_Long(row[c]);
                sql->SqlExecute(text, values);
            }
            database->Flush();
            state.PauseTiming();
            const smart_ptr<ksql::I_Cursor> cursor = sql->SqlSelect(String("SELECT COUNT(*) FROM ins"));
            const bool right = cursor && cursor->Next() && cursor->get_Field(u16(1))->get_Value()->get_LLong() == count;
            if (cursor) cursor->Close();
            database->Close();
            database->ThrowOut();
            state.ResumeTiming();
            if (!Check(state, right, "the engine holds another number of records")) break;
        }
    });
    SetOperationsPerIteration(state, count);
}

void SqliteInsert(benchmark::State& state, u32 count, Indexes indexes) {
    const Rows& rows = TheData(count).rows;
    u32 run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<SqliteDb>(
            ScratchFolder::PathOf("sql_insert_" + std::to_string(count) + "_" + std::to_string(++run) + ".sqlite"),
            kCacheBytes);
        db->Exec("CREATE TABLE ins (num INTEGER, r INTEGER, a INTEGER, b INTEGER, g INTEGER, v INTEGER, k INTEGER)");
        if (indexes == Indexes::kTwo) {
            db->Exec("CREATE INDEX ins_a ON ins (a)");
            db->Exec("CREATE INDEX ins_b ON ins (b)");
        }
        state.ResumeTiming();
        db->Exec("BEGIN");
        {
            SqliteStatement insert(db->get(), "INSERT INTO ins VALUES (?, ?, ?, ?, ?, ?, ?)");
            for (u32 i = 0; i < count; ++i)
                insert.Bind(1, i + 1)
                    .Bind(2, rows.r[i])
                    .Bind(3, rows.a[i])
                    .Bind(4, rows.b[i])
                    .Bind(5, rows.g[i])
                    .Bind(6, rows.v[i])
                    .Bind(7, rows.k[i])
                    .Run();
        }
        db->Exec("COMMIT");
        state.PauseTiming();
        const bool right = db->QueryInt("SELECT COUNT(*) FROM ins") == count;
        db.reset();
        state.ResumeTiming();
        if (!Check(state, right, "SQLite holds another number of records")) break;
    }
    SetOperationsPerIteration(state, count);
}

// ---- CREATE INDEX on r, dropped again outside the timing ----

void EngineCreateIndex(benchmark::State& state, u32 count) {
    EngineData& engine = TheData(count).engine;
    Guarded(state, [&] {
        for (auto _ : state) {
            engine.sql->SqlExecute(String("CREATE INDEX items_r ON items (r)"));
            engine.database->Flush();
            state.PauseTiming();
            // The smallest r of all is found through the new index.
            const bool right = engine.QueryInt("SELECT COUNT(*) FROM items WHERE r < 1000") == 1;
            engine.sql->SqlExecute(String("DROP INDEX items_r ON items"));
            state.ResumeTiming();
            if (!Check(state, right, "the engine's index finds other records")) break;
        }
    });
    SetOperationsPerIteration(state, count);
}

void SqliteCreateIndex(benchmark::State& state, u32 count) {
    SqliteDb& db = TheData(count).sqlite.db;
    for (auto _ : state) {
        db.Exec("CREATE INDEX items_r ON items (r)");
        state.PauseTiming();
        const bool right = db.QueryInt("SELECT COUNT(*) FROM items WHERE r < 1000") == 1;
        db.Exec("DROP INDEX items_r");
        state.ResumeTiming();
        if (!Check(state, right, "SQLite's index finds other rows")) break;
    }
    SetOperationsPerIteration(state, count);
}

// ---- queries of one number: the query text, and the model's answer ----

struct NumberQuery {
    const char* name;
    const char* text;
    i64 Model::*answer;
};

const NumberQuery kNumberQueries[] = {
    {"SqlCountFiltered", "SELECT COUNT(*) FROM items WHERE v < 100", &Model::filtered},
    {"SqlSum", "SELECT SUM(v) FROM items", &Model::sum},
    {"SqlIndexedAnd", "SELECT COUNT(*) FROM items WHERE a < 50 AND b < 50", &Model::both},
    {"SqlJoinObjectPtr", "SELECT SUM(dim.w) FROM items JOIN dim", &Model::joined},
    {"SqlJoinValue", "SELECT SUM(dim.w) FROM items JOIN dim ON items.k = dim.id", &Model::joined},
};

// SQLite's spelling where it differs: it has no ObjectPtr, so p holds the target's rowid.
const char* SqliteText(const NumberQuery& query) {
    return std::string(query.name) == "SqlJoinObjectPtr" ? "SELECT SUM(dim.w) FROM items JOIN dim ON items.p = dim.id"
                                                         : query.text;
}

void EngineNumber(benchmark::State& state, u32 count, const NumberQuery& query) {
    Data& data = TheData(count);
    const String text(query.text);
    Guarded(state, [&] {
        for (auto _ : state) {
            const smart_ptr<ksql::I_Cursor> cursor = data.engine.sql->SqlSelect(text);
            const bool right = cursor && cursor->Next() &&
                               cursor->get_Field(u16(1))->get_Value()->get_LLong() == data.model.*query.answer;
            if (!Check(state, right, "the engine answers another number")) break;
        }
    });
    SetOperationsPerIteration(state, count);
}

void SqliteNumber(benchmark::State& state, u32 count, const NumberQuery& query) {
    Data& data = TheData(count);
    SqliteStatement statement(data.sqlite.db.get(), SqliteText(query));
    for (auto _ : state) {
        const bool right = statement.Step() && statement.ColumnInt(0) == data.model.*query.answer;
        statement.Reset();
        if (!Check(state, right, "SQLite answers another number")) break;
    }
    SetOperationsPerIteration(state, count);
}

// ---- GROUP BY g and ORDER BY r, every row of the answer read ----

const char* const kGroupText = "SELECT g, COUNT(*), SUM(v) FROM items GROUP BY g";
const char* const kOrderText = "SELECT num FROM items ORDER BY r";

void EngineGroup(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    const String text(kGroupText);
    Guarded(state, [&] {
        for (auto _ : state) {
            const smart_ptr<ksql::I_Cursor> cursor = data.engine.sql->SqlSelect(text);
            const smart_ptr<I_Field> group = cursor->get_Field(u16(1)), number = cursor->get_Field(u16(2)),
                                     sum = cursor->get_Field(u16(3));
            u64 folded = 0;
            u32 groups = 0;
            while (cursor->Next()) {
                folded += Model::Group(group->get_Value()->get_LLong(), number->get_Value()->get_LLong(),
                                       sum->get_Value()->get_LLong());
                ++groups;
            }
            if (!Check(state, groups == kGroups && folded == data.model.grouped, "the engine groups otherwise")) break;
        }
    });
    SetOperationsPerIteration(state, count);
}

void SqliteGroup(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    SqliteStatement statement(data.sqlite.db.get(), kGroupText);
    for (auto _ : state) {
        u64 folded = 0;
        u32 groups = 0;
        while (statement.Step()) {
            folded += Model::Group(statement.ColumnInt(0), statement.ColumnInt(1), statement.ColumnInt(2));
            ++groups;
        }
        statement.Reset();
        if (!Check(state, groups == kGroups && folded == data.model.grouped, "SQLite groups otherwise")) break;
    }
    SetOperationsPerIteration(state, count);
}

// The engine's first sort by a field indexes that field for good; that one build is what
// SqlCreateIndex times, so one untimed query makes it here and the loop times the sorts that follow.
void EngineOrder(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    const String text(kOrderText);
    const auto fold = [&] {
        const smart_ptr<ksql::I_Cursor> cursor = data.engine.sql->SqlSelect(text);
        const smart_ptr<I_Field> number = cursor->get_Field(u16(1));
        u64 folded = 0;
        while (cursor->Next()) folded = Model::Ordered(folded, number->get_Value()->get_LLong());
        return folded;
    };
    Guarded(state, [&] {
        fold();
        for (auto _ : state)
            if (!Check(state, fold() == data.model.ordered, "the engine sorts otherwise")) break;
    });
    SetOperationsPerIteration(state, count);
}

void SqliteOrder(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    SqliteStatement statement(data.sqlite.db.get(), kOrderText);
    for (auto _ : state) {
        u64 folded = 0;
        while (statement.Step()) folded = Model::Ordered(folded, statement.ColumnInt(0));
        statement.Reset();
        if (!Check(state, folded == data.model.ordered, "SQLite sorts otherwise")) break;
    }
    SetOperationsPerIteration(state, count);
}

// ---- UPDATE and DELETE of the records with g < 10, on a copy made outside the timing ----

enum class Change { kUpdate, kDelete };

const char* ChangeText(Change change) {
    return change == Change::kUpdate ? "UPDATE scratch SET v = v + 1 WHERE g < 10" : "DELETE FROM scratch WHERE g < 10";
}

i64 SumAfter(const Model& model, Change change) {
    return change == Change::kUpdate ? model.sumAfterUpdate : model.sumAfterDelete;
}

void EngineChange(benchmark::State& state, u32 count, Change change) {
    Data& data = TheData(count);
    EngineData& engine = data.engine;
    Guarded(state, [&] {
        for (auto _ : state) {
            state.PauseTiming();
            engine.sql->SqlExecute(String("CREATE TABLE scratch (num LONG, g LONG, v LONG)"));
            engine.sql->SqlExecute(String("INSERT INTO scratch SELECT num, g, v FROM items"));
            engine.database->Flush();
            const String text(ChangeText(change));
            state.ResumeTiming();
            const u32 changed = engine.sql->SqlExecute(text);
            engine.database->Flush();
            state.PauseTiming();
            const bool right = changed == data.model.changed &&
                               engine.QueryInt("SELECT SUM(v) FROM scratch") == SumAfter(data.model, change);
            engine.sql->SqlExecute(String("DROP TABLE scratch"));
            state.ResumeTiming();
            if (!Check(state, right, "the engine changed other records")) break;
        }
    });
    SetOperationsPerIteration(state, count);
}

void SqliteChange(benchmark::State& state, u32 count, Change change) {
    Data& data = TheData(count);
    SqliteDb& db = data.sqlite.db;
    for (auto _ : state) {
        state.PauseTiming();
        db.Exec("CREATE TABLE scratch (num INTEGER, g INTEGER, v INTEGER)");
        db.Exec("INSERT INTO scratch SELECT num, g, v FROM items");
        state.ResumeTiming();
        db.Exec("BEGIN");
        db.Exec(ChangeText(change));
        const i64 changed = sqlite3_changes(db.get());
        db.Exec("COMMIT");
        state.PauseTiming();
        const bool right =
            changed == data.model.changed && db.QueryInt("SELECT SUM(v) FROM scratch") == SumAfter(data.model, change);
        db.Exec("DROP TABLE scratch");
        state.ResumeTiming();
        if (!Check(state, right, "SQLite changed other rows")) break;
    }
    SetOperationsPerIteration(state, count);
}

// ---- one key looked up: through the interfaces (a prepared statement on SQLite), and by a
// new SQL text each time on both sides ----

// The look-ups go on from where the last iteration stopped, so that no text repeats soon.
u64 gLookups = 0;

i64 ExpectedSum(const Rows& rows, u64 first) {
    i64 sum = 0;
    for (u64 n = first; n < first + kLookups; ++n) sum += rows.v[LookupKey(n, rows.count) - 1];
    return sum;
}

void EngineLookup(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    EngineData& engine = data.engine;
    const smart_ptr<I_Value> key = internal::CreateValue(kTypeLong);
    // A move to the found record reads v alone, as SQLite's statement does.
    constexpr u32 kPositionOfV = 6;
    const smart_ptr<BitSet> onlyV(new BitSet(kPositionOfV));
    onlyV->Append(kPositionOfV);
    const smart_ptr<I_TableEx> items = query_interface<I_TableEx>(engine.items.get());
    Guarded(state, [&] {
        for (auto _ : state) {
            const u64 first = gLookups;
            i64 sum = 0;
            for (u32 n = 0; n < kLookups; ++n) {
                key->put_LLong(LookupKey(gLookups++, count));
                items->put_RecID(engine.num->FindFirstValue(key, nullptr, false), onlyV);
                sum += engine.v->get_Value()->get_LLong();
            }
            state.PauseTiming();
            const bool right = sum == ExpectedSum(data.rows, first);
            state.ResumeTiming();
            if (!Check(state, right, "the engine found other records")) break;
        }
    });
    SetOperationsPerIteration(state, kLookups);
}

void SqliteLookup(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    SqliteStatement statement(data.sqlite.db.get(), "SELECT v FROM items WHERE num = ?");
    for (auto _ : state) {
        const u64 first = gLookups;
        i64 sum = 0;
        for (u32 n = 0; n < kLookups; ++n) {
            statement.Bind(1, LookupKey(gLookups++, count));
            if (statement.Step()) sum += statement.ColumnInt(0);
            statement.Reset();
        }
        state.PauseTiming();
        const bool right = sum == ExpectedSum(data.rows, first);
        state.ResumeTiming();
        if (!Check(state, right, "SQLite found other rows")) break;
    }
    SetOperationsPerIteration(state, kLookups);
}

std::string LookupText(u64 n, u32 count) {
    return "SELECT v FROM items WHERE num = " + std::to_string(LookupKey(n, count));
}

void EngineLookupText(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        for (auto _ : state) {
            const u64 first = gLookups;
            i64 sum = 0;
            for (u32 n = 0; n < kLookups; ++n) {
                const smart_ptr<ksql::I_Cursor> cursor =
                    data.engine.sql->SqlSelect(String(LookupText(gLookups++, count).c_str()));
                if (cursor->Next()) sum += cursor->get_Field(u16(1))->get_Value()->get_LLong();
            }
            state.PauseTiming();
            const bool right = sum == ExpectedSum(data.rows, first);
            state.ResumeTiming();
            if (!Check(state, right, "the engine found other records")) break;
        }
    });
    SetOperationsPerIteration(state, kLookups);
}

void SqliteLookupText(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    for (auto _ : state) {
        const u64 first = gLookups;
        i64 sum = 0;
        for (u32 n = 0; n < kLookups; ++n) {
            SqliteStatement statement(data.sqlite.db.get(), LookupText(gLookups++, count));
            if (statement.Step()) sum += statement.ColumnInt(0);
        }
        state.PauseTiming();
        const bool right = sum == ExpectedSum(data.rows, first);
        state.ResumeTiming();
        if (!Check(state, right, "SQLite found other rows")) break;
    }
    SetOperationsPerIteration(state, kLookups);
}

// ---- one key looked up with a second condition that no index serves: a bound statement on
// both sides ----

constexpr i64 kLookupAndBelow = 500;  // v < 500 holds for about half the keys
constexpr const char* kLookupAndText = "SELECT v FROM items WHERE num = ? AND v < 500";

// The rows found by look-ups `first` on, counted and summed into one number.
i64 ExpectedAndAnswer(const Rows& rows, u64 first) {
    i64 found = 0, sum = 0;
    for (u64 n = first; n < first + kLookups; ++n) {
        const i32 v = rows.v[LookupKey(n, rows.count) - 1];
        if (v < kLookupAndBelow) {
            ++found;
            sum += v;
        }
    }
    return found * 1000000 + sum;
}

void EngineLookupAnd(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    const smart_ptr<I_Value> key = internal::CreateValue(kTypeLong);
    const smart_ptr<ksql::BoundValues> values(new ksql::BoundValues);
    values->AddItem(key);
    const String text(kLookupAndText);
    Guarded(state, [&] {
        for (auto _ : state) {
            const u64 first = gLookups;
            i64 found = 0, sum = 0;
            for (u32 n = 0; n < kLookups; ++n) {
                key->put_LLong(LookupKey(gLookups++, count));
                const smart_ptr<ksql::I_Cursor> cursor =
                    data.engine.sql->SqlSelect(text, ksql::kDefaultFirstCursorOption, ksql::kDefaultCursorLockOption,
                                               ksql::kDefaultThirdCursorOption, values);
                while (cursor->Next()) {
                    ++found;
                    sum += cursor->get_Field(u16(1))->get_Value()->get_LLong();
                }
            }
            state.PauseTiming();
            const bool right = found * 1000000 + sum == ExpectedAndAnswer(data.rows, first);
            state.ResumeTiming();
            if (!Check(state, right, "the engine found other records")) break;
        }
    });
    SetOperationsPerIteration(state, kLookups);
}

void SqliteLookupAnd(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    SqliteStatement statement(data.sqlite.db.get(), kLookupAndText);
    for (auto _ : state) {
        const u64 first = gLookups;
        i64 found = 0, sum = 0;
        for (u32 n = 0; n < kLookups; ++n) {
            statement.Bind(1, LookupKey(gLookups++, count));
            while (statement.Step()) {
                ++found;
                sum += statement.ColumnInt(0);
            }
            statement.Reset();
        }
        state.PauseTiming();
        const bool right = found * 1000000 + sum == ExpectedAndAnswer(data.rows, first);
        state.ResumeTiming();
        if (!Check(state, right, "SQLite found other rows")) break;
    }
    SetOperationsPerIteration(state, kLookups);
}

template <class Engine, class Sqlite>
void Register(const std::string& workload, u32 count, benchmark::TimeUnit unit, bool once, Engine engine,
              Sqlite sqlite) {
    const std::string name = workload + ":" + std::to_string(count);
    auto* ours = benchmark::RegisterBenchmark((name + "/" + kEngine).c_str(), engine)->Unit(unit);
    auto* theirs = benchmark::RegisterBenchmark((name + "/" + kSqlite).c_str(), sqlite)->Unit(unit);
    if (once) {
        ours->Iterations(1);
        theirs->Iterations(1);
    }
}

}  // namespace

void RegisterSqlWorkloads() {
    using benchmark::State;
    constexpr auto kMs = benchmark::kMillisecond;
    for (const u32 count : {100000u, 1000000u}) {
        for (const auto& [label, indexes] :
             {std::pair{"SqlInsert", Indexes::kNone}, std::pair{"SqlInsertIndexed", Indexes::kTwo}}) {
            const Indexes chosen = indexes;
            Register(
                label, count, kMs, true, [=](State& s) { EngineInsert(s, count, chosen); },
                [=](State& s) { SqliteInsert(s, count, chosen); });
        }
        Register(
            "SqlCreateIndex", count, kMs, true, [=](State& s) { EngineCreateIndex(s, count); },
            [=](State& s) { SqliteCreateIndex(s, count); });
        for (const NumberQuery& query : kNumberQueries)
            Register(
                query.name, count, kMs, false, [=, &query](State& s) { EngineNumber(s, count, query); },
                [=, &query](State& s) { SqliteNumber(s, count, query); });
        Register(
            "SqlGroupBy", count, kMs, false, [=](State& s) { EngineGroup(s, count); },
            [=](State& s) { SqliteGroup(s, count); });
        Register(
            "SqlOrderBy", count, kMs, false, [=](State& s) { EngineOrder(s, count); },
            [=](State& s) { SqliteOrder(s, count); });
        for (const auto& [label, change] :
             {std::pair{"SqlUpdateTenth", Change::kUpdate}, std::pair{"SqlDeleteTenth", Change::kDelete}}) {
            const Change chosen = change;
            Register(
                label, count, kMs, true, [=](State& s) { EngineChange(s, count, chosen); },
                [=](State& s) { SqliteChange(s, count, chosen); });
        }
        Register(
            "SqlLookup", count, benchmark::kMicrosecond, false, [=](State& s) { EngineLookup(s, count); },
            [=](State& s) { SqliteLookup(s, count); });
        Register(
            "SqlLookupText", count, benchmark::kMicrosecond, false, [=](State& s) { EngineLookupText(s, count); },
            [=](State& s) { SqliteLookupText(s, count); });
        Register(
            "SqlLookupAnd", count, benchmark::kMicrosecond, false, [=](State& s) { EngineLookupAnd(s, count); },
            [=](State& s) { SqliteLookupAnd(s, count); });
    }
}

}  // namespace kor::bench
