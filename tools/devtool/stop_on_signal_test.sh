#!/usr/bin/env bash
# Ctrl-C, SIGTERM, SIGHUP or SIGUSR1 during `korvane-devtool shrink`: the
# run ends as stopped, every queued workbook still gets its line, those not
# started say so, no candidate file is left behind, and the exit status
# tells the signal.
# PIPE: the program reading the lines ends after the first; the run stops
# the same way, before it has done every workbook.
# XFSZ: under a file-size limit that no copy fits, each workbook fails as an
# I/O error, named on stderr, and nothing is left: no candidate, no folder.
# Usage: stop_on_signal_test.sh DEVTOOL WORKBOOK INT|TERM|HUP|USR1|PIPE|XFSZ
set -euo pipefail
devtool=$1
workbook=$2
signal=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; [[ ! -f "$work/lines" ]] || cat "$work/lines" >&2; exit 1; }

count=100
mkdir "$work/in"
python3 -c 'import shutil, sys
for i in range(1, int(sys.argv[3]) + 1): shutil.copyfile(sys.argv[1], f"{sys.argv[2]}/book{i}.xlsx")' \
  "$workbook" "$work/in" "$count"
left_behind() { [[ -d "$work/out" ]] && find "$work/out" -name '.tmp*' | grep -q .; }

if [[ $signal == PIPE ]]; then
  # Ended by the signal itself, the process would leave whatever it was
  # writing: it must stop the run and exit with 128 + 13 of its own accord.
  python3 - "$devtool" "$work" <<'PY' || fail "the run did not stop cleanly"
import subprocess, sys
devtool, work = sys.argv[1:]
run = subprocess.Popen([devtool, "shrink", "--dest", f"{work}/out", "--jobs", "1", f"{work}/in"],
                       stdout=subprocess.PIPE)
run.stdout.readline()
run.stdout.close()
status = run.wait()
print(f"exit status {status}" if status >= 0 else f"killed by signal {-status}", file=sys.stderr)
sys.exit(0 if status == 141 else 1)
PY
  left_behind && fail "a candidate was left behind: $(ls -A "$work/out")"
  published=$(find "$work/out" -name '*.xlsx' | wc -l)
  [[ $published -lt $count ]] || fail "the run went on to the end"
  echo "stopped by SIGPIPE after $published of $count workbooks"
  exit 0
fi

if [[ $signal == XFSZ ]]; then
  python3 - "$devtool" "$work" "$count" <<'PY' || fail "the run did not fail each workbook alone"
import resource, subprocess, sys
devtool, work, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))
run = subprocess.run([devtool, "shrink", "--dest", f"{work}/out", "--jobs", "2", f"{work}/in"],
                     capture_output=True, preexec_fn=limit, timeout=300)
told = run.stderr.decode().splitlines()
too_large = [line for line in told if line.startswith(f"{work}/in/book") and "File too large" in line]
print(f"exit status {run.returncode}, {len(too_large)} of {count} workbooks named", file=sys.stderr)
sys.exit(0 if run.returncode == 1 and len(too_large) == count == len(told) else 1)
PY
  [[ ! -e "$work/out" ]] || fail "the run left $(find "$work/out")"
  exit 0
fi

"$devtool" shrink --dest "$work/out" --jobs 1 "$work/in" > "$work/lines" &
pid=$!
for _ in $(seq 1 600); do
  [[ -s "$work/lines" ]] && break
  sleep 0.05
done
kill -"$signal" "$pid"
status=0
wait "$pid" || status=$?

case $signal in INT) expected=130 ;; TERM) expected=143 ;; HUP) expected=129 ;; USR1) expected=138 ;; esac
[[ $status -eq $expected ]] || fail "exit status $status, expected $expected"
[[ $(wc -l < "$work/lines") -eq $count ]] || fail "not every workbook was reported"
grep -q '"error":"not started: the run was stopped","step_reason":"stopped"' "$work/lines" ||
  fail "no workbook was reported as not started"
left_behind && fail "a candidate was left behind: $(ls -A "$work/out")"
echo "stopped by SIG$signal after $(grep -c '"outcome":"shrunk"' "$work/lines") of $count workbooks"
