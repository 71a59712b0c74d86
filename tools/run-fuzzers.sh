#!/usr/bin/env bash
# Runs every libFuzzer target in a build folder, sharing one time budget
# among them so that adding a target does not lengthen the run. With
# KORVANE_FUZZ_STRICT=1 (as `make test` runs them) the targets that judge
# their output also stop on what the judge finds. An input that stops a
# target is kept as BUILD_DIR/<target>-crash-<hash> (or -timeout-, -leak-).
# A target with a dictionary core/testing/corpus/<target>.dict (the
# spellings worth trying in its input) fuzzes with it.
# Usage: run-fuzzers.sh BUILD_DIR TOTAL_SECONDS
set -euo pipefail
build_dir=$1
budget=$2
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
fuzzers=("$build_dir"/core/*_fuzz)
[[ ${#fuzzers[@]} -gt 0 ]] || { echo "no fuzz targets in $build_dir"; exit 1; }
seconds=$(( budget / ${#fuzzers[@]} ))
(( seconds >= 10 )) || seconds=10
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  corpus="$build_dir/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/core/testing/corpus/$name"
  [[ -d "$seeds" ]] || seeds=""
  dictionary=()
  [[ -f "$root/core/testing/corpus/$name.dict" ]] && dictionary=(-dict="$root/core/testing/corpus/$name.dict")
  echo "fuzzing $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -print_final_stats=0 \
    -artifact_prefix="$build_dir/$name-" "${dictionary[@]}" \
    "$corpus" $seeds >"$build_dir/$name.log" 2>&1 || { tail -50 "$build_dir/$name.log"; exit 1; }
done
echo "${#fuzzers[@]} fuzz targets ran ${seconds}s each"
