// The vertex-stream calls of canvas renderers, when a list's new backing array cannot be had:
// System.OutOfMemoryException is raised and the list is left as it was.
#include <gtest/gtest.h>
#include "Runtime/Scripting/ArrayAllocationTestSupport.h"
#include "VzTestPaths.h"

TEST(UIVertexStreams, AFailedListArrayRaisesOutOfMemoryAndSplitsOtherwise)
{
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/AssetFaceTests.dll");
    ScriptingClassPtr callers = image != nullptr ? ScriptingClassFromName(image, "AssetFaceTests", "ArrayAllocations") : nullptr;
    ASSERT_NE(nullptr, callers);
    const struct
    {
        const char* call;
        const char* length;
    } kCases[] = {{"CanvasRenderer.SplitVertexStreams", "3"}, {"CanvasRenderer.CreateVertexStream", "4"}};
    for (const auto& c : kCases)
    {
        EXPECT_EQ(c.length, ArrayCallOutcome(callers, c.call, 0)) << c.call;
        EXPECT_EQ("System.OutOfMemoryException", ArrayCallOutcome(callers, c.call, 1)) << c.call;
    }
}
