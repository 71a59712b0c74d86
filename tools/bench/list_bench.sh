# shellcheck shell=bash
# What the benchmarks of the long list share; sourced by list_scroll_*.sh.
# They run the test build of the application (korvane_desktop_testable)
# under Xvfb on a chosen set of cores, drag workbooks onto it and move the
# list with real X input (xdotool), while the page side, put together from
# list_bench_page.js and the benchmark's own script, records what it sees.
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bench_tests="$bench_dir/../../apps/desktop/tests"
bench_fixtures="$bench_dir/../../core/testing/fixtures"
# The interpreter itself, not a launcher in front of it (such as a version
# manager's shim), which can take seconds to start on a loaded machine.
bench_python=$(python3 -c 'import sys; print(sys.executable)')

# The cores to measure on, in the order they are taken: the last cores of
# the machine first, or CPU_LIST (e.g. "7 6 5 4 3 2 1 0") when set.
read -r -a bench_cpu_order <<< "${CPU_LIST:-$(seq $(($(nproc --all) - 1)) -1 0 | tr '\n' ' ')}"

# The first N of them, comma-separated, for `taskset -c`.
cpus_for() {
  (( $1 <= ${#bench_cpu_order[@]} )) || { echo "only ${#bench_cpu_order[@]} cores to choose from" >&2; return 1; }
  (IFS=,; echo "${bench_cpu_order[*]:0:$1}")
}

# The machine's other cores, those not in the comma-separated CPUS.
other_cpus() {
  local cpu others=()
  for cpu in $(seq 0 $(($(nproc --all) - 1))); do
    [[ ",$1," == *",$cpu,"* ]] || others+=("$cpu")
  done
  (IFS=,; echo "${others[*]}")
}

# COUNT workbooks in WORK/books/a and WORK/books/b, half in each: hard links
# of 12 varied workbooks, 6 KB to about 3 MB (fixtures and
# make_big_workbook.py's), every twelfth one the same file.
make_books() {
  local work=$1 count=$2 name mb
  rm -rf "$work" && mkdir -p "$work/kinds" "$work/books/a" "$work/books/b"
  for name in styled_past_data libreoffice_indented cf_copies libreoffice_pivot external_links pivot_cache \
    libreoffice data_model calc_chain; do
    cp "$bench_fixtures/$name.xlsx" "$work/kinds/"
  done
  for mb in 1 2 3; do python3 "$bench_dir/make_big_workbook.py" "$work/kinds/big-$mb.xlsx" "$mb" empty-strings; done
  python3 - "$work/kinds" "$work/books" "$count" <<'PY'
import os, sys
kinds, books, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
files = sorted(os.listdir(kinds))
for i in range(count):
    folder = "ab"[i * 2 // count]
    os.link(f"{kinds}/{files[i % len(files)]}", f"{books}/{folder}/{folder}-{i:05}.xlsx")
PY
}

# The page's script, WORK/script.js: `const FLOW = FLOW_JSON;`, the shared
# page helpers and the benchmark's own page side, OWN_JS. Also the test
# build's hooks and a quiet, self-contained desktop for it.
prepare_page() {
  local work=$1 flow=$2 own=$3
  { printf 'const FLOW = %s;\n' "$flow"; cat "$bench_dir/list_bench_page.js" "$own"; } > "$work/script.js"
  export KORVANE_TEST_SCRIPT="$work/script.js" KORVANE_TEST_RESULT="$work/result.json" KORVANE_TEST_CONTINUE="$work/continue"
  export KORVANE_TEST_PICK="$work/out"
  export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_BACKEND=x11
}

# Clears what one session leaves behind in WORK, for the next.
fresh_session() {
  local work=$1
  rm -rf "$work/out" "$work/data" "$work/cache" "$work/continue" "$work/result.json"
  mkdir -p "$work/out"
  mkfifo "$work/continue"
}

# Runs FUNCTION ARGS... of SCRIPT (sourced with BENCH_DISPLAY_SIDE=1, so
# that it only defines its functions) in a new Xvfb display, all of it on
# the cores CPUS, with the page's stored data in WORK. The benchmark's own
# side leaves them once the application runs (see start_app): its cores are
# the others, in BENCH_OWN_CPUS. The X server keeps its screen in the file
# WORK/screen/Xvfb_screen0 too, from which screen_shot reads.
in_display() {
  local cpus=$1 work=$2 script=$3
  shift 3
  rm -rf "$work/screen" && mkdir -p "$work/screen"
  BENCH_OWN_CPUS=$(other_cpus "$cpus") XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" BENCH_DISPLAY_SIDE=1 \
    taskset -c "$cpus" xvfb-run -a -s "-screen 0 1280x800x24 -fbdir $work/screen" \
    bash -c 'set -u; . "$0"; "$@"' "$script" "$@"
}

# In the display: what the page last reported, and the time in ms since the epoch.
page_text() { cat "$work/result.json" 2>/dev/null || true; }
stamp() { echo $(($(date +%s%N) / 1000000)); }

# In the display: starts APP, waits until the page is ready, finds the window
# ($window) and drags the folders onto it. The application ends with the
# shell. Once the application runs, this shell, and every program it starts
# from then on (the input, the screenshots, the answers to the page), moves
# to the cores BENCH_OWN_CPUS when there are any: on the measured cores only
# the X server and the application run, as on a machine of that size with its
# user outside it. (The shell's own loops and programs took about a third of
# two measured cores.)
start_app() {
  local app=$1 drag_source=$2
  shift 2
  "$app" & app_pid=$!
  trap "kill $app_pid 2>/dev/null; wait" EXIT
  [[ -z ${BENCH_OWN_CPUS:-} ]] || taskset -cp "$BENCH_OWN_CPUS" $$ > /dev/null
  for _ in $(seq 1 600); do [[ "$(page_text)" == ready ]] && break; sleep 0.1; done
  [[ "$(page_text)" == ready ]] || { echo "the page never got ready"; return 1; }
  window=$(xdotool search --sync --onlyvisible --name "^Korvane$" | head -n 1)
  "$bench_tests/drag_files.sh" "$drag_source" "$work/drag.log" "$@"
}

# In the display: answers each request the page posts ("WHAT {json}") with
# the function `on_WHAT JSON` until the window closes. The page's final
# report is left in result.json.
serve_page() {
  local text what
  while kill -0 "$app_pid" 2>/dev/null; do
    text=$(page_text)
    what=${text%% *}
    if [[ $text == *" {"* ]] && declare -F "on_$what" > /dev/null; then
      : > "$work/result.json"
      "on_$what" "${text#* }"
    fi
    sleep 0.05
  done
}

# In the display: where the list stands on the screen, from the page's
# `listRect()` as JSON: sets list_x, list_y, list_w, list_h and the window's
# win_x, win_y, win_w, win_h. The web view fills the window below its title
# bar.
find_list() {
  local X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  eval "$("$bench_python" - "$1" "$X" "$Y" "$WIDTH" "$HEIGHT" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
if "rect" in r:
    r = r["rect"]
x, y, w, h = map(int, sys.argv[2:6])
vx, vy = x + (w - r["innerWidth"]) // 2, y + h - r["innerHeight"]
print(f"win_x={x} win_y={y} win_w={w} win_h={h}")
print(f"list_x={vx + r['left']} list_y={vy + r['top']} list_w={r['width']} list_h={r['height']}")
PY
)"
}

# In the display: the part GEOMETRY (WxH+X+Y) of the screen into FILE, read
# from the X server's screen file: asking the server for it (`import`)
# grabs the server while it copies, and every 100 ms that held the
# application's drawing back (frame gaps of 0.4-1.4 s, against 0.12-0.24 s
# with no screenshots).
screen_shot() { convert "xwd:$work/screen/Xvfb_screen0" -crop "$1" +repage "$2" 2>/dev/null; }

# In the display: a screenshot of the window into FILE.
window_shot() { screen_shot "${win_w}x${win_h}+${win_x}+${win_y}" "$1"; }

# In the display: screenshots of the window about every 100 ms into DIR, each
# named by the time it was started, until DIR/stop exists (none while
# DIR/pause exists). A screenshot can take longer than 100 ms on a loaded
# machine, so several run at once; at most four.
shoot_until_stopped() {
  local dir=$1
  mkdir -p "$dir"
  while [[ ! -e "$dir/stop" ]]; do
    [[ -e "$dir/pause" ]] && { sleep 0.1; continue; }
    while (( $(jobs -rp | wc -l) >= 4 )); do wait -n; done
    window_shot "$dir/$(stamp).png" &
    sleep 0.1
  done
  wait
}

# Builds the project over and over on the cores CPUS (at most four jobs,
# without the compiler cache), as load beside a measurement; writes the
# loop's process id to PID_FILE: end it with `kill -- -PID`.
start_busy_build() {
  local cpus=$1 dir=$2 pid_file=$3
  local source
  source=$(cd "$bench_dir/../.." && pwd)
  mkdir -p "$dir"
  cmake -S "$source" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_DESKTOP=OFF > "$dir.log" 2>&1
  CCACHE_DISABLE=1 setsid taskset -c "$cpus" bash -c 'while :; do cmake --build "$0" --clean-first --parallel 4; done' \
    "$dir" >> "$dir.log" 2>&1 < /dev/null &
  echo $! > "$pid_file"
}

# A busy loop on each of the cores CPUS, as load on the measured cores
# themselves; writes their group's process id to PID_FILE: end it with
# `kill -- -PID`.
start_spinning() {
  local cpus=$1 pid_file=$2
  setsid bash -c 'for cpu in ${0//,/ }; do taskset -c "$cpu" bash -c "while :; do :; done" & done; wait' "$cpus" \
    > /dev/null 2>&1 < /dev/null &
  echo $! > "$pid_file"
}

# The benchmarks' arguments, APP DRAG_SOURCE [COUNT] [RUNS] [WORK]: sets app,
# drag_source, count (default 10,000), runs (default 3) and work (default
# DEFAULT_WORK).
read_bench_args() {
  local default_work=$1
  shift
  app=$(realpath "$1")
  drag_source=$(realpath "$2")
  count=${3:-10000}
  runs=${4:-3}
  work=${5:-$default_work}
}

# For each N of CORES (default "2 4"): RUNS sessions on N cores, each by
# `one_run CPUS FIGURES NAME`, which appends its figures to FIGURES, then
# `summarize FIGURES`. With BUSY=build the project is built over and over on
# the other cores meanwhile (4 jobs, no compiler cache); with BUSY=spin a
# busy loop runs on each measured core.
run_sessions() {
  local cores cpus figures run
  bench_busy_pid=""
  trap '[[ -z $bench_busy_pid ]] || kill -- "-$bench_busy_pid" 2>/dev/null || true' EXIT
  echo "workbooks: $count, cores on this machine: $(nproc --all), load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
  for cores in ${CORES:-2 4}; do
    cpus=$(cpus_for "$cores")
    echo
    echo "$cores cores (cpus $cpus)"
    case ${BUSY:-} in
      build) start_busy_build "$(other_cpus "$cpus")" "$work.busy-build" "$work.busy.pid"
        echo "building the project on cpus $(other_cpus "$cpus") meanwhile" ;;
      spin) start_spinning "$cpus" "$work.busy.pid"
        echo "a busy loop on each of cpus $cpus meanwhile" ;;
    esac
    [[ -z ${BUSY:-} ]] || bench_busy_pid=$(cat "$work.busy.pid")
    figures="$work/figures-$cores.jsonl"
    : > "$figures"
    for run in $(seq 1 "$runs"); do
      echo "run $run (load $(cut -d' ' -f1 /proc/loadavg))"
      one_run "$cpus" "$figures" "$cores-$run" || { echo "run $run failed"; return 1; }
    done
    [[ -z $bench_busy_pid ]] || kill -- "-$bench_busy_pid" 2>/dev/null || true
    bench_busy_pid=""
    summarize "$figures"
  done
}
