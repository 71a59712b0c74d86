#!/usr/bin/env bash
# Opens the workbooks of two folders in LibreOffice (headless), exports every
# sheet of each to CSV and fails unless each workbook of the first folder
# gives the same sheets with the same contents as its namesake in the second.
# One LibreOffice run per folder, whatever the number of workbooks.
# Usage: same_csv.sh ORIGINALS_DIR COPIES_DIR
set -euo pipefail
originals=$1
copies=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export_sheets() {
  local input=$1 out=$2
  mkdir -p "$out"
  # Token 12 = -1 exports every sheet as <book>-<sheet>.csv; 76 = UTF-8.
  soffice "-env:UserInstallation=file://$work/profile" --headless --calc \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
    --outdir "$out" "$input"/*.xlsx >/dev/null 2>&1
  for book in "$input"/*.xlsx; do
    local name
    name=$(basename "$book" .xlsx)
    ls "$out/$name"-*.csv >/dev/null 2>&1 || { echo "LibreOffice could not open $book" >&2; return 1; }
  done
}

export_sheets "$originals" "$work/original"
export_sheets "$copies" "$work/copy"
diff -r "$work/original" "$work/copy"
