// kor_bench: the engine's workloads beside SQLite's in one run. Google Benchmark's own options
// apply (--benchmark_filter=Cache, --benchmark_min_time=2, ...). After the runs a table gives
// the time of one operation on each side and their ratio; then the program checks that reading
// cached pages and calculated values allocates nothing, and fails when it does.

#include <cstdio>

#include "kor/engine.h"
#include "ratio_reporter.h"
#include "scratch_folder.h"
#include "workloads.h"

int main(int argc, char** argv) {
    using namespace kor::bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The engine's main cache serves the databases of the record workloads, with the same size as
    // SQLite's cache there; the other workloads bring caches of their own.
    kor::KestrolanInit(kCacheBytes);
    int status = 0;
    {
        ScratchFolder folder;
        RegisterCacheWorkloads();
        RegisterSetWorkloads();
        RegisterIndexWorkloads();
        RegisterFieldScanWorkloads();
        RegisterRecordWorkloads();
        RegisterTableSetWorkloads();
        RegisterExpressionWorkloads();
        RegisterJoinWorkloads();
        RegisterSetOperationWorkloads();
        RegisterSearchWorkloads();
        RegisterLinkWorkloads();
        RegisterExchangeWorkloads();
        RegisterExchangeXmlWorkloads();
        RegisterSqlWorkloads();
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        constexpr std::uint32_t kHits = 100000;
        const std::uint64_t allocations = AllocationsOfCacheHits(kHits);
        std::printf("\nCache hits: %u reads of cached pages made %llu allocations\n", kHits,
                    static_cast<unsigned long long>(allocations));
        const std::uint64_t calculated = AllocationsOfCalculatedReads(kHits);
        std::printf("Calculated values: %u reads of a sum of two columns made %llu allocations\n", kHits,
                    static_cast<unsigned long long>(calculated));
        status = allocations == 0 && calculated == 0 ? 0 : 1;
    }
    kor::KestrolanShutDown();
    return status;
}
