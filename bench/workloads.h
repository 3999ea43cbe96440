#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace kor::bench {

// Every workload is registered twice, as "<workload>/engine" and "<workload>/sqlite"; a workload
// that is measured at several sizes is named "<workload>:<keys>".
inline constexpr const char* kEngine = "engine";
inline constexpr const char* kSqlite = "sqlite";

// The page cache of both sides, in bytes, in every workload.
inline constexpr std::uint32_t kCacheBytes = 16u << 20;
inline constexpr std::uint32_t kPageBytes = 4096;

// One iteration of the benchmark does `count` operations; the report divides by it.
inline void SetOperationsPerIteration(benchmark::State& state, std::int64_t count) {
    state.counters["ops"] = benchmark::Counter(double(count));
}

void RegisterCacheWorkloads();
void RegisterSetWorkloads();
void RegisterIndexWorkloads();
void RegisterFieldScanWorkloads();
void RegisterRecordWorkloads();
void RegisterTableSetWorkloads();
void RegisterExpressionWorkloads();
void RegisterJoinWorkloads();
void RegisterSetOperationWorkloads();
void RegisterSearchWorkloads();
void RegisterLinkWorkloads();
void RegisterExchangeWorkloads();
void RegisterExchangeXmlWorkloads();
void RegisterSqlWorkloads();

// Reads cached pages of a disk file in a loop and answers how many times the global operator new
// was called meanwhile; `hits` is the number of reads.
std::uint64_t AllocationsOfCacheHits(std::uint32_t hits);

// Reads values of a calculated column (the sum of two stored columns) record by record and
// answers how many times the global operator new was called meanwhile.
std::uint64_t AllocationsOfCalculatedReads(std::uint32_t reads);

}  // namespace kor::bench
