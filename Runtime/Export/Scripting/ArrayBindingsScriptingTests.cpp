// The object bindings that answer a new managed array or fill a list, when the array cannot be
// had: each raises the managed System.OutOfMemoryException and writes nothing, and answers
// otherwise.
#include <gtest/gtest.h>
#include "Runtime/Scripting/ArrayAllocationTestSupport.h"
#include "VzTestPaths.h"

TEST(ObjectArrayBindings, AFailedArrayRaisesOutOfMemoryAndAnswersOtherwise)
{
    ExpectArrayCalls(VZ_MANAGED_DIR "/AssetFaceTests.dll",
                     {{"GameObject.GetComponents", "1"}, {"Component.GetComponents", "1"}, {"Renderer.materials", "1"}});
    // However many transforms other tests keep, the search answers them.
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/AssetFaceTests.dll");
    ScriptingClassPtr callers = ScriptingClassFromName(image, "AssetFaceTests", "ArrayAllocations");
    EXPECT_NE(std::string::npos, ArrayCallOutcome(callers, "Object.FindObjectsOfType", 0).find_first_of("123456789"));
    EXPECT_EQ("System.OutOfMemoryException", ArrayCallOutcome(callers, "Object.FindObjectsOfType", 1));
}
