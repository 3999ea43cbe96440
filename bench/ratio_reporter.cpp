/*
 * Gathers the times that Google Benchmark reports and prints them as comparison tables once the
 * runs are over. `ReportRuns` splits each run's name into workload and side and stores the
 * nanoseconds of one operation under both; `Finalize` then prints the notes and the SQL, kernel
 * and growth tables from what was stored. The SQL workloads and the notes sit in static lists that
 * `AddSqlWorkload` and `AddNote` fill, so they can be added before a reporter exists, but must be
 * there before `Finalize`. A time or ratio of 0 stands for a side that has no result, and the
 * tables show it as "-".
 */
#include "ratio_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include <unistd.h>

#include "workloads.h"

namespace kor::bench {
namespace {

// `format` must take exactly one double; text beyond 31 characters is cut off.
std::string Format(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Nanoseconds(double ns) { return ns > 0 ? Format("%.1f", ns) : "-"; }

// A time with its unit: µs below a millisecond, ms above.
std::string Duration(double ns) {
    if (ns <= 0) return "-";
    // Fewer decimals as the number grows: 2,500 ns gives "2.50 us", 25,000 ns "25.0 us" and
    // 25,000,000 ns "25 ms".
    if (ns < 1e6) return Format(ns < 1e4 ? "%.2f us" : "%.1f us", ns / 1e3);
    return Format(ns < 1e7 ? "%.2f ms" : "%.0f ms", ns / 1e6);
}

std::string Ratio(double ours, double theirs) { return ours > 0 && theirs > 0 ? Format("%.3g", ours / theirs) : "-"; }

// "name:keys" splits into its name and its number of keys; 0 keys without a size.
void SplitSize(const std::string& workload, std::string& base, double& keys) {
    // The last colon counts, so "JoinIndexed:1000000" gives "JoinIndexed" and 1000000. Text after
    // the colon that does not start with a number makes `std::stod` throw.
    const size_t colon = workload.rfind(':');
    base = workload.substr(0, colon);
    keys = colon == std::string::npos ? 0 : std::stod(workload.substr(colon + 1));
}

// The most that the whole time of a workload may grow at ten times the keys.
constexpr double kMostGrowth = 11;

// An empty goal means that the workload is shown without being judged.
struct SqlWorkload {
    std::string name;
    std::string goal;
};

std::vector<SqlWorkload>& SqlWorkloads() {
    static std::vector<SqlWorkload> workloads;
    return workloads;
}

std::vector<std::string>& Notes() {
    static std::vector<std::string> notes;
    return notes;
}

// Whether the engine's ratios meet `goal`: "yes", "no", or "-" when a side is missing.
std::string Met(const std::string& goal, double toSqlite, double toDuck) {
    if (goal.empty()) return "";
    const bool both = goal == "stay ahead of both";
    if (both || goal == "stay ahead") {
        // "stay ahead of both" can't be judged without DuckDB, while plain "stay ahead" falls back
        // on SQLite alone. A ratio of exactly 1 is not ahead.
        if (toSqlite <= 0 || (both && toDuck <= 0)) return "-";
        return toSqlite < 1 && (toDuck <= 0 || toDuck < 1) ? "yes" : "no";
    }
    // Any other goal has to begin with its factor, as `atof` gives 0 for other text and no ratio
    // above 0 would then pass. The factor itself still meets the goal.
    const double factor = std::atof(goal.c_str());
    const double ratio = goal.find("DuckDB") != std::string::npos ? toDuck : toSqlite;
    if (ratio <= 0) return "-";
    return ratio <= factor ? "yes" : "no";
}

}  // namespace

// Colour codes are left out when the output goes to a file or a pipe.
RatioReporter::RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

// `workload` must equal the benchmark's name up to its last slash, since the tables match the two
// by that text. A null goal becomes an empty one.
void RatioReporter::AddSqlWorkload(const std::string& workload, const char* goal) {
    SqlWorkloads().push_back({workload, goal ? goal : ""});
}

void RatioReporter::AddNote(const std::string& note) { Notes().push_back(note); }

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // A failed run leaves no time behind, so its side stays "-" unless another run fills it.
        if (run.error_occurred) {
            mFailed = true;
            continue;
        }
        // With repetitions the median stands for the workload; a single run stands for itself.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median) continue;
        // The function name comes without the suffixes that the library adds, such as
        // "iterations:1", so the text after the last slash is the side.
        const std::string& name = run.run_name.function_name;
        const size_t slash = name.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string side = name.substr(slash + 1);
        const Side index = side == kEngine ? kEngineSide : side == kSqlite ? kSqliteSide : kDuckSide;
        Workload& workload = Find(name.substr(0, slash));
        const auto ops = run.counters.find("ops");
        const double operations = ops == run.counters.end() ? 1.0 : double(ops->second);
        // The multiplier is the number of time units in a second: 2.5 ms gives 2.5 * 1e9 / 1e3 =
        // 2,500,000 ns, and with 100,000 operations per iteration 25 ns is stored.
        const double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // Once a median is stored, a single run can't replace it; among single runs the last one
        // stays.
        if (workload.fromMedian[index] && !median) continue;
        workload.ns[index] = ns / operations;
        workload.fromMedian[index] = median;
        // One side that sets the counter marks the workload for all sides.
        workload.whole = workload.whole || run.counters.count(kWholeTable) != 0;
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    out << "\nTables of the run\n";
    for (const std::string& note : Notes()) out << note << "\n";
    PrintSql(out);
    PrintKernel(out);
    PrintGrowth(out);
    out << "\nEnd of the tables\n";
}

// Adds the workload when it is new, so the entries keep the order in which they first ran.
RatioReporter::Workload& RatioReporter::Find(const std::string& name) {
    for (Workload& workload : mWorkloads)
        if (workload.name == name) return workload;
    mWorkloads.push_back(Workload{name});
    return mWorkloads.back();
}

// Gives null for a workload without a stored time, such as one that a filter left out.
const RatioReporter::Workload* RatioReporter::Get(const std::string& name) const {
    for (const Workload& workload : mWorkloads)
        if (workload.name == name) return &workload;
    return nullptr;
}

void RatioReporter::PrintSql(std::ostream& out) const {
    bool headed = false;
    char line[240];
    for (const SqlWorkload& sql : SqlWorkloads()) {
        const Workload* w = Get(sql.name);
        if (!w) continue;
        // The heading waits for the first row, so a run without SQL workloads prints no empty
        // table.
        if (!headed) {
            out << "\nSQL workloads, SQL text on every side: the time of one query (one look-up for the look-ups);\n"
                   "a ratio below 1: the engine is faster; a \"First\" workload is the first run of its query on the "
                   "data\n";
            std::snprintf(line, sizeof line, "%-32s %12s %12s %12s %14s %14s  %-20s %s\n", "workload", "engine",
                          "SQLite", "DuckDB", "engine/SQLite", "engine/DuckDB", "goal", "met");
            out << line;
            headed = true;
        }
        const double e = w->ns[kEngineSide], s = w->ns[kSqliteSide], d = w->ns[kDuckSide];
        const double toSqlite = e > 0 && s > 0 ? e / s : 0, toDuck = e > 0 && d > 0 ? e / d : 0;
        std::snprintf(line, sizeof line, "%-32s %12s %12s %12s %14s %14s  %-20s %s\n", w->name.c_str(),
                      Duration(e).c_str(), Duration(s).c_str(), Duration(d).c_str(), Ratio(e, s).c_str(),
                      Ratio(e, d).c_str(), sql.goal.empty() ? "-" : sql.goal.c_str(),
                      Met(sql.goal, toSqlite, toDuck).c_str());
        out << line;
    }
}

void RatioReporter::PrintKernel(std::ostream& out) const {
    bool headed = false;
    char line[160];
    for (const Workload& w : mWorkloads) {
        bool sql = false;
        // Whatever was not added as an SQL workload belongs here.
        for (const SqlWorkload& known : SqlWorkloads()) sql = sql || known.name == w.name;
        if (sql) continue;
        if (!headed) {
            out << "\nKernel workloads: the engine's own interfaces beside SQLite, time of one operation "
                   "(ratio below 1: the engine is faster)\n";
            std::snprintf(line, sizeof line, "%-40s %16s %16s %14s\n", "workload", "engine ns/op", "SQLite ns/op",
                          "engine/SQLite");
            out << line;
            headed = true;
        }
        std::snprintf(line, sizeof line, "%-40s %16s %16s %14s\n", w.name.c_str(),
                      Nanoseconds(w.ns[kEngineSide]).c_str(), Nanoseconds(w.ns[kSqliteSide]).c_str(),
                      Ratio(w.ns[kEngineSide], w.ns[kSqliteSide]).c_str());
        out << line;
    }
}

void RatioReporter::PrintGrowth(std::ostream& out) const {
    bool headed = false;
    char line[160];
    for (const Workload& small : mWorkloads) {
        std::string base;
        double keys;
        SplitSize(small.name, base, keys);
        // Without this a workload with no size would pair with itself, as 0 is ten times 0.
        if (keys == 0) continue;
        for (const Workload& large : mWorkloads) {
            std::string largeBase;
            double largeKeys;
            SplitSize(large.name, largeBase, largeKeys);
            if (largeBase != base || largeKeys != keys * 10) continue;
            if (!headed) {
                out << "\nWhole time at ten times the keys, as a multiple of the time at the smaller size (goal: the "
                       "engine's at most 11)\n";
                std::snprintf(line, sizeof line, "%-44s %10s %10s %10s  %s\n", "workload", "engine", "SQLite", "DuckDB",
                              "met");
                out << line;
                headed = true;
            }
            // An operation over the whole table grows as its time; otherwise the whole time is
            // that of as many operations as there are keys: every key inserted, loaded or
            // looked up once.
            const double scale = small.whole ? 1.0 : largeKeys / keys;
            // With 20 ns per operation at 100,000 keys and 22 ns at 1,000,000, the scale is 10 and
            // the growth 22 * 10 / 20 = 11.00.
            auto growth = [&](Side side) {
                const double smallNs = small.ns[side], largeNs = large.ns[side];
                if (smallNs <= 0 || largeNs <= 0) return std::string("-");
                return Format("%.2f", largeNs * scale / smallNs);
            };
            const std::string label = base + " " + Format("%.0f", keys) + " -> " + Format("%.0f", largeKeys);
            const std::string engine = growth(kEngineSide);
            // Judged by the rounded text, so that the verdict agrees with the number shown: 11.004
            // prints as 11.00 and passes.
            const std::string met = engine == "-" ? "-" : std::atof(engine.c_str()) <= kMostGrowth ? "yes" : "no";
            std::snprintf(line, sizeof line, "%-44s %10s %10s %10s  %s\n", label.c_str(), engine.c_str(),
                          growth(kSqliteSide).c_str(), growth(kDuckSide).c_str(), met.c_str());
            out << line;
        }
    }
}

}  // namespace kor::bench
