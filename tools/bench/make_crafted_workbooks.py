#!/usr/bin/python3
"""Writes small workbooks whose one worksheet is crafted to make the
worksheet scan hold or work much: many conditional formats, wide or
far-apart column definitions, millions of cells without a reference, one
huge text or attribute value, many styles of blank cells in every column,
elements nested millions deep. Each must end within seconds and modest
memory as shrunk, unchanged or a clean failure, e.g.

  /usr/bin/time -v korvane-devtool shrink --dest D --reductions all FILE

Members are deflated at level 9, so the files stay small; nothing is held
whole in memory.

Usage: make_crafted_workbooks.py OUT_DIR [CASE...]   (all cases by default)
"""
import os
import sys
import zipfile

from make_big_workbook import MAIN, PARTS

MIB = 1024 * 1024


def repeat(piece, count):
    """Yields `piece` `count` times, in batches."""
    batch = 10_000
    while count > 0:
        n = min(batch, count)
        yield piece * n
        count -= n


def filled(byte, count):
    chunk = byte * MIB
    while count > 0:
        n = min(MIB, count)
        yield chunk[:n]
        count -= n


def column_name(number):
    name = ""
    while number > 0:
        number, rest = divmod(number - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def blank_styles_wide(styles):
    """Rows 1 to `styles`, each with a content-less cell in every one of
    the 16,384 columns, row k carrying style k - 1: every column tallies
    `styles` distinct blank styles."""
    letters = [column_name(c) for c in range(1, 16_385)]
    for row in range(1, styles + 1):
        style = row - 1
        yield f'<row r="{row}">' + "".join(f'<c r="{l}{row}" s="{style}"/>' for l in letters) + "</row>"


def sheet(cols=(), data=(), after=()):
    yield f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="{MAIN}">'
    if cols:
        yield "<cols>"
        yield from cols
        yield "</cols>"
    yield "<sheetData>"
    yield from data
    yield "</sheetData>"
    yield from after
    yield "</worksheet>"


CASES = {
    # 1,000,000 whole conditional formats with one rule each.
    "cf-blocks": lambda: sheet(after=repeat(
        '<conditionalFormatting sqref="A1"><cfRule type="cellIs" dxfId="0" priority="1" operator="equal">'
        "<formula>1</formula></cfRule></conditionalFormatting>", 1_000_000)),
    # 200,000 pasted single-cell conditional formats of one rule, each with
    # its own priority: the conditional-formats reduction merges them.
    "cf-pasted": lambda: sheet(after=(
        f'<conditionalFormatting sqref="A{i}"><cfRule type="cellIs" dxfId="0" priority="{i}" '
        f'operator="equal"><formula>1</formula></cfRule></conditionalFormatting>' for i in range(1, 200_001))),
    # 120,000 consecutive pasted conditional formats of one rule, each with
    # its own priority: one merge group about as long as the scan lets
    # through, whose order test passes every member by every later one.
    "cf-merge-run": lambda: sheet(after=(
        f'<conditionalFormatting sqref="B{i}"><cfRule type="cellIs" dxfId="0" priority="{i}" '
        f'operator="greaterThan"><formula>0</formula></cfRule></conditionalFormatting>' for i in range(1, 120_001))),
    # 5,000,000 minimal conditional formats.
    "cf-minimal": lambda: sheet(after=repeat(
        "<conditionalFormatting><cfRule/></conditionalFormatting>", 5_000_000)),
    # 1,000 column definitions whose ranges start far apart and run to the end.
    "cols-far-apart": lambda: sheet(cols=(
        f'<col min="{1 + i * 16}" max="4294967295" style="1"/>' for i in range(1_000))),
    # 100,000 identical full-width column definitions.
    "cols-full-width": lambda: sheet(cols=repeat('<col min="1" max="16384" style="1"/>', 100_000)),
    # 60,000,000 cells without a reference in one row.
    "cells-without-r": lambda: sheet(data=(
        s for part in (['<row r="1">'], repeat("<c/>", 60_000_000), ["</row>"]) for s in part)),
    # 16,384 columns x 243 distinct styles of content-less cells: about four
    # million entries in the per-column tallies.
    "blank-styles-wide": lambda: sheet(data=blank_styles_wide(243)),
    # 50,000,000 nested elements, never closed.
    "deep-nesting": lambda: sheet(data=(
        s for part in (['<row r="1"><c r="A1">'], repeat("<x>", 50_000_000)) for s in part)),
    # One inline-string text of 900 MiB.
    "long-text": lambda: sheet(data=(
        s for part in (['<row r="1"><c r="A1" t="inlineStr"><is><t>'], filled("x", 900 * MIB),
                       ["</t></is></c></row>"]) for s in part)),
    # One attribute value of 900 MiB.
    "long-attribute": lambda: sheet(data=(
        s for part in (['<row r="1"><c r="A1" x="'], filled("x", 900 * MIB), ['"/></row>']) for s in part)),
}


def write(path, pieces):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as zf:
        for name, text in PARTS.items():
            zf.writestr(name, text)
        with zf.open("xl/worksheets/sheet1.xml", "w", force_zip64=False) as member:
            for piece in pieces:
                member.write(piece.encode())


def main(cases=CASES, write_case=write):
    """Writes the cases named on the command line (all without names) into
    the folder given first."""
    out = sys.argv[1]
    names = sys.argv[2:] or list(cases)
    os.makedirs(out, exist_ok=True)
    for name in names:
        path = os.path.join(out, name + ".xlsx")
        write_case(path, cases[name]())
        print(f"{path}: {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
