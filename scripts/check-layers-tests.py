#!/usr/bin/env python3
"""Tests of the layer check (check-layers.py) on a fixture of two libraries, Low below High
(scripts/tests/layers/: their sources and a layers.txt with the tree and build folders left open).
Each case copies the fixture, plants at most one fault, compiles the two libraries' archives (one
unit each) and runs the check: the clean fixture passes, and each planted fault fails with its
line. Usage: scripts/check-layers-tests.py <C++ compiler> <archiver>
"""
import os
import shutil
import subprocess
import sys
import tempfile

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


# (name, the fault planted in the copied tree, the line the check prints for it; none: passes)
CASES = [
    ("clean", lambda root: None, None),
    ("upward include",
     lambda root: append(os.path.join(root, "Low", "Low.cpp"), '#include "High/High.h"\n'),
     "upward include: Low/Low.cpp:7 (Low) -> High/High.h (High)"),
    ("test compiled by the wrong executable",
     lambda root: replace_line(os.path.join(root, "build", "layers.txt"), "testsources HighTests High/HighTests.cpp",
                               "testsources HighTests High/HighTests.cpp Low/LowTests.cpp"),
     "test home: Low/LowTests.cpp tests Low, compiled by HighTests (High)"),
    ("upward symbol",
     lambda root: append(os.path.join(root, "Low", "Low.cpp"), "\nint HighValue();\nint LowAsksHigh()\n{\n    return HighValue();\n}\n"),
     "upward symbol: Low -> High: Low.o uses HighValue() (defined in High.o)"),
]


def run_case(compiler, archiver, work, name, plant, expected):
    root = os.path.join(work, name.replace(" ", "-"))
    shutil.copytree(FIXTURE, root)
    build = os.path.join(root, "build")
    os.makedirs(build)
    with open(os.path.join(root, "layers.txt.in"), encoding="utf-8") as f:
        layers = f.read().replace("@ROOT@", root).replace("@BUILD@", build)
    os.remove(os.path.join(root, "layers.txt.in"))
    with open(os.path.join(build, "layers.txt"), "w", encoding="utf-8") as f:
        f.write(layers)
    plant(root)
    for library in ("Low", "High"):
        obj = os.path.join(build, library + ".o")
        subprocess.run([compiler, "-c", "-I", root, os.path.join(root, library, library + ".cpp"), "-o", obj], check=True)
        subprocess.run([archiver, "rcs", os.path.join(build, "lib%s.a" % library), obj], check=True)
    result = subprocess.run([sys.executable, CHECK, os.path.join(build, "layers.txt"), "--root", root], capture_output=True,
                            text=True)
    lines = result.stdout.splitlines()
    if expected is None:
        if result.returncode == 0:
            return []
        return ["%s: the check failed (%d) on the clean fixture:\n%s%s" % (name, result.returncode, result.stdout, result.stderr)]
    problems = []
    if result.returncode != 1:
        problems.append("%s: the check exited %d, not 1" % (name, result.returncode))
    # The planted fault and nothing else: the fault's line and the count line.
    if expected not in lines or len(lines) != 2:
        problems.append("%s: expected the line %r alone, got:\n%s%s" % (name, expected, result.stdout, result.stderr))
    return problems


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: check-layers-tests.py <C++ compiler> <archiver>")
    compiler, archiver = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="check-layers-tests.")
    try:
        failed = 0
        for name, plant, expected in CASES:
            problems = run_case(compiler, archiver, work, name, plant, expected)
            print("%s: %s" % (name, "ok" if not problems else "FAILED"))
            for problem in problems:
                print("  " + problem)
            failed += 1 if problems else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("check-layers tests: %d of %d cases failed" % (failed, len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
