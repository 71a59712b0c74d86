#!/usr/bin/env bash
# Shrinks a generated workbook with SIZE_MB megabytes of worksheet XML and,
# in the same run, recompresses the same members with Info-ZIP (unzip, then
# zip -9 -X -D). Prints wall times, their ratio and peak resident memory.
# Usage: shrink_vs_zip.sh DEVTOOL [SIZE_MB]
set -euo pipefail
devtool=$1
size_mb=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

book="$work/in/big.xlsx"
mkdir -p "$work/in" "$work/out" "$work/unzipped"
/usr/bin/python3 "$here/make_big_workbook.py" "$book" "$size_mb"

measure() {  # prints "seconds peak_kib"; the command's output goes to $work/output
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/output"
  cat "$work/time"
}

read -r shrink_s shrink_kib < <(measure "$devtool" shrink --dest "$work/out" --reductions lossless "$book")
cat "$work/output"
read -r unzip_s unzip_kib < <(measure unzip -q "$book" -d "$work/unzipped")
read -r zip_s zip_kib < <(cd "$work/unzipped" && measure zip -q -9 -X -D -r "$work/plain.zip" .)

zip_total=$(awk "BEGIN { print $unzip_s + $zip_s }")
echo "input: $(stat -c %s "$book") bytes, ${size_mb} MB of worksheet XML"
echo "korvane shrink: ${shrink_s}s, peak RSS ${shrink_kib} KiB, output $(stat -c %s "$work/out/big.xlsx" 2>/dev/null || echo none) bytes"
echo "unzip + zip -9: ${zip_total}s (unzip ${unzip_s}s, zip ${zip_s}s), peak RSS ${zip_kib} KiB, output $(stat -c %s "$work/plain.zip") bytes"
echo "wall-time ratio: $(awk "BEGIN { printf \"%.3f\", $shrink_s / $zip_total }")"
