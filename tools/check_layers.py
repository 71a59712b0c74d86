#!/usr/bin/env python3
"""Fails when a source file includes a layer above its own.

The layers of core/ are listed, bottom to top, in core/layers.txt, one
folder of core/ each: the shared vocabulary (vocabulary/: error.h,
result.h, resource_limits.h, ...), then support, opc, styles, sheet,
xml_edit, transforms, engine, batch and run. core/layers.cmake builds one
library per layer from the same list. core/testing/ holds helpers for
tests, fuzz targets and benchmarks only: they may include it, library code
may not.

The developer tool (tools/devtool/) sits on top of core/ and may include
any of its layers, but nothing of the application. The application's
native side (apps/desktop/native/) sits on top of core/ too, in layers of
its own, listed bottom to top in apps/desktop/native/layers.txt (first word
of each line); apps/desktop/CMakeLists.txt builds its targets from the same
list. Its testing/ folder holds the stand-in window and the test build's
hooks: tests may include it, and other code only between
#ifdef KORVANE_TEST_HOOKS and its #endif. Its tools/ folder holds programs
the build runs, which may include any layer. Nothing in core/ includes the
application.

Only quoted includes are read; a path is taken from core/ (the library's
include root), and in the application from native/ first. Usage:
check_layers.py [repository root] [--built LAYER_MAP]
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

# The developer tool: above every layer of core/, beside the application.
DEVTOOL = "tools/devtool"
# The application's native side and its list of layers.
NATIVE = "apps/desktop/native"
NATIVE_TOOLS = "tools"
HOOKS_GUARD = re.compile(r"^\s*#\s*(ifdef\s+KORVANE_TEST_HOOKS\b|if\s+(defined\s*\(?\s*)?KORVANE_TEST_HOOKS\b)")
CONDITIONAL = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|else|endif)\b")


class Layers:
    """A layers file: the layers bottom to top, each a folder beside the file."""

    def __init__(self, text):
        words = [line.split("#", 1)[0].split() for line in text.splitlines()]
        self.names = [line[0] for line in words if line]
        self.top = len(self.names)  # above them all: the tools and the application

    def of_path(self, path):
        """The layer of a path relative to the layers' root: its index, TESTING, or None."""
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


def read_layers(path):
    """A layers file: the first word of each line that is not a comment."""
    return Layers(path.read_text())


def includes(path):
    """(line number, included path, whether inside #ifdef KORVANE_TEST_HOOKS) per quoted include."""
    guards = []  # per open conditional: whether it is the test hooks' branch
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        conditional = CONDITIONAL.match(line)
        if conditional:
            word = conditional.group(1)
            if word in ("if", "ifdef", "ifndef"):
                guards.append(bool(HOOKS_GUARD.match(line)))
            elif word in ("elif", "else") and guards:
                guards[-1] = False
            elif word == "endif" and guards:
                guards.pop()
            continue
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1), any(guards)


def sources_under(folder):
    return [p for p in sorted(folder.rglob("*")) if p.suffix in SOURCE_SUFFIXES] if folder.is_dir() else []


def problems_in(root):
    root = pathlib.Path(root)
    core = root / "core"
    native = root / NATIVE
    layers = read_layers(core / "layers.txt")
    found = []
    for path in sources_under(core):
        found += core_problems(core, native, layers, path, root)
    for path in sources_under(root / DEVTOOL):
        found += core_problems(core, native, layers, path, root, own=layers.top)
    if native.is_dir():
        app_layers = read_layers(native / "layers.txt")
        for path in sources_under(native):
            found += app_problems(core, native, layers, app_layers, path, root)
    return found


def core_problems(core, native, layers, path, root, own=None):
    """A source of core/, or of the developer tool when `own` is layers.top."""
    found = []
    who = "core" if own is None else "the developer tool"
    if own is None:
        own = layers.of_path(path.relative_to(core).as_posix())
    shown = path.relative_to(root).as_posix()
    if own is None:
        return [f"{shown}: not in the folder of a layer; move it into one, or add its folder to core/layers.txt"]
    test_only = own == TESTING or bool(TEST_ONLY.search(path.name))
    for number, target, _ in includes(path):
        if not (core / target).is_file():
            if (native / target).is_file():
                found.append(f"{shown}:{number}: includes {target}: {who} may not include the application")
            continue  # a file beside the includer, outside the library
        theirs = layers.of_path(target)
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


def app_problems(core, native, layers, app_layers, path, root):
    """An application source: its own layers, then core/ below them all."""
    found = []
    shown = path.relative_to(root).as_posix()
    relative = path.relative_to(native).as_posix()
    own = NATIVE_TOOLS if relative.startswith(NATIVE_TOOLS + "/") else app_layers.of_path(relative)
    if own is None:
        return [f"{shown}: not in the folder of a layer; move it into one, or add its folder to {NATIVE}/layers.txt"]
    test_only = own == TESTING or bool(TEST_ONLY.search(path.name))
    for number, target, hooks in includes(path):
        if (native / target).is_file():
            theirs = app_layers.of_path(target)
            if theirs == TESTING:
                if not (test_only or hooks):
                    found.append(f"{shown}:{number}: includes {target}: the test helpers are for tests, and for "
                                 "the test hooks inside #ifdef KORVANE_TEST_HOOKS")
            elif own not in (TESTING, NATIVE_TOOLS) and (theirs is None or theirs > own):
                theirs_shown = app_layers.describe(theirs) if theirs is not None else "an unknown folder"
                found.append(f"{shown}:{number}: includes {target}: {app_layers.describe(own)} may not include "
                             f"{theirs_shown}, a layer above it")
        elif (core / target).is_file() and layers.of_path(target) == TESTING and not test_only:
            found.append(f"{shown}:{number}: includes {target}: test helpers are for tests, "
                         "fuzz targets and benchmarks only")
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
            mine = layers.of_path(path)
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
            "core/engine/options.cpp": '#include "engine/options.h"\n#include "commands/call.h"\n',
            "tools/devtool/main.cpp": '#include "engine/options.h"\n#include <vector>\n',
            "tools/devtool/shrink.cpp": ('#include "shrink.h"\n#include "page_link/page_calls.h"\n'
                                         '#include "testing/scratch.h"\n'),
            # The application: a windowless layer under the window's.
            NATIVE + "/layers.txt": "commands windowless\npage_link windowless  # the page\nwindow window\n",
            NATIVE + "/main.cpp": '#include "window/shell.h"\n',
            NATIVE + "/commands/call.h": '#include "engine/options.h"\n',
            NATIVE + "/commands/call.cpp": '#include "commands/call.h"\n#include "testing/scratch.h"\n',
            NATIVE + "/page_link/page_calls.h": '#include "commands/call.h"\n',
            NATIVE + "/page_link/page_calls.cpp": '#include "page_link/page_calls.h"\n#include "window/shell.h"\n',
            NATIVE + "/window/shell.h": '#include "page_link/page_calls.h"\n',
            NATIVE + "/window/shell.cpp": ('#include "window/shell.h"\n#ifdef KORVANE_TEST_HOOKS\n#if X\n#endif\n'
                                           '#include "testing/hooks.h"\n#else\n#include "testing/hooks.h"\n#endif\n'
                                           '#include "testing/hooks.h"\n'),
            NATIVE + "/window/shell_test.cpp": '#include "testing/hooks.h"\n#include "testing/scratch.h"\n',
            NATIVE + "/testing/hooks.h": '#include "window/shell.h"\n',
            NATIVE + "/tools/pack.cpp": '#include "window/shell.h"\n',
        }
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        found = problems_in(root)
        expected = [
            "core/engine/options.cpp:2: includes commands/call.h: core may not include the application",
            "core/loose.h: not in the folder of a layer",
            "core/opc/guard.cpp:2: includes sheet/scan.h",
            "core/opc/package.h:2: includes engine/options.h",
            "core/sheet/scan.cpp:1: includes testing/scratch.h",
            "core/styles/format.cpp: not in the folder of a layer",
            "core/styles/format.h: not in the folder of a layer",
            "tools/devtool/shrink.cpp:2: includes page_link/page_calls.h: the developer tool may not include",
            "tools/devtool/shrink.cpp:3: includes testing/scratch.h: test helpers are for tests",
            NATIVE + "/commands/call.cpp:2: includes testing/scratch.h: test helpers are for tests",
            NATIVE + "/main.cpp: not in the folder of a layer",
            NATIVE + "/page_link/page_calls.cpp:2: includes window/shell.h: page_link may not include window",
            NATIVE + "/window/shell.cpp:7: includes testing/hooks.h: the test helpers are for tests",
            NATIVE + "/window/shell.cpp:9: includes testing/hooks.h: the test helpers are for tests",
        ]
        failed = check_found("includes", found, expected)
        layer_map = "engine engine/options.cpp\nopc opc/guard.cpp\nsupport support/text.cpp\nvocabulary sheet/scan.cpp\n"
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
