#!/usr/bin/env bash
# Shrinks every fixture workbook with every reduction switched on and checks
# that READER (libreoffice or gnumeric, as same_csv.sh takes them) opens
# each published copy and exports every sheet to the same CSV as the
# original.
# Usage: shrink_fixtures.sh DEVTOOL FIXTURE_DIR READER
set -euo pipefail
devtool=$1
fixtures=$2
reader=$3
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/copies" "$out/originals"

"$devtool" shrink --dest "$out/copies" --reductions all "$fixtures"/*.xlsx > "$out/report.jsonl"
cat "$out/report.jsonl"
if grep -q '"outcome":"failed"' "$out/report.jsonl"; then
  echo "a fixture failed to shrink" >&2
  exit 1
fi
published=0
for copy in "$out/copies"/*.xlsx; do
  [[ -e "$copy" ]] || continue
  cp "$fixtures/$(basename "$copy")" "$out/originals/"
  published=$((published + 1))
done
[[ $published -gt 0 ]] || { echo "no copy was published" >&2; exit 1; }
"$here/same_csv.sh" "$reader" "$out/originals" "$out/copies"
echo "same CSV in $reader: $(cd "$out/copies" && echo *.xlsx)"
