/*
 * Runs the light and probe passes on small hand-built scenes and compares the resulting lists with
 * short strings. Node, Light and Add build the input; Cull schedules a light pass, waits for its
 * fence and has Text print the nodes of that pass. The lists belong to the fixture, so passes
 * within one test accumulate while each test starts with empty ones. The volume test at the end
 * calls its function directly and needs no jobs.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/Culling/PerObjectReflectionProbeCulling.h"
#include "Runtime/Camera/CullingTestSupport.h"
#include "Runtime/Graphics/BaseRenderer.h"

namespace
{
// The matrix only translates, so the local box moved by it equals the world box and both
// range-sphere tests see the same shape.
RenderNode Node(const Vector3f& center, float half = 0.5f, uint16_t lightmapIndex = 0xFFFF, uint32_t layer = 0)
{
    RenderNode node;
    // Must come before the assignments below. Zeroed flags mean no probe usage, and a zero
    // material count keeps the material loop of ComputePerObjectLightNeeds from reading the
    // material pointer.
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.worldMatrix = kMatrix4x4Identity;
    node.worldMatrix.SetTranslate(center);
    node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(half, half, half));
    node.worldAABB = AABB(center, Vector3f(half, half, half));
    node.lightmapIndex = lightmapIndex;
    node.layer = layer;
    return node;
}

// With a range of 10 for each light, the expected attenuations are easy to work out: a squared
// distance of 4 gives 1 / (1 + 25 · 4 / 100) = 0.5.
CullingLight Light(int32_t type, const Vector3f& position, float intensity, int32_t renderMode = 0)
{
    CullingLight light;
    light.type = type;
    light.intensity = intensity;
    light.renderMode = renderMode;
    light.range = 10.0f;
    light.spotAngle = 60.0f;
    light.matrix.SetTranslate(position);
    return light;
}

// Adds the range sphere and its enclosing box for every type, although the pass tests neither for
// directional lights. The tests add lights in section order, so the numbers in the expected
// strings follow the order of the calls.
void Add(ActiveLights& lights, ActiveLights::Section section, const CullingLight& light, float fade = 1.0f)
{
    const Sphere sphere(light.GetPosition(), light.range);
    lights.Add(section, light, light.GetLuminance() * fade, sphere, AABB(sphere.m_Center, Vector3f(light.range, light.range, light.range)));
}

class PerObjectLightTest : public culling_test::JobSystemTest
{
protected:
    // Each node's light indices in list order, "|" between nodes, "*" after a node with an
    // off-screen light.
    std::string Cull(const std::vector<RenderNode>& nodes, const ActiveLights& lights)
    {
        JobFence fence;
        CullPerObjectLights(nodes.data(), int32_t(nodes.size()), nullptr, lights, m_Lists, fence, JobFence());
        // The lists are written by the completion, and the jobs read the nodes through a raw
        // pointer, so nothing may be read or released before this returns.
        CompleteJobFence(fence);
        // The table ends with one total entry, and the latest pass's nodes sit just before it.
        // After a second pass over 4 nodes it has 9 entries, so the first node is 9 - 4 - 1 = 4.
        return Text(int32_t(m_Lists.lightOffsets.size()) - int32_t(nodes.size()) - 1, int32_t(nodes.size()));
    }
    std::string Text(int32_t firstNode, int32_t count) const
    {
        std::string text;
        for (int32_t n = firstNode; n < firstNode + count; ++n)
        {
            text += n > firstNode ? "|" : "";
            // LightEnd reads the next node's offset; for the last node that is the final total
            // entry.
            for (int32_t e = m_Lists.LightBegin(n); e < m_Lists.LightEnd(n); ++e)
                text += (e > m_Lists.LightBegin(n) ? " " : "") + std::to_string(m_Lists.lightIndices[e].lightIndex);
            text += m_Lists.HasOffscreenLight(n) ? "*" : "";
        }
        return text;
    }

    PerObjectLightLists m_Lists{kMemDefault};
};
}

// Importance is the brightness times the factor plus the render-mode bias: important lights
// (+1000) first, not-important ones (-1000) last however bright; a shadowed directional light
// counts sixteen times an equal one.
TEST_F(PerObjectLightTest, RenderModesAndShadowsOrderTheLights)
{
    ActiveLights lights(kMemTempAlloc);
    CullingLight plain = Light(CullingLight::kDirectional, Vector3f(0, 0, 0), 1.0f);
    CullingLight shadowed = plain;
    shadowed.hasShadows = true;
    Add(lights, ActiveLights::kDirectional, plain);                                              // 0: 1
    Add(lights, ActiveLights::kDirectional, shadowed);                                           // 1: 16
    Add(lights, ActiveLights::kPoint, Light(CullingLight::kPoint, Vector3f(1, 0, 0), 50.0f, 2)); // 2: bright, not important
    Add(lights, ActiveLights::kPoint, Light(CullingLight::kPoint, Vector3f(2, 0, 0), 0.1f, 1));  // 3: dim, important
    Add(lights, ActiveLights::kPoint, Light(CullingLight::kPoint, Vector3f(0, 0, 30), 8.0f, 0)); // 4: out of range
    Add(lights, ActiveLights::kPoint, Light(CullingLight::kPoint, Vector3f(0, 3, 0), 8.0f, 0));  // 5: 8 / (1 + 25 · 9 / 100)
    // Light 3 scores 0.1 · 0.5 + 1000 = 1000.05 and light 2 scores 50 / 1.25 - 1000 = -960.
    // Between them come 16, about 2.46 and 1. Light 4 reaches only down to z = 20 and is not
    // listed.
    EXPECT_EQ("3 1 5 0 2", Cull({Node(Vector3f(0, 0, 0))}, lights));
    ASSERT_EQ(5u, m_Lists.lightIndices.size());
    EXPECT_FLOAT_EQ(16.0f, m_Lists.lightIndices[1].importance);
    EXPECT_FLOAT_EQ(8.0f / 3.25f, m_Lists.lightIndices[2].importance);
}

// Lightmapped nodes (index up to 0xFFFD) never list baked lights; 0xFFFE (dynamic lightmaps only)
// and 0xFFFF (none) do. Lights also need the node's layer in their culling mask.
TEST_F(PerObjectLightTest, LightmappedNodesSkipBakedLightsAndMasksSelectLayers)
{
    ActiveLights lights(kMemTempAlloc);
    CullingLight baked = Light(CullingLight::kPoint, Vector3f(0, 1, 0), 1.0f);
    baked.baked = true;
    CullingLight layerThree = Light(CullingLight::kPoint, Vector3f(0, 2, 0), 1.0f);
    layerThree.cullingMask = 1u << 3;
    // At 0.1 this light sorts last: the baked light at distance 1 scores 0.8 and the layer-three
    // light at distance 2 scores 0.5.
    Add(lights, ActiveLights::kDirectional, Light(CullingLight::kDirectional, Vector3f(0, 0, 0), 0.1f));
    Add(lights, ActiveLights::kPoint, baked);
    Add(lights, ActiveLights::kPoint, layerThree);
    const std::vector<RenderNode> nodes = {Node(Vector3f(0, 0, 0), 0.5f, 0),
                                           Node(Vector3f(0, 0, 0), 0.5f, 0xFFFD),
                                           Node(Vector3f(0, 0, 0), 0.5f, 0xFFFE),
                                           Node(Vector3f(0, 0, 0), 0.5f, 0xFFFF),
                                           Node(Vector3f(0, 0, 0), 0.5f, 0, 3),
                                           Node(Vector3f(0, 0, 0), 0.5f, 0xFFFF, 3)};
    // The fifth node is lightmapped on layer 3, so it loses the baked light but gains light 2. The
    // sixth has no lightmap and lists all three.
    EXPECT_EQ("0|0|1 0|1 0|2 0|1 2 0", Cull(nodes, lights));
}

// Spot lights list the nodes inside their frustum; off-screen lights mark the node's offset; a
// second pass appends to the lists, its offsets rebased on their length.
TEST_F(PerObjectLightTest, SpotFrustumsOffscreenMarksAndAppendedPasses)
{
    ActiveLights lights(kMemTempAlloc);
    Add(lights, ActiveLights::kSpot, Light(CullingLight::kSpot, Vector3f(0, 0, 0), 1.0f)); // looks along +z
    Add(lights, ActiveLights::kOffscreenPoint, Light(CullingLight::kPoint, Vector3f(0, 0, -6), 1.0f), 0.5f);
    // The first node starts at z = 4.5, just past the point light's reach of z = 4. The third lies
    // inside the spot's bounding box but outside its cone, so only the frustum planes reject it.
    // The fourth is beyond both ranges.
    const std::vector<RenderNode> nodes = {Node(Vector3f(0, 0, 5)), Node(Vector3f(0, 0, -5)), Node(Vector3f(8, 0, 3)), Node(Vector3f(0, 0, 30))};
    EXPECT_EQ("0|1*||", Cull(nodes, lights));
    EXPECT_EQ("0|1*||", Cull(nodes, lights));
    // Two passes over 4 nodes leave 9 entries, not 10, because the second pass replaces the first
    // one's total entry.
    EXPECT_EQ(size_t(2 * nodes.size() + 1), m_Lists.lightOffsets.size());
    // Each pass adds two light entries, so the last node of the second pass ends at 4.
    EXPECT_EQ(4, m_Lists.LightEnd(int32_t(2 * nodes.size()) - 1));
    EXPECT_EQ("0|1*|||0|1*||", Text(0, int32_t(2 * nodes.size())));
}

// Without nodes or without active lights nothing is scheduled and the lists stay as they are.
TEST_F(PerObjectLightTest, NoActiveLightsSkipThePass)
{
    ActiveLights none(kMemTempAlloc);
    // A pass over the single node would leave two entries here, an offset and a total, so a size
    // of 1 shows that the table was not touched.
    m_Lists.lightOffsets.push_back(0);
    JobFence fence;
    const std::vector<RenderNode> nodes = {Node(Vector3f(0, 0, 0))};
    CullPerObjectLights(nodes.data(), 1, nullptr, none, m_Lists, fence, JobFence());
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(1u, m_Lists.lightOffsets.size());
    ActiveLights one(kMemTempAlloc);
    Add(one, ActiveLights::kDirectional, Light(CullingLight::kDirectional, Vector3f(0, 0, 0), 1.0f));
    CullPerObjectLights(nodes.data(), 0, nullptr, one, m_Lists, fence, JobFence());
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_TRUE(m_Lists.lightIndices.empty());
}

// Nodes whose bit is clear get empty lists; forward paths need every node, the deferred ones only
// those the deferred path cannot light.
TEST_F(PerObjectLightTest, OnlyNodesThatNeedListsGetThem)
{
    std::vector<RenderNode> nodes = {Node(Vector3f(0, 0, 0)), Node(Vector3f(0, 0, 0), 0.5f, 3), Node(Vector3f(0, 0, 0))};
    nodes[2].flags |= 1u << kRendererLightProbeUsageShift;
    // On the deferred rows the first node has no reason to need lights, and the third needs them
    // through its probe usage. The second, with lightmap index 3, changes with the row: level 4 or
    // a mixed main light turns it on, level 7 without one does not.
    const struct
    {
        int32_t path;
        int32_t capsLevel;
        bool mainLightMixed;
        std::vector<uint8_t> needs;
    } kCases[] = {
        {1, 7, false, {1, 1, 1}},
        {0, 7, true, {1, 1, 1}},
        {3, 7, false, {0, 0, 1}},
        {3, 4, false, {0, 1, 1}},
        {2, 7, true, {0, 1, 1}},
    };
    for (const auto& c : kCases)
    {
        PerObjectLightSetup setup;
        setup.renderingPath = c.path;
        setup.capsLevel = c.capsLevel;
        setup.mainLightMixed = c.mainLightMixed;
        dynamic_array<uint8_t> needs(kMemTempAlloc);
        ComputePerObjectLightNeeds(setup, nodes.data(), int32_t(nodes.size()), needs);
        EXPECT_EQ(c.needs, std::vector<uint8_t>(needs.begin(), needs.end())) << c.path << " " << c.capsLevel;
    }
    ActiveLights lights(kMemTempAlloc);
    Add(lights, ActiveLights::kDirectional, Light(CullingLight::kDirectional, Vector3f(0, 0, 0), 1.0f));
    const uint8_t needs[3] = {1, 0, 1};
    JobFence fence;
    CullPerObjectLights(nodes.data(), 3, needs, lights, m_Lists, fence, JobFence());
    CompleteJobFence(fence);
    // The skipped node shares offset 1 with the third node, so the table reads 0, 1, 1, 2.
    EXPECT_EQ("0||0", Text(0, 3));
}

// Probes: none without probe usage; an override naming a probe takes it alone, one naming none
// falls back to the overlap test; probes keep their list order.
TEST_F(PerObjectLightTest, ReflectionProbesByOverrideOrOverlap)
{
    const CullingReflectionProbe probes[3] = {{11, AABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2))},
                                              {12, AABB(Vector3f(20, 0, 0), Vector3f(2, 2, 2))},
                                              {13, AABB(Vector3f(1, 0, 0), Vector3f(2, 2, 2))}};
    std::vector<RenderNode> nodes = {Node(Vector3f(0, 0, 0)), Node(Vector3f(0, 0, 0)), Node(Vector3f(0, 0, 0)), Node(Vector3f(0, 0, 0))};
    // The first node keeps its flags at zero and so gets no probes, though two of the boxes
    // overlap it.
    for (size_t i = 1; i < nodes.size(); ++i)
        nodes[i].flags |= 1u << 13;
    // Matched against probe ids, while the lists hold probe indices: 12 selects index 1 even
    // though that box is far from the node, and 99 matches nothing.
    const int32_t overrides[4] = {-1, -1, 12, 99};
    JobFence fence;
    CullPerObjectReflectionProbes(nodes.data(), 4, overrides, probes, 3, m_Lists, fence, JobFence());
    CompleteJobFence(fence);
    std::string text;
    for (int32_t n = 0; n < 4; ++n)
    {
        text += n ? "|" : "";
        // Probe offsets carry no marker bit, so they are used without masking.
        for (int32_t e = m_Lists.probeOffsets[n]; e < m_Lists.probeOffsets[n + 1]; ++e)
            text += std::to_string(m_Lists.probeIndices[e]);
    }
    EXPECT_EQ("|02|1|02", text);
}

TEST(PerObjectLights, BoundsInCullingVolume)
{
    const Plane planes[1] = {Plane(Vector3f(1, 0, 0), 0.0f)}; // x >= 0
    CullingVolume byPlanes;
    byPlanes.planes = planes;
    byPlanes.planeCount = 1;
    // This box reaches x = 0.5 and passes although its centre is behind the plane; the next one
    // ends at x = -1 and fails.
    EXPECT_TRUE(IsBoundsInCullingVolume(byPlanes, AABB(Vector3f(-0.5f, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsBoundsInCullingVolume(byPlanes, AABB(Vector3f(-2, 0, 0), Vector3f(1, 1, 1))));
    CullingVolume bySphere;
    bySphere.isSphere = true;
    bySphere.sphere = Sphere(Vector3f(0, 0, 0), 5.0f);
    bySphere.innerSquaredRadius = 4.0f;
    // The squared distance 2 is below 4, so the inner radius accepts it. The next two boxes go on
    // to the sphere test, with nearest points at 4.5 and 6 against a radius of 5.
    EXPECT_TRUE(IsBoundsInCullingVolume(bySphere, AABB(Vector3f(1, 1, 0), Vector3f(0, 0, 0))));
    EXPECT_TRUE(IsBoundsInCullingVolume(bySphere, AABB(Vector3f(5.5f, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsBoundsInCullingVolume(bySphere, AABB(Vector3f(7, 0, 0), Vector3f(1, 1, 1))));
}
