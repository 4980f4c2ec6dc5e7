#!/usr/bin/env python3
"""Groups a test executable's sources into batches compiled as one unit each.

Batches of two or more sources are written out (see main); a source in no batch is compiled
alone. Sources of one batch share one translation unit, so two sources go
into one batch only when the names they declare at namespace scope (the unnamed namespaces of a
batch's sources are one namespace) and the macros they define cannot meet; a source that declares
a name a header of the tree declares is compiled alone, and a using-directive at namespace scope
reaches every later source of the batch, so a source with one ends its batch. A batch is a run of
consecutive sources.
"""
import os
import pathlib
import re
import sys

KEYWORDS = {
    "if", "for", "while", "switch", "return", "sizeof", "decltype", "alignof", "static_assert",
    "operator", "template", "typename", "namespace", "using", "const", "constexpr", "static",
    "inline", "struct", "class", "enum", "union", "void", "auto", "int", "bool", "char", "float",
    "double", "unsigned", "signed", "long", "short", "volatile", "extern", "TEST", "TEST_F",
    "TEST_P", "INSTANTIATE_TEST_SUITE_P", "TYPED_TEST", "TYPED_TEST_SUITE", "MATCHER", "MATCHER_P",
}

IDENT = re.compile(r"[A-Za-z_]\w*")


def strip_comments_and_strings(text):
    # Comments, character and string literals (raw strings included) become spaces, so that braces
    # and names inside them do not count.
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = text[i + 2:k]
            end = text.find(")" + delim + '"', k)
            i = n if end < 0 else end + len(delim) + 2
            out.append('""')
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append('""')
        else:
            out.append(c)
            i += 1
    return "".join(out)


def declared_name(statement, ends_with_semicolon):
    # The name a namespace-scope declaration or definition introduces, or None.
    s = statement.strip()
    if not s or s.startswith("#"):
        return None
    # A forward declaration or a using-declaration may be repeated: it declares nothing new.
    if ends_with_semicolon and re.fullmatch(r"(class|struct|union|enum(\s+class)?)\s+\w+", s) or re.fullmatch(r"using\s+[\w:]*::\w+", s):
        return None
    s = re.sub(r"^template\s*<.*?>\s*", "", s, flags=re.S)
    m = re.match(r"(?:typedef\s+.*\b(\w+)\s*;)", s, re.S)
    if m:
        return m.group(1)
    m = re.match(r"using\s+(\w+)\s*=", s)
    if m:
        return m.group(1)
    m = re.match(r"(?:enum\s+(?:class|struct)\s+|enum\s+|struct\s+|class\s+|union\s+)(?:alignas\s*\([^)]*\)\s*)?(\w+)", s)
    if m:
        return m.group(1)
    # A function or variable: the last name before the first '(', '=', '[', '{' or ';'.
    head = re.split(r"[(=\[{;]", s, maxsplit=1)[0]
    names = [w for w in IDENT.findall(head) if w not in KEYWORDS]
    if not names:
        return None
    if "operator" in head:
        return None
    return names[-1]


def declared_names(statement, ends_with_semicolon):
    # Every name a namespace-scope declaration introduces: a declaration of several variables
    # ("int a = 1, b = 2;") names one per declarator.
    first = declared_name(statement, ends_with_semicolon)
    if first is None:
        return []
    names = [first]
    flat = statement
    while True:
        shorter = re.sub(r"\([^()]*\)|\[[^\[\]]*\]|\{[^{}]*\}|<[^<>]*>", "", flat)
        if shorter == flat:
            break
        flat = shorter
    if ends_with_semicolon and not re.match(r"\s*(template|using|typedef|enum|struct|class|union)\b", flat):
        for declarator in flat.split(",")[1:]:
            m = re.match(r"[\s*&]*(\w+)", declarator)
            if m and m.group(1) not in KEYWORDS:
                names.append(m.group(1))
    return names


def scan(path):
    text = strip_comments_and_strings(open(path, encoding="utf-8", errors="replace").read())
    names = set(re.findall(r"^[ \t]*#[ \t]*define[ \t]+(\w+)", text, re.M))
    # Preprocessor lines (with their continuations) take no part in the scopes.
    text = re.sub(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", " ", text, flags=re.M)
    using_directive = False
    # Braces nest scopes: namespaces ("ns") and everything else ("body"). Every name declared at
    # namespace scope counts: unnamed namespaces of the sources of a batch are one namespace.
    stack = []
    statement = []
    for c in text:
        if c == "{":
            head = "".join(statement).strip()
            is_namespace = re.fullmatch(r"(inline\s+)?namespace(\s+[\w:]+)?", head) is not None
            if not is_namespace and "body" not in stack:
                names.update(declared_names(head, False))
            stack.append("ns" if is_namespace else "body")
            statement = []
        elif c == "}":
            if stack:
                stack.pop()
            statement = []
        elif c == ";":
            head = "".join(statement).strip()
            if "body" not in stack:
                if re.match(r"using\s+namespace\b", head):
                    using_directive = True
                else:
                    names.update(declared_names(head, True))
            statement = []
        else:
            statement.append(c)
    return names, using_directive


def header_names(root):
    # Names of classes, structs and enums the tree's headers declare at file scope.
    found = set()
    pattern = re.compile(r"^(?:class|struct|enum(?:\s+class)?)\s+(?:alignas\s*\([^)]*\)\s*)?(\w+)", re.M)
    for folder in ("Runtime", "Modules", "Platform", "PlatformDependent", "External", "Tools", "Classes", "app"):
        for path in pathlib.Path(root, folder).rglob("*.h"):
            try:
                found.update(pattern.findall(path.read_text(encoding="utf-8", errors="replace")))
            except OSError:
                pass
    return found


def batches_of(sources, size, engine_names):
    # Runs of consecutive sources, so that the executable's units keep the sources' order (their
    # tests register, and their statics start, in the same order as when each is compiled alone).
    batches = []
    names, members, closed = set(), [], False

    def flush():
        if len(members) > 1:
            batches.append(list(members))
        names.clear()
        members.clear()

    for path in sources:
        declared, using_directive = scan(path)
        # A source that gives a name of the tree's headers its own meaning stays alone: in a batch,
        # a header another source includes would bring the other meaning beside it.
        if declared & engine_names:
            flush()
            continue
        if closed or len(members) >= size or names & declared:
            flush()
        names |= declared
        members.append(path)
        # A using-directive reaches every later source of the batch: such a source ends it.
        closed = using_directive
    flush()
    return batches


def main():
    # test-batches.py <batch size> <source root> <targets file> <output file>: the targets file has
    # one line per executable, "<target>;<source>;<source>...", the output one CMake variable per
    # executable, VZ_BATCHES_<target>, a list of batches whose sources are joined by '|'.
    size, root, targets, output = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    engine_names = header_names(root)
    lines = []
    for line in open(targets, encoding="utf-8").read().splitlines():
        if not line.strip():
            continue
        target, *sources = line.split(";")
        batches = batches_of(sources, size, engine_names)
        lines.append("set(VZ_BATCHES_%s \"%s\")" % (target, ";".join("|".join(b) for b in batches)))
    text = "\n".join(lines) + "\n"
    try:
        if open(output, encoding="utf-8").read() == text:
            return
    except OSError:
        pass
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
