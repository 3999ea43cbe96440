#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace kor::bench {

// Prints each run as the console reporter does and, at the end, a table of the workloads: the
// time of one operation on the engine and on SQLite (the median when runs are repeated) and
// their ratio, below 1 when the engine is faster. Workloads measured at two sizes, one ten
// times the other, also get the growth of their whole time on each side.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    RatioReporter();

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Workload {
        std::string name;     // without the side
        double engineNs = 0;  // per operation; 0 when that side did not run
        double sqliteNs = 0;
        bool engineFromMedian = false;
        bool sqliteFromMedian = false;
    };

    Workload& Find(const std::string& name);
    void PrintRatios(std::ostream& out) const;
    void PrintGrowth(std::ostream& out) const;

    std::vector<Workload> mWorkloads;
};

}  // namespace kor::bench
