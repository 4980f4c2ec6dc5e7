// The bindings that answer a new managed array, when the array cannot be had: each raises the
// managed System.OutOfMemoryException and writes nothing, and answers its array otherwise.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Scripting/FormatQueryTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "VzTestPaths.h"

namespace
{
ScriptingMethodPtr CallerMethod(const char* name, int32_t parameterCount)
{
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/AssetFaceTests.dll");
    ScriptingClassPtr klass = image != nullptr ? ScriptingClassFromName(image, "AssetFaceTests", "ArrayAllocations") : nullptr;
    return klass != nullptr ? ScriptingClassFindMethod(klass, name, parameterCount) : nullptr;
}

// Runs the named call (its objects made first) with the next `failing` arrays the engine makes
// failing, as when memory cannot be had: the array's length or the managed exception it raised,
// followed by " (not reached)" when an allocation meant to fail was never asked for.
std::string Outcome(const char* call, int32_t failing)
{
    RegisterTestFormatQueries();
    ScriptingInvocation make(CallerMethod("Call", 1));
    make.AddString(call);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr prepared = make.Invoke(&exception);
    if (prepared == nullptr || exception != nullptr)
        return "not prepared: " + ScriptingExceptionText(exception);
    ScriptingInvocation run(CallerMethod("Run", 1));
    run.AddObject(prepared);
    ScriptingFailNextArrayAllocationsForTests(failing);
    ScriptingStringPtr answer = run.InvokeString(&exception);
    const int32_t left = ScriptingPendingArrayAllocationFailuresForTests();
    ScriptingFailNextArrayAllocationsForTests(0);
    if (exception != nullptr)
        return "escaped: " + ScriptingExceptionText(exception);
    return std::string(ScriptingStringToCoreString(answer).c_str()) + (left > 0 ? " (not reached)" : "");
}
} // namespace

TEST(ArrayBindings, AFailedArrayRaisesOutOfMemoryAndAnswersOtherwise)
{
    const struct
    {
        const char* call;
        const char* length;
    } kCases[] = {
        {"Texture2D.GetPixels", "8"},
        {"Texture2D.GetPixels32", "8"},
        {"Texture2D.GetRawTextureData", "32"},
        {"ImageConversion.EncodeToPNG", "68"},
        {"Mesh.vertices", "3"},
        {"Mesh.colors32", "3"},
        {"Mesh.GetIndices", "3"},
        {"Sprite.vertices", "4"},
        {"Sprite.triangles", "6"},
        {"Sprite.uv", "4"},
        {"Gradient.colorKeys", "2"},
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c.length, Outcome(c.call, 0)) << c.call;
        EXPECT_EQ("System.OutOfMemoryException", Outcome(c.call, 1)) << c.call;
    }
}
