#!/usr/bin/python3
"""Has LibreOffice (one run for all of them) or Gnumeric (ssconvert, one run
per workbook) print every original workbook and every copy of it to PDF,
rasterises the pages with pdftoppm and fails unless each copy's pages are
its original's, pixel for pixel. The two programs read some attributes
apart (a flag with white space, a fill without a pattern type), so a copy
must print alike in both.

The one difference allowed: the copy may lack pages that are wholly blank
in the original, as formats that draw nothing past the data make
LibreOffice print empty pages. Every page of the copy must equal the next
page of the original that is not such a blank page; a copy with a page
more, a page less that showed something, or a single pixel changed fails.

Usage: same_pages.py [--reader libreoffice|gnumeric] ORIGINALS_DIR COPIES_DIR...
       same_pages.py --self-test
Each COPIES_DIR holds copies named as their originals (one folder per
reduction, say); the folder's name labels its copies in the report.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Enough to see a one-point border or a changed fill in a cell; more only
# makes the run slower.
DPI = 72


def print_to_pdf(books, out, work, reader):
    """LibreOffice prints all the books in one run, with a profile of its own
    so that parallel runs do not share one; Gnumeric one book a run (a book
    it cannot print is reported as missing its PDF)."""
    if reader == "gnumeric":
        for book in books:
            pdf = os.path.join(out, os.path.basename(book)[:-len(".xlsx")] + ".pdf")
            subprocess.run(["ssconvert", "--export-type=Gnumeric_pdf:pdf_assistant", book, pdf],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        return
    subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless", "--calc",
                    "--convert-to", "pdf", "--outdir", out] + books,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)


def read_ppm(path):
    """(width, height, RGB bytes) of a binary PPM as pdftoppm writes it."""
    with open(path, "rb") as f:
        data = f.read()
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not match:
        raise ValueError(f"{path} is not an 8-bit PPM")
    return int(match.group(1)), int(match.group(2)), data[match.end():]


def pages_of(pdf, out):
    """The rasterised pages of a PDF, in page order."""
    stem = os.path.join(out, os.path.basename(pdf)[:-len(".pdf")])
    subprocess.run(["pdftoppm", "-r", str(DPI), pdf, stem], check=True, timeout=300)
    files = glob.glob(glob.escape(stem) + "-*.ppm")
    files.sort(key=lambda name: int(name[len(stem) + 1:-len(".ppm")]))
    return [read_ppm(name) for name in files]


def is_blank(page):
    return page[2].count(255) == len(page[2])


def difference(a, b):
    """Where two pages differ: the pixel count and bounding box."""
    if a[:2] != b[:2]:
        return f"sizes {a[0]}x{a[1]} and {b[0]}x{b[1]}"
    width = a[0]
    count = 0
    left, top, right, bottom = width, a[1], -1, -1
    for i in range(0, len(a[2]), 3):
        if a[2][i:i + 3] != b[2][i:i + 3]:
            count += 1
            x, y = (i // 3) % width, (i // 3) // width
            left, top, right, bottom = min(left, x), min(top, y), max(right, x), max(bottom, y)
    return f"{count} pixels in x {left}-{right}, y {top}-{bottom} (at {DPI} dpi)"


def compare(original, copy):
    """The faults of a copy's pages against its original's."""
    faults = []
    skipped = 0
    next_original = 0
    for number, page in enumerate(copy, start=1):
        while next_original < len(original) and original[next_original][2] != page[2] \
                and is_blank(original[next_original]):
            next_original += 1
            skipped += 1
        if next_original == len(original):
            faults.append(f"page {number} of {len(copy)} has no page of the original to match")
            return faults
        if original[next_original][2] != page[2]:
            faults.append(f"page {number} differs from page {next_original + 1} of the original: "
                          + difference(original[next_original], page))
        next_original += 1
    for index in range(next_original, len(original)):
        if not is_blank(original[index]):
            faults.append(f"page {index + 1} of the original, which shows something, is missing")
    return faults


def self_test():
    """The page matching on made-up one-pixel pages: W white, R and G not."""
    pages = {name: (1, 1, colour) for name, colour in
             (("W", b"\xff\xff\xff"), ("R", b"\xff\x00\x00"), ("G", b"\x00\xff\x00"))}
    cases = [  # (original, copy, faults expected)
        ("RG", "RG", 0),
        ("RGW", "RG", 0),      # a trailing blank page may go
        ("RWWG", "RG", 0),     # so may blank pages between others
        ("RWG", "RWG", 0),
        ("RG", "R", 1),        # a page that shows something may not
        ("RG", "GR", 2),
        ("RG", "RGW", 1),      # nor may the copy gain a page
        ("RW", "RG", 1),
        ("R", "", 1),
        ("W", "", 0),
    ]
    failed = 0
    for original, copy, expected in cases:
        faults = compare([pages[p] for p in original], [pages[p] for p in copy])
        if len(faults) != expected:
            print(f"{original} -> {copy}: expected {expected} faults, got {faults}")
            failed += 1
    sys.exit(1 if failed else 0)


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
    arguments = sys.argv[1:]
    reader = "libreoffice"
    if arguments[:1] == ["--reader"]:
        reader, arguments = arguments[1], arguments[2:]
    if reader not in ("libreoffice", "gnumeric"):
        sys.exit(f"unknown reader: {reader}")
    program = {"libreoffice": "LibreOffice", "gnumeric": "Gnumeric"}[reader]
    originals_dir, copies_dirs = arguments[0], arguments[1:]
    with tempfile.TemporaryDirectory() as work:
        books = os.path.join(work, "books")
        pdfs = os.path.join(work, "pdf")
        pages = os.path.join(work, "pages")
        for folder in (books, pdfs, pages):
            os.mkdir(folder)
        pairs = []  # (label, original stem, copy stem)
        for copies in copies_dirs:
            label = os.path.basename(os.path.normpath(copies))
            for copy in sorted(glob.glob(os.path.join(copies, "*.xlsx"))):
                name = os.path.basename(copy)
                stem = name[:-len(".xlsx")]
                shutil.copyfile(copy, os.path.join(books, f"{stem}@{label}.xlsx"))
                pairs.append((f"{name} under {label}", stem, f"{stem}@{label}"))
        if not pairs:
            sys.exit("no copies to compare")
        for stem in sorted({original for _, original, _ in pairs}):
            shutil.copyfile(os.path.join(originals_dir, stem + ".xlsx"), os.path.join(books, stem + ".xlsx"))
        print_to_pdf(sorted(glob.glob(os.path.join(books, "*.xlsx"))), pdfs, work, reader)
        rendered = {}
        for pdf in glob.glob(os.path.join(pdfs, "*.pdf")):
            rendered[os.path.basename(pdf)[:-len(".pdf")]] = pages_of(pdf, pages)
        failed = False
        for label, original, copy in pairs:
            if original not in rendered or copy not in rendered:
                print(f"{label}: {program} printed no PDF of the {'original' if original not in rendered else 'copy'}")
                failed = True
                continue
            faults = compare(rendered[original], rendered[copy])
            dropped = len(rendered[original]) - len(rendered[copy])
            if faults:
                failed = True
                for fault in faults:
                    print(f"{label}: {fault}")
            else:
                note = f", {dropped} blank pages fewer" if dropped else ""
                print(f"{label}: {len(rendered[copy])} pages alike in {program}{note}")
        sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
