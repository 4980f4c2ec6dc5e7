#!/usr/bin/env python3
"""The README check: every README.md of the tree reads as a map, and its "Built into" lists are the build's.

Fails (exit 1) on:
 - paragraphs: a paragraph over 10 lines in any README.md of the tree (build folders, those
   holding a CMakeCache.txt or holding the layers.txt read, and hidden folders left out). A paragraph
   is a run of non-blank lines that is not a heading, a table, a fenced code block or a bulleted
   or numbered list; each list item counts on its own, with its continuation lines;
 - "Built into" lists: a folder README's section that disagrees with the build. The section is a
   heading line "## Built into", then bullets that each name a library and units it builds,
       - `VuzadGfxDevice`: `Foo`, `Bar`, `sub/Baz`
   (a library whose list would pass the paragraph limit goes on in a second bullet of its name),
   naming each unit the library compiles in the README's scope once: a unit is the sources and
   header sharing a stem, named by its path relative to the README's folder without the
   extension. A README's scope is its folder and the subfolders below it that have no README of
   their own (a subfolder with a README is that README's scope, and so is everything below it,
   until the next README). Only compiled units count (a header alone builds into no library).
   The check fails when a unit a library compiles is not listed under that library, when a
   listed unit is not one the library compiles, when a bullet names no library of the build, and
   when a folder README has no such section though a folder of its scope holds units of more
   than one library itself (a README whose subfolders each build into one library, such as
   Runtime/'s, needs none; the top README maps the tree and has no scope);
 - the frame of a folder README (every README but the top one): an "## Open first" section, whose
   bullets each begin with the files they name, in backticks, before a colon,
       - `GfxDevice.h`, `GfxDeviceSetup.h`: what to read there
   each a path relative to the README's folder or to the tree that exists; and, when one library
   builds every unit of the README's scope, that library named in the README's lines before its
   first section (its title and opening paragraph).
Which library compiles which source comes from <build>/layers.txt, written by CMake
(cmake/Vuzad.cmake's vz_layer): its "sources <library> <folder> <sources...>" lines, relative
sources starting in the folder (relative folders in the root).
Usage: scripts/check-readmes.py <build>/layers.txt [--root <tree>]
"""
import os
import re
import sys

MAX_PARAGRAPH_LINES = 10
COMPILED_SUFFIXES = (".cpp", ".cc", ".c", ".cxx", ".mm", ".m")
BUILT_INTO_HEADING = "## Built into"
OPEN_FIRST_HEADING = "## Open first"
OPEN_FIRST_ENTRY = re.compile(r"^-\s+((?:`[^`]+`\s*,\s*)*`[^`]+`)\s*:")
BULLET = re.compile(r"^\s*([-*+]|\d+[.)])\s+")
FENCE = re.compile(r"^\s*(```|~~~)")
LIBRARY_BULLET = re.compile(r"^-\s+`([^`]+)`\s*:(.*)$")
UNIT = re.compile(r"`([^`]+)`")


def readme_paths(root, skipped):
    """Every README.md under the root, outside build folders and hidden folders, sorted."""
    found = []
    for directory, folders, names in os.walk(root):
        folders[:] = sorted(f for f in folders if not f.startswith(".") and os.path.join(directory, f) not in skipped and
                            not os.path.isfile(os.path.join(directory, f, "CMakeCache.txt")))
        if "README.md" in names:
            found.append(os.path.join(directory, "README.md"))
    return sorted(found)


def long_paragraphs(lines):
    """(first line number, line count) of every paragraph or list item over the limit."""
    found = []
    start, count = None, 0

    def close():
        if start is not None and count > MAX_PARAGRAPH_LINES:
            found.append((start, count))

    fenced = False
    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            close()
            start, count = None, 0
            fenced = not fenced
            continue
        if fenced:
            continue
        stripped = line.strip()
        if not stripped or stripped.startswith("#") or stripped.startswith("|"):
            # A blank line, a heading or a table row ends the paragraph or item before it.
            close()
            start, count = None, 0
            continue
        if BULLET.match(line):
            close()
            start, count = number, 1
            continue
        if start is None:
            start, count = number, 0
        count += 1
    close()
    return found


def read_sources(layers_path, root):
    """Each library's compiled sources, as paths relative to the root (sources outside it and
    those the build writes left out), and the libraries in order."""
    build_root = os.path.dirname(os.path.realpath(layers_path))
    libraries, sources = [], {}
    with open(layers_path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) < 2:
                continue
            if words[0] == "library":
                libraries.append(words[1])
            elif words[0] == "sources" and len(words) >= 3:
                folder = os.path.join(root, words[2])
                for source in words[3:]:
                    full = os.path.realpath(os.path.join(folder, source))
                    if not full.endswith(COMPILED_SUFFIXES) or not full.startswith(root + os.sep):
                        continue
                    if full == build_root or full.startswith(build_root + os.sep):
                        continue
                    sources.setdefault(words[1], set()).add(os.path.relpath(full, root))
    return libraries, sources


def built_into_section(lines):
    """The README's "Built into" section: (line number of its heading, {library: [(unit, line)]},
    problems), or None without one."""
    for at, line in enumerate(lines):
        if line.rstrip() == BUILT_INTO_HEADING:
            break
    else:
        return None
    listed, problems = {}, []
    bullets = []
    for number in range(at + 2, len(lines) + 1):
        line = lines[number - 1]
        if line.startswith("#"):
            break
        if line.startswith("- "):
            bullets.append([number, line.strip()])
        elif line.strip() and bullets and line.startswith(" "):
            bullets[-1][1] += " " + line.strip()
        elif line.strip():
            problems.append((number, "a line of the section that is no library bullet"))
    for number, text in bullets:
        match = LIBRARY_BULLET.match(text)
        if not match:
            problems.append((number, "a bullet that is not - `Library`: `Unit`, `Unit`, ..."))
            continue
        library = match.group(1)
        units = listed.setdefault(library, [])
        for unit in UNIT.findall(match.group(2)):
            if any(u == unit for u, _ in units):
                problems.append((number, "%s lists %s twice" % (library, unit)))
            units.append((unit, number))
    return at + 1, listed, problems


def frame_faults(shown, folder, lines, root, builders):
    """The faults of a folder README's frame: its "Open first" entries, and the one library that
    builds its scope (builders: the libraries building units in it) unnamed in its opening."""
    faults = []
    heading = next((n for n, line in enumerate(lines, 1) if line.rstrip() == OPEN_FIRST_HEADING), None)
    if heading is None:
        faults.append("%s: no \"%s\" section" % (shown, OPEN_FIRST_HEADING))
    else:
        for number in range(heading + 1, len(lines) + 1):
            line = lines[number - 1]
            if line.startswith("#"):
                break
            if not line.startswith("- "):
                continue
            entry = OPEN_FIRST_ENTRY.match(line)
            if not entry:
                faults.append("%s:%d: Open first: an entry that names no file (- `path`: what it holds)" % (shown, number))
                continue
            for name in UNIT.findall(entry.group(1)):
                if not any(os.path.exists(os.path.join(base, name)) for base in (os.path.join(root, folder), root)):
                    faults.append("%s:%d: Open first: %s does not exist" % (shown, number, name))
    if len(builders) == 1:
        library = next(iter(builders))
        opening = []
        for line in lines:
            if line.startswith("## "):
                break
            opening.append(line)
        if not re.search(r"\b%s\b" % re.escape(library), "\n".join(opening)):
            faults.append("%s: %s builds every unit of its folder, yet its lines before the first section do not name it" %
                          (shown, library))
    return faults


def main():
    arguments = sys.argv[1:]
    root = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    if len(arguments) == 3 and arguments[1] == "--root":
        root = os.path.realpath(arguments[2])
    elif len(arguments) != 1:
        raise SystemExit("usage: check-readmes.py <build>/layers.txt [--root <tree>]")
    layers_path = os.path.realpath(arguments[0])
    libraries, sources = read_sources(layers_path, root)
    known = set(libraries)
    readmes = readme_paths(root, {os.path.dirname(layers_path)})
    # The folder READMEs (the top README maps the tree, not a folder of units).
    readme_folders = {os.path.relpath(os.path.dirname(path), root) for path in readmes} - {"."}

    def scope_of(path):
        """The folder of the README whose scope holds the file: the nearest one above it."""
        folder = os.path.dirname(path)
        while folder and folder not in readme_folders:
            folder = os.path.dirname(folder)
        return folder or None

    # Per README folder: {library: {units}} of the units each library compiles in that scope, and
    # the libraries of each folder of the scope.
    built, folder_libraries = {}, {}
    for library, paths in sources.items():
        for path in sorted(paths):
            folder = scope_of(path)
            if folder is None:
                continue
            unit = os.path.splitext(os.path.relpath(path, folder))[0]
            built.setdefault(folder, {}).setdefault(library, set()).add(unit)
            folder_libraries.setdefault(folder, {}).setdefault(os.path.dirname(path), set()).add(library)

    faults = []
    for path in readmes:
        shown = os.path.relpath(path, root)
        folder = os.path.relpath(os.path.dirname(path), root)
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        for start, count in long_paragraphs(lines):
            faults.append("%s:%d: a paragraph of %d lines (at most %d)" % (shown, start, count, MAX_PARAGRAPH_LINES))
        if folder == ".":
            continue
        here = built.get(folder, {})
        faults += frame_faults(shown, folder, lines, root, here)
        section = built_into_section(lines)
        if section is None:
            for place, names in sorted(folder_libraries.get(folder, {}).items()):
                if len(names) > 1:
                    faults.append("%s: no \"%s\" section, yet %s/ holds units of %s" %
                                  (shown, BUILT_INTO_HEADING, place, ", ".join(sorted(names))))
            continue
        heading, listed, problems = section
        for number, problem in problems:
            faults.append("%s:%d: Built into: %s" % (shown, number, problem))
        for library, units in sorted(listed.items()):
            if library not in known:
                faults.append("%s:%d: Built into: %s is no library of the build" % (shown, units[0][1] if units else heading, library))
                continue
            for unit, number in units:
                if unit not in here.get(library, set()):
                    builders = sorted(lib for lib, names in here.items() if unit in names)
                    where = "built into %s" % ", ".join(builders) if builders else "built into no library here"
                    faults.append("%s:%d: Built into: %s is listed under %s, which does not build it (%s)" %
                                  (shown, number, unit, library, where))
        for library, units in sorted(here.items()):
            names = {unit for unit, _ in listed.get(library, [])}
            for unit in sorted(units - names):
                faults.append("%s:%d: Built into: %s builds %s, not listed under it" % (shown, heading, library, unit))

    for fault in faults:
        print(fault)
    if faults:
        print("README check: %d faults in %d READMEs" % (len(faults), len(readmes)))
        return 1
    print("README check: %d READMEs, no paragraph over %d lines, every Built into list as the build has it, every folder "
          "README's Open first files there" %
          (len(readmes), MAX_PARAGRAPH_LINES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
