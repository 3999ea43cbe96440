#!/usr/bin/env bash
# Builds the benchmarks and runs them: the engine beside SQLite, with a table of ratios at the
# end. Arguments go to the program (e.g. --benchmark_filter=Cache); without any, each workload
# runs three times and the table shows the medians. The data files live under
# build/bench/scratch, or under $KOR_BENCH_DIR, and go when the run ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${KOR_JOBS:-2}"
export KOR_BENCH_DIR="${KOR_BENCH_DIR:-$PWD/build/bench/scratch}"
mkdir -p "$KOR_BENCH_DIR"
if (($# == 0)); then
  set -- --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
exec build/bench/bin/kor_bench "$@"
