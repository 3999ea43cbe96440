// A range search over a column without an index, 1,000,000 records, answered as a count of the
// records found. On the engine the column is a Long field of a table in a RAM volume (the test
// table stands for the engine's table until tables are built) and the search is the field's
// `FindRange`; on SQLite it is an INTEGER column of a table in a file and the search is a
// prepared COUNT(*) with BETWEEN. Both hold the same values and answer the same count.
//
// The same search over a calculated column, the sum of two Long columns, worked out for each
// record: on the engine a LLong field whose formula is a sum over the two columns' leaves (a
// tree built in code), on SQLite `a + b BETWEEN ? AND ?`.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "expressions/fields/typed_field_nodes.h"
#include "expressions/support/expression_doubles.h"
#include "fields/support/columns.h"
#include "frame/expression_properties.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/range.h"
#include "kshared/values/value_factory.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

// Times one inclusive range search over unindexed data, first on a stored column and then on a
// computed sum, with the engine and SQLite answering in turn. Fixed-seed generators supply the
// values, so separately built fixtures hold identical data, and a plain loop over those values
// gives the count that each benchmark checks its answer against. A fixture is built on first use,
// outside the timed loop, and then reused through a static pointer. The engine's sum fixture also
// serves the allocation count for calculated reads.
constexpr u32 kRecords = 1000000;
// About a tenth of the records lie in the range.
constexpr i32 kLow = -100000000;
// Both ends belong to the range, which makes it 329496729 + 100000000 + 1 = 429496730 values wide,
// a tenth of the 2^32 values an i32 can take.
constexpr i32 kHigh = 329496729;

// The generator is seeded with a constant, so each call returns the same sequence. The engine and
// SQLite fixtures rely on this, as they call it separately. The cast keeps all 32 random bits, so
// about half of the values are negative.
std::vector<i32> ColumnValues() {
    std::mt19937 random(kRecords);
    std::vector<i32> values(kRecords);
    for (i32& value : values) value = i32(random());
    return values;
}

long long ExpectedCount(const std::vector<i32>& values) {
    long long count = 0;
    // The comparison yields 0 or 1, which is added to the count. Both ends are included, as in
    // SQL's BETWEEN.
    for (i32 value : values) count += value >= kLow && value <= kHigh;
    return count;
}

smart_ptr<I_Value> Long(i32 number) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeLong);
    value->put_Long(number);
    return value;
}

struct EngineColumn {
    EngineColumn() : table(test::TestTable::Make(11)) {
        const std::vector<i32> values = ColumnValues();
        expected = ExpectedCount(values);
        table->AddSlots(kRecords);
        field = test::AddColumn(table, "v", kTypeLong);
        // Record ids start at 1 and the vector at 0, so record 1 takes values[0] and record
        // 1000000 takes values[999999].
        for (RecID rec = 1; rec <= kRecords; ++rec) test::WriteNumber(*field, rec, values[rec - 1]);
    }

    smart_ptr<test::TestTable> table;
    smart_ptr<I_FieldEx> field;
    long long expected = 0;
};

struct SqliteColumn {
    SqliteColumn() : db(ScratchFolder::PathOf("scan.sqlite"), kCacheBytes) {
        const std::vector<i32> values = ColumnValues();
        expected = ExpectedCount(values);
        db.Exec("CREATE TABLE records(v INTEGER NOT NULL)");
        // One transaction around all the inserts; without it SQLite would commit each of the
        // million rows on its own.
        db.Exec("BEGIN");
        SqliteStatement insert(db.get(), "INSERT INTO records(v) VALUES (?)");
        for (i32 value : values) insert.Bind(1, value).Run();
        db.Exec("COMMIT");
    }

    SqliteDb db;
    long long expected = 0;
};

void EngineRangeCount(benchmark::State& state) {
    // The benchmark library may call this function several times while it settles on an iteration
    // count. The static makes only the first call pay for the million records, and that before the
    // timed loop starts.
    static EngineColumn* column = &ScratchFolder::Keep(std::make_unique<EngineColumn>());
    const smart_ptr<Range> range = make_counted<Range>(true, Long(kLow), Long(kHigh), true);
    long long count = 0;
    for (auto _ : state) {
        const smart_ptr<BitSet> found = column->field->FindRange(range, nullptr, true);
        // A null result is taken as no records found.
        count = found ? found->get_Count() : 0;
        benchmark::DoNotOptimize(count);
    }
    // Checked after the loop, so the comparison costs no measured time; it sees the count of the
    // last iteration.
    if (count != column->expected) state.SkipWithError("the engine counted other records");
    // One operation is a whole search, not one record visited.
    SetOperationsPerIteration(state, 1);
}

void SqliteRangeCount(benchmark::State& state) {
    static SqliteColumn* column = &ScratchFolder::Keep(std::make_unique<SqliteColumn>());
    SqliteStatement select(column->db.get(), "SELECT COUNT(*) FROM records WHERE v BETWEEN ? AND ?");
    long long count = 0;
    for (auto _ : state) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // Reset below must come before the next round. The count is read before that Reset, while
        // the row is still current.
        select.Bind(1, kLow).Bind(2, kHigh);
        if (select.Step()) count = select.ColumnInt(0);
        select.Reset();
        benchmark::DoNotOptimize(count);
    }
    if (count != column->expected) state.SkipWithError("SQLite counted other records");
    SetOperationsPerIteration(state, 1);
}

// Two Long columns and their sum as a calculated column.
std::vector<i32> SecondValues() {
    // A seed other than that of ColumnValues. With the same one, b would be a's own bits modulo
    // 1000000 instead of independent of a.
    std::mt19937 random(kRecords + 1);
    std::vector<i32> values(kRecords);
    for (i32& value : values) value = i32(random() % 1000000);
    return values;
}

long long ExpectedSumCount(const std::vector<i32>& a, const std::vector<i32>& b) {
    long long count = 0;
    for (u32 i = 0; i < kRecords; ++i) {
        // Widened before the addition, because the sum can leave the i32 range: 2147483647 +
        // 999999 = 2148483646.
        const i64 sum = i64(a[i]) + b[i];
        count += sum >= kLow && sum <= kHigh;
    }
    return count;
}

// Columns a and b hold stored values, while sum gets its value from the expression tree handed
// over in its properties. The leaves of that tree are made from a and b, so those two fields must
// exist first.
struct EngineSum {
    EngineSum() : table(test::TestTable::Make(12)) {
        const std::vector<i32> as = ColumnValues();
        const std::vector<i32> bs = SecondValues();
        expected = ExpectedSumCount(as, bs);
        table->AddSlots(kRecords);
        a = test::AddColumn(table, "a", kTypeLong);
        b = test::AddColumn(table, "b", kTypeLong);
        for (RecID rec = 1; rec <= kRecords; ++rec) {
            test::WriteNumber(*a, rec, as[rec - 1]);
            test::WriteNumber(*b, rec, bs[rec - 1]);
        }
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        properties->Add(new Prop_MethodTree(
            smart_ptr<I_Unknown>(test::Func({MakeTypedFieldNode(a, kAliasNone), MakeTypedFieldNode(b, kAliasNone)}))));
        // LLong rather than Long, since two Long values can add up to more than 32 bits hold.
        sum = CreateTableField(table, String("sum"), kTypeLLong, kFieldNoFlags, properties);
    }

    smart_ptr<test::TestTable> table;
    smart_ptr<I_FieldEx> a, b, sum;
    long long expected = 0;
};

// The range benchmark and AllocationsOfCalculatedReads share this instance; whichever runs first
// builds it.
EngineSum& TheEngineSum() {
    static EngineSum* column = &ScratchFolder::Keep(std::make_unique<EngineSum>());
    return *column;
}

smart_ptr<I_Value> LLong(i64 number) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong);
    value->put_LLong(number);
    return value;
}

struct SqliteSum {
    SqliteSum() : db(ScratchFolder::PathOf("sum.sqlite"), kCacheBytes) {
        const std::vector<i32> as = ColumnValues();
        const std::vector<i32> bs = SecondValues();
        expected = ExpectedSumCount(as, bs);
        db.Exec("CREATE TABLE records(a INTEGER NOT NULL, b INTEGER NOT NULL)");
        db.Exec("BEGIN");
        SqliteStatement insert(db.get(), "INSERT INTO records(a, b) VALUES (?, ?)");
        for (u32 i = 0; i < kRecords; ++i) insert.Bind(1, as[i]).Bind(2, bs[i]).Run();
        db.Exec("COMMIT");
    }

    SqliteDb db;
    long long expected = 0;
};

void EngineSumRangeCount(benchmark::State& state) {
    EngineSum& column = TheEngineSum();
    // The bounds are LLong values, the type of the calculated field, though both would fit in a
    // Long.
    const smart_ptr<Range> range = make_counted<Range>(true, LLong(kLow), LLong(kHigh), true);
    long long count = 0;
    for (auto _ : state) {
        const smart_ptr<BitSet> found = column.sum->FindRange(range, nullptr, true);
        count = found ? found->get_Count() : 0;
        benchmark::DoNotOptimize(count);
    }
    if (count != column.expected) state.SkipWithError("the engine counted other records");
    SetOperationsPerIteration(state, 1);
}

void SqliteSumRangeCount(benchmark::State& state) {
    static SqliteSum* column = &ScratchFolder::Keep(std::make_unique<SqliteSum>());
    // SQLite adds integers in 64 bits, so large sums do not wrap here either and the counts stay
    // comparable.
    SqliteStatement select(column->db.get(), "SELECT COUNT(*) FROM records WHERE a + b BETWEEN ? AND ?");
    long long count = 0;
    for (auto _ : state) {
        select.Bind(1, kLow).Bind(2, kHigh);
        if (select.Step()) count = select.ColumnInt(0);
        select.Reset();
        benchmark::DoNotOptimize(count);
    }
    if (count != column->expected) state.SkipWithError("SQLite counted other records");
    SetOperationsPerIteration(state, 1);
}

}  // namespace

std::uint64_t AllocationsOfCalculatedReads(std::uint32_t reads) {
    EngineSum& column = TheEngineSum();
    // The value that receives the reads is cloned once, before the counter is first read, so
    // neither this allocation nor the building of the fixture is counted.
    const smart_ptr<I_Value> value = column.sum->get_Value()->Clone(false);
    i64 total = 0;
    const std::uint64_t before = AllocationCount();
    for (u32 i = 0; i < reads; ++i) {
        // Wraps round the table when reads exceeds the record count: i = 999999 reads record
        // 1000000 and i = 1000000 reads record 1 again.
        column.sum->ReadRecValue(i % kRecords + 1, value);
        total += value->get_LLong();
    }
    const std::uint64_t allocations = AllocationCount() - before;
    // Using the total keeps the compiler from dropping the reads as dead work.
    benchmark::DoNotOptimize(total);
    return allocations;
}

// Registration only stores names and functions. The fixtures are built when a benchmark first
// runs, so one that is filtered out costs no set-up.
void RegisterFieldScanWorkloads() {
    const std::string name = "FieldRangeScan:" + std::to_string(kRecords);
    benchmark::RegisterBenchmark((name + "/" + kEngine).c_str(), EngineRangeCount)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/" + kSqlite).c_str(), SqliteRangeCount)->Unit(benchmark::kMillisecond);
    const std::string sum = "CalculatedRangeScan:" + std::to_string(kRecords);
    benchmark::RegisterBenchmark((sum + "/" + kEngine).c_str(), EngineSumRangeCount)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((sum + "/" + kSqlite).c_str(), SqliteSumRangeCount)->Unit(benchmark::kMillisecond);
}

}  // namespace kor::bench
