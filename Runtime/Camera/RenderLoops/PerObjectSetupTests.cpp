// The per-object setters over the built-in values: what they write, and that an equal value
// writes nothing (a sentinel written between two sets survives the second).
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace renderloop_test;

namespace
{
// No value written by the setters in these tests has -7 in every component, so finding it intact
// proves that no write took place.
const Vector4f kSentinel(-7.0f, -7.0f, -7.0f, -7.0f);

// Members are built in declaration order, and the batcher takes the queue in its constructor, so
// m_Queue must stay declared above m_Batcher.
class PerObjectSetupTest : public testing::Test
{
protected:
    Device m_Device;
    DeviceScope m_Scope{m_Device};
    RenderNodeQueue m_Queue{kMemRenderer};
    ShaderPassContext m_Context;
    BatchRenderer m_Batcher{nullptr, m_Queue, true, false, 0};
};
}

TEST_F(PerObjectSetupTest, AStaticBatchedNodeGetsIdentityScaleOffsetsEvenWithALightmap)
{
    LightmapSetter setter(m_Batcher);
    setter.Init();
    RenderNode node = MakeNode(nullptr, 0, Vector3f(0, 0, 0));
    node.lightmapIndex = 2;
    node.lightmapST = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
    setter.SetForNode(node);
    EXPECT_EQ(node.lightmapST, GetBuiltinVector(kBuiltinLightmapST));
    // The lightmap index and scale-offset stay as they were, so only the batch count can explain
    // the switch to (1, 1, 0, 0).
    node.staticBatchSubMeshCount = 2;
    setter.SetForNode(node);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), GetBuiltinVector(kBuiltinLightmapST));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), GetBuiltinVector(kBuiltinDynamicLightmapST));
}

TEST_F(PerObjectSetupTest, LODFadeWritesOnlyWhenTheModesStepChanges)
{
    struct Case
    {
        uint8_t mode;
        uint16_t second;
        bool written;
    };
    // Modes 2 and 3 step at 1/16 (value >> 12), mode 1 at value >> 4.
    const Case cases[] = {{2, 0x1254, false}, {1, 0x1254, true}, {2, 0x1238, false}, {1, 0x1238, false}, {3, 0x2234, true}};
    // From a first value of 0x1234: 0x1254 >> 12 is still 1, so mode 2 stays silent, while >> 4
    // goes from 0x123 to 0x125 and mode 1 writes. 0x1238 >> 4 is 0x123 again, so mode 1 is silent
    // too. In mode 3, 0x2234 >> 12 is 2 and writes.
    for (const Case& c : cases)
    {
        // Each case gets its own setter, so the value cached by one case can't decide the next.
        LODFadeSetter setter(m_Batcher);
        setter.Init();
        setter.Set(0x1234, c.mode);
        // This goes around the setter, whose cache still holds 0x1234, so the second Set is judged
        // against that and not against the sentinel.
        SetBuiltinVector(kBuiltinLODFade, kSentinel);
        setter.Set(c.second, c.mode);
        const bool written = !(GetBuiltinVector(kBuiltinLODFade) == kSentinel);
        EXPECT_EQ(c.written, written) << int(c.mode) << " " << c.second;
    }
}

TEST_F(PerObjectSetupTest, LODFadeValuesAndModeThreeSigns)
{
    const Vector4f plain = LODFadeSetter::ComputeFade(0xFFFF, 2);
    EXPECT_NEAR(1.0f, plain.x, 1e-6f);
    // The stepped y keeps the top four bits only: 0xFFFF becomes 0xF000, or 61440 / 65535, about
    // 0.9375, while x keeps the full value.
    EXPECT_NEAR(float(0xF000) / 65535.0f, plain.y, 1e-6f);
    const Vector4f negative = LODFadeSetter::ComputeFade(0x8000, 3);
    EXPECT_LT(negative.x, 0.0f);
    EXPECT_LT(negative.y, 0.0f);
    EXPECT_NEAR(-float(0x8000) / 65535.0f, negative.x, 1e-6f);
    // A zero fade in mode 3 is a negative zero.
    EXPECT_TRUE(std::signbit(LODFadeSetter::ComputeFade(0, 3).x));

    SetLODFadeDirect(m_Context, 0x8000, 3);
    EXPECT_TRUE(m_Context.keywords.IsEnabled(24));
    // Mode 1 has to switch the keyword off, not just leave it alone, or the state from the mode 3
    // call above would leak into this draw.
    SetLODFadeDirect(m_Context, 0x8000, 1);
    EXPECT_FALSE(m_Context.keywords.IsEnabled(24));
}

TEST_F(PerObjectSetupTest, AZeroExtentProxyVolumeKeepsTheUnitSizeInverse)
{
    // The default record refers to the default 3D texture, so the built-in textures are created
    // before Init. The checks are EXPECTs, which carry on after a failure, so Release below is
    // still reached.
    BuiltinTextures::Create();
    ProxyVolumeSetter setter(m_Batcher, m_Context);
    setter.Init();
    EXPECT_EQ(Vector4f(1, 1, 1, 0), GetBuiltinVector(kBuiltinProbeVolumeSizeInv));
    ProxyVolumeRecord record = GetDefaultProxyVolumeRecord();
    record.center = Vector3f(1, 2, 3);
    record.extents = Vector3f(0, 0, 0);
    setter.Set(record, 2, true);
    EXPECT_EQ(Vector4f(1, 1, 1, 0), GetBuiltinVector(kBuiltinProbeVolumeSizeInv));
    // The minimum is centre minus extents, which for zero extents is the centre itself.
    EXPECT_EQ(Vector4f(1, 2, 3, 0), GetBuiltinVector(kBuiltinProbeVolumeMin));
    EXPECT_EQ(Vector4f(1, 1, 1, 0), GetBuiltinVector(kBuiltinProbeVolumeParams));
    record.extents = Vector3f(2, 4, 0.5f);
    setter.Set(record, 2, true);
    // Each axis is 1 / (2 * extent): 2 gives 0.25, 4 gives 0.125 and 0.5 gives 1.
    EXPECT_EQ(Vector4f(0.25f, 0.125f, 1.0f, 0), GetBuiltinVector(kBuiltinProbeVolumeSizeInv));
    // Not in use: the unit inverse again.
    setter.Set(record, 2, false);
    EXPECT_EQ(Vector4f(1, 1, 1, 0), GetBuiltinVector(kBuiltinProbeVolumeSizeInv));
    EXPECT_EQ(0.0f, GetBuiltinVector(kBuiltinProbeVolumeParams).x);
    BuiltinTextures::Release();
}

TEST_F(PerObjectSetupTest, TheSameReflectionProbeDataSetTwiceWritesOnce)
{
    ReflectionProbeSetter setter(m_Batcher);
    setter.Init();
    ReflectionProbeData data;
    // The setter compares bytes, so members not set below, and padding if there is some, need a
    // known value.
    std::memset(static_cast<void*>(&data), 0, sizeof(data));
    data.probes[0].boxCenter = Vector3f(1, 1, 1);
    data.probes[0].boxExtents = Vector3f(1, 2, 3);
    data.probes[0].hdr = Vector4f(2, 1, 0, 0);
    data.blend = 0.25f;
    setter.Set(data);
    // Centre plus extents is (2, 3, 4); the next vector holds centre minus extents, (0, -1, -2),
    // with the blend in w.
    EXPECT_EQ(Vector4f(2, 3, 4, 1), GetBuiltinVector(kBuiltinSpecCube0HDR + 1));
    EXPECT_EQ(Vector4f(0, -1, -2, 0.25f), GetBuiltinVector(kBuiltinSpecCube0HDR + 2));
    EXPECT_EQ(Vector4f(2, 1, 0, 0), GetBuiltinVector(kBuiltinSpecCube0HDR));
    SetBuiltinVector(kBuiltinSpecCube0HDR, kSentinel);
    setter.Set(data);
    EXPECT_EQ(kSentinel, GetBuiltinVector(kBuiltinSpecCube0HDR));
    // Only the blend differs, yet the HDR vector is expected back as well: one changed byte
    // rewrites the whole block.
    data.blend = 0.5f;
    setter.Set(data);
    EXPECT_EQ(Vector4f(2, 1, 0, 0), GetBuiltinVector(kBuiltinSpecCube0HDR));
}

TEST_F(PerObjectSetupTest, SHAndHandednessGoToTheBuiltins)
{
    SHSetter sh(m_Batcher, m_Context);
    sh.Init();
    // kBuiltinSHC is kBuiltinSHAr + 6, the seventh vector, the one whose w defaults to 1.
    EXPECT_EQ(Vector4f(0, 0, 0, 1), GetBuiltinVector(kBuiltinSHC));
    EXPECT_FALSE(m_Context.keywords.IsEnabled(16));
    Vector4f values[7];
    for (int32_t i = 0; i < 7; ++i)
        values[i] = Vector4f(float(i), 0, 0, 0);
    sh.Set(values, true);
    EXPECT_EQ(Vector4f(3, 0, 0, 0), GetBuiltinVector(kBuiltinSHAr + 3));
    EXPECT_TRUE(m_Context.keywords.IsEnabled(16));
    SetOddNegativeScale(true);
    EXPECT_EQ(-1.0f, GetBuiltinVector(kBuiltinWorldTransformParams).w);
    SetOddNegativeScale(false);
    EXPECT_EQ(1.0f, GetBuiltinVector(kBuiltinWorldTransformParams).w);
}
