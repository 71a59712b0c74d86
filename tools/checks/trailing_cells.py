#!/usr/bin/python3
"""Shrinks two workbooks whose 10,000 rows of data are followed by empty
cells down to row 300,000, written by xlsxwriter, and checks what the two
used-range reductions make of them:
- cells that only carry a number format and a font (they show nothing):
  used-range cuts the file by at least 90%;
- cells that carry a fill: used-range-aggressive cuts the file by at least
  90%, while used-range keeps every filled cell.
The workbooks (2.5 MB each) are made here rather than committed. Prints the
figures it measured.

Usage: trailing_cells.py DEVTOOL
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile

import xlsxwriter

DATA_ROWS = 10_000
LAST_ROW = 300_000
COLUMNS = 3


def trailing_book(path, look):
    wb = xlsxwriter.Workbook(path, {"constant_memory": True})
    ws = wb.add_worksheet("Data")
    trailing = wb.add_format(look)
    for r in range(DATA_ROWS):
        ws.write_number(r, 0, r + 1)
        ws.write_string(r, 1, f"item {r + 1}")
        ws.write_number(r, 2, (r + 1) * 1.5)
    for r in range(DATA_ROWS, LAST_ROW):
        for c in range(COLUMNS):
            ws.write_blank(r, c, None, trailing)
    wb.close()


def shrink(devtool, reduction, source, dest):
    os.makedirs(dest)
    run = subprocess.run([devtool, "shrink", "--dest", dest, "--reductions", reduction, source],
                         capture_output=True, text=True)
    if not run.stdout:
        sys.exit(f"{source} under {reduction}: status {run.returncode}: {run.stderr}")
    report = json.loads(run.stdout.splitlines()[0])
    print(reduction, os.path.basename(source), json.dumps(report))
    if report["outcome"] == "failed" or run.returncode != 0:
        sys.exit(f"{source} failed under {reduction}: {report.get('error')} (status {run.returncode})")
    return report


def saving(report):
    return 1 - report["after_bytes"] / report["before_bytes"]


def filled_cells(path):
    with zipfile.ZipFile(path) as z:
        sheet = z.read("xl/worksheets/sheet1.xml").decode()
    rows = (int(r) for r in re.findall(r'<c r="[A-Z]+(\d+)" s="[1-9]\d*"/>', sheet))
    return sum(1 for r in rows if r > DATA_ROWS)


def main():
    devtool = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        invisible = os.path.join(work, "invisible.xlsx")
        filled = os.path.join(work, "filled.xlsx")
        trailing_book(invisible, {"num_format": "0.00", "font_name": "Arial"})
        trailing_book(filled, {"bg_color": "#FFF2CC"})

        report = shrink(devtool, "used-range", invisible, os.path.join(work, "a"))
        if report["outcome"] != "shrunk" or saving(report) < 0.9 or "used-range" not in report["savings"]:
            sys.exit("used-range did not cut the invisible trailing cells by 90%")

        report = shrink(devtool, "used-range-aggressive", filled, os.path.join(work, "b"))
        if report["outcome"] != "shrunk" or saving(report) < 0.9:
            sys.exit("used-range-aggressive did not cut the filled trailing cells by 90%")
        if filled_cells(os.path.join(work, "b", "filled.xlsx")) != 0:
            sys.exit("used-range-aggressive left filled cells past the data")

        report = shrink(devtool, "used-range", filled, os.path.join(work, "c"))
        copy = os.path.join(work, "c", "filled.xlsx")
        kept = filled_cells(copy) if report["outcome"] == "shrunk" else filled_cells(filled)
        if kept != (LAST_ROW - DATA_ROWS) * COLUMNS:
            sys.exit(f"used-range dropped filled cells: {kept} are left")
        print(f"used-range kept all {kept} filled cells ({report['outcome']})")


if __name__ == "__main__":
    main()
