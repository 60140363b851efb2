#!/usr/bin/env bash
# Runs one fuzz target for a bounded time, starting from its seed inputs.
#   scripts/fuzz.sh <fuzzer> <seed corpus dir> [seconds (default 10)] [more libFuzzer options...]
# Everything the run writes (new inputs, a crashing input) goes to a temporary directory; the seed
# folder is only read. The directory is removed after a clean run and kept, and named, otherwise.
set -euo pipefail

if [ $# -lt 2 ]; then
	echo "usage: $0 <fuzzer> <seed corpus dir> [seconds] [libFuzzer options...]" >&2
	exit 2
fi
fuzzer="$1"
seeds="$2"
seconds="${3:-10}"
shift $(($# < 3 ? $# : 3))

work="$(mktemp -d "${TMPDIR:-/tmp}/oi-fuzz.XXXXXX")"
mkdir "$work/corpus"
cd "$work"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
	-artifact_prefix="$work/" "$@" "$work/corpus" "$seeds" || status=$?
if [ "$status" -eq 0 ]; then
	rm -rf "$work"
else
	echo "fuzz: $(basename "$fuzzer") failed ($status); its inputs are in $work" >&2
fi
exit "$status"
