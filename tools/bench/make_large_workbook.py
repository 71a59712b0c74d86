#!/usr/bin/python3
"""Writes a workbook whose one worksheet inflates to about SIZE_MB megabytes
(500 by default), for the strict reader's benchmark. The file is too large to
commit; generate it where the benchmark runs:

    tools/bench/make_large_workbook.py /tmp/large.xlsx [SIZE_MB]
    KORVANE_LARGE_WORKBOOK=/tmp/large.xlsx build/bench/core/open_source_bench
"""
import sys
import zipfile

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '<Override PartName="/xl/worksheets/sheet1.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    '</Types>')
ROOT_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="xl/workbook.xml"/></Relationships>')
WORKBOOK = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
    '<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>')
WORKBOOK_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
    'Target="worksheets/sheet1.xml"/></Relationships>')
SHEET_START = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
SHEET_END = '</sheetData></worksheet>'


def rows(first, count):
    """Rows of five cells with values that vary from row to row, so that the
    data compresses about as well as a real export does."""
    out = []
    for r in range(first, first + count):
        out.append(
            f'<row r="{r}"><c r="A{r}"><v>{r}</v></c><c r="B{r}"><v>{(r * 7919) % 100003 / 100:.2f}</v></c>'
            f'<c r="C{r}" s="1"><v>{45000 + r % 3650}</v></c><c r="D{r}" t="s"><v>{r % 997}</v></c>'
            f'<c r="E{r}"><f>A{r}*B{r}</f><v>{r * ((r * 7919) % 100003) // 100}</v></c></row>')
    return ''.join(out).encode()


def main():
    path = sys.argv[1]
    target = int(sys.argv[2]) * 1_000_000 if len(sys.argv) > 2 else 500_000_000
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        archive.writestr('[Content_Types].xml', CONTENT_TYPES)
        archive.writestr('_rels/.rels', ROOT_RELS)
        archive.writestr('xl/workbook.xml', WORKBOOK)
        archive.writestr('xl/_rels/workbook.xml.rels', WORKBOOK_RELS)
        with archive.open('xl/worksheets/sheet1.xml', 'w') as sheet:
            sheet.write(SHEET_START.encode())
            written, row = len(SHEET_START), 1
            while written < target:
                chunk = rows(row, 10_000)
                sheet.write(chunk)
                written += len(chunk)
                row += 10_000
            sheet.write(SHEET_END.encode())


if __name__ == '__main__':
    main()
