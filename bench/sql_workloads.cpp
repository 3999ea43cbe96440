// SQL text on every side: the engine's SQL database beside SQLite and, when its library is
// there, DuckDB, on one data set of N records (1,000,000 unless $KOR_BENCH_ROWS says otherwise):
// items (id, a random integer a in 0..999,999, g in 0..99, a double d, a short text t, and k in
// 1..10,000, also held as the ObjectPtr p on the engine) and dim (k in 1..10,000, w). The
// workloads: COUNT(*) WHERE a < 1000 with no index on a, SUM(a), a < 50000 AND g < 5 with both
// indexed, GROUP BY g with SUM(a), ORDER BY a LIMIT 10 (its first run on the data shown on its
// own), ORDER BY a with every row read, a join to dim on k with SUM(dim.w), CREATE INDEX on a,
// bound INSERT of N records, one key by SQL text parsed each time and by a bound SELECT; besides
// them a few of the engine's own: the join by ObjectPtr, INSERT with two indexes, UPDATE and
// DELETE of a tenth, a bound look-up with a second condition, and the look-up through the
// kernel's interfaces (against SQLite's bound SELECT). SUM and both ORDER BYs also run at ten
// times the records for their growth, unless $KOR_BENCH_GROWTH is 0.
//
// The engine and SQLite hold the rows in a disk file behind a page cache of kMainCacheBytes,
// large enough for the data of either side. SQLite is at its best: prepared statements, one
// transaction, no journal, and ANALYZE after the load. DuckDB holds them in memory and works on
// one thread. Every answer of every side is checked against a model computed here from the
// generated rows: a wrong answer fails the run. No workload has an untimed first run.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "duckdb_db.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/io/disk_location.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_factory.h"
#include "ratio_reporter.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kDimRows = 10000;
constexpr u32 kGroups = 100;
constexpr u32 kLookups = 1000;     // look-ups of one iteration
constexpr i64 kCountBelow = 1000;  // COUNT(*) WHERE a < 1000: a thousandth of the records
constexpr i64 kAndBelowA = 50000;  // a < 50000 AND g < 5: a twentieth of each
constexpr i64 kAndBelowG = 5;
constexpr i64 kChangedGroups = 10;         // g < 10: the tenth that UPDATE and DELETE touch
constexpr double kLookupAndBelow = 62500;  // d < 62500 holds for about half the keys
constexpr u32 kLimit = 10;

// The short text of record n (from 0): "item" and a number below 10,007.
void ShortText(u32 n, char (&text)[16]) { std::snprintf(text, sizeof text, "item%u", n % 10007u); }

// The rows of one size: record n (from 1) has id = n, a in 0..999,999, g in 0..99, d in
// multiples of 1/8 below 125,000 (exact in binary), its short text, and k in 1..10,000: the
// dim record that p points to and that the join by value matches.
struct Rows {
    explicit Rows(u32 count) : count(count), a(count), g(count), k(count), d(count), w(kDimRows) {
        std::mt19937 random(count);
        for (u32 i = 0; i < count; ++i) {
            a[i] = i32(random() % 1000000);
            g[i] = i32(random() % kGroups);
            k[i] = i32(1 + random() % kDimRows);
            d[i] = double(random() % 1000000) / 8;
        }
        for (i32& weight : w) weight = i32(random() % 100);
    }

    u32 count;
    std::vector<i32> a, g, k;
    std::vector<double> d;
    std::vector<i32> w;  // the w of dim record k is w[k - 1]
};

// Folds of the rows of ORDER BY a: the sequence of a (the same for any order among equal a),
// the sum of id * (a + 1) (which pairs each id with its a) and the number of rows.
struct OrderFold {
    void Add(i64 id, i64 a) {
        sequence = sequence * 1099511628211ull + u64(a);
        pairs += u64(id) * u64(a + 1);
        ++rows;
    }
    bool operator==(const OrderFold&) const = default;

    u64 sequence = 0, pairs = 0, rows = 0;
};

// The answers that every side must give, from the rows alone.
struct Model {
    explicit Model(const Rows& rows) {
        std::vector<i64> groupCount(kGroups), groupSum(kGroups);
        std::vector<std::pair<i32, u32>> byA(rows.count);
        for (u32 i = 0; i < rows.count; ++i) {
            const i32 a = rows.a[i], g = rows.g[i];
            below += a < kCountBelow;
            sum += a;
            both += a < kAndBelowA && g < kAndBelowG;
            joined += rows.w[rows.k[i] - 1];
            ++groupCount[g];
            groupSum[g] += a;
            if (g < kChangedGroups) {
                ++changed;
                sumAfterUpdate += a + 1;
            } else {
                sumAfterUpdate += a;
                sumAfterDelete += a;
            }
            byA[i] = {a, i + 1};
        }
        for (u32 group = 0; group < kGroups; ++group) grouped += Group(group, groupSum[group]);
        std::sort(byA.begin(), byA.end());
        for (const auto& [a, id] : byA) ordered.Add(id, a);
        for (u32 n = 0; n < kLimit && n < rows.count; ++n) smallest.push_back(byA[n].first);
    }

    // Folds one row of GROUP BY g: the fold does not depend on the order of the groups.
    static u64 Group(i64 group, i64 sum) { return u64(group + 1) * 1000003u + u64(sum); }

    i64 below = 0, sum = 0, both = 0, joined = 0, changed = 0, sumAfterUpdate = 0, sumAfterDelete = 0;
    u64 grouped = 0;
    OrderFold ordered;
    std::vector<i32> smallest;  // the a of the first rows of ORDER BY a
};

// Checks the rows of ORDER BY a LIMIT 10 as (id, a) pairs, against the model and the rows.
class LimitCheck {
public:
    LimitCheck(const Rows& rows, const Model& model) : mRows(rows), mModel(model) {}
    void Add(i64 id, i64 a) {
        mRight = mRight && mSeen < mModel.smallest.size() && a == mModel.smallest[mSeen] && id >= 1 &&
                 id <= i64(mRows.count) && mRows.a[id - 1] == a;
        ++mSeen;
    }
    bool Right() const { return mRight && mSeen == mModel.smallest.size(); }

private:
    const Rows& mRows;
    const Model& mModel;
    bool mRight = true;
    size_t mSeen = 0;
};

// The key of look-up number n, spread over the records so that a run of look-ups meets
// different pages and texts.
i64 LookupKey(u64 n, u32 count) { return i64(n * 2654435761ull % count) + 1; }

// ---- the data of each side ----

// The engine's SQL database, filled through the tables' interfaces (the load is no workload
// here), with indexes on id and g, and on dim's k.
struct EngineData {
    EngineData(const Rows& rows, const std::string& file) {
        sql = ksql::CreateSqlDatabase(kStorageDisk);
        database = query_interface<I_Database>(sql.get());
        database->put_Location(CreateDiskLocation(ScratchFolder::PathOf(file)));
        database->Create();
        sql->SqlExecute(String("CREATE TABLE dim (k LONG, w LONG)"));
        sql->SqlExecute(
            String("CREATE TABLE items (id LONG, a LONG, g LONG, d DOUBLE, t VARCHAR(20), k LONG, "
                   "p OBJECTPTR REFERENCES dim)"));
        const smart_ptr<I_Table> dim = database->get_Table(String("dim"));
        const smart_ptr<I_Field> dimK = dim->get_Field(String("k")), w = dim->get_Field(String("w"));
        for (u32 n = 1; n <= kDimRows; ++n) {
            dimK->get_ValueForChange(kChangeWithoutOldValue)->put_Long(i32(n));
            w->get_ValueForChange(kChangeWithoutOldValue)->put_Long(rows.w[n - 1]);
            dim->AddRecord();
        }
        items = database->get_Table(String("items"));
        const char* names[] = {"id", "a", "g", "d", "t", "k", "p"};
        smart_ptr<I_Field> fields[7];
        for (int f = 0; f < 7; ++f) fields[f] = items->get_Field(String(names[f]));
        char text[16];
        for (u32 i = 0; i < rows.count; ++i) {
            fields[0]->get_ValueForChange(kChangeWithoutOldValue)->put_Long(i32(i + 1));
            fields[1]->get_ValueForChange(kChangeWithoutOldValue)->put_Long(rows.a[i]);
            fields[2]->get_ValueForChange(kChangeWithoutOldValue)->put_Long(rows.g[i]);
            fields[3]->get_ValueForChange(kChangeWithoutOldValue)->put_Double(rows.d[i]);
            ShortText(i, text);
            fields[4]->get_ValueForChange(kChangeWithoutOldValue)->put_String(String(text));
            fields[5]->get_ValueForChange(kChangeWithoutOldValue)->put_Long(rows.k[i]);
            fields[6]->get_ValueForChange(kChangeWithoutOldValue)->put_Long(rows.k[i]);
            items->AddRecord();
        }
        for (const char* statement : {"CREATE INDEX items_id ON items (id)", "CREATE INDEX items_g ON items (g)",
                                      "CREATE INDEX dim_k ON dim (k)"})
            sql->SqlExecute(String(statement));
        database->Flush();
        id = fields[0];
        a = fields[1];
    }

    ~EngineData() {
        items = nullptr;
        id = a = nullptr;
        database->Close();
        database->ThrowOut();
    }

    // The first column of the first row of a query.
    i64 QueryInt(const char* text) {
        const smart_ptr<ksql::I_Cursor> cursor = sql->SqlSelect(String(text));
        if (!cursor || !cursor->Next()) return -1;
        return cursor->get_Field(u16(1))->get_Value()->get_LLong();
    }

    void IndexA(bool indexed) {
        if (indexed == aIndexed) return;
        sql->SqlExecute(String(indexed ? "CREATE INDEX items_a ON items (a)" : "DROP INDEX items_a ON items"));
        database->Flush();
        aIndexed = indexed;
    }

    smart_ptr<ksql::I_SqlDatabase> sql;
    smart_ptr<I_Database> database;
    smart_ptr<I_Table> items;
    smart_ptr<I_Field> id, a;
    bool aIndexed = false;
};

struct SqliteData {
    SqliteData(const Rows& rows, const std::string& file)
        : db(ScratchFolder::PathOf(file + ".sqlite"), kMainCacheBytes) {
        db.Exec("CREATE TABLE dim (k INTEGER, w INTEGER)");
        db.Exec(
            "CREATE TABLE items (id INTEGER, a INTEGER, g INTEGER, d REAL, t TEXT, k INTEGER, "
            "p INTEGER)");
        db.Exec("BEGIN");
        {
            SqliteStatement insert(db.get(), "INSERT INTO dim VALUES (?, ?)");
            for (u32 n = 1; n <= kDimRows; ++n) insert.Bind(1, n).Bind(2, rows.w[n - 1]).Run();
        }
        {
            SqliteStatement insert(db.get(), "INSERT INTO items VALUES (?, ?, ?, ?, ?, ?, ?)");
            char text[16];
            for (u32 i = 0; i < rows.count; ++i) {
                ShortText(i, text);
                insert.Bind(1, i + 1)
                    .Bind(2, rows.a[i])
                    .Bind(3, rows.g[i])
                    .BindDouble(4, rows.d[i])
                    .BindText(5, text)
                    .Bind(6, rows.k[i])
                    .Bind(7, rows.k[i])
                    .Run();
            }
        }
        db.Exec("COMMIT");
        db.Exec("CREATE INDEX items_id ON items (id)");
        db.Exec("CREATE INDEX items_g ON items (g)");
        db.Exec("CREATE UNIQUE INDEX dim_k ON dim (k)");
        db.Exec("ANALYZE");
    }

    void IndexA(bool indexed) {
        if (indexed == aIndexed) return;
        db.Exec(indexed ? "CREATE INDEX items_a ON items (a)" : "DROP INDEX items_a");
        db.Exec("ANALYZE");
        aIndexed = indexed;
    }

    SqliteDb db;
    bool aIndexed = false;
};

struct DuckData {
    DuckData(const Rows& rows, std::unique_ptr<DuckDb> opened) : db(std::move(opened)) {
        db->Exec("CREATE TABLE dim (k BIGINT, w BIGINT)");
        db->Exec("CREATE TABLE items (id BIGINT, a BIGINT, g BIGINT, d DOUBLE, t VARCHAR, k BIGINT, p BIGINT)");
        {
            const std::unique_ptr<DuckAppender> dim = db->Append("dim");
            for (u32 n = 1; n <= kDimRows; ++n) dim->Int(n).Int(rows.w[n - 1]).EndRow();
            dim->Close();
        }
        {
            const std::unique_ptr<DuckAppender> items = db->Append("items");
            char text[16];
            for (u32 i = 0; i < rows.count; ++i) {
                ShortText(i, text);
                items->Int(i + 1).Int(rows.a[i]).Int(rows.g[i]).Double(rows.d[i]).Text(text);
                items->Int(rows.k[i]).Int(rows.k[i]).EndRow();
            }
            items->Close();
        }
        db->Exec("CREATE INDEX items_id ON items (id)");
        db->Exec("CREATE INDEX items_g ON items (g)");
        db->Exec("CREATE UNIQUE INDEX dim_k ON dim (k)");
    }

    void IndexA(bool indexed) {
        if (indexed == aIndexed) return;
        db->Exec(indexed ? "CREATE INDEX items_a ON items (a)" : "DROP INDEX items_a");
        aIndexed = indexed;
    }

    std::unique_ptr<DuckDb> db;
    bool aIndexed = false;
};

// The data of one size, made at the first workload that needs it and kept for the run.
struct Data {
    explicit Data(u32 count) : rows(count), model(rows) {}

    EngineData& Engine() {
        if (!engine) engine = std::make_unique<EngineData>(rows, "sql_" + std::to_string(rows.count));
        return *engine;
    }
    SqliteData& Sqlite() {
        if (!sqlite) sqlite = std::make_unique<SqliteData>(rows, "sql_" + std::to_string(rows.count));
        return *sqlite;
    }
    DuckData& Duck() {
        if (!duck) duck = std::make_unique<DuckData>(rows, DuckDb::Open());
        return *duck;
    }

    Rows rows;
    Model model;
    std::unique_ptr<EngineData> engine;
    std::unique_ptr<SqliteData> sqlite;
    std::unique_ptr<DuckData> duck;
};

Data& TheData(u32 count) {
    static std::map<u32, Data*> made;
    Data*& data = made[count];
    if (!data) data = &ScratchFolder::Keep(std::make_unique<Data>(count));
    return *data;
}

// Stops the workload with `what` when an answer differs from the model's; the run then fails.
bool Check(benchmark::State& state, bool right, const char* what) {
    if (!right) state.SkipWithError(what);
    return right;
}

// Runs a workload's body and reports a failure of any side as the workload's error.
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

// One operation is one query over the whole table.
void OneQueryPerIteration(benchmark::State& state) {
    SetOperationsPerIteration(state, 1);
    state.counters[kWholeTable] = benchmark::Counter(1);
}

// ---- queries of one number: the query text, the model's answer, the index on a ----

struct NumberQuery {
    const char* name;
    const char* text;
    i64 Model::*answer;
    bool aIndexed;
    const char* sqliteText = nullptr;  // where SQLite's and DuckDB's spelling differs
};

const NumberQuery kCountQuery = {"SqlCountBelow", "SELECT COUNT(*) FROM items WHERE a < 1000", &Model::below, false};
const NumberQuery kSumQuery = {"SqlSum", "SELECT SUM(a) FROM items", &Model::sum, false};
const NumberQuery kAndQuery = {"SqlIndexedAnd", "SELECT COUNT(*) FROM items WHERE a < 50000 AND g < 5", &Model::both,
                               true};
const NumberQuery kJoinQuery = {"SqlJoinSum", "SELECT SUM(dim.w) FROM items JOIN dim ON items.k = dim.k",
                                &Model::joined, false};
// SQLite and DuckDB have no ObjectPtr: their p holds the k of the dim row.
const NumberQuery kObjectPtrQuery = {"SqlJoinObjectPtr", "SELECT SUM(dim.w) FROM items JOIN dim", &Model::joined, false,
                                     "SELECT SUM(dim.w) FROM items JOIN dim ON items.p = dim.k"};

const char* OtherText(const NumberQuery& query) { return query.sqliteText ? query.sqliteText : query.text; }

void EngineNumber(benchmark::State& state, u32 count, const NumberQuery& query) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        EngineData& engine = data.Engine();
        engine.IndexA(query.aIndexed);
        const String text(query.text);
        for (auto _ : state) {
            const smart_ptr<ksql::I_Cursor> cursor = engine.sql->SqlSelect(text);
            const bool right = cursor && cursor->Next() &&
                               cursor->get_Field(u16(1))->get_Value()->get_LLong() == data.model.*query.answer;
            if (!Check(state, right, "the engine answers another number")) break;
        }
    });
    OneQueryPerIteration(state);
}

void SqliteNumber(benchmark::State& state, u32 count, const NumberQuery& query) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        SqliteData& sqlite = data.Sqlite();
        sqlite.IndexA(query.aIndexed);
        SqliteStatement statement(sqlite.db.get(), OtherText(query));
        for (auto _ : state) {
            const bool right = statement.Step() && statement.ColumnInt(0) == data.model.*query.answer;
            statement.Reset();
            if (!Check(state, right, "SQLite answers another number")) break;
        }
    });
    OneQueryPerIteration(state);
}

void DuckNumber(benchmark::State& state, u32 count, const NumberQuery& query) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        DuckData& duck = data.Duck();
        duck.IndexA(query.aIndexed);
        const std::string text = OtherText(query);
        for (auto _ : state) {
            const std::unique_ptr<DuckResult> result = duck.db->Query(text);
            const bool right = result->RowCount() == 1 && result->Int(0, 0) == data.model.*query.answer;
            if (!Check(state, right, "DuckDB answers another number")) break;
        }
    });
    OneQueryPerIteration(state);
}

// ---- GROUP BY g with SUM(a), every group read ----

const char* const kGroupText = "SELECT g, SUM(a) FROM items GROUP BY g";

void EngineGroup(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        EngineData& engine = data.Engine();
        const String text(kGroupText);
        for (auto _ : state) {
            const smart_ptr<ksql::I_Cursor> cursor = engine.sql->SqlSelect(text);
            const smart_ptr<I_Field> group = cursor->get_Field(u16(1)), sum = cursor->get_Field(u16(2));
            u64 folded = 0;
            u32 groups = 0;
            while (cursor->Next()) {
                folded += Model::Group(group->get_Value()->get_LLong(), sum->get_Value()->get_LLong());
                ++groups;
            }
            if (!Check(state, groups == kGroups && folded == data.model.grouped, "the engine groups otherwise")) break;
        }
    });
    OneQueryPerIteration(state);
}

void SqliteGroup(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        SqliteStatement statement(data.Sqlite().db.get(), kGroupText);
        for (auto _ : state) {
            u64 folded = 0;
            u32 groups = 0;
            while (statement.Step()) {
                folded += Model::Group(statement.ColumnInt(0), statement.ColumnInt(1));
                ++groups;
            }
            statement.Reset();
            if (!Check(state, groups == kGroups && folded == data.model.grouped, "SQLite groups otherwise")) break;
        }
    });
    OneQueryPerIteration(state);
}

void DuckGroup(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        DuckData& duck = data.Duck();
        for (auto _ : state) {
            const std::unique_ptr<DuckResult> result = duck.db->Query(kGroupText);
            u64 folded = 0;
            const u64 groups = result->RowCount();
            for (u64 row = 0; row < groups; ++row) folded += Model::Group(result->Int(0, row), result->Int(1, row));
            if (!Check(state, groups == kGroups && folded == data.model.grouped, "DuckDB groups otherwise")) break;
        }
    });
    OneQueryPerIteration(state);
}

// ---- ORDER BY a: the first ten rows, or every row, read as (id, a), with no index on a ----

const char* const kOrderLimitText = "SELECT id, a FROM items ORDER BY a LIMIT 10";
const char* const kOrderAllText = "SELECT id, a FROM items ORDER BY a";

// Whether the run reads the first ten rows (and checks them one by one) or every row (folded).
enum class Order { kLimit, kAll };

template <class ReadRows>
bool RightOrder(const Data& data, Order order, ReadRows readRows) {
    if (order == Order::kLimit) {
        LimitCheck check(data.rows, data.model);
        readRows([&](i64 id, i64 a) { check.Add(id, a); });
        return check.Right();
    }
    OrderFold fold;
    readRows([&](i64 id, i64 a) { fold.Add(id, a); });
    return fold == data.model.ordered;
}

void EngineOrder(benchmark::State& state, u32 count, Order order) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        EngineData& engine = data.Engine();
        engine.IndexA(false);
        const String text(order == Order::kLimit ? kOrderLimitText : kOrderAllText);
        for (auto _ : state) {
            const bool right = RightOrder(data, order, [&](auto add) {
                const smart_ptr<ksql::I_Cursor> cursor = engine.sql->SqlSelect(text);
                const smart_ptr<I_Field> id = cursor->get_Field(u16(1)), a = cursor->get_Field(u16(2));
                while (cursor->Next()) add(id->get_Value()->get_LLong(), a->get_Value()->get_LLong());
            });
            if (!Check(state, right, "the engine sorts otherwise")) break;
        }
    });
    OneQueryPerIteration(state);
}

void SqliteOrder(benchmark::State& state, u32 count, Order order) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        SqliteData& sqlite = data.Sqlite();
        sqlite.IndexA(false);
        SqliteStatement statement(sqlite.db.get(), order == Order::kLimit ? kOrderLimitText : kOrderAllText);
        for (auto _ : state) {
            const bool right = RightOrder(data, order, [&](auto add) {
                while (statement.Step()) add(statement.ColumnInt(0), statement.ColumnInt(1));
                statement.Reset();
            });
            if (!Check(state, right, "SQLite sorts otherwise")) break;
        }
    });
    OneQueryPerIteration(state);
}

void DuckOrder(benchmark::State& state, u32 count, Order order) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        DuckData& duck = data.Duck();
        duck.IndexA(false);
        const char* text = order == Order::kLimit ? kOrderLimitText : kOrderAllText;
        for (auto _ : state) {
            const bool right = RightOrder(data, order, [&](auto add) { duck.db->Query(text)->ForEachPair(0, 1, add); });
            if (!Check(state, right, "DuckDB sorts otherwise")) break;
        }
    });
    OneQueryPerIteration(state);
}

// ---- CREATE INDEX on a, dropped again outside the timing ----

void EngineCreateIndex(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        EngineData& engine = data.Engine();
        engine.IndexA(false);
        for (auto _ : state) {
            engine.sql->SqlExecute(String("CREATE INDEX items_a ON items (a)"));
            engine.database->Flush();
            state.PauseTiming();
            engine.aIndexed = true;
            const bool right = engine.QueryInt("SELECT COUNT(*) FROM items WHERE a < 1000") == data.model.below;
            engine.IndexA(false);
            state.ResumeTiming();
            if (!Check(state, right, "the engine's index finds other records")) break;
        }
    });
    OneQueryPerIteration(state);
}

void SqliteCreateIndex(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        SqliteData& sqlite = data.Sqlite();
        sqlite.IndexA(false);
        for (auto _ : state) {
            sqlite.db.Exec("CREATE INDEX items_a ON items (a)");
            state.PauseTiming();
            const bool right =
                sqlite.db.QueryInt("SELECT COUNT(*) FROM items INDEXED BY items_a WHERE a < 1000") == data.model.below;
            sqlite.db.Exec("DROP INDEX items_a");
            state.ResumeTiming();
            if (!Check(state, right, "SQLite's index finds other rows")) break;
        }
    });
    OneQueryPerIteration(state);
}

void DuckCreateIndex(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        DuckData& duck = data.Duck();
        duck.IndexA(false);
        for (auto _ : state) {
            duck.db->Exec("CREATE INDEX items_a ON items (a)");
            state.PauseTiming();
            const bool right = duck.db->QueryInt("SELECT COUNT(*) FROM items WHERE a = " +
                                                 std::to_string(data.model.smallest[0])) >= 1;
            duck.db->Exec("DROP INDEX items_a");
            state.ResumeTiming();
            if (!Check(state, right, "DuckDB's index finds other rows")) break;
        }
    });
    OneQueryPerIteration(state);
}

// ---- bound INSERT of every record into a new table like items, with no index or with two ----

enum class Indexes { kNone, kTwo };

const char* const kInsertText = "INSERT INTO ins VALUES (?, ?, ?, ?, ?, ?)";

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
            sql->SqlExecute(String("CREATE TABLE ins (id LONG, a LONG, g LONG, d DOUBLE, t VARCHAR(20), k LONG)"));
            if (indexes == Indexes::kTwo) {
                sql->SqlExecute(String("CREATE INDEX ins_a ON ins (a)"));
                sql->SqlExecute(String("CREATE INDEX ins_g ON ins (g)"));
            }
            const smart_ptr<ksql::BoundValues> values(new ksql::BoundValues);
            const smart_ptr<I_Value> id = internal::CreateValue(kTypeLong, kValueNullable),
                                     a = internal::CreateValue(kTypeLong, kValueNullable),
                                     g = internal::CreateValue(kTypeLong, kValueNullable),
                                     d = internal::CreateValue(kTypeDouble, kValueNullable),
                                     t = internal::CreateValue(kTypeString, kValueNullable, 20),
                                     k = internal::CreateValue(kTypeLong, kValueNullable);
            for (const smart_ptr<I_Value>& cell : {id, a, g, d, t, k}) values->AddItem(cell);
            const String text(kInsertText);
            char shortText[16];
            state.ResumeTiming();
            for (u32 i = 0; i < count; ++i) {
                id->put_Long(i32(i + 1));
                a->put_Long(rows.a[i]);
                g->put_Long(rows.g[i]);
                d->put_Double(rows.d[i]);
                ShortText(i, shortText);
                t->put_String(shortText, shortText + std::strlen(shortText));
                k->put_Long(rows.k[i]);
                sql->SqlExecute(text, values);
            }
            database->Flush();
            state.PauseTiming();
            const smart_ptr<ksql::I_Cursor> cursor = sql->SqlSelect(String("SELECT COUNT(*), SUM(a) FROM ins"));
            const bool right = cursor && cursor->Next() &&
                               cursor->get_Field(u16(1))->get_Value()->get_LLong() == count &&
                               cursor->get_Field(u16(2))->get_Value()->get_LLong() == TheData(count).model.sum;
            if (cursor) cursor->Close();
            database->Close();
            database->ThrowOut();
            state.ResumeTiming();
            if (!Check(state, right, "the engine holds other records")) break;
        }
    });
    OneQueryPerIteration(state);
}

void SqliteInsert(benchmark::State& state, u32 count, Indexes indexes) {
    const Rows& rows = TheData(count).rows;
    u32 run = 0;
    Guarded(state, [&] {
        for (auto _ : state) {
            state.PauseTiming();
            auto db = std::make_unique<SqliteDb>(
                ScratchFolder::PathOf("sql_insert_" + std::to_string(count) + "_" + std::to_string(++run) + ".sqlite"),
                kMainCacheBytes);
            db->Exec("CREATE TABLE ins (id INTEGER, a INTEGER, g INTEGER, d REAL, t TEXT, k INTEGER)");
            if (indexes == Indexes::kTwo) {
                db->Exec("CREATE INDEX ins_a ON ins (a)");
                db->Exec("CREATE INDEX ins_g ON ins (g)");
            }
            char text[16];
            state.ResumeTiming();
            db->Exec("BEGIN");
            {
                SqliteStatement insert(db->get(), kInsertText);
                for (u32 i = 0; i < count; ++i) {
                    ShortText(i, text);
                    insert.Bind(1, i + 1)
                        .Bind(2, rows.a[i])
                        .Bind(3, rows.g[i])
                        .BindDouble(4, rows.d[i])
                        .BindText(5, text)
                        .Bind(6, rows.k[i])
                        .Run();
                }
            }
            db->Exec("COMMIT");
            state.PauseTiming();
            const bool right = db->QueryInt("SELECT COUNT(*) FROM ins") == count &&
                               db->QueryInt("SELECT SUM(a) FROM ins") == TheData(count).model.sum;
            db.reset();
            state.ResumeTiming();
            if (!Check(state, right, "SQLite holds other rows")) break;
        }
    });
    OneQueryPerIteration(state);
}

// ---- UPDATE and DELETE of the records with g < 10, on a copy made outside the timing ----

enum class Change { kUpdate, kDelete };

const char* ChangeText(Change change) {
    return change == Change::kUpdate ? "UPDATE scratch SET a = a + 1 WHERE g < 10" : "DELETE FROM scratch WHERE g < 10";
}

i64 SumAfter(const Model& model, Change change) {
    return change == Change::kUpdate ? model.sumAfterUpdate : model.sumAfterDelete;
}

void EngineChange(benchmark::State& state, u32 count, Change change) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        EngineData& engine = data.Engine();
        for (auto _ : state) {
            state.PauseTiming();
            engine.sql->SqlExecute(String("CREATE TABLE scratch (id LONG, g LONG, a LONG)"));
            engine.sql->SqlExecute(String("INSERT INTO scratch SELECT id, g, a FROM items"));
            engine.database->Flush();
            const String text(ChangeText(change));
            state.ResumeTiming();
            const u32 changed = engine.sql->SqlExecute(text);
            engine.database->Flush();
            state.PauseTiming();
            const bool right = changed == data.model.changed &&
                               engine.QueryInt("SELECT SUM(a) FROM scratch") == SumAfter(data.model, change);
            engine.sql->SqlExecute(String("DROP TABLE scratch"));
            state.ResumeTiming();
            if (!Check(state, right, "the engine changed other records")) break;
        }
    });
    OneQueryPerIteration(state);
}

void SqliteChange(benchmark::State& state, u32 count, Change change) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        SqliteDb& db = data.Sqlite().db;
        for (auto _ : state) {
            state.PauseTiming();
            db.Exec("CREATE TABLE scratch (id INTEGER, g INTEGER, a INTEGER)");
            db.Exec("INSERT INTO scratch SELECT id, g, a FROM items");
            state.ResumeTiming();
            db.Exec("BEGIN");
            db.Exec(ChangeText(change));
            const i64 changed = sqlite3_changes(db.get());
            db.Exec("COMMIT");
            state.PauseTiming();
            const bool right = changed == data.model.changed &&
                               db.QueryInt("SELECT SUM(a) FROM scratch") == SumAfter(data.model, change);
            db.Exec("DROP TABLE scratch");
            state.ResumeTiming();
            if (!Check(state, right, "SQLite changed other rows")) break;
        }
    });
    OneQueryPerIteration(state);
}

// ---- one key looked up: by a new SQL text each time, by a bound SELECT, and through the
// kernel's interfaces ----

// The look-ups go on from where the last iteration stopped, so that no text repeats soon.
u64 gLookups = 0;

i64 ExpectedSum(const Rows& rows, u64 first) {
    i64 sum = 0;
    for (u64 n = first; n < first + kLookups; ++n) sum += rows.a[LookupKey(n, rows.count) - 1];
    return sum;
}

// Runs `lookUp(key)` for kLookups keys an iteration, checking the sum of the a found.
template <class LookUp>
void LookUps(benchmark::State& state, const Rows& rows, const char* wrong, LookUp lookUp) {
    for (auto _ : state) {
        const u64 first = gLookups;
        i64 sum = 0;
        for (u32 n = 0; n < kLookups; ++n) sum += lookUp(LookupKey(gLookups++, rows.count));
        state.PauseTiming();
        const bool right = sum == ExpectedSum(rows, first);
        state.ResumeTiming();
        if (!Check(state, right, wrong)) break;
    }
    SetOperationsPerIteration(state, kLookups);
}

const char* const kLookupBoundText = "SELECT a FROM items WHERE id = ?";

std::string LookupText(i64 key) { return "SELECT a FROM items WHERE id = " + std::to_string(key); }

void EngineLookupText(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        EngineData& engine = data.Engine();
        LookUps(state, data.rows, "the engine found other records", [&](i64 key) -> i64 {
            const smart_ptr<ksql::I_Cursor> cursor = engine.sql->SqlSelect(String(LookupText(key).c_str()));
            return cursor->Next() ? cursor->get_Field(u16(1))->get_Value()->get_LLong() : 0;
        });
    });
}

void SqliteLookupText(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        sqlite3* db = data.Sqlite().db.get();
        LookUps(state, data.rows, "SQLite found other rows", [&](i64 key) -> i64 {
            SqliteStatement statement(db, LookupText(key));
            return statement.Step() ? statement.ColumnInt(0) : 0;
        });
    });
}

void EngineLookupBound(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        EngineData& engine = data.Engine();
        const smart_ptr<I_Value> key = internal::CreateValue(kTypeLong);
        const smart_ptr<ksql::BoundValues> values(new ksql::BoundValues);
        values->AddItem(key);
        const String text(kLookupBoundText);
        LookUps(state, data.rows, "the engine found other records", [&](i64 n) -> i64 {
            key->put_LLong(n);
            const smart_ptr<ksql::I_Cursor> cursor =
                engine.sql->SqlSelect(text, ksql::kDefaultFirstCursorOption, ksql::kDefaultCursorLockOption,
                                      ksql::kDefaultThirdCursorOption, values);
            return cursor->Next() ? cursor->get_Field(u16(1))->get_Value()->get_LLong() : 0;
        });
    });
}

void SqliteLookupBound(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        SqliteStatement statement(data.Sqlite().db.get(), kLookupBoundText);
        LookUps(state, data.rows, "SQLite found other rows", [&](i64 key) -> i64 {
            statement.Bind(1, key);
            const i64 a = statement.Step() ? statement.ColumnInt(0) : 0;
            statement.Reset();
            return a;
        });
    });
}

// The kernel's look-up: the index on id finds the record, and a move to it reads a alone, as
// SQLite's statement does.
void KernelLookup(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        EngineData& engine = data.Engine();
        const smart_ptr<I_Value> key = internal::CreateValue(kTypeLong);
        constexpr u32 kPositionOfA = 2;
        const smart_ptr<BitSet> onlyA(new BitSet(kPositionOfA));
        onlyA->Append(kPositionOfA);
        const smart_ptr<I_TableEx> items = query_interface<I_TableEx>(engine.items.get());
        LookUps(state, data.rows, "the engine found other records", [&](i64 n) -> i64 {
            key->put_LLong(n);
            items->put_RecID(engine.id->FindFirstValue(key, nullptr, false), onlyA);
            return engine.a->get_Value()->get_LLong();
        });
    });
}

// ---- one key looked up with a second condition that no index serves, bound on both sides ----

const char* const kLookupAndText = "SELECT a FROM items WHERE id = ? AND d < 62500";

// The rows found by look-ups `first` on, counted and summed into one number.
i64 ExpectedAndAnswer(const Rows& rows, u64 first) {
    i64 found = 0, sum = 0;
    for (u64 n = first; n < first + kLookups; ++n) {
        const i64 i = LookupKey(n, rows.count) - 1;
        if (rows.d[i] < kLookupAndBelow) {
            ++found;
            sum += rows.a[i];
        }
    }
    return found * 1000000000 + sum;
}

template <class LookUp>
void LookUpsAnd(benchmark::State& state, const Rows& rows, const char* wrong, LookUp lookUp) {
    for (auto _ : state) {
        const u64 first = gLookups;
        i64 found = 0, sum = 0;
        for (u32 n = 0; n < kLookups; ++n) lookUp(LookupKey(gLookups++, rows.count), found, sum);
        state.PauseTiming();
        const bool right = found * 1000000000 + sum == ExpectedAndAnswer(rows, first);
        state.ResumeTiming();
        if (!Check(state, right, wrong)) break;
    }
    SetOperationsPerIteration(state, kLookups);
}

void EngineLookupAnd(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        EngineData& engine = data.Engine();
        const smart_ptr<I_Value> key = internal::CreateValue(kTypeLong);
        const smart_ptr<ksql::BoundValues> values(new ksql::BoundValues);
        values->AddItem(key);
        const String text(kLookupAndText);
        LookUpsAnd(state, data.rows, "the engine found other records", [&](i64 n, i64& found, i64& sum) {
            key->put_LLong(n);
            const smart_ptr<ksql::I_Cursor> cursor =
                engine.sql->SqlSelect(text, ksql::kDefaultFirstCursorOption, ksql::kDefaultCursorLockOption,
                                      ksql::kDefaultThirdCursorOption, values);
            while (cursor->Next()) {
                ++found;
                sum += cursor->get_Field(u16(1))->get_Value()->get_LLong();
            }
        });
    });
}

void SqliteLookupAnd(benchmark::State& state, u32 count) {
    Data& data = TheData(count);
    Guarded(state, [&] {
        SqliteStatement statement(data.Sqlite().db.get(), kLookupAndText);
        LookUpsAnd(state, data.rows, "SQLite found other rows", [&](i64 key, i64& found, i64& sum) {
            statement.Bind(1, key);
            while (statement.Step()) {
                ++found;
                sum += statement.ColumnInt(0);
            }
            statement.Reset();
        });
    });
}

// ---- registration ----

// The number of records from $`name`, or `fallback` when it is not set.
u32 CountFrom(const char* name, u32 fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    const long long value = std::atoll(text);
    return value > 0 ? u32(value) : 0;
}

struct Sides {
    std::function<void(benchmark::State&)> engine, sqlite, duck;
};

// How a workload runs: as many iterations as the timing needs; one iteration a run (repeated as
// the options say); or one iteration only, the first run of its query on the data.
enum class Runs { kTimed, kOneIteration, kFirstOnly };

// Registers a workload on the sides it has, in the order of the table.
void Register(const std::string& workload, u32 count, const char* goal, benchmark::TimeUnit unit, Runs runs,
              Sides sides) {
    const std::string name = workload + ":" + std::to_string(count);
    RatioReporter::AddSqlWorkload(name, goal);
    const bool withDuck = sides.duck && !DuckDb::Version().empty();
    for (const auto& [side, body] :
         {std::pair{kEngine, &sides.engine}, std::pair{kSqlite, &sides.sqlite}, std::pair{kDuck, &sides.duck}}) {
        if (!*body || (side == kDuck && !withDuck)) continue;
        auto* run = benchmark::RegisterBenchmark((name + "/" + side).c_str(), *body)->Unit(unit);
        if (runs != Runs::kTimed) run->Iterations(1);
        if (runs == Runs::kFirstOnly) run->Repetitions(1);
    }
}

}  // namespace

void RegisterSqlWorkloads() {
    using benchmark::State;
    constexpr auto kMs = benchmark::kMillisecond;
    constexpr auto kUs = benchmark::kMicrosecond;
    const u32 count = CountFrom("KOR_BENCH_ROWS", 1000000);
    if (count == 0) return;
    const bool growth = CountFrom("KOR_BENCH_GROWTH", 1) != 0;

    auto number = [&](const NumberQuery& query, u32 rows, const char* goal) {
        Register(query.name, rows, goal, kMs, Runs::kTimed,
                 {[=, &query](State& s) { EngineNumber(s, rows, query); },
                  [=, &query](State& s) { SqliteNumber(s, rows, query); },
                  [=, &query](State& s) { DuckNumber(s, rows, query); }});
    };
    // The first sort by a on the data is the first iteration of SqlOrderLimitFirst, which comes
    // before any other workload that sorts or indexes a.
    auto orders = [&](u32 rows, bool withGoals) {
        for (const auto& [label, order, runs, goal] :
             {std::tuple{"SqlOrderLimitFirst", Order::kLimit, Runs::kFirstOnly, "2 x DuckDB"},
              std::tuple{"SqlOrderLimit", Order::kLimit, Runs::kTimed, "2 x DuckDB"},
              std::tuple{"SqlOrderAll", Order::kAll, Runs::kTimed, "1.5 x DuckDB"}}) {
            const Order chosen = order;
            Register(label, rows, withGoals ? goal : nullptr, kMs, runs,
                     {[=](State& s) { EngineOrder(s, rows, chosen); }, [=](State& s) { SqliteOrder(s, rows, chosen); },
                      [=](State& s) { DuckOrder(s, rows, chosen); }});
        }
    };

    number(kCountQuery, count, "stay ahead of both");
    number(kSumQuery, count, "1.5 x DuckDB");
    orders(count, true);
    number(kAndQuery, count, "stay ahead");
    Register("SqlGroupBy", count, "1.5 x DuckDB", kMs, Runs::kTimed,
             {[=](State& s) { EngineGroup(s, count); }, [=](State& s) { SqliteGroup(s, count); },
              [=](State& s) { DuckGroup(s, count); }});
    number(kJoinQuery, count, "2 x DuckDB");
    Register("SqlCreateIndex", count, "stay ahead", kMs, Runs::kOneIteration,
             {[=](State& s) { EngineCreateIndex(s, count); }, [=](State& s) { SqliteCreateIndex(s, count); },
              [=](State& s) { DuckCreateIndex(s, count); }});
    Register("SqlInsert", count, "1.0 x SQLite", kMs, Runs::kOneIteration,
             {[=](State& s) { EngineInsert(s, count, Indexes::kNone); },
              [=](State& s) { SqliteInsert(s, count, Indexes::kNone); }, nullptr});
    Register("SqlLookupText", count, "1.0 x SQLite", kUs, Runs::kTimed,
             {[=](State& s) { EngineLookupText(s, count); }, [=](State& s) { SqliteLookupText(s, count); }, nullptr});
    Register("SqlLookupBound", count, "1.0 x SQLite", kUs, Runs::kTimed,
             {[=](State& s) { EngineLookupBound(s, count); }, [=](State& s) { SqliteLookupBound(s, count); }, nullptr});

    // The engine's own workloads beside the table's.
    number(kObjectPtrQuery, count, nullptr);
    Register("SqlInsertIndexed", count, nullptr, kMs, Runs::kOneIteration,
             {[=](State& s) { EngineInsert(s, count, Indexes::kTwo); },
              [=](State& s) { SqliteInsert(s, count, Indexes::kTwo); }, nullptr});
    for (const auto& [label, change] :
         {std::pair{"SqlUpdateTenth", Change::kUpdate}, std::pair{"SqlDeleteTenth", Change::kDelete}}) {
        const Change chosen = change;
        Register(label, count, nullptr, kMs, Runs::kOneIteration,
                 {[=](State& s) { EngineChange(s, count, chosen); }, [=](State& s) { SqliteChange(s, count, chosen); },
                  nullptr});
    }
    Register("SqlLookupAnd", count, nullptr, kUs, Runs::kTimed,
             {[=](State& s) { EngineLookupAnd(s, count); }, [=](State& s) { SqliteLookupAnd(s, count); }, nullptr});
    Register("KernelLookup", count, nullptr, kUs, Runs::kTimed,
             {[=](State& s) { KernelLookup(s, count); }, [=](State& s) { SqliteLookupBound(s, count); }, nullptr});

    if (!growth) return;
    const u32 large = count * 10;
    number(kSumQuery, large, nullptr);
    orders(large, false);
}

}  // namespace kor::bench
