#include "ratio_reporter.h"

#include <cstdio>
#include <ostream>

#include <unistd.h>

#include "workloads.h"

namespace kor::bench {
namespace {

std::string Format(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Nanoseconds(double ns) { return ns > 0 ? Format("%.1f", ns) : "-"; }

// "name:keys" splits into its name and its number of keys; 0 keys without a size.
void SplitSize(const std::string& workload, std::string& base, double& keys) {
    const size_t colon = workload.rfind(':');
    base = workload.substr(0, colon);
    keys = colon == std::string::npos ? 0 : std::stod(workload.substr(colon + 1));
}

}  // namespace

RatioReporter::RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        // With repetitions the median stands for the workload; a single run stands for itself.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median) continue;
        const std::string& name = run.run_name.function_name;
        const size_t slash = name.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string side = name.substr(slash + 1);
        Workload& workload = Find(name.substr(0, slash));
        const auto ops = run.counters.find("ops");
        const double operations = ops == run.counters.end() ? 1.0 : double(ops->second);
        const double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const bool engine = side == kEngine;
        bool& fromMedian = engine ? workload.engineFromMedian : workload.sqliteFromMedian;
        if (fromMedian && !median) continue;
        (engine ? workload.engineNs : workload.sqliteNs) = ns / operations;
        fromMedian = median;
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    PrintRatios(out);
    PrintGrowth(out);
}

RatioReporter::Workload& RatioReporter::Find(const std::string& name) {
    for (Workload& workload : mWorkloads)
        if (workload.name == name) return workload;
    mWorkloads.push_back(Workload{name});
    return mWorkloads.back();
}

void RatioReporter::PrintRatios(std::ostream& out) const {
    char line[160];
    out << "\nTime of one operation, engine beside SQLite (ratio below 1: the engine is faster)\n";
    std::snprintf(line, sizeof line, "%-40s %16s %16s %14s\n", "workload", "engine ns/op", "SQLite ns/op",
                  "engine/SQLite");
    out << line;
    for (const Workload& w : mWorkloads) {
        const std::string ratio = w.engineNs > 0 && w.sqliteNs > 0 ? Format("%.3g", w.engineNs / w.sqliteNs) : "-";
        std::snprintf(line, sizeof line, "%-40s %16s %16s %14s\n", w.name.c_str(), Nanoseconds(w.engineNs).c_str(),
                      Nanoseconds(w.sqliteNs).c_str(), ratio.c_str());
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
        if (keys == 0) continue;
        for (const Workload& large : mWorkloads) {
            std::string largeBase;
            double largeKeys;
            SplitSize(large.name, largeBase, largeKeys);
            if (largeBase != base || largeKeys != keys * 10) continue;
            if (!headed) {
                out << "\nWhole time at ten times the keys, as a multiple of the time at the smaller size\n";
                std::snprintf(line, sizeof line, "%-40s %16s %16s\n", "workload", "engine", "SQLite");
                out << line;
                headed = true;
            }
            // The whole time is that of as many operations as there are keys: every key inserted,
            // loaded or looked up once.
            auto growth = [&](double smallNs, double largeNs) {
                if (smallNs <= 0 || largeNs <= 0) return std::string("-");
                return Format("%.2f", largeNs * largeKeys / (smallNs * keys));
            };
            const std::string label = base + " " + Format("%.0f", keys) + " -> " + Format("%.0f", largeKeys);
            std::snprintf(line, sizeof line, "%-40s %16s %16s\n", label.c_str(),
                          growth(small.engineNs, large.engineNs).c_str(),
                          growth(small.sqliteNs, large.sqliteNs).c_str());
            out << line;
        }
    }
}

}  // namespace kor::bench
