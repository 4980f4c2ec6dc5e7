#!/usr/bin/env python3
"""Tests of the layer check (check-layers.py) on a fixture of two host kits, KitLow below KitHigh,
two libraries, Low below High, and a fuzz target of Low's that links KitHigh
(scripts/tests/layers/: their sources, a layers.txt and a build.ninja with the tree and build
folders and the tools left open). Each case copies the
fixture, plants at most one fault, builds the fixture with ninja (the objects and the archives,
ninja keeping the headers each object read), may change the built tree and runs the check: the
clean fixture passes, each planted fault fails with its lines, and a build the check cannot read
(or one older than its sources) fails with its message. A few cases run again with the check given
the tree through a symbolic link to it, and give the same result.
Usage: scripts/check-layers-tests.py <C++ compiler> <archiver> <ninja>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "tests", "layers")
CHECK = os.path.join(HERE, "check-layers.py")


def append(path, text):
    with open(path, "a", encoding="utf-8") as f:
        f.write(text)


def replace_line(path, old, new):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if old not in text:
        raise SystemExit("check-layers-tests: %s holds no %r" % (path, old))
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))


def replace_all(path, old, new):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new))


def source_added_since_the_build(root):
    """A source the configuration added to High that the build has not compiled yet."""
    append(os.path.join(root, "High", "HighMore.cpp"), '#include "High/High.h"\n')
    replace_line(os.path.join(root, "build", "layers.txt"), "sources High %s High/High.cpp" % root,
                 "sources High %s High/High.cpp High/HighMore.cpp" % root)


def nothing(root):
    pass


def edit_after_build(path, text):
    """Appends to a file of the built tree, its time two seconds past now, so that it is newer than
    the build's record also where the file system keeps whole seconds."""
    append(path, text)
    later = time.time_ns() + 2 * 10**9
    os.utime(path, ns=(later, later))


def outside_header(root):
    """A header beside the tree, not in it (as a system header is), that the lower library reads."""
    return os.path.join(root + "-outside", "Outside.h")


def read_outside_header(root):
    os.makedirs(os.path.dirname(outside_header(root)))
    append(outside_header(root), "#pragma once\n")
    append(os.path.join(root, "Low", "Low.cpp"), '#include "%s"\n' % outside_header(root))


def header_through_a_link(root):
    """A header of the lower library that is a symbolic link to the higher library's, included."""
    os.symlink(os.path.join("..", "High", "High.h"), os.path.join(root, "Low", "HighLink.h"))
    append(os.path.join(root, "Low", "Low.cpp"), '#include "Low/HighLink.h"\n')


def tree_through_a_link(root):
    """An upward include in a tree that the build reaches through a symbolic link to it, while
    the check is given the tree itself."""
    append(os.path.join(root, "Low", "Low.cpp"), '#include "High/High.h"\n')
    link = root + "-link"
    os.symlink(root, link)
    for name in ("build.ninja", "layers.txt"):
        replace_all(os.path.join(root, "build", name), root, link)


LOW_READS_HIGH = "upward include: Low/Low.cpp (Low) reads High/High.h (High)"
OUT_OF_DATE = "layer check: the build is out of date: build first"

# (name, the fault planted in the copied tree before it is built, the change made to the built
# tree, the exit status and the lines the check prints: on its output for 1, as its error for 2;
# @ROOT@ stands for the copied tree)
CASES = [
    ("clean", nothing, nothing, 0, []),
    ("upward include", lambda root: append(os.path.join(root, "Low", "Low.cpp"), '#include "High/High.h"\n'), nothing, 1,
     [LOW_READS_HIGH]),
    ("upward include through an include folder",
     lambda root: append(os.path.join(root, "Low", "Low.cpp"), '#include "High.h"\n'), nothing, 1, [LOW_READS_HIGH]),
    # Every object reading the header reads what it includes.
    ("relative upward include in a header",
     lambda root: append(os.path.join(root, "Low", "Low.h"), '#include "../High/High.h"\n'), nothing, 1,
     [LOW_READS_HIGH, "upward include: Low/LowTests.cpp (LowTests) reads High/High.h (High)",
      "upward include: Low/fuzz/LowFuzzer.cc (LowFuzz) reads High/High.h (High)"]),
    ("upward include between host kits",
     lambda root: append(os.path.join(root, "Platform", "KitLow", "KitLow.cpp"), "#include <Platform/KitHigh/KitHigh.h>\n"),
     nothing, 1, ["upward include: Platform/KitLow/KitLow.cpp (KitLow) reads Platform/KitHigh/KitHigh.h (KitHigh)"]),
    ("test reading above what its executable links",
     lambda root: append(os.path.join(root, "Low", "LowTests.cpp"), '#include "High/High.h"\n'), nothing, 1,
     ["upward include: Low/LowTests.cpp (LowTests) reads High/High.h (High)"]),
    # The clean fixture's fuzz target reads the higher kit, which it links.
    ("fuzz target reading above what it links",
     lambda root: append(os.path.join(root, "Low", "fuzz", "LowFuzzer.cc"), '#include "High/High.h"\n'), nothing, 1,
     ["upward include: Low/fuzz/LowFuzzer.cc (LowFuzz) reads High/High.h (High)"]),
    ("test compiled by the wrong executable",
     lambda root: replace_line(os.path.join(root, "build", "layers.txt"), "testsources HighTests High/HighTests.cpp",
                               "testsources HighTests High/HighTests.cpp Low/LowTests.cpp"), nothing, 1,
     ["test home: Low/LowTests.cpp tests Low, compiled by HighTests (High)"]),
    ("upward symbol",
     lambda root: append(os.path.join(root, "Low", "Low.cpp"), "\nint HighValue();\nint LowAsksHigh()\n{\n    return HighValue();\n}\n"),
     nothing, 1, ["upward symbol: Low -> High: Low.cpp.o uses HighValue() (defined in High.cpp.o)"]),
    ("built by another generator", nothing, lambda root: os.remove(os.path.join(root, "build", "build.ninja")), 2,
     ["layer check: @ROOT@/build holds no build.ninja: the check reads the headers each object read from ninja's "
      "dependency record, which other generators do not keep (configure with -G Ninja and build)"]),
    ("dependency record lost", nothing, lambda root: os.remove(os.path.join(root, "build", ".ninja_deps")), 2,
     ["layer check: the build in @ROOT@/build has no dependency record yet (build it first)"]),
    ("a source added since the build", nothing, source_added_since_the_build, 2,
     ["layer check: 1 sources of the libraries have no dependency record (build first), among them High/HighMore.cpp (High)"]),
    # The record holds what the objects read when they were built: an edit since then (an upward
    # include written in a source or in a header it reads) is not in it.
    ("a source edited since the build", nothing,
     lambda root: edit_after_build(os.path.join(root, "Low", "Low.cpp"), '#include "High/High.h"\n'), 2,
     [OUT_OF_DATE, "layer check: 1 files changed since the objects that read them were built, among them Low/Low.cpp"]),
    ("a header edited since the build", nothing,
     lambda root: edit_after_build(os.path.join(root, "Low", "Low.h"), '#include "High/High.h"\n'), 2,
     [OUT_OF_DATE, "layer check: 1 files changed since the objects that read them were built, among them Low/Low.h"]),
    ("a header removed since the build", nothing, lambda root: os.remove(os.path.join(root, "Low", "Low.h")), 2,
     [OUT_OF_DATE, "layer check: 1 files changed since the objects that read them were built, among them Low/Low.h"]),
    # A file outside the tree and the build folder (a system header a package update replaced)
    # cannot change which of the tree's files an object reads.
    ("a header outside the tree edited since the build", read_outside_header,
     lambda root: edit_after_build(outside_header(root), "\n"), 0, []),
    # A file is the library's whose folder holds what a link leads to.
    ("upward include through a symbolic link", header_through_a_link, nothing, 1, [LOW_READS_HIGH]),
    ("upward include in a tree built through a symbolic link", tree_through_a_link, nothing, 1, [LOW_READS_HIGH]),
]

# The cases run a second time with the check given its tree through a symbolic link to it: each
# gives what it gives with the tree's own path (the tree's files are named, and found changed, by
# the paths the links lead to).
ROOT_THROUGH_A_LINK = ["clean", "upward include", "a source added since the build", "a header edited since the build"]


def copy_fixture(root, tools):
    shutil.copytree(FIXTURE, root)
    build = os.path.join(root, "build")
    os.makedirs(build)
    for name, folder in (("layers.txt", build), ("build.ninja", build)):
        template = os.path.join(root, name + ".in")
        with open(template, encoding="utf-8") as f:
            text = f.read().replace("@ROOT@", root).replace("@BUILD@", build)
        for key, value in tools.items():
            text = text.replace(key, value)
        os.remove(template)
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
    return build


def run_case(tools, work, case, root_through_a_link=False):
    name, plant, change, status, expected = case
    root = os.path.join(work, name.replace(" ", "-") + ("-root-through-a-link" if root_through_a_link else ""))
    build = copy_fixture(root, tools)
    plant(root)
    ninja = tools["@NINJA@"]
    subprocess.run([ninja, "-C", build], check=True, capture_output=True)
    change(root)
    given = root
    if root_through_a_link:
        given = root + "-given"
        os.symlink(root, given)
    result = subprocess.run([sys.executable, CHECK, os.path.join(build, "layers.txt"), "--root", given, "--ninja", ninja],
                            capture_output=True, text=True)
    expected = [line.replace("@ROOT@", root) for line in expected]
    if status == 0:
        if result.returncode == 0:
            return []
        return ["the check failed (%d) where it passes:\n%s%s" % (result.returncode, result.stdout, result.stderr)]
    problems = []
    if result.returncode != status:
        problems.append("the check exited %d, not %d" % (result.returncode, status))
    # The planted fault and nothing else: its lines (and the count line after them).
    lines = result.stdout.splitlines()[:-1] if status == 1 else result.stderr.splitlines()
    if sorted(lines) != sorted(expected):
        problems.append("expected the lines\n%s\ngot:\n%s%s" % ("\n".join(expected), result.stdout, result.stderr))
    return problems


def main():
    if len(sys.argv) != 4:
        raise SystemExit("usage: check-layers-tests.py <C++ compiler> <archiver> <ninja>")
    tools = {"@CXX@": sys.argv[1], "@AR@": sys.argv[2], "@NINJA@": sys.argv[3]}
    work = tempfile.mkdtemp(prefix="check-layers-tests.")
    try:
        unknown = set(ROOT_THROUGH_A_LINK) - {case[0] for case in CASES}
        if unknown:
            raise SystemExit("check-layers-tests: no case named %s" % ", ".join(sorted(unknown)))
        runs = [(case, False) for case in CASES] + [(case, True) for case in CASES if case[0] in ROOT_THROUGH_A_LINK]
        failed = 0
        for case, root_through_a_link in runs:
            problems = run_case(tools, work, case, root_through_a_link)
            print("%s%s: %s" % (case[0], ", the tree given through a link" if root_through_a_link else "",
                                "ok" if not problems else "FAILED"))
            for problem in problems:
                print("  " + problem)
            failed += 1 if problems else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("check-layers tests: %d of %d cases failed" % (failed, len(runs)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
