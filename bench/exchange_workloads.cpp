// Importing delimited text: a file of N lines of five columns (Long, Long, Double, String(24),
// Boolean), in UTF-8 with its mark, goes into a new table on disk through `Import`; beside it
// the same records are added through the fields' values and `AddRecord` ("AddTextRecords").
// The measure is the import's time over the adds' time, given as the counter
// "import/adds" of the import's run. On SQLite the import reads and splits the same file and
// inserts the rows with one prepared INSERT in one transaction; its adds are that INSERT alone.
// Every timing ends when the data is flushed (the engine) or committed (SQLite).

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kor/kor.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "workloads.h"

namespace kor::bench {
namespace {

// The length declared for the engine's name field. Generated names stay below it: "item " and at
// most six digits make 11 characters.
constexpr u32 kNameLength = 24;

// The records of one size, kept as vectors for the adds and written as a text file for the
// imports. The count seeds the generator, so both sides and every run get the same data; changing
// the number or order of the draws for a row changes all later values.
struct Rows {
    explicit Rows(u32 count) {
        std::mt19937 random(count);
        for (u32 i = 0; i < count; ++i) {
            quantity.push_back(i32(random() % 1000));
            cents.push_back(i32(random() % 100000));
            name8.push_back("item " + std::to_string(random() % 200000));
            // Widening each char to one UTF-16 unit is right only because the names are plain
            // ASCII.
            name16.emplace_back(name8.back().begin(), name8.back().end());
            flag.push_back((random() & 1) != 0);
        }
        file = ScratchFolder::PathOf("lines_" + std::to_string(count) + ".txt");
        // Binary mode writes the line ends exactly as given. The stream closes when the
        // constructor ends, so the file is complete before an import opens it.
        std::ofstream out(file, std::ios::binary);
        out << "\xEF\xBB\xBF";
        char price[32];
        for (u32 i = 0; i < count; ++i) {
            // Integer arithmetic prints exact cents: 12345 gives 123.45 and 7 gives 0.07.
            std::snprintf(price, sizeof price, "%d.%02d", cents[i] / 100, cents[i] % 100);
            // The name is quoted but contains no comma or quote itself, which the plain split in
            // SqliteTable::Import relies on.
            out << i + 1 << ',' << quantity[i] << ',' << price << ",\"" << name8[i] << "\"," << (flag[i] ? 1 : 0)
                << "\r\n";
        }
    }

    u32 size() const { return u32(quantity.size()); }

    std::vector<i32> quantity;
    std::vector<i32> cents;
    std::vector<std::string> name8;
    std::vector<std::u16string> name16;
    std::vector<bool> flag;
    std::string file;
};

// The first request for a size builds its rows and file and hands them to ScratchFolder::Keep;
// later requests find the pointer in the map. operator[] adds a null entry for a new size, which
// is what the test sees.
const Rows& RowsOf(u32 count) {
    static std::map<u32, const Rows*> made;
    if (!made[count]) made[count] = &ScratchFolder::Keep(std::make_unique<Rows>(count));
    return *made[count];
}

struct EngineTable {
    explicit EngineTable(const std::string& file) {
        database = CreateDatabase(kStorageDefault);
        database->put_Location(CreateDiskLocation(ScratchFolder::PathOf(file)));
        database->Create();
        table = database->CreateTable(String("items"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        // Only the name field takes this property; the other four pass null.
        smart_ptr<I_PropertyContainer> length = new PropertyContainer;
        length->Add(new Prop_MaxLen(kNameLength));
        number = table->AddField(String("number"), kTypeLong, kFieldNoFlags, nullptr);
        quantity = table->AddField(String("quantity"), kTypeLong, kFieldNoFlags, nullptr);
        price = table->AddField(String("price"), kTypeDouble, kFieldNoFlags, nullptr);
        name = table->AddField(String("name"), kTypeString, kFieldNoFlags, length);
        flag = table->AddField(String("flag"), kTypeBoolean, kFieldNoFlags, nullptr);
    }

    ~EngineTable() {
        database->Close();
        database->ThrowOut();
    }

    // The delimiters and encoding have to agree with what the constructor of Rows writes.
    void Import(const Rows& rows) {
        smart_ptr<I_PropertyContainer> options = new PropertyContainer;
        options->Add(new PropertyString(String("FieldDelimiter"), String(",")));
        options->Add(new PropertyString(String("RecordDelimiter"), String("\r\n")));
        options->Add(new PropertyString(String("Encoding"), String("UTF-8")));
        table->Import(0, CreateDiskLocation(String(rows.file.c_str())), options, 0);
    }

    void AddAll(const Rows& rows) {
        for (u32 i = 0; i < rows.size(); ++i) {
            number->get_ValueForChange(kChangeWithoutOldValue)->put_Long(i32(i + 1));
            quantity->get_ValueForChange(kChangeWithoutOldValue)->put_Long(rows.quantity[i]);
            // 12345 cents become 123.45, the number that the file spells out in text.
            price->get_ValueForChange(kChangeWithoutOldValue)->put_Double(rows.cents[i] / 100.0);
            const std::u16string& text = rows.name16[i];
            name->get_ValueForChange(kChangeWithoutOldValue)->put_String(text.data(), text.data() + text.size());
            flag->get_ValueForChange(kChangeWithoutOldValue)->put_Boolean(rows.flag[i]);
            table->AddRecord();
        }
        database->Flush();
    }

    // Compares the number of records, not their contents.
    bool Holds(const Rows& rows) const { return table->get_RecordCount() == rows.size(); }

    smart_ptr<I_Database> database;
    smart_ptr<I_Table> table;
    smart_ptr<I_Field> number, quantity, price, name, flag;
};

struct SqliteTable {
    explicit SqliteTable(const std::string& file) : db(ScratchFolder::PathOf(file), kMainCacheBytes) {
        db.Exec("CREATE TABLE items(number INTEGER, quantity INTEGER, price REAL, name TEXT, flag INTEGER)");
    }

    // Reads the file, splits each line at its commas and drops the quotes of the name.
    void Import(const Rows& rows) {
        std::ifstream in(rows.file, std::ios::binary);
        std::string line;
        // The first line is read ahead of the loop because it alone starts with the three-byte
        // mark, which std::stoll would reject. The do-while then handles it like the rest.
        std::getline(in, line);
        line.erase(0, 3);  // the mark
        db.Exec("BEGIN");
        {
            SqliteStatement insert(db.get(), "INSERT INTO items VALUES (?, ?, ?, ?, ?)");
            std::string fields[5];
            do {
                // getline stops at the line feed and leaves the carriage return at the end of the
                // line.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // In a do-while, continue goes to the condition, so the next line is still read.
                if (line.empty()) continue;
                size_t start = 0;
                for (std::string& field : fields) {
                    // The last field has no comma after it: find gives npos, and min turns that
                    // into the line's end. For "1,42,..." the first field spans 0 to 1 and the
                    // second starts at 2. A line of fewer than five fields makes assign throw, as
                    // start is then past the end.
                    const size_t comma = std::min(line.find(',', start), line.size());
                    field.assign(line, start, comma - start);
                    start = comma + 1;
                }
                // Drops the first and last character: the 8 characters of a quoted "item 7" leave
                // 6.
                fields[3] = fields[3].substr(1, fields[3].size() - 2);
                insert.Bind(1, std::stoll(fields[0]))
                    .Bind(2, std::stoll(fields[1]))
                    .BindDouble(3, std::stod(fields[2]))
                    .BindText(4, fields[3])
                    .Bind(5, std::stoll(fields[4]))
                    .Run();
            } while (std::getline(in, line));
        }
        db.Exec("COMMIT");
    }

    // Uses the same INSERT and a single transaction as Import does, so the two differ by the
    // reading, splitting and parsing of text.
    void AddAll(const Rows& rows) {
        db.Exec("BEGIN");
        {
            SqliteStatement insert(db.get(), "INSERT INTO items VALUES (?, ?, ?, ?, ?)");
            for (u32 i = 0; i < rows.size(); ++i) {
                insert.Bind(1, (long long)(i + 1))
                    .Bind(2, (long long)rows.quantity[i])
                    .BindDouble(3, rows.cents[i] / 100.0)
                    .BindText(4, rows.name8[i])
                    .Bind(5, (long long)rows.flag[i])
                    .Run();
            }
        }
        db.Exec("COMMIT");
    }

    bool Holds(const Rows& rows) { return db.QueryInt("SELECT count(*) FROM items") == rows.size(); }

    SqliteDb db;
};

// The engine's time of one add, per size, for the import's counter.
std::map<u32, double>& EngineAddNs() {
    static std::map<u32, double> times;
    return times;
}

enum class Way { kImport, kAdd };

// Times one way of filling a new table. Side needs a constructor from a file name, Import, AddAll
// and Holds; `engine` tells whether this run takes part in the ratio.
template <class Side>
void Run(benchmark::State& state, Way way, u32 count, bool engine) {
    // Fetched ahead of the loop, so that generating records and writing the text file stay out of
    // the timing.
    const Rows& rows = RowsOf(count);
    u32 run = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a table in a file of its own number, such as text_100000_1, and
        // creates it while the clock is paused.
        auto side = std::make_unique<Side>("text_" + std::to_string(count) + "_" + std::to_string(++run));
        state.ResumeTiming();
        // A second clock around the work alone gives this function the seconds it needs for its
        // own ratio.
        const auto start = std::chrono::steady_clock::now();
        if (way == Way::kImport)
            side->Import(rows);
        else
            side->AddAll(rows);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        const bool complete = side->Holds(rows);
        // Destroyed while the clock is paused, so closing the table is not measured.
        side.reset();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("the table does not hold every line");
            break;
        }
    }
    // Half a second for one run of 100000 records is 5000 ns a record. The max avoids dividing by
    // zero when no iteration ran.
    const double ns = seconds * 1e9 / double(count) / double(std::max<u32>(run, 1));
    if (engine && way == Way::kAdd) EngineAddNs()[count] = ns;
    // Without an earlier add run of this size, for example when a filter leaves it out, the
    // counter is omitted. An import at 2500 ns against adds at 5000 gives 0.5.
    if (engine && way == Way::kImport && EngineAddNs()[count] > 0)
        state.counters["import/adds"] = benchmark::Counter(ns / EngineAddNs()[count]);
    SetOperationsPerIteration(state, count);
}

}  // namespace

void RegisterExchangeWorkloads() {
    for (const u32 count : {100000u, 1000000u}) {
        // The adds first: the import's counter divides by their time.
        for (const auto& [label, way] :
             {std::pair{"AddTextRecords", Way::kAdd}, std::pair{"ImportText", Way::kImport}}) {
            const std::string name = std::string(label) + ":" + std::to_string(count);
            // Before C++20 a lambda cannot capture a structured binding, so the value is copied to
            // a plain variable.
            const Way chosen = way;
            // One iteration fills one whole table, so the library does not repeat a run of up to a
            // million records to steady its timing.
            benchmark::RegisterBenchmark(
                (name + "/" + kEngine).c_str(),
                [chosen, count](benchmark::State& s) { Run<EngineTable>(s, chosen, count, true); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
            benchmark::RegisterBenchmark(
                (name + "/" + kSqlite).c_str(),
                [chosen, count](benchmark::State& s) { Run<SqliteTable>(s, chosen, count, false); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
}

}  // namespace kor::bench
