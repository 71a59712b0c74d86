#!/usr/bin/env bash
# Shrinks workbooks with korvane-devtool and, alternating with it round by
# round, unpacks and repacks the same workbooks with Info-ZIP (unzip -q, then
# zip -q -9 -X -D -r). Prints the medians over the rounds of CPU time
# (user + sys) and wall time of both sides, their ratios and the largest peak
# resident memory of the shrink.
#
# Usage: shrink_vs_zip.sh DEVTOOL [SIZE_MB] [REDUCTIONS] [ROUNDS]
#   SIZE_MB     megabytes of worksheet XML in the generated workbook (200)
#   REDUCTIONS  the shrink's --reductions words (lossless; "none" gives a
#               workbook with nothing to cut)
#   ROUNDS      rounds of both sides, at least 3 (5)
# Environment:
#   INPUT       a workbook or a folder of workbooks to use instead of the
#               generated one
#   SHEET       "empty-strings" to generate a worksheet that the lossless
#               reductions rewrite (and so prove) rather than copy
#   PIN         a command put before both sides, e.g. "taskset -c 3", so
#               that both run on one core
set -euo pipefail
devtool=$1
size_mb=${2:-200}
reductions=${3:-lossless}
rounds=${4:-5}
if (( rounds < 3 )); then echo "at least 3 rounds" >&2; exit 2; fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
read -r -a pin <<<"${PIN:-}"

books=()
if [[ -n "${INPUT:-}" ]]; then
  if [[ -d "$INPUT" ]]; then
    for book in "$INPUT"/*.xlsx; do books+=("$book"); done
  else
    books+=("$INPUT")
  fi
  inputs=("$INPUT")
else
  mkdir -p "$work/in"
  /usr/bin/python3 "$here/make_big_workbook.py" "$work/in/big.xlsx" "$size_mb" ${SHEET:+"$SHEET"}
  books+=("$work/in/big.xlsx")
  inputs=("$work/in/big.xlsx")
fi
(( ${#books[@]} > 0 )) || { echo "no workbooks" >&2; exit 2; }

# Unpacks and repacks each workbook as Info-ZIP would, one after the other.
repack_all() {
  local n=0
  for book in "${books[@]}"; do
    n=$((n + 1))
    mkdir "$work/unzipped/$n"
    unzip -q "$book" -d "$work/unzipped/$n"
    (cd "$work/unzipped/$n" && zip -q -9 -X -D -r "$work/zipped/$n.zip" .)
  done
}

measure() {  # appends "wall user sys peak_kib" of the command to file $1
  local log=$1; shift
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >"$work/output"
  cat "$work/time" >>"$log"
}

for ((round = 1; round <= rounds; round++)); do
  rm -rf "$work/out" "$work/unzipped" "$work/zipped"
  mkdir -p "$work/out" "$work/unzipped" "$work/zipped"
  measure "$work/shrink.log" "${pin[@]}" "$devtool" shrink --dest "$work/out" --reductions "$reductions" \
    --min-saving 0 "${inputs[@]}"
  if (( round == 1 )); then
    if grep -q '"failed"' "$work/output"; then echo "a workbook failed:" >&2; cat "$work/output" >&2; exit 1; fi
    out_bytes=$(du -cb "$work/out" | tail -1 | cut -f1)
  fi
  # Info-ZIP's side runs in one shell so that its CPU time counts every
  # unzip and zip of the round.
  measure "$work/zip.log" "${pin[@]}" bash -c "$(declare -p books work); $(declare -f repack_all); repack_all"
done

median() {  # median of column $2 (1 wall, 2 user, 3 sys, 5 user+sys) of file $1
  awk -v c="$2" '{ $5 = $2 + $3; print $c }' "$1" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) printf "%.3f", v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

shrink_cpu=$(median "$work/shrink.log" 5); shrink_wall=$(median "$work/shrink.log" 1)
zip_cpu=$(median "$work/zip.log" 5); zip_wall=$(median "$work/zip.log" 1)
shrink_kib=$(awk '$4 > m { m = $4 } END { print m }' "$work/shrink.log")
echo "input: ${#books[@]} workbook(s), $(du -cb "${books[@]}" | tail -1 | cut -f1) bytes; reductions: $reductions; $rounds rounds${PIN:+; pinned: $PIN}"
echo "korvane shrink: CPU median ${shrink_cpu}s, wall median ${shrink_wall}s, peak RSS ${shrink_kib} KiB, output ${out_bytes} bytes"
echo "unzip + zip -9: CPU median ${zip_cpu}s, wall median ${zip_wall}s"
echo "CPU ratio: $(awk "BEGIN { printf \"%.3f\", $shrink_cpu / $zip_cpu }")"
echo "wall ratio: $(awk "BEGIN { printf \"%.3f\", $shrink_wall / $zip_wall }")"
