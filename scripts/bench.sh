#!/usr/bin/env bash
# Builds the benchmarks in release and prints the tables of one run: the SQL workloads, SQL
# text on every side, on the engine, SQLite and DuckDB, with the ratios and the goals; the
# kernel workloads, the engine's own interfaces beside SQLite; and the growth of the workloads
# measured at two sizes. All sides run in one process on the same data; the engine and SQLite
# have page caches of the same size, large enough for the data (the tables say the sizes).
#
#   scripts/bench.sh [--rows N] [--no-growth] [benchmark options]    e.g. --benchmark_filter=Sql
#
# --rows sets the records of the SQL workloads (1,000,000; --rows 100000 for a quick run);
# --no-growth leaves out their runs at ten times the records. DuckDB is the library of the npm
# package @duckdb/node-bindings-linux-x64, installed once under build/bench/duckdb; without npm,
# or when the install fails, the DuckDB column is left out and the script says so. Set
# KOR_DUCKDB_LIB to use another copy of the library.
#
# Without benchmark options each workload runs three times and the tables show the medians. The
# whole report (every run and the allocation checks) is kept in build/bench/report.txt. The data
# files live under build/bench/scratch, or under $KOR_BENCH_DIR, and go when the run ends. The
# status is the program's: it fails when a workload gives a wrong answer or a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

while (($# > 0)); do
  case "$1" in
    --rows) export KOR_BENCH_ROWS="$2"; shift 2 ;;
    --rows=*) export KOR_BENCH_ROWS="${1#--rows=}"; shift ;;
    --no-growth) export KOR_BENCH_GROWTH=0; shift ;;
    *) break ;;
  esac
done

scripts/deps.sh
cmake --preset bench >/dev/null
if ! cmake --build --preset bench -j "${KOR_JOBS:-2}" >build/bench/build.log 2>&1; then
  cat build/bench/build.log >&2
  exit 1
fi

duck_package=@duckdb/node-bindings-linux-x64@2.0.0-r.1
duck_dir=build/bench/duckdb
duck_lib=$duck_dir/node_modules/@duckdb/node-bindings-linux-x64/libduckdb.so
if [[ -z "${KOR_DUCKDB_LIB:-}" ]]; then
  if [[ ! -f $duck_lib ]]; then
    mkdir -p "$duck_dir"
    if ! command -v npm >/dev/null; then
      echo "DuckDB: npm is not there; the DuckDB column is left out" >&2
    elif ! npm install --prefix "$duck_dir" --no-save --no-audit --no-fund "$duck_package" >"$duck_dir/npm.log" 2>&1 ||
      [[ ! -f $duck_lib ]]; then
      echo "DuckDB: npm install $duck_package failed (see $duck_dir/npm.log); the DuckDB column is left out" >&2
    fi
  fi
  [[ -f $duck_lib ]] && export KOR_DUCKDB_LIB="$PWD/$duck_lib"
fi

export KOR_BENCH_DIR="${KOR_BENCH_DIR:-$PWD/build/bench/scratch}"
mkdir -p "$KOR_BENCH_DIR"
if (($# == 0)); then
  set -- --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
report=build/bench/report.txt
status=0
# The program runs from a copy written in one go, as an installed program and the libraries of
# SQLite and DuckDB are: the linker writes its file in pieces, and code read from such a file
# lies in memory in smaller runs, which made the same bytes up to a third slower on the sorted
# walks of the SQL workloads.
cp build/bench/bin/kor_bench build/bench/bin/kor_bench_run
build/bench/bin/kor_bench_run "$@" >"$report" 2>&1 || status=$?
# The tables the program prints after the runs.
awk '/^Tables of the run/ { inside = 1 } inside { print } /^End of the tables/ { exit }' "$report"
if ((status != 0)); then
  grep -E "ERROR OCCURRED|error_message" "$report" >&2 || true
  echo "kor_bench ended with status $status; the whole report is in $report" >&2
fi
exit "$status"
