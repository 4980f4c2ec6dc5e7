// The remote-settings reader over trees the configuration store built from JSON texts: number
// conversions, value types looked up in the enclosing node, engine classes, references, nested
// objects and callbacks, and the kind-13 table with and without the GUI module.
#include <gtest/gtest.h>
#include <string>
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigStore.h"
#include "Modules/VuzadAnalytics/RemoteSettings/RemoteSettingsRead.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedEngineClassConversions.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedFieldTestSupport.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/Bindings/InternalCallsAnalytics.gen.h"
#include "Runtime/Scripting/Bindings/InternalCallsScripting.gen.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/BitField.h"
#include "VzTestPaths.h"

using namespace managed_field_test;

namespace
{
// Made in SetUpTestSuite once the runtime is up and deleted in TearDownTestSuite before the
// runtime shuts down.
MonoManager* s_Manager = nullptr;

// Copies the elements out as ints. A null array gives an empty vector, just as an array of length
// 0 does, so a comparison with this result can't tell the two apart.
std::vector<int> IntArrayValues(ScriptingArrayPtr array)
{
    std::vector<int> values;
    for (int32_t i = 0; array != nullptr && i < ScriptingArrayGetLength(array); ++i)
        values.push_back(*static_cast<int32_t*>(ScriptingArrayElementAddress(array, i, sizeof(int32_t))));
    return values;
}

class RemoteSettingsReader : public testing::Test
{
protected:
    // The runtime runs for this suite only: the other analytics tests run without one.
    static void SetUpTestSuite()
    {
        AddPlayerInternalCallBindings();
        // The engine classes' native halves: curves are made and freed through them.
        AddEngineValueClassBindings();
        const char* arguments[] = {""};
        // A failed start leaves this function here with s_Manager still null, so the delete in
        // TearDownTestSuite then has nothing to free.
        ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
        // As the analytics module's start does: the table comes with the runtime's own.
        InstallRemoteSettingsTransfer();
        s_Manager = new MonoManager();
        // Parallel arrays: the entry at an index in types belongs to the name at the same index,
        // so both must grow together.
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const char* name : {"VuzadEngine.CoreModule.dll", kTestAssembly})
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        s_Manager->SetAssemblies(names, types);
        TestConsoleCapture quiet;
        s_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    static void TearDownTestSuite()
    {
        // Takes things down in the reverse order of the setup: the table, then the manager, then
        // the runtime that both were set up on.
        RemoveRemoteSettingsTransfer();
        delete s_Manager;
        s_Manager = nullptr;
        ShutdownScriptingRuntime();
    }

    // The "prefs" member of the document as the store keeps it.
    const ConfigNode& Prefs(const std::string& prefs)
    {
        // The text is pasted in unquoted, so prefs must itself be a complete JSON value. The
        // returned node lies in m_Store's tree, so use it before the next Parse.
        const std::string document = "{\"prefs\":" + prefs + "}";
        EXPECT_TRUE(m_Store.Parse(document.c_str(), true)) << prefs;
        const ConfigNode* node = AnalyticsConfigStore::FindValue(m_Store.GetValues(), "prefs");
        EXPECT_NE(nullptr, node);
        return *node;
    }

    // Fills the object in place and hands the same pointer back. A test can therefore wrap a new
    // object in one expression, or read into an old one again to see which fields survive. The
    // registry passed is null, so tests of managed references call RemoteSettingsReadObject
    // themselves.
    ScriptingObjectPtr Read(ScriptingObjectPtr object, const std::string& prefs, uint32_t flags = 0)
    {
        RemoteSettingsReadObject(Prefs(prefs), object, flags, nullptr);
        return object;
    }

    // GoogleTest builds a new fixture for each test, so no document carries over from one test to
    // the next.
    AnalyticsConfigStore m_Store;
};

// The kind-13 table as it is with the GUI module installed, for the time of a test.
class RemoteStyleRowScope
{
public:
    // The module in place before is saved by the initialiser, ahead of SetIIMGUI replacing it.
    RemoteStyleRowScope()
        : m_Module("BinaryStyle")
        , m_Outer(GetIIMGUI())
    {
        SetIIMGUI(&m_Module);
        // The module must be set first, because the traits get their style row according to the
        // module present when they are built. The cache is cleared last so that command lists made
        // from the former table are not used again.
        CreateRemoteSettingsReadTraits();
        SerializationCache::Clear();
    }
    ~RemoteStyleRowScope()
    {
        // The same three steps with the former module: without the rebuild and the clear, later
        // tests would still meet the style row. m_Module is destroyed only after this body, when
        // nothing set here points to it any more.
        SetIIMGUI(m_Outer);
        CreateRemoteSettingsReadTraits();
        SerializationCache::Clear();
    }

private:
    StyleClassModule m_Module;
    IIMGUI* m_Outer;
};

// The command of the field in the class's kind-13 list.
const SerializationCommand* FindCommand(const char* className, const char* fieldName)
{
    // The returned command lies inside the cached list, so it must not be kept across a
    // SerializationCache::Clear. A class without a list for this key and a field without a command
    // both give null.
    const SerializationCommandList* list = SerializationCache::CacheEntry::Find(SerializationCache::GetEntry(TestClass(className)),
                                                                                SerializationCommandKey{kSerializationRemoteSettingsRead, 0});
    if (list == nullptr)
        return nullptr;
    // The null check comes first because a std::string can't be built from a null name.
    for (const SerializationCommand& command : list->commands)
        if (command.data.fieldName != nullptr && std::string(command.data.fieldName) == fieldName)
            return &command;
    return nullptr;
}
}

TEST_F(RemoteSettingsReader, NumbersConvertToTheFieldsTypes)
{
    struct Case
    {
        const char* prefs;
        const char* field;
        double expected;
    };
    // The expected values show the conversion rules. A missing member keeps the constructed value
    // (b stays 22), while a string, array or object in a number's place gives 0, even "12".
    // Fractions are cut toward zero, so -2.7 becomes -2. A number too wide for the field keeps its
    // low bits: 70000 - 65536 = 4464 in 16 bits.
    const Case cases[] = {
        {"{\"a\":5}", "a", 5},
        {"{\"a\":5}", "b", 22},
        {"{\"a\":\"12\"}", "a", 0},
        {"{\"number\":true}", "number", 1.0},
        {"{\"number\":-3}", "number", -3.0},
        {"{\"a\":-2.7}", "a", -2},
        {"{\"small\":70000}", "small", 4464},
        {"{\"a\":[1]}", "a", 0},
        {"{\"a\":{\"x\":1}}", "a", 0},
    };
    for (const Case& c : cases)
    {
        // A new object for each case, so a value read by one case can't satisfy the next.
        ScriptingObjectPtr object = Read(Construct("RemoteFields"), c.prefs);
        const std::string field = c.field;
        // Field must be asked for the field's real type, so a case on a field that is neither
        // float nor int16_t nor int32_t needs its own branch here. All three types convert to
        // double exactly, which allows the plain equality below.
        double value = field == "number"  ? Field<float>(object, c.field)
                       : field == "small" ? Field<int16_t>(object, c.field)
                                          : Field<int32_t>(object, c.field);
        EXPECT_EQ(c.expected, value) << c.prefs << " " << c.field;
    }
}

TEST_F(RemoteSettingsReader, StringsAndArrays)
{
    ScriptingObjectPtr object = Read(Construct("RemoteFields"), "{\"text\":\"hello\"}");
    EXPECT_EQ("hello", std::string(ScriptingStringToCoreString(Field<ScriptingStringPtr>(object, "text")).c_str()));
    // A number is not turned into text: the field becomes empty, neither "4" nor the earlier
    // "hello".
    Read(object, "{\"text\":4}");
    EXPECT_EQ("", std::string(ScriptingStringToCoreString(Field<ScriptingStringPtr>(object, "text")).c_str()));

    // Elements convert by the same rules as single fields: "x" gives 0 and 3.9 gives 3, and a bad
    // element does not drop the others.
    Read(object, "{\"numbers\":[1,\"x\",3.9]}");
    EXPECT_EQ(std::vector<int>({1, 0, 3}), IntArrayValues(Field<ScriptingArrayPtr>(object, "numbers")));
    // A missing member leaves the array alone, whereas a member of the wrong kind, as in the next
    // read, replaces its contents with none.
    Read(object, "{}");
    EXPECT_EQ(std::vector<int>({1, 0, 3}), IntArrayValues(Field<ScriptingArrayPtr>(object, "numbers")));
    Read(object, "{\"numbers\":{}}");
    EXPECT_EQ(0, ScriptingArrayGetLength(Field<ScriptingArrayPtr>(object, "numbers")));
}

TEST_F(RemoteSettingsReader, ValueTypesReadTheirMembersInsideOrInTheEnclosingNode)
{
    // Only x and y are given, so z keeps the 9 it was constructed with.
    ScriptingObjectPtr object = Read(Construct("RemoteFields"), "{\"position\":{\"x\":1,\"y\":2}}");
    EXPECT_EQ(Vector3f(1, 2, 9), Field<Vector3f>(object, "position"));

    // Here position is no object, so its members are looked up beside it: x is found there as 1,
    // while y and z are not and keep 8 and 9.
    object = Read(Construct("RemoteFields"), "{\"position\":7,\"x\":1}");
    EXPECT_EQ(Vector3f(1, 8, 9), Field<Vector3f>(object, "position"));

    // 4278190335 is 0xFF0000FF. Red comes from the lowest byte and alpha from the highest, so both
    // are 255 and the two between are 0.
    Read(object, "{\"tint\":{\"rgba\":4278190335}}");
    const ColorRGBA32 tint = Field<ColorRGBA32>(object, "tint");
    EXPECT_EQ(255, tint.r);
    EXPECT_EQ(0, tint.g);
    EXPECT_EQ(0, tint.b);
    EXPECT_EQ(255, tint.a);
    // An object without rgba leaves the colour from the read before.
    Read(object, "{\"tint\":{\"other\":1}}");
    EXPECT_EQ(255, Field<ColorRGBA32>(object, "tint").r);

    // 32 comes back with the upper sixteen bits set as well, 0x00000020 becoming 0xFFFF0020, while
    // 64 is stored as it is.
    Read(object, "{\"mask\":{\"m_Bits\":32}}");
    EXPECT_EQ(0xFFFF0020u, Field<BitField>(object, "mask").m_Bits);
    Read(object, "{\"mask\":{\"m_Bits\":64}}");
    EXPECT_EQ(64u, Field<BitField>(object, "mask").m_Bits);

    // The storage is column by column: e01 is row 0, column 1, so its index is 1 * 4 + 0 = 4.
    // Index 1 would be e10 and must stay 0.
    Read(object, "{\"matrix\":{\"e01\":5}}");
    EXPECT_EQ(5.0f, Field<Matrix4x4f>(object, "matrix").m_Data[4]);
    EXPECT_EQ(0.0f, Field<Matrix4x4f>(object, "matrix").m_Data[1]);
}

TEST_F(RemoteSettingsReader, ACurveOfOneKeyNodeTakesTheStartValuesForTheRest)
{
    ScriptingObjectPtr object = Read(Construct("RemoteFields"), "{\"curve\":{\"m_Curve\":[{\"time\":1}]}}");
    ScriptingObjectPtr curveObject = Field<ScriptingObjectPtr>(object, "curve");
    ASSERT_NE(nullptr, curveObject);
    AnimationCurve curve;
    // The keys are checked on a native copy, made from the managed curve object.
    ManagedAnimationCurveToNative(ScriptingObjectGetClass(curveObject), curveObject, curve);
    // Stops the test before GetKey(0) when the curve has no key.
    ASSERT_EQ(1, curve.GetKeyCount());
    const Keyframe& key = curve.GetKey(0);
    EXPECT_EQ(1.0f, key.time);
    EXPECT_EQ(0.0f, key.value);
    EXPECT_EQ(0.0f, key.inSlope);
    EXPECT_EQ(0.0f, key.outSlope);
    EXPECT_EQ(0, key.weightedMode);
    // One third has no exact binary form, so the weights are compared with a tolerance of a few
    // units in the last place.
    EXPECT_FLOAT_EQ(1.0f / 3.0f, key.inWeight);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, key.outWeight);
    EXPECT_EQ(2, static_cast<int>(curve.GetPreInfinity()));
    EXPECT_EQ(2, static_cast<int>(curve.GetPostInfinity()));
    EXPECT_EQ(4, static_cast<int>(curve.GetRotationOrder()));
}

TEST_F(RemoteSettingsReader, ReferencesAndNestedObjects)
{
    // A wrapper without a native object stands for a held reference.
    ScriptingObjectPtr held = ScriptingObjectNew(GetCoreScriptingClasses().Class(kCore_Object));
    ScriptingObjectPtr object = Construct("RemoteFields");
    SetField(object, "target", held);
    // A missing member keeps the reference; the next read has the member with a zero file ID, and
    // that clears it.
    Read(object, "{}");
    EXPECT_EQ(held, Field<ScriptingObjectPtr>(object, "target"));
    Read(object, "{\"target\":{\"m_FileID\":0}}");
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(object, "target"));
    // Set again because the read before cleared it; otherwise the check after the flagged read
    // would pass without that read doing anything.
    SetField(object, "target", held);
    Read(object, "{\"target\":{\"m_FileID\":0,\"m_PathID\":0}}", kRemoteSettingsFileReferences);
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(object, "target"));

    // A null nested field holds a new default instance even without its member.
    object = Construct("RemoteFields");
    ASSERT_EQ(nullptr, Field<ScriptingObjectPtr>(object, "inner"));
    Read(object, "{}");
    ScriptingObjectPtr inner = Field<ScriptingObjectPtr>(object, "inner");
    ASSERT_NE(nullptr, inner);
    // The 3 is the new instance's own initial value, as the document gave none.
    EXPECT_EQ(3, Field<int32_t>(inner, "value"));
    Read(object, "{\"inner\":{\"value\":8}}");
    // An instance that exists is filled in place, so the pointer taken before the read still names
    // the field's object.
    EXPECT_EQ(inner, Field<ScriptingObjectPtr>(object, "inner"));
    EXPECT_EQ(8, Field<int32_t>(inner, "value"));

    Read(object, "{\"inners\":[{\"value\":1},{\"value\":2},{\"value\":3}]}");
    ScriptingArrayPtr inners = Field<ScriptingArrayPtr>(object, "inners");
    ASSERT_NE(nullptr, inners);
    ASSERT_EQ(3, ScriptingArrayGetLength(inners));
    ScriptingObjectPtr first = *ScriptingArrayObjectSlot(inners, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i + 1, Field<int32_t>(*ScriptingArrayObjectSlot(inners, i), "value"));
    // The same count keeps the array and its instances, each filled again from its node.
    Read(object, "{\"inners\":[{\"value\":4},{},{}]}");
    ASSERT_EQ(inners, Field<ScriptingArrayPtr>(object, "inners"));
    EXPECT_EQ(first, *ScriptingArrayObjectSlot(inners, 0));
    EXPECT_EQ(4, Field<int32_t>(first, "value"));
    // The empty node leaves its element at 2 from the read before, so reused instances are not
    // reset to their initial values.
    EXPECT_EQ(2, Field<int32_t>(*ScriptingArrayObjectSlot(inners, 1), "value"));
}

TEST_F(RemoteSettingsReader, OnAfterDeserializeRunsOnceAfterTheFieldsUnlessTheFlagSaysNot)
{
    // valueAtCallback holds what the callback itself saw. A 5 there means the field was already
    // written when the callback ran.
    ScriptingObjectPtr object = Read(Construct("RemoteCallbacks"), "{\"value\":5}");
    EXPECT_EQ(1, Field<int32_t>(object, "afterCalls"));
    EXPECT_EQ(5, Field<int32_t>(object, "valueAtCallback"));
    // The flag holds back the callback alone; the field is still read.
    object = Read(Construct("RemoteCallbacks"), "{\"value\":5}", kRemoteSettingsNoAfterDeserialize);
    EXPECT_EQ(0, Field<int32_t>(object, "afterCalls"));
    EXPECT_EQ(5, Field<int32_t>(object, "value"));
}

TEST_F(RemoteSettingsReader, TheTableHasTheStyleRowOnlyWithTheGUIModule)
{
    const TransferFunctionScriptingTraits* installed =
        TransferFunctionScriptingTraitsCache::Get(SerializationCommandKey{kSerializationRemoteSettingsRead, 0});
    ASSERT_NE(nullptr, installed);
    EXPECT_EQ(32u, installed->builtinTypes.size());
    EXPECT_EQ(GetCoreScriptingClasses().Class(kCore_Object), installed->objectReferenceCommands.klass);

    // Fills a table of the test's own rather than rebuilding the installed one, so no cache has to
    // be cleared afterwards.
    StyleClassModule module("BinaryStyle");
    IIMGUI* outer = GetIIMGUI();
    SetIIMGUI(&module);
    TransferFunctionScriptingTraits withStyle;
    FillRemoteSettingsReadTraits(withStyle);
    // Put back before the checks: a failed ASSERT returns at once and would leave the global
    // pointer on the destroyed local module.
    SetIIMGUI(outer);
    ASSERT_EQ(33u, withStyle.builtinTypes.size());
    // The style row is appended after the 32 others, so their indices are the same with and
    // without the module.
    EXPECT_EQ(TestClass("BinaryStyle"), withStyle.builtinTypes[32].klass);
    EXPECT_EQ(1, withStyle.builtinTypes[32].holdsObjectReferences);
    EXPECT_EQ(nullptr, withStyle.builtinTypes[32].fixedBufferCommand);
}

TEST_F(RemoteSettingsReader, FieldsOfEngineObjectClassesUseTheObjectReferenceEntry)
{
    const TransferFunctionScriptingTraits* traits =
        TransferFunctionScriptingTraitsCache::Get(SerializationCommandKey{kSerializationRemoteSettingsRead, 0});
    ASSERT_NE(nullptr, traits);
    for (const char* field : {"target", "script"})
    {
        const SerializationCommand* command = FindCommand("RemoteFields", field);
        ASSERT_NE(nullptr, command) << field;
        // Equal function pointers show that both fields go through the shared reference entry and
        // not through a row of their own.
        EXPECT_EQ(traits->objectReferenceCommands.fieldCommand, command->execute) << field;
    }
}

TEST_F(RemoteSettingsReader, AManagedReferenceIsRecordedOnlyWithItsId)
{
    ScriptingObjectPtr object = Construct("RemoteReferences");
    // Each read gets its own registry, so a fixup recorded by one can't be counted for the other.
    ManagedReferencesRegistry withoutId;
    RemoteSettingsReadObject(Prefs("{\"held\":{\"other\":1}}"), object, 0, &withoutId);
    EXPECT_FALSE(withoutId.HasPendingFixups());
    ManagedReferencesRegistry withId;
    RemoteSettingsReadObject(Prefs("{\"held\":{\"id\":2}}"), object, 0, &withId);
    EXPECT_TRUE(withId.HasPendingFixups());
}

TEST_F(RemoteSettingsReader, StyleFieldsAreReadOnlyWithTheGUIModule)
{
    // Each value set here differs from the one expected after the read, so the checks can't pass
    // on a style that was left alone.
    GUIStyle native;
    native.m_FontSize = 5;
    native.m_RichText = false;
    native.m_Font.SetInstanceID(9);
    ScriptingInvocation prepare(TestMethod("BinaryStyle", "Prepare"));
    // The managed side receives the address of the local style, and the checks below look at that
    // same object. It must outlive both reads.
    prepare.AddIntPtr(&native);
    prepare.Invoke(nullptr);
    // m_After follows the style member, so its 3 shows that the reader goes on correctly whether
    // the style was read or skipped.
    const std::string prefs = "{\"m_Style\":{\"m_Font\":{}},\"m_After\":3}";
    {
        // Without the module the style class is no engine class: its field is not read.
        ScriptingObjectPtr target = Read(Blank("BinaryStyles"), prefs);
        EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(target, "m_Style"));
        EXPECT_EQ(3, Field<int32_t>(target, "m_After"));
        EXPECT_EQ(0, AfterDeserializeCalls());
    }
    // Opened only now, since the first read needs the table without the row. It lasts to the end
    // of the test.
    RemoteStyleRowScope scope;
    ScriptingObjectPtr target = Read(Blank("BinaryStyles"), prefs);
    ASSERT_NE(nullptr, Field<ScriptingObjectPtr>(target, "m_Style"));
    EXPECT_EQ(kInstanceIDNone, native.m_Font.GetInstanceID());
    // The document names only m_Font, yet the size goes from 5 to 0 and rich text from false to
    // true: members without a value take the defaults, not what the style held.
    EXPECT_EQ(0, native.m_FontSize);
    EXPECT_TRUE(native.m_RichText);
    EXPECT_TRUE(native.m_StretchWidth);
    EXPECT_FALSE(native.m_StretchHeight);
    EXPECT_EQ(3, Field<int32_t>(target, "m_After"));
    EXPECT_EQ(1, AfterDeserializeCalls());
}

TEST_F(RemoteSettingsReader, DestroyingANullRemoteConfigurationDoesNothing)
{
    // There is nothing to compare; the test passes when the call returns.
    RemoteConfigSettings_Internal_Destroy(nullptr);
}

TEST_F(RemoteSettingsReader, ADeeplyNestedDocumentIsRefusedBeforeAnyRead)
{
    // The braces balance, so the text is well-formed JSON and the refusal is due to its depth
    // alone.
    std::string prefs;
    for (int i = 0; i < 10000; ++i)
        prefs += "{\"a\":";
    prefs += "1";
    for (int i = 0; i < 10000; ++i)
        prefs += "}";
    const std::string document = "{\"prefs\":" + prefs + "}";
    EXPECT_FALSE(m_Store.Parse(document.c_str(), true));
    // A refused document leaves no partial tree behind that a reader could find.
    EXPECT_EQ(nullptr, AnalyticsConfigStore::FindValue(m_Store.GetValues(), "prefs"));
}
