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


def short_names(count, prefix=""):
    """`count` distinct attribute names of letters only, as short as they come."""
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    for i in range(count):
        name = ""
        while True:
            name = letters[i % 52] + name
            i //= 52
            if i == 0:
                break
        yield prefix + name


def attributes(count, prefix=""):
    """` name=""` for `count` distinct names, in batches."""
    batch = []
    for name in short_names(count, prefix):
        batch.append(f' {name}=""')
        if len(batch) == 10_000:
            yield "".join(batch)
            batch.clear()
    yield "".join(batch)


def with_attributes(head, count, tail):
    """`head`, `count` attributes whose names all begin with "q" (so none
    is an attribute the element has anyway), then `tail`."""
    yield head
    yield from attributes(count, "q")
    yield tail


def rels_with_attributes(count):
    """The workbook's relationships part, its one Relationship carrying
    `count` extra attributes."""
    return with_attributes(f'{HEAD}<Relationships xmlns="{PKG_REL}"><Relationship Id="rId1" Type="{REL}/worksheet" '
                           'Target="worksheets/sheet1.xml"', count, "/></Relationships>")


def content_types_with_attributes(count):
    """The content types, the workbook's Override carrying `count` extra attributes."""
    types = package()["[Content_Types].xml"]
    at = types.index('ContentType="', types.index('PartName="/xl/workbook.xml"'))
    return with_attributes(types[:at], count, types[at:])


def styles(cell_formats=0, fills=1):
    """A styles part of `cell_formats` bare cell formats and `fills` bare
    fills: each format draws nothing."""
    yield f'{HEAD}<styleSheet xmlns="{MAIN}">'
    yield f'<fills count="{fills}">'
    yield from repeat_pieces("<fill/>", fills)
    yield '</fills><borders count="1"><border/></borders>'
    yield '<cellStyleXfs count="1"><xf/></cellStyleXfs>'
    yield f'<cellXfs count="{cell_formats}">'
    yield from repeat_pieces("<xf/>", cell_formats)
    yield "</cellXfs></styleSheet>"


def repeat_pieces(piece, count):
    while count > 0:
        n = min(count, 100_000)
        yield piece * n
        count -= n


PIVOT_CT = f"{CT}.pivotCacheDefinition+xml"
PIVOT_RECORDS_CT = f"{CT}.pivotCacheRecords+xml"


def with_pivot_cache(members):
    """`members` with one small pivot cache of the worksheet's A1:A2 and its records."""
    members["[Content_Types].xml"] = members["[Content_Types].xml"].replace(
        "</Types>",
        f'<Override PartName="/xl/pivotCache/pivotCacheDefinition1.xml" ContentType="{PIVOT_CT}"/>'
        f'<Override PartName="/xl/pivotCache/pivotCacheRecords1.xml" ContentType="{PIVOT_RECORDS_CT}"/></Types>')
    members["xl/_rels/workbook.xml.rels"] = members["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>",
        f'<Relationship Id="rId2" Type="{REL}/pivotCacheDefinition" '
        'Target="pivotCache/pivotCacheDefinition1.xml"/></Relationships>')
    members["xl/pivotCache/pivotCacheDefinition1.xml"] = (
        f'{HEAD}<pivotCacheDefinition xmlns="{MAIN}" xmlns:r="{REL}" r:id="rId1" recordCount="1">'
        '<cacheSource type="worksheet"><worksheetSource ref="A1:A2" sheet="Data"/></cacheSource>'
        '<cacheFields count="1"><cacheField name="A" numFmtId="0"><sharedItems/></cacheField></cacheFields>'
        '</pivotCacheDefinition>')
    members["xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels"] = (
        f'{HEAD}<Relationships xmlns="{PKG_REL}"><Relationship Id="rId1" Type="{REL}/pivotCacheRecords" '
        'Target="pivotCacheRecords1.xml"/></Relationships>')
    members["xl/pivotCache/pivotCacheRecords1.xml"] = (
        f'{HEAD}<pivotCacheRecords xmlns="{MAIN}" count="1"><r><n v="1"/></r></pivotCacheRecords>')
    return members


def sheet_tags(count):
    """A workbook part with `count` sheet tags directly under workbook, not in sheets."""
    yield (f'{HEAD}<workbook xmlns="{MAIN}" xmlns:r="{REL}">'
           '<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets>')
    for start in range(0, count, 10_000):
        yield "".join(f'<sheet name="s{i}"/>' for i in range(start, min(count, start + 10_000)))
    yield "</workbook>"


def one_long_name(size):
    """A workbook part of `size` bytes whose one defined name's text fills it."""
    head = (f'{HEAD}<workbook xmlns="{MAIN}" xmlns:r="{REL}">'
            '<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets>'
            '<definedNames><definedName name="long">Data!#REF!')
    return padded(head, size, "</definedName></definedNames></workbook>", pad="+")


def namespaces(count):
    """A workbook part whose root declares `count` namespace prefixes."""
    yield f'{HEAD}<workbook xmlns="{MAIN}" xmlns:r="{REL}"'
    yield from attributes(count, "xmlns:")
    yield '><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>'


def with_styles(pieces):
    """The plain workbook with the styles part `pieces`."""
    members = workbook_case()
    members["[Content_Types].xml"] = members["[Content_Types].xml"].replace(
        "</Types>", f'<Override PartName="/xl/styles.xml" ContentType="{CT}.styles+xml"/></Types>')
    members["xl/_rels/workbook.xml.rels"] = members["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>", f'<Relationship Id="rId3" Type="{REL}/styles" Target="styles.xml"/></Relationships>')
    members["xl/styles.xml"] = pieces
    return members


def case_with(**members):
    """The plain workbook with `members` put in place of its own."""
    case = workbook_case()
    case.update(members)
    return case


CASES.update({
    # One element of the workbook part with 5,000,000 attributes, and with 1,000,000.
    "workbook-5m-attributes": lambda: workbook_case(book=with_attributes(
        f'{HEAD}<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/>'
        '</sheets><fileVersion', 5_000_000, "/></workbook>")),
    "workbook-1m-attributes": lambda: workbook_case(book=with_attributes(
        f'{HEAD}<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/>'
        '</sheets><fileVersion', 1_000_000, "/></workbook>")),
    # One Relationship, and one content-types entry, with 760,000 extra attributes.
    "relationship-760k-attributes": lambda: case_with(**{"xl/_rels/workbook.xml.rels": rels_with_attributes(760_000)}),
    "content-type-760k-attributes": lambda: case_with(**{"[Content_Types].xml": content_types_with_attributes(760_000)}),
    # 1,000,000 namespace declarations on the workbook part's root.
    "workbook-1m-namespaces": lambda: workbook_case(book=namespaces(1_000_000)),
    # 2,000,000 sheet tags directly under workbook and one small pivot cache; and the same without the cache.
    "sheet-tags-2m-pivot": lambda: with_pivot_cache(workbook_case(book=sheet_tags(2_000_000))),
    "sheet-tags-2m": lambda: workbook_case(book=sheet_tags(2_000_000)),
    # 1,300,000 such tags: within the workbook part's event count, so the pivot planner reads them.
    "sheet-tags-1.3m-pivot": lambda: with_pivot_cache(workbook_case(book=sheet_tags(1_300_000))),
    # A styles part of 1,670,000 bare cell formats, one of 600,000, and one of 1,600,000 bare fills.
    "styles-1.67m-formats": lambda: with_styles(styles(cell_formats=1_670_000)),
    "styles-600k-formats": lambda: with_styles(styles(cell_formats=600_000)),
    "styles-1.6m-fills": lambda: with_styles(styles(cell_formats=1, fills=1_600_000)),
    # A 63 MiB workbook part of one defined name, four 63 MiB drawings, four 8 MiB tables.
    "long-name-all-held-parts": lambda: workbook_case(drawings=[drawing(63 * MIB) for _ in range(4)],
                                                      tables=[table(i, 8 * MIB) for i in range(1, 5)],
                                                      book=one_long_name(63 * MIB)),
})


def long_value(head, size, tail, pad="n"):
    """`head`, a value of `size` bytes of `pad`, then `tail`."""
    return padded(head, len(head) + size + len(tail), tail, pad)


def long_sheet_name(size):
    """The plain workbook with a second worksheet whose name is `size` bytes of ASCII."""
    members = workbook_case()
    members["[Content_Types].xml"] = members["[Content_Types].xml"].replace(
        "</Types>", f'<Override PartName="/xl/worksheets/sheet2.xml" ContentType="{CT}.worksheet+xml"/></Types>')
    members["xl/_rels/workbook.xml.rels"] = members["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>", f'<Relationship Id="rId2" Type="{REL}/worksheet" Target="worksheets/sheet2.xml"/>'
        "</Relationships>")
    members["xl/worksheets/sheet2.xml"] = members["xl/worksheets/sheet1.xml"]
    members["xl/workbook.xml"] = long_value(
        f'{HEAD}<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/>'
        '<sheet name="', size, '" sheetId="2" r:id="rId2"/></sheets></workbook>')
    return members


def workbook_after_sheets(head, size, tail, pad="n"):
    """A workbook part whose one sheet is followed by `head`, a value of
    `size` bytes, then `tail`."""
    return long_value(f'{HEAD}<workbook xmlns="{MAIN}" xmlns:r="{REL}">'
                      f'<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets>{head}',
                      size, f"{tail}</workbook>", pad)


def with_member(members, name, text):
    """`members` with one more member, declared as plain XML."""
    members[name] = text
    return members


# Values that error texts name, made as long as the reader lets them be:
# each workbook must be refused with a short text all the same.
CASES.update({
    # A second sheet whose name is 28 MiB, and 40 MiB, of ASCII.
    "long-sheet-name-28mb": lambda: long_sheet_name(28 * MIB),
    "long-sheet-name-40mb": lambda: long_sheet_name(40 * MIB),
    # An external reference whose r:id of 20 MiB names no relationship.
    "external-rid-20mb": lambda: workbook_case(book=workbook_after_sheets(
        '<externalReferences><externalReference r:id="', 20 * MIB, '"/></externalReferences>')),
    # An element of the workbook part with a 20 MiB name, closed by another name.
    "close-tag-20mb": lambda: workbook_case(book=workbook_after_sheets("<", 20 * MIB, "></other>")),
    # A reference to an entity whose name is 20 MiB.
    "unknown-entity-20mb": lambda: workbook_case(book=workbook_after_sheets(
        "<fileVersion>&", 20 * MIB, ";</fileVersion>")),
    # A workbook relationship whose target of 7 MiB is no member, and a
    # content type for a part of a 7 MiB name that the package lacks (the
    # relationships and the content types may hold 8 MiB).
    "relationship-target-7mb": lambda: case_with(**{"xl/_rels/workbook.xml.rels": long_value(
        f'{HEAD}<Relationships xmlns="{PKG_REL}">'
        f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{REL}/styles" Target="', 7 * MIB, '.xml"/></Relationships>')}),
    "override-part-7mb": lambda: case_with(**{"[Content_Types].xml": long_value(
        package()["[Content_Types].xml"].replace("</Types>", '<Override PartName="/xl/'), 7 * MIB,
        '.xml" ContentType="application/xml"/></Types>')}),
    # A member whose name of 65,000 bytes holds spaces, which no part name may.
    "part-name-64k": lambda: with_member(workbook_case(), "xl/" + "a " * 32_496 + ".xml", "<x/>"),
})


def many_long_member_names(count, name_bytes):
    """The plain workbook with `count` more empty members whose names are
    `name_bytes` long, of a type the content types declare: a central
    directory near its 16 MiB ceiling, read as many small blocks."""
    members = workbook_case()
    members["[Content_Types].xml"] = members["[Content_Types].xml"].replace(
        "<Default ", '<Default Extension="bin" ContentType="application/octet-stream"/><Default ', 1)
    for i in range(count):
        stem = f"xl/media/{i:05d}"
        members[stem + "n" * (name_bytes - len(stem) - 4) + ".bin"] = ""
    return members


# A package of 9,990 members with names of 1,600 bytes (32 MB): many
# small blocks held and freed, before whatever workbook comes next.
CASES["members-10k-long-names"] = lambda: many_long_member_names(9_990, 1_600)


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
