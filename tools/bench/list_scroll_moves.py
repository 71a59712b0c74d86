"""The figures of list_scroll_moves.sh.

  list_scroll_moves.py run WORK FIGURES   one session's figures from WORK,
                                          printed and appended to FIGURES
  list_scroll_moves.py summary FIGURES    the medians of the runs, against
                                          the targets
"""
import glob
import json
import os
import statistics
import sys

from list_bench_shots import blank_runs, is_blank_view

AFTER_MS = 1500  # how long after a move it counts at least: until the list has settled
TARGET_GAP_MS = 500
TARGET_STOP_MS = 250


def longest_gap(frames, start, until):
    gaps = [b[0] - a[0] for a, b in zip(frames, frames[1:]) if b[0] >= start and a[0] <= until]
    return max(gaps, default=until - start)


def stop_after_release(frames, start, release, until):
    """How long after the release the list last moved in the move (negative:
    before it), or None when it did not move."""
    changes = [b[0] for a, b in zip(frames, frames[1:]) if a[1] != b[1] and start <= b[0] <= until]
    return changes[-1] - release if changes else None


def shots_between(work, start, until, crop):
    """(blank views, shots with a blank stretch, shots) over the time."""
    blank, gappy, taken = 0, 0, 0
    for shot in sorted(glob.glob(f"{work}/shots/*.png")):
        if not start <= int(os.path.basename(shot)[:-4]) <= until:
            continue
        try:
            runs = blank_runs(shot, crop)
        except Exception:  # a screenshot cut short when the window closed
            continue
        taken += 1
        gappy += bool(runs)
        blank += is_blank_view(runs, crop[3])
    return blank, gappy, taken


def drag_check(work, phase, move, list_h):
    """Whether the thumb followed the pointer and the list the thumb."""
    thumb = dict(line.rstrip("\n").split("=", 1) for line in open(f"{work}/thumb-{phase}.txt"))
    if not thumb["before"] or not thumb["after"]:
        return "thumb not found"
    _, top_before, length_before = map(int, thumb["before"].split())
    _, top_after, length = map(int, thumb["after"].split())
    dy, list_y = int(thumb["dy"]), int(thumb["list_y"])
    moved = (2 * top_after + length - 2 * top_before - length_before) // 2
    shown = move["to"] / max(1, move["max"])
    thumb_at = (top_after - list_y) / max(1, list_h - length)
    if abs(moved - dy) > max(3, abs(dy) // 8):
        return f"thumb moved {moved} px for the pointer's {dy}"
    if (move["to"] - move["from"]) * dy <= 0 or abs(shown - thumb_at) > 0.05:
        return f"list at {shown:.0%}, thumb at {thumb_at:.0%}"
    return f"ok ({moved} px)"


def run_figures(work, figures_path):
    seen = json.load(open(f"{work}/result.json"))
    if "error" in seen:
        sys.exit(f"the page failed: {seen['error']}")
    load = open("/proc/loadavg").read().split()[0]
    frames, firings, keys = seen["frames"], seen["firings"], seen["keys"]
    noted = {}
    for line in open(f"{work}/moves.txt"):
        phase, name, kind, start, end, *crop = line.split()
        noted[phase, name] = (kind, int(start), int(end), tuple(map(int, crop)))
    rows = []
    for move in seen["moves"]:
        kind, start, end, crop = noted[move["phase"], move["name"]]
        until = max(end + AFTER_MS, move["over"])
        blank, gappy, taken = shots_between(work, start, until, crop)
        row = {"what": "move", "phase": move["phase"], "name": move["name"], "kind": kind, "load": load,
               "gap": longest_gap(frames, start, until),
               "late": max((fired - due for due, fired in firings if fired >= start and due <= until), default=0),
               "blank": blank, "gappy": gappy, "shots": taken,
               "rows": f"{move['from'] // 32}->{move['to'] // 32}", "running": move["running"],
               "own_scrolls": sum(1 for t, *_ in seen.get("ownScrolls", []) if start <= t <= until)}
        if kind == "wheel" and "wheels" in seen:
            row["wheels"] = sum(1 for t in seen.get("wheels", []) if start <= t <= until)
        if kind == "key":
            row["stop"] = stop_after_release(frames, start, end, until)
            row["keys_after"] = sum(1 for t, *_ in keys if end < t <= until)
            row["keys"] = sum(1 for t, *_ in keys if start <= t <= until)
            # How long the key's strokes took from the window system to the page.
            waits = [key[0] - key[2] for key in keys if len(key) > 2 and start <= key[0] <= until]
            if waits:
                row["longest_wait"] = max(waits)
        if kind == "drag":
            row["check"] = drag_check(work, move["phase"], move, crop[3])
        rows.append(row)
    shot_crops = {}
    if os.path.exists(f"{work}/clears.txt"):
        shot_crops = dict((name, tuple(map(int, crop))) for name, *crop in
                          (line.split() for line in open(f"{work}/clears.txt")))
    for clear in seen["clears"]:
        covered = [i for i, (_, _, gap) in enumerate(clear["frames"], 1) if gap <= 1]
        first = covered[0] if covered else None
        later = sum(1 for i, (_, _, gap) in enumerate(clear["frames"], 1) if first and i > first and gap > 1)
        runs = blank_runs(f"{work}/clears/{clear['shot']}.png", shot_crops[clear["shot"]])
        rows.append({"what": "clear", "phase": clear["phase"], "name": clear["place"], "load": load,
                     "from": clear["from"], "at": clear["frames"][-1][1] if clear["frames"] else None,
                     "first_covered": first, "later_gaps": later,
                     "worst_gap_px": max((gap for _, _, gap in clear["frames"]), default=None),
                     "shot_blank_px": sum(h for _, h in runs)})
    with open(figures_path, "a") as out:
        for row in rows:
            out.write(json.dumps(row) + "\n")
    for row in rows:
        print("  " + describe(row))


def describe(row):
    if row["what"] == "clear":
        return (f"clear {row['phase']:<9} {row['name']:<7} from row {row['from']:>5} -> row {row['at']}: rows over the "
                f"view from frame {row['first_covered']}, gaps in {row['later_gaps']} later frames "
                f"(worst {row['worst_gap_px']} px), screenshot blank {row['shot_blank_px']} px")
    text = (f"{row['phase']:<4} {row['name']:<8} gap {row['gap']:5.0f} ms, timer late {row['late']:4.0f} ms, "
            f"blank views {row['blank']}/{row['shots']} ({row['gappy']} with a gap), rows {row['rows']}")
    if row["phase"] == "run" and not row["running"]:
        text += " (the run had ended)"
    if row["kind"] == "key":
        stop = "never moved" if row["stop"] is None else f"{row['stop']:.0f} ms"
        text += f", stopped {stop} after release, {row['keys']} presses ({row['keys_after']} after release)"
        if "longest_wait" in row:
            text += f", one waited {row['longest_wait']:.0f} ms"
    if row["kind"] == "wheel" and "wheels" in row:
        text += f", {row['wheels']} wheel clicks got"
    if row["kind"] == "drag":
        text += f", {row['check']}"
    if row.get("own_scrolls"):
        text += f", {row['own_scrolls']} scrolls the web view made"
    return text


def verdict(figure, target):
    return f"{figure:6.0f} ms {'ok' if figure <= target else 'OVER'}"


def summary(figures_path):
    rows = [json.loads(line) for line in open(figures_path)]
    moves = [row for row in rows if row["what"] == "move"]
    print(f"medians of the runs (targets: frame gap {TARGET_GAP_MS} ms, stop after release {TARGET_STOP_MS} ms, "
          "blank views 0 over the flicks of all runs):")
    for key in dict.fromkeys((row["phase"], row["name"]) for row in moves):
        mine = [row for row in moves if (row["phase"], row["name"]) == key]
        text = f"  {key[0]:<4} {key[1]:<8} gap {verdict(statistics.median(r['gap'] for r in mine), TARGET_GAP_MS)}"
        text += f", blank views {sum(r['blank'] for r in mine)}/{sum(r['shots'] for r in mine)}"
        text += f" ({sum(r['gappy'] for r in mine)} with a gap)"
        if mine[0]["kind"] == "key":
            stops = [r["stop"] for r in mine if r["stop"] is not None]
            text += ", stop " + (f"{verdict(statistics.median(stops), TARGET_STOP_MS)} (runs: {', '.join(f'{s:.0f}' for s in stops)})"
                                 if stops else "not seen: the list never moved")
        if mine[0]["kind"] == "drag":
            text += f", {'; '.join(r['check'] for r in mine)}"
        print(text)
    clears = [row for row in rows if row["what"] == "clear"]
    for key in dict.fromkeys((row["phase"], row["name"]) for row in clears):
        mine = [row for row in clears if (row["phase"], row["name"]) == key]
        good = all(r["first_covered"] == 1 and r["later_gaps"] == 0 and r["shot_blank_px"] == 0 for r in mine)
        print(f"  clear {key[0]:<9} {key[1]:<7} rows over the view from frame "
              f"{', '.join(str(r['first_covered']) for r in mine)}; later gaps "
              f"{', '.join(str(r['later_gaps']) for r in mine)}; screenshot blank px "
              f"{', '.join(str(r['shot_blank_px']) for r in mine)}: {'ok' if good else 'FAILS'}")


if __name__ == "__main__":
    if sys.argv[1:2] == ["run"]:
        run_figures(sys.argv[2], sys.argv[3])
    elif sys.argv[1:2] == ["summary"]:
        summary(sys.argv[2])
    else:
        sys.exit(__doc__)
