#!/usr/bin/env python3
"""The layer check: every library uses only the libraries its DEPS name (and, through them, theirs).

Reads <build>/layers.txt (written by CMake, cmake/Vuzad.cmake's vz_layer and vz_layer_tests) and
prints every edge to a library a user may not reach:
 - symbols: a symbol a library's objects leave undefined that only a library it may not use defines
   (nm; a strong definition counts before a weak one);
 - includes: an #include "..." of a header in the folder of a library the including code may not
   use. A library's code is the files under its folders and the generated sources it compiles (and
   the generated headers beside them, "X.gen.h" with "X.gen.cpp"). Test code is checked per test
   executable against the libraries it links: the sources it compiles (the files a batch unit
   includes among them) and the test headers they include; a test file no executable compiles
   or includes (fuzz targets: a name holding "Test", or under a fuzz/ folder) against its
   folder's library's test executable;
 - test homes: a test executable compiles the tests (*Tests.cpp) of its own library's units only,
   so that a failing test names the library that broke. Test support (an environment, fixtures,
   test classes: a *TestSupport.cpp or a source of a library's TEST_SUPPORT) serves the
   executables of its library and of the libraries above it (an executable of no library: those
   that link its library).
Exits 1 when there is such an edge. Usage: scripts/check-layers.py <build>/layers.txt [--root <tree>]
(the tree the folders are relative to: by default the one holding this script).
"""
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".cpp", ".cc", ".inl")


def read_layers(path):
    libraries, archives, folders, deps, generated, tests, test_sources, test_dirs = [], {}, {}, {}, {}, {}, {}, {}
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
                generated[name] = rest
            elif kind == "tests":
                tests[name] = rest
            elif kind == "testsources":
                test_sources[name] = rest
            elif kind == "testdir":
                test_dirs[name] = rest[0]
    # A source named relative to the folder of the target that adds it, as CMake keeps it.
    for name, sources in test_sources.items():
        if name in test_dirs:
            test_sources[name] = [os.path.normpath(os.path.join(test_dirs[name], s)) for s in sources]
    return libraries, archives, folders, deps, generated, tests, test_sources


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
            if (name, symbol) in own:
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


def main():
    arguments = sys.argv[1:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(arguments) == 3 and arguments[1] == "--root":
        root = os.path.abspath(arguments[2])
    elif len(arguments) != 1:
        raise SystemExit("usage: check-layers.py <build>/layers.txt [--root <tree>]")
    layers_path = os.path.abspath(arguments[0])
    generated_root = os.path.join(os.path.dirname(layers_path), "generated")
    libraries, archives, folders, deps, generated, tests, test_sources = read_layers(layers_path)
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

    def header_layer(header):
        if not os.path.exists(os.path.join(root, header)):
            made = os.path.join(generated_root, header)
            if made in generated_owner:
                return generated_owner[made]
        return layer_of(header)

    # What each test executable may use, and which executables compile each test file.
    test_reach = {target: set().union(*(reach.get(lib, {lib}) for lib in linked)) for target, linked in tests.items()}
    build_root = os.path.dirname(layers_path)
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

    # A test header (a name holding "Test") is checked with the executables that compile a source
    # including it, directly or through other test headers.
    header_users = {}
    for member, targets in compiled_by.items():
        pending, seen = [member], set()
        while pending:
            for _, header in includes_of(os.path.join(root, pending.pop())):
                if "Test" in os.path.basename(header) and header not in seen and os.path.isfile(os.path.join(root, header)):
                    seen.add(header)
                    pending.append(header)
                    header_users.setdefault(header, set()).update(targets)

    # Every file to check: (path on disk, path as shown, the library whose code it is).
    files = {}
    for name in libraries:
        for folder in folders[name]:
            top = os.path.join(root, folder)
            if os.path.isfile(top):
                files.setdefault(folder, top)
            for directory, _, names in os.walk(top):
                for base in names:
                    if base.endswith(SOURCE_SUFFIXES):
                        full = os.path.join(directory, base)
                        files.setdefault(os.path.relpath(full, root), full)
    for made in generated_owner:
        files.setdefault(made, made)

    for shown, full in sorted(files.items()):
        user = generated_owner.get(full) or layer_of(shown)
        if user is None:
            continue
        base = os.path.basename(shown)
        targets = compiled_by.get(shown) or header_users.get(shown)
        if targets is None and ("Test" in base or "/fuzz/" in "/" + shown):
            targets = {user + "Tests"} if user + "Tests" in tests else set()
            if not targets:
                targets = None
        for number, header in includes_of(full):
            target_layer = header_layer(header)
            if target_layer is None or target_layer == user:
                continue
            if targets:
                for target in sorted(targets):
                    if target_layer not in test_reach[target]:
                        edges.append("upward include: %s:%d (%s) -> %s (%s)" % (shown, number, target, header, target_layer))
            elif target_layer not in reach[user]:
                edges.append("upward include: %s:%d (%s) -> %s (%s)" % (shown, number, user, header, target_layer))

    edges = symbol_edges(libraries, archives, reach) + sorted(set(edges))
    for edge in edges:
        print(edge)
    if edges:
        print("layer check: %d upward dependencies or misplaced tests among %d libraries" % (len(edges), len(libraries)))
        return 1
    print("layer check: no upward dependency among %d libraries (%d test targets, %d files)" %
          (len(libraries), len(tests), len(files)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
