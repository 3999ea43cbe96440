// A search of 1,000,000 records by an AND of two range conditions on two indexed Long columns,
// answered as a count of the records found. On the engine the table belongs to a database on
// disk made with `CreateDatabase`, and the search is one `Query` over a condition tree built in
// code, planned on its first run and kept; on SQLite the same table has an index on each
// column and the search is a prepared COUNT(*) with both conditions. Both hold the same values
// and answer the same count.

#include <memory>
#include <random>
#include <vector>

#include "expressions/constants.h"
#include "expressions/fields/typed_field_nodes.h"
#include "kor/kor.h"
#include "kshared/io/disk_location.h"
#include "scratch_folder.h"
#include "search/plan/query.h"
#include "search/predicates/comparisons.h"
#include "search/predicates/logical_predicates.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kRecords = 1000000;
constexpr i32 kValues = 1000;
// Each condition holds on about a tenth of the records, both on about a hundredth.
constexpr i32 kBelow = 100;

struct Columns {
    Columns() {
        std::mt19937 random(kRecords);
        a.resize(kRecords);
        b.resize(kRecords);
        for (u32 i = 0; i < kRecords; ++i) {
            a[i] = i32(random() % kValues);
            b[i] = i32(random() % kValues);
            expected += a[i] < kBelow && b[i] < kBelow;
        }
    }

    std::vector<i32> a, b;
    long long expected = 0;
};

const Columns& TheColumns() {
    static const Columns* columns = &ScratchFolder::Keep(std::make_unique<Columns>());
    return *columns;
}

struct EngineSearch {
    EngineSearch() {
        const Columns& columns = TheColumns();
        database = CreateDatabase(kStorageDefault);
        database->put_Location(CreateDiskLocation(ScratchFolder::PathOf("search.kor")));
        database->Create();
        table = database->CreateTable(String("records"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        a = table->AddField(String("a"), kTypeLong, kFieldIndexed, nullptr);
        b = table->AddField(String("b"), kTypeLong, kFieldIndexed, nullptr);
        for (u32 i = 0; i < kRecords; ++i) {
            a->get_ValueForChange(kChangeWithoutOldValue)->put_Long(columns.a[i]);
            b->get_ValueForChange(kChangeWithoutOldValue)->put_Long(columns.b[i]);
            table->AddRecord();
        }
        database->Flush();
        smart_ptr<ArrayOfSmartPtrs<I_ENode>> both = new ArrayOfSmartPtrs<I_ENode>();
        for (const smart_ptr<I_Field>& field : {a, b})
            both->AddItem(
                MakeComparison(MakeTypedFieldNode(field, kAliasNone), make_counted<ENode_Int>(kBelow), kPredLess));
        query = make_counted<Query>(table, make_counted<ENode_Pred_And>(both), false);
    }

    ~EngineSearch() {
        query = nullptr;
        database->Close();
        database->ThrowOut();
    }

    smart_ptr<I_Database> database;
    smart_ptr<I_Table> table;
    smart_ptr<I_Field> a, b;
    smart_ptr<Query> query;
};

struct SqliteSearch {
    SqliteSearch() : db(ScratchFolder::PathOf("search.sqlite"), kMainCacheBytes) {
        const Columns& columns = TheColumns();
        db.Exec("CREATE TABLE records(a INTEGER NOT NULL, b INTEGER NOT NULL)");
        db.Exec("CREATE INDEX records_a ON records(a)");
        db.Exec("CREATE INDEX records_b ON records(b)");
        db.Exec("BEGIN");
        {
            SqliteStatement insert(db.get(), "INSERT INTO records(a, b) VALUES (?, ?)");
            for (u32 i = 0; i < kRecords; ++i) insert.Bind(1, columns.a[i]).Bind(2, columns.b[i]).Run();
        }
        db.Exec("COMMIT");
        db.Exec("ANALYZE");
    }

    SqliteDb db;
};

void EngineIndexedAnd(benchmark::State& state) {
    static EngineSearch* search = &ScratchFolder::Keep(std::make_unique<EngineSearch>());
    long long count = 0;
    for (auto _ : state) {
        const smart_ptr<BitSet> found = search->query->Execute(nullptr);
        count = found ? found->get_Count() : 0;
        benchmark::DoNotOptimize(count);
    }
    if (count != TheColumns().expected) state.SkipWithError("the engine counted other records");
    SetOperationsPerIteration(state, 1);
}

void SqliteIndexedAnd(benchmark::State& state) {
    static SqliteSearch* search = &ScratchFolder::Keep(std::make_unique<SqliteSearch>());
    SqliteStatement select(search->db.get(), "SELECT COUNT(*) FROM records WHERE a < ? AND b < ?");
    long long count = 0;
    for (auto _ : state) {
        select.Bind(1, kBelow).Bind(2, kBelow);
        if (select.Step()) count = select.ColumnInt(0);
        select.Reset();
        benchmark::DoNotOptimize(count);
    }
    if (count != TheColumns().expected) state.SkipWithError("SQLite counted other records");
    SetOperationsPerIteration(state, 1);
}

}  // namespace

void RegisterSearchWorkloads() {
    const std::string name = "IndexedAnd:" + std::to_string(kRecords);
    benchmark::RegisterBenchmark((name + "/" + kEngine).c_str(), EngineIndexedAnd)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/" + kSqlite).c_str(), SqliteIndexedAnd)->Unit(benchmark::kMillisecond);
}

}  // namespace kor::bench
