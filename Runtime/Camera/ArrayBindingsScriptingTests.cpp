// The bindings that answer a new managed array, when the array cannot be had: each raises the
// managed System.OutOfMemoryException and writes nothing, and answers its array otherwise.
#include <gtest/gtest.h>
#include "Runtime/Scripting/FormatQueryTestSupport.h"
#include "Runtime/Scripting/ArrayAllocationTestSupport.h"
#include "VzTestPaths.h"

namespace
{
std::string Outcome(const char* call, int32_t failing)
{
    RegisterTestFormatQueries();
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/AssetFaceTests.dll");
    return ArrayCallOutcome(image != nullptr ? ScriptingClassFromName(image, "AssetFaceTests", "ArrayAllocations") : nullptr, call, failing);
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
