// sql_cost_check: the cost of an SQL text must follow its size. For each form of nesting or
// repetition a user can write (parentheses, subqueries, CASE, calls, operator chains, IN lists,
// unions, joins, blocks, variables, views over views, wide tables and a star over one), the
// program makes texts of growing size, runs each on a fresh database in memory, and fails when
// the time per byte grows with the size: over eight times the size, more than kMaxGrowth times
// the time per byte.
// A text may be refused (a nesting too deep is refused at a fixed depth); the refusal must cost no
// more than the answer would.
// The schema forms grow the schema instead, on a database on disk where the storage matters: a
// statement over a schema eight times the size may cost at most kMaxGrowth times as much for
// each unit of work it does, and a statement that does the same work whatever the schema holds
// counts as one unit.
//
//   sql_cost_check [SECONDS] [FORM...]
//   sql_cost_check --outcomes FILE
//
// SECONDS is the budget of the largest text of a form (0.05 by default, for CI); a form whose
// largest text takes longer than it stops growing there. Naming forms runs only those. With
// --outcomes it checks instead that the forms of nesting answer or are refused around the depth
// limit as FILE says ("-" prints them), which must hold in every build.

#include <kor/kor.h>
#include <kor/sql.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Time per byte may grow this much over eight times the size: n log n passes, n squared does not.
constexpr double kMaxGrowth = 3.0;

// Each form: its name, the statements run first (untimed), and the text of size n.
struct Form {
    const char* name;
    std::string (*setup)(int n);
    std::string (*text)(int n);
};

std::string Repeat(const std::string& piece, int n) {
    std::string out;
    out.reserve(piece.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

std::string Numbered(const char* before, const char* after, const char* between, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i > 0) out += between;
        out += before + std::to_string(i) + after;
    }
    return out;
}

std::string Table(int) {
    return "CREATE TABLE t (a LONG, b LONG, c VARCHAR(20));\n"
           "INSERT INTO t VALUES (1, 2, 'x');\nINSERT INTO t VALUES (2, 3, 'y');\nINSERT INTO t VALUES (3, 4, 'z')";
}

std::string NoSetup(int) { return {}; }

const Form kForms[] = {
    {"parentheses", Table, [](int n) { return "SELECT a FROM t WHERE " + Repeat("(", n) + "a = 1" + Repeat(")", n); }},
    {"parenthesised groups", Table,
     [](int n) { return "SELECT a FROM t WHERE " + Numbered("((((((((((a = ", "))))))))))", " AND ", n / 10 + 1); }},
    {"subqueries", Table, [](int n) { return Repeat("SELECT (", n) + "SELECT 1" + Repeat(")", n); }},
    {"exists", Table,
     [](int n) {
         return "SELECT a FROM t WHERE " + Repeat("EXISTS (SELECT a FROM t WHERE ", n) + "a = 1" + Repeat(")", n);
     }},
    {"case branches", Table,
     [](int n) { return "SELECT CASE a " + Numbered("WHEN ", " THEN 1", " ", n) + " ELSE 0 END FROM t"; }},
    {"nested case", Table,
     [](int n) { return "SELECT " + Repeat("CASE WHEN a = 1 THEN ", n) + "1" + Repeat(" ELSE 0 END", n) + " FROM t"; }},
    {"calls", Table, [](int n) { return "SELECT " + Repeat("abs(", n) + "a" + Repeat(")", n) + " FROM t"; }},
    {"sum chain", NoSetup, [](int n) { return "SELECT 1" + Repeat(" + 1", n); }},
    {"text chain", NoSetup, [](int n) { return "SELECT 'a'" + Repeat(" || 'a'", n); }},
    {"and chain", Table, [](int n) { return "SELECT a FROM t WHERE a = 1" + Repeat(" AND b = 2", n); }},
    {"in list", Table, [](int n) { return "SELECT a FROM t WHERE a IN (" + Numbered("", "", ", ", n) + ")"; }},
    {"unions", NoSetup, [](int n) { return Numbered("SELECT ", "", " UNION ALL ", n); }},
    {"joins", Table,
     [](int n) {
         std::string text = "SELECT t0.a FROM t AS t0";
         for (int i = 1; i < n; ++i)
             text += " JOIN t AS t" + std::to_string(i) + " ON t" + std::to_string(i) + ".a = t0.a";
         return text;
     }},
    {"blocks", NoSetup,
     [](int n) {
         return "CREATE PROCEDURE p () BEGIN " + Repeat("BEGIN ", n) + "SET @x = 1;" + Repeat(" END", n) + " END";
     }},
    {"statements in a block", NoSetup,
     [](int n) { return "CREATE PROCEDURE p () BEGIN " + Numbered("SET @x = ", ";", " ", n) + " END"; }},
    {"variables", NoSetup, [](int n) { return Numbered("SET @x_", " = 1", ";\n", n); }},
    {"declared locals", NoSetup,
     [](int n) { return "CREATE PROCEDURE p () BEGIN " + Numbered("DECLARE v_", " LONG;", " ", n) + " END"; }},
    {"views over views", Table,
     [](int n) {
         std::string text = "CREATE VIEW v0 AS SELECT a FROM t";
         for (int i = 1; i < n; ++i)
             text += ";\nCREATE VIEW v" + std::to_string(i) + " AS SELECT a FROM v" + std::to_string(i - 1);
         return text + ";\nSELECT a FROM v" + std::to_string(n - 1);
     }},
    {"columns", NoSetup, [](int n) { return "CREATE TABLE w (" + Numbered("c", " LONG", ", ", n) + ")"; }},
    {"star over wide table",
     [](int n) {
         return "CREATE TABLE w (" + Numbered("c", " LONG", ", ", n) + ");\n" +
                Repeat("INSERT INTO w (c0) VALUES (1);\n", 64);
     },
     [](int n) { return "SELECT * FROM w ORDER BY c" + std::to_string(n - 1); }},
    {"named values without FROM", NoSetup, [](int n) { return "SELECT " + Numbered("1 AS c", "", ", ", n); }},
};

// A form whose size is that of the schema: `setup` makes a schema of size n, `text` is timed
// over it, and does `work(n)` units of work; each of the three runs names what it makes apart.
struct SchemaForm {
    const char* name;
    kor::EStorageType storage;
    int n;
    std::string (*setup)(int n);
    std::string (*text)(int n, int run);
    int (*work)(int n);
};

std::string WideTable(int n) { return "CREATE TABLE w (" + Numbered("c", " LONG", ", ", n) + ")"; }

int PerColumn(int n) { return n; }
int Fixed(int) { return 1; }

const SchemaForm kSchemaForms[] = {
    // Each table of a key takes files of its own; a flush writes the files that changed, not
    // every file of the volume.
    {"tables beside a wide table", kor::kStorageDisk, 2000, WideTable,
     [](int, int run) {
         return Numbered(("CREATE TABLE t" + std::to_string(run) + "_").c_str(), " (id LONG PRIMARY KEY)", ";\n", 20);
     },
     Fixed},
    // Past the last column a table can hold, the refusal costs what the columns did.
    {"columns past the last", kor::kStorageRAM, 8192, NoSetup,
     [](int n, int run) {
         return "CREATE TABLE w" + std::to_string(run) + " (" + Numbered("c", " LONG", ", ", n) + ")";
     },
     PerColumn},
};

struct Engine {
    Engine() { kor::KestrolanInit(16 << 20); }
    ~Engine() { kor::KestrolanShutDown(); }
};

// The seconds that `text` takes on `sql`.
double Time(kor::ksql::I_SqlDatabase& sql, const std::string& text) {
    using namespace kor;
    const auto start = std::chrono::steady_clock::now();
    try {
        if (const smart_ptr<ksql::I_Cursor> cursor = sql.SqlSelect(String(text.c_str())))
            for (bool more = cursor->First(); more; more = cursor->Next()) {
            }
    } catch (const xException&) {
        // A refusal is an answer; its cost counts as well.
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fresh database of `storage`, in `folder`.
kor::smart_ptr<kor::ksql::I_SqlDatabase> Fresh(const std::filesystem::path& folder, kor::EStorageType storage) {
    using namespace kor;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const smart_ptr<ksql::I_SqlDatabase> sql = ksql::CreateSqlDatabase(storage);
    const smart_ptr<I_Database> database = query_interface<I_Database>(sql.get());
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "cost").string()).get()));
    database->Create();
    return sql;
}

// Runs `setup`, then `text`, on a fresh database in memory; returns the seconds `text` took.
double Run(const std::filesystem::path& folder, const std::string& setup, const std::string& text) {
    const kor::smart_ptr<kor::ksql::I_SqlDatabase> sql = Fresh(folder / "text", kor::kStorageRAM);
    if (!setup.empty()) sql->SqlExecute(kor::String(setup.c_str()));
    const double seconds = Time(*sql, text);
    kor::query_interface<kor::I_Database>(sql.get())->Close();
    return seconds;
}

// What `text` gives after `setup` on a fresh database: "answers", or the code that refuses it.
std::string Outcome(const std::filesystem::path& folder, const std::string& setup, const std::string& text) {
    using namespace kor;
    const smart_ptr<ksql::I_SqlDatabase> sql = ksql::CreateSqlDatabase(kStorageRAM);
    const smart_ptr<I_Database> database = query_interface<I_Database>(sql.get());
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "deep").string()).get()));
    database->Create();
    if (!setup.empty()) sql->SqlExecute(String(setup.c_str()));
    std::string outcome = "answers";
    try {
        if (const smart_ptr<ksql::I_Cursor> cursor = sql->SqlSelect(String(text.c_str())))
            for (bool more = cursor->First(); more; more = cursor->Next()) {
            }
    } catch (const xException& failure) {
        char code[16];
        std::snprintf(code, sizeof code, "%05X", failure.get_ErrorCode());
        outcome = code;
    }
    database->Close();
    return outcome;
}

// The best of three runs: the machine may be busy with other work.
double Best(const std::filesystem::path& folder, const Form& form, int n) {
    const std::string setup = form.setup(n);
    const std::string text = form.text(n);
    double best = 1e9;
    for (int i = 0; i < 3; ++i) best = std::min(best, Run(folder, setup, text));
    return best;
}

// Whether `form` keeps its time per byte over eight times the size, within a budget of `budget`
// seconds for the largest text.
bool Check(const std::filesystem::path& folder, const Form& form, double budget) {
    // The smallest size is one that takes an eighth of the budget, long enough to be measured, or
    // one of a megabyte.
    int n = 8;
    double small = Best(folder, form, n);
    while (small < budget / 8 && form.text(n).size() < (1 << 20)) {
        n *= 2;
        small = Best(folder, form, n);
    }
    const int large = n * 8;
    const double big = Best(folder, form, large);
    const double smallBytes = static_cast<double>(form.setup(n).size() + form.text(n).size());
    const double bigBytes = static_cast<double>(form.setup(large).size() + form.text(large).size());
    const double growth = (big / bigBytes) / (small / smallBytes);
    const bool ok = growth <= kMaxGrowth;
    std::printf("%-24s n=%-7d %9.4f s   n=%-7d %9.4f s   time per byte x%.2f%s\n", form.name, n, small, large, big,
                growth, ok ? "" : "   GROWS WITH THE SIZE");
    return ok;
}

// The best of three runs of the form's text over one schema of size n.
double BestOverSchema(const std::filesystem::path& folder, const SchemaForm& form, int n) {
    const kor::smart_ptr<kor::ksql::I_SqlDatabase> sql = Fresh(folder / "schema", form.storage);
    const std::string setup = form.setup(n);
    if (!setup.empty()) sql->SqlExecute(kor::String(setup.c_str()));
    double best = 1e9;
    for (int run = 0; run < 3; ++run) best = std::min(best, Time(*sql, form.text(n, run)));
    kor::query_interface<kor::I_Database>(sql.get())->Close();
    return best;
}

// Whether `form` keeps its time per unit of work from its size to eight times it.
bool CheckSchema(const std::filesystem::path& folder, const SchemaForm& form) {
    const int large = form.n * 8;
    const double small = BestOverSchema(folder, form, form.n);
    const double big = BestOverSchema(folder, form, large);
    const double growth = (big / form.work(large)) / (small / form.work(form.n));
    const bool ok = growth <= kMaxGrowth;
    std::printf("%-28s n=%-7d %9.4f s   n=%-7d %9.4f s   time per unit x%.2f%s\n", form.name, form.n, small, large, big,
                growth, ok ? "" : "   GROWS WITH THE SCHEMA");
    return ok;
}

}  // namespace

// The outcome of each form of nesting at sizes around the depth limit, one line each: the same
// in every build, since the limit counts nesting, not the stack the build's frames take.
int CheckOutcomes(const std::filesystem::path& folder, const char* expectedFile) {
    static const char* const kNesting[] = {"parentheses", "subqueries", "exists",     "nested case",
                                           "calls",       "sum chain",  "text chain", "and chain",
                                           "in list",     "unions",     "blocks",     "views over views"};
    static const int kSizes[] = {10, 200, 5000};
    std::string outcomes;
    for (const Form& form : kForms) {
        if (std::find_if(std::begin(kNesting), std::end(kNesting),
                         [&](const char* name) { return std::strcmp(name, form.name) == 0; }) == std::end(kNesting))
            continue;
        for (const int n : kSizes)
            outcomes += std::string(form.name) + " " + std::to_string(n) + " " +
                        Outcome(folder, form.setup(n), form.text(n)) + "\n";
    }
    if (std::strcmp(expectedFile, "-") == 0) {
        std::fputs(outcomes.c_str(), stdout);
        return 0;
    }
    std::ifstream input(expectedFile, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (expected == outcomes) return 0;
    std::fprintf(stderr, "The outcomes differ from %s; they are:\n%s", expectedFile, outcomes.c_str());
    return 1;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--outcomes") == 0) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("sql_deep_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        int status;
        {
            const Engine engine;
            status = CheckOutcomes(folder, argv[2]);
        }
        std::filesystem::remove_all(folder);
        return status;
    }
    double budget = 0.05;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const double seconds = std::strtod(argv[i], &end);
        if (i == 1 && end != argv[i] && *end == '\0' && seconds > 0)
            budget = seconds;
        else
            only.emplace_back(argv[i]);
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sql_cost_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    int failures = 0;
    {
        const Engine engine;
        for (const Form& form : kForms) {
            if (!only.empty() && std::find(only.begin(), only.end(), form.name) == only.end()) continue;
            try {
                if (!Check(folder, form, budget)) ++failures;
            } catch (const kor::xException& failure) {
                std::printf("%-24s the set-up failed: %s\n", form.name, failure.what());
                ++failures;
            }
        }
        for (const SchemaForm& form : kSchemaForms) {
            if (!only.empty() && std::find(only.begin(), only.end(), form.name) == only.end()) continue;
            try {
                if (!CheckSchema(folder, form)) ++failures;
            } catch (const kor::xException& failure) {
                std::printf("%-28s the set-up failed: %s\n", form.name, failure.what());
                ++failures;
            }
        }
    }
    std::filesystem::remove_all(folder);
    return failures;
}
