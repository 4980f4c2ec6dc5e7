#!/usr/bin/env python3
"""The array-maker check: the engine makes every managed array through ScriptingArrayNew.

ScriptingArrayNew is the one maker that answers null for an array the runtime refuses and that
the tests' failing-array switch (ScriptingFailNextArrayAllocationsForTests) reaches, so that each
caller's handling of a refused array is tested. Fails (exit 1) on any use of the managed runtime's
array maker (mono_array_new and the functions whose names begin with it) in the C and C++ sources
of the tree outside the body of a ScriptingArrayNew definition, naming each by file and line;
comments and string and character literals are not read. Build folders (those holding a
CMakeCache.txt) and hidden folders are left out.
Usage: scripts/check-array-maker.py [--root <tree>]
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inl", ".m", ".mm")
MAKER = re.compile(r"\bmono_array_new\w*")
CHECKED_MAKER = re.compile(r"\bScriptingArrayNew\s*\(")
CHARACTER_PREFIXES = ("u8", "u", "U", "L")


def source_paths(root):
    """Every C or C++ source under the root, outside build folders and hidden folders, sorted."""
    found = []
    for directory, folders, names in os.walk(root):
        folders[:] = sorted(f for f in folders if not f.startswith(".") and not os.path.isfile(os.path.join(directory, f, "CMakeCache.txt")))
        found.extend(os.path.join(directory, name) for name in names if name.endswith(SOURCE_SUFFIXES))
    return sorted(found)


def code_only(text):
    """The text with comments and string and character literals blanked (line breaks kept)."""
    out = []
    i, n = 0, len(text)

    def blank(start, end):
        out.append("".join(c if c == "\n" else " " for c in text[start:end]))

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(i, end)
            i = end
        elif c == "R" and text.startswith('"', i + 1) and word_before(text, i) in ("",) + CHARACTER_PREFIXES:
            open_end = text.find("(", i + 2)
            delimiter = text[i + 2:open_end] if open_end >= 0 else ""
            end = text.find(")" + delimiter + '"', open_end + 1) if open_end >= 0 else -1
            end = n if end < 0 else end + len(delimiter) + 2
            blank(i, end)
            i = end
        elif c == '"' or (c == "'" and not is_digit_separator(text, i)):
            end = i + 1
            while end < n and text[end] != c and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            end = min(end + 1, n)
            blank(i, end)
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def word_before(text, i):
    """The identifier or number characters just before index i."""
    start = i
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] == "_"):
        start -= 1
    return text[start:i]


def is_digit_separator(text, i):
    """A quote inside a number (1'000), not one opening a character literal ('a', u8'a')."""
    word = word_before(text, i)
    return bool(word) and word[0].isdigit()


def matching(code, start, opening, closing):
    """The index just past the bracket that closes the one at start, or -1."""
    depth = 0
    for i in range(start, len(code)):
        if code[i] == opening:
            depth += 1
        elif code[i] == closing:
            depth -= 1
            if depth == 0:
                return i + 1
    return -1


def checked_maker_bodies(code):
    """(start, end) of the body of every ScriptingArrayNew definition in the code."""
    bodies = []
    for found in CHECKED_MAKER.finditer(code):
        parameters_end = matching(code, found.end() - 1, "(", ")")
        if parameters_end < 0:
            continue
        rest = code[parameters_end:].lstrip()
        if not rest.startswith("{"):
            continue  # a declaration or a call
        body_start = len(code) - len(rest)
        body_end = matching(code, body_start, "{", "}")
        bodies.append((body_start, body_end if body_end >= 0 else len(code)))
    return bodies


def uses_outside(code):
    """(line, name) of every use of the runtime's maker outside a ScriptingArrayNew body."""
    bodies = checked_maker_bodies(code)
    found = []
    for use in MAKER.finditer(code):
        if not any(start <= use.start() < end for start, end in bodies):
            found.append((code.count("\n", 0, use.start()) + 1, use.group(0)))
    return found


def main():
    args = sys.argv[1:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if args[:1] == ["--root"] and len(args) == 2:
        root = os.path.abspath(args[1])
    elif args:
        raise SystemExit("usage: check-array-maker.py [--root <tree>]")
    faults = []
    for path in source_paths(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if "mono_array_new" not in text:
            continue
        code = code_only(text)
        shown = os.path.relpath(path, root)
        for line, name in uses_outside(code):
            faults.append("%s:%d: %s used outside ScriptingArrayNew (make managed arrays through ScriptingArrayNew)" % (shown, line, name))
    for fault in faults:
        print(fault)
    print("array-maker check: %d use(s) of the runtime's array maker outside ScriptingArrayNew" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
