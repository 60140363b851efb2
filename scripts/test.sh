#!/usr/bin/env bash
# Builds everything and runs every test, with a configure preset of CMakePresets.json.
#   scripts/test.sh [extra cmake configure arguments...]
# Environment: OI_PRESET (default: from OI_BUILD_TYPE), OI_BUILD_TYPE (Debug, the `default`
# preset in build/, or RelWithDebInfo, the `release` preset in build-release/), OI_BUILD_DIR
# (another build folder for that preset), OI_JOBS (overrides the presets' job count).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
case "${OI_BUILD_TYPE:-Debug}" in
	Debug) preset="${OI_PRESET:-default}" ;;
	RelWithDebInfo) preset="${OI_PRESET:-release}" ;;
	*) echo "test.sh: OI_BUILD_TYPE is Debug or RelWithDebInfo, not '$OI_BUILD_TYPE'" >&2; exit 2 ;;
esac
jobs=()
if [ -n "${OI_JOBS:-}" ]; then
	jobs=(-j "$OI_JOBS")
fi

if [[ "$preset" == clang* ]]; then
	"$root/scripts/install-deps.sh" --clang
else
	"$root/scripts/install-deps.sh"
fi
cd "$root"
if [ -n "${OI_BUILD_DIR:-}" ]; then
	cmake --preset "$preset" -B "$OI_BUILD_DIR" "$@"
	cmake --build "$OI_BUILD_DIR" "${jobs[@]}"
	ctest --preset "$preset" --test-dir "$OI_BUILD_DIR" "${jobs[@]}"
else
	cmake --preset "$preset" "$@"
	cmake --build --preset "$preset" "${jobs[@]}"
	ctest --preset "$preset" "${jobs[@]}"
fi
