#!/usr/bin/env python3
"""Runs `korvane-devtool shrink` on one workbook again and again, each time
with one allocation of the process refused (KORVANE_REFUSE_ALLOCATION=N):
the 1st to the 60th, where the program reads its arguments and sets up
the run, then every 13th up to the 2,400th, through the workbook, its line
and the program's end. Every run must end by itself with status 0 or 1,
never by a signal or an abort; status 0 only with the workbook's line
printed as shrunk or unchanged, status 1 only with a message on stderr;
and the destination must hold nothing but the complete copy that a run
without a refusal publishes. With `read`, runs `korvane-devtool read` the
same way: status 0 only with the workbook's line printed as read.

Usage: refused_allocations.py DEVTOOL WORKBOOK [read]
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile


def run(arguments, nth=None):
    env = dict(os.environ)
    env.pop("KORVANE_REFUSE_ALLOCATION", None)
    if nth is not None:
        env["KORVANE_REFUSE_ALLOCATION"] = str(nth)
    return subprocess.run(arguments, env=env, capture_output=True, timeout=60)


def shrink(devtool, workbook, dest):
    return [devtool, "shrink", "--dest", dest, "--reductions", "all", "--jobs", "1", workbook]


def status_problems(result, good_lines):
    problems = []
    if result.returncode not in (0, 1):
        problems.append(f"status {result.returncode}: {result.stderr[-300:]!r}")
    lines = result.stdout.decode(errors="replace")
    if result.returncode == 0 and not any(good in lines for good in good_lines):
        problems.append(f"status 0 without a line of {good_lines}: {lines!r}")
    if result.returncode == 1 and not result.stderr.strip():
        problems.append("status 1 with nothing on stderr")
    return problems


def problems_of(result, dest, reference):
    problems = status_problems(result, ['"outcome":"shrunk"', '"outcome":"unchanged"'])
    left = sorted(os.listdir(dest)) if os.path.isdir(dest) else []
    if left not in ([], [os.path.basename(reference)]):
        problems.append(f"left in the destination: {left}")
    elif left and not filecmp.cmp(os.path.join(dest, left[0]), reference, shallow=False):
        problems.append("the copy in the destination is not the complete copy")
    return problems


def main():
    devtool, workbook = sys.argv[1:3]
    reading = sys.argv[3:] == ["read"]
    work = tempfile.mkdtemp()
    try:
        reference_dest = os.path.join(work, "reference")
        first = run([devtool, "read", workbook] if reading else shrink(devtool, workbook, reference_dest))
        if first.returncode != 0:
            sys.exit(f"the run without a refusal failed: {first.stderr!r}")
        reference = os.path.join(reference_dest, os.path.basename(workbook))
        failures = 0
        statuses = {}
        for nth in list(range(1, 61)) + list(range(13, 2401, 13)):
            dest = os.path.join(work, "out")
            shutil.rmtree(dest, ignore_errors=True)
            if reading:
                result = run([devtool, "read", workbook], nth)
                problems = status_problems(result, ['"ok":true'])
            else:
                result = run(shrink(devtool, workbook, dest), nth)
                problems = problems_of(result, dest, reference)
            statuses[result.returncode] = statuses.get(result.returncode, 0) + 1
            for problem in problems:
                failures += 1
                print(f"refusing allocation {nth}: {problem}")
        print(f"statuses: {statuses}")
        # Refusals must reach the run: the first allocation is the
        # program's own, and some later ones fail the workbook.
        if statuses.get(1, 0) == 0:
            failures += 1
            print("no refusal failed the run: the switch did not work")
        sys.exit(1 if failures else 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
