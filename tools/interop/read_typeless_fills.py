#!/usr/bin/python3
"""Opens fills that give no pattern type and no colour in Gnumeric and prints
what it paints for them: the observations behind kTypelessFillReadings in
core/support/typed_value_readings.h.

Each spelling of such a fill is written into workbooks of its own, one for
each place it may take in the styles part (LAYOUTS): fill 0, 1 or 2, under
the default format (xf 0), the Normal cell style, both or neither. In each,
blank cells B to D of a row carry one way of reaching the fill (WAYS): the
format's own fillId with applyFill 1, 0 or missing, or a cell style that
holds it under a format whose own fill is "none". Gnumeric saves each
workbook in its own XML, and the pattern and background of cell B are read
back beside those of a cell that the worksheet does not write.

Then which cell style gives the cells not written their fill (NORMALS):
cell style 1 holds the typeless fill, cell style 0 the fill "none", and the
cellStyle elements name them otherwise in each workbook.

Usage: read_typeless_fills.py
"""
import gzip
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures"))
from make_fixtures import PLAIN_XF, blanks, hand_written_book  # noqa: E402

GNUMERIC = "http://www.gnumeric.org/v10.dtd"

NONE = '<fill><patternFill patternType="none"/></fill>'
GRAY = '<fill><patternFill patternType="gray125"/></fill>'
# The fills tried, none giving a colour.
SPELLINGS = ['<fill><patternFill/></fill>', '<fill><patternFill></patternFill></fill>', NONE, '<fill/>',
             '<fill></fill>']

# What reaches the blank cells: (name, cell format), with {k} the tried
# fill and {n} a fill with the pattern "none"; cell style 1 holds {k}. The
# first is the default format, xf 0, over fill {d}.
WAYS = [
    ("default format", '<xf numFmtId="0" fontId="0" fillId="{d}" borderId="0" xfId="0"/>'),
    ("own fill, applyFill 1", '<xf fillId="{k}" borderId="0" xfId="0" applyFill="1"/>'),
    ("own fill, applyFill 0", '<xf fillId="{k}" borderId="0" xfId="0" applyFill="0"/>'),
    ("own fill, no applyFill", '<xf fillId="{k}" borderId="0" xfId="0"/>'),
    ("none, cell style's, applyFill 1", '<xf fillId="{n}" borderId="0" xfId="1" applyFill="1"/>'),
    ("none, cell style's, applyFill 0", '<xf fillId="{n}" borderId="0" xfId="1" applyFill="0"/>'),
    ("none, cell style's, no applyFill", '<xf fillId="{n}" borderId="0" xfId="1"/>'),
    ("none of its own", '<xf fillId="{n}" borderId="0" xfId="0"/>'),
]

# Where the tried fill stands: (what, the fills with the tried one as
# {s}, the tried fill's id k, the id n of a fill "none", the fill d of the
# default format, the fill of the Normal cell style).
LAYOUTS = [
    ("fill 0 under the default format and Normal", "{s}" + GRAY + NONE, 0, 2, 0, 0),
    ("fill 0 under Normal, the default format 'none'", "{s}" + GRAY + NONE, 0, 2, 2, 0),
    ("fill 0 under the default format, Normal 'none'", "{s}" + GRAY + NONE, 0, 2, 0, 2),
    ("fill 1", NONE + "{s}" + GRAY, 1, 0, 0, 0),
    ("fill 2", NONE + GRAY + "{s}", 2, 0, 0, 0),
    ("fill 2 under the default format", NONE + GRAY + "{s}", 2, 0, 2, 0),
]

# (what, the cellStyles element), over cell style 0 "none" and 1 typeless.
NORMALS = [
    ("Normal, builtinId 0, on style 1", '<cellStyles><cellStyle name="Normal" xfId="1" builtinId="0"/></cellStyles>'),
    ("named Normal, no builtinId, on 1", '<cellStyles><cellStyle name="Normal" xfId="1"/></cellStyles>'),
    ("named Foo, builtinId 0, on 1", '<cellStyles><cellStyle name="Foo" xfId="1" builtinId="0"/></cellStyles>'),
    ("builtinId \" 0\" on 1", '<cellStyles><cellStyle name="Normal" xfId="1" builtinId=" 0"/></cellStyles>'),
    ("builtinId 0 on 0, then on 1", '<cellStyles><cellStyle name="Normal" xfId="0" builtinId="0"/>'
     '<cellStyle name="Normal" xfId="1" builtinId="0"/></cellStyles>'),
    ("builtinId 0 on 1, then on 0", '<cellStyles><cellStyle name="Normal" xfId="1" builtinId="0"/>'
     '<cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'),
    ("no cellStyles", ''),
]

UNWRITTEN = (10, 40)  # column K, row 41 (0-based), which no trial writes


def write_book(path, spelling, layout):
    _, fills, tried, none, default, normal = layout
    cell_xfs = "".join(xf.format(k=tried, n=none, d=default) for _, xf in WAYS)
    rows = '<row r="1"><c r="A1"><v>1</v></c></row>' + "".join(
        f'<row r="{r}">' + blanks(r, "BCD", i) + "</row>" for i, r in enumerate(range(2, 2 + len(WAYS))))
    style_xfs = f'<xf numFmtId="0" fontId="0" fillId="{normal}" borderId="0"/>' \
                f'<xf numFmtId="0" fontId="0" fillId="{tried}" borderId="0" applyFill="1"/>'
    hand_written_book(path, f"<sheetData>{rows}</sheetData>", cell_xfs, print_area=None, fills=fills.format(s=spelling),
                      style_xfs=style_xfs)


def write_normal_book(path, cell_styles):
    rows = '<row r="1"><c r="A1"><v>1</v></c></row>'
    style_xfs = '<xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>' \
                '<xf numFmtId="0" fontId="0" fillId="1" borderId="0"/>'
    hand_written_book(path, f"<sheetData>{rows}</sheetData>", PLAIN_XF, print_area=None, fills=NONE + SPELLINGS[0],
                      style_xfs=style_xfs)
    with zipfile.ZipFile(path) as book:
        parts = {name: book.read(name).decode() for name in book.namelist()}
    styles = parts["xl/styles.xml"]
    parts["xl/styles.xml"] = styles[:styles.index("<cellStyles")] + cell_styles + "</styleSheet>"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as book:
        for name, data in parts.items():
            book.writestr(name, data)


def gnumeric_looks(path, cells):
    """The (pattern, background, pattern colour) Gnumeric gives each cell
    (column, row), 0-based."""
    with open(path, "rb") as f:
        data = f.read()
    root = ET.fromstring(gzip.decompress(data) if data[:2] == b"\x1f\x8b" else data)
    looks = {}
    for region in root.iter(f"{{{GNUMERIC}}}StyleRegion"):
        style = region.find(f"{{{GNUMERIC}}}Style")
        for column, row in cells:
            if (column, row) not in looks and int(region.get("startCol")) <= column <= int(region.get("endCol")) \
                    and int(region.get("startRow")) <= row <= int(region.get("endRow")):
                looks[(column, row)] = (style.get("Shade"), style.get("Back"), style.get("PatternColor"))
    return looks


def main():
    print("fill, id, way: Gnumeric's pattern and background of the blank cell; "
          "'differs' where an unwritten cell shows otherwise")
    with tempfile.TemporaryDirectory() as work:
        for spelling in SPELLINGS:
            for layout in LAYOUTS:
                book = os.path.join(work, "trial.xlsx")
                saved = os.path.join(work, "trial.gnumeric")
                write_book(book, spelling, layout)
                subprocess.run(["ssconvert", book, saved], check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=300)
                cells = [(1, row) for row in range(1, 1 + len(WAYS))] + [UNWRITTEN]
                looks = gnumeric_looks(saved, cells)
                unwritten = looks[UNWRITTEN]
                print(f"{spelling} as {layout[0]}; unwritten cell: pattern {unwritten[0]} back {unwritten[1]}")
                for (way, _), cell in zip(WAYS, cells):
                    shade, back, _ = looks[cell]
                    differs = "differs" if looks[cell] != unwritten else ""
                    print(f"  {way:34} pattern {shade} back {back:16} {differs}")
        print("cellStyles over cell style 0 'none' and 1 typeless: the pattern of a cell not written")
        for what, cell_styles in NORMALS:
            book = os.path.join(work, "normal.xlsx")
            saved = os.path.join(work, "normal.gnumeric")
            write_normal_book(book, cell_styles)
            subprocess.run(["ssconvert", book, saved], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300)
            print(f"  {what:34} pattern {gnumeric_looks(saved, [UNWRITTEN])[UNWRITTEN][0]}")


if __name__ == "__main__":
    main()
