#!/usr/bin/env bash
# Runs each case of the worksheet rewrite and verification benchmark in a
# process of its own and prints its time, throughput and peak resident
# memory: the large generated worksheet (SIZE_MB megabytes) and the crafted
# worksheets (a million conditional formats, a cell with a million children,
# a million column definitions, a million cells without references).
# Usage: worksheet_passes_rss.sh BENCH_BINARY [SIZE_MB]
#   BENCH_BINARY: build/bench/core/worksheet_passes_bench (cmake --preset bench)
set -euo pipefail
bench=$1
export KORVANE_SHEET_MB=${2:-500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=(
  BM_GenerateLargeWorksheet
  BM_RewriteLargeWorksheet
  BM_RewriteAndVerifyLargeWorksheet
  'BM_CraftedWorksheet/0/'
  'BM_CraftedWorksheet/1/'
  'BM_CraftedWorksheet/2/'
  'BM_CraftedWorksheet/3/'
)
names=(generate rewrite rewrite+verify "a million conditional formats" "a cell with a million children"
       "a million column definitions" "a million cells without references")
for i in "${!cases[@]}"; do
  /usr/bin/time -f '%M' -o "$work/rss" "$bench" --benchmark_filter="^${cases[$i]}" \
    --benchmark_format=csv >"$work/out" 2>/dev/null
  line=$(grep -v '^name' "$work/out" | tail -1)
  seconds=$(echo "$line" | awk -F, '{ printf "%.2f", $3 / 1000 }')
  rate=$(echo "$line" | awk -F, '{ if ($6 != "") printf "%.0f MB/s", $6 / 1e6; else print "-" }')
  label=$(echo "$line" | awk -F, '{ print $8 }' | tr -d '"')
  printf '%-36s %8ss %12s  peak RSS %6d KiB  %s\n' "${names[$i]}" "$seconds" "$rate" "$(cat "$work/rss")" "$label"
done
