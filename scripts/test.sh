#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks) and runs all tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${BUILD_DIR:-"$root/build"}
"$root/scripts/build.sh" "$dir" -DQVRTQM_BUILD_TESTS=ON -DQVRTQM_BUILD_BENCHMARKS=ON "$@"
jobs=$(nproc 2>/dev/null || echo 4)
[ "$jobs" -gt 8 ] && jobs=8
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
