// Text functions over 100,000 rows: the length of replace(upper(s), 'A', 'xyz') || '!' summed
// over the rows. On the engine a prepared expression tree reads each row's text from a leaf
// that stands for a column and writes its result into a caller's buffer; on SQLite a prepared
// SELECT sums the same expression over a TEXT column of a table in a file. Both hold the same
// texts and answer the same sum.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "expressions/constants.h"
#include "expressions/functions/strings/joining_functions.h"
#include "expressions/registry/function_registry.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kRows = 100000;

std::vector<std::string> RowTexts() {
    std::mt19937 random(kRows);
    std::vector<std::string> texts(kRows);
    for (std::string& text : texts) {
        const size_t length = 10 + random() % 31;
        for (size_t i = 0; i < length; ++i) text += static_cast<char>((random() % 2 ? 'a' : 'A') + random() % 26);
    }
    return texts;
}

long long ExpectedSum(const std::vector<std::string>& texts) {
    long long sum = 0;
    for (const std::string& text : texts)
        for (char c : text) sum += (c == 'a' || c == 'A') ? 3 : 1;
    return sum + static_cast<long long>(texts.size());
}

// A column's text on the current row.
class RowText final : public ENode {
public:
    RowText() : ENode(kNodeField) { mDataType = kDataString; }
    std::u16string text;
    UChar* CopyString(RecID, UChar* buffer, u32 capacity) override {
        mIsNull = false;
        return CopyTextToBuffer(text.data(), text.size(), buffer, capacity);
    }
};

smart_ptr<ArrayOfSmartPtrs<I_ENode>> Arguments(std::initializer_list<smart_ptr<I_ENode>> nodes) {
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> list(new ArrayOfSmartPtrs<I_ENode>());
    for (const auto& node : nodes) list->AddItem(node);
    return list;
}

smart_ptr<I_ENode> Text(const char* text) { return smart_ptr<I_ENode>(new ENode_Str(std::string(text))); }

struct EngineRows {
    EngineRows() : column(new RowText()) {
        for (const std::string& text : RowTexts()) rows.emplace_back(text.begin(), text.end());
        expected = ExpectedSum(RowTexts());
        RegisterBuiltinFunctions();
        const smart_ptr<I_ENode> upper = MakeFuncByName("upper", Arguments({column}));
        const smart_ptr<I_ENode> replace = MakeFuncByName("replace", Arguments({upper, Text("A"), Text("xyz")}));
        tree = smart_ptr<I_ENode>(new ENode_Func_Concat(replace, Text("!")));
        tree->Prepare(nullptr);
    }

    std::vector<std::u16string> rows;
    smart_ptr<RowText> column;
    smart_ptr<I_ENode> tree;
    long long expected = 0;
};

struct SqliteRows {
    SqliteRows() : db(ScratchFolder::PathOf("texts.sqlite"), kCacheBytes) {
        const std::vector<std::string> texts = RowTexts();
        expected = ExpectedSum(texts);
        db.Exec("CREATE TABLE records(s TEXT NOT NULL)");
        db.Exec("BEGIN");
        // The texts are letters only, so they stand in the statement as they are.
        for (const std::string& text : texts) db.Exec("INSERT INTO records(s) VALUES ('" + text + "')");
        db.Exec("COMMIT");
    }

    SqliteDb db;
    long long expected = 0;
};

void EngineTextFunctions(benchmark::State& state) {
    static EngineRows* rows = &ScratchFolder::Keep(std::make_unique<EngineRows>());
    UChar buffer[256];
    long long sum = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        sum = 0;
        const std::uint64_t before = AllocationCount();
        for (const std::u16string& text : rows->rows) {
            rows->column->text.assign(text);
            sum += rows->tree->CopyString(0, buffer, 256) - buffer;
        }
        allocations = AllocationCount() - before;
        benchmark::DoNotOptimize(sum);
    }
    if (sum != rows->expected) state.SkipWithError("the engine summed other lengths");
    state.counters["allocations"] = benchmark::Counter(double(allocations));
    SetOperationsPerIteration(state, kRows);
}

void SqliteTextFunctions(benchmark::State& state) {
    static SqliteRows* rows = &ScratchFolder::Keep(std::make_unique<SqliteRows>());
    SqliteStatement select(rows->db.get(), "SELECT SUM(LENGTH(REPLACE(UPPER(s), 'A', 'xyz') || '!')) FROM records");
    long long sum = 0;
    for (auto _ : state) {
        if (select.Step()) sum = select.ColumnInt(0);
        select.Reset();
        benchmark::DoNotOptimize(sum);
    }
    if (sum != rows->expected) state.SkipWithError("SQLite summed other lengths");
    SetOperationsPerIteration(state, kRows);
}

}  // namespace

void RegisterExpressionWorkloads() {
    const std::string name = "TextFunctions:" + std::to_string(kRows);
    benchmark::RegisterBenchmark((name + "/" + kEngine).c_str(), EngineTextFunctions)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/" + kSqlite).c_str(), SqliteTextFunctions)->Unit(benchmark::kMillisecond);
}

}  // namespace kor::bench
