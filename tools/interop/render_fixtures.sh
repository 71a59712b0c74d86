#!/usr/bin/env bash
# Shrinks every fixture workbook under each reduction that changes nothing
# visible, and checks that READER (libreoffice, the default, or gnumeric)
# prints every copy as it prints the original, pixel for pixel
# (same_pages.py; the copy may only lack pages that are blank in the
# original). Every copy is published, however small its saving, so that
# every fixture is printed under every reduction.
# Usage: render_fixtures.sh DEVTOOL FIXTURE_DIR [READER]
set -euo pipefail
devtool=$1
fixtures=$2
reader=${3:-libreoffice}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

reductions=(used-range conditional-formats empty-strings)
for reduction in "${reductions[@]}"; do
  mkdir "$out/$reduction"
  "$devtool" shrink --dest "$out/$reduction" --reductions "$reduction" --min-saving 0 "$fixtures"/*.xlsx \
    > "$out/$reduction.jsonl"
  if grep -q '"outcome":"failed"' "$out/$reduction.jsonl"; then
    cat "$out/$reduction.jsonl"
    echo "a fixture failed to shrink under $reduction" >&2
    exit 1
  fi
done
"$here/same_pages.py" --reader "$reader" "$fixtures" "${reductions[@]/#/$out/}"
