#!/usr/bin/env bash
# The exit status of `korvane-devtool shrink`: 0 when every input was shrunk
# or left unchanged; 1 when one could not be read or its line could not be
# written, each such input named on stderr as "PATH: reason", or when the
# destination cannot be made, which is named; 2 when the arguments do not fit
# the usage, naming a value that does not fit. `read` the same way: 1 when a
# file could not be read or its line could not be written, each named.
# Usage: exit_status_test.sh DEVTOOL WORKBOOK
set -uo pipefail
devtool=$1
workbook=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# Runs the command; its status must be the expected one, and its stderr
# must match the pattern, or be empty for the pattern "-".
expect() {  # name expected-status stderr-pattern command...
  local name=$1 expected=$2 pattern=$3
  shift 3
  rm -rf "$work/out"
  "$@" >"$work/stdout" 2>"$work/stderr"
  local status=$? told=yes
  if [[ $pattern == - ]]; then [[ ! -s $work/stderr ]] || told=no; else grep -qE -- "$pattern" "$work/stderr" || told=no; fi
  if [[ $status -ne $expected || $told == no ]]; then
    echo "$name: status $status (expected $expected), stderr:" >&2
    cat "$work/stderr" >&2
    failed=1
  fi
}

expect "a workbook" 0 - "$devtool" shrink --dest "$work/out" "$workbook"
expect "a missing input" 1 "^$work/missing.xlsx: No such file or directory" \
  "$devtool" shrink --dest "$work/out" "$workbook" "$work/missing.xlsx"
grep -q '"outcome":"shrunk"' "$work/stdout" || { echo "the readable workbook was not shrunk" >&2; failed=1; }
printf 'not a workbook' >"$work/broken.xlsx"
expect "a workbook that fails" 1 "^$work/broken.xlsx: " "$devtool" shrink --dest "$work/out" "$work/broken.xlsx"
expect "the same with --report" 1 - "$devtool" shrink --report --dest "$work/out" "$work/broken.xlsx"
expect "a line that cannot be written" 1 "$workbook: its line could not be written" \
  bash -c '"$0" shrink --dest "$1" "$2" >/dev/full' "$devtool" "$work/out" "$workbook"
expect "a report that cannot be written" 1 "the report could not be written" \
  bash -c '"$0" shrink --report --dest "$1" "$2" >/dev/full' "$devtool" "$work/out" "$workbook"
expect "a report that cannot be written names each failed input" 1 "^$work/broken.xlsx: " \
  bash -c '"$0" shrink --report --dest "$1" "$2" >/dev/full' "$devtool" "$work/out" "$work/broken.xlsx"
expect "no input" 2 '^usage: ' "$devtool" shrink --dest "$work/out"
for value in 4x 2,5 0 -1 " 3" 1025 99999999999; do
  expect "--jobs '$value'" 2 "^korvane-devtool: --jobs takes a whole number from 1 to 1024, not \"$value\"" \
    "$devtool" shrink --dest "$work/out" --jobs "$value" "$workbook"
done
for value in nan inf -5 5% 100.5 1e3 "" 0x10; do
  expect "--min-saving '$value'" 2 "^korvane-devtool: --min-saving takes a number from 0 to 100, not \"$value\"" \
    "$devtool" shrink --dest "$work/out" --min-saving "$value" "$workbook"
done
expect "--jobs and --min-saving in range" 0 - \
  "$devtool" shrink --dest "$work/out" --jobs 1024 --min-saving 100 "$workbook"
expect "a destination that is a file" 1 \
  "^korvane-devtool: I/O error: Not a directory \\(os error 20\\) at path \"$work/broken.xlsx\"$" \
  "$devtool" shrink --dest "$work/broken.xlsx" "$workbook"

expect "read: a workbook" 0 - "$devtool" read "$workbook"
expect "read: a file that cannot be read" 1 "^$work/broken.xlsx: " "$devtool" read "$workbook" "$work/broken.xlsx"
expect "read: a line that cannot be written" 1 "^$workbook: its line could not be written$" \
  bash -c '"$0" read "$1" >/dev/full' "$devtool" "$workbook"
exit $failed
