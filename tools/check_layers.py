#!/usr/bin/env python3
"""Fails when a source file includes a layer above its own.

The layers of core/, bottom to top: the shared vocabulary in core/ itself
(error.h, result.h, resource_limits.h, progress_callback.h, ...), then
support, opc (with core/zip_guard.*), styles, sheet, xml_edit, transforms,
engine and batch. The developer tool and the desktop application sit on top
and may include any of them. core/testing/ holds helpers for tests, fuzz
targets and benchmarks only: they may include it, library code may not.

Only quoted includes are read; a path is taken from core/ (the library's
include root). Usage: check_layers.py [repository root]; check_layers.py
--self-test checks the checker on a small tree of its own.
"""
import pathlib
import re
import sys
import tempfile

LAYERS = ["", "support", "opc", "styles", "sheet", "xml_edit", "transforms", "engine", "batch"]
TOP = len(LAYERS)  # the tools and the application
TESTING = "testing"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".mm")
TEST_ONLY = re.compile(r"_(test|fuzz|bench)\.(cpp|cc)$")

# Folders outside core/ whose sources sit above every layer of the library.
TOP_FOLDERS = ["tools/devtool", "apps/desktop/native"]


def layer_of_core_path(path):
    """The layer of a path relative to core/: its index, TESTING, or None."""
    parts = path.split("/")
    if len(parts) == 1:
        # zip_guard is the strict reader's rule book, beside opc/ by name.
        return LAYERS.index("opc") if parts[0].startswith("zip_guard") else 0
    if parts[0] == TESTING:
        return TESTING
    return LAYERS.index(parts[0]) if parts[0] in LAYERS else None


def describe(layer):
    if layer == TESTING:
        return "testing"
    if layer == TOP:
        return "the application and tools"
    return LAYERS[layer] or "the shared vocabulary"


def problems_in(root):
    root = pathlib.Path(root)
    core = root / "core"
    found = []
    sources = [(p, p.relative_to(core).as_posix()) for p in sorted(core.rglob("*")) if p.suffix in SOURCE_SUFFIXES]
    for folder in TOP_FOLDERS:
        sources += [(p, None) for p in sorted((root / folder).rglob("*")) if p.suffix in SOURCE_SUFFIXES]
    for path, core_path in sources:
        own = TOP if core_path is None else layer_of_core_path(core_path)
        shown = path.relative_to(root).as_posix()
        if own is None:
            found.append(f"{shown}: folder is not a known layer; add it to tools/check_layers.py")
            continue
        test_only = own == TESTING or bool(TEST_ONLY.search(path.name))
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if not (core / target).is_file():
                continue  # a file beside the includer, outside the library
            theirs = layer_of_core_path(target)
            if theirs == TESTING:
                if not test_only:
                    found.append(f"{shown}:{number}: includes {target}: test helpers are for tests, "
                                 "fuzz targets and benchmarks only")
                continue
            mine = TOP if own == TESTING else own
            if theirs is None or theirs > mine:
                found.append(f"{shown}:{number}: includes {target}: {describe(mine)} may not include "
                             f"{describe(theirs) if theirs is not None else 'an unknown folder'}, a layer above it")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        files = {
            "core/error.h": "",
            "core/support/text.h": '#include "error.h"\n',
            "core/opc/package.h": '#include "support/text.h"\n#include "engine/options.h"\n',
            "core/engine/options.h": '#include "opc/package.h"\n',
            "core/engine/options_test.cpp": '#include "testing/scratch.h"\n',
            "core/testing/scratch.h": '#include "engine/options.h"\n',
            "core/sheet/scan.cpp": '#include "testing/scratch.h"\n#include "local.h"\n',
            "tools/devtool/main.cpp": '#include "engine/options.h"\n#include <vector>\n',
        }
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        found = problems_in(root)
        expected = [
            "core/opc/package.h:2: includes engine/options.h",
            "core/sheet/scan.cpp:1: includes testing/scratch.h",
        ]
        if len(found) != len(expected) or any(not f.startswith(e) for f, e in zip(found, expected)):
            print("self-test failed; found:\n  " + "\n  ".join(found))
            return 1
    print("self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    found = problems_in(root)
    for problem in found:
        print(problem)
    if found:
        print(f"{len(found)} include(s) reach a layer above their own")
        return 1
    print("every include reaches only its own layer or one below")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
