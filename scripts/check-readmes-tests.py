#!/usr/bin/env python3
"""Tests of the README check (check-readmes.py) on a fixture tree (scripts/tests/readmes/: READMEs
stored as README.md.in, so that the tree's own check does not read them, and a layers.txt with the
tree and build folders left open): two libraries share the folder Shared/, whose README holds the
longest paragraph, list item, table, code block and list that pass, and its "Built into" list; the
READMEs' "Open first" entries name files from their folder and from the tree, and the README of
Shared/Own/, whose units one library builds, names it.
Each case copies the fixture, plants at most one fault and runs the check: the clean fixture
passes (a build folder's and a hidden folder's long READMEs left out), and each fault fails with
exactly its lines. Usage: scripts/check-readmes-tests.py
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "tests", "readmes")
CHECK = os.path.join(HERE, "check-readmes.py")
SHARED = os.path.join("Shared", "README.md")
OWN = os.path.join("Shared", "Own", "README.md")


def edit(root, path, old, new):
    full = os.path.join(root, path)
    with open(full, encoding="utf-8") as f:
        text = f.read()
    if old not in text:
        raise SystemExit("check-readmes-tests: %s holds no %r" % (path, old))
    with open(full, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))


LAYERS = os.path.join("build", "layers.txt")
MOVED_FROM = "sources VuzadLow @ROOT@ Shared/Low.cpp Shared/Deep/Grid.cpp"
MOVED_TO = "sources VuzadHigh @ROOT@ Shared/High.cpp"

# (name, the fault planted in the copied tree, the lines the check prints for it; none: passes)
CASES = [
    ("clean", lambda root: None, None),
    ("an 11-line paragraph", lambda root: edit(root, SHARED, "nine, the last line.\n", "nine, the last line.\nten, one too many.\n"),
     ["Shared/README.md:8: a paragraph of 11 lines (at most 10)"]),
    ("an 11-line list item", lambda root: edit(root, SHARED, "  ten.\n", "  ten,\n  eleven.\n"),
     ["Shared/README.md:19: a paragraph of 11 lines (at most 10)"]),
    ("an 11-line Built into bullet", lambda root: edit(root, SHARED, "- `VuzadHigh`: `High`\n", "- `VuzadHigh`: `High`\n" + "  (the list goes on)\n" * 10),
     ["Shared/README.md:68: a paragraph of 11 lines (at most 10)"]),
    ("a library's list going on in a second bullet",
     lambda root: edit(root, SHARED, "- `VuzadLow`: `Deep/Grid`, `Low`", "- `VuzadLow`: `Deep/Grid`\n- `VuzadLow`: `Low`"), None),
    ("a paragraph after a table", lambda root: edit(root, SHARED, "| 9 | nine |\n", "| 9 | nine |\n" + "text\n" * 11),
     ["Shared/README.md:52: a paragraph of 11 lines (at most 10)"]),
    ("a unit moved between libraries without its README",
     lambda root: (edit(root, LAYERS, MOVED_FROM.replace("@ROOT@", root), "sources VuzadLow %s Shared/Low.cpp" % root),
                   edit(root, LAYERS, MOVED_TO.replace("@ROOT@", root), "sources VuzadHigh %s Shared/High.cpp Shared/Deep/Grid.cpp" % root)),
     ["Shared/README.md:69: Built into: Deep/Grid is listed under VuzadLow, which does not build it (built into VuzadHigh)",
      "Shared/README.md:67: Built into: VuzadHigh builds Deep/Grid, not listed under it"]),
    ("no Built into section", lambda root: edit(root, SHARED, "## Built into\n", "## Libraries\n"),
     ["Shared/README.md: no \"## Built into\" section, yet Shared/ holds units of VuzadHigh, VuzadLow"]),
    ("a bullet naming no library", lambda root: edit(root, SHARED, "- `VuzadHigh`: `High`", "- `VuzadHigher`: `High`"),
     ["Shared/README.md:68: Built into: VuzadHigher is no library of the build",
      "Shared/README.md:67: Built into: VuzadHigh builds High, not listed under it"]),
    ("a unit of a subfolder with a README of its own", lambda root: edit(root, SHARED, "`High`\n", "`High`, `Own/Part`\n"),
     ["Shared/README.md:68: Built into: Own/Part is listed under VuzadHigh, which does not build it (built into no library here)"]),
    ("a unit listed twice", lambda root: edit(root, SHARED, "`Deep/Grid`, `Low`", "`Deep/Grid`, `Low`, `Low`"),
     ["Shared/README.md:69: Built into: VuzadLow lists Low twice"]),
    ("no Open first section", lambda root: edit(root, OWN, "## Open first\n", "## Start here\n"),
     ["Shared/Own/README.md: no \"## Open first\" section"]),
    ("an Open first file that does not exist", lambda root: edit(root, OWN, "`Shared/Low.h`, `Shared/High.h`", "`Shared/Low.h`, `High.h`"),
     ["Shared/Own/README.md:8: Open first: High.h does not exist"]),
    ("an Open first entry naming no file", lambda root: edit(root, SHARED, "- `Low.h`:", "- Low.h:"),
     ["Shared/README.md:4: Open first: an entry that names no file (- `path`: what it holds)"]),
    ("a one-library folder's README not naming its library",
     lambda root: edit(root, OWN, "a unit of `VuzadHigh`", "a unit of the higher library"),
     ["Shared/Own/README.md: VuzadHigh builds every unit of its folder, yet its lines before the first section do not name it"]),
]


def copy_fixture(root):
    shutil.copytree(FIXTURE, root)
    build = os.path.join(root, "build")
    for directory, _, names in os.walk(root):
        for name in names:
            if name == "README.md.in":
                os.rename(os.path.join(directory, name), os.path.join(directory, "README.md"))
    os.makedirs(build)
    with open(os.path.join(root, "layers.txt.in"), encoding="utf-8") as f:
        layers = f.read().replace("@ROOT@", root).replace("@BUILD@", build)
    os.remove(os.path.join(root, "layers.txt.in"))
    with open(os.path.join(root, LAYERS), "w", encoding="utf-8") as f:
        f.write(layers)
    # READMEs the check leaves out: a build folder's (its own and another one's) and a hidden folder's.
    long_text = "a line\n" * 20
    for folder in ("build", "build-other", ".hidden"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        with open(os.path.join(root, folder, "README.md"), "w", encoding="utf-8") as f:
            f.write(long_text)
    open(os.path.join(root, "build-other", "CMakeCache.txt"), "w").close()


def run_case(work, name, plant, expected):
    root = os.path.join(work, name.replace(" ", "-"))
    copy_fixture(root)
    plant(root)
    result = subprocess.run([sys.executable, CHECK, os.path.join(root, LAYERS), "--root", root], capture_output=True, text=True)
    lines = result.stdout.splitlines()
    if expected is None:
        if result.returncode == 0:
            return []
        return ["the check failed (%d) on the clean fixture:\n%s%s" % (result.returncode, result.stdout, result.stderr)]
    problems = []
    if result.returncode != 1:
        problems.append("the check exited %d, not 1" % result.returncode)
    if sorted(lines[:-1]) != sorted(expected):
        problems.append("expected the lines\n%s\ngot:\n%s%s" % ("\n".join(expected), result.stdout, result.stderr))
    return problems


def main():
    if len(sys.argv) != 1:
        raise SystemExit("usage: check-readmes-tests.py")
    work = tempfile.mkdtemp(prefix="check-readmes-tests.")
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
    print("check-readmes tests: %d of %d cases failed" % (failed, len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
