#!/usr/bin/python3
"""Writes small workbooks whose held parts are crafted to be large: the
parts the strict read keeps whole (drawings, tables, the workbook part) and
the tag lists that the shapes and defined-names reductions work from. Each
must end in modest memory, shrunk or refused with a resource-limit text:

  held_parts_rss.sh build/default/tools/devtool/korvane-devtool

Members are deflated at level 9, so the files stay small.

Usage: make_held_parts_workbooks.py OUT_DIR [CASE...]   (all cases by default)
"""
import zipfile

from make_big_workbook import CT, MAIN, PKG_REL, REL
from make_crafted_workbooks import main as generate

MIB = 1024 * 1024
DRAWING_NS = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"
A_NS = "http://schemas.openxmlformats.org/drawingml/2006/main"
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

# An anchor of one plain shape that shows nothing: the shapes reduction cuts it.
EMPTY_SHAPE = ('<xdr:twoCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:row>0</xdr:row></xdr:from>'
               '<xdr:to><xdr:col>1</xdr:col><xdr:row>1</xdr:row></xdr:to>'
               '<xdr:sp macro="" textlink=""><xdr:spPr><a:prstGeom prst="rect"/><a:noFill/>'
               '<a:ln><a:noFill/></a:ln></xdr:spPr></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>')


def padded(head, size, tail, pad=" "):
    """`head`, then `pad` up to `size` bytes in all, then `tail`."""
    yield head
    left = size - len(head) - len(tail)
    chunk = pad * MIB
    while left > 0:
        n = min(MIB, left)
        yield chunk[:n]
        left -= n
    yield tail


def drawing(size, anchors=1, extra="", inside=""):
    """A drawing of `size` bytes (at least what it holds): `anchors` empty
    shapes, `extra` after them, and one more anchor around `inside`."""
    head = f'{HEAD}<xdr:wsDr xmlns:xdr="{DRAWING_NS}" xmlns:a="{A_NS}">' + EMPTY_SHAPE * anchors + extra
    if inside:
        head += f"<xdr:oneCellAnchor>{inside}<xdr:sp/><xdr:clientData/></xdr:oneCellAnchor>"
    return padded(head, size, "</xdr:wsDr>")


def table(number, size):
    head = (f'{HEAD}<table xmlns="{MAIN}" id="{number}" name="T{number}" displayName="T{number}" ref="A1:A2">'
            '<tableColumns count="1"><tableColumn id="1" name="A"/></tableColumns>')
    return padded(head, size, "</table>")


def workbook(size=0, names=()):
    """A workbook part of `size` bytes (at least what it holds) with the
    defined names `names` (pieces of text)."""
    head = (f'{HEAD}<workbook xmlns="{MAIN}" xmlns:r="{REL}">'
            '<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets>')
    entries = "".join(names)
    if entries:
        head += "<definedNames>" + entries + "</definedNames>"
    return padded(head, size, "</workbook>")


def defined_names(count, text, name_length=8):
    batch = []
    for i in range(count):
        batch.append(f'<definedName name="n{i:0{name_length}d}">{text}</definedName>')
        if len(batch) == 10_000:
            yield "".join(batch)
            batch.clear()
    yield "".join(batch)


def package(drawings=0, tables=0):
    """The content types and relationships of a workbook with one worksheet
    that holds `drawings` drawings and `tables` tables."""
    overrides = "".join(
        [f'<Override PartName="/xl/drawings/drawing{i}.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/>'
         for i in range(1, drawings + 1)] +
        [f'<Override PartName="/xl/tables/table{i}.xml" ContentType="{CT}.table+xml"/>' for i in range(1, tables + 1)])
    sheet_rels = "".join(
        [f'<Relationship Id="rD{i}" Type="{REL}/drawing" Target="../drawings/drawing{i}.xml"/>'
         for i in range(1, drawings + 1)] +
        [f'<Relationship Id="rT{i}" Type="{REL}/table" Target="../tables/table{i}.xml"/>' for i in range(1, tables + 1)])
    parts = {
        "[Content_Types].xml":
            f'{HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            f'<Override PartName="/xl/workbook.xml" ContentType="{CT}.sheet.main+xml"/>'
            f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{CT}.worksheet+xml"/>'
            f'{overrides}</Types>',
        "_rels/.rels":
            f'{HEAD}<Relationships xmlns="{PKG_REL}">'
            f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/_rels/workbook.xml.rels":
            f'{HEAD}<Relationships xmlns="{PKG_REL}">'
            f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml":
            f'{HEAD}<worksheet xmlns="{MAIN}" xmlns:r="{REL}"><sheetData><row r="1"><c r="A1"><v>1</v></c></row>'
            '<row r="2"><c r="A2" t="inlineStr"><is><t></t></is></c></row></sheetData></worksheet>',
    }
    if sheet_rels:
        parts["xl/worksheets/_rels/sheet1.xml.rels"] = f'{HEAD}<Relationships xmlns="{PKG_REL}">{sheet_rels}</Relationships>'
    return parts


def workbook_case(drawings=(), tables=(), book=None):
    """Members of a workbook: `drawings` and `tables` are lists of piece
    generators, `book` the workbook part's pieces."""
    members = dict(package(len(drawings), len(tables)))
    members["xl/workbook.xml"] = book if book is not None else workbook()
    for i, pieces in enumerate(drawings, 1):
        members[f"xl/drawings/drawing{i}.xml"] = pieces
    for i, pieces in enumerate(tables, 1):
        members[f"xl/tables/table{i}.xml"] = pieces
    return members


CASES = {
    # One drawing of 60 MiB, mostly blanks, with one empty shape to cut.
    "drawing-60mib": lambda: workbook_case(drawings=[drawing(60 * MIB)]),
    # A workbook part of 63 MiB, mostly blanks.
    "workbook-part-63mib": lambda: workbook_case(book=workbook(63 * MIB)),
    # Four drawings of 60 MiB, each with one empty shape to cut.
    "four-drawings-60mib": lambda: workbook_case(drawings=[drawing(60 * MIB) for _ in range(4)]),
    # A 63 MiB workbook part, four 63 MiB drawings and four 8 MiB tables.
    "all-held-parts": lambda: workbook_case(drawings=[drawing(63 * MIB) for _ in range(4)],
                                            tables=[table(i, 8 * MIB) for i in range(1, 5)],
                                            book=workbook(63 * MIB)),
    # One drawing of 2,000,000 tags (empty elements in its one anchor), padded to 60 MiB.
    "drawing-2m-tags": lambda: workbook_case(drawings=[drawing(60 * MIB, 1, "<a:x/>" * 1_999_960)]),
    # The same without the padding: small enough to be held and planned.
    "drawing-2m-tags-held": lambda: workbook_case(drawings=[drawing(0, 1, "<a:x/>" * 1_999_960)]),
    # One anchor of 2,000,000 tags.
    "anchor-2m-tags": lambda: workbook_case(drawings=[drawing(0, 0, "", "<a:x/>" * 1_999_990)]),
    # 1,992,000 tags in 83,000 empty shapes, each cut.
    "shapes-2m-tags": lambda: workbook_case(drawings=[drawing(0, 83_000)]),
    # 600,000 defined names pointing at #REF!, the workbook part padded to 63 MiB.
    "dead-names-600k": lambda: workbook_case(book=workbook(63 * MIB, defined_names(600_000, "Sheet1!#REF!"))),
    # 100,000 defined names of 600 bytes that stay.
    "names-100k-600b": lambda: workbook_case(book=workbook(0, defined_names(100_000, "Data!$A$1", 580))),
}


def write(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as zf:
        for name, content in members.items():
            if isinstance(content, str):
                zf.writestr(name, content)
                continue
            with zf.open(name, "w", force_zip64=False) as member:
                for piece in content:
                    member.write(piece.encode())


if __name__ == "__main__":
    generate(CASES, write)
