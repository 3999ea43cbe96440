#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace kor::bench {

// Every workload is registered once for each side, as "<workload>/engine", "<workload>/sqlite"
// and, for SQL workloads when DuckDB is there, "<workload>/duckdb"; a workload that is measured
// at several sizes is named "<workload>:<keys>".
inline constexpr const char* kEngine = "engine";
inline constexpr const char* kSqlite = "sqlite";
inline constexpr const char* kDuck = "duckdb";

// The page cache of both sides, in bytes, in the workloads on a page cache of their own.
inline constexpr std::uint32_t kCacheBytes = 16u << 20;
// The engine's main page cache, which serves every database, and SQLite's page cache in the
// workloads on databases: large enough for the data of either side at 10,000,000 records.
inline constexpr std::uint32_t kMainCacheBytes = 1u << 30;

// A counter that marks one operation as covering the whole table, so that its growth at ten
// times the records is the ratio of the times of one operation.
inline constexpr const char* kWholeTable = "whole";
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
