#!/usr/bin/env bash
# Opens the workbooks of two folders in a spreadsheet program, exports every
# sheet of each to CSV and fails unless each workbook of the first folder
# gives the same sheets with the same contents as its namesake in the second.
# READER is libreoffice (headless, one run per folder whatever the number of
# workbooks) or gnumeric (ssconvert, one quick run per workbook).
# Usage: same_csv.sh READER ORIGINALS_DIR COPIES_DIR
set -euo pipefail
reader=$1
originals=$2
copies=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

libreoffice_sheets() {
  local input=$1 out=$2
  # Token 12 = -1 exports every sheet as <book>-<sheet>.csv; 76 = UTF-8.
  soffice "-env:UserInstallation=file://$work/profile" --headless --calc \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
    --outdir "$out" "$input"/*.xlsx >/dev/null 2>&1
}

gnumeric_sheets() {
  local input=$1 out=$2 book
  for book in "$input"/*.xlsx; do
    ssconvert --export-file-per-sheet --export-type=Gnumeric_stf:stf_csv \
      "$book" "$out/$(basename "$book" .xlsx)-%s.csv" >/dev/null 2>&1 || true
  done
}

export_sheets() {
  local input=$1 out=$2 book name
  mkdir -p "$out"
  "${reader}_sheets" "$input" "$out"
  for book in "$input"/*.xlsx; do
    name=$(basename "$book" .xlsx)
    ls "$out/$name"-*.csv >/dev/null 2>&1 || { echo "$reader could not open $book" >&2; return 1; }
  done
}

case $reader in
  libreoffice | gnumeric) ;;
  *) echo "unknown reader: $reader" >&2; exit 2 ;;
esac
export_sheets "$originals" "$work/original"
export_sheets "$copies" "$work/copy"
diff -r "$work/original" "$work/copy"
