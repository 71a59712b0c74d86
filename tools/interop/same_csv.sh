#!/usr/bin/env bash
# Opens two workbooks in LibreOffice (headless), exports every sheet of each
# to CSV and fails unless both give the same sheets with the same contents.
# Usage: same_csv.sh ORIGINAL COPY
set -euo pipefail
original=$1
copy=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export_sheets() {
  local input=$1 out=$2
  mkdir -p "$out"
  cp "$input" "$out/book.xlsx"
  # Token 12 = -1 exports every sheet as book-<sheet>.csv; 76 = UTF-8.
  soffice "-env:UserInstallation=file://$work/profile" --headless --calc \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
    --outdir "$out" "$out/book.xlsx" >/dev/null 2>&1
  rm "$out/book.xlsx"
  ls "$out"/*.csv >/dev/null 2>&1 || { echo "LibreOffice could not open $input" >&2; return 1; }
}

export_sheets "$original" "$work/original"
export_sheets "$copy" "$work/copy"
diff -r "$work/original" "$work/copy"
