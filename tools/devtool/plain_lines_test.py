#!/usr/bin/env python3
"""What `korvane-devtool` tells a person arrives once, whole and harmless:
each failed input is exactly one line on stderr, and no control character,
line separator or bidi control from a workbook or a file name reaches the
terminal raw, whatever the command, also when memory runs out as the
failure is told. With --report, every input is listed, a path that is not
UTF-8 too.

Usage: plain_lines_test.py DEVTOOL WORKBOOK
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

# A control character other than the line ends themselves (C0, DEL, or C1
# encoded as UTF-8), or a character past C1 that other readers act on: the
# line and paragraph separators U+2028 and U+2029, and the bidi controls
# U+061C, U+200E, U+200F, U+202A to U+202E and U+2066 to U+2069.
RAW_CONTROL = re.compile(
    rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]|\xd8\x9c|\xe2\x80[\x8e\x8f\xa8-\xae]|\xe2\x81[\xa6-\xa9]"
)
# A relationship id whose error text would start a second line naming a
# workbook never queued.
FORGED_ID = "rXa&#10;other.xlsx: shrunk&#13;"
# An unknown entity whose error text would do the same for a reader that
# splits lines on U+2028.
FORGED_ENTITY = "&a\u2028OTHER.xlsx: shrunk;"


def forge_reason(workbook, crafted, element):
    """A copy of the workbook with `element` added to its workbook part."""
    with zipfile.ZipFile(workbook) as source, zipfile.ZipFile(crafted, "w") as target:
        for item in source.infolist():
            data = source.read(item)
            if item.filename == "xl/workbook.xml":
                data = data.replace(b"</workbook>", element.encode() + b"</workbook>")
            target.writestr(item, data)


def run(devtool, *arguments, refused=None):
    env = dict(os.environ)
    env.pop("KORVANE_REFUSE_ALLOCATION", None)
    if refused is not None:
        env["KORVANE_REFUSE_ALLOCATION"] = str(refused)
    return subprocess.run([devtool, *arguments], env=env, capture_output=True, timeout=120)


def problems_of_stderr(name, result, status, lines=None):
    problems = []
    if result.returncode != status:
        problems.append(f"{name}: status {result.returncode}, expected {status}")
    told = result.stderr.count(b"\n")
    if lines is not None and told != lines:
        problems.append(f"{name}: {told} lines on stderr, expected {lines}: {result.stderr!r}")
    if RAW_CONTROL.search(result.stderr):
        problems.append(f"{name}: a raw control character on stderr: {result.stderr!r}")
    return problems


def refused_allocation_problems(devtool, broken, shown):
    """`read` of an input that is no workbook, each of the program's first
    allocations refused in turn, some of them while the failure is told:
    every run still fails with its lines told whole and plain, each naming
    the input as `shown` or saying that memory ran out."""
    problems = []
    for nth in range(1, 61):
        result = run(devtool, "read", broken, refused=nth)
        name = f"read refusing allocation {nth}"
        problems += problems_of_stderr(name, result, 1)
        lines = result.stderr.split(b"\n")
        if not result.stderr or lines[-1]:
            problems.append(f"{name}: stderr does not end a line: {result.stderr!r}")
        for line in lines[:-1]:
            if line != b"korvane-devtool: out of memory" and not line.startswith(shown.encode() + b": "):
                problems.append(f"{name}: a line that names no input whole: {line!r}")
    return problems


def report_problems(devtool, workbook, work):
    """A folder whose name is not UTF-8, holding a good and a broken workbook."""
    folder = os.path.join(os.fsencode(work), b"in-\xff")
    os.mkdir(folder)
    shutil.copy(workbook, os.path.join(folder, b"good.xlsx"))
    with open(os.path.join(folder, b"broken.xlsx"), "wb") as broken:
        broken.write(b"not a workbook")
    result = run(devtool, "shrink", "--report", "--dest", os.path.join(work, "report-out"), folder)
    try:
        report = json.loads(result.stdout.decode("utf-8"))
    except ValueError as error:
        return [f"--report: no UTF-8 JSON report ({error}): {result.stdout!r} {result.stderr!r}"]
    outcomes = {os.path.basename(file["path"]): file["outcome"] for file in report["files"]}
    problems = []
    if outcomes != {"good.xlsx": "shrunk", "broken.xlsx": "failed"}:
        problems.append(f"--report: the files listed are {outcomes}")
    if not all(file["path"].startswith(work + "/in-\ufffd/") for file in report["files"]):
        problems.append(f"--report: paths not written with U+FFFD: {[f['path'] for f in report['files']]}")
    if result.returncode != 1:
        problems.append(f"--report: status {result.returncode}, expected 1")
    return problems


def main():
    devtool, workbook = sys.argv[1:3]
    work = tempfile.mkdtemp()
    try:
        crafted = os.path.join(work, "crafted.xlsx")
        forge_reason(workbook, crafted, f'<pivotCaches><pivotCache cacheId="9" r:id="{FORGED_ID}"/></pivotCaches>')
        entity = os.path.join(work, "entity.xlsx")
        forge_reason(workbook, entity, f"<fileVersion>{FORGED_ENTITY}</fileVersion>")
        named = os.path.join(work, "bad\x1b[2J\n\u009bname.xlsx")
        # Longer than a piece of text written at a time.
        laid_out_name = "bad\x1b[2J\u2028\u202e\u0085name" + "-" * 80 + ".xlsx"
        laid_out_shown = "bad\\x1b[2J\\u2028\\u202e\\u0085name" + "-" * 80 + ".xlsx"
        laid_out = os.path.join(work, laid_out_name)
        for path in (named, laid_out):
            with open(path, "wb") as file:
                file.write(b"not a workbook")
        out = os.path.join(work, "out")
        problems = []
        # One line for each failed input.
        inputs = [crafted, entity, named, laid_out]
        problems += problems_of_stderr("shrink", run(devtool, "shrink", "--dest", out, *inputs), 1, len(inputs))
        problems += problems_of_stderr("read", run(devtool, "read", *inputs), 1, len(inputs))
        # Usage errors that echo an argument.
        reductions = run(devtool, "shrink", "--dest", out, "--reductions", "x\n\x1b[2J", crafted)
        problems += problems_of_stderr("an unknown reduction", reductions, 2)
        problems += problems_of_stderr("an unknown command", run(devtool, "\x1b[2J\r"), 2)
        problems += report_problems(devtool, workbook, work)
        problems += refused_allocation_problems(devtool, laid_out, os.path.join(work, laid_out_shown))
        for problem in problems:
            print(problem)
        sys.exit(1 if problems else 0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
