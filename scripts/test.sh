#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh [extra cmake configure arguments...]
# Environment: OI_BUILD_DIR (default build/), OI_BUILD_TYPE (Debug or RelWithDebInfo; default
# Debug), OI_JOBS (default: every processor).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${OI_BUILD_DIR:-$root/build}"
build_type="${OI_BUILD_TYPE:-Debug}"
jobs="${OI_JOBS:-$(nproc)}"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@"
cmake --build "$build_dir" -j"$jobs"
cd "$build_dir"
ctest --output-on-failure --no-tests=error -j"$jobs"
