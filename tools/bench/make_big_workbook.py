#!/usr/bin/python3
"""Writes a workbook whose one worksheet holds at least SIZE_MB megabytes of
XML, for benchmarks of the strict read and the shrink. Members are deflated
at level 1, as fast writers do, so that level 9 has something to gain.
Nothing is held whole in memory; the worksheet is streamed into the archive.

Without a shape, every row holds ten decimals. With "empty-strings", every
tenth row also holds a cell with an empty inline string, which the lossless
reductions remove, so that the shrink rewrites and proves the worksheet
instead of copying it.

A SHAPE is KIND-CELLS[-uncut]: KIND is decimal (12345.6), integer (12345),
shared (an index into a shared-strings part of 1,000 strings) or inline (an
inline string); CELLS is the number of cells a row. The first row also holds
one empty inline string, so that the lossless reductions rewrite and prove
the worksheet, unless the shape ends in "-uncut": then there is nothing to
cut and the worksheet is copied.

Usage: make_big_workbook.py OUT.xlsx SIZE_MB [empty-strings | SHAPE]
"""
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "application/vnd.openxmlformats-officedocument.spreadsheetml"
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

PARTS = {
    "[Content_Types].xml":
        f'{HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        f'<Override PartName="/xl/workbook.xml" ContentType="{CT}.sheet.main+xml"/>'
        f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{CT}.worksheet+xml"/>'
        '</Types>',
    "_rels/.rels":
        f'{HEAD}<Relationships xmlns="{PKG_REL}">'
        f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml":
        f'{HEAD}<workbook xmlns="{MAIN}" xmlns:r="{REL}">'
        '<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels":
        f'{HEAD}<Relationships xmlns="{PKG_REL}">'
        f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
}

SHARED_STRINGS = 1000
EMPTY_STRING = '<c r="{}" t="inlineStr"><is><t></t></is></c>'
# The cell of each kind at column `col`, row `r`, from a number that varies along both.
CELLS = {
    "decimal": lambda col, r, n, i: f'<c r="{col}{r}"><v>{n}.{i}</v></c>',
    "integer": lambda col, r, n, i: f'<c r="{col}{r}"><v>{n}</v></c>',
    "shared": lambda col, r, n, i: f'<c r="{col}{r}" t="s"><v>{n % SHARED_STRINGS}</v></c>',
    "inline": lambda col, r, n, i: f'<c r="{col}{r}" t="inlineStr"><is><t>item {n % SHARED_STRINGS}</t></is></c>',
}


def column_name(number):
    name = ""
    while number:
        number, rest = divmod(number - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def parse_shape(shape):
    """(kind, cells a row, whether row 1 holds an empty string, whether every tenth row does)."""
    if shape is None:
        return "decimal", 10, False, False
    if shape == "empty-strings":
        return "decimal", 10, False, True
    kind, _, rest = shape.partition("-")
    cells, _, uncut = rest.partition("-")
    if kind not in CELLS or not cells.isdigit() or uncut not in ("", "uncut"):
        sys.exit(f"unknown shape {shape!r}: KIND-CELLS[-uncut], KIND one of {', '.join(CELLS)}")
    return kind, int(cells), uncut == "", False


def rows(limit_bytes, shape):
    kind, width, first_row_empty, every_tenth_empty = parse_shape(shape)
    cell = CELLS[kind]
    columns = [column_name(i + 1) for i in range(width)]
    after = column_name(width + 1)
    written = 0
    r = 0
    while written < limit_bytes:
        r += 1
        cells = "".join(cell(col, r, (r * 31 + i * 7) % 100003, i) for i, col in enumerate(columns))
        if (first_row_empty and r == 1) or (every_tenth_empty and r % 10 == 0):
            cells += EMPTY_STRING.format(f"{after}{r}")
        row = f'<row r="{r}">{cells}</row>'
        written += len(row)
        yield row


def with_shared_strings(parts):
    parts = dict(parts)
    parts["[Content_Types].xml"] = parts["[Content_Types].xml"].replace(
        "</Types>", f'<Override PartName="/xl/sharedStrings.xml" ContentType="{CT}.sharedStrings+xml"/></Types>')
    parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>",
        f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    items = "".join(f"<si><t>item {i}</t></si>" for i in range(SHARED_STRINGS))
    parts["xl/sharedStrings.xml"] = (f'{HEAD}<sst xmlns="{MAIN}" count="{SHARED_STRINGS}" '
                                     f'uniqueCount="{SHARED_STRINGS}">{items}</sst>')
    return parts


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    out, size_mb = sys.argv[1], int(sys.argv[2])
    shape = sys.argv[3] if len(sys.argv) == 4 else None
    parts = with_shared_strings(PARTS) if parse_shape(shape)[0] == "shared" else PARTS
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as zf:
        for name, text in parts.items():
            zf.writestr(name, text)
        with zf.open("xl/worksheets/sheet1.xml", "w", force_zip64=False) as sheet:
            sheet.write(f'{HEAD}<worksheet xmlns="{MAIN}"><sheetData>'.encode())
            batch = []
            for row in rows(size_mb * 1_000_000, shape):
                batch.append(row)
                if len(batch) == 2000:
                    sheet.write("".join(batch).encode())
                    batch.clear()
            sheet.write(("".join(batch) + "</sheetData></worksheet>").encode())


if __name__ == "__main__":
    main()
