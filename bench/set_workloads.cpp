// Record-id sets combined: on the engine two bit sets of a million records, on SQLite two
// tables of the same ids combined by a compound query. Each operation builds the result and
// counts it.

#include <memory>
#include <random>
#include <string>

#include "kshared/sets/bit_set.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kRecords = 1000000;

// Two sets in which each record is a member with a chance of one in four, independently, and
// the counts of their intersection and union as a model computes them.
struct SetData {
    SetData() : a(new BitSet(kRecords)), b(new BitSet(kRecords)) {
        std::mt19937 random(5);
        for (RecID id = 1; id <= kRecords; ++id) {
            const bool inA = random() % 4 == 0;
            const bool inB = random() % 4 == 0;
            if (inA) a->Append(id);
            if (inB) b->Append(id);
            both += inA && inB;
            either += inA || inB;
        }
        FillTable("a", *a);
        FillTable("b", *b);
    }

    void FillTable(const std::string& name, const BitSet& set) {
        db.Exec("CREATE TABLE " + name + "(id INTEGER PRIMARY KEY)");
        db.Exec("BEGIN");
        SqliteStatement insert(db.get(), "INSERT INTO " + name + "(id) VALUES (?)");
        set.ForEach_1_Bit([&](RecID id) { insert.Bind(1, id).Run(); });
        db.Exec("COMMIT");
    }

    SqliteDb db{ScratchFolder::PathOf("sets.sqlite"), kCacheBytes};
    smart_ptr<BitSet> a;
    smart_ptr<BitSet> b;
    u32 both = 0;
    u32 either = 0;
};

SetData& Data() {
    static SetData* data = &ScratchFolder::Keep(std::make_unique<SetData>());
    return *data;
}

template <smart_ptr<BitSet> (*Combine)(const BitSet&, const BitSet&), u32 SetData::*Expected>
void EngineCombine(benchmark::State& state) {
    SetData& data = Data();
    u32 count = 0;
    for (auto _ : state) {
        smart_ptr<BitSet> result = Combine(*data.a, *data.b);
        count = result->get_Count();
        benchmark::DoNotOptimize(count);
    }
    if (count != data.*Expected) state.SkipWithError("the engine's set has the wrong count");
}

template <u32 SetData::*Expected>
void SqliteCombine(benchmark::State& state, const char* query) {
    SetData& data = Data();
    SqliteStatement statement(data.db.get(), query);
    long long count = 0;
    for (auto _ : state) {
        statement.Step();
        count = statement.ColumnInt(0);
        statement.Reset();
        benchmark::DoNotOptimize(count);
    }
    if (count != data.*Expected) state.SkipWithError("SQLite's count is wrong");
}

}  // namespace

void RegisterSetWorkloads() {
    benchmark::RegisterBenchmark("SetIntersection/engine", EngineCombine<Intersection, &SetData::both>)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SetIntersection/sqlite", SqliteCombine<&SetData::both>,
                                 "SELECT count(*) FROM (SELECT id FROM a INTERSECT SELECT id FROM b)")
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SetUnion/engine", EngineCombine<Union, &SetData::either>)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SetUnion/sqlite", SqliteCombine<&SetData::either>,
                                 "SELECT count(*) FROM (SELECT id FROM a UNION SELECT id FROM b)")
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace kor::bench
