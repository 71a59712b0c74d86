#!/usr/bin/env python3
"""Fails when a source file includes a layer above its own.

The layers of core/ are listed, bottom to top, in core/layers.txt, one
folder of core/ each: the shared vocabulary (vocabulary/: error.h,
result.h, resource_limits.h, ...), then support, opc, styles, sheet,
xml_edit, transforms, engine and batch. core/layers.cmake builds one
library per layer from the same list. The
developer tool and the desktop application sit on top and may include any
of them. core/testing/ holds helpers for tests, fuzz targets and benchmarks
only: they may include it, library code may not.

Only quoted includes are read; a path is taken from core/ (the library's
include root). Usage: check_layers.py [repository root] [--built LAYER_MAP]
where LAYER_MAP is the build's list of "layer source" lines (written by
core/layers.cmake), which must agree with this reading of core/layers.txt;
check_layers.py --self-test checks the checker on a small tree of its own.
"""
import pathlib
import re
import sys
import tempfile

TESTING = "testing"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".mm")
TEST_ONLY = re.compile(r"_(test|fuzz|bench)\.(cpp|cc)$")

# Folders outside core/ whose sources sit above every layer of the library.
TOP_FOLDERS = ["tools/devtool", "apps/desktop/native"]


class Layers:
    """core/layers.txt: the layers bottom to top, each a folder of core/."""

    def __init__(self, text):
        self.names = [line.split("#", 1)[0].strip() for line in text.splitlines()]
        self.names = [name for name in self.names if name]
        self.top = len(self.names)  # the tools and the application

    def of_core_path(self, path):
        """The layer of a path relative to core/: its index, TESTING, or None."""
        folder, separator, _ = path.partition("/")
        if not separator:
            return None
        if folder == TESTING:
            return TESTING
        return self.names.index(folder) if folder in self.names else None

    def describe(self, layer):
        if layer == TESTING:
            return "testing"
        if layer == self.top:
            return "the application and tools"
        return self.names[layer]


def problems_in(root):
    root = pathlib.Path(root)
    core = root / "core"
    layers = Layers((core / "layers.txt").read_text())
    found = []
    sources = [(p, p.relative_to(core).as_posix()) for p in sorted(core.rglob("*")) if p.suffix in SOURCE_SUFFIXES]
    for folder in TOP_FOLDERS:
        sources += [(p, None) for p in sorted((root / folder).rglob("*")) if p.suffix in SOURCE_SUFFIXES]
    for path, core_path in sources:
        own = layers.top if core_path is None else layers.of_core_path(core_path)
        shown = path.relative_to(root).as_posix()
        if own is None:
            found.append(f"{shown}: not in the folder of a layer; move it into one, or add its folder to core/layers.txt")
            continue
        test_only = own == TESTING or bool(TEST_ONLY.search(path.name))
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if not (core / target).is_file():
                continue  # a file beside the includer, outside the library
            theirs = layers.of_core_path(target)
            if theirs == TESTING:
                if not test_only:
                    found.append(f"{shown}:{number}: includes {target}: test helpers are for tests, "
                                 "fuzz targets and benchmarks only")
                continue
            mine = layers.top if own == TESTING else own
            if theirs is None or theirs > mine:
                theirs_shown = layers.describe(theirs) if theirs is not None else "an unknown folder"
                found.append(f"{shown}:{number}: includes {target}: {layers.describe(mine)} may not include "
                             f"{theirs_shown}, a layer above it")
    return found


def disagreements_with_build(root, layer_map):
    """Where the build's layer libraries differ from this reading of core/layers.txt.

    layer_map holds one "layer path" line per library source, path relative
    to core/. Every library source must be in the layer that this checker
    gives it, and none may be missing.
    """
    root = pathlib.Path(root)
    core = root / "core"
    layers = Layers((core / "layers.txt").read_text())
    found = []
    built = {}
    for line in layer_map.splitlines():
        if line.strip():
            layer, path = line.split(maxsplit=1)
            built[path] = layer
            mine = layers.of_core_path(path)
            expected = layers.names[mine] if isinstance(mine, int) else "no layer library"
            if layer != expected:
                found.append(f"core/{path}: built into the {layer} layer, core/layers.txt puts it in {expected}")
    for path in sorted(core.rglob("*.cpp")):
        relative = path.relative_to(core).as_posix()
        if relative not in built and not TEST_ONLY.search(path.name) and not relative.startswith(TESTING + "/"):
            found.append(f"core/{relative}: library source that no layer library builds")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        files = {
            "core/layers.txt": "# bottom to top\nvocabulary\nsupport\nopc\nsheet\nengine  # last\n",
            "core/vocabulary/error.h": "",
            "core/opc/guard.h": '#include "opc/package.h"\n',
            "core/opc/guard.cpp": '#include "opc/guard.h"\n#include "sheet/scan.h"\n',
            "core/opc/guard_test.cpp": '#include "testing/scratch.h"\n',
            "core/loose.h": '#include "vocabulary/error.h"\n',
            "core/support/text.h": '#include "vocabulary/error.h"\n',
            "core/support/text.cpp": '#include "support/text.h"\n',
            "core/opc/package.h": '#include "support/text.h"\n#include "engine/options.h"\n',
            "core/engine/options.h": '#include "opc/package.h"\n',
            "core/engine/options_test.cpp": '#include "testing/scratch.h"\n',
            "core/testing/scratch.h": '#include "engine/options.h"\n',
            "core/sheet/scan.h": "",
            "core/sheet/scan.cpp": '#include "testing/scratch.h"\n#include "local.h"\n',
            "core/styles/format.h": "",
            "core/styles/format.cpp": '#include "styles/format.h"\n',
            "tools/devtool/main.cpp": '#include "engine/options.h"\n#include <vector>\n',
        }
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        found = problems_in(root)
        expected = [
            "core/loose.h: not in the folder of a layer",
            "core/opc/guard.cpp:2: includes sheet/scan.h",
            "core/opc/package.h:2: includes engine/options.h",
            "core/sheet/scan.cpp:1: includes testing/scratch.h",
            "core/styles/format.cpp: not in the folder of a layer",
            "core/styles/format.h: not in the folder of a layer",
        ]
        failed = check_found("includes", found, expected)
        layer_map = "opc opc/guard.cpp\nsupport support/text.cpp\nvocabulary sheet/scan.cpp\n"
        found = disagreements_with_build(root, layer_map)
        expected = [
            "core/sheet/scan.cpp: built into the vocabulary layer, core/layers.txt puts it in sheet",
            "core/styles/format.cpp: library source that no layer library builds",
        ]
        failed = check_found("layer map", found, expected) or failed
    if failed:
        return 1
    print("self-test passed")
    return 0


def check_found(what, found, expected):
    """Whether the findings differ from the expected ones (printed if so)."""
    if len(found) != len(expected) or any(not f.startswith(e) for f, e in zip(found, expected)):
        print(f"self-test of the {what} failed; found:\n  " + "\n  ".join(found))
        return True
    return False


def main(argv):
    args = argv[1:]
    if args == ["--self-test"]:
        return self_test()
    layer_map = None
    if "--built" in args:
        at = args.index("--built")
        layer_map = pathlib.Path(args[at + 1]).read_text()
        del args[at:at + 2]
    root = args[0] if args else pathlib.Path(__file__).resolve().parent.parent
    found = problems_in(root)
    for problem in found:
        print(problem)
    if found:
        print(f"{len(found)} include(s) reach a layer above their own")
    disagreeing = [] if layer_map is None else disagreements_with_build(root, layer_map)
    for problem in disagreeing:
        print(problem)
    if disagreeing:
        print("the build's layer libraries and core/layers.txt disagree")
    if found or disagreeing:
        return 1
    print("every include reaches only its own layer or one below")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
