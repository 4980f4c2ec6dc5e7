// The managed mesh face over natives registered under its calls' names (the engine's mesh
// bodies come with the mesh subsystem): channel numbers, list writes, index reads and the
// errors of a mesh scripts may not access.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Scripting/ManagedCallerTestSupport.h"

namespace
{
bool s_CanAccess = true;
std::string s_Calls;

void Record(const std::string& text)
{
    s_Calls += (s_Calls.empty() ? "" : " ") + text;
}

void TestCreate(ScriptingObjectPtr) {}

bool TestCanAccess(ScriptingObjectPtr)
{
    return s_CanAccess;
}

int32_t TestSubMeshCount(ScriptingObjectPtr)
{
    Record("subMeshCount");
    return 1;
}

bool TestHasChannel(ScriptingObjectPtr, int32_t channel)
{
    // No tangents.
    return channel != 2;
}

void TestSetArrayForChannel(ScriptingObjectPtr, int32_t channel, int32_t format, int32_t dimension, ScriptingArrayPtr values, int32_t size)
{
    Record("channel " + std::to_string(channel) + " " + std::to_string(format) + " " + std::to_string(dimension) + " " + std::to_string(size) + "/" +
           std::to_string(ScriptingArrayGetLength(values)));
}

void TestCantAccessChannel(ScriptingObjectPtr, int32_t channel)
{
    Record("cantAccess " + std::to_string(channel));
}

bool TestSetIndices(ScriptingObjectPtr, int32_t submesh, int32_t topology, ScriptingArrayPtr indices, int32_t size, bool, int32_t)
{
    Record("indices " + std::to_string(submesh) + " " + std::to_string(topology) + " " + (indices == nullptr ? "null" : "array") + " " +
           std::to_string(size));
    return true;
}

ScriptingArrayPtr TestGetIndices(ScriptingObjectPtr, int32_t submesh, bool)
{
    Record("getIndices " + std::to_string(submesh));
    ScriptingArrayPtr indices = ScriptingArrayNew(ScriptingGetCorlibClass("System", "Int32"), sizeof(int32_t), 3);
    return indices;
}

ScriptingArrayPtr TestGetChannel(ScriptingObjectPtr, int32_t channel, int32_t, int32_t)
{
    Record("getChannel " + std::to_string(channel));
    return nullptr;
}

void TestClear(ScriptingObjectPtr, bool keepVertexLayout)
{
    Record(std::string("clear ") + (keepVertexLayout ? "keep" : "drop"));
}

void RegisterMeshNatives()
{
    static const bool registered = [] {
        const std::pair<const char*, const void*> kNatives[] = {
            {"VuzadEngine.Mesh::Internal_Create", reinterpret_cast<const void*>(&TestCreate)},
            {"VuzadEngine.Mesh::get_canAccess", reinterpret_cast<const void*>(&TestCanAccess)},
            {"VuzadEngine.Mesh::get_subMeshCount", reinterpret_cast<const void*>(&TestSubMeshCount)},
            {"VuzadEngine.Mesh::HasChannel", reinterpret_cast<const void*>(&TestHasChannel)},
            {"VuzadEngine.Mesh::SetArrayForChannelImpl", reinterpret_cast<const void*>(&TestSetArrayForChannel)},
            {"VuzadEngine.Mesh::PrintErrorCantAccessChannel", reinterpret_cast<const void*>(&TestCantAccessChannel)},
            {"VuzadEngine.Mesh::SetIndicesImpl", reinterpret_cast<const void*>(&TestSetIndices)},
            {"VuzadEngine.Mesh::GetIndicesImpl", reinterpret_cast<const void*>(&TestGetIndices)},
            {"VuzadEngine.Mesh::GetAllocArrayFromChannelImpl", reinterpret_cast<const void*>(&TestGetChannel)},
            {"VuzadEngine.Mesh::ClearImpl", reinterpret_cast<const void*>(&TestClear)},
        };
        for (const auto& [name, function] : kNatives)
            ScriptingRegisterRawInternalCall(name, function);
        return true;
    }();
    (void)registered;
}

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
