#!/usr/bin/env bash
# Builds and runs the demo.
#   scripts/demo.sh [GameFolder]   (default: Programs/OnlineIntegrationDemo/DemoGame)
# Environment: OI_BUILD_DIR (default build/), OI_BUILD_TYPE (default Debug), OI_JOBS.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${OI_BUILD_DIR:-$root/build}"
build_type="${OI_BUILD_TYPE:-Debug}"
jobs="${OI_JOBS:-$(nproc)}"

"$root/scripts/install-deps.sh"
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
	cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type"
fi
cmake --build "$build_dir" --target OnlineIntegrationDemo -j"$jobs"

if [ $# -eq 0 ]; then
	set -- "$root/Programs/OnlineIntegrationDemo/DemoGame"
fi
exec "$build_dir/Programs/OnlineIntegrationDemo/OnlineIntegrationDemo" "$@"
