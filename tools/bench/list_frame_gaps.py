"""Where the longest gaps between the page's painted frames went: what ran on
the measured cores meanwhile, from a system-wide `perf record` of them
taken with wall-clock times (list_scroll_moves.sh with PERF=1 takes it).

  list_frame_gaps.py RESULT_JSON PERF_DATA [GAPS]

For each of the GAPS longest gaps (default 5) between two frames the page
noted, the CPU time in it by thread, and by library within the threads of
the web process and of the application, from the samples (`perf record -F
1000`: a sample is about a millisecond of one core's time).
"""
import collections
import json
import re
import subprocess
import sys

SAMPLE = re.compile(r"^\s*(?P<comm>.+?)\s+(?P<tid>\d+)\s+\[(?P<cpu>\d+)\]\s+(?P<time>\d+\.\d+):\s+"
                    r"(?:\d+\s+)?(?:\S+:\s+)?[0-9a-f]+\s+(?P<sym>.*?)\s+\((?P<dso>[^)]*)\)\s*$")


def samples(perf_data):
    text = subprocess.run(["perf", "script", "-i", perf_data, "-F", "comm,tid,cpu,time,ip,sym,dso", "-G"],
                          capture_output=True, text=True, check=True).stdout
    for line in text.splitlines():
        match = SAMPLE.match(line)
        if match:
            yield (float(match["time"]) * 1000, match["comm"], int(match["tid"]),
                   match["dso"].rsplit("/", 1)[-1], match["sym"])


def frame_times(seen):
    frames = seen.get("frames") or [frame for burst in seen.get("bursts", []) for frame in burst["frames"]]
    return sorted(frame[0] if isinstance(frame, list) else frame for frame in frames)


def main(result_json, perf_data, count=5):
    seen = json.load(open(result_json))
    frames = frame_times(seen)
    gaps = sorted(((b - a, a, b) for a, b in zip(frames, frames[1:])), reverse=True)[:count]
    taken = sorted(samples(perf_data))
    if not taken:
        sys.exit("no samples")
    print(f"frames: {len(frames)}; samples: {len(taken)} from {taken[0][0]:.0f} to {taken[-1][0]:.0f} ms")
    for length, start, end in gaps:
        inside = [s for s in taken if start <= s[0] <= end]
        by_thread = collections.Counter(comm for _, comm, _, _, _ in inside)
        print(f"\ngap of {length:.0f} ms at {start:.0f}: {len(inside)} samples")
        for comm, n in by_thread.most_common(12):
            print(f"  {n:5d}  {comm}")
        ours = [s for s in inside if not s[1].startswith(("swapper", "cc1plus", "busy", "as", "cc1"))]
        by_dso = collections.Counter((comm, dso) for _, comm, _, dso, _ in ours)
        print("  by library, in the other threads:")
        for (comm, dso), n in by_dso.most_common(12):
            print(f"  {n:5d}  {comm} / {dso}")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 5)
