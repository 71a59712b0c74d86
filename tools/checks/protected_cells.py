#!/usr/bin/python3
"""Shrinks every fixture workbook under the reductions that drop cells past
the data, and checks with openpyxl, as a reader of its own, that every
protected worksheet of a copy stays protected and that every cell position
the original stores gets the same protection (locked, hidden) in the copy:
from its own cell, else its row's format, else its column's. On a protected
sheet an empty unlocked cell is where a form takes input; dropped, it
refuses typing.

Usage: protected_cells.py DEVTOOL FIXTURE_DIR
"""
import glob
import json
import os
import subprocess
import sys
import tempfile
import warnings

import openpyxl

REDUCTIONS = ["used-range", "used-range-aggressive", "all"]


def protection(holder):
    return (bool(holder.protection.locked), bool(holder.protection.hidden))


DEFAULT = (True, False)


def effective(sheet, row, column):
    """The protection that readers give a position, by the cell's own
    format, its row's (when the row has one) or its column's."""
    # The stored cells by position: sheet.cell() would add a missing one.
    cell = sheet._cells.get((row, column))
    if cell is not None:
        return protection(cell)
    row_format = sheet.row_dimensions.get(row)  # a lookup that does not add the row
    if row_format is not None and row_format.customFormat:
        return protection(row_format)
    for columns in sheet.column_dimensions.values():
        if columns.min and columns.max and columns.min <= column <= columns.max:
            return protection(columns)
    return DEFAULT


def faults_of(original_path, copy_path):
    original = openpyxl.load_workbook(original_path)
    copy = openpyxl.load_workbook(copy_path)
    for name in original.sheetnames:
        before = original[name]
        if not before.protection.sheet:
            continue
        after = copy[name]
        if not after.protection.sheet:
            yield f"sheet {name} is no longer protected"
            continue
        changed = [f"{cell.coordinate}: {effective(before, *key)} -> {effective(after, *key)}"
                   for key, cell in sorted(before._cells.items())
                   if effective(before, *key) != effective(after, *key)]
        if changed:
            yield f"sheet {name}: {len(changed)} cells change protection (locked, hidden), " + ", ".join(changed[:5])


def has_protected_sheet(book):
    """Whether openpyxl reads the workbook and finds a protected sheet in it.
    It refuses some workbooks that spreadsheet programs read (a fill id
    written "2.0", say); the print checks judge those."""
    try:
        workbook = openpyxl.load_workbook(book)
    except (TypeError, ValueError):
        return False
    return any(sheet.protection.sheet for sheet in workbook.worksheets)


def main():
    devtool, fixtures = sys.argv[1], sys.argv[2]
    warnings.simplefilter("ignore")  # openpyxl on styles it fills in itself
    books = sorted(glob.glob(os.path.join(fixtures, "*.xlsx")))
    protected = [book for book in books if has_protected_sheet(book)]
    if not protected:
        sys.exit("no fixture has a protected sheet")
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for reduction in REDUCTIONS:
            out = os.path.join(work, reduction)
            os.mkdir(out)
            run = subprocess.run([devtool, "shrink", "--dest", out, "--reductions", reduction, "--min-saving", "0"]
                                 + protected, capture_output=True, text=True)
            if run.returncode != 0:  # each failed workbook is named below
                print(f"status {run.returncode} under {reduction}: {run.stderr}")
                failed = True
            for line in run.stdout.splitlines():
                entry = json.loads(line)
                if entry.get("outcome") == "failed":
                    print(f"{entry['path']} failed to shrink under {reduction}: {line}")
                    failed = True
            for book in protected:
                name = os.path.basename(book)
                copy = os.path.join(out, name)
                if not os.path.exists(copy):
                    continue
                faults = list(faults_of(book, copy))
                for fault in faults:
                    print(f"{name} under {reduction}: {fault}")
                failed = failed or bool(faults)
                if not faults:
                    print(f"{name} under {reduction}: protection alike")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
