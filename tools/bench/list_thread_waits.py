"""What each thread waited for in the longest gaps between the page's painted
frames, from the scheduler's trace of the measured cores that
list_scroll_moves.sh takes with PERF=sched.

  list_thread_waits.py RESULT_JSON PERF_DATA OFFSET_FILE [GAPS]

For each of the GAPS longest gaps (default 3), per thread: how long it ran,
how long it slept (and its longest sleep), how long it stood ready before a
core took it (its longest such wait), and which threads woke it most. A
frame-path thread that slept through most of a gap while the cores stood
idle waited on another thread; one that stood ready waited for a core.
"""
import collections
import json
import re
import subprocess
import sys

LINE = re.compile(r"^\s*(.+?)\s+(\d+)\s+\[(\d+)\]\s+([\d.]+):\s+(\S+):\s+(.*)$")
SWITCH = re.compile(r"prev_comm=(.+?) prev_pid=(\d+) .*prev_state=(\S+) ==> next_comm=(.+?) next_pid=(\d+)")
WAKEUP = re.compile(r"comm=(.+?) pid=(\d+)")


def events(perf_data, offset_ms):
    """(ms since the epoch, waker or running thread, cpu, kind, details)."""
    text = subprocess.run(["perf", "script", "-i", perf_data, "-F", "comm,tid,cpu,time,event,trace"],
                          capture_output=True, text=True, errors="replace", check=True).stdout
    for line in text.splitlines():
        match = LINE.match(line)
        if match:
            comm, tid, cpu, seconds, kind, details = match.groups()
            yield float(seconds) * 1000 + offset_ms, f"{comm}/{tid}", int(cpu), kind, details


def in_gap(trace, start, end):
    ran, slept, longest_sleep, ready, longest_ready = (collections.Counter() for _ in range(5))
    wakers = collections.defaultdict(collections.Counter)
    names, on_cpu, asleep_since, woken_at = {}, {}, {}, {}
    for t, current, cpu, kind, details in trace:
        if t < start or t > end:
            continue
        if kind.startswith("sched:sched_wakeup"):
            match = WAKEUP.search(details)
            if not match:
                continue
            name, tid = match.groups()
            names[tid] = name
            woken_at[tid] = t
            wakers[tid][current] += 1
            if tid in asleep_since:
                gap = t - asleep_since.pop(tid)
                slept[tid] += gap
                longest_sleep[tid] = max(longest_sleep[tid], gap)
            continue
        match = SWITCH.search(details)
        if not match:
            continue
        prev_name, prev, state, next_name, nxt = match.groups()
        names[prev], names[nxt] = prev_name, next_name
        if cpu in on_cpu:
            tid, since = on_cpu[cpu]
            ran[tid] += t - since
        on_cpu[cpu] = (nxt, t)
        if state.startswith(("S", "D")):
            asleep_since[prev] = t
        if nxt in woken_at:
            wait = t - woken_at.pop(nxt)
            ready[nxt] += wait
            longest_ready[nxt] = max(longest_ready[nxt], wait)
    for tid, since in asleep_since.items():
        slept[tid] += end - since
        longest_sleep[tid] = max(longest_sleep[tid], end - since)
    return names, ran, slept, longest_sleep, ready, longest_ready, wakers


def main():
    result, perf_data, offset_file = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    frames = [t for t, _ in json.load(open(result))["frames"]]
    gaps = sorted(((b - a, a, b) for a, b in zip(frames, frames[1:])), reverse=True)[:count]
    trace = list(events(perf_data, float(open(offset_file).read())))
    for length, start, end in gaps:
        names, ran, slept, longest_sleep, ready, longest_ready, wakers = in_gap(trace, start, end)
        print(f"gap of {length:.0f} ms; idle {ran['0']:.0f} ms of {2 * length:.0f} ms on two cores")
        for tid in sorted((t for t in names if t != "0"), key=lambda t: -(ran[t] + slept[t]))[:12]:
            woke = ", ".join(f"{who} x{n}" for who, n in wakers[tid].most_common(2))
            print(f"  {names[tid]}/{tid}: ran {ran[tid]:.0f} ms, slept {slept[tid]:.0f} ms "
                  f"(longest {longest_sleep[tid]:.0f}), ready {ready[tid]:.1f} ms (longest "
                  f"{longest_ready[tid]:.1f}); woken by {woke or 'nothing'}")


if __name__ == "__main__":
    main()
