#!/usr/bin/env bash
# Builds and runs the demo.
#   scripts/demo.sh [GameFolder]   (default: Programs/OnlineIntegrationDemo/DemoGame)
# Environment: OI_BUILD_DIR (default: the `default` preset's build/), OI_BUILD_TYPE (Debug, or
# RelWithDebInfo for the `release` preset), OI_JOBS (overrides the presets' job count).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
case "${OI_BUILD_TYPE:-Debug}" in
	Debug) preset=default; build_dir="${OI_BUILD_DIR:-$root/build}" ;;
	RelWithDebInfo) preset=release; build_dir="${OI_BUILD_DIR:-$root/build-release}" ;;
	*) echo "demo.sh: OI_BUILD_TYPE is Debug or RelWithDebInfo, not '$OI_BUILD_TYPE'" >&2; exit 2 ;;
esac
jobs=()
if [ -n "${OI_JOBS:-}" ]; then
	jobs=(-j "$OI_JOBS")
fi

"$root/scripts/install-deps.sh"
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
	(cd "$root" && cmake --preset "$preset" -B "$build_dir")
fi
cmake --build "$build_dir" --target OnlineIntegrationDemo "${jobs[@]}"

if [ $# -eq 0 ]; then
	set -- "$root/Programs/OnlineIntegrationDemo/DemoGame"
fi
exec "$build_dir/Programs/OnlineIntegrationDemo/OnlineIntegrationDemo" "$@"
