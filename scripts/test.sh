#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Pass "sanitize" to use that preset.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${KOR_JOBS:-$(nproc)}"
ctest --preset "$preset" -j "${KOR_JOBS:-$(nproc)}"
