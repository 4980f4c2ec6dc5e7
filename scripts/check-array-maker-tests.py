#!/usr/bin/env python3
"""Tests of the array-maker check (check-array-maker.py) on a fixture tree (scripts/tests/arraymaker/:
sources stored as .in files, so that the tree's own check does not read them): Backend/Api.cpp
defines ScriptingArrayNew over mono_array_new, with the maker's name also in comments, a string, a
raw string and a longer identifier, and braces and quotes in comments and literals; Backend/Api.h
declares it; Engine/User.cpp makes its arrays through it.
Each case copies the fixture, plants at most one direct use and runs the check: the clean fixture
passes (direct calls in a build folder and a hidden folder left out), and each planted use fails
with exactly its line. Usage: scripts/check-array-maker-tests.py
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "tests", "arraymaker")
CHECK = os.path.join(HERE, "check-array-maker.py")
API = os.path.join("Backend", "Api.cpp")
HEADER = os.path.join("Backend", "Api.h")
USER = os.path.join("Engine", "User.cpp")
CALL = "mono_array_new(CurrentDomain(), klass, 3)"
SUFFIX = " used outside ScriptingArrayNew (make managed arrays through ScriptingArrayNew)"


def edit(root, path, old, new):
    full = os.path.join(root, path)
    with open(full, encoding="utf-8") as f:
        text = f.read()
    if old not in text:
        raise SystemExit("check-array-maker-tests: %s holds no %r" % (path, old))
    with open(full, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))


def fault(path, line, name="mono_array_new"):
    return "%s:%d: %s%s" % (path, line, name, SUFFIX)


# (name, the use planted in the copied tree, the lines the check prints for it; none: passes)
CASES = [
    ("clean", lambda root: None, None),
    ("a direct call in another file", lambda root: edit(root, USER, "ScriptingArrayNew(klass, 4, 3)", CALL), [fault(USER, 5)]),
    ("a direct call in another function of the maker's file",
     lambda root: edit(root, API, "count + my_mono_array_new_count", "count + (" + CALL + " != nullptr)"), [fault(API, 28)]),
    ("a direct call before the maker's definition",
     lambda root: edit(root, API, "int s_Refusals = 0;", "MonoArray* s_Made = " + CALL + ";"), [fault(API, 5)]),
    ("a kindred maker in a header",
     lambda root: edit(root, HEADER, "struct MonoArray;", "struct MonoArray;\ninline MonoArray* Make() { return mono_array_new_specific(0, 3); }"),
     [fault(HEADER, 4, "mono_array_new_specific")]),
    ("the maker taken as a function pointer",
     lambda root: edit(root, USER, "    return 0;", "    auto maker = &mono_array_new;\n    return maker != nullptr;"), [fault(USER, 10)]),
    ("a call split over two lines", lambda root: edit(root, USER, "ScriptingArrayNew(klass, 4, 3)", "mono_array_new\n        (0, klass, 3)"),
     [fault(USER, 5)]),
    ("a second definition's call after the maker's body",
     lambda root: edit(root, API, "/* mono_array_new_specific", "MonoArray* Other(void* k) { return " + CALL.replace("klass", "k") + "; }\n/* mono_array_new_specific"),
     [fault(API, 25)]),
    ("a call of the maker, not a definition, holds no body",
     lambda root: edit(root, USER, "    return 0;", "    ScriptingArrayNew(nullptr, 4, 1);\n    { return mono_array_new(0, 0, 1) != nullptr; }"),
     [fault(USER, 11)]),
]


def copy_fixture(root):
    shutil.copytree(FIXTURE, root)
    for directory, _, names in os.walk(root):
        for name in names:
            if name.endswith(".in"):
                os.rename(os.path.join(directory, name), os.path.join(directory, name[:-3]))
    # Sources the check leaves out: a build folder's and a hidden folder's.
    for folder in ("build", ".hidden"):
        os.makedirs(os.path.join(root, folder))
        with open(os.path.join(root, folder, "Generated.cpp"), "w", encoding="utf-8") as f:
            f.write("void* Make() { return %s; }\n" % CALL)
    open(os.path.join(root, "build", "CMakeCache.txt"), "w").close()


def run_case(work, name, plant, expected):
    root = os.path.join(work, name.replace(" ", "-").replace(",", "").replace("'", ""))
    copy_fixture(root)
    plant(root)
    result = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
    lines = result.stdout.splitlines()
    if expected is None:
        if result.returncode == 0:
            return []
        return ["the check failed (%d) on the clean fixture:\n%s%s" % (result.returncode, result.stdout, result.stderr)]
    problems = []
    if result.returncode != 1:
        problems.append("the check exited %d, not 1" % result.returncode)
    if lines[:-1] != expected:
        problems.append("expected the lines\n%s\ngot:\n%s%s" % ("\n".join(expected), result.stdout, result.stderr))
    return problems


def main():
    if len(sys.argv) != 1:
        raise SystemExit("usage: check-array-maker-tests.py")
    work = tempfile.mkdtemp(prefix="check-array-maker-tests.")
    failed = 0
    try:
        for name, plant, expected in CASES:
            problems = run_case(work, name, plant, expected)
            print("%s: %s" % (name, "ok" if not problems else "FAILED"))
            for problem in problems:
                print("  " + problem)
            failed += 1 if problems else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("check-array-maker tests: %d of %d cases failed" % (failed, len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
