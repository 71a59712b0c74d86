#!/usr/bin/env bash
# Shrinks every fixture workbook with every reduction switched on and checks
# that LibreOffice opens each published copy and exports every sheet to the
# same CSV as the original.
# Usage: shrink_fixtures.sh DEVTOOL FIXTURE_DIR
set -euo pipefail
devtool=$1
fixtures=$2
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$devtool" shrink --dest "$out" --reductions all "$fixtures"/*.xlsx > "$out/report.jsonl"
cat "$out/report.jsonl"
if grep -q '"outcome":"failed"' "$out/report.jsonl"; then
  echo "a fixture failed to shrink" >&2
  exit 1
fi
published=0
for copy in "$out"/*.xlsx; do
  [[ -e "$copy" ]] || continue
  "$here/same_csv.sh" "$fixtures/$(basename "$copy")" "$copy"
  echo "same CSV: $(basename "$copy")"
  published=$((published + 1))
done
[[ $published -gt 0 ]] || { echo "no copy was published" >&2; exit 1; }
