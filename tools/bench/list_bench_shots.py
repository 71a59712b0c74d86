"""What the list benchmarks read off screenshots (ImageMagick's `convert`).

  list_bench_shots.py thumb SHOT X0 Y0
      where the scroll bar's thumb is drawn on SHOT, a strip of the list's
      right edge whose top left corner stands at X0 Y0 on the screen:
      "x top length" in screen coordinates, or nothing
"""
import subprocess
import sys

# A stretch of the list this tall with nothing drawn in it is a gap: rows
# are 32 px and each draws its border and text.
GAP_PX = 40
# The strip at the list's right edge where the web view draws its overlay
# scroll bar over the rows while the list moves: a blank list with the bar
# drawn over it is still blank.
SCROLL_BAR_PX = 14


def rgb_rows(shot, crop=None):
    """The lines of SHOT (cropped to (x, y, w, h) when given), each as RGB bytes."""
    command = ["convert", shot]
    if crop:
        x, y, w, h = crop
        command += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
    else:
        w = int(subprocess.run(["identify", "-format", "%w", shot], capture_output=True, text=True, check=True).stdout)
    raw = subprocess.run(command + ["-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return [raw[y:y + 3 * w] for y in range(0, len(raw), 3 * w)]


def blank_runs(shot, crop):
    """The stretches of the list (crop: x, y, w, h within SHOT) of GAP_PX or
    more in which no line holds anything but the list's background (the
    colour of most pixels), as (top, height). The scroll bar's strip is left
    out."""
    x, y, w, h = crop
    lines = rgb_rows(shot, (x, y, max(1, w - SCROLL_BAR_PX), h))
    counts = {}
    for line in lines[::max(1, len(lines) // 40)]:
        for x in range(0, len(line), 3 * 7):
            counts[line[x:x + 3]] = counts.get(line[x:x + 3], 0) + 1
    background = max(counts, key=counts.get)
    runs, run = [], 0
    for y, line in enumerate(lines + [b""]):
        if line and line == background * (len(line) // 3):
            run += 1
            continue
        if run >= GAP_PX:
            runs.append((y - run, run))
        run = 0
    return runs


def is_blank_view(runs, height):
    """Whether the whole list shows no row: one blank stretch over nearly all of it."""
    return any(run >= 0.9 * height for _, run in runs)


def thumb(shot, x0, y0):
    """The longest upright run of pixels unlike the rest of their column,
    short of the whole height (a focus ring): (x, top, length) on the
    screen, or None. A pixel a few levels off the usual colour is alike:
    the web view paints the track a level lighter in some of its tiles."""
    lines = rgb_rows(shot)
    h, w = len(lines), len(lines[0]) // 3
    best = None
    for x in range(w):
        column = [line[3 * x:3 * x + 3] for line in lines]
        usual = max(set(column), key=column.count)
        run = 0
        for y, pixel in enumerate(column + [usual]):
            if max(abs(a - b) for a, b in zip(pixel, usual)) > 8:
                run += 1
                continue
            if 8 <= run < 0.9 * h and (best is None or run > best[2]):
                best = (x, y - run, run)
            run = 0
    return (x0 + best[0], y0 + best[1], best[2]) if best else None


if __name__ == "__main__":
    if sys.argv[1:2] == ["thumb"]:
        found = thumb(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
        if found:
            print(*found)
    else:
        sys.exit(__doc__)
