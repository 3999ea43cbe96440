// Adding records of six columns to a new table on disk, 1,000,000 of them, once with no index and
// once with an index on two of the columns. On the engine the table belongs to a database made
// with `CreateDatabase`, each record is written through its fields' values and `AddRecord`, and
// the timing ends when `Flush` returns. On SQLite the same rows go in with one prepared INSERT in
// one transaction, and the timing ends at COMMIT. Both sides keep their own copy of the prepared
// values, so that no conversion of the workload's data is timed.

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
    SqliteTable(const std::string& file, Indexes indexes) : db(ScratchFolder::PathOf(file), kCacheBytes) {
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
}

}  // namespace kor::bench
