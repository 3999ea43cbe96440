#!/usr/bin/env bash
# Builds the benchmarks in release and prints one table: for each workload, the time of one
# operation on the engine and on SQLite, and their ratio (below 1: the engine is faster). Both
# sides run in one process on the same data, with page caches of the same size.
#
#   scripts/bench.sh [benchmark options]    e.g. --benchmark_filter=Join
#
# Without options each workload runs three times and the table shows the medians. The whole
# report (every run, the growth at ten times the keys, the allocation checks) is kept in
# build/bench/report.txt. The data files live under build/bench/scratch, or under
# $KOR_BENCH_DIR, and go when the run ends. The status is the program's: it fails when a check
# of the report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset bench >/dev/null
if ! cmake --build --preset bench -j "${KOR_JOBS:-2}" >build/bench/build.log 2>&1; then
  cat build/bench/build.log >&2
  exit 1
fi
export KOR_BENCH_DIR="${KOR_BENCH_DIR:-$PWD/build/bench/scratch}"
mkdir -p "$KOR_BENCH_DIR"
if (($# == 0)); then
  set -- --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
report=build/bench/report.txt
status=0
build/bench/bin/kor_bench "$@" >"$report" 2>&1 || status=$?
# The table the program prints after the runs, up to the blank line that ends it.
awk '/^Time of one operation/ { inside = 1 } inside && /^$/ { exit } inside' "$report"
if ((status != 0)); then
  echo "kor_bench ended with status $status; the whole report is in $report" >&2
fi
exit "$status"
