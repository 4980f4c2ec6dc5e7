// The managed mesh face over natives registered under its calls' names (the engine's mesh
// bodies come with the mesh subsystem): channel numbers, list writes, index reads and the
// errors of a mesh scripts may not access.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/MeshNativesTestSupport.h"

namespace
{
using namespace MeshNativesTest;

std::string Call(const char* method)
{
    return AnswerText(InvokeCaller("MeshCalls", method, {}));
}

}

TEST(MeshFace, ChannelNumbersAreCheckedBeforeAnyEngineCall)
{
    RegisterMeshNatives();
    EXPECT_EQ("11 ArgumentException ArgumentException ArgumentException 2", Call("Channels"));
}

// A list passes its own array and its count; texture-coordinate indices outside 0..7 log once each
// and reach nothing; a null triangle list passes no array and 0; clearing keeps the layout; index
// -1 is refused without asking the sub-mesh count; a mesh without tangents reads none silently.
TEST(MeshFace, ListWritesAndIndexReadsReachTheEngineAsGiven)
{
    RegisterMeshNatives();
    s_CanAccess = true;
    s_Calls.clear();
    ScopedLogCapture log;
    EXPECT_EQ("0 3 0", Call("Writes"));
    EXPECT_EQ("channel 0 0 3 3/100 channel 11 0 2 1/4 channel 3 2 4 0/0 subMeshCount indices 0 0 null 0 clear keep subMeshCount getIndices 0",
              s_Calls);
    // The two bad texture-coordinate indices and the index read of sub-mesh -1.
    EXPECT_EQ(3u, log.GetEntries().size());
}

// A channel read of a mesh scripts may not access is empty and reports through the engine's
// cannot-access error.
TEST(MeshFace, AMeshScriptsMayNotAccessReadsEmpty)
{
    RegisterMeshNatives();
    s_CanAccess = false;
    s_Calls.clear();
    EXPECT_EQ("0 0", Call("Inaccessible"));
    s_CanAccess = true;
    EXPECT_EQ("cantAccess 0 cantAccess 3", s_Calls);
}

TEST(MeshFace, ListWritesAllocateNothingAfterWarmUp)
{
    RegisterMeshNatives();
    s_CanAccess = true;
    s_Calls.reserve(1 << 20);
    ScriptingInvocation invocation(TestMethod("MeshCalls", "ListWriteAllocation"));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(0, *static_cast<int64_t*>(ScriptingObjectUnbox(result)));
    s_Calls.clear();
}
