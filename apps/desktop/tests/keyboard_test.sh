#!/usr/bin/env bash
# A keyboard user's whole job in the real window (the test build, under
# Xvfb), with real X key presses (xdotool key), the real choosers and no
# pointer at all:
#  - Tab goes round the empty window and wraps at either end; Enter on
#    the Light theme button chooses it, and the ring of the button before
#    it is drawn whole;
#  - Enter on Add opens the chooser; Escape closes it, and Tab goes on from
#    Add; opened again, Ctrl+L, the folder's path and Alt+A add a folder of
#    COUNT workbooks; once it has closed, Tab goes on from Add;
#  - Enter on Choose… and the same keys with Alt+S choose the destination;
#  - Enter on Shrink starts the run and hands the focus to Stop; Enter on
#    Stop stops it; Tab reaches Show copies and Enter presses it.
# At every step it checks where the focus is and that its ring is drawn
# whole: on a screenshot, each side of the ring shows the ring's colour
# along its straight part. The page side is keyboard_test.js; screenshots
# go to WORK/shots, the figures to WORK/figures.json.
#   keyboard_test.sh APP FIXTURES COUNT WORK
set -euo pipefail
app=$1 fixtures=$2 count=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work" && mkdir -p "$work/books" "$work/out" "$work/shots"
python3 - "${WORKBOOK:-$fixtures/empty_strings.xlsx}" "$work/books" "$count" <<'PY'
import shutil, sys
fixture, books, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
for i in range(count):
    shutil.copyfile(fixture, f"{books}/book-{i:05}.xlsx")
PY
cp "$here/keyboard_test.js" "$work/script.js"
mkfifo "$work/continue"

cat > "$work/driver.py" <<'PY'
import json, os, re, subprocess, sys, time

app, work, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
books, out = f"{work}/books", f"{work}/out"
result_path, pipe = f"{work}/result.json", f"{work}/continue"
failures = []
shots = 0
window = {}


def run(*args, timeout=60):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=timeout).stdout


def read_result():
    try:
        return json.loads(open(result_path, encoding="utf-8").read())
    except (FileNotFoundError, ValueError):
        return None


# What the page says once it has drawn everything the keys so far changed.
def state():
    open(result_path, "w").close()
    with open(pipe, "w") as continued:
        continued.write("go\n")
    end = time.time() + 30
    while time.time() < end:
        seen = read_result()
        if seen is not None:
            return seen
        time.sleep(0.05)
    raise SystemExit("FAIL  the page did not answer")


def key(*keys):
    run("xdotool", "key", "--delay", "60", *keys)
    time.sleep(0.25)


def until(what, holds, seconds):
    end = time.time() + seconds
    while True:
        seen = state()
        if holds(seen):
            return seen
        if time.time() > end:
            raise SystemExit(f"FAIL  timed out waiting for {what}: {seen}")
        time.sleep(0.2)


def pixels(shot, x, y, width, height):
    text = run("convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "txt:-")
    found = {}
    for line in text.splitlines()[1:]:
        match = re.match(r"(\d+),(\d+):\s*\((\d+),(\d+),(\d+)", line)
        if match:
            found[(int(match[1]), int(match[2]))] = tuple(int(v) for v in match.groups()[2:])
    return found


# The share of each side of the ring, along its straight part, that shows
# the ring's colour (any pixel across the ring's width, give or take one for
# rounding).
def ring_sides(seen, shot):
    left0 = window["X"] + (window["WIDTH"] - seen["innerWidth"]) // 2
    top0 = window["Y"] + window["HEIGHT"] - seen["innerHeight"]
    box = {side: round(value) for side, value in seen["outer"].items()}
    width, corner = round(seen["width"]), round(seen["corner"])
    colour = seen["colour"]
    near = lambda pixel: all(abs(a - b) <= 48 for a, b in zip(pixel, colour))

    def share(x, y, span_x, span_y, along_x):
        found = pixels(shot, left0 + x, top0 + y, span_x, span_y)
        places = {}
        for (px, py), pixel in found.items():
            place = px if along_x else py
            places[place] = places.get(place, False) or near(pixel)
        return sum(places.values()) / max(1, len(places))

    across = width + 2
    long_x = box["right"] - box["left"] - 2 * corner
    long_y = box["bottom"] - box["top"] - 2 * corner
    return {
        "top": share(box["left"] + corner, box["top"] - 1, long_x, across, True),
        "bottom": share(box["left"] + corner, box["bottom"] - width - 1, long_x, across, True),
        "left": share(box["left"] - 1, box["top"] + corner, across, long_y, False),
        "right": share(box["right"] - width - 1, box["top"] + corner, across, long_y, False),
    }


def expect(step, seen, focus, **fields):
    global shots
    problems = []
    if seen.get("focus") != focus:
        problems.append(f"the focus is on {seen.get('focus')}, not {focus}")
    elif not seen.get("ring"):
        problems.append("the focused control is not :focus-visible")
    else:
        shots += 1
        shot = f"{work}/shots/{shots:02}-{focus}.png"
        # The window shows a frame a moment after the page has drawn it,
        # later on a busy machine.
        for _ in range(10):
            run("import", "-window", "root", shot)
            sides = ring_sides(seen, shot)
            if min(sides.values()) >= 0.9:
                break
            time.sleep(0.2)
        else:
            problems.append(f"its ring is not drawn whole ({shot}): " + ", ".join(f"{k} {v:.2f}" for k, v in sides.items()))
    for name, wanted in fields.items():
        if seen.get(name) != wanted:
            problems.append(f"{name} is {seen.get(name)!r}, not {wanted!r}")
    print(("ok    " if not problems else "FAIL  ") + step + ("" if not problems else ": " + "; ".join(problems)), flush=True)
    if problems:
        failures.append(step)


def chooser(title, path, accept):
    run("xdotool", "search", "--sync", "--onlyvisible", "--name", title, timeout=30)
    time.sleep(0.5)
    key("ctrl+l")
    run("xdotool", "type", "--delay", "20", path)
    time.sleep(0.3)
    key(accept)


application = subprocess.Popen([app], stderr=open(f"{work}/app.log", "w"))
try:
    end = time.time() + 60
    while (read_result() or {}).get("ready") is not True:
        if time.time() > end or application.poll() is not None:
            raise SystemExit("FAIL  the page never got ready")
        time.sleep(0.1)
    window_id = run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Korvane$", timeout=30).split()[0]
    window = {k: int(v) for k, v in (line.split("=") for line in run("xdotool", "getwindowgeometry", "--shell", window_id).split())}

    for stop in ["add", "system", "light"]:
        key("Tab")
        expect(f"Tab round the empty window: {stop}", state(), stop)
    # The ring of the button before the chosen one is drawn over it.
    key("Return")
    key("shift+Tab")
    expect("Shift+Tab to the button before the chosen theme", state(), "system")
    for stop in ["light", "dark", "add-big", "choose-out", "add"]:
        key("Tab")
        expect(f"Tab round the empty window: {stop}", state(), stop)
    key("shift+Tab")
    expect("Shift+Tab from the first control wraps to the last", state(), "choose-out")
    key("Tab")
    expect("Tab from the last control wraps to the first", state(), "add")

    # A chooser closed with Escape gives the focus back as one that chose.
    key("Return")
    run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Choose workbooks", timeout=30)
    time.sleep(0.5)
    key("Escape")
    expect("the chooser cancelled: the focus is back on Add", state(), "add")
    key("Tab")
    expect("Tab on after the cancelled chooser", state(), "system")
    key("shift+Tab")
    expect("Shift+Tab back to Add", state(), "add")

    key("Return")
    chooser("^Choose workbooks", books, "alt+a")
    seen = until("the queued rows", lambda s: s["kpi"].startswith(f"{count} workbooks"), 600)
    expect("the chooser closed: the focus is back on Add", seen, "add")
    for stop in ["clear", "system", "light", "dark", "rows", "choose-out"]:
        key("Tab")
        expect(f"Tab on after the chooser: {stop}", state(), stop)

    key("Return")
    chooser("^Choose the destination folder", out, "alt+s")
    seen = until("the destination", lambda s: s["dest"] == out, 60)
    expect("the folder chooser closed: the focus is back on Choose…", seen, "choose-out")
    key("Tab")
    expect("Tab to Shrink", state(), "run")

    key("Return")
    expect("Enter on Shrink hands the focus to Stop", state(), "stop", stop="Stop")
    until("a written workbook", lambda s: re.match(r"^[1-9]\d* of \d+ written", s["kpi"]), 600)
    key("Return")
    expect("Enter on Stop: the focus goes on to Add", state(), "add")
    seen = until("the stopped run", lambda s: s["kpi"].startswith("saved "), 600)
    expect("the stopped run has ended", seen, "add", stop=None)
    written = int(re.search(r"· (\d+) written", seen["kpi"])[1])
    copies = sum(1 for name in os.listdir(out) if not name.startswith("."))
    if copies != written or written == 0:
        failures.append("copies")
        print(f"FAIL  {copies} copies on disk, {written} written: {seen['kpi']}")
    key("Tab")
    expect("Tab to Clear", state(), "clear")
    key("Tab")
    expect("Tab to Show copies", state(), "open-out")
    key("Return")
    seen = state()
    expect("Enter on Show copies presses it", seen, "open-out", copiesShown=1)
    figures = {"count": count, "written": written, "stopped_shown_after_stop_key_ms": seen["stoppedShownMs"],
               "summary": seen["kpi"], "screenshots": shots}
    json.dump(figures, open(f"{work}/figures.json", "w"))
    print(json.dumps(figures))
finally:
    application.terminate()
    try:
        application.wait(timeout=15)
    except subprocess.TimeoutExpired:
        application.kill()
sys.exit(1 if failures else 0)
PY

export KORVANE_TEST_SCRIPT="$work/script.js" KORVANE_TEST_RESULT="$work/result.json" KORVANE_TEST_CONTINUE="$work/continue"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_BACKEND=x11
unset KORVANE_TEST_PICK
xvfb-run -a -s "-screen 0 1280x800x24" python3 "$work/driver.py" "$app" "$work" "$count"
