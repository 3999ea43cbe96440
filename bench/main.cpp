// kor_bench: the engine's workloads beside SQLite's, and the SQL workloads beside DuckDB's too
// when $KOR_DUCKDB_LIB names its library, in one run. Google Benchmark's own options apply
// (--benchmark_filter=Cache, --benchmark_min_time=2, ...); $KOR_BENCH_ROWS sets the records of
// the SQL workloads (1,000,000) and $KOR_BENCH_GROWTH=0 leaves out their runs at ten times as
// many. After the runs the tables give the time of one operation on each side and their ratios;
// then the program checks that reading cached pages and calculated values allocates nothing.
// It fails when a check fails or any workload gave a wrong answer.

#include <cstdio>
#include <exception>
#include <string>

#include "duckdb_db.h"
#include "kor/engine.h"
#include "ratio_reporter.h"
#include "scratch_folder.h"
#include "sqlite_db.h"
#include "workloads.h"

int main(int argc, char** argv) {
    using namespace kor::bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // DuckDB's library, when it is named, loads before anything else runs.
    std::string duck;
    try {
        duck = DuckDb::Version();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }

    // The engine's main cache serves every database of the workloads, with the same size as
    // SQLite's cache beside them; the page, index and field workloads bring caches of their own.
    kor::KestrolanInit(kMainCacheBytes);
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
        RatioReporter::AddNote("Page caches: " + std::to_string(kMainCacheBytes >> 20) +
                               " MiB for the engine's main cache, which serves every database, and for SQLite "
                               "beside it; " +
                               std::to_string(kCacheBytes >> 20) +
                               " MiB on both sides in the page, index, set and field workloads");
        RatioReporter::AddNote("SQLite " + std::string(sqlite3_libversion()) +
                               " on a file: no journal, prepared statements, one transaction, ANALYZE");
        RatioReporter::AddNote(duck.empty() ? "DuckDB: not there ($KOR_DUCKDB_LIB is not set), its column is left out"
                                            : "DuckDB " + duck + " in memory on one thread");
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        status = reporter.Failed() ? 1 : 0;

        constexpr std::uint32_t kHits = 100000;
        const std::uint64_t allocations = AllocationsOfCacheHits(kHits);
        std::printf("\nCache hits: %u reads of cached pages made %llu allocations\n", kHits,
                    static_cast<unsigned long long>(allocations));
        const std::uint64_t calculated = AllocationsOfCalculatedReads(kHits);
        std::printf("Calculated values: %u reads of a sum of two columns made %llu allocations\n", kHits,
                    static_cast<unsigned long long>(calculated));
        if (allocations != 0 || calculated != 0) status = 1;
    }
    kor::KestrolanShutDown();
    return status;
}
