#!/usr/bin/env bash
# Installs what is missing, builds, and runs the example hosts and the tour of the SQL dialect.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${KOR_JOBS:-$(nproc)}"
./build/release/bin/kor_demo
./build/release/bin/kor_bookshop
./build/release/bin/run_sql examples/tour.sql
