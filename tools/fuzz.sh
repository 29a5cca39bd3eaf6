#!/bin/sh
# Runs a libFuzzer binary for a bounded time on a corpus kept in its build
# folder, seeded from SEEDS (by default the shared test images), and prints
# how many inputs it executed.
#   tools/fuzz.sh BINARY SECONDS [SEEDS]
set -eu

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 BINARY SECONDS [SEEDS]" >&2
    exit 2
fi
binary=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
images=${3:-$here/../../shared/testimages}
build=$(cd "$(dirname "$binary")/.." && pwd)
corpus=$build/fuzz-corpus/$(basename "$binary")
artifacts=$build/fuzz-artifacts/
log=$build/fuzz-$(basename "$binary").log

if [ ! -d "$images" ]; then
    echo "fuzz: skipped, no seeds at $images for the corpus"
    exit 0
fi

mkdir -p "$corpus" "$artifacts"
for f in "$images"/*; do
    case $f in
        *.tsv|*.md) ;;
        *) [ -e "$corpus/$(basename "$f")" ] || cp "$f" "$corpus/" ;;
    esac
done

echo "fuzz: $(basename "$binary") for $seconds s on $corpus"
status=0
"$binary" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
    -timeout=30 -artifact_prefix="$artifacts" "$corpus" >"$log" 2>&1 || status=$?
tail -n 25 "$log" | grep -E "^(stat::|Done |==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)" || true
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
echo "fuzz: ${runs:-unknown} executions; full log in $log"
exit $status
