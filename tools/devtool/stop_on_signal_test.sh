#!/usr/bin/env bash
# Ctrl-C (or SIGTERM) during `korvane-devtool shrink`: the run ends as
# stopped, every queued workbook still gets its line, those not started say
# so, no candidate file is left behind, and the exit status tells the signal.
# Usage: stop_on_signal_test.sh DEVTOOL WORKBOOK INT|TERM
set -euo pipefail
devtool=$1
workbook=$2
signal=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; cat "$work/lines" >&2; exit 1; }

count=100
mkdir "$work/in"
python3 -c 'import shutil, sys
for i in range(1, int(sys.argv[3]) + 1): shutil.copyfile(sys.argv[1], f"{sys.argv[2]}/book{i}.xlsx")' \
  "$workbook" "$work/in" "$count"
"$devtool" shrink --dest "$work/out" --jobs 1 "$work/in" > "$work/lines" &
pid=$!
for _ in $(seq 1 600); do
  [[ -s "$work/lines" ]] && break
  sleep 0.05
done
kill -"$signal" "$pid"
status=0
wait "$pid" || status=$?

case $signal in INT) expected=130 ;; TERM) expected=143 ;; esac
[[ $status -eq $expected ]] || fail "exit status $status, expected $expected"
[[ $(wc -l < "$work/lines") -eq $count ]] || fail "not every workbook was reported"
grep -q '"error":"not started: the run was stopped","step_reason":"stopped"' "$work/lines" ||
  fail "no workbook was reported as not started"
if [[ -d "$work/out" ]] && find "$work/out" -name '.tmp*' | grep -q .; then
  fail "a candidate was left behind: $(ls -A "$work/out")"
fi
echo "stopped by SIG$signal after $(grep -c '"outcome":"shrunk"' "$work/lines") of $count workbooks"
