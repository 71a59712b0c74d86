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
# times LIMIT_MIB. Exits 1 when one does not.
# Usage: [SHEET_MB=200] held_parts_rss.sh DEVTOOL [LIMIT_MIB] [CASE...]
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
      long-name-all-held-parts)
# The hostile workbooks of the batch, beside its 2,000 small ones.
batch_hostile=(workbook-1m-attributes relationship-760k-attributes sheet-tags-2m-pivot styles-1.67m-formats
               long-name-all-held-parts)
crafted=(cf-blocks cf-pasted cf-merge-run cf-minimal cols-far-apart cols-full-width cells-without-r blank-styles-wide
         deep-nesting long-text long-attribute)
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=("${held[@]}" "${crafted[@]}" big-worksheet batch)
wanted=("${cases[@]}")
[[ " ${cases[*]} " != *" batch "* ]] || wanted+=("${batch_hostile[@]}")
for name in "${wanted[@]}"; do
  [ "$name" != batch ] || continue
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
# Runs the tool and prints its line: name, reductions, peak, time, mark, outcome.
measure() {  # name reductions limit_kib input... (the tool's other arguments)
  local name=$1 reductions=$2 limit=$3; shift 3
  local out="$work/out-$name-$reductions"
  rm -rf "$out"
  /usr/bin/time -f '%M %e' -o "$work/rss" "$devtool" shrink --dest "$out" --reductions "$reductions" "$@" \
    >"$work/line" 2>/dev/null || true
  read -r rss seconds < <(tail -1 "$work/rss")
  outcome=$(python3 -c 'import collections, json, sys
lines = [json.loads(line) for line in open(sys.argv[1]).read().splitlines() if line.startswith("{")]
files = [r for r in lines if "outcome" in r]
if len(files) == 1:
    r = files[0]
    print(r["outcome"], r.get("error") or r.get("reason") or "", r["before_bytes"], "->", r["after_bytes"])
else:
    print(", ".join(f"{n} {k}" for k, n in collections.Counter(r["outcome"] for r in files).items()),
          "|", "; ".join(sorted({(r.get("error") or "") for r in files if r.get("error")})))' \
    "$work/line" 2>/dev/null || head -c 200 "$work/line")
  mark=ok
  if [ "$rss" -gt "$limit" ] || (( $(echo "$seconds > $limit_seconds" | bc) )); then mark=OVER; over=1; fi
  rm -rf "$out"
  printf '%-28s %-9s peak %7.1f MiB %6.1f s  %-4s %s\n' "$name" "$reductions" "$(echo "$rss / 1024" | bc -l)" \
    "$seconds" "$mark" "$(echo "$outcome" | head -c 160)"
}

for name in "${cases[@]}"; do
  [ "$name" != batch ] || continue
  for reductions in all lossless; do
    measure "$name" "$reductions" "$limit_kib" --jobs 1 "$work/in/$name.xlsx"
  done
done

if [[ " ${cases[*]} " == *" batch "* ]]; then
  mkdir -p "$work/batch"
  small="$here/../../core/testing/fixtures/xlsxwriter.xlsx"
  for i in $(seq -w 1 2000); do [ -f "$work/batch/small-$i.xlsx" ] || cp "$small" "$work/batch/small-$i.xlsx"; done
  for name in "${batch_hostile[@]}"; do cp "$work/in/$name.xlsx" "$work/batch/$name.xlsx"; done
  for reductions in all lossless; do
    measure "batch-2005" "$reductions" $(( limit_kib * 8 )) --jobs 8 "$work/batch"
  done
fi
exit $over
