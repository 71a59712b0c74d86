"""Where the longest gaps between the page's painted frames went: what ran on
the measured cores meanwhile, from a system-wide `perf record -a -C CPUS -k
realtime -F 1000` of them (list_scroll_moves.sh takes it with PERF=1).

  list_frame_gaps.py RESULT_JSON PERF_DATA [GAPS]

RESULT_JSON is the page's report of list_scroll_moves.sh or
list_scroll_lag.sh (gaps are taken within each burst). For each of the GAPS
longest gaps (default 5), how late the page's 100 ms timer fired in it,
and the samples in it (a sample is about a
millisecond of one core): idle; the application's own processes (its window
process and the web view's processes), split into software drawing (pixman,
Mesa's llvmpipe, Skia's rasterising threads: what a GPU would take over) and
the rest by thread; the X server; and other programs.
"""
import collections
import json
import re
import subprocess
import sys

SAMPLE = re.compile(r"^\s*(?P<comm>.+?)\s+(?P<pid>-?\d+)/(?P<tid>-?\d+)\s+\[\d+\]\s+(?P<time>\d+\.\d+):"
                    r".*?\((?P<dso>[^)]*)\)\s*$")
OWN = ("korvane_desktop", "WebKitWebProces", "WebKitNetworkPr")
DRAWING_LIBRARIES = ("pixman", "gallium", "swrast", "llvmpipe", "libGL", "libEGL", "libgsk")
DRAWING_THREADS = ("llvmpipe", "SkiaGPUWorker", "SkiaCPUWorker", "eadedCompositor")


def recordings(seen):
    """(frame times, timer firings) of each burst, or of the whole session."""
    for run in seen["bursts"] if "bursts" in seen else [seen]:
        yield sorted(frame[0] for frame in run["frames"]), run["firings"]


def gap_windows(seen):
    """(length, start, end, the timer's worst lateness in it) of every gap
    between two frames within a burst or session."""
    gaps = []
    for times, firings in recordings(seen):
        for a, b in zip(times, times[1:]):
            late = max((fired - due for due, fired in firings if a <= fired <= b), default=0)
            gaps.append((b - a, a, b, late))
    return sorted(gaps, reverse=True)


def samples(perf_data, start_ms, end_ms):
    window = f"{start_ms / 1000:.6f},{end_ms / 1000:.6f}"
    text = subprocess.run(["perf", "script", "-i", perf_data, "--time", window, "-F", "comm,pid,tid,cpu,time,ip,dso",
                           "-G"], capture_output=True, text=True).stdout
    for line in text.splitlines():
        match = SAMPLE.match(line)
        if match:
            yield match["comm"], int(match["pid"]), int(match["tid"]), match["dso"].rsplit("/", 1)[-1]


def where(comm, pid, tid, dso, own_pids):
    if comm.startswith("swapper"):
        return "idle"
    if comm.startswith("Xvfb"):
        return "X server"
    if pid not in own_pids:
        return "other programs"
    if comm.startswith(DRAWING_THREADS) or any(name in dso for name in DRAWING_LIBRARIES):
        return "app: software drawing"
    if comm.startswith("korvane") and tid != pid:
        return "app: window process, other threads"
    return f"app: {comm}"


def main(result_json, perf_data, count=5):
    seen = json.load(open(result_json))
    for length, start, end, late in gap_windows(seen)[:count]:
        taken = list(samples(perf_data, start, end))
        own_pids = {pid for comm, pid, tid, _ in taken if comm.startswith(OWN) and pid == tid}
        shares = collections.Counter(where(*sample, own_pids) for sample in taken)
        print(f"gap of {length:.0f} ms at {start:.0f}, timer at most {late:.0f} ms late: {len(taken)} samples: "
              + ", ".join(f"{what} {n}" for what, n in shares.most_common(8)))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 5)
