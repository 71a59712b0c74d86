#!/usr/bin/python3
"""Opens workbooks with a row format (row 3: s="1" customFormat="1", yellow)
in LibreOffice and prints which cells of that row it gives the yellow past
the row's last written cell: the observations behind kRowPaintReadings in
core/support/typed_value_readings.h.

Every workbook holds numbers in A to H of rows 1, 2, 4 and 5 and row 3 with
blanks of format 0 in A to H; each TRIAL changes one thing. LibreOffice
saves each as flat ODS, and the yellow of row 3 is read back from it as
ranges of columns (XFD is the last column of a sheet). The same reach shows
in what it prints without a print area.

Usage: read_row_paint.py
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures"))
from make_fixtures import PLAIN_XF, YELLOW_XF, blanks, hand_written_book  # noqa: E402

TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
STYLE = "urn:oasis:names:tc:opendocument:xmlns:style:1.0"
FO = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"

ROW_3 = blanks(3, "ABCDEFGH", 0)
CF = '<conditionalFormatting sqref="J1"><cfRule type="expression" dxfId="0" priority="1"><formula>FALSE</formula>' \
     '</cfRule></conditionalFormatting>'

# (what, changes): row3 replaces the cells of row 3, row1 is added to row 1,
# rows after row 5, before ahead of sheetData, after behind it.
TRIALS = [
    ("as it is", {}),
    ("blank J1 of format 0", {"row1": blanks(1, "J", 0)}),
    ("blank I1 of format 0", {"row1": blanks(1, "I", 0)}),
    ("blank Z1 of format 0", {"row1": blanks(1, "Z", 0)}),
    ("blank J20 of format 0", {"rows": '<row r="20">' + blanks(20, "J", 0) + "</row>"}),
    ("blank J1 without s", {"row1": '<c r="J1"/>'}),
    ("blank J1 with t but no s", {"row1": '<c r="J1" t="n"/>'}),
    ("empty inline string J1, no s", {"row1": '<c r="J1" t="inlineStr"><is><t></t></is></c>'}),
    ("number J1 without s", {"row1": '<c r="J1"><v>7</v></c>'}),
    ("yellow blank J1", {"row1": blanks(1, "J", 1)}),
    ("dimension A1:J5", {"before": '<dimension ref="A1:J5"/>'}),
    ("col J, width only", {"before": '<cols><col min="10" max="10" width="20" customWidth="1"/></cols>'}),
    ("col J with style 0", {"before": '<cols><col min="10" max="10" width="9.14" style="0"/></cols>'}),
    ("merge I1:J1", {"after": '<mergeCells count="1"><mergeCell ref="I1:J1"/></mergeCells>'}),
    ("conditional format on J1", {"after": CF}),
    ("validation on J1", {"after": '<dataValidations count="1"><dataValidation type="whole" sqref="J1">'
                                   '<formula1>1</formula1></dataValidation></dataValidations>'}),
    ("hyperlink on J1", {"after": '<hyperlinks><hyperlink ref="J1" display="x"/></hyperlinks>'}),
    ("row 3 writes A3:D3", {"row3": blanks(3, "ABCD", 0)}),
    ("row 3 writes B3:H3", {"row3": blanks(3, "BCDEFGH", 0)}),
    ("row 3 writes A3:J3", {"row3": blanks(3, "ABCDEFGHIJ", 0)}),
    ("row 3 writes A3:H3 and J3", {"row3": blanks(3, "ABCDEFGHJ", 0)}),
    ("row 3 writes A3:H3 and yellow K3", {"row3": ROW_3 + blanks(3, "K", 1)}),
    ("row 3 writes A3:H3 and number J3", {"row3": ROW_3 + '<c r="J3"><v>1</v></c>'}),
    ("row 3 writes yellow A3:H3", {"row3": blanks(3, "ABCDEFGH", 1)}),
    ("row 3 writes A3:H3 without s", {"row3": "".join(f'<c r="{c}3"/>' for c in "ABCDEFGH")}),
    ("row 3 writes numbers without s", {"row3": "".join(f'<c r="{c}3"><v>3</v></c>' for c in "ABCDEFGH")}),
    ("row 3 writes nothing", {"row3": ""}),
    ("yellow row 10, empty", {"rows": '<row r="10" s="1" customFormat="1"/>'}),
    ("plain row 10 (format 0), empty", {"rows": '<row r="10" s="0" customFormat="1"/>'}),
]


def write_book(path, changes):
    rows = ""
    for r in range(1, 6):
        if r == 3:
            rows += '<row r="3" s="1" customFormat="1">' + changes.get("row3", ROW_3) + "</row>"
            continue
        rows += f'<row r="{r}">' + "".join(f'<c r="{c}{r}"><v>{r}</v></c>' for c in "ABCDEFGH")
        rows += (changes.get("row1", "") if r == 1 else "") + "</row>"
    body = changes.get("before", "") + f'<sheetData>{rows}{changes.get("rows", "")}</sheetData>' + \
        changes.get("after", "")
    hand_written_book(path, body, PLAIN_XF + YELLOW_XF, print_area=None)


def column_name(number):
    name = ""
    while number:
        number, rest = divmod(number - 1, 26)
        name = chr(65 + rest) + name
    return name


def yellow_columns(fods, row_number):
    """The yellow columns of the row, as ranges 'I:XFD'."""
    root = ET.parse(fods).getroot()
    yellow = {style.get(f"{{{STYLE}}}name") for style in root.iter(f"{{{STYLE}}}style")
              for properties in style.iter(f"{{{STYLE}}}table-cell-properties")
              if (properties.get(f"{{{FO}}}background-color") or "").lower() == "#ffff00"}
    table = next(root.iter(f"{{{TABLE}}}table"))
    number = 0
    for row in table.iter(f"{{{TABLE}}}table-row"):
        number += int(row.get(f"{{{TABLE}}}number-rows-repeated", "1"))
        if number < row_number:
            continue
        ranges = []
        column = 0
        for cell in row:
            if not cell.tag.endswith("table-cell"):
                continue
            first = column + 1
            column += int(cell.get(f"{{{TABLE}}}number-columns-repeated", "1"))
            if cell.get(f"{{{TABLE}}}style-name") in yellow:
                ranges.append(f"{column_name(first)}:{column_name(column)}")
        return ranges
    return []


def main():
    print("what changes: the columns LibreOffice paints yellow in row 3")
    with tempfile.TemporaryDirectory() as work:
        books = []
        for i, (_, changes) in enumerate(TRIALS):
            books.append(os.path.join(work, f"trial{i}.xlsx"))
            write_book(books[-1], changes)
        subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless", "--calc",
                        "--convert-to", "fods", "--outdir", work] + books,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        for (what, _), book in zip(TRIALS, books):
            print(f"  {what:36} {' '.join(yellow_columns(book[:-len('.xlsx')] + '.fods', 3)) or '-'}")


if __name__ == "__main__":
    main()
