#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace kor::bench {

// Prints each run as the console reporter does and, at the end, the tables: the SQL workloads
// (SQL text on every side) with the time of one query on the engine, SQLite and DuckDB, the
// ratios to the engine's and the goal of each; then the kernel workloads (the engine's own
// interfaces beside SQLite) with the time of one operation and the ratio. The median stands for
// a workload when runs are repeated; a ratio below 1 means the engine is faster. Workloads
// measured at two sizes, one ten times the other, also get the growth of their whole time.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    RatioReporter();

    // Marks `workload` ("<name>:<records>") as an SQL workload with `goal` (or none), in the
    // order of the SQL table. A goal reads "stay ahead", "stay ahead of both", "K x DuckDB" or
    // "K x SQLite".
    static void AddSqlWorkload(const std::string& workload, const char* goal);
    // What the header of the tables says about the sides: sizes of caches, versions.
    static void AddNote(const std::string& note);

    void ReportRuns(const std::vector<Run>& runs) override;
    // Whether a run stopped with an error: a wrong answer or a failure of a side.
    bool Failed() const { return mFailed; }
    void Finalize() override;

private:
    enum Side { kEngineSide, kSqliteSide, kDuckSide, kSides };

    struct Workload {
        std::string name;        // without the side
        double ns[kSides] = {};  // per operation; 0 when that side did not run
        bool fromMedian[kSides] = {};
        bool whole = false;  // one operation covers the whole table
    };

    Workload& Find(const std::string& name);
    const Workload* Get(const std::string& name) const;
    void PrintSql(std::ostream& out) const;
    void PrintKernel(std::ostream& out) const;
    void PrintGrowth(std::ostream& out) const;

    std::vector<Workload> mWorkloads;
    bool mFailed = false;
};

}  // namespace kor::bench
