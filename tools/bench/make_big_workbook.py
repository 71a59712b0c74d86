#!/usr/bin/python3
"""Writes a workbook whose one worksheet holds at least SIZE_MB megabytes of
XML, for benchmarks of the strict read and the shrink. Members are deflated
at level 1, as fast writers do, so that level 9 has something to gain.
Nothing is held whole in memory; the worksheet is streamed into the archive.

With "empty-strings", every tenth row also holds a cell with an empty
inline string, which the lossless reductions remove, so that the shrink
rewrites and proves the worksheet instead of copying it.

Usage: make_big_workbook.py OUT.xlsx SIZE_MB [empty-strings]
"""
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "application/vnd.openxmlformats-officedocument.spreadsheetml"

PARTS = {
    "[Content_Types].xml":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        f'<Override PartName="/xl/workbook.xml" ContentType="{CT}.sheet.main+xml"/>'
        f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{CT}.worksheet+xml"/>'
        '</Types>',
    "_rels/.rels":
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="{PKG_REL}">'
        f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml":
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="{MAIN}" xmlns:r="{REL}">'
        '<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels":
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="{PKG_REL}">'
        f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
}


def rows(limit_bytes, empty_strings):
    written = 0
    r = 0
    while written < limit_bytes:
        r += 1
        cells = "".join(f'<c r="{col}{r}"><v>{(r * 31 + i * 7) % 100003}.{i}</v></c>'
                        for i, col in enumerate("ABCDEFGHIJ"))
        if empty_strings and r % 10 == 0:
            cells += f'<c r="K{r}" t="inlineStr"><is><t></t></is></c>'
        row = f'<row r="{r}">{cells}</row>'
        written += len(row)
        yield row


def main():
    out, size_mb = sys.argv[1], int(sys.argv[2])
    empty_strings = sys.argv[3:] == ["empty-strings"]
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as zf:
        for name, text in PARTS.items():
            zf.writestr(name, text)
        with zf.open("xl/worksheets/sheet1.xml", "w", force_zip64=False) as sheet:
            sheet.write(f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                        f'<worksheet xmlns="{MAIN}"><sheetData>'.encode())
            batch = []
            for row in rows(size_mb * 1_000_000, empty_strings):
                batch.append(row)
                if len(batch) == 2000:
                    sheet.write("".join(batch).encode())
                    batch.clear()
            sheet.write(("".join(batch) + "</sheetData></worksheet>").encode())


if __name__ == "__main__":
    main()
