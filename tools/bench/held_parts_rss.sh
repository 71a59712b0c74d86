#!/usr/bin/env bash
# Prints the peak resident memory and the wall time of `korvane-devtool shrink
# --jobs 1`, under "all" and under "lossless", for each workbook that
# make_held_parts_workbooks.py writes (large drawings, tables and workbook
# parts, long tag lists, tags with a great many attributes, large styles
# parts, a long defined name) and for
# the crafted worksheets of make_crafted_workbooks.py and a large worksheet
# of SHEET_MB megabytes whose empty strings go (make_big_workbook.py), with
# how each ended (shrunk, unchanged or the failure's text). One workbook must
# stay within LIMIT_MIB (128 by default), since the batch runs one workbook
# per core, and 60 seconds. The case "batch" shrinks a folder of 2,000 small
# workbooks and five hostile ones with --jobs 8, which must stay within 8
# times LIMIT_MIB. The workbooks of long values (a sheet name of 28 and 40
# MiB, an r:id, a close tag and an entity of 20 MiB, a relationship target
# and a part name in the content types of 7 MiB, a member name of 64 KB) must end with
# a text of at most 1,000 bytes, as every case must. The case
# "batch-long-sheet-names" runs eight of the 40 MiB sheet names with 2,000
# small workbooks under --jobs 8 (8 times LIMIT_MIB); "report-long-rids"
# sixteen of the 20 MiB r:ids under --jobs 1 --report (LIMIT_MIB); and
# "hostile-order" the package of 9,990 members with long names and then the
# 40 MiB sheet name under --jobs 1 (LIMIT_MIB: what the first freed must not
# stay), and two of each under --jobs 2 (twice LIMIT_MIB); and
# "small-per-file" folders of TINY_COUNTS small workbooks (2000 20000 by
# default) under --jobs 2, one JSON line per workbook and with --report,
# where each folder may cost at most 512 bytes a file more than the first
# in line mode and 1,024 with --report. Exits 1 when one does not.
# Usage: [SHEET_MB=200] [TINY_COUNTS="2000 20000"] held_parts_rss.sh DEVTOOL [LIMIT_MIB] [CASE...]
#   DEVTOOL: build/default/tools/korvane-devtool
#   KORVANE_BENCH_DIR: where to keep the workbooks between runs (a fresh
#   temporary folder, removed at the end, by default)
set -euo pipefail
devtool=$(realpath "$1")
limit_kib=$(( ${2:-128} * 1024 ))
shift $(( $# >= 2 ? 2 : 1 ))
here=$(dirname "$(realpath "$0")")
work=${KORVANE_BENCH_DIR:-$(mktemp -d)}
[ -n "${KORVANE_BENCH_DIR:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"

held=(drawing-60mib workbook-part-63mib four-drawings-60mib all-held-parts drawing-2m-tags drawing-2m-tags-held
      anchor-2m-tags shapes-2m-tags dead-names-600k names-100k-600b workbook-5m-attributes workbook-1m-attributes
      relationship-760k-attributes content-type-760k-attributes workbook-1m-namespaces sheet-tags-2m-pivot
      sheet-tags-2m sheet-tags-1.3m-pivot styles-1.67m-formats styles-600k-formats styles-1.6m-fills
      long-name-all-held-parts long-sheet-name-28mb long-sheet-name-40mb external-rid-20mb close-tag-20mb
      unknown-entity-20mb relationship-target-7mb override-part-7mb part-name-64k members-10k-long-names)
# The hostile workbooks of the batch, beside its 2,000 small ones.
batch_hostile=(workbook-1m-attributes relationship-760k-attributes sheet-tags-2m-pivot styles-1.67m-formats
               long-name-all-held-parts)
crafted=(cf-blocks cf-pasted cf-merge-run cf-minimal cols-far-apart cols-full-width cells-without-r blank-styles-wide
         deep-nesting long-text long-attribute)
# The cases of many workbooks; each names the workbooks it copies.
runs=(batch batch-long-sheet-names report-long-rids hostile-order small-per-file)
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=("${held[@]}" "${crafted[@]}" big-worksheet "${runs[@]}")
is_run() { [[ " ${runs[*]} " == *" $1 "* ]]; }
wanted=("${cases[@]}")
[[ " ${cases[*]} " != *" batch "* ]] || wanted+=("${batch_hostile[@]}")
[[ " ${cases[*]} " != *" batch-long-sheet-names "* ]] || wanted+=(long-sheet-name-40mb)
[[ " ${cases[*]} " != *" report-long-rids "* ]] || wanted+=(external-rid-20mb)
[[ " ${cases[*]} " != *" hostile-order "* ]] || wanted+=(members-10k-long-names long-sheet-name-40mb)
for name in "${wanted[@]}"; do
  ! is_run "$name" || continue
  [ -f "$work/in/$name.xlsx" ] && continue
  if [ "$name" = big-worksheet ]; then
    python3 "$here/make_big_workbook.py" "$work/in/$name.xlsx" "${SHEET_MB:-200}" empty-strings
  elif [[ " ${held[*]} " == *" $name "* ]]; then
    (cd "$here" && python3 make_held_parts_workbooks.py "$work/in" "$name" >/dev/null)
  else
    (cd "$here" && python3 make_crafted_workbooks.py "$work/in" "$name" >/dev/null)
  fi
done

over=0
limit_seconds=60
limit_text=1000
# Runs the tool and prints its line: name, reductions, peak, time, mark,
# outcome; leaves the peak in KiB in `rss`. A run of many workbooks without
# --report (the time is per workbook: the slowest one's) sets
# per_workbook_time=1.
measure() {  # name reductions limit_kib input... (the tool's other arguments)
  local name=$1 reductions=$2 limit=$3; shift 3
  local out="$work/out-$name-$reductions"
  rm -rf "$out"
  /usr/bin/time -f '%M %e' -o "$work/rss" "$devtool" shrink --dest "$out" --reductions "$reductions" "$@" \
    >"$work/line" 2>/dev/null || true
  read -r rss seconds < <(tail -1 "$work/rss")
  # The longest text of the run's workbooks, in bytes, beside their outcomes.
  longest=$(python3 -c 'import json, sys
lines = [json.loads(line) for line in open(sys.argv[1]).read().splitlines() if line.startswith("{")]
files = [f for r in lines for f in r.get("files", [r]) if "outcome" in f]
print(max([len((f.get("error") or f.get("reason") or "").encode()) for f in files] or [0]))' "$work/line" || echo 0)
  outcome=$(python3 -c 'import collections, json, sys
lines = [json.loads(line) for line in open(sys.argv[1]).read().splitlines() if line.startswith("{")]
files = [f for r in lines for f in r.get("files", [r]) if "outcome" in f]
if len(files) == 1:
    r = files[0]
    print(r["outcome"], r.get("error") or r.get("reason") or "", r["before_bytes"], "->", r["after_bytes"])
else:
    print(", ".join(f"{n} {k}" for k, n in collections.Counter(r["outcome"] for r in files).items()),
          "|", "; ".join(sorted({(r.get("error") or "") for r in files if r.get("error")})))' \
    "$work/line" 2>/dev/null || head -c 200 "$work/line")
  if [ "${per_workbook_time:-0}" = 1 ]; then
    seconds=$(python3 -c 'import json, sys
lines = [json.loads(line) for line in open(sys.argv[1]).read().splitlines() if line.startswith("{")]
print(max([r.get("seconds", 0) for r in lines] or [0]))' "$work/line")
  fi
  mark=ok
  if [ "$rss" -gt "$limit" ] || (( $(echo "$seconds > $limit_seconds" | bc) )); then mark=OVER; over=1; fi
  if [ "$longest" -gt "$limit_text" ]; then mark=LONG; over=1; fi
  rm -rf "$out"
  printf '%-28s %-9s peak %7.1f MiB %6.1f s  %-4s %s\n' "$name" "$reductions" "$(echo "$rss / 1024" | bc -l)" \
    "$seconds" "$mark" "$(echo "$outcome" | head -c 160)"
}

for name in "${cases[@]}"; do
  ! is_run "$name" || continue
  for reductions in all lossless; do
    measure "$name" "$reductions" "$limit_kib" --jobs 1 "$work/in/$name.xlsx"
  done
done

small="$here/../../core/testing/fixtures/xlsxwriter.xlsx"
# Fills folder $1 with $2 copies of the small workbook (copies, not links,
# which the batch would take for one file).
small_copies() {
  mkdir -p "$1"
  python3 -c 'import os, shutil, sys
folder, count, small = sys.argv[1], int(sys.argv[2]), sys.argv[3]
for i in range(1, count + 1):
    path = os.path.join(folder, f"small-{i:04d}.xlsx")
    if not os.path.exists(path):
        shutil.copyfile(small, path)' "$1" "$2" "$small"
}

if [[ " ${cases[*]} " == *" batch "* ]]; then
  small_copies "$work/batch" 2000
  for name in "${batch_hostile[@]}"; do cp "$work/in/$name.xlsx" "$work/batch/$name.xlsx"; done
  for reductions in all lossless; do
    measure "batch-2005" "$reductions" $(( limit_kib * 8 )) --jobs 8 "$work/batch"
  done
fi

if [[ " ${cases[*]} " == *" batch-long-sheet-names "* ]]; then
  small_copies "$work/batch-long-sheet-names" 2000
  for i in 1 2 3 4 5 6 7 8; do
    cp "$work/in/long-sheet-name-40mb.xlsx" "$work/batch-long-sheet-names/long-sheet-name-40mb-$i.xlsx"
  done
  per_workbook_time=1 measure "batch-long-sheet-names" all $(( limit_kib * 8 )) --jobs 8 "$work/batch-long-sheet-names"
fi

if [[ " ${cases[*]} " == *" report-long-rids "* ]]; then
  mkdir -p "$work/report-long-rids"
  for i in $(seq -w 1 16); do cp "$work/in/external-rid-20mb.xlsx" "$work/report-long-rids/external-rid-$i.xlsx"; done
  # The report gives no time per workbook: 60 seconds for each of the sixteen.
  limit_seconds=$(( limit_seconds * 16 )) measure "report-long-rids" all "$limit_kib" --jobs 1 --report \
    "$work/report-long-rids"
fi

# Whatever order hostile workbooks come in, what one freed does not stay
# beside the next one's peak.
if [[ " ${cases[*]} " == *" hostile-order "* ]]; then
  mkdir -p "$work/hostile-order-1" "$work/hostile-order-2"
  cp "$work/in/members-10k-long-names.xlsx" "$work/hostile-order-1/a-members.xlsx"
  cp "$work/in/long-sheet-name-40mb.xlsx" "$work/hostile-order-1/b-sheet-name.xlsx"
  for i in 1 2; do
    cp "$work/in/members-10k-long-names.xlsx" "$work/hostile-order-2/a$i-members.xlsx"
    cp "$work/in/long-sheet-name-40mb.xlsx" "$work/hostile-order-2/b$i-sheet-name.xlsx"
  done
  per_workbook_time=1 measure "hostile-order-jobs-1" all "$limit_kib" --jobs 1 "$work/hostile-order-1"
  per_workbook_time=1 measure "hostile-order-jobs-2" all $(( limit_kib * 2 )) --jobs 2 "$work/hostile-order-2"
fi

# What a run holds for each workbook until its end: the peak of each
# folder against the first's, per workbook more, with a line per workbook
# and with the report.
if [[ " ${cases[*]} " == *" small-per-file "* ]]; then
  read -r -a counts <<<"${TINY_COUNTS:-2000 20000}"
  first_count=${counts[0]}
  for mode in lines report; do
    first_rss=
    bound=512
    mode_arguments=()
    if [ $mode = report ]; then bound=1024; mode_arguments=(--report); fi
    for count in "${counts[@]}"; do
      small_copies "$work/small-$count" "$count"
      per_workbook_time=$([ $mode = lines ] && echo 1 || echo 0) limit_seconds=$(( count / 20 + 60 )) \
        measure "small-$count-$mode" all $(( limit_kib * 2 )) --jobs 2 "${mode_arguments[@]}" "$work/small-$count"
      if [ -z "$first_rss" ]; then first_rss=$rss; continue; fi
      per_file=$(( (rss - first_rss) * 1024 / (count - first_count) ))
      mark=ok
      if [ "$per_file" -gt $bound ]; then mark=OVER; over=1; fi
      printf '%-28s %-9s %5d bytes a file more than %d  %s\n' "small-$count-$mode" all "$per_file" "$first_count" "$mark"
    done
  done
fi
exit $over
