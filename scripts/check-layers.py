#!/usr/bin/env python3
"""The layer check: every library uses only the libraries its DEPS name (and, through them, theirs).

Reads <build>/layers.txt (written by CMake, cmake/Vuzad.cmake's vz_layer and vz_layer_tests; each
host kit of Platform/ is a library of its own, which may use the kits it links) and prints every
edge to a library a user may not reach:
 - symbols: a symbol a library's objects leave undefined that only a library it may not use defines
   (nm; a strong definition counts before a weak one; operator new and delete are the C++
   runtime's, whichever library replaces them);
 - includes: a header an object read that lies in the folder of a library the object's code may
   not use, however the include was written (through an include folder, relative, in angle
   brackets) and whether the source included it or a header did. The headers come from ninja's
   dependency record of the build folder (`ninja -t deps`: every header the compiler read for
   each object) and of the build trees it holds (the fuzz tree). An object is its target's code:
   a library's (its DEPS reach), a test executable's or test support's (what it links reach); an
   object of another target (a tool, a benchmark, a fuzz target) is the code of the library whose
   folder holds its source, a test source there (a name holding "Test", or under a fuzz/ folder)
   that of the library's test executable; a fuzz target's ("fuzz <target> <linked...>" lines, its
   seed writer's too) may also use what it links. A header the build writes belongs to the library
   compiling the generated source beside it ("X.gen.h" with "X.gen.cpp"). What a header reads
   counts for the objects that read it: one that only higher objects read is held to theirs;
 - test homes: a test executable compiles the tests (*Tests.cpp) of its own library's units only,
   so that a failing test names the library that broke. Test support (an environment, fixtures,
   test classes: a *TestSupport.cpp or a source of a library's TEST_SUPPORT) serves the
   executables of its library and of the libraries above it (an executable of no library: those
   that link its library).
Paths are compared as real paths (symbolic links resolved: the tree, the build folder and every
file the record names), so that a file is the library's whose folder holds what a link leads to.
Exits 1 when there is such an edge, 2 when the build cannot be checked: an archive or the
dependency record of a library's source is missing (not built yet), a file of the tree or the
build folder that an object's record names is newer than that record or gone (the record no longer
tells what the object reads: build first), or the build folder is no ninja build (another
generator keeps no record the check can read).
Usage: scripts/check-layers.py <build>/layers.txt [--root <tree>] [--ninja <program>]
(the tree the folders are relative to: by default the one holding this script; the ninja program:
by default the one on the path).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# The members of a batch unit (a generated source including test sources).
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_layers(path):
    libraries, archives, folders, deps, generated, tests, test_sources, test_dirs, fuzz = [], {}, {}, {}, {}, {}, {}, {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) < 2:
                continue
            kind, name, rest = words[0], words[1], words[2:]
            if kind == "library":
                libraries.append(name)
                archives[name] = rest[0]
                folders[name] = rest[1:]
            elif kind == "deps":
                deps[name] = rest
            elif kind == "generated":
                generated[name] = [os.path.realpath(source) for source in rest]
            elif kind == "tests":
                tests[name] = rest
            elif kind == "testsources":
                test_sources[name] = rest
            elif kind == "testdir":
                test_dirs[name] = rest[0]
            elif kind == "fuzz":
                fuzz[name] = rest
    # A source named relative to the folder of the target that adds it, as CMake keeps it.
    for name, sources in test_sources.items():
        if name in test_dirs:
            test_sources[name] = [os.path.realpath(os.path.join(test_dirs[name], s)) for s in sources]
    return libraries, archives, folders, deps, generated, tests, test_sources, fuzz


def closures(libraries, deps):
    """Every library with the libraries it may use: itself, its DEPS and theirs."""
    known = set(libraries)
    reach = {}

    def visit(name, path):
        if name in reach:
            return reach[name]
        if name in path:
            raise SystemExit("layer check: DEPS form a cycle through %s" % name)
        found = {name}
        for dep in deps.get(name, []):
            if dep in known:
                found |= visit(dep, path | {name})
        reach[name] = found
        return found

    for name in libraries:
        visit(name, frozenset())
    return reach


def nm_symbols(archive):
    defined = subprocess.run(["nm", "-A", "-P", "-g", "--defined-only", archive], check=True,
                             capture_output=True, text=True).stdout
    undefined = subprocess.run(["nm", "-A", "-P", "-u", archive], check=True, capture_output=True, text=True).stdout

    def object_of(word):
        word = word.rstrip(":")
        return word[word.rfind("[") + 1:].rstrip("]") if "[" in word else word

    definitions = []
    for line in defined.splitlines():
        words = line.split()
        if len(words) >= 3:
            definitions.append((words[1], "W" if words[2] in ("W", "V") else "D", object_of(words[0])))
    uses = [(line.split()[1], object_of(line.split()[0])) for line in undefined.splitlines() if len(line.split()) >= 2]
    return definitions, uses


# The global allocation and deallocation functions (operator new and delete in every form): the C++
# runtime defines them and a program may replace them, as VuzadCore does; a library calling them
# depends on the runtime, not on the replacement.
REPLACEABLE = re.compile(r"^_Z(nw|na|dl|da)")


def symbol_edges(libraries, archives, reach):
    for name in libraries:
        if not os.path.isfile(archives[name]):
            print("layer check: %s has no archive %s (build first)" % (name, archives[name]), file=sys.stderr)
            sys.exit(2)
    with ThreadPoolExecutor(max_workers=4) as pool:
        tables = dict(zip(libraries, pool.map(nm_symbols, [archives[n] for n in libraries])))
    strong, weak, own = {}, {}, set()
    for name in libraries:
        for symbol, kind, obj in tables[name][0]:
            (strong if kind == "D" else weak).setdefault(symbol, []).append((name, obj))
            own.add((name, symbol))
    edges = set()
    for name in libraries:
        for symbol, obj in tables[name][1]:
            if (name, symbol) in own or REPLACEABLE.match(symbol):
                continue
            definers = strong.get(symbol) or weak.get(symbol)
            if not definers or any(definer in reach[name] for definer, _ in definers):
                continue
            definer, where = definers[0]
            edges.add((name, definer, obj, symbol, where))
    if not edges:
        return []
    names = subprocess.run(["c++filt"], input="\n".join(e[3] for e in sorted(edges)), check=True, capture_output=True,
                           text=True).stdout.splitlines()
    return sorted("upward symbol: %s -> %s: %s uses %s (defined in %s)" % (user, definer, obj, readable, where)
                  for (user, definer, obj, _, where), readable in zip(sorted(edges), names))


def includes_of(path):
    found = []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if match:
                    found.append((number, match.group(1)))
    except OSError:
        pass
    return found


def test_owner(target, tests):
    """The library whose tests an executable holds: <library>Tests, or <library><Part>Tests linking
    the library first."""
    linked = tests.get(target, [])
    if linked and target.startswith(linked[0]) and target.endswith("Tests"):
        return linked[0]
    return None


def test_home_edges(libraries, folders, tests, reach, test_reach, compiled_by, layer_of):
    """The test sources an executable compiles that are not its own library's: another library's
    tests, or the test support of a library above the executable's."""
    support = {}
    for member, targets in compiled_by.items():
        for target in targets:
            if target.endswith("TestSupport"):
                support[member] = target
    known = set(libraries)
    file_layer = {entry: name for name in libraries for entry in folders[name] if os.path.splitext(entry)[1]}
    edges = []
    for member, targets in sorted(compiled_by.items()):
        base = os.path.basename(member)
        owner = layer_of(member)
        # A unit's tests belong to the library that holds the unit, also when it holds single files
        # of another library's folder.
        unit = re.sub(r"(Tests|TestSupport)\.(cpp|cc)$", "", member)
        for suffix in (".h", ".cpp"):
            if unit + suffix in file_layer:
                owner = file_layer[unit + suffix]
                break
        if owner is None or not base.endswith((".cpp", ".cc")):
            continue
        is_support = member in support or re.search(r"TestSupport\.(cpp|cc)$", base)
        if not is_support and not re.search(r"Tests\.(cpp|cc)$", base):
            continue
        for target in sorted(targets):
            if target.endswith("TestSupport"):
                continue
            own = test_owner(target, tests)
            if own == owner:
                continue
            holder = "%s (%s)" % (target, own if own in known else "no library")
            if is_support:
                # Support serves the tests of its library and of the libraries above it.
                above = owner in reach[own] if own in known else owner in test_reach[target]
                if not above:
                    edges.append("test home: %s is %s's test support, compiled by %s below it" % (member, owner, holder))
            else:
                edges.append("test home: %s tests %s, compiled by %s" % (member, owner, holder))
    return edges


RECORD_HEAD = re.compile(r"^(.*): #deps \d+, deps mtime (\d+) \((VALID|STALE)\)$")
TARGET_OF_OBJECT = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/")
COMPILED_SUFFIXES = (".cpp", ".cc", ".c", ".cxx")


def fail(message):
    print("layer check: " + message, file=sys.stderr)
    sys.exit(2)


def record_time_unit(ninja):
    """The nanoseconds of a unit of the times ninja's dependency record keeps: nanoseconds from
    ninja 1.10 on, seconds before."""
    try:
        version = subprocess.run([ninja, "--version"], capture_output=True, text=True).stdout
    except OSError as error:
        fail("cannot run ninja (%s): %s" % (ninja, error))
    numbers = re.match(r"(\d+)\.(\d+)", version.strip())
    return 1 if numbers is None or (int(numbers.group(1)), int(numbers.group(2))) >= (1, 10) else 10**9


def dependency_records(build_root, ninja):
    """[(target, source, [headers], time)] of every object of the build folder and of the build
    trees it holds, as ninja recorded them (real paths; the time of the record in ninja's unit)."""
    trees = [build_root]
    for name in sorted(os.listdir(build_root)):
        if os.path.isfile(os.path.join(build_root, name, "build.ninja")):
            trees.append(os.path.join(build_root, name))
    if not os.path.isfile(os.path.join(build_root, "build.ninja")):
        fail("%s holds no build.ninja: the check reads the headers each object read from ninja's dependency "
             "record, which other generators do not keep (configure with -G Ninja and build)" % build_root)
    records = []
    real = {}
    for tree in trees:
        try:
            listed = subprocess.run([ninja, "-C", tree, "-t", "deps"], capture_output=True, text=True)
        except OSError as error:
            fail("cannot run ninja (%s) for the dependency record of %s: %s" % (ninja, tree, error))
        if listed.returncode != 0:
            fail("ninja -t deps failed in %s:\n%s" % (tree, listed.stderr))
        current = None
        for line in listed.stdout.splitlines():
            head = RECORD_HEAD.match(line)
            if head:
                target = TARGET_OF_OBJECT.search(head.group(1))
                current = [target.group(1) if target else None, None, [], int(head.group(2))]
                records.append(current)
            elif line.startswith("    ") and current is not None:
                # The source is the first compiled file named (the compiler may name a file of
                # its own before it, such as a sanitizer's ignore list); the rest is what it read.
                named = os.path.join(tree, line.strip())
                path = real.get(named)
                if path is None:
                    path = real[named] = os.path.realpath(named)
                if current[1] is None and path.endswith(COMPILED_SUFFIXES):
                    current[1] = path
                else:
                    current[2].append(path)
    if not records:
        fail("the build in %s has no dependency record yet (build it first)" % build_root)
    return records


def changed_since_recorded(records, folders, unit):
    """The files of the folders (the tree and the build folder) that a record names and that are
    newer than that record or gone since, sorted: the record no longer tells what the object
    reads. A file outside them (a system header) cannot change which of the tree's files are read.
    Times are compared in the record's unit (unit: its nanoseconds), as ninja compares them."""
    inside = tuple(folder + "/" for folder in folders)
    times = {}
    changed = set()
    for _, source, headers, recorded in records:
        for path in ([source] if source else []) + headers:
            if not path.startswith(inside):
                continue
            if path not in times:
                try:
                    times[path] = os.stat(path).st_mtime_ns // unit
                except OSError:
                    times[path] = None
            if times[path] is None or times[path] > recorded:
                changed.add(path)
    return sorted(changed)


def sources_of(layers_path, root):
    """{library: [compiled source, absolute]} from the layers' "sources" lines."""
    found = {}
    with open(layers_path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) >= 3 and words[0] == "sources":
                folder = os.path.join(root, words[2])
                found[words[1]] = [os.path.realpath(os.path.join(folder, source)) for source in words[3:]
                                   if source.endswith(COMPILED_SUFFIXES)]
    return found


def main():
    parser = argparse.ArgumentParser(description="The layer check.")
    parser.add_argument("layers", help="<build>/layers.txt")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--ninja", default=shutil.which("ninja") or "ninja")
    options = parser.parse_args()
    root = os.path.realpath(options.root)
    ninja = options.ninja
    layers_path = os.path.abspath(options.layers)
    build_root = os.path.realpath(os.path.dirname(layers_path))
    libraries, archives, folders, deps, generated, tests, test_sources, fuzz = read_layers(layers_path)
    reach = closures(libraries, deps)

    folder_layer = {}
    for name in libraries:
        for folder in folders[name]:
            folder_layer[folder] = name
    ordered_folders = sorted(folder_layer, key=len, reverse=True)

    def layer_of(path):
        for folder in ordered_folders:
            if path == folder or path.startswith(folder + "/"):
                return folder_layer[folder]
        return None

    def tree_path(path):
        return os.path.relpath(path, root) if os.path.isabs(path) and path.startswith(root + "/") else path

    # Generated files: each source belongs to the library compiling it, its header beside it too.
    generated_owner = {}
    for name in libraries:
        for source in generated.get(name, []):
            generated_owner[source] = name
            header = re.sub(r"\.gen\.cpp$", ".gen.h", source)
            if header != source and os.path.isfile(header):
                generated_owner[header] = name

    def owner_of(path):
        """The library whose code a file (an absolute path) is, or None."""
        if path in generated_owner:
            return generated_owner[path]
        if path.startswith(build_root + "/") or not path.startswith(root + "/"):
            return None
        return layer_of(os.path.relpath(path, root))

    # What each test executable may use, and which executables compile each test file.
    test_reach = {target: set().union(*(reach.get(lib, {lib}) for lib in linked)) for target, linked in tests.items()}
    compiled_by = {}
    for target, sources in test_sources.items():
        for source in sources:
            # A unit the build writes (a batch of test sources) stands for the sources it includes.
            if source.startswith(build_root + "/"):
                members = [header for _, header in includes_of(source) if header.endswith((".cpp", ".cc"))]
            else:
                members = [tree_path(source)]
            for member in members:
                compiled_by.setdefault(member, set()).add(target)

    edges = test_home_edges(libraries, folders, tests, reach, test_reach, compiled_by, layer_of)

    # Every library source is built, so that its record holds what it read.
    records = dependency_records(build_root, ninja)
    recorded = {(target, source) for target, source, _, _ in records}
    unrecorded = [(name, source) for name, sources in sources_of(layers_path, root).items() for source in sources
                  if name in reach and (name, source) not in recorded]
    if unrecorded:
        fail("%d sources of the libraries have no dependency record (build first), among them %s (%s)" %
             (len(unrecorded), tree_path(unrecorded[0][1]), unrecorded[0][0]))
    changed = changed_since_recorded(records, (root, build_root), record_time_unit(ninja))
    if changed:
        fail("the build is out of date: build first\nlayer check: %d files changed since the objects that read them "
             "were built, among them %s" % (len(changed), tree_path(changed[0])))

    known = set(libraries)
    for target, source, headers, _ in records:
        # Whose code the object is: (what it may use, the name shown for it).
        if target in known:
            user, allowed = target, reach[target]
        elif target in tests:
            user, allowed = target, test_reach[target]
        else:
            owner = owner_of(source) if source else None
            if owner is None:
                continue
            shown = tree_path(source)
            if ("Test" in os.path.basename(shown) or "/fuzz/" in "/" + shown) and owner + "Tests" in tests:
                user, allowed = owner + "Tests", test_reach[owner + "Tests"]
            else:
                user, allowed = owner, reach[owner]
            # A fuzz target (or its seed writer) also uses what it links.
            if target in fuzz:
                user, allowed = target, allowed.union(*(reach.get(lib, {lib}) for lib in fuzz[target]))
        for header in headers:
            layer = owner_of(header)
            if layer is not None and layer not in allowed:
                edges.append("upward include: %s (%s) reads %s (%s)" % (tree_path(source), user, tree_path(header), layer))

    edges = symbol_edges(libraries, archives, reach) + sorted(set(edges))
    for edge in edges:
        print(edge)
    if edges:
        print("layer check: %d upward dependencies or misplaced tests among %d libraries" % (len(edges), len(libraries)))
        return 1
    print("layer check: no upward dependency among %d libraries (%d test targets, %d objects)" %
          (len(libraries), len(tests), len(records)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
