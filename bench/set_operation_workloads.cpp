// UNION and EXCEPT of two results of 200,000 rows of a number and a short text, about half of
// the rows of each also in the other and most of them repeated. On the engine the operands are
// tables of a RAM database and every run fills a new result table; on SQLite they are tables in
// a file and the compound SELECT is stepped to its end. Both answers have the same number of rows.

#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kor/database.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/io/disk_location.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "scratch_folder.h"
#include "search/join/set_operations.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

constexpr u32 kRows = 200000;

using Row = std::pair<i32, std::string>;

// The rows of one operand: the right operand's numbers are shifted, so that half of its rows
// meet none of the left's.
std::vector<Row> OperandRows(bool right) {
    // Fixed seeds make each call with the same argument return the same rows. The two sides and
    // ExpectedRows call this separately and agree only because of that.
    std::mt19937 random(right ? 2 : 1);
    std::uniform_int_distribution<i32> number(0, 40000);
    std::uniform_int_distribution<int> text(0, 3);
    const char* const texts[] = {"t0", "t1", "t2", "t3"};
    std::vector<Row> rows(kRows);
    // Left numbers run from 0 to 40000 and right ones from 20000 to 60000, so they share 20000 to
    // 40000. With four texts an operand has at most 160,004 distinct rows, so 200,000 draws must
    // repeat some.
    for (Row& row : rows) row = {number(random) + (right ? 20000 : 0), texts[text(random)]};
    return rows;
}

// Models the answer with a std::set, which drops duplicates as UNION and EXCEPT do. With (5, t0)
// twice and (7, t1) on the left and (7, t1) on the right, the union has 2 rows and the difference
// 1.
u32 ExpectedRows(bool except) {
    const std::vector<Row> left = OperandRows(false);
    const std::vector<Row> right = OperandRows(true);
    std::set<Row> answer(left.begin(), left.end());
    if (except)
        for (const Row& row : right) answer.erase(row);
    else
        answer.insert(right.begin(), right.end());
    return static_cast<u32>(answer.size());
}

struct EngineOperands {
    EngineOperands() : database(CreateDatabase(kStorageRAM)) {
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(ScratchFolder::PathOf("set_ops")).get()));
        database->Create();
        left = Fill(OperandRows(false));
        right = Fill(OperandRows(true));
    }
    // Runs before the members are released; after it the two tables go before the database, being
    // declared later.
    ~EngineOperands() { database->Close(); }

    smart_ptr<I_Table> Fill(const std::vector<Row>& rows) {
        smart_ptr<I_Table> table = database->CreateTable(String(), kTableTemporary, kStorageRAM, kTableStorageSeparate);
        smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
        properties->Add(new Prop_MaxLen(8));
        smart_ptr<I_Field> number = table->AddField(String("v"), kTypeLong, 0, nullptr);
        smart_ptr<I_Field> text = table->AddField(String("s"), kTypeString, 0, properties);
        // The two fields hold the values of the record being built, so both are set before each
        // AddRecord stores it.
        for (const Row& row : rows) {
            number->get_ValueForChange(kKeepOldValue)->put_Long(row.first);
            text->get_ValueForChange(kKeepOldValue)->put_String(String(row.second.c_str()));
            table->AddRecord();
        }
        return table;
    }

    smart_ptr<I_Database> database;
    smart_ptr<I_Table> left, right;
};

struct SqliteOperands {
    SqliteOperands() : db(ScratchFolder::PathOf("set_ops.sqlite"), kMainCacheBytes) {
        for (const char* name : {"l", "r"}) {
            db.Exec(std::string("CREATE TABLE ") + name + "(v INTEGER NOT NULL, s TEXT NOT NULL)");
            // One transaction for each table spares a commit for every row.
            db.Exec("BEGIN");
            SqliteStatement insert(db.get(), std::string("INSERT INTO ") + name + "(v, s) VALUES (?, ?)");
            for (const Row& row : OperandRows(name[0] == 'r')) insert.Bind(1, row.first).BindText(2, row.second).Run();
            db.Exec("COMMIT");
        }
    }

    SqliteDb db;
};

// Built on the first call, outside the timed loop, and shared by the union and the difference. The
// scratch folder owns the object and must be alive at that call; the pointer here only borrows it.
EngineOperands& Engine() {
    static EngineOperands* operands = &ScratchFolder::Keep(std::make_unique<EngineOperands>());
    return *operands;
}

SqliteOperands& Sqlite() {
    static SqliteOperands* operands = &ScratchFolder::Keep(std::make_unique<SqliteOperands>());
    return *operands;
}

// The operands and the expected count are ready before the loop, so neither is timed.
template <bool kExcept>
void EngineSetOperation(benchmark::State& state) {
    EngineOperands& data = Engine();
    const u32 expected = ExpectedRows(kExcept);
    u32 rows = 0;
    for (auto _ : state) {
        // A fresh table for each iteration, so no rows of an earlier answer are counted. Its
        // creation and its drop fall inside the measured time.
        smart_ptr<I_Table> result =
            data.database->CreateTable(String(), kTableTemporary, kStorageRAM, kTableStorageSeparate);
        const smart_ptr<I_TableEx> resultEx = query_interface<I_TableEx>(result);
        if (kExcept)
            SetExcept(data.left, data.right, resultEx);
        else
            SetUnion(data.left, data.right, resultEx);
        // Read before the drop, while the table is still in the database. The check after the loop
        // sees the last iteration's count.
        rows = result->get_RecordCount();
        data.database->DropTable(result);
    }
    if (rows != expected) state.SkipWithError("the engine answered another number of rows");
    SetOperationsPerIteration(state, 1);
}

template <bool kExcept>
void SqliteSetOperation(benchmark::State& state) {
    SqliteOperands& data = Sqlite();
    const u32 expected = ExpectedRows(kExcept);
    // Prepared once, outside the loop, so the time covers stepping and resetting but not parsing.
    SqliteStatement select(data.db.get(), kExcept ? "SELECT v, s FROM l EXCEPT SELECT v, s FROM r"
                                                  : "SELECT v, s FROM l UNION SELECT v, s FROM r");
    u32 rows = 0;
    for (auto _ : state) {
        // Starts again at zero, so that the count is of one pass and not of all iterations
        // together.
        rows = 0;
        while (select.Step()) ++rows;
        select.Reset();
    }
    if (rows != expected) state.SkipWithError("SQLite answered another number of rows");
    SetOperationsPerIteration(state, 1);
}

// Both sides get the same prefix, such as "SetUnion:200000/", and differ only in the ending, which
// lets their times be set side by side.
void RegisterPair(const char* workload, void (*engine)(benchmark::State&), void (*sqlite)(benchmark::State&)) {
    std::string name(workload);
    name += ':';
    name += std::to_string(kRows);
    name += '/';
    benchmark::RegisterBenchmark((name + kEngine).c_str(), engine)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + kSqlite).c_str(), sqlite)->Unit(benchmark::kMillisecond);
}

}  // namespace

void RegisterSetOperationWorkloads() {
    RegisterPair("SetUnion", EngineSetOperation<false>, SqliteSetOperation<false>);
    RegisterPair("SetExcept", EngineSetOperation<true>, SqliteSetOperation<true>);
}

}  // namespace kor::bench
