#include <gtest/gtest.h>
#include <cstring>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingTestSupport.h"
#include "Runtime/Camera/CurrentCamera.h"
#include "Runtime/Camera/FakeVRDeviceTestSupport.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Camera/Shadows/PersistentShadowMaps.h"
#include "Runtime/Camera/Shadows/Shadows.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using culling_test::JobSystemTest;
using culling_test::TestRenderer;

namespace
{
// A light record of its own, released with the holder.
struct TestLight
{
    explicit TestLight(int32_t type, const Vector3f& position = Vector3f(0, 0, 0))
        : data(VZ_NEW(SharedLightData, kMemTempAlloc)(kMemTempAlloc))
    {
        data->m_Type = type;
        data->m_Shadows.m_Type = 1;
        data->m_Range = 10.0f;
        data->m_WorldMatrix.SetTranslate(position);
        Matrix4x4f::InvertAffine(data->m_WorldMatrix, data->m_WorldToLightMatrix);
    }
    ~TestLight() { data->Release(); }
    // Points along direction (the light's forward axis).
    void Aim(const Vector3f& direction)
    {
        const Vector3f z = direction * (1.0f / Magnitude(direction));
        const Vector3f up = std::fabs(z.y) < 0.99f ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
        const Vector3f x = Cross(up, z) * (1.0f / Magnitude(Cross(up, z)));
        const Vector3f y = Cross(z, x);
        data->m_WorldMatrix.SetBasisColumnsAndPosition(data->GetWorldPosition(), x, y, z);
        Matrix4x4f::InvertAffine(data->m_WorldMatrix, data->m_WorldToLightMatrix);
    }
    SharedLightData* data;
};

// A perspective camera at the origin looking down -z (60 degrees, aspect 1, clip 0.3 to 100).
ShadowCameraParameters TestCamera(const Vector3f& position = Vector3f(0, 0, 0), bool orthographic = false)
{
    ShadowCameraParameters p;
    p.position = position;
    p.cameraToWorld.SetTranslate(position);
    Matrix4x4f::InvertAffine(p.cameraToWorld, p.worldToCamera);
    p.orthographic = orthographic;
    p.farClip = 100.0f;
    p.pixelWidth = p.pixelHeight = 100.0f;
    if (orthographic)
        p.projection.SetOrtho(-5, 5, -5, 5, p.nearClip, p.farClip);
    else
        p.projection.SetPerspective(p.fieldOfView, p.aspect, p.nearClip, p.farClip);
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(p.projection, p.worldToCamera, viewProjection);
    Matrix4x4f::InvertGeneral(viewProjection, p.inverseViewProjection);
    ExtractProjectionPlanes(viewProjection, p.cullingPlanes);
    return p;
}

// A cull of one node list whose nodes all cast shadows, boxes of half-size 0.5 at the given centres.
struct ShadowCullFixture
{
    explicit ShadowCullFixture(const std::vector<Vector3f>& centres)
    {
        for (const Vector3f& c : centres)
        {
            // Each renderer's own box matches its node's.
            TestRenderer& renderer = renderers.emplace_back();
            renderer.GetRendererData().localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            renderer.GetRendererData().worldMatrix.SetTranslate(c);
            SceneNode& node = nodes.emplace_back();
            node.renderer = &renderer;
            node.SetShadowCastingMode(SceneNode::kShadowsOn);
            bounds.push_back(AABB(c, Vector3f(0.5f, 0.5f, 0.5f)));
        }
        // The nodes are an intermediate renderers' list: the renderer scene's after-culling
        // callback reads only the static and dynamic lists, which index its own nodes.
        lists[kList].nodes = nodes.data();
        lists[kList].bounds = bounds.data();
        lists[kList].count = int32_t(nodes.size());
        cull.m_CullingParameters.nodeLists = lists;
        cull.m_CullingParameters.nodeListCount = kList + 1;
        cull.AllocateSceneOutput(lists, kList + 1);
        cull.m_ShadowCulling.cullShadowCasters = true;
        cull.m_ShadowCullingCameraData = VZ_NEW(ShadowCullingCameraData, kMemTempJobAlloc)();
        BuildShadowCullingCameraData(TestCamera(), &cull.m_CullingParameters, 1, 40.0f, *cull.m_ShadowCullingCameraData);
    }
    // A visible light with shadows and its entry.
    ShadowCasterCullingLight& AddLight(const SharedLightData& light)
    {
        VisibleLight& visible = cull.m_VisibleLights.emplace_back();
        visible.light.type = light.m_Type;
        visible.light.hasShadows = true;
        visible.light.sharedLight = &light;
        visible.castsShadows = true;
        visible.screenRects[0] = Rectf(0, 0, 1, 1);
        visible.screenRectMask = 1;
        const int32_t index = int32_t(cull.m_VisibleLights.size()) - 1;
        EXPECT_EQ(1, AssignShadowCasterCullingLights(cull, index, index + 1));
        return cull.m_ShadowCasterCullingLights.back();
    }
    std::vector<int32_t> Casters(const ShadowCasterCullingLight& entry) const
    {
        const IndexList& list = entry.casterLists[kList];
        return std::vector<int32_t>(list.indices, list.indices + list.size);
    }

    std::deque<TestRenderer> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    static constexpr int32_t kList = kNodeListSceneIntermediate;
    RendererCullData lists[kList + 1];
    CullResults cull;
};

class ShadowCullingTest : public JobSystemTest
{
};
}

// Without any node the lights schedule nothing: a directional light's fence stays empty, a
// spot light's is the scene-culling fence, and the lists stay empty.
TEST_F(ShadowCullingTest, NoNodesScheduleNoJobAndLeaveTheListsEmpty)
{
    ShadowCullFixture fixture({});
    TestLight sun(kLightDirectional), spot(kLightSpot, Vector3f(0, 5, -5));
    // By index: adding the second light may move the first's entry.
    fixture.AddLight(*sun.data);
    fixture.AddLight(*spot.data);
    fixture.cull.m_SceneCullFence = CreateManualJobFence();
    // As light culling hands it on when it schedules.
    fixture.cull.m_ShadowCulling.sceneCullFence = fixture.cull.m_SceneCullFence;
    const JobFence sceneFence = fixture.cull.m_SceneCullFence;
    ScheduleDirectionalCasterCulling(1, fixture.cull);
    ScheduleLocalCasterCulling(1, 2, fixture.cull);
    EXPECT_TRUE(fixture.cull.m_ShadowCasterCullingLights[0].fence.IsEmpty());
    EXPECT_EQ(sceneFence, fixture.cull.m_ShadowCasterCullingLights[1].fence);
    for (const ShadowCasterCullingLight& entry : fixture.cull.m_ShadowCasterCullingLights)
    {
        ASSERT_EQ(ShadowCullFixture::kList + 1, entry.listCount);
        for (int32_t l = 0; l < entry.listCount; ++l)
            EXPECT_EQ(0, entry.casterLists[l].size);
        EXPECT_TRUE(IsEmptyCasterBounds(entry.casterBounds));
    }
    EXPECT_TRUE(CompleteManualJobFence(fixture.cull.m_SceneCullFence));
}

// Casters that all stay culled (here: none casts shadows) leave the lists empty and the box at
// minimum +infinity, maximum -infinity, and no shadow map is prepared.
TEST_F(ShadowCullingTest, AllCastersCulledGiveTheEmptyBoxAndNoShadowMap)
{
    ShadowCullFixture fixture({{0, 0, -5}, {1, 0, -6}});
    for (SceneNode& node : fixture.nodes)
        node.SetShadowCastingMode(SceneNode::kShadowsOff);
    TestLight sun(kLightDirectional);
    sun.Aim(Vector3f(0, -1, 0));
    ShadowCasterCullingLight& entry = fixture.AddLight(*sun.data);
    ScheduleDirectionalCasterCulling(1, fixture.cull);
    CompleteJobFence(entry.fence);
    EXPECT_TRUE(fixture.Casters(entry).empty());
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Vector3f(inf, inf, inf), entry.casterBounds.m_Min);
    EXPECT_EQ(Vector3f(-inf, -inf, -inf), entry.casterBounds.m_Max);
    EXPECT_EQ(nullptr, PrepareShadowMap(fixture.cull, entry, ShadowSettingsSnapshot()));
}

// The set-up of a directional light's map with two cascades: the map is twice as wide as high,
// the size the automatic one of a 100 pixel camera (3.8 × 100 → 512); one cascade keeps it square.
TEST_F(ShadowCullingTest, TwoCascadesMakeAMapTwiceAsWideAsHigh)
{
    for (int32_t cascades : {1, 2})
    {
        ShadowCullFixture fixture({{0, 0, -5}});
        TestLight sun(kLightDirectional);
        sun.Aim(Vector3f(0, -1, 0));
        ShadowCasterCullingLight& entry = fixture.AddLight(*sun.data);
        ScheduleDirectionalCasterCulling(1, fixture.cull);
        ShadowSettingsSnapshot settings;
        settings.useCascadedShadowMaps = true;
        settings.shadowCascades = cascades;
        settings.shadowResolution = 3;
        ShadowMapJobHeader* header = PrepareShadowMap(fixture.cull, entry, settings);
        ASSERT_NE(nullptr, header) << cascades;
        EXPECT_EQ(512, header->width);
        EXPECT_EQ(cascades == 2 ? 256 : 512, header->height);
        EXPECT_EQ(cascades, header->cascadeCount);
        CompleteJobFence(header->prepareFence);
        header->Release();
    }
}

// Range 0 of 4096 nodes without a survivor, range 1 with four: the four end up at the list's
// start, in order, and the box encloses just them.
TEST_F(ShadowCullingTest, SurvivorsOfLaterRangesMoveToTheListStart)
{
    std::vector<Vector3f> centres(8192, Vector3f(0, 0, -5));
    ShadowCullFixture fixture(centres);
    for (int32_t i = 0; i < 4096; ++i)
        fixture.nodes[size_t(i)].SetShadowCastingMode(SceneNode::kShadowsOff);
    for (int32_t i = 4100; i < 8192; ++i)
        fixture.nodes[size_t(i)].SetShadowCastingMode(SceneNode::kShadowsOff);
    fixture.bounds[4097] = AABB(Vector3f(2, 0, -5), Vector3f(0.5f, 0.5f, 0.5f));
    fixture.renderers[4097].GetRendererData().worldMatrix.SetTranslate(Vector3f(2, 0, -5));
    TestLight sun(kLightDirectional);
    sun.Aim(Vector3f(0, -1, 0));
    ShadowCasterCullingLight& entry = fixture.AddLight(*sun.data);
    ScheduleDirectionalCasterCulling(1, fixture.cull);
    CompleteJobFence(entry.fence);
    EXPECT_EQ((std::vector<int32_t>{4096, 4097, 4098, 4099}), fixture.Casters(entry));
    EXPECT_EQ(Vector3f(-0.5f, -0.5f, -5.5f), entry.casterBounds.m_Min);
    EXPECT_EQ(Vector3f(2.5f, 0.5f, -4.5f), entry.casterBounds.m_Max);
}

// Spot and point lights keep the casters within their cone or range; a node of a layer the
// light does not light never casts.
TEST_F(ShadowCullingTest, LocalLightsKeepCastersInTheirVolumeAndLayers)
{
    ShadowCullFixture fixture({{0, 0, -5}, {0, 0, -30}, {6, 0, -5}, {0, 0, -6}});
    fixture.nodes[3].layer = 3;
    TestLight lamp(kLightPoint, Vector3f(0, 0, -4));
    lamp.data->m_CullingMask.m_Bits = ~(1u << 3);
    TestLight spot(kLightSpot, Vector3f(0, 0, 0));
    spot.Aim(Vector3f(0, 0, -1));
    spot.data->m_CotanHalfSpotAngle = 1.0f / std::tan(0.2f);
    spot.data->m_Range = 20.0f;
    fixture.AddLight(*lamp.data);
    fixture.AddLight(*spot.data);
    ScheduleLocalCasterCulling(0, 2, fixture.cull);
    for (ShadowCasterCullingLight& entry : fixture.cull.m_ShadowCasterCullingLights)
        CompleteJobFence(entry.fence);
    EXPECT_EQ((std::vector<int32_t>{0}), fixture.Casters(fixture.cull.m_ShadowCasterCullingLights[0])) << "range 10 around (0, 0, -4)";
    EXPECT_EQ((std::vector<int32_t>{0, 3}), fixture.Casters(fixture.cull.m_ShadowCasterCullingLights[1])) << "cone of range 20 down -z";
}

// A light for which no caster culling plane results lets every caster of its range pass the
// plane test (here a camera whose shadow planes are all zero).
TEST_F(ShadowCullingTest, ALightWithoutCullingPlanesKeepsEveryCaster)
{
    ShadowCullFixture fixture({{0, 0, -5}, {500, 0, 500}, {-300, 40, 0}});
    ShadowCullingCameraData& camera = *fixture.cull.m_ShadowCullingCameraData;
    for (Plane& plane : camera.shadowPlanes)
        plane = Plane(0, 0, 0, 0);
    TestLight sun(kLightDirectional);
    sun.Aim(Vector3f(0, -1, 0));
    ShadowCasterCullingLight& entry = fixture.AddLight(*sun.data);
    ScheduleDirectionalCasterCulling(1, fixture.cull);
    CompleteJobFence(entry.fence);
    EXPECT_EQ(0, entry.cullingParameters.cullingPlaneCount);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), fixture.Casters(entry));
}

// The plane list never passes 10, whatever the light; a frustum plane nearly parallel to the light
// (|n·l| <= 0.01) never forms a silhouette edge.
TEST(ShadowCasterPlanes, AtMostTenPlanesAndNoEdgeOfANearlyParallelPlane)
{
    const ShadowCameraParameters camera = TestCamera();
    ShadowCullingCameraData data;
    BuildShadowCullingCameraData(camera, nullptr, 1, 40.0f, data);
    const uint8_t skip[6] = {};
    const struct
    {
        bool directional;
        Vector3f vector;
    } cases[] = {{true, {0, -1, 0}}, {true, {0.3f, -0.5f, -0.8f}}, {true, {0, 0, -1}}, {false, {0, 0, -10}}, {false, {0, 30, 0}}, {false, {0, 0, 5}}};
    for (const auto& c : cases)
    {
        Plane out[16];
        const int32_t count = CalculateCasterCullingPlanes(
            false, data.shadowPlanes, data.inverseViewProjection, data.position, c.directional, c.vector, out, skip, 1.0f, 1.0f);
        EXPECT_LE(count, 10);
        EXPECT_GE(count, 1);
    }
    // A light that runs along the left plane of the view (camera looking down -z), tilted by
    // `tilt` towards the inside: only the far plane faces it, and every other plane has a clearly
    // positive cosine with it except the left one, whose cosine is the tilt. Only the far plane's
    // edges with planes the light does not face can be silhouette edges: with the right, bottom
    // and top planes always, with the left plane only when the tilt is more than 0.01, so the
    // nearly parallel left plane adds no edge plane (1 + 3 planes) and a clearly tilted one does
    // (1 + 4 planes). Tilted slightly outwards, the left plane faces the light and is kept itself,
    // still without an edge (2 + 3 planes).
    const Vector3f left = data.shadowPlanes[0].m_Normal;
    ASSERT_GT(left.x, 0.5f) << "plane 0 is the left plane, its normal pointing inwards";
    const Vector3f cross = Cross(Vector3f(0, 1, 0), left);
    const Vector3f alongLeft = cross * (1.0f / Magnitude(cross));
    ASSERT_LT(alongLeft.z, -0.5f);
    const struct
    {
        float tilt;
        int32_t facing;
        int32_t planes;
    } tilts[] = {{0.005f, 1, 4}, {-0.005f, 2, 5}, {0.05f, 1, 5}};
    for (const auto& t : tilts)
    {
        const Vector3f tilted = alongLeft + left * t.tilt;
        const Vector3f light = tilted * (1.0f / Magnitude(tilted));
        ASSERT_NEAR(t.tilt, Dot(light, left), 0.001f);
        Plane out[16];
        const int32_t count =
            CalculateCasterCullingPlanes(false, data.shadowPlanes, data.inverseViewProjection, data.position, true, light, out, skip, 1, 1);
        EXPECT_EQ(t.planes, count) << "tilt " << t.tilt;
        // The facing planes come first, the far plane last of them; the edge planes follow and
        // contain the light's direction.
        EXPECT_NEAR(data.shadowPlanes[5].m_Distance, out[t.facing - 1].m_Distance, 1e-4f);
        for (int32_t i = t.facing; i < count; ++i)
            EXPECT_NEAR(0.0f, Dot(out[i].m_Normal, light), 1e-3f) << "tilt " << t.tilt << " plane " << i;
    }
}

// The lightmapped-caster rule: baked and subtractive mixed lights always skip them; a realtime
// light with an occlusion channel follows its caster mode (0 the default, 1 skip, 2 keep).
TEST(ShadowCasterCulling, LightmappedCastersAreSkippedByBakeKindAndCasterMode)
{
    TestLight light(kLightSpot);
    const struct
    {
        bool baked;
        int32_t bakeType, mixedMode, occlusionChannel, casterMode;
        bool byDefault, skip;
    } cases[] = {
        {true, 2, 0, -1, 2, false, true},
        {true, 1, 1, -1, 2, false, true},
        {true, 1, 2, -1, 1, true, false},
        {false, 2, 0, 0, 0, true, true},
        {false, 2, 0, 0, 0, false, false},
        {false, 2, 0, 0, 1, false, true},
        {false, 2, 0, 0, 2, true, false},
    };
    for (const auto& c : cases)
    {
        light.data->m_BakingOutput.isBaked = c.baked;
        light.data->m_BakingOutput.lightmapBakeMode.lightmapBakeType = c.bakeType;
        light.data->m_BakingOutput.lightmapBakeMode.mixedLightingMode = c.mixedMode;
        light.data->m_BakingOutput.occlusionMaskChannel = c.occlusionChannel;
        light.data->m_LightShadowCasterMode = c.casterMode;
        EXPECT_EQ(c.skip, ShouldSkipLightmappedCasters(*light.data, c.byDefault, false)) << c.bakeType << " " << c.casterMode;
    }
    TestLight disc(kLightDisc);
    EXPECT_TRUE(ShouldSkipLightmappedCasters(*disc.data, false, true));
}

// Shadow map sizes: a spot light's custom resolution rounds up to a power of two (1000 gives
// 1024, 1 is raised to 16); quality level 0 divides the automatic size by 8 (shift 3).
TEST(ShadowMapSetup, MapSizes)
{
    ShadowCullingCameraData camera;
    camera.pixelWidth = 100.0f;
    camera.pixelHeight = 80.0f;
    const ShadowSettingsSnapshot settings;
    const struct
    {
        int32_t type, custom, lightResolution, qualityResolution;
        Vector2f screen;
        int32_t size;
    } cases[] = {
        {kLightSpot, 1000, -1, 3, {1, 1}, 1024},
        {kLightSpot, 1, -1, 3, {1, 1}, 16},
        {kLightSpot, -1, -1, 3, {0.5f, 0.25f}, 128}, // 2 × max(50, 20) = 100 → 128
        {kLightPoint, -1, -1, 3, {0.5f, 0.25f}, 64},
        {kLightDirectional, -1, -1, 3, {1, 1}, 512}, // 3.8 × 100 = 380 → 512
        {kLightDirectional, -1, -1, 0, {1, 1}, 64},  // the same shifted by 3
        {kLightDirectional, -1, 2, 0, {1, 1}, 256},  // the light's own level 2: shift 1
        {kLightDirectional, 8, -1, 3, {1, 1}, 32},
        {kLightRectangle, -1, -1, 3, {1, 1}, 128},
    };
    for (const auto& c : cases)
    {
        const int32_t shift = GetShadowResolutionShift(c.lightResolution, c.qualityResolution);
        EXPECT_EQ(c.size, CalculateShadowMapSize(camera, c.type, c.screen, shift, c.custom, settings)) << c.type << " " << c.custom;
    }
    ShadowSettingsSnapshot small;
    small.videoMemoryMB = 256.0f;
    small.maxRenderTextureSize = 1024;
    EXPECT_EQ(1024, GetMaxShadowMapSize(kLightSpot, 4096, 0, small)) << "a custom resolution is capped by the device";
    EXPECT_EQ(1024, GetMaxShadowMapSize(kLightDirectional, -1, 1, small));
    EXPECT_EQ(512, GetMaxShadowMapSize(kLightPoint, -1, 0, small));
}

// Cascade splits: the quality count with cascaded maps on, for perspective cameras and
// directional lights only; counts other than 1, 2 and 4 count as 1.
TEST(ShadowMapSetup, CascadeCountsAndSplits)
{
    ShadowCullingCameraData perspective, orthographic;
    perspective.nearClip = orthographic.nearClip = 1.0f;
    perspective.shadowDistance = orthographic.shadowDistance = 31.0f;
    orthographic.orthographic = true;
    ShadowSettingsSnapshot settings;
    settings.useCascadedShadowMaps = true;
    settings.shadowCascade2Split = 0.25f;
    const struct
    {
        int32_t type, quality;
        bool cascaded, ortho;
        int32_t count;
    } cases[] = {
        {kLightDirectional, 2, true, false, 2},
        {kLightDirectional, 4, true, false, 4},
        {kLightDirectional, 3, true, false, 1},
        {kLightDirectional, 0, true, false, 1},
        {kLightDirectional, 4, false, false, 1},
        {kLightDirectional, 4, true, true, 1},
        {kLightSpot, 4, true, false, 1},
    };
    for (const auto& c : cases)
    {
        settings.shadowCascades = c.quality;
        settings.useCascadedShadowMaps = c.cascaded;
        float distances[5], ratios[5];
        const int32_t count = SetupShadowSplits(c.type, c.ortho ? orthographic : perspective, settings, distances, ratios);
        EXPECT_EQ(c.count, count) << c.quality;
        EXPECT_FLOAT_EQ(1.0f, distances[0]);
        EXPECT_FLOAT_EQ(31.0f, distances[count]);
        EXPECT_FLOAT_EQ(0.0f, ratios[0]);
        EXPECT_FLOAT_EQ(1.0f, ratios[count]);
        if (count < 4)
        {
            EXPECT_FLOAT_EQ(distances[count] * 1.01f, distances[count + 1]) << "entries above the count continue by 1.01";
        }
    }
    settings.shadowCascades = 2;
    settings.useCascadedShadowMaps = true;
    float distances[5], ratios[5];
    SetupShadowSplits(kLightDirectional, perspective, settings, distances, ratios);
    EXPECT_FLOAT_EQ(1.0f + 30.0f * 0.25f, distances[1]);
}

namespace
{
// A directional light's header over one camera, without a cull.
// A caster node with nothing set but its bounds: no cleanup callback and no references for the
// queue to release (the queue's memory is reused, so an unset field holds whatever was there).
void AppendCaster(RenderNodeQueue& queue, const AABB& bounds)
{
    RenderNode& node = queue.AppendNode();
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.worldAABB = bounds;
}

struct CascadeFixture
{
    CascadeFixture(int32_t cascades, const Vector3f& cameraPosition, int32_t projection = 1)
        : sun(kLightDirectional)
        , header(*sun.data, nullptr)
    {
        sun.Aim(Vector3f(0.2f, -1.0f, 0.3f));
        settings.useCascadedShadowMaps = true;
        settings.shadowCascades = cascades;
        settings.shadowProjection = projection;
        header.settings = settings;
        header.shadowProjection = projection;
        BuildShadowCullingCameraData(TestCamera(cameraPosition), nullptr, projection, 40.0f, header.camera);
        header.cascadeCount = SetupShadowSplits(kLightDirectional, header.camera, settings, header.splitDistances, header.splitRatios);
        header.width = 1024;
        header.height = cascades == 2 ? 512 : 1024;
        header.lightType = kLightDirectional;
        header.direction = sun.data->GetWorldForward();
        header.lightMatrix = sun.data->m_WorldMatrix;
        header.shadowNearPlaneOffset = 3.0f;
    }
    // The cascade's centre on the light's x and y axes, from its view matrix.
    Vector2f CentreOnLightAxes(int32_t c) const
    {
        Matrix4x4f toWorld;
        Matrix4x4f::InvertAffine(header.cascades[c].view, toWorld);
        const Vector3f eye = toWorld.GetPosition();
        return Vector2f(Dot(eye, header.lightMatrix.GetAxisX()), Dot(eye, header.lightMatrix.GetAxisY()));
    }

    TestLight sun;
    ShadowSettingsSnapshot settings;
    ShadowMapJobHeader header;
};

const ShadowCasterBounds kCasterBox(Vector3f(-20, -1, -40), Vector3f(20, 3, 0));
}

// A camera moved by a fraction of a texel leaves the cascade centre on whole texels of the
// light's x and y axes: the snapped centres differ by whole texels (no shimmering).
TEST(ShadowMapPreparation, ACascadeCentreMovesByWholeTexels)
{
    CascadeFixture before(1, Vector3f(0, 0, 0)), after(1, Vector3f(0.0137f, 0.0049f, -0.021f));
    ComputeShadowSplits(before.header, kCasterBox);
    ComputeShadowSplits(after.header, kCasterBox);
    ASSERT_TRUE(before.header.cascades[0].inUse && after.header.cascades[0].inUse);
    const Vector2f texel = before.header.cascades[0].texelSize;
    ASSERT_GT(texel.x, 0.0f);
    for (const CascadeFixture* f : {&before, &after})
    {
        const Vector2f centre = f->CentreOnLightAxes(0);
        EXPECT_NEAR(0.0, std::remainder(double(centre.x), double(texel.x)), 1e-3 * texel.x);
        EXPECT_NEAR(0.0, std::remainder(double(centre.y), double(texel.y)), 1e-3 * texel.y);
    }
}

// With more than one cascade each tile's extent grows by 10 texels around the fitted sphere;
// one cascade has none.
TEST(ShadowMapPreparation, MoreThanOneCascadeAddsATenTexelMargin)
{
    for (int32_t cascades : {1, 2})
    {
        CascadeFixture f(cascades, Vector3f(0, 0, 0));
        f.header.tileWidth = f.header.width / (cascades == 2 ? 2 : 1);
        ComputeShadowSplits(f.header, kCasterBox);
        const ShadowCascade& cascade = f.header.cascades[0];
        ASSERT_TRUE(cascade.inUse);
        const float width = 2.0f / cascade.projection.Get(0, 0);
        const float fitted = 2.0f * cascade.sphereRadius;
        const float tile = float(f.header.tileWidth);
        EXPECT_NEAR(cascades > 1 ? fitted * (1.0f + 10.0f / tile) : fitted, width, 1e-3f * fitted) << cascades;
        EXPECT_NEAR(width / tile, cascade.texelSize.x, 1e-6f);
    }
}

// Two cascades tile a map twice as wide as high: the second cascade's shadow coordinates lie in
// the right half.
TEST(ShadowMapPreparation, TwoCascadesUseTheLeftAndRightHalves)
{
    CascadeFixture f(2, Vector3f(0, 0, 0));
    ComputeShadowSplits(f.header, kCasterBox);
    EXPECT_EQ(2, f.header.columns);
    EXPECT_EQ(1, f.header.rows);
    EXPECT_EQ(f.header.tileWidth, f.header.tileHeight);
    for (int32_t c = 0; c < 2; ++c)
    {
        ASSERT_TRUE(f.header.cascades[c].inUse);
        const Vector3f centre = f.header.cascades[c].sphereCenter;
        const Matrix4x4f& m = f.header.cascades[c].worldToShadow;
        const float u = m.Get(0, 0) * centre.x + m.Get(0, 1) * centre.y + m.Get(0, 2) * centre.z + m.Get(0, 3);
        EXPECT_NEAR(0.25f + 0.5f * float(c), u, 0.01f) << c;
    }
}

// A point light's face tests only its four side planes: a caster just in front of the light,
// nearer than the face's near plane, still draws into the +X face.
TEST(ShadowMapPreparation, APointLightCasterBehindTheNearPlaneStillDrawsIntoTheFace)
{
    TestLight lamp(kLightPoint, Vector3f(0, 0, 0));
    lamp.data->m_Shadows.m_NearPlane = 0.5f;
    ShadowMapJobHeader header(*lamp.data, nullptr);
    header.lightType = kLightPoint;
    header.range = 10.0f;
    header.nearPlane = 0.5f;
    AppendCaster(header.queue, AABB(Vector3f(0.2f, 0, 0), Vector3f(0.05f, 0.05f, 0.05f)));
    AppendCaster(header.queue, AABB(Vector3f(-3, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
    header.runs.push_back({0, 0, 0});
    header.runs.push_back({1, 0, 0});
    header.runMasks.push_back(1);
    header.runMasks.push_back(1);
    ComputeShadowSplits(header, ShadowCasterBounds());
    EXPECT_NE(0, header.runMasks[0] & 1) << "+X face";
    EXPECT_EQ(0, header.runMasks[0] & 2) << "-X face";
    EXPECT_EQ(2, header.runMasks[1]) << "only the -X face";
}

// A directional light whose casters all lie outside the camera's view still gets its cascade.
TEST(ShadowMapPreparation, ProjectionModeZeroAndOneCascadeDrawEveryCaster)
{
    CascadeFixture f(1, Vector3f(0, 0, 0), 0);
    AppendCaster(f.header.queue, AABB(Vector3f(500, 0, 500), Vector3f(1, 1, 1)));
    f.header.runs.push_back({0, 0, 0});
    f.header.runMasks.push_back(1);
    ComputeShadowSplits(f.header, kCasterBox);
    EXPECT_EQ(1, f.header.runMasks[0]);
}

// The fade: (1 - strength, far / distance, 1 / (0.2 distance), -(end - 0.2 distance) / (0.2
// distance)), and (1 - strength, +infinity, 0, 1) without a fade end.
TEST(ShadowReceivers, FadeParameters)
{
    const struct
    {
        float farClip, strength, distance, fadeEnd;
        Vector4f expected;
    } cases[] = {
        {100, 0.6f, 50, 50, {0.4f, 2.0f, 0.1f, -4.0f}},
        {100, 1.0f, 40, 30, {0.0f, 2.5f, 0.125f, -2.75f}},
        {100, 0.25f, 50, 0, {0.75f, std::numeric_limits<float>::infinity(), 0, 1}},
        {100, 0.25f, 50, -1, {0.75f, std::numeric_limits<float>::infinity(), 0, 1}},
    };
    for (const auto& c : cases)
    {
        const Vector4f v = CalculateShadowFadeParameters(c.farClip, c.strength, c.distance, c.fadeEnd);
        EXPECT_FLOAT_EQ(c.expected.x, v.x);
        EXPECT_FLOAT_EQ(c.expected.y, v.y);
        EXPECT_FLOAT_EQ(c.expected.z, v.z);
        EXPECT_FLOAT_EQ(c.expected.w, v.w);
    }
    ShadowCullingCameraData camera;
    camera.shadowDistance = 40.0f;
    camera.useCullSphere = true;
    camera.cullSphereRadius = 30.0f;
    EXPECT_FLOAT_EQ(30.0f, GetShadowCullSphere(camera).fadeEnd);
    EXPECT_FLOAT_EQ(1.0f, GetShadowCullSphere(camera).center.w);
    camera.useCullSphere = false;
    EXPECT_FLOAT_EQ(40.0f, GetShadowCullSphere(camera).fadeEnd);
}

// Receiver keywords: the single-cascade keyword follows the count, and clearing removes bits 5
// to 10.
TEST(ShadowReceivers, CascadeKeywordsAndClearing)
{
    ShaderPassContext context(kMemTempAlloc);
    const Matrix4x4f matrices[4] = {kMatrix4x4Identity, kMatrix4x4Identity, kMatrix4x4Identity, kMatrix4x4Identity};
    const float splits[5] = {0.3f, 10, 20, 30, 40};
    const Vector4f spheres[4] = {};
    SetCascadeReceiverConstants(matrices, splits, spheres, 1, context);
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordShadowsSingleCascade));
    SetCascadeReceiverConstants(matrices, splits, spheres, 4, context);
    EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsSingleCascade));
    for (int32_t k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
        context.keywords.Enable(k);
    context.keywords.Enable(kKeywordPoint);
    ClearShadowKeywords(context);
    for (int32_t k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
        EXPECT_FALSE(context.keywords.IsEnabled(k)) << k;
    EXPECT_TRUE(context.keywords.IsEnabled(kKeywordPoint));
}

// Persistent shadow maps: clearing an empty map and destroying null do nothing; an element
// without a texture goes without a release.
TEST(PersistentShadowMaps, EmptyNullAndTexturelessElements)
{
    ClearPersistentShadowMaps(nullptr);
    DestroyPersistentShadowMaps(nullptr);
    PersistentShadowMaps* maps = CreatePersistentShadowMaps();
    ClearPersistentShadowMaps(maps);
    EXPECT_TRUE(maps->maps.empty());
    maps->maps[7] = nullptr;
    maps->maps[3] = nullptr;
    ClearPersistentShadowMaps(maps);
    EXPECT_TRUE(maps->maps.empty());
    maps->maps[1] = nullptr;
    DestroyPersistentShadowMaps(maps);
}

// Without graphics settings the screen-space shadow setting counts as disabled: the warning is
// logged once however many frames collect, and nothing is returned.
TEST_F(CameraTestBase, ScreenSpaceShadowsDisabledWarnOnceOverManyFrames)
{
    Camera& camera = NewCamera();
    TestLight sun(kLightDirectional);
    ShaderPassContext context(kMemTempAlloc);
    ScopedLogCapture capture;
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(nullptr, CollectScreenSpaceShadows(camera, *sun.data, nullptr, 1, 1, context, 0));
    int warnings = 0;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        if (entry.message == "Screenspace cascaded shadow map support is disabled in graphics settings")
        {
            ++warnings;
            EXPECT_EQ(512, entry.mode & 512);
        }
    EXPECT_EQ(1, warnings);
}

namespace
{
// A recording device that also records the GPU debug groups (the light events open one each)
// and applies test shader passes; every viewport it is given goes into the draw record, between
// the draws the node callbacks record.
class ShadowRecordingDevice : public renderloop_test::Device
{
public:
    void SetViewport(const RectInt& rect) override
    {
        renderloop_test::Device::SetViewport(rect);
        renderloop_test::Received().push_back("viewport " + std::to_string(rect.x));
    }
    // The immediate-mode quads, logged without drawing: their begins and ends, the first
    // texture coordinate's u, and the active eyes.
    void ImmediateBegin(uint32_t, uint32_t) override { Log("ImmediateBegin"); }
    void ImmediateEnd() override { Log("ImmediateEnd"); }
    void ImmediateTexCoord(int32_t unit, float x, float, float) override
    {
        if (unit == 0)
            Log("u", x);
    }
    void ImmediateVertex(float, float, float) override {}
    void SetStereoActiveEyes(int32_t eyeMask) override
    {
        Log("SetStereoActiveEyes", eyeMask);
        renderloop_test::Device::SetStereoActiveEyes(eyeMask);
    }
};

class ShadowRenderingTest : public JobSystemTest
{
protected:
    void SetUp() override
    {
        JobSystemTest::SetUp();
        // A device that renders and samples the shadow-map format, in cubes too.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.formatCaps[ShadowMapJobHeader::kFormatShadowAuto] |= (1u << kFormatUsageRender) | 1u;
        caps.hasNativeShadowMap = caps.hasRenderToCubemapDepth = true;
        caps.maxRenderTextureSize = caps.maxCubeMapSize = 1024;
        m_Scope.emplace(m_Device);
        if (GetRenderBufferManagerPtr() == nullptr)
        {
            RenderBufferManager::Create();
            m_MadeBuffers = true;
        }
    }
    void TearDown() override
    {
        if (m_MadeBuffers)
            RenderBufferManager::Destroy();
        m_Scope.reset();
        GetGraphicsCaps() = m_SavedCaps;
        JobSystemTest::TearDown();
    }
    GraphicsCaps m_SavedCaps;
    ShadowRecordingDevice m_Device;
    std::optional<renderloop_test::DeviceScope> m_Scope;
    bool m_MadeBuffers = false;
};
}

// A point light's map is six cube faces, each cleared; the light's "before shadow map" event runs
// once, after the first face's clear and before the second's, while its per-pass event runs for
// every face.
TEST_F(ShadowRenderingTest, APointLightRendersSixClearedFacesWithEventZeroBeforeFaceZeroOnly)
{
    TestLight lamp(kLightPoint, Vector3f(0, 2, 0));
    RenderingCommandBuffer* before = RenderingCommandBuffer::Create(kMemTempAlloc);
    RenderingCommandBuffer* perPass = RenderingCommandBuffer::Create(kMemTempAlloc);
    lamp.data->GetRenderingEvents().AddBuffer(kLightEventBeforeShadowMap, *before, ~0u);
    lamp.data->GetRenderingEvents().AddBuffer(kLightEventBeforeShadowMapPass, *perPass, ~0u);
    ShadowMapJobHeader header(*lamp.data, nullptr);
    header.lightType = kLightPoint;
    header.range = 10.0f;
    header.width = header.height = 64;
    header.cube = true;
    ComputeShadowSplits(header, ShadowCasterBounds());
    ShaderPassContext context(kMemTempAlloc);
    m_Device.m_Calls.clear();
    RenderTexture* map = RenderShadowMap(header, context, 0);
    ASSERT_NE(nullptr, map);
    std::vector<std::string> order;
    for (const std::string& call : m_Device.m_Calls)
        if (call.rfind("Clear(", 0) == 0)
            order.push_back("clear");
        else if (call == "PushDebugGroup(CommandBuffer.BeforeShadowMap)")
            order.push_back("event 0");
        else if (call == "PushDebugGroup(CommandBuffer.BeforeShadowMapPass)")
            order.push_back("event 4");
    const std::vector<std::string> expected = {
        "clear", "event 0", "event 4", "clear", "event 4", "clear", "event 4", "clear", "event 4", "clear", "event 4", "clear", "event 4"};
    EXPECT_EQ(expected, order);
    GetRenderBufferManagerPtr()->GetTextures().ReleaseTempBuffer(map);
    lamp.data->GetRenderingEvents().ReleaseAll();
    before->Release();
    perPass->Release();
}

// Two cascades side by side: a caster is drawn into the splits whose bit its run's mask has and
// into no other, one with both bits into both halves of the map.
TEST_F(ShadowRenderingTest, ACasterIsDrawnOnlyIntoTheSplitsOfItsMask)
{
    CascadeFixture f(2, Vector3f(0, 0, 0));
    ComputeShadowSplits(f.header, kCasterBox);
    ASSERT_TRUE(f.header.cascades[0].inUse && f.header.cascades[1].inUse);
    renderloop_test::TestShader shader{{{"ShadowCaster"}}};
    const auto material = renderloop_test::MakeMaterial(shader.Get(), 4);
    RenderNodeMaterial slot{material.get(), -1};
    const uint8_t masks[3] = {1, 2, 3};
    for (int32_t i = 0; i < 3; ++i)
    {
        material->AddRef();
        f.header.queue.AppendNode() = renderloop_test::MakeNode(&slot, 1, Vector3f(float(i), 0, -5));
        f.header.casters.push_back({0, 0, shader.Get(), material.get()});
        f.header.runs.push_back({i, i, i + 1});
        f.header.runMasks.push_back(masks[i]);
    }
    ShaderPassContext context(kMemTempAlloc);
    renderloop_test::Received().clear();
    RenderTexture* map = RenderShadowMap(f.header, context, 0);
    ASSERT_NE(nullptr, map);
    // The nodes drawn under each viewport's left edge.
    std::map<int32_t, std::multiset<int32_t>> drawn;
    int32_t viewport = -1;
    for (const std::string& entry : renderloop_test::Received())
        if (entry.rfind("viewport ", 0) == 0)
            viewport = std::stoi(entry.substr(9));
        else if (entry.rfind("draw ", 0) == 0)
            drawn[viewport].insert(std::stoi(entry.substr(5)));
        else
            ADD_FAILURE() << "unexpected " << entry;
    const int32_t half = f.header.tileWidth;
    ASSERT_EQ(512, half);
    const std::map<int32_t, std::multiset<int32_t>> expected = {{0, {0, 2}}, {half, {1, 2}}};
    EXPECT_EQ(expected, drawn);
    GetRenderBufferManagerPtr()->GetTextures().ReleaseTempBuffer(map);
    f.header.queue.Clear(false);
}

namespace
{
// The shadow rendering fixture with cameras and graphics settings whose screen-space shadow shader
// is a test shader.
class ShadowCollectionTest : public ShadowRenderingTest, public CameraTestObjects
{
protected:
    void SetUp() override
    {
        ShadowRenderingTest::SetUp();
        // The mask's format renders and samples too.
        for (uint32_t& format : GetGraphicsCaps().formatCaps)
            format |= (1u << kFormatUsageRender) | 1u;
        Begin();
        // A camera of 64 x 32 pixels renders: the mask's size.
        m_PreviousQuery = CurrentCameraQuerySlot();
        SetCurrentCameraQuery([](CurrentCameraState& state) {
            state = CurrentCameraState();
            state.pixelRect = Rectf(0, 0, 64, 32);
            return true;
        });
        m_Settings = &Produce<GraphicsSettings>();
        m_Objects.push_back(m_Settings);
        m_Settings->Reset();
        m_PreviousSettings = GetManagerPtrFromTable(kGraphicsSettingsSlot);
        SetManagerPtrInTable(kGraphicsSettingsSlot, m_Settings);
        m_Shader.emplace(std::vector<std::vector<const char*>>{{""}});
        BuiltinShaderSettings& setting = m_Settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
        setting.m_Mode = kBuiltinShaderBuiltin;
        setting.m_Shader = m_Shader->Get();
    }
    void TearDown() override
    {
        SetManagerPtrInTable(kGraphicsSettingsSlot, m_PreviousSettings);
        End();
        SetCurrentCameraQuery(m_PreviousQuery);
        m_Shader.reset();
        ShadowRenderingTest::TearDown();
    }
    GraphicsSettings* m_Settings = nullptr;
    Object* m_PreviousSettings = nullptr;
    CurrentCameraQuery m_PreviousQuery = nullptr;
    std::optional<renderloop_test::TestShader> m_Shader;
};
}

// A stereo camera on a device in stereo mode 1 (both eyes side by side in one target) collects
// the mask with the quad drawn twice, once per eye with that eye active and the shadow-map
// coordinates of its half; mode 0 draws it once over the whole map.
TEST_F(ShadowCollectionTest, StereoModeOneDrawsTheQuadOncePerEye)
{
    Camera& camera = NewCamera();
    camera.SetTargetEye(3);
    FakeVRDevice xr;
    ScopedFakeVRDevice installed(xr);
    ASSERT_TRUE(camera.GetStereoEnabled());
    TestLight sun(kLightDirectional);
    const struct
    {
        int32_t stereoMode;
        std::vector<std::string> calls;
    } cases[] = {
        {0, {"ImmediateBegin()", "u(0)", "u(1)", "u(1)", "u(0)", "ImmediateEnd()"}},
        {1,
         {"SetStereoActiveEyes(1)",
          "ImmediateBegin()",
          "u(0)",
          "u(0.5)",
          "u(0.5)",
          "u(0)",
          "ImmediateEnd()",
          "SetStereoActiveEyes(2)",
          "ImmediateBegin()",
          "u(0.5)",
          "u(1)",
          "u(1)",
          "u(0.5)",
          "ImmediateEnd()",
          "SetStereoActiveEyes(3)"}},
    };
    for (const auto& c : cases)
    {
        m_Device.SetSinglePassStereo(c.stereoMode);
        CascadeFixture f(1, Vector3f(0, 0, 0));
        ComputeShadowSplits(f.header, kCasterBox);
        ShaderPassContext context(kMemTempAlloc);
        RenderTexture* map = RenderShadowMap(f.header, context, 0);
        ASSERT_NE(nullptr, map);
        m_Device.m_Calls.clear();
        RenderTexture* mask = CollectScreenSpaceShadows(camera, *sun.data, map, 1, 1, context, 0);
        ASSERT_NE(nullptr, mask) << c.stereoMode;
        std::vector<std::string> calls;
        for (const std::string& call : m_Device.m_Calls)
            if (call.rfind("Immediate", 0) == 0 || call.rfind("u(", 0) == 0 || call.rfind("SetStereoActiveEyes", 0) == 0)
                calls.push_back(call);
        EXPECT_EQ(c.calls, calls) << "stereo mode " << c.stereoMode;
        GetRenderBufferManagerPtr()->GetTextures().ReleaseTempBuffer(mask);
        m_Device.SetSinglePassStereo(0);
    }
}
