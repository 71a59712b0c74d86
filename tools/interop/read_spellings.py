#!/usr/bin/python3
"""Opens spellings of a flag and of a number in LibreOffice and Gnumeric and
prints what each program made of them: the observations behind
core/support/typed_value_readings.h.

Each spelling goes into a workbook of its own kind, one spelling a row:
  flags    as a row's customFormat over a yellow row style (is the row's
           cell B yellow?);
  numbers  as the s of a row with customFormat 1, for the yellow format 1
           (is the row's cell B yellow?).
LibreOffice saves the workbooks as flat ODS and Gnumeric as its own XML;
the yellow is read back from those files. A 1 for a flag is yellow, for a
number a 1 read as 1; "-" is anything else.

Usage: read_spellings.py
"""
import gzip
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures"))
from make_fixtures import PLAIN_XF, YELLOW_XF, hand_written_book  # noqa: E402

# The spellings as written between the quotes.
FLAGS = ["1", "true", "0", "false", " 1", "1 ", "\t1", "&#9;1", "&#10;1", "1&#10;", "&#13;1", " true", "true ",
         " true ", "&#9;true", "TRUE", "True", "&#160;true", "&#160;1", "1&#160;", "01", "+1", "2", "-1", "1.0",
         "1e0", "on", "yes", "", "x", "FALSE", " 0", "0 ", "&#9;0", " false", "false ", "00", "+0", "0.0", "-0"]
NUMBERS = ["1", "+1", "01", "001", " 1", "\t1", "&#9;1", "&#13;1", " +1", "1 ", "1&#10;", "1.0", "1e0", "1E0",
           "1.5", "1.", "1&#160;", "1x", "&#160;1", "-1", "", "x1", "+ 1", "++1", "0x1", ".1e1"]

TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
STYLE = "urn:oasis:names:tc:opendocument:xmlns:style:1.0"
FO = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
GNUMERIC = "http://www.gnumeric.org/v10.dtd"


def quoted(text):
    return text.replace('"', "&quot;")


def write_book(path, row_attributes):
    """Row r + 1 of the sheet carries row_attributes[r] and a number in A."""
    rows = "".join(f'<row r="{r}" {attributes}><c r="A{r}"><v>1</v></c></row>'
                   for r, attributes in enumerate(row_attributes, 1))
    hand_written_book(path, f"<sheetData>{rows}</sheetData>", PLAIN_XF + YELLOW_XF, print_area=None)


def libreoffice_yellow_rows(fods, rows):
    """The rows (1-based) whose cell B LibreOffice shows yellow."""
    root = ET.parse(fods).getroot()
    yellow = {style.get(f"{{{STYLE}}}name") for style in root.iter(f"{{{STYLE}}}style")
              for properties in style.iter(f"{{{STYLE}}}table-cell-properties")
              if (properties.get(f"{{{FO}}}background-color") or "").lower() == "#ffff00"}
    table = next(root.iter(f"{{{TABLE}}}table"))
    # A cell without a style of its own takes its row's, else its column's.
    column_b = None
    first = 0
    for column in table.iter(f"{{{TABLE}}}table-column"):
        first += int(column.get(f"{{{TABLE}}}number-columns-repeated", "1"))
        if first >= 2:
            column_b = column.get(f"{{{TABLE}}}default-cell-style-name")
            break
    found = set()
    number = 0
    for row in table.iter(f"{{{TABLE}}}table-row"):
        repeated = min(int(row.get(f"{{{TABLE}}}number-rows-repeated", "1")), rows)
        cells = [cell for cell in row if cell.tag.endswith("table-cell")]
        for _ in range(repeated):
            number += 1
            column = 0
            for cell in cells:
                column += int(cell.get(f"{{{TABLE}}}number-columns-repeated", "1"))
                if column >= 2:
                    style = (cell.get(f"{{{TABLE}}}style-name") or row.get(f"{{{TABLE}}}default-cell-style-name")
                             or column_b)
                    if style in yellow:
                        found.add(number)
                    break
        if number >= rows:
            break
    return found


def gnumeric_yellow_rows(path, rows):
    """The rows (1-based) whose cell B Gnumeric shows yellow."""
    with open(path, "rb") as f:
        data = f.read()
    root = ET.fromstring(gzip.decompress(data) if data[:2] == b"\x1f\x8b" else data)
    found = set()
    for region in root.iter(f"{{{GNUMERIC}}}StyleRegion"):
        style = region.find(f"{{{GNUMERIC}}}Style")
        if style.get("Shade") != "1" or not style.get("Back", "").upper().startswith("FFFF:FFFF:0"):
            continue
        if int(region.get("startCol")) <= 1 <= int(region.get("endCol")):
            found.update(range(int(region.get("startRow")) + 1, min(int(region.get("endRow")) + 1, rows) + 1))
    return found


def read_in_both(path, rows, work):
    subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless", "--calc",
                    "--convert-to", "fods", "--outdir", work, path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    stem = os.path.join(work, os.path.basename(path)[:-len(".xlsx")])
    subprocess.run(["ssconvert", path, stem + ".gnumeric"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    return libreoffice_yellow_rows(stem + ".fods", rows), gnumeric_yellow_rows(stem + ".gnumeric", rows)


def main():
    kinds = [("flags", FLAGS, lambda spelling: f's="1" customFormat="{quoted(spelling)}"'),
             ("numbers", NUMBERS, lambda spelling: f's="{quoted(spelling)}" customFormat="1"')]
    with tempfile.TemporaryDirectory() as work:
        for kind, spellings, attributes in kinds:
            path = os.path.join(work, kind + ".xlsx")
            write_book(path, [attributes(spelling) for spelling in spellings])
            libreoffice, gnumeric = read_in_both(path, len(spellings), work)
            print(f"{kind}: spelling, LibreOffice, Gnumeric")
            for row, spelling in enumerate(spellings, 1):
                print(f"  {spelling!r:14} {int(row in libreoffice) or '-'} {int(row in gnumeric) or '-'}")


if __name__ == "__main__":
    main()
