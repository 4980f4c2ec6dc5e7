/*
 * Checks the exact sequence of shader parameters, buffer bindings and dispatches that GPU skinning
 * and blend shapes produce. A recording shader and a recording device turn each call into a line
 * of text, and the tests compare those lines with expected ones. The shader log, the list of
 * looked-up paths and the switch that makes a lookup fail are globals, because the lookup is a
 * plain function pointer that carries no state. The fixture resets them, and the shaders cached by
 * the code under test, before each test.
 */
#include "Runtime/GfxDevice/GpuSkinning.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
typedef std::vector<std::string> Calls;

// Stands in for the compute-shader object: records values (as unsigned or float), buffer bindings
// by name and dispatched group counts.
class RecordingComputeShader : public BuiltinComputeShader
{
public:
    explicit RecordingComputeShader(Calls& calls)
        : m_Calls(calls)
    {
    }
    void SetValueParam(int32_t nameID, uint32_t byteSize, const void* data) override
    {
        uint32_t bits = 0;
        // Reads four bytes whatever byteSize says, so it suits 32-bit values alone. A float is
        // logged as its bit pattern, and the size is logged separately so that a wrong one shows
        // up in the comparison.
        std::memcpy(&bits, data, 4);
        m_Calls.push_back("value " + Name(nameID) + " " + std::to_string(byteSize) + " " + std::to_string(bits));
    }
    void SetBufferParam(int32_t kernel, int32_t nameID, GfxBuffer* buffer) override
    {
        // A null buffer is logged with the id -1 instead of being dereferenced.
        m_Calls.push_back("buffer " + std::to_string(kernel) + " " + Name(nameID) + " " +
                          std::to_string(buffer != nullptr ? buffer->GetBufferID() : -1));
    }
    void DispatchComputeShader(int32_t kernel, uint32_t x, uint32_t y, uint32_t z) override
    {
        m_Calls.push_back("dispatch " + std::to_string(kernel) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    static std::string Name(int32_t id)
    {
        // Builds the name object from the index alone, turning the id back into readable text for
        // the log.
        FastPropertyName name;
        name.index = id;
        return name.GetName();
    }
    Calls& m_Calls;
};

// Logs the debug groups into the same call list the tests read from the device, which lets them
// check that push and pop come as a pair.
class DebugGroupDevice : public RecordingGfxDevice
{
public:
    void PushDebugGroup(const ProfilerMarker& marker) override { Log("PushDebugGroup", std::string(marker.GetName())); }
    void PopDebugGroup() override { Log("PopDebugGroup"); }
};

Calls s_ShaderCalls;
// Keeps a reference to s_ShaderCalls, which is therefore defined before it.
RecordingComputeShader s_Shader(s_ShaderCalls);
std::vector<std::string> s_LookedUp;
bool s_Found = true;

BuiltinComputeShader* LookUp(const char* path)
{
    // Logged before the result is chosen, so failed lookups are counted too.
    s_LookedUp.push_back(path);
    return s_Found ? &s_Shader : nullptr;
}

class GpuSkinningTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_ShaderCalls.clear();
        s_LookedUp.clear();
        s_Found = true;
        // The cached shaders outlive a single test. Without this reset a later test would find a
        // slot filled already and its list of looked-up paths would stay empty.
        ResetBuiltinComputeShaders();
        SetBuiltinComputeShaderLookup(LookUp);
        m_Skin.vertexBuffer = Buffer(11);
        m_Skin.boneWeightBuffer = Buffer(12);
        m_Poses = Buffer(13);
        m_Output = Buffer(14);
    }
    void TearDown() override
    {
        SetBuiltinComputeShaderLookup(nullptr);
        ResetBuiltinComputeShaders();
    }
    GfxBuffer* Buffer(int32_t id)
    {
        // The vector owns the buffers through unique_ptr, so the raw pointers given out stay valid
        // when it grows.
        m_Buffers.emplace_back(new GfxBuffer(GfxBufferDesc(), id));
        return m_Buffers.back().get();
    }

    DebugGroupDevice m_Device;
    std::vector<std::unique_ptr<GfxBuffer>> m_Buffers;
    GfxSkinningDesc m_Skin;
    GfxBuffer* m_Poses = nullptr;
    GfxBuffer* m_Output = nullptr;
};

TEST_F(GpuSkinningTest, SkinningBindsTheFourBuffersAndDispatchesGroupsOf64)
{
    // Two bones start at kernel 8 and flags 3 add variant 1, giving kernel 9. The 100 vertices
    // need two groups of 64.
    m_Device.SkinOnGPU(m_Skin, m_Poses, m_Output, 100, 2, 3);
    const Calls expected = {
        "value g_VertCount 4 100",
        "buffer 9 inMatrices 13",
        "buffer 9 inVertices 11",
        "buffer 9 inSkin 12",
        "buffer 9 outVertices 14",
        "dispatch 9 2 1 1",
    };
    EXPECT_EQ(expected, s_ShaderCalls);
    EXPECT_EQ((Calls{"PushDebugGroup(ComputeSkinningDispatch)", "PopDebugGroup()"}), m_Device.m_Calls);
    EXPECT_EQ((std::vector<std::string>{"Internal-Skinning.compute"}), s_LookedUp);
}

TEST_F(GpuSkinningTest, SkinningKernelFollowsBonesAndFlags)
{
    const struct
    {
        uint32_t vertices;
        int32_t bones;
        uint32_t flags;
        const char* dispatch; // null: nothing dispatched
    } cases[] = {
        {64, 255, 7, "dispatch 3 1 1 1"}, //
        {65, 1, 1, "dispatch 4 2 1 1"},   //
        {10, 4, 5, "dispatch 14 1 1 1"},  //
        {10, 3, 1, "dispatch -4 1 1 1"},  // refused further on by the compute-shader object
        {0, 2, 1, "dispatch 8 0 1 1"},    // zero groups reach the dispatch
        {10, 2, 9, nullptr},              // an unknown bit cancels the call
        {10, 2, 0, nullptr},              // skinning not asked for
        {10, 2, 6, nullptr},              //
    };
    for (const auto& c : cases)
    {
        s_ShaderCalls.clear();
        m_Device.m_Calls.clear();
        m_Device.SkinOnGPU(m_Skin, m_Poses, m_Output, c.vertices, c.bones, c.flags);
        if (c.dispatch == nullptr)
        {
            EXPECT_TRUE(s_ShaderCalls.empty()) << c.flags;
            EXPECT_TRUE(m_Device.m_Calls.empty()) << c.flags;
            continue;
        }
        // An assertion that stops the test, because back() on an empty vector is undefined.
        ASSERT_FALSE(s_ShaderCalls.empty()) << c.bones << " " << c.flags;
        EXPECT_EQ(c.dispatch, s_ShaderCalls.back());
        // One push and one pop.
        EXPECT_EQ(2u, m_Device.m_Calls.size());
    }
}

TEST_F(GpuSkinningTest, BlendShapeKernelsAndValues)
{
    const struct
    {
        uint32_t flags, vertices;
        int32_t kernel; // -1: nothing
    } cases[] = {{5, 100, 0}, {3, 64, 1}, {7, 1, 2}, {1, 10, 0}, {7, 0, -1}, {9, 10, -1}, {2, 10, -1}};
    for (const auto& c : cases)
    {
        s_ShaderCalls.clear();
        m_Device.ApplyBlendShapeOnGPU(m_Skin.vertexBuffer, m_Poses, 7, c.vertices, c.flags, 0.5f);
        if (c.kernel < 0)
        {
            EXPECT_TRUE(s_ShaderCalls.empty()) << c.flags << " " << c.vertices;
            continue;
        }
        const std::string k = std::to_string(c.kernel);
        uint32_t half = 0;
        const float weight = 0.5f;
        // The recorder logs a float by its bits, so the expected weight is converted in the same
        // way.
        std::memcpy(&half, &weight, 4);
        const Calls expected = {
            "value g_FirstVert 4 7",
            "value g_VertCount 4 " + std::to_string(c.vertices),
            "value g_Weight 4 " + std::to_string(half),
            "buffer " + k + " inOutMeshVertices 11",
            "buffer " + k + " inBlendShapeVertices 13",
            "dispatch " + k + " " + std::to_string((c.vertices + 63) / 64) + " 1 1",
        };
        EXPECT_EQ(expected, s_ShaderCalls) << c.flags;
    }
    // One lookup serves all seven cases, the cancelled ones included, since the shader is found
    // before the flags are checked.
    EXPECT_EQ((std::vector<std::string>{"Internal-BlendShape.compute"}), s_LookedUp);
}

TEST_F(GpuSkinningTest, AMissingShaderIsASilentNoOpLookedUpAgain)
{
    s_Found = false;
    m_Device.SkinOnGPU(m_Skin, m_Poses, m_Output, 100, 2, 1);
    // A different shader with a slot of its own, so its miss adds a separate path to the list.
    m_Device.ApplyBlendShapeOnGPU(m_Skin.vertexBuffer, m_Poses, 0, 100, 1, 1.0f);
    EXPECT_TRUE(s_ShaderCalls.empty());
    EXPECT_TRUE(m_Device.m_Calls.empty());
    s_Found = true;
    m_Device.SkinOnGPU(m_Skin, m_Poses, m_Output, 100, 2, 1);
    EXPECT_EQ("dispatch 8 2 1 1", s_ShaderCalls.back());
    // Once found, the shader is kept.
    m_Device.SkinOnGPU(m_Skin, m_Poses, m_Output, 100, 2, 1);
    // The two misses are followed by one successful lookup. The last SkinOnGPU call adds nothing
    // because it uses the cached shader.
    const std::vector<std::string> expected = {"Internal-Skinning.compute", "Internal-BlendShape.compute", "Internal-Skinning.compute"};
    EXPECT_EQ(expected, s_LookedUp);
}
}
