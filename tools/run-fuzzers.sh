#!/usr/bin/env bash
# Runs every libFuzzer target in a build folder for a bounded time.
# Usage: run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
build_dir=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for fuzzer in "$build_dir"/core/*_fuzz; do
  name=$(basename "$fuzzer")
  corpus="$build_dir/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/core/testing/corpus/$name"
  [[ -d "$seeds" ]] || seeds=""
  echo "fuzzing $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -print_final_stats=0 \
    "$corpus" $seeds >"$build_dir/$name.log" 2>&1 || { tail -50 "$build_dir/$name.log"; exit 1; }
done
