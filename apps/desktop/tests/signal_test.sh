#!/usr/bin/env bash
# SIGTERM, SIGINT, SIGHUP and SIGUSR1 end the real application (the test
# build, under Xvfb) as closing its window does: a run in progress is stopped, its
# unpublished copies are removed, every published copy is whole, and the
# process exits with 128 + the signal's number.
#   signal_test.sh APP BENCH_TOOLS WORK
set -euo pipefail
app=$1 tools=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work" && mkdir -p "$work/many"
# Workbooks big enough that a run lasts a few seconds.
python3 "$tools/make_big_workbook.py" "$work/big.xlsx" 8 >/dev/null
for i in $(seq 1 24); do cp "$work/big.xlsx" "$work/many/Book $i.xlsx"; done

export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
failed=0
# Starts the application with the signals in $1 (comma-separated, or -)
# ignored and the others of SIGTERM, SIGINT, SIGHUP and SIGUSR1 at their default,
# whatever this shell was started with; writes its process id to $2 and how
# it ended to $3 ("exit N" or "killed by signal N").
launch='import os, signal, sys
ignored, pid_file, status_file, argv = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
pid = os.fork()
if pid == 0:
    for name in ("SIGTERM", "SIGINT", "SIGHUP", "SIGUSR1"):
        signal.signal(getattr(signal, name), signal.SIG_IGN if name[3:] in ignored.split(",") else signal.SIG_DFL)
    os.execv(argv[0], argv)
open(pid_file, "w").write(str(pid))
status = os.waitpid(pid, 0)[1]
ended = f"exit {os.WEXITSTATUS(status)}" if os.WIFEXITED(status) else f"killed by signal {os.WTERMSIG(status)}"
open(status_file, "w").write(ended)'
# the signals sent (0.5 s apart), when the first is sent, the exit status
# expected, the signals the process starts with ignored
while read -r signals when status ignored <&3; do
  case_dir="$work/${signals//,/-}-$when"
  mkdir -p "$case_dir"
  printf 'const TEST = {many: "%s", out: "%s", when: "%s"};\n' "$work/many" "$case_dir/out" "$when" > "$case_dir/script.js"
  cat "$here/signal_test.js" >> "$case_dir/script.js"
  ended=$(KORVANE_TEST_SCRIPT="$case_dir/script.js" KORVANE_TEST_RESULT="$case_dir/result" \
    xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    python3 -c "$5" "$4" "$2/pid" "$2/status" "$1" 2>"$2/stderr" </dev/null & launcher=$!
    for _ in $(seq 1 1200); do [[ -s "$2/result" ]] && break; sleep 0.05; done
    app=$(cat "$2/pid")
    for signal in ${3//,/ }; do kill -"$signal" "$app"; sleep 0.5; done
    for _ in $(seq 1 300); do kill -0 $launcher 2>/dev/null || break; sleep 0.05; done
    if kill -0 $launcher 2>/dev/null; then kill -9 "$app"; wait $launcher; echo "still running"; exit 0; fi
    wait $launcher
    cat "$2/status"
  ' _ "$app" "$case_dir" "$signals" "$ignored" "$launch")
  python3 - "$case_dir" "$when" "$status" "$ended" <<'PY' || failed=1
import os, sys, zipfile
case_dir, when, status, ended = sys.argv[1:]
name = os.path.basename(case_dir)
problems = []
told = open(os.path.join(case_dir, "result")).read() if os.path.exists(os.path.join(case_dir, "result")) else ""
if told != "ready":
    problems.append(f"the page said {told!r} instead of ready")
if ended != f"exit {status}":
    problems.append(f"{ended} instead of exit {status}")
out = os.path.join(case_dir, "out")
names = sorted(os.listdir(out)) if os.path.isdir(out) else []
left = [n for n in names if n.startswith(".tmp")]
if left:
    problems.append(f"candidates left: {left}")
broken = []
for n in names:
    if n in left:
        continue
    try:
        with zipfile.ZipFile(os.path.join(out, n)) as archive:
            if archive.testzip() is not None:
                broken.append(n)
    except zipfile.BadZipFile:
        broken.append(n)
if broken:
    problems.append(f"published copies that are not whole: {broken}")
if when != "idle" and len(names) >= 24:
    problems.append("the run was not cut short")
print(("FAIL  " if problems else "ok    ") + f"{name}: {ended}, {len(names) - len(left)} of 24 published"
      + "".join("; " + p for p in problems))
sys.exit(1 if problems else 0)
PY
done 3<<'CASES'
TERM done 143 -
INT step 130 -
HUP step 129 -
HUP idle 129 -
HUP,TERM idle 143 HUP
USR1 step 138 -
CASES
exit $failed
