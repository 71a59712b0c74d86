#!/usr/bin/env bash
# Prints the peak resident memory of `korvane-devtool shrink --jobs 1`, under
# "all" and under "lossless", for each workbook that make_held_parts_workbooks.py
# writes (large drawings, tables and workbook parts, long tag lists) and for
# the crafted worksheets of make_crafted_workbooks.py and a large worksheet
# of SHEET_MB megabytes whose empty strings go (make_big_workbook.py), with
# how each ended (shrunk, unchanged or the failure's text). One workbook must
# stay within LIMIT_MIB (128 by default), since the batch runs one workbook
# per core. Exits 1 when one does not.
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
      anchor-2m-tags shapes-2m-tags dead-names-600k names-100k-600b)
crafted=(cf-blocks cf-pasted cf-merge-run cf-minimal cols-far-apart cols-full-width cells-without-r blank-styles-wide
         deep-nesting long-text long-attribute)
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=("${held[@]}" "${crafted[@]}" big-worksheet)
for name in "${cases[@]}"; do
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
for name in "${cases[@]}"; do
  for reductions in all lossless; do
    out="$work/out-$name-$reductions"
    rm -rf "$out"
    /usr/bin/time -f '%M' -o "$work/rss" "$devtool" shrink --dest "$out" --reductions "$reductions" --jobs 1 \
      "$work/in/$name.xlsx" >"$work/line" 2>/dev/null || true
    rss=$(cat "$work/rss" | tail -1)
    outcome=$(python3 -c 'import json, sys
r = json.loads(open(sys.argv[1]).read().splitlines()[-1])
print(r["outcome"], r.get("error") or r.get("reason") or "", r["before_bytes"], "->", r["after_bytes"])' \
      "$work/line" 2>/dev/null || head -c 200 "$work/line")
    mark=ok
    if [ "$rss" -gt "$limit_kib" ]; then mark=OVER; over=1; fi
    printf '%-22s %-9s peak %7.1f MiB  %-4s %s\n' "$name" "$reductions" "$(echo "$rss / 1024" | bc -l)" "$mark" \
      "$(echo "$outcome" | head -c 140)"
  done
done
exit $over
