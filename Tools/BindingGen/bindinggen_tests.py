#!/usr/bin/env python3
"""Tests of the binding generator: what it writes for a small table and the tables it refuses."""
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bindinggen  # noqa: E402

HEADER = """value VuzadEngine.Vector3 Vector3f Runtime/Math/Vector3.h 12
value Ns.Paw - - 8 Vuzad.BeastModule.dll
enum VuzadEngine.Mode int32_t
native Curve Runtime/Math/AnimationCurve.h
"""

GOOD = HEADER + """
Ns.Thing::get_size      implemented getter instance engine raw    public   Scripting AddThingBindings - : System.Single ()
Ns.Thing::set_size      implemented setter instance engine raw    public   Scripting AddThingBindings - : System.Void (System.Single value)
Ns.Thing::Move_Injected implemented method instance engine raw    private  Scripting AddThingBindings - : System.Void (VuzadEngine.Vector3& delta, out VuzadEngine.Vector3& result)
Ns.Thing::Create        implemented method static   none   normal internal Scripting AddThingBindings MakeThing : System.IntPtr=Curve* (VuzadEngine.Mode mode, System.String name)
Ns.Thing::Later         staged      method static   none   raw    public   -         -                - : System.Int32 (System.Int32[] values)
Ns.Thing::NameOnly      staged normal
Ns.Thing::Release       staged      method static   none   raw    public   -         -                - : System.Void (System.Void* block, VuzadEngine.Mode mode)
Ns.Beast::Roar          staged      method instance engine raw    public   -         -                - : System.Void (System.Single loudness) Vuzad.BeastModule.dll
Ns.Beast::get_weight    staged      getter instance engine raw    override -         -                - : System.Int32 () Vuzad.BeastModule.dll
Ns.Beast::Sleep         implemented method static   none   raw    public   Scripting AddBeastBindings - : System.Boolean () Vuzad.BeastModule.dll
Ns.Beast::Later         staged raw Vuzad.BeastModule.dll
"""
ASSEMBLIES = ("VuzadEngine.CoreModule.dll", "Vuzad.BeastModule.dll")


def run(table_text, libraries=("Scripting",), assemblies=ASSEMBLIES):
    with tempfile.TemporaryDirectory() as folder:
        table = os.path.join(folder, "table.txt")
        with open(table, "w", encoding="utf-8") as f:
            f.write(table_text)
        sys_argv = sys.argv
        sys.argv = ["bindinggen", table, folder, "--libraries"] + list(libraries) + ["--assemblies"] + list(assemblies)
        try:
            result = bindinggen.main()
        finally:
            sys.argv = sys_argv
        outputs = {}
        generated = os.path.join(folder, "Runtime", "Scripting", "Bindings")
        if os.path.isdir(generated):
            for name in os.listdir(generated):
                with open(os.path.join(generated, name), encoding="utf-8") as f:
                    outputs[name] = f.read()
    return result, outputs


class GeneratedOutputs(unittest.TestCase):
    def setUp(self):
        self.result, self.outputs = run(GOOD)

    def test_prototypes_carry_native_forms(self):
        self.assertEqual(0, self.result)
        header = self.outputs["InternalCallsScripting.gen.h"]
        for line in ["float Thing_get_size(ScriptingObjectPtr self);",
                     "void Thing_set_size(ScriptingObjectPtr self, float value);",
                     "void Thing_Move_Injected(ScriptingObjectPtr self, Vector3f* delta, Vector3f* result);",
                     "Curve* MakeThing(int32_t mode, ScriptingStringPtr name);",
                     '#include "Runtime/Math/Vector3.h"',
                     '#include "Runtime/Math/AnimationCurve.h"',
                     "void AddThingBindings();"]:
            self.assertIn(line, header)
        # Staged rows have no native body to declare.
        self.assertNotIn("Later", header)

    def test_binding_list_names_every_bound_row(self):
        source = self.outputs["InternalCallsScripting.gen.cpp"]
        self.assertIn('{"Ns.Thing::Create", reinterpret_cast<const void*>(&MakeThing)},', source)
        self.assertEqual(5, source.count("reinterpret_cast"))

    def test_registration_list_keeps_order_and_flags(self):
        rows = [line for line in self.outputs["InternalCallList.gen.inc"].splitlines() if line.startswith("{")]
        self.assertEqual(['{"Ns.Thing::get_size", "Ns.Thing::get_size()", true, false},',
                          '{"Ns.Thing::set_size", "Ns.Thing::set_size(System.Single)", true, false},',
                          '{"Ns.Thing::Move_Injected", "Ns.Thing::Move_Injected(VuzadEngine.Vector3&,VuzadEngine.Vector3&)", true, false},',
                          '{"Ns.Thing::Create", "Ns.Thing::Create(VuzadEngine.Mode,System.String)", false, false},',
                          '{"Ns.Thing::Later", "Ns.Thing::Later(System.Int32[])", true, true},',
                          '{"Ns.Thing::NameOnly", "Ns.Thing::NameOnly", false, true},',
                          '{"Ns.Thing::Release", "Ns.Thing::Release(System.Void*,VuzadEngine.Mode)", true, true},',
                          '{"Ns.Beast::Roar", "Ns.Beast::Roar(System.Single)", true, true},',
                          '{"Ns.Beast::get_weight", "Ns.Beast::get_weight()", true, true},',
                          '{"Ns.Beast::Sleep", "Ns.Beast::Sleep()", true, false},',
                          '{"Ns.Beast::Later", "Ns.Beast::Later", true, true},'], rows)

    def test_externs_merge_accessors_into_one_property(self):
        cs = self.outputs["InternalCalls.gen.cs"]
        self.assertIn("public partial class Thing", cs)
        self.assertIn("public extern global::System.Single size\n        {\n            [MethodImpl(MethodImplOptions.InternalCall)]\n"
                      "            get;\n            [MethodImpl(MethodImplOptions.InternalCall)]\n            set;\n        }", cs)
        self.assertIn("extern void Move_Injected(ref global::VuzadEngine.Vector3 delta, out global::VuzadEngine.Vector3 result);", cs)
        self.assertIn("internal static extern global::System.IntPtr Create(global::VuzadEngine.Mode mode, global::System.String name);", cs)
        self.assertIn("public static extern global::System.Int32 Later(global::System.Int32[] values);", cs)
        self.assertNotIn("NameOnly", cs)
        self.assertNotIn("Beast", cs)
        # A pointer parameter keeps the language's own spelling and makes its extern unsafe.
        self.assertIn("public static unsafe extern void Release(void* block, global::VuzadEngine.Mode mode);", cs)

    def test_each_assembly_gets_its_own_externs(self):
        cs = self.outputs["InternalCalls.Vuzad.BeastModule.gen.cs"]
        self.assertIn("public partial class Beast", cs)
        self.assertIn("public extern void Roar(global::System.Single loudness);", cs)
        self.assertIn("public static extern global::System.Boolean Sleep();", cs)
        # An accessor row that overrides a virtual property of the base class.
        self.assertIn("public override extern global::System.Int32 weight\n        {", cs)
        self.assertNotIn("Thing", cs)
        self.assertNotIn("Later", cs)
        manifest = self.outputs["InternalCalls.manifest"]
        self.assertIn("call Ns.Beast::Roar(System.Single) staged raw extern instance engine - Vuzad.BeastModule.dll", manifest)
        self.assertIn("call Ns.Beast::Later staged raw none - - - Vuzad.BeastModule.dll", manifest)
        self.assertIn("call Ns.Thing::Later(System.Int32[]) staged raw extern static none - VuzadEngine.CoreModule.dll", manifest)

    def test_value_sizes_are_checked_natively(self):
        # In the binding list of the library whose calls pass it, below the header that declares it.
        source = self.outputs["InternalCallsScripting.gen.cpp"]
        self.assertIn('static_assert(sizeof(Vector3f) == 12, "VuzadEngine.Vector3 is 12 bytes on both sides");', source)
        self.assertIn('#include "Runtime/Math/Vector3.h"', self.outputs["InternalCallsScripting.gen.h"])
        self.assertIn("value VuzadEngine.Vector3 12 VuzadEngine.CoreModule.dll", self.outputs["InternalCalls.manifest"])
        # A value type of a module assembly is checked in managed code only, in its assembly.
        self.assertIn("value Ns.Paw 8 Vuzad.BeastModule.dll", self.outputs["InternalCalls.manifest"])
        self.assertNotIn("Paw", source)


FLAGS = HEADER + """value Ns.Filter - - 8 flags=0-1,4
native FilterData Runtime/Math/AnimationCurve.h
Ns.Thing::set_visible implemented setter instance engine raw public Scripting AddThingBindings - : System.Void (System.Boolean value)
Ns.Thing::Probe       implemented method static   none   raw public Scripting AddThingBindings - : System.Boolean (out System.Boolean& seen, Ns.Filter&=FilterData* filter, System.Int32 count)
Ns.Thing::get_shown   implemented getter instance engine raw public Scripting AddThingBindings - : System.Boolean ()
Ns.Thing::Keep        implemented method static   none   raw public Scripting AddThingBindings - : System.Void (System.Boolean=int32_t raw)
"""


class ManagedFlags(unittest.TestCase):
    """Flags cross as bytes: what the binding list registers for the rows that take them."""

    def setUp(self):
        self.result, self.outputs = run(FLAGS)
        self.source = self.outputs["InternalCallsScripting.gen.cpp"]

    def test_bodies_keep_bool_and_the_list_registers_byte_takers(self):
        self.assertEqual(0, self.result)
        header = self.outputs["InternalCallsScripting.gen.h"]
        self.assertIn("void Thing_set_visible(ScriptingObjectPtr self, bool value);", header)
        self.assertIn("bool Thing_Probe(bool* seen, FilterData* filter, int32_t count);", header)
        for row, function in [("set_visible", "Thing_set_visible_FromManaged"), ("Probe", "Thing_Probe_FromManaged"),
                              ("get_shown", "Thing_get_shown"), ("Keep", "Thing_Keep")]:
            self.assertIn('{"Ns.Thing::%s", reinterpret_cast<const void*>(&%s)},' % (row, function), self.source)
        # An answered flag comes from a C++ bool, and an explicit native form is the row's own choice.
        self.assertNotIn("Thing_get_shown_FromManaged", self.source)
        self.assertNotIn("Thing_Keep_FromManaged", self.source)
        # The managed side is unchanged.
        self.assertIn("public static extern global::System.Boolean Probe(out global::System.Boolean seen, ref global::Ns.Filter filter, "
                      "global::System.Int32 count);", self.outputs["InternalCalls.gen.cs"])

    def test_flags_by_value_by_reference_and_in_values_become_exact(self):
        self.assertIn("inline bool FlagFromManaged(uint8_t value)\n{\n    return value != 0;\n}", self.source)
        self.assertIn("        bytes[offset] = bytes[offset] != 0 ? 1 : 0;", self.source)
        self.assertIn("void Thing_set_visible_FromManaged(ScriptingObjectPtr self, uint8_t value)\n{\n"
                      "    Thing_set_visible(self, FlagFromManaged(value));\n}", self.source)
        self.assertIn("bool Thing_Probe_FromManaged(uint8_t* seen, FilterData* filter, int32_t count)\n{\n"
                      "    bool seenFlag = seen != nullptr && FlagFromManaged(*seen);\n"
                      "    NormaliseManagedFlags(filter, {0, 1, 4});\n"
                      "    const auto answer = Thing_Probe(seen != nullptr ? &seenFlag : nullptr, filter, count);\n"
                      "    if (seen != nullptr)\n        *seen = seenFlag ? 1 : 0;\n"
                      "    return answer;\n}", self.source)

    def test_a_library_without_flags_gets_no_helpers(self):
        result, outputs = run(HEADER + "Ns.Thing::get_shown implemented getter instance engine raw public Scripting AddThingBindings - : System.Boolean ()\n")
        self.assertEqual(0, result)
        self.assertNotIn("FlagFromManaged", outputs["InternalCallsScripting.gen.cpp"])


def parse_index(text):
    mask = int(re.search(r"kInternalCallIndexMask = (\d+);", text).group(1))
    body = text.split("kInternalCallIndex[", 1)[1].split("{", 1)[1].split("}", 1)[0]
    slots = [int(value) for value in body.replace("\n", " ").split(",") if value.strip()]
    return mask, slots


def probe(mask, slots, names, name):
    """The look-up the engine runs over the index: the row of the name, or -1."""
    slot = bindinggen.fnv1a32(name) & mask
    while slots[slot] >= 0:
        if names[slots[slot]] == name:
            return slots[slot]
        slot = (slot + 1) & mask
    return -1


class GeneratedIndex(unittest.TestCase):
    def test_hash_is_fnv1a(self):
        # The reference values of 32-bit FNV-1a.
        self.assertEqual(0x811C9DC5, bindinggen.fnv1a32(""))
        self.assertEqual(0xE40C292C, bindinggen.fnv1a32("a"))
        self.assertEqual(0xBF9CF968, bindinggen.fnv1a32("foobar"))

    def test_every_row_is_found_and_others_are_not(self):
        # Names that share their slot in a table of 16 slots, so that probing is exercised.
        base = ["Ns.Thing::M%d" % i for i in range(200)]
        colliding = [n for n in base if bindinggen.fnv1a32(n) & 15 == bindinggen.fnv1a32(base[0]) & 15][:3]
        names = colliding + ["Ns.Thing::A", "Ns.Thing::B"]
        self.assertEqual(3, len(colliding))
        result, outputs = run("".join("%s staged\n" % n for n in names))
        self.assertEqual(0, result)
        mask, slots = parse_index(outputs["InternalCallIndex.gen.h"])
        self.assertEqual(15, mask)
        self.assertEqual(16, len(slots))
        self.assertIn("kInternalCallIndexRowCount = 5;", outputs["InternalCallIndex.gen.h"])
        self.assertEqual(sorted(range(len(names))), sorted(s for s in slots if s >= 0))
        for row, name in enumerate(names):
            self.assertEqual(row, probe(mask, slots, names, name))
        for other in ["Ns.Thing::C", "Ns.Thing::a", "Ns.Thing::A ", "", [n for n in base if n not in colliding][0]]:
            self.assertEqual(-1, probe(mask, slots, names, other))


class RefusedTables(unittest.TestCase):
    CASES = [
        ("listed twice", "Ns.Thing::A staged\nNs.Thing::A staged\n"),
        ("not a row", "Ns.Thing.A staged\n"),
        ("bound without signature", "Ns.Thing::A implemented\n"),
        ("getter with a parameter", "Ns.Thing::get_a implemented getter instance engine raw public Scripting AddT - : System.Int32 (System.Int32 i)\n"),
        ("setter with a result", "Ns.Thing::set_a implemented setter instance engine raw public Scripting AddT - : System.Int32 (System.Int32 v)\n"),
        ("static self check", "Ns.Thing::A implemented method static engine raw public Scripting AddT - : System.Void ()\n"),
        ("bound without library", "Ns.Thing::A implemented method static none raw public - - - : System.Void ()\n"),
        ("staged with library", "Ns.Thing::A staged method static none raw public Scripting AddT - : System.Void ()\n"),
        ("unknown library", "Ns.Thing::A implemented method static none raw public Elsewhere AddT - : System.Void ()\n"),
        ("value type by value", "Ns.Thing::A implemented method static none raw public Scripting AddT - : System.Void (VuzadEngine.Vector3 v)\n"),
        ("out without reference", "Ns.Thing::A implemented method static none raw public Scripting AddT - : System.Void (out System.Int32 v)\n"),
        ("unnamed parameter", "Ns.Thing::A implemented method static none raw public Scripting AddT - : System.Void (System.Int32)\n"),
        ("unknown registration", "Ns.Thing::A implemented method static none fast public Scripting AddT - : System.Void ()\n"),
        ("unknown assembly", "Ns.Thing::A staged raw Vuzad.ElsewhereModule.dll\n"),
        ("flag past the value", "value Ns.Bad - - 4 flags=2-4\n"),
        ("flags not rising", "value Ns.Bad - - 8 flags=3,1\n"),
        ("flags not numbers", "value Ns.Bad - - 8 flags=a\n"),
        ("two assemblies", "value Ns.Bad - - 8 A.dll B.dll\n"),
    ]

    def test_each_fault_fails_the_generation(self):
        for label, rows in self.CASES:
            with self.subTest(label):
                stderr = sys.stderr
                sys.stderr = open(os.devnull, "w")
                try:
                    result, _ = run(HEADER + rows)
                finally:
                    sys.stderr.close()
                    sys.stderr = stderr
                self.assertEqual(1, result)


if __name__ == "__main__":
    unittest.main()
