// The engine's managed value types (their layout, on which the stored forms of script fields
// depend, and their plain members) and the native values behind curves, gradients and rect
// offsets: made by the constructors, read by the accessors, freed by the finalizers.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Runs a method of the managed EngineClassChecks class and returns its result. A null argument
// means that none is added, so this helper can't pass null to a method that takes a parameter.
ScriptingObjectPtr Call(const char* method, ScriptingObjectPtr argument = nullptr)
{
    ScriptingInvocation invocation(TestMethod("EngineClassChecks", method));
    if (argument != nullptr)
        invocation.AddObject(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // An ASSERT would not compile in a function that returns a value, so the failure is recorded,
    // with the method's name, and the result is still returned.
    EXPECT_EQ(nullptr, exception) << method;
    return result;
}

std::string CallString(const char* method, ScriptingObjectPtr argument)
{
    // The cast is unchecked: the method named must return a managed string.
    return ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(Call(method, argument))).c_str();
}
}

// Looks the fields up by name in the managed classes and compares their sizes and offsets with a
// fixed table, so a field that is renamed, moved or inserted fails here before it can shift stored
// data.
TEST(EngineValueTypes, FieldsLieWhereTheStoredFormsExpectThem)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    struct Field
    {
        const char* name;
        int32_t offset; // after the 16-byte object header
    };
    // The size is that of the value alone, without an object header. The fields are those that pin
    // the layout and need not be complete: Quaternion lists just x and w.
    struct Case
    {
        ScriptingClassPtr klass;
        const char* name;
        int32_t size;
        std::vector<Field> fields;
    };
    // The offsets follow from 4-byte members, except in Color32, which has one byte per channel.
    // Matrix4x4 is stored column by column, so m23 (row 2, column 3) lies at (3 * 4 + 2) * 4 = 56.
    // SphericalHarmonicsL2 has nine floats per channel: green starts at 9 * 4 = 36, blue at 72,
    // and the whole takes 27 * 4 = 108 bytes.
    const Case cases[] = {
        {core.Class(kCore_Vector3), "Vector3", 12, {{"x", 0}, {"y", 4}, {"z", 8}}},
        {core.Class(kCore_Vector3Int), "Vector3Int", 12, {{"m_X", 0}, {"m_Y", 4}, {"m_Z", 8}}},
        {core.Class(kCore_Vector2), "Vector2", 8, {{"x", 0}, {"y", 4}}},
        {core.Class(kCore_Vector2Int), "Vector2Int", 8, {{"m_X", 0}, {"m_Y", 4}}},
        {core.Class(kCore_Quaternion), "Quaternion", 16, {{"x", 0}, {"w", 12}}},
        {core.Class(kCore_Color), "Color", 16, {{"r", 0}, {"g", 4}, {"b", 8}, {"a", 12}}},
        {core.Class(kCore_Bounds), "Bounds", 24, {{"m_Center", 0}, {"m_Extents", 12}}},
        {core.Class(kCore_BoundsInt), "BoundsInt", 24, {{"m_Position", 0}, {"m_Size", 12}}},
        {core.Class(kCore_Vector4), "Vector4", 16, {{"x", 0}, {"w", 12}}},
        {core.Class(kCore_Rect), "Rect", 16, {{"m_XMin", 0}, {"m_YMin", 4}, {"m_Width", 8}, {"m_Height", 12}}},
        {core.Class(kCore_RectInt), "RectInt", 16, {{"m_XMin", 0}, {"m_YMin", 4}, {"m_Width", 8}, {"m_Height", 12}}},
        {core.Class(kCore_Matrix4x4), "Matrix4x4", 64, {{"m00", 0}, {"m10", 4}, {"m30", 12}, {"m01", 16}, {"m23", 56}, {"m33", 60}}},
        {core.Class(kCore_Color32), "Color32", 4, {{"r", 0}, {"g", 1}, {"b", 2}, {"a", 3}}},
        {core.Class(kCore_LayerMask), "LayerMask", 4, {{"m_Mask", 0}}},
        {core.Class(kCore_PropertyName), "PropertyName", 4, {{"id", 0}}},
        {core.Class(kCore_SphericalHarmonicsL2), "SphericalHarmonicsL2", 108, {{"shr0", 0}, {"shr8", 32}, {"shg0", 36}, {"shb0", 72}, {"shb8", 104}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Ends the test here, since the calls below would otherwise be given a null class.
        ASSERT_NE(nullptr, c.klass);
        EXPECT_STREQ(c.name, ScriptingClassGetName(c.klass));
        EXPECT_TRUE(ScriptingClassIsValueType(c.klass));
        EXPECT_EQ(c.size, ScriptingClassValueSize(c.klass));
        for (const Field& field : c.fields)
        {
            ScriptingFieldPtr found = ScriptingClassGetField(c.klass, field.name);
            ASSERT_NE(nullptr, found) << field.name;
            // Field offsets count the object header even for value types: with a 16-byte header,
            // Vector3's z is reported at 16 + 8 = 24.
            EXPECT_EQ(int32_t(kScriptingObjectHeaderSize) + field.offset, ScriptingFieldGetOffset(found)) << field.name;
        }
    }
    // The classes with a native value hold its pointer right after the object header.
    for (ScriptingClassPtr klass : {core.Class(kCore_AnimationCurve), core.Class(kCore_Gradient), core.Class(kCore_RectOffset)})
    {
        ASSERT_NE(nullptr, klass);
        EXPECT_FALSE(ScriptingClassIsValueType(klass));
        ScriptingFieldPtr pointer = ScriptingClassGetField(klass, "m_Ptr");
        ASSERT_NE(nullptr, pointer) << ScriptingClassGetName(klass);
        // The bindings reach the native value through the cached pointer and not by field name, so
        // m_Ptr has to sit at exactly that offset.
        EXPECT_EQ(int32_t(kScriptingCachedPtrOffset), ScriptingFieldGetOffset(pointer)) << ScriptingClassGetName(klass);
    }
}

TEST(EngineValueTypes, PlainMembersBehaveAsScriptsExpect)
{
    ScriptingInvocation run(TestMethod("ValueTypeChecks", "Run"));
    ScriptingExceptionPtr exception = nullptr;
    // The checks themselves are managed code; their failures come back as one text, which a
    // mismatch below prints.
    const std::string failures = ScriptingStringToCoreString(run.InvokeString(&exception)).c_str();
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ("", failures);
}

TEST(EngineClassBindings, ConstructorsMakeTheirNativeValues)
{
    AnimationCurve* curve = ScriptingObjectGetCachedPtr<AnimationCurve>(Call("UnsortedCurve"));
    ASSERT_NE(nullptr, curve);
    ASSERT_EQ(2, curve->GetKeyCount());
    // The keys are read back by ascending time, 0 and then 2, and each key's value, slope and
    // weight must have moved along with its time.
    EXPECT_EQ(0.0f, curve->GetKey(0).time);
    EXPECT_EQ(5.0f, curve->GetKey(0).value);
    EXPECT_EQ(-0.5f, curve->GetKey(0).outSlope);
    EXPECT_EQ(2.0f, curve->GetKey(1).time);
    EXPECT_EQ(kKeyframeDefaultWeight, curve->GetKey(1).inWeight);

    AnimationCurve* empty = ScriptingObjectGetCachedPtr<AnimationCurve>(Call("EmptyCurve"));
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->GetKeyCount());
    // A curve without keys still has its wrap modes, here the clamp that its constructor sets.
    EXPECT_EQ(kCurveWrapClamp, empty->GetPreInfinity());

    Gradient* gradient = ScriptingObjectGetCachedPtr<Gradient>(Call("NewGradient"));
    ASSERT_NE(nullptr, gradient);
    // The managed constructor must give the same content as a default native gradient.
    EXPECT_TRUE(gradient->Equals(Gradient()));

    ScriptingObjectPtr managedOffset = Call("NewRectOffset");
    const RectOffset* offset = ScriptingObjectGetCachedPtr<RectOffset>(managedOffset);
    ASSERT_NE(nullptr, offset);
    EXPECT_EQ((RectOffset{1, 2, 3, 4}), *offset);
    // The four edges come first, then the two sums: horizontal 1 + 2 = 3 and vertical 3 + 4 = 7.
    EXPECT_EQ("1 2 3 4 3 7", CallString("Edges", managedOffset));
}

// A rect offset without a native record (made without its constructor) is refused by name.
TEST(EngineClassBindings, AccessorsWithoutANativeValueRaiseArgumentNullException)
{
    // Allocates the object without running its constructor, so nothing has stored a native pointer
    // in it.
    ScriptingObjectPtr offset = ScriptingObjectNew(GetCoreScriptingClasses().Class(kCore_RectOffset));
    ASSERT_NE(nullptr, offset);
    // The managed method catches the exception and returns it as text, so the test sees both its
    // type and the parameter it names.
    EXPECT_EQ("ArgumentNullException _vuzad_self", CallString("LeftOrException", offset));
}

// An unbound destroy call raised in a finalizer would end the process.
TEST(EngineClassBindings, FinalizersFreeTheNativeValues)
{
    // Capturing starts before the call, so that messages logged while the finalizers run are
    // included.
    ScopedLogCapture capture;
    ScriptingInvocation drop(TestMethod("EngineClassChecks", "DropAndFinalize"));
    drop.AddInt(200);
    ScriptingExceptionPtr exception = nullptr;
    drop.Invoke(&exception);
    // This covers only what the method itself throws. An exception in a finalizer does not travel
    // to the caller, which is why the captured log is searched as well.
    EXPECT_EQ(nullptr, exception);
    for (const CapturedLogEntry& entry : capture.GetEntries())
        EXPECT_EQ(std::string::npos, entry.message.find("Exception")) << entry.message;
}

TEST(EngineClassBindings, CurvesAndGradientsCompareByContentAndCurvesReadTheirKeys)
{
    // Comparison and key reading go through the managed members, so the bindings are exercised
    // together with the managed code that calls them.
    ScriptingInvocation check(TestMethod("EngineClassChecks", "CompareAndRead"));
    ScriptingExceptionPtr exception = nullptr;
    const std::string failures = ScriptingStringToCoreString(check.InvokeString(&exception)).c_str();
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ("", failures);
}
