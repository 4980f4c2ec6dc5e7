#!/usr/bin/env python3
"""Writes the internal-call bindings from the one table (Runtime/Export/InternalCalls.txt).

Table lines, in registration order (hooks see the pairs in this order):
  call rows:  <name> <status> [<kind> <scope> <self> <registration> <visibility> <library> <unit> <symbol> : <result> (<parameters>)] [<assembly>]
    name          "Ns.Class::member", registered without a parameter list
    status        implemented (native body and extern), native (native body; its managed types are not
                  declared yet, so no extern), staged (raises MissingMethodException; extern when the
                  signature is given). A staged row may stop after its status: name only.
    kind          method, getter or setter (getters and setters become extern property accessors)
    scope         static or instance (instance bodies receive `this` first)
    self          engine (cached-pointer check), pointer (m_Ptr check), none, custom (the body decides)
    registration  raw, or normal for calls that block or wait
    visibility    the extern's C# access; override: a public override of a virtual member of the base class
    library       the library that implements the body; unit: its binding-list function; symbol: the
                  native function (- for Class_member)
    result, parameters  managed types in lookup form ("VuzadEngine.Keyframe&", "System.Int32[]"),
                  parameters as "Type name"; "out " before a by-reference type makes a C# out
                  parameter; "=NativeType" after a type overrides its native form.
    assembly      the file name of the engine assembly that declares the extern (last word, ".dll"),
                  "VuzadEngine.CoreModule.dll" when left out; every assembly gets its own externs file.
  value <managed type> <native type|-> <header|-> <bytes> [flags=<offsets>] [<assembly>]   a value type passed by
                  address, with its size and the engine assembly declaring it (core module when left out); flags:
                  the byte offsets of its System.Boolean fields ("0-5,8"), which the binding lists make 0 or 1
  enum <managed type> <native integer type>                  an enumeration's native form
  native <native type> <header>                              the header of a native type a row names
  struct <managed type>                                      an owner class declared as a struct

Managed flags (System.Boolean) are bytes in which any value but 0 means true, and a damaged file can
put any byte into one. The bodies keep C++ bool in their prototypes; the binding lists register, for
every row that passes a flag (by value, by reference, or as a field of a value passed by address), a
function that takes the bytes and hands the body exactly true or false (a flag written back is 0 or
1), so that no other value of a bool enters the engine. Answered flags come from C++ bools already.
"""
import argparse
import os
import re
import sys

DEFAULT_NATIVE = {
    "System.Void": "void",
    "System.Single": "float",
    "System.Double": "double",
    "System.Boolean": "bool",
    "System.Byte": "uint8_t",
    "System.SByte": "int8_t",
    "System.Int16": "int16_t",
    "System.UInt16": "uint16_t",
    "System.Int32": "int32_t",
    "System.UInt32": "uint32_t",
    "System.Int64": "int64_t",
    "System.UInt64": "uint64_t",
    "System.Char": "uint16_t",
    "System.IntPtr": "void*",
    "System.UIntPtr": "void*",
    "System.String": "ScriptingStringPtr",
}
CSHARP_KEYWORDS = {"System.Void": "void"}
CORE_ASSEMBLY = "VuzadEngine.CoreModule.dll"


class TableError(Exception):
    pass


class Param:
    def __init__(self, managed, name, out, native):
        self.managed = managed  # lookup form
        self.name = name
        self.out = out
        self.native = native  # explicit override or None


class Row:
    def __init__(self, line_number, name, status):
        self.line = line_number
        self.name = name
        self.status = status
        self.cls, self.member = name.split("::")
        self.signature = False
        self.kind = self.scope = self.self_check = self.visibility = None
        self.raw = True
        self.library = self.unit = self.symbol = None
        self.result = None
        self.params = []
        self.assembly = CORE_ASSEMBLY

    @property
    def namespace(self):
        return self.cls.rpartition(".")[0]

    @property
    def class_name(self):
        return self.cls.rpartition(".")[2]

    def lookup(self):
        if not self.signature:
            return self.name
        return "%s(%s)" % (self.name, ",".join(p.managed for p in self.params))

    def native_symbol(self):
        return self.symbol or "%s_%s" % (self.class_name, self.member)


class Table:
    def __init__(self):
        self.rows = []
        self.values = {}  # managed -> (native, header, size)
        self.value_flags = {}  # managed -> byte offsets of its flag fields
        self.value_assemblies = {}  # managed -> assembly file name
        self.enums = {}
        self.natives = {}  # native type -> header
        self.structs = set()

    def native_type(self, managed, explicit):
        if explicit:
            return explicit
        if managed.endswith("&") or managed.endswith("*"):
            base = managed[:-1]
            if base in self.values and self.values[base][0] != "-":
                return self.values[base][0] + "*"
            return self.native_type(base, None) + "*"
        if managed.endswith("[]") or managed == "System.Array":
            return "ScriptingArrayPtr"
        if managed in DEFAULT_NATIVE:
            return DEFAULT_NATIVE[managed]
        if managed in self.enums:
            return self.enums[managed]
        if managed in self.values:
            raise TableError("value type %s travels by address (add '&')" % managed)
        return "ScriptingObjectPtr"


def split_type(text):
    explicit = None
    if "=" in text:
        text, explicit = text.split("=", 1)
    return text, explicit


def parse_flag_offsets(text, size, line_number):
    """"0-5,8" -> [0, 1, 2, 3, 4, 5, 8]: each offset once, inside the value."""
    offsets = []
    for part in text.split(","):
        try:
            first, _, last = part.partition("-")
            low, high = int(first), int(last or first)
        except ValueError:
            raise TableError("line %d: flag offsets '%s' are not numbers and ranges" % (line_number, text))
        offsets += range(low, high + 1)
    if not offsets or sorted(set(offsets)) != offsets or offsets[0] < 0 or offsets[-1] >= size:
        raise TableError("line %d: flag offsets '%s' are not rising offsets inside the %d bytes" % (line_number, text, size))
    return offsets


def parse_params(text, line_number):
    params = []
    text = text.strip()
    if not text:
        return params
    for part in text.split(","):
        words = part.split()
        out = False
        if words and words[0] == "out":
            out = True
            words = words[1:]
        if len(words) != 2:
            raise TableError("line %d: parameter '%s' is not 'Type name'" % (line_number, part.strip()))
        managed, explicit = split_type(words[0])
        if out and not managed.endswith("&"):
            raise TableError("line %d: out parameter %s is not by reference" % (line_number, words[1]))
        params.append(Param(managed, words[1], out, explicit))
    return params


ROW = re.compile(r"^(\S+)\s+(implemented|native|staged)((?:\s.*?)?)(?:\s+(\S+\.dll))?$")
SIGNATURE = re.compile(r"^(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s*:\s*(\S+)\s*\((.*)\)\s*$")


def parse_table(path):
    table = Table()
    names = set()
    with open(path, encoding="utf-8") as f:
        for number, raw_line in enumerate(f, 1):
            line = raw_line.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "value":
                extra = words[5:]
                flags = [w for w in extra if w.startswith("flags=")]
                rest = [w for w in extra if not w.startswith("flags=")]
                if len(words) < 5 or len(flags) > 1 or len(rest) > 1:
                    raise TableError("line %d: value <managed> <native> <header> <bytes> [flags=<offsets>] [<assembly>]" % number)
                size = int(words[4])
                table.values[words[1]] = (words[2], words[3], size)
                table.value_assemblies[words[1]] = rest[0] if rest else CORE_ASSEMBLY
                if flags:
                    table.value_flags[words[1]] = parse_flag_offsets(flags[0][len("flags="):], size, number)
                continue
            if words[0] == "enum":
                table.enums[words[1]] = words[2]
                continue
            if words[0] == "native":
                table.natives[words[1]] = words[2]
                continue
            if words[0] == "struct":
                table.structs.add(words[1])
                continue
            match = ROW.match(line)
            if not match or "::" not in match.group(1):
                raise TableError("line %d: not a table row: %s" % (number, line))
            row = Row(number, match.group(1), match.group(2))
            if match.group(4):
                row.assembly = match.group(4)
            if row.name in names:
                raise TableError("line %d: %s is listed twice" % (number, row.name))
            names.add(row.name)
            rest = match.group(3).strip()
            if row.status == "staged" and rest in ("raw", "normal"):
                row.raw = rest == "raw"
            elif rest:
                sig = SIGNATURE.match(rest)
                if not sig:
                    raise TableError("line %d: malformed columns: %s" % (number, rest))
                row.signature = True
                row.kind, row.scope, row.self_check, registration, row.visibility, library, unit, symbol = sig.groups()[:8]
                result, explicit = split_type(sig.group(9))
                row.result = Param(result, "", False, explicit)
                row.params = parse_params(sig.group(10), number)
                check_columns(row, registration, library, unit, symbol)
            elif row.status != "staged":
                raise TableError("line %d: %s %s needs its signature" % (number, row.name, row.status))
            table.rows.append(row)
    return table


def check_columns(row, registration, library, unit, symbol):
    where = "line %d: %s" % (row.line, row.name)
    if row.kind not in ("method", "getter", "setter"):
        raise TableError("%s: kind %s" % (where, row.kind))
    if row.scope not in ("static", "instance"):
        raise TableError("%s: scope %s" % (where, row.scope))
    if row.self_check not in ("engine", "pointer", "none", "custom"):
        raise TableError("%s: self check %s" % (where, row.self_check))
    if row.scope == "static" and row.self_check in ("engine", "pointer"):
        raise TableError("%s: a static call has no self to check" % where)
    if registration not in ("raw", "normal"):
        raise TableError("%s: registration %s" % (where, registration))
    if row.visibility not in ("public", "internal", "protected", "private", "override"):
        raise TableError("%s: visibility %s" % (where, row.visibility))
    row.raw = registration == "raw"
    bound = row.status in ("implemented", "native")
    if bound and (library == "-" or unit == "-"):
        raise TableError("%s: a bound row names its library and unit" % where)
    if not bound and (library != "-" or unit != "-"):
        raise TableError("%s: a staged row has no library or unit" % where)
    row.library = None if library == "-" else library
    row.unit = None if unit == "-" else unit
    row.symbol = None if symbol == "-" else symbol
    if row.kind == "getter":
        if not row.member.startswith("get_") or row.params or row.result.managed == "System.Void":
            raise TableError("%s: a getter is get_<name>() with a result" % where)
    if row.kind == "setter":
        if not row.member.startswith("set_") or len(row.params) != 1 or row.result.managed != "System.Void":
            raise TableError("%s: a setter is set_<name>(value) without a result" % where)


# ---- C++ ------------------------------------------------------------------------------------

def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def prototype(table, row):
    params = []
    if row.scope == "instance":
        params.append("ScriptingObjectPtr self")
    for p in row.params:
        params.append("%s %s" % (table.native_type(p.managed, p.native), p.name))
    return "%s %s(%s);" % (table.native_type(row.result.managed, row.result.native), row.native_symbol(), ", ".join(params))


def write_registration_list(table, out):
    lines = ["// Generated from Runtime/Export/InternalCalls.txt: every internal call in registration order",
             "// {name, lookup name, raw, staged}."]
    for row in table.rows:
        lines.append("{%s, %s, %s, %s}," % (cpp_string(row.name), cpp_string(row.lookup()), "true" if row.raw else "false",
                                          "true" if row.status == "staged" else "false"))
    write(out, "\n".join(lines) + "\n")


def fnv1a32(text):
    """32-bit FNV-1a over the UTF-8 bytes, as the engine's HashFNV1a32."""
    value = 0x811C9DC5
    for byte in text.encode("utf-8"):
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return value


def index_slots(names):
    """Open addressing over a power of two of at least twice the names (so every probe ends at an
    empty slot): each name's row sits at its hash's slot or at the first free one after it."""
    size = 1
    while size < 2 * len(names):
        size *= 2
    slots = [-1] * size
    for row, name in enumerate(names):
        slot = fnv1a32(name) & (size - 1)
        while slots[slot] >= 0:
            slot = (slot + 1) & (size - 1)
        slots[slot] = row
    return slots


def write_index(table, out):
    slots = index_slots([row.name for row in table.rows])
    if len(table.rows) > 0x7FFF:
        raise TableError("%d rows do not fit the index's 16-bit entries" % len(table.rows))
    lines = ["#pragma once",
             "// Generated from Runtime/Export/InternalCalls.txt: the registration list's rows by name. A name's",
             "// row is at slot HashFNV1a32(name) & kInternalCallIndexMask or at the first slot after it that",
             "// holds the row of that name; an empty slot (-1) on the way means the name is not in the list.",
             "#include <cstddef>",
             "#include <cstdint>",
             "",
             "inline constexpr size_t kInternalCallIndexRowCount = %d;" % len(table.rows),
             "inline constexpr uint32_t kInternalCallIndexMask = %d;" % (len(slots) - 1),
             "inline constexpr int16_t kInternalCallIndex[%d] = {" % len(slots)]
    for start in range(0, len(slots), 16):
        lines.append("    " + ", ".join(str(s) for s in slots[start:start + 16]) + ",")
    lines.append("};")
    write(out, "\n".join(lines) + "\n")


def library_rows(table, library):
    return [r for r in table.rows if r.library == library]


def headers_for(table, rows):
    headers = set()
    for row in rows:
        for p in row.params + [row.result]:
            base = p.managed.rstrip("&*")
            if base in table.values and table.values[base][1] != "-":
                headers.add(table.values[base][1])
            if p.native and p.native.rstrip("*") in table.natives:
                headers.add(table.natives[p.native.rstrip("*")])
    return sorted(headers)


def write_library_header(table, library, out):
    rows = library_rows(table, library)
    lines = ["#pragma once",
             "// Generated from Runtime/Export/InternalCalls.txt: the native functions of the %s" % library,
             "// library's internal calls. A body with another signature does not build.",
             "#include <cstdint>",
             '#include "Runtime/BaseClasses/ScriptingTypes.h"']
    lines += ['#include "%s"' % h for h in headers_for(table, rows)]
    lines.append("")
    for row in rows:
        lines.append("// %s" % row.lookup())
        lines.append(prototype(table, row))
    lines.append("")
    for unit in units_of(rows):
        lines.append("// Adds its calls of the list above to the internal-call table by name, before the runtime starts.")
        lines.append("void %s();" % unit)
    write(out, "\n".join(lines) + "\n")


def units_of(rows):
    units = []
    for row in rows:
        if row.unit not in units:
            units.append(row.unit)
    return units


FLAG_HELPERS = """namespace
{
// A managed flag is a byte: any value but 0 is true.
inline bool FlagFromManaged(uint8_t value)
{
    return value != 0;
}

// The flag fields of a value passed by address, at their byte offsets, made 0 or 1 in place.
inline void NormaliseManagedFlags(void* value, std::initializer_list<uint16_t> offsets)
{
    if (value == nullptr)
        return;
    uint8_t* bytes = static_cast<uint8_t*>(value);
    for (uint16_t offset : offsets)
        bytes[offset] = bytes[offset] != 0 ? 1 : 0;
}
""".splitlines()


def is_flag(table, param):
    return param.managed == "System.Boolean" and not param.native


def flag_offsets(table, param):
    """The flag offsets of a value passed by address, or None."""
    if not param.managed.endswith(("&", "*")):
        return None
    return table.value_flags.get(param.managed[:-1])


def crosses_flags(table, row):
    """A flag the row takes (an answered one comes from a C++ bool, always 0 or 1)."""
    return any(is_flag(table, p) or (p.managed in ("System.Boolean&", "System.Boolean*") and not p.native) or flag_offsets(table, p)
               for p in row.params)


def boundary_name(row):
    return row.native_symbol() + "_FromManaged"


def boundary_function(table, row):
    """The function the binding list registers for a row that crosses flags: bytes in and out,
    exactly true or false for the body."""
    params, arguments, before, after = [], [], [], []
    if row.scope == "instance":
        params.append("ScriptingObjectPtr self")
        arguments.append("self")
    for p in row.params:
        if is_flag(table, p):
            params.append("uint8_t %s" % p.name)
            arguments.append("FlagFromManaged(%s)" % p.name)
        elif p.managed in ("System.Boolean&", "System.Boolean*") and not p.native:
            params.append("uint8_t* %s" % p.name)
            before.append("bool %sFlag = %s != nullptr && FlagFromManaged(*%s);" % (p.name, p.name, p.name))
            arguments.append("%s != nullptr ? &%sFlag : nullptr" % (p.name, p.name))
            after.append("if (%s != nullptr)" % p.name)
            after.append("    *%s = %sFlag ? 1 : 0;" % (p.name, p.name))
        else:
            params.append("%s %s" % (table.native_type(p.managed, p.native), p.name))
            arguments.append(p.name)
            offsets = flag_offsets(table, p)
            if offsets:
                before.append("NormaliseManagedFlags(%s, {%s});" % (p.name, ", ".join(str(o) for o in offsets)))
    result = table.native_type(row.result.managed, row.result.native)
    call = "%s(%s)" % (row.native_symbol(), ", ".join(arguments))
    lines = ["%s %s(%s)" % (result, boundary_name(row), ", ".join(params)), "{"]
    lines += ["    " + line for line in before]
    if result == "void":
        lines.append("    %s;" % call)
        lines += ["    " + line for line in after]
    elif after:
        lines.append("    const auto answer = %s;" % call)
        lines += ["    " + line for line in after]
        lines.append("    return answer;")
    else:
        lines.append("    return %s;" % call)
    lines.append("}")
    return lines


def write_library_source(table, library, header_include, out):
    rows = library_rows(table, library)
    lines = ["// Generated from Runtime/Export/InternalCalls.txt: the %s library's binding lists." % library,
             '#include "%s"' % header_include,
             "#include <cstdint>",
             "#include <initializer_list>",
             "#include <iterator>",
             '#include "Runtime/Scripting/RegistrationTables.h"',
             ""]
    lines += value_checks(table, rows)
    flagged = [row for row in rows if crosses_flags(table, row)]
    if flagged:
        lines += FLAG_HELPERS
        done = set()
        for row in flagged:
            if boundary_name(row) not in done:
                done.add(boundary_name(row))
                lines.append("")
                lines += boundary_function(table, row)
        lines += ["} // namespace", ""]
    for unit in units_of(rows):
        lines.append("void %s()" % unit)
        lines.append("{")
        lines.append("    static const InternalCallBinding kBindings[] = {")
        for row in rows:
            if row.unit == unit:
                function = boundary_name(row) if crosses_flags(table, row) else row.native_symbol()
                lines.append("        {%s, reinterpret_cast<const void*>(&%s)}," % (cpp_string(row.name), function))
        lines.append("    };")
        lines.append("    AddInternalCallBindings(kBindings, std::size(kBindings));")
        lines.append("}")
        lines.append("")
    write(out, "\n".join(lines))


def value_checks(table, rows):
    """The value types the rows pass by address have the managed size on the native side too: each
    library checks the types its own calls pass, under the headers its prototype header includes."""
    passed = {p.managed.rstrip("&*") for row in rows for p in row.params + [row.result]}
    lines = []
    for managed, (native, _, size) in table.values.items():
        if native != "-" and managed in passed:
            lines.append('static_assert(sizeof(%s) == %d, "%s is %d bytes on both sides");' % (native, size, managed, size))
    return lines + [""] if lines else []


# ---- C# -------------------------------------------------------------------------------------

def cs_type(managed):
    base = managed.rstrip("&")
    if base.endswith("*"):
        return cs_type(base[:-1]) + "*"
    if base in CSHARP_KEYWORDS:
        return CSHARP_KEYWORDS[base]
    return "global::" + base.replace("/", ".")


def cs_unsafe(row):
    """Pointer parameters or results need an unsafe context of their own in the generated part."""
    return "unsafe " if any(p.managed.rstrip("&").endswith("*") for p in row.params + [row.result]) else ""


def cs_param(p):
    if p.managed.endswith("&"):
        return "%s %s %s" % ("out" if p.out else "ref", cs_type(p.managed), p.name)
    return "%s %s" % (cs_type(p.managed), p.name)


def cs_access(visibility):
    if visibility == "override":
        return "public override "
    return "" if visibility == "private" else visibility + " "


IMPL = "[MethodImpl(MethodImplOptions.InternalCall)]"


def assembly_stem(assembly):
    """"VuzadEngine.AnimationModule.dll" -> "AnimationModule"; the core module's file keeps no stem."""
    stem = assembly[:-len(".dll")]
    return stem[len("VuzadEngine."):] if stem.startswith("VuzadEngine.") else stem


def externs_file_name(assembly):
    if assembly == CORE_ASSEMBLY:
        return "InternalCalls.gen.cs"
    return "InternalCalls.%s.gen.cs" % assembly_stem(assembly)


def write_externs(table, assembly, out):
    classes = {}
    order = []
    for row in table.rows:
        if not row.signature or row.status == "native" or row.assembly != assembly:
            continue
        if row.cls not in classes:
            classes[row.cls] = []
            order.append(row.cls)
        classes[row.cls].append(row)
    lines = ["// Generated from Runtime/Export/InternalCalls.txt: the extern declarations of %s." % assembly,
             "using System.Runtime.CompilerServices;", ""]
    for cls in sorted(order):
        namespace, _, name = cls.rpartition(".")
        lines.append("namespace %s" % namespace)
        lines.append("{")
        lines.append("    public partial %s %s" % ("struct" if cls in table.structs else "class", name))
        lines.append("    {")
        properties = {}
        for row in classes[cls]:
            if row.kind == "method":
                static = "static " if row.scope == "static" else ""
                lines.append("        " + IMPL)
                lines.append("        %s%s%sextern %s %s(%s);" % (cs_access(row.visibility), static, cs_unsafe(row), cs_type(row.result.managed),
                                                               row.member, ", ".join(cs_param(p) for p in row.params)))
                lines.append("")
            else:
                properties.setdefault(row.member[4:], []).append(row)
        for prop, rows in properties.items():
            getter = next((r for r in rows if r.kind == "getter"), None)
            setter = next((r for r in rows if r.kind == "setter"), None)
            first = getter or setter
            value_type = getter.result.managed if getter else setter.params[0].managed
            if getter and setter and (setter.params[0].managed != value_type or getter.scope != setter.scope):
                raise TableError("%s: get_%s and set_%s disagree" % (cls, prop, prop))
            static = "static " if first.scope == "static" else ""
            lines.append("        %s%sextern %s %s" % (cs_access(first.visibility), static, cs_type(value_type), prop))
            lines.append("        {")
            if getter:
                lines.append("            " + IMPL)
                lines.append("            get;")
            if setter:
                lines.append("            " + IMPL)
                lines.append("            set;")
            lines.append("        }")
            lines.append("")
        if lines[-1] == "":
            lines.pop()
        lines.append("    }")
        lines.append("}")
        lines.append("")
    write(out, "\n".join(lines))


# ---- Manifest ---------------------------------------------------------------------------------

def write_manifest(table, out):
    lines = ["# Generated from Runtime/Export/InternalCalls.txt.",
             "# call <lookup name> <status> <raw|normal> <extern|none> <scope> <self check> <library> <assembly>",
             "# (- where a name-only row has none); value <managed type> <bytes> <assembly>"]
    for row in table.rows:
        has_extern = row.signature and row.status != "native"
        lines.append("call %s %s %s %s %s %s %s %s" % (row.lookup(), row.status, "raw" if row.raw else "normal", "extern" if has_extern else "none",
                                                     row.scope or "-", row.self_check or "-", row.library or "-", row.assembly))
    for managed, (_, _, size) in table.values.items():
        lines.append("value %s %d %s" % (managed, size, table.value_assemblies[managed]))
    write(out, "\n".join(lines) + "\n")


def write(path, text):
    # Unchanged outputs keep their time stamps, so that nothing rebuilds needlessly.
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("table")
    parser.add_argument("output", help="folder of the generated files")
    parser.add_argument("--libraries", nargs="*", default=[], help="libraries that get a header and a binding list")
    parser.add_argument("--assemblies", nargs="*", default=[CORE_ASSEMBLY], help="engine assemblies that get an externs file")
    args = parser.parse_args()
    try:
        table = parse_table(args.table)
        libraries = sorted({r.library for r in table.rows if r.library})
        unknown = [lib for lib in libraries if lib not in args.libraries]
        if unknown:
            raise TableError("rows name libraries the build does not list: %s" % ", ".join(unknown))
        assemblies = sorted({r.assembly for r in table.rows})
        unknown = [a for a in assemblies if a not in args.assemblies]
        if unknown:
            raise TableError("rows name assemblies the build does not list: %s" % ", ".join(unknown))
        folder = os.path.join(args.output, "Runtime", "Scripting", "Bindings")
        write_registration_list(table, os.path.join(folder, "InternalCallList.gen.inc"))
        write_index(table, os.path.join(folder, "InternalCallIndex.gen.h"))
        for library in args.libraries:
            header = "Runtime/Scripting/Bindings/InternalCalls%s.gen.h" % library
            write_library_header(table, library, os.path.join(args.output, header))
            write_library_source(table, library, header, os.path.join(folder, "InternalCalls%s.gen.cpp" % library))
        for assembly in args.assemblies:
            write_externs(table, assembly, os.path.join(folder, externs_file_name(assembly)))
        write_manifest(table, os.path.join(folder, "InternalCalls.manifest"))
    except TableError as error:
        print("%s: %s" % (args.table, error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
