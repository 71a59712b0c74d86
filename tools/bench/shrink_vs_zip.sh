#!/usr/bin/env bash
# Shrinks workbooks with korvane-devtool and unpacks and repacks the same
# workbooks with Info-ZIP (unzip -q, then zip -q -9 -X -D -r), round by
# round, the side that goes first alternating. For each worksheet shape (see
# make_big_workbook.py) it prints one line: the CPU time (user + sys) of
# both sides, min, median and max over the rounds, and the ratio of the
# medians.
#
# Usage: shrink_vs_zip.sh DEVTOOL [SIZE_MB] [REDUCTIONS] [ROUNDS]
#   SIZE_MB     megabytes of worksheet XML in each generated workbook (60)
#   REDUCTIONS  the shrink's --reductions words (lossless)
#   ROUNDS      rounds of both sides, at least 3 (7)
# Environment:
#   SHAPES      the worksheet shapes to generate, e.g. "decimal-5
#               decimal-10-uncut" (all of KIND-CELLS and KIND-CELLS-uncut
#               for the kinds decimal, integer, shared and inline and 5, 10
#               and 20 cells a row); rewritten unless "-uncut"
#   INPUT       a workbook or a folder of workbooks to use instead of the
#               generated ones (one line)
#   PIN         a command put before both sides, e.g. "taskset -c 3", so
#               that both run on one core
set -euo pipefail
devtool=$(realpath "$1")
size_mb=${2:-60}
reductions=${3:-lossless}
rounds=${4:-7}
if (( rounds < 3 )); then echo "at least 3 rounds" >&2; exit 2; fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
read -r -a pin <<<"${PIN:-}"

all_shapes=()
for kind in decimal integer shared inline; do
  for cells in 5 10 20; do all_shapes+=("$kind-$cells" "$kind-$cells-uncut"); done
done
read -r -a shapes <<<"${SHAPES:-${all_shapes[*]}}"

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

measure() {  # appends the CPU seconds (user + sys) of the command to file $1
  local log=$1; shift
  # What the side before wrote is on disk before this side starts: writing it
  # back meanwhile would slow this side down, unevenly from round to round.
  sync
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" >"$work/output"
  awk '{ print $1 + $2 }' "$work/time" >>"$log"
}

shrink() {
  rm -rf "$work/out" && mkdir "$work/out"
  measure "$work/shrink.log" "${pin[@]}" "$devtool" shrink --dest "$work/out" --reductions "$reductions" \
    --min-saving 0 "${books[@]}"
  if grep -q '"failed"' "$work/output"; then echo "a workbook failed:" >&2; cat "$work/output" >&2; exit 1; fi
  if [[ -n "${rewritten:-}" ]] && ! grep -q '"empty-strings"' "$work/output"; then
    echo "the worksheet of $rewritten was not rewritten:" >&2; cat "$work/output" >&2; exit 1
  fi
}

repack() {
  rm -rf "$work/unzipped" "$work/zipped" && mkdir "$work/unzipped" "$work/zipped"
  # One shell, so that the CPU time counts every unzip and zip of the round.
  measure "$work/zip.log" "${pin[@]}" bash -c "$(declare -p books work); $(declare -f repack_all); repack_all"
}

spread() {  # "min median max" of the numbers in file $1
  sort -g "$1" | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f %.3f\n", v[1], m, v[NR] }'
}

# Runs the rounds over "${books[@]}" and prints the line of shape $1.
compare() {
  rm -f "$work/shrink.log" "$work/zip.log"
  for ((round = 1; round <= rounds; round++)); do
    if (( round % 2 )); then shrink; repack; else repack; shrink; fi
  done
  read -r k_min k_med k_max < <(spread "$work/shrink.log")
  read -r z_min z_med z_max < <(spread "$work/zip.log")
  printf '%-20s %6.2f %6.2f %6.2f   %6.2f %6.2f %6.2f   %6.3f\n' "$1" "$k_min" "$k_med" "$k_max" "$z_min" "$z_med" "$z_max" \
    "$(awk "BEGIN { print $k_med / $z_med }")"
}

echo "$rounds rounds, sides alternating; reductions: $reductions${PIN:+; pinned: $PIN};" \
  "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-20s %20s   %20s   %6s\n' "" "korvane CPU seconds" "unzip + zip -9 CPU s" "ratio"
printf '%-20s %6s %6s %6s   %6s %6s %6s   %6s\n' shape min median max min median max medians
if [[ -n "${INPUT:-}" ]]; then
  books=()
  if [[ -d "$INPUT" ]]; then
    for book in "$INPUT"/*.xlsx; do books+=("$(realpath "$book")"); done
  else
    books+=("$(realpath "$INPUT")")
  fi
  (( ${#books[@]} > 0 )) || { echo "no workbooks" >&2; exit 2; }
  compare "$(basename "$INPUT")"
  exit 0
fi
for shape in "${shapes[@]}"; do
  books=("$work/$shape.xlsx")
  rewritten=$([[ $shape == *-uncut ]] || echo "$shape")
  /usr/bin/python3 "$here/make_big_workbook.py" "${books[0]}" "$size_mb" "$shape"
  compare "$shape"
  rm -f "${books[0]}"
done
