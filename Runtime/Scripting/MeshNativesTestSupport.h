/*
 * Stands in for the engine side of the managed mesh calls. Registration binds each managed call
 * name to a small function here; most of them append their arguments to one shared string, which a
 * test then compares with the text it expects. The create, access and channel queries leave no
 * text. A test registers first, then sets the access flag and clears the string before it calls
 * managed code.
 */
#pragma once
// Natives registered under the managed mesh face's call names for tests (the engine's mesh bodies
// come with the mesh subsystem): each call is recorded as text. The test binary registers one set,
// shared by every test that builds meshes from managed code.
#include <string>
#include <utility>
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace MeshNativesTest
{
// Outlives a single test, so a test that sets it to false has to set it back.
inline bool s_CanAccess = true;
inline std::string s_Calls;

// Puts one space between entries and none in front: "bounds" followed by "clear keep" reads
// "bounds clear keep".
inline void Record(const std::string& text)
{
    s_Calls += (s_Calls.empty() ? "" : " ") + text;
}

inline void TestCreate(ScriptingObjectPtr) {}

inline bool TestCanAccess(ScriptingObjectPtr)
{
    return s_CanAccess;
}

inline int32_t TestSubMeshCount(ScriptingObjectPtr)
{
    Record("subMeshCount");
    return 1;
}

inline bool TestHasChannel(ScriptingObjectPtr, int32_t channel)
{
    // No tangents.
    return channel != 2;
}

// Size and array length are logged apart because a list may pass a backing array longer than its
// count: 3 items in an array of 100 end in "3/100". The length is read even for size 0, so values
// has to be an array, not null.
inline void TestSetArrayForChannel(ScriptingObjectPtr, int32_t channel, int32_t format, int32_t dimension, ScriptingArrayPtr values, int32_t size)
{
    Record("channel " + std::to_string(channel) + " " + std::to_string(format) + " " + std::to_string(dimension) + " " + std::to_string(size) + "/" +
           std::to_string(ScriptingArrayGetLength(values)));
}

inline void TestCantAccessChannel(ScriptingObjectPtr, int32_t channel)
{
    Record("cantAccess " + std::to_string(channel));
}

// Null indices are valid here and logged as "null". The last two arguments are left out of the
// text.
inline bool TestSetIndices(ScriptingObjectPtr, int32_t submesh, int32_t topology, ScriptingArrayPtr indices, int32_t size, bool, int32_t)
{
    Record("indices " + std::to_string(submesh) + " " + std::to_string(topology) + " " + (indices == nullptr ? "null" : "array") + " " +
           std::to_string(size));
    return true;
}

inline ScriptingArrayPtr TestGetIndices(ScriptingObjectPtr, int32_t submesh, bool)
{
    Record("getIndices " + std::to_string(submesh));
    ScriptingArrayPtr indices = ScriptingArrayNew(ScriptingGetCorlibClass("System", "Int32"), sizeof(int32_t), 3);
    return indices;
}

inline ScriptingArrayPtr TestGetChannel(ScriptingObjectPtr, int32_t channel, int32_t, int32_t)
{
    Record("getChannel " + std::to_string(channel));
    return nullptr;
}

inline void TestClear(ScriptingObjectPtr, bool keepVertexLayout)
{
    Record(std::string("clear ") + (keepVertexLayout ? "keep" : "drop"));
}

inline void TestRecalculateBounds(ScriptingObjectPtr)
{
    Record("bounds");
}

// The function-local static runs the lambda on the first call only, so every test may call this.
// The casts drop the signatures, so each function must be kept in step with its managed
// declaration by hand.
inline void RegisterMeshNatives()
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
            {"VuzadEngine.Mesh::RecalculateBoundsImpl", reinterpret_cast<const void*>(&TestRecalculateBounds)},
        };
        for (const auto& [name, function] : kNatives)
            ScriptingRegisterRawInternalCall(name, function);
        return true;
    }();
    (void)registered;
}
} // namespace MeshNativesTest
