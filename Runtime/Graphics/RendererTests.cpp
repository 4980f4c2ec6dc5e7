#include <gtest/gtest.h>
#include "Runtime/2D/Sorting/SortingGroupManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <unistd.h>
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Lighting/LightmapSettingsManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Graphics/RendererTestSupport.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RendererPlayerServices.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Graphics/TrailRendererParametersAnimationBinding.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// A device that also logs procedural draws.
class ProceduralDevice : public ObservingGfxDevice
{
public:
    void DrawProcedural(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount) override
    {
        Log("DrawProcedural", topology, vertexCount, instanceCount);
    }
    void DrawProceduralIndexed(GfxBuffer* indexBuffer, uint32_t topology, uint32_t indexCount, uint32_t instanceCount) override
    {
        Log("DrawProceduralIndexed", topology, indexCount, instanceCount);
    }
    void DrawProceduralIndirect(uint32_t topology, GfxBuffer*, uint32_t offset) override { Log("DrawProceduralIndirect", topology, offset); }
    void DrawProceduralIndexedIndirect(GfxBuffer*, uint32_t topology, GfxBuffer*, uint32_t offset) override
    {
        Log("DrawProceduralIndexedIndirect", topology, offset);
    }
    // Logged, then ended as the device does.
    void PutGeometryJobFence(GeometryJobFence& fence) override
    {
        Log("PutGeometryJobFence", fence);
        ObservingGfxDevice::PutGeometryJobFence(fence);
    }
};

// Game objects with a transform and a line renderer, brought into the scene as loading would.
class RendererTest : public testing::Test
{
protected:
    void TearDown() override { m_Objects.DestroyAll(); }

    LineRenderer& NewLine(const char* name, const Vector3f& position = Vector3f(0, 0, 0)) { return m_Objects.Add<LineRenderer>(name, position); }

    template<typename T>
    T& NewRenderer(const char* name, const Vector3f& position)
    {
        return m_Objects.Add<T>(name, position);
    }

    static Transform& TransformOf(Renderer& renderer) { return *renderer.GetGameObject()->QueryTransform(); }

    renderer_test::RendererObjects m_Objects;
};

// The clock and the delayed destruction that trails see, installed while it lives.
struct TestTrailServices
{
    TestTrailServices()
    {
        s_Now = 0.0;
        s_Destroyed.clear();
        SetRendererPlayerServices(&kTable);
    }
    ~TestTrailServices() { SetRendererPlayerServices(nullptr); }
    static double Now() { return s_Now; }
    static void Destroy(Object* object, float seconds) { s_Destroyed.push_back({object, seconds}); }

    static inline double s_Now = 0.0;
    static inline std::vector<std::pair<Object*, float>> s_Destroyed;
    static constexpr RendererPlayerServices kTable = {&TestTrailServices::Now, &TestTrailServices::Destroy, nullptr, nullptr};
};

void RecordEvent(void* userData, Object*, int32_t kind)
{
    static_cast<std::vector<int32_t>*>(userData)->push_back(kind);
}
}

TEST_F(RendererTest, EnablingEntersTheSceneAndDisablingRenderingSendsBecameInvisible)
{
    LineRenderer& line = NewLine("line");
    ASSERT_TRUE(line.IsInScene());
    EXPECT_EQ(&line, static_cast<Renderer*>(AsRendererComponent(GetRendererScene().GetNodes()[line.GetSceneHandle()].renderer)));
    std::vector<int32_t> events;
    line.AddEvent(&RecordEvent, &events);
    line.BecameVisible();
    EXPECT_NE(0u, line.GetRendererData().flags & kRendererVisible);
    line.SetRenderingEnabled(false);
    EXPECT_FALSE(line.IsInScene());
    EXPECT_EQ(0u, line.GetRendererData().flags & kRendererVisible);
    EXPECT_EQ((std::vector<int32_t>{Renderer::kEventBecameVisible, Renderer::kEventBecameInvisible}), events);
    line.RemoveEvent(&RecordEvent, &events);
    line.SetRenderingEnabled(true);
    EXPECT_TRUE(line.IsInScene());
    line.SetEnabled(false);
    EXPECT_FALSE(line.IsInScene());
}

// Destroyed while in the scene (no deactivation first), a renderer takes its node with it.
TEST_F(RendererTest, ARendererDestroyedInTheSceneLeavesIt)
{
    const int32_t before = GetRendererScene().GetNodeCount();
    LineRenderer& line = NewLine("line");
    ASSERT_EQ(before + 1, GetRendererScene().GetNodeCount());
    GameObject& gameObject = *line.GetGameObject();
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (&gameObject.GetComponentAtIndex(i) == &line)
            gameObject.RemoveComponentAtIndex(i);
    DestroySingleObject(&line);
    EXPECT_EQ(before, GetRendererScene().GetNodeCount());
}

// While a renderer is in the scene its game object's layer reaches the scene node, and a change of
// its parents takes it out of its sorting groups; out of the scene the parents are not watched.
// Deactivating takes it out of its groups too.
TEST_F(RendererTest, ARenderersNodeFollowsItsLayerAndItsSortingGroupsItsParents)
{
    LineRenderer& line = NewLine("line");
    LineRenderer& other = NewLine("other");
    line.GetGameObject()->SetLayer(5);
    EXPECT_EQ(5u, GetRendererScene().GetNodes()[line.GetSceneHandle()].layer);

    line.SetSortingGroupID(3, 0);
    TransformOf(line).SetParent(&TransformOf(other));
    EXPECT_EQ(SortingGroupManager::kNoGroup, line.GetSortingGroupID(0));

    line.SetEnabled(false);
    line.SetSortingGroupID(3, 0);
    TransformOf(line).SetParent(nullptr);
    EXPECT_EQ(3u, line.GetSortingGroupID(0));

    line.SetEnabled(true);
    line.GetGameObject()->Deactivate(0);
    EXPECT_EQ(SortingGroupManager::kNoGroup, line.GetSortingGroupID(0));
}

// The first update after entering the scene has no previous matrix: it takes the new one. Two
// moves in one frame keep the matrix from before the first as the previous one.
TEST_F(RendererTest, PreviousMatrixFollowsTheFrameRule)
{
    LineRenderer& line = NewLine("line", Vector3f(1, 2, 3));
    RendererUpdateManager& manager = GetRendererUpdateManager();
    manager.UpdateAll(&GetRendererScene());
    const RendererData& data = line.GetRendererData();
    EXPECT_EQ(Vector3f(1, 2, 3), data.worldMatrix.GetPosition());
    EXPECT_EQ(Vector3f(1, 2, 3), data.prevWorldMatrix.GetPosition());
    EXPECT_TRUE(manager.IsUpToDate(line));

    manager.AdvanceFrame();
    TransformOf(line).SetPosition(Vector3f(4, 0, 0));
    EXPECT_FALSE(manager.IsUpToDate(line));
    line.UpdateTransformInfo();
    TransformOf(line).SetPosition(Vector3f(5, 0, 0));
    manager.UpdateAll(&GetRendererScene());
    EXPECT_EQ(Vector3f(5, 0, 0), data.worldMatrix.GetPosition());
    EXPECT_EQ(Vector3f(1, 2, 3), data.prevWorldMatrix.GetPosition());
    EXPECT_EQ(uint32_t(manager.GetFrame()), data.lastMovedFrame);
}

// A kind whose type never registered a system is never updated.
TEST_F(RendererTest, AKindWithoutASystemIsNeverUpdated)
{
    LineRenderer& line = NewLine("line", Vector3f(7, 0, 0));
    const AABB before = line.GetRendererData().worldAABB;
    RendererUpdateManager unregistered;
    EXPECT_FALSE(unregistered.IsRegistered(kRendererLine));
    EXPECT_FALSE(unregistered.IsUpToDate(line));
    unregistered.UpdateRenderer(line, &GetRendererScene());
    unregistered.UpdateAll(&GetRendererScene());
    EXPECT_EQ(before.m_Center, line.GetRendererData().worldAABB.m_Center);
}

// World-space bounds stay where the points are; local-space bounds follow the transform. The
// renderer's scene slot takes the world bounds.
TEST_F(RendererTest, LineBoundsFollowTheTransformOnlyInLocalSpace)
{
    LineRenderer& line = NewLine("line", Vector3f(10, 0, 0));
    line.SetPosition(0, Vector3f(0, 0, 0));
    line.SetPosition(1, Vector3f(2, 0, 0));
    AABB world = line.GetWorldAABB();
    EXPECT_EQ(Vector3f(1, 0, 0), world.m_Center);
    EXPECT_EQ(Vector3f(1.5f, 0.5f, 0.5f), world.m_Extent);
    EXPECT_EQ(Vector3f(-9, 0, 0), line.GetLocalAABB().m_Center);
    line.SetUseWorldSpace(false);
    world = line.GetWorldAABB();
    EXPECT_EQ(Vector3f(11, 0, 0), world.m_Center);
    EXPECT_EQ(Vector3f(11, 0, 0), GetRendererScene().GetBounds()[line.GetSceneHandle()].m_Center);
}

TEST_F(RendererTest, LinePointEditsCheckTheirArguments)
{
    LineRenderer& line = NewLine("line");
    line.SetPosition(1, Vector3f(1, 1, 1));
    line.SetPositionsCount(3);
    ASSERT_EQ(3, line.GetPositionsCount());
    EXPECT_EQ(Vector3f(1, 1, 1), line.GetPositions()[1]);
    EXPECT_EQ(Vector3f(0, 0, 0), line.GetPositions()[2]);
    {
        TestConsoleCapture console;
        line.SetPositionsCount(2);
        line.SetPosition(2, Vector3f(5, 5, 5));
        EXPECT_NE(std::string::npos, console.GetText().find("LineRenderer.SetPosition index out of bounds!"));
        EXPECT_EQ(Vector3f(1, 1, 1), line.GetPositions()[1]);
        line.SetPositionsCount(-1);
        EXPECT_NE(std::string::npos, console.GetText().find("LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!"));
    }
    EXPECT_EQ(0, line.GetPositionsCount());

    int32_t points;
    size_t vertices;
    line.GetCounts(points, vertices);
    EXPECT_EQ(0u, vertices);
    line.SetPositionsCount(3);
    line.SetLoop(true);
    line.GetCounts(points, vertices);
    EXPECT_EQ(4, points);
    EXPECT_EQ(8u, vertices);
}

// The stored form keeps the points, the parameters, the space and loop flags and the renderer's
// options; reading unshares the blocks first.
TEST_F(RendererTest, ALineRoundTripsThroughItsStoredForm)
{
    LineRenderer& line = NewLine("line");
    line.SetPositionsCount(3);
    line.SetPosition(2, Vector3f(4, 5, 6));
    line.SetLoop(true);
    line.SetUseWorldSpace(false);
    line.SetSortingOrder(-7);
    line.SetMaterialCount(2);
    LineParameters& parameters = line.GetWritableParameters();
    parameters.widthMultiplier = 0.3f;
    parameters.numCornerVertices = 3;
    parameters.numCapVertices = 2;
    parameters.alignment = kLineAlignmentTransformFacing;
    parameters.textureMode = kLineTextureSpreadPerSegment;
    parameters.shadowBias = 0.7f;
    parameters.generateLightingData = true;
    parameters.SetEndWidth(0.6f);
    parameters.SetEndColor(ColorRGBAf(0, 0, 1, 1));
    const std::vector<uint8_t> bytes =
        serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { line.VirtualRedirectTransfer(t); }, kTransferNoHierarchyLinks);

    LineRenderer& copy = NewLine("copy");
    serialize_test::ReadBytes(
        bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); }, kTransferNoHierarchyLinks);
    ASSERT_EQ(3, copy.GetPositionsCount());
    EXPECT_EQ(Vector3f(4, 5, 6), copy.GetPositions()[2]);
    EXPECT_TRUE(copy.GetLoop());
    EXPECT_FALSE(copy.GetUseWorldSpace());
    EXPECT_EQ(-7, copy.GetSortingOrder());
    EXPECT_EQ(2, copy.GetMaterialCount());
    const LineParameters& read = copy.GetParameters();
    EXPECT_EQ(0.3f, read.widthMultiplier);
    EXPECT_EQ(3, read.numCornerVertices);
    EXPECT_EQ(2, read.numCapVertices);
    EXPECT_EQ(kLineAlignmentTransformFacing, read.alignment);
    EXPECT_EQ(kLineTextureSpreadPerSegment, read.textureMode);
    EXPECT_EQ(0.7f, read.shadowBias);
    EXPECT_TRUE(read.generateLightingData);
    EXPECT_NEAR(0.6f, read.GetEndWidth(), 1e-6f);
    EXPECT_EQ(1.0f, read.colorGradient.m_Keys[read.colorGradient.GetColorKeyCount() - 1].b);
}

// The first move records the position before it, then a move records a point only when it is
// farther than the minimum distance from the newest one (exactly that distance records nothing).
// The bounds hold the points and the object, widened by half the width.
TEST_F(RendererTest, TrailRecordsMovesFartherThanTheMinimumDistance)
{
    TestTrailServices services;
    TrailRenderer& trail = NewRenderer<TrailRenderer>("trail", Vector3f(0, 0, 0));
    trail.SetMinVertexDistance(0.125f);
    RendererUpdateManager& manager = GetRendererUpdateManager();
    manager.UpdateAll(&GetRendererScene());
    int32_t points;
    size_t vertices;
    trail.GetCounts(points, vertices);
    EXPECT_EQ(0, trail.GetPointCount());
    EXPECT_EQ(0u, vertices);
    const std::pair<float, int32_t> moves[] = {{0.25f, 2}, {0.375f, 2}, {0.5f, 3}, {0.5625f, 3}};
    for (const auto& [x, count] : moves)
    {
        TestTrailServices::s_Now += 0.5;
        TransformOf(trail).SetPosition(Vector3f(x, 0, 0));
        manager.UpdateAll(&GetRendererScene());
        EXPECT_EQ(count, trail.GetPointCount()) << x;
    }
    EXPECT_EQ(Vector3f(0, 0, 0), trail.GetPoint(0).position);
    EXPECT_EQ(0.5f, trail.GetPoint(0).time);
    EXPECT_EQ(Vector3f(0.25f, 0, 0), trail.GetPoint(1).position);
    EXPECT_EQ(Vector3f(0.5f, 0, 0), trail.GetPoint(2).position);
    EXPECT_EQ(1.5f, trail.GetPoint(2).time);
    const AABB world = trail.GetWorldAABB();
    EXPECT_EQ(Vector3f(0.28125f, 0, 0), world.m_Center);
    EXPECT_EQ(Vector3f(0.78125f, 0.5f, 0.5f), world.m_Extent);

    // The default distance of 0.1 from a single point; that point builds a strip of 2 points.
    TrailRenderer& single = NewRenderer<TrailRenderer>("single", Vector3f(0, 0, 0));
    single.AddPoint(Vector3f(0, 0, 0), 0.0f);
    single.AddPointIfFar(Vector3f(0.1f, 0, 0), 0.0f);
    EXPECT_EQ(1, single.GetPointCount());
    single.GetCounts(points, vertices);
    EXPECT_EQ(2, points);
    EXPECT_EQ(4u, vertices);
}

// A full ring grows by one slot with its points in age order; the oldest point stays until the
// one after it expired, and the last one goes once it expired itself.
TEST_F(RendererTest, TrailRingGrowsInAgeOrderAndAgesFromTheOldest)
{
    TrailRenderer& trail = NewRenderer<TrailRenderer>("trail", Vector3f(0, 0, 0));
    for (int32_t i = 0; i < 3; ++i)
        trail.AddPoint(Vector3f(float(i), 0, 0), float(i));
    trail.RemoveExpiredPoints(0, 5.5f);
    EXPECT_EQ(3, trail.GetPointCount());
    trail.RemoveExpiredPoints(0, 6.5f);
    EXPECT_EQ(2, trail.GetPointCount());
    trail.AddPoint(Vector3f(3, 0, 0), 3.0f);
    trail.AddPoint(Vector3f(4, 0, 0), 4.0f);
    ASSERT_EQ(4, trail.GetPointCount());
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(float(k + 1), trail.GetPoint(k).time) << k;
    trail.RemoveExpiredPoints(0, 8.5f);
    EXPECT_EQ(2, trail.GetPointCount());
    trail.RemoveExpiredPoints(0, 9.5f);
    EXPECT_EQ(0, trail.GetPointCount());
}

// The strip starts at the object and runs from the newest point to the oldest, whose end slides
// toward the second-oldest as the oldest ages out; points recorded while not emitting have width 0.
TEST(TrailRenderer, TheStripSlidesItsTailAndKeepsTheEmittingFlags)
{
    TrailPoints* ring = TrailPoints::Create(kMemRenderer);
    // Slot 0 is the newest: the ring's oldest point sits in slot 1.
    ring->points.push_back(TrailPoint{Vector3f(2, 0, 0), 2.0f, 1});
    ring->points.push_back(TrailPoint{Vector3f(0, 0, 0), 0.0f, 1});
    ring->points.push_back(TrailPoint{Vector3f(1, 0, 0), 1.0f, 0});
    Vector3f positions[4];
    float factors[4];
    TrailRenderer::FillPoints(*ring, 1, 3, Vector3f(3, 0, 0), false, 5.5f, 5.0f, positions, factors);
    EXPECT_EQ(Vector3f(3, 0, 0), positions[0]);
    EXPECT_EQ(Vector3f(2, 0, 0), positions[1]);
    EXPECT_EQ(Vector3f(1, 0, 0), positions[2]);
    EXPECT_EQ(Vector3f(0.5f, 0, 0), positions[3]);
    EXPECT_EQ((std::vector<float>{0, 1, 0, 1}), std::vector<float>(factors, factors + 4));
    TrailRenderer::FillPoints(*ring, 1, 3, Vector3f(3, 0, 0), true, 4.0f, 5.0f, positions, factors);
    EXPECT_EQ(Vector3f(0, 0, 0), positions[3]);
    EXPECT_EQ(1.0f, factors[0]);
    TrailPoints::Release(ring);
}

// Autodestruction needs a live point that then ran out, and only a pass destroys.
TEST_F(RendererTest, AnAutodestructingTrailGoesOnlyAfterALivePointRanOut)
{
    TestTrailServices services;
    TrailRenderer& trail = NewRenderer<TrailRenderer>("trail", Vector3f(0, 0, 0));
    trail.SetAutodestruct(true);
    trail.RemoveExpiredPoints(1, 100.0f);
    EXPECT_TRUE(TestTrailServices::s_Destroyed.empty());
    trail.AddPoint(Vector3f(0, 0, 0), 0.0f);
    trail.RemoveExpiredPoints(1, 1.0f);
    EXPECT_TRUE(trail.HadLivePoints());
    trail.RemoveExpiredPoints(0, 10.0f);
    EXPECT_EQ(0, trail.GetPointCount());
    EXPECT_TRUE(TestTrailServices::s_Destroyed.empty());
    trail.RemoveExpiredPoints(1, 10.0f);
    ASSERT_EQ(1u, TestTrailServices::s_Destroyed.size());
    EXPECT_EQ(static_cast<Object*>(trail.GetGameObject()), TestTrailServices::s_Destroyed[0].first);
    EXPECT_EQ(-100.0f, TestTrailServices::s_Destroyed[0].second);
}

// The stored form keeps the lifetime, distance, flags and parameters, not the points; a read
// without autodestruction disarms it.
TEST_F(RendererTest, ATrailRoundTripsThroughItsStoredForm)
{
    TrailRenderer& trail = NewRenderer<TrailRenderer>("trail", Vector3f(0, 0, 0));
    trail.SetTime(2.5f);
    trail.SetMinVertexDistance(0.25f);
    trail.SetEmitting(false);
    trail.GetWritableParameters().numCapVertices = 3;
    trail.AddPoint(Vector3f(1, 0, 0), 0.0f);
    const std::vector<uint8_t> bytes =
        serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { trail.VirtualRedirectTransfer(t); }, kTransferNoHierarchyLinks);
    TrailRenderer& copy = NewRenderer<TrailRenderer>("copy", Vector3f(0, 0, 0));
    copy.AddPoint(Vector3f(0, 0, 0), 0.0f);
    copy.RemoveExpiredPoints(1, 0.0f);
    ASSERT_TRUE(copy.HadLivePoints());
    serialize_test::ReadBytes(
        bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); }, kTransferNoHierarchyLinks);
    EXPECT_EQ(2.5f, copy.GetTime());
    EXPECT_EQ(0.25f, copy.GetMinVertexDistance());
    EXPECT_FALSE(copy.GetEmitting());
    EXPECT_FALSE(copy.GetAutodestruct());
    EXPECT_FALSE(copy.HadLivePoints());
    EXPECT_EQ(3, copy.GetParameters().numCapVertices);
}

namespace
{
// The oldest stored form of a trail: widths and five colours along it.
struct OldTrailForm
{
    float time = 3.0f;
    float startWidth = 2.0f;
    float endWidth = 0.5f;
    DeprecatedTrailColors colors;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(time, "m_Time");
        transfer.Transfer(startWidth, "m_StartWidth");
        transfer.Transfer(endWidth, "m_EndWidth");
        transfer.Transfer(colors, "m_Colors");
    }
};
}

// The larger width above 1 becomes the multiplier and the curve keys the widths over it; the
// colours become five colour and alpha keys at quarter steps.
TEST_F(RendererTest, TheOldestTrailFormConvertsItsWidthsAndColours)
{
    OldTrailForm old;
    for (int32_t i = 0; i < 5; ++i)
        old.colors.colors[i] = ColorRGBA32(uint8_t(51 * i), 0, 255, uint8_t(255 - 51 * i));
    const serialize_test::StoredForm form = serialize_test::Store(old);
    TrailRenderer& trail = NewRenderer<TrailRenderer>("trail", Vector3f(0, 0, 0));
    serialize_test::ReadObjectTolerantly(form, trail);
    EXPECT_EQ(3.0f, trail.GetTime());
    const LineParameters& parameters = trail.GetParameters();
    EXPECT_EQ(2.0f, parameters.widthMultiplier);
    EXPECT_FLOAT_EQ(2.0f, parameters.GetStartWidth());
    EXPECT_FLOAT_EQ(0.5f, parameters.GetEndWidth());
    const Gradient& gradient = parameters.colorGradient;
    ASSERT_EQ(5, gradient.GetColorKeyCount());
    ASSERT_EQ(5, gradient.GetAlphaKeyCount());
    EXPECT_FLOAT_EQ(102.0f / 255.0f, gradient.m_Keys[2].r);
    EXPECT_FLOAT_EQ(1.0f, gradient.m_Keys[2].b);
    EXPECT_FLOAT_EQ(153.0f / 255.0f, gradient.m_Keys[2].a);

    // Widths up to 1 keep the multiplier 1.
    old.startWidth = 0.5f;
    old.endWidth = 0.75f;
    serialize_test::ReadObjectTolerantly(serialize_test::Store(old), trail);
    EXPECT_EQ(1.0f, trail.GetParameters().widthMultiplier);
    EXPECT_FLOAT_EQ(0.75f, trail.GetParameters().GetEndWidth());
}

namespace
{
// A line whose parameters have their oldest stored form: two widths and two 8-bit colours.
struct OldLineParameters
{
    static constexpr const char* kSerializedTypeName = "LineParameters";
    float startWidth = 0.5f;
    float endWidth = 2.0f;
    ColorRGBA32 startColor = ColorRGBA32(255, 0, 0, 51);
    ColorRGBA32 endColor = ColorRGBA32(0, 0, 255, 204);
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(startWidth, "startWidth");
        transfer.Transfer(endWidth, "endWidth");
        transfer.Transfer(startColor, "m_StartColor");
        transfer.Transfer(endColor, "m_EndColor");
    }
};
struct OldLineForm
{
    OldLineParameters parameters;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(parameters, "m_Parameters");
    }
};
}

// The oldest line parameters: the larger width above 1 (the start one on a tie) becomes the
// multiplier and the curve's two keys the widths over it, widths up to 1 keep the multiplier 1;
// the colours become a colour and an alpha key at each end; the shadow bias is 0.
TEST_F(RendererTest, TheOldestLineParametersConvertTheirWidthsAndColours)
{
    struct Case
    {
        float start, end, multiplier;
    };
    for (const Case& c : {Case{0.5f, 2.0f, 2.0f}, Case{3.0f, 3.0f, 3.0f}, Case{0.5f, 0.75f, 1.0f}})
    {
        OldLineForm old;
        old.parameters.startWidth = c.start;
        old.parameters.endWidth = c.end;
        LineRenderer& line = NewLine("line");
        serialize_test::ReadObjectTolerantly(serialize_test::Store(old), line);
        const LineParameters& parameters = line.GetParameters();
        EXPECT_EQ(c.multiplier, parameters.widthMultiplier) << c.start;
        ASSERT_EQ(2, parameters.widthCurve.GetKeyCount()) << c.start;
        EXPECT_EQ(0.0f, parameters.widthCurve.GetKey(0).time);
        EXPECT_EQ(1.0f, parameters.widthCurve.GetKey(1).time);
        EXPECT_FLOAT_EQ(c.start, parameters.GetStartWidth()) << c.start;
        EXPECT_FLOAT_EQ(c.end, parameters.GetEndWidth()) << c.start;
        EXPECT_EQ(0.0f, parameters.shadowBias);
        const Gradient& gradient = parameters.colorGradient;
        ASSERT_EQ(2, gradient.GetColorKeyCount());
        ASSERT_EQ(2, gradient.GetAlphaKeyCount());
        EXPECT_EQ(ColorRGBAf(1, 0, 0, 0.2f), gradient.m_Keys[0]);
        EXPECT_EQ(ColorRGBAf(0, 0, 1, 0.8f), gradient.m_Keys[1]);
        EXPECT_EQ(65535, gradient.m_ColorTimes[1]);
        EXPECT_EQ(65535, gradient.m_AlphaTimes[1]);
    }
}

// A shared point list is copied before an edit, so a job's list never changes under it.
TEST(LinePositions, UnshareCopiesExactlyThePoints)
{
    LinePositions* shared = LinePositions::Create(kMemRenderer);
    shared->points.push_back(Vector3f(1, 2, 3));
    shared->AddRef();
    LinePositions* mine = LinePositions::Unshare(shared);
    ASSERT_NE(shared, mine);
    ASSERT_EQ(1u, mine->points.size());
    mine->points[0] = Vector3f(0, 0, 0);
    EXPECT_EQ(Vector3f(1, 2, 3), shared->points[0]);
    LinePositions::Release(shared);
    LinePositions::Release(mine);
}

// A pass over two lines: fewer than two points is skipped and adds no node; a 24-byte line and a
// 52-byte line share one frame geometry buffer, the second starting at the next multiple of 52;
// the jobs write the strips there and the nodes draw those ranges.
class LineGeometryTest : public RendererTest
{
protected:
    void SetUp() override
    {
        InitializeJobSystem();
        GetGraphicsCaps() = GraphicsCaps();
        SetDynamicVBOFactory(&CreateTransientDynamicVBO);
        ResolveStaticVertexFormats();
        SetGfxDevice(&m_Device);
        SetRealGfxDevice(&m_Device);
        RenderBufferManager::Create();
        m_Camera.worldToCamera.SetTranslate(Vector3f(0, 0, -5));
        m_Allocator.Initialize(m_Queue.GetPageAllocator());
        std::memset(static_cast<void*>(m_Nodes), 0, sizeof(m_Nodes));
    }
    void TearDown() override
    {
        GetGeometryJobTasks().EndAllGeometryJobs(m_Device);
        ReleaseTransientResources(m_Device);
        GetRenderBufferManager().ReleaseAll();
        RenderBufferManager::Destroy();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        ClearStaticVertexFormats();
        SetDynamicVBOFactory(nullptr);
        StopJobSystemWorkers();
        ShutdownJobSystem();
        RendererTest::TearDown();
    }

    ProceduralDevice m_Device;
    // A camera 5 units back along z, and the nodes' records from a queue's bump allocator.
    LightCullingCamera m_Camera;
    RenderNodeQueue m_Queue{kMemRenderer};
    PageBumpAllocator m_Allocator;
    RenderNode m_Nodes[1];
    RenderNodeAddArgs m_Args = {0, 0, &m_Allocator, nullptr};
};

TEST_F(LineGeometryTest, LinesOfAPassShareOneBufferAtStrideMultiples)
{
    LineRenderer& plain = NewLine("plain");
    LineRenderer& lit = NewLine("lit");
    LineRenderer& single = NewLine("single");
    plain.SetPositionsCount(3);
    plain.SetPosition(2, Vector3f(1, 1, 0));
    lit.GetWritableParameters().generateLightingData = true;
    lit.GetWritableParameters().numCapVertices = 2;
    single.SetPositionsCount(1);
    GetRendererUpdateManager().UpdateAll(&GetRendererScene());

    BaseRenderer* renderers[3] = {&plain, &lit, &single};
    LineRenderer::ScheduleGeometryJobs(renderers, 3, m_Camera);
    EXPECT_EQ(6u, plain.GetVertexCount());
    EXPECT_EQ(20u, lit.GetVertexCount());
    EXPECT_EQ(0u, single.GetVertexCount());
    const uint32_t start = plain.GetVertexByteOffset();
    EXPECT_EQ(0u, start % 312u);
    EXPECT_EQ(start + (6u * 24u + 51u) / 52u * 52u, lit.GetVertexByteOffset());

    EXPECT_EQ(BaseRenderer::kDropNode, single.AddAsRenderNode(m_Queue, m_Args));
    ASSERT_EQ(0u, lit.FillRenderNode(m_Nodes[0], m_Args));
    const RenderNode& node = m_Nodes[0];
    EXPECT_EQ(0xDu, node.batchingKey);
    EXPECT_EQ(1u, node.batchingFlags);
    ASSERT_NE(nullptr, node.executeCallback);
    m_Device.m_Calls.clear();
    node.executeCallback(m_Nodes, 0, 0, 0);
    ASSERT_FALSE(m_Device.m_Calls.empty());
    EXPECT_EQ(0u, m_Device.m_Calls.back().find("DrawBuffersStereoAware")) << m_Device.m_Calls.back();
    // The draw ends its job through the device first (a threaded device replays that end on the
    // render thread ahead of the draw), and the job's buffer is unmapped before the draw.
    const auto called = [this](const std::string& call) {
        return std::find(m_Device.m_Calls.begin(), m_Device.m_Calls.end(), call) - m_Device.m_Calls.begin();
    };
    const std::string end = "PutGeometryJobFence(" + std::to_string(static_cast<const GeometryJobNodeData*>(node.customData)->geometryJobIndex) + ")";
    const ptrdiff_t draw = ptrdiff_t(m_Device.m_Calls.size()) - 1;
    const auto unmapped = std::find_if(m_Device.m_Calls.begin(),
                                       m_Device.m_Calls.end(),
                                       [](const std::string& call) { return call.rfind("EndBufferWrite(", 0) == 0; }) -
                          m_Device.m_Calls.begin();
    EXPECT_LT(called(end), unmapped) << end;
    EXPECT_LT(unmapped, draw);

    // The lit strip sits at its offset in the buffer, in world space, with unit normals along z.
    const auto* buffer = static_cast<const RecordingGfxBuffer*>(static_cast<const GeometryJobNodeData*>(node.customData)->vertexChunk.buffer);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(65536u, buffer->GetSize());
    LineVertexLit first;
    std::memcpy(&first, buffer->m_Bytes.data() + lit.GetVertexByteOffset(), sizeof(first));
    EXPECT_NEAR(1.0f, first.normal[2], 1e-5f);
    EXPECT_TRUE(std::isfinite(first.position[0]));
    ReleaseRenderNodeReferences(m_Nodes[0]);
}

// A trail's pass: one recorded point builds 4 vertices; a point recorded while not emitting
// gets both strip vertices at the point (a gap of zero width), emitting ones the full width.
TEST_F(LineGeometryTest, TrailStripsHaveZeroWidthWhereTheyWereNotEmitting)
{
    TestTrailServices services;
    TrailRenderer& trail = NewRenderer<TrailRenderer>("trail", Vector3f(2, 0, 0));
    TrailRenderer& single = NewRenderer<TrailRenderer>("single", Vector3f(0, 0, 0));
    TrailRenderer& unmoved = NewRenderer<TrailRenderer>("unmoved", Vector3f(0, 0, 0));
    trail.SetEmitting(false);
    trail.AddPoint(Vector3f(0, 0, 0), 0.0f);
    trail.SetEmitting(true);
    trail.AddPoint(Vector3f(1, 0, 0), 0.0f);
    single.AddPoint(Vector3f(1, 0, 0), 0.0f);
    GetRendererUpdateManager().UpdateAll(&GetRendererScene());

    BaseRenderer* renderers[3] = {&trail, &single, &unmoved};
    TrailRenderer::ScheduleGeometryJobs(renderers, 3, m_Camera);
    EXPECT_EQ(6u, trail.GetVertexCount());
    EXPECT_EQ(4u, single.GetVertexCount());
    EXPECT_EQ(0u, unmoved.GetVertexCount());

    EXPECT_EQ(BaseRenderer::kDropNode, unmoved.AddAsRenderNode(m_Queue, m_Args));
    ASSERT_EQ(0u, trail.FillRenderNode(m_Nodes[0], m_Args));
    EXPECT_EQ(0xAu, m_Nodes[0].batchingKey);
    m_Nodes[0].executeCallback(m_Nodes, 0, 0, 0);
    const auto* buffer = static_cast<const RecordingGfxBuffer*>(static_cast<const GeometryJobNodeData*>(m_Nodes[0].customData)->vertexChunk.buffer);
    ASSERT_NE(nullptr, buffer);
    LineVertex strip[6];
    std::memcpy(strip, buffer->m_Bytes.data() + trail.GetVertexByteOffset(), sizeof(strip));
    EXPECT_NEAR(2.0f, strip[0].position[0], 1e-5f);
    EXPECT_NEAR(1.0f, std::fabs(strip[0].position[1] - strip[1].position[1]), 1e-5f);
    for (int32_t i : {4, 5})
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(0.0f, strip[i].position[c], 1e-5f) << i << " " << c;
    ReleaseRenderNodeReferences(m_Nodes[0]);
}

TEST(IntermediateRenderer, InitializeClampsTheLayerAndZeroesBoundsThatAreNotFinite)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(1, 2, 3));
    for (int32_t layer : {32, -1, 40})
    {
        IntermediateRenderer renderer;
        renderer.Initialize(matrix, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 5, layer, 1, true);
        EXPECT_EQ(0u, renderer.GetLayer()) << layer;
        EXPECT_EQ(Vector3f(1, 2, 3), renderer.GetRendererData().worldAABB.m_Center);
        EXPECT_NE(0u, renderer.GetRendererData().flags & kRendererVisible);
    }
    IntermediateRenderer renderer;
    renderer.Initialize(matrix, AABB(Vector3f(std::nanf(""), 0, 0), Vector3f(1, 1, 1)), 5, 31, 0, false);
    EXPECT_EQ(31u, renderer.GetLayer());
    EXPECT_EQ(Vector3f(0, 0, 0), renderer.GetRendererData().worldAABB.m_Center);
    EXPECT_EQ(Vector3f(0, 0, 0), renderer.GetRendererData().localAABB.m_Extent);
    EXPECT_EQ(0u, ClassifyMatrixScale(matrix));
    Matrix4x4f scaled = matrix;
    scaled.m_Data[0] = scaled.m_Data[5] = scaled.m_Data[10] = 2.0f;
    EXPECT_EQ(1u, ClassifyMatrixScale(scaled));
    scaled.m_Data[10] = 3.0f;
    EXPECT_EQ(2u, ClassifyMatrixScale(scaled));
}

TEST(IntermediateRenderer, CameraListsRefuseAdditionsAfterCullingAndClearFromAnIndex)
{
    IntermediateRendererManager manager(kMemRenderer);
    manager.ClearCamera(77, 0); // never had a list
    EXPECT_EQ(nullptr, manager.Find(77));
    IntermediateRendererList& list = manager.GetOrCreate(3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(list.Add(*VZ_NEW(IntermediateRenderer, kMemRenderer)()));
    list.RaiseCounter();
    IntermediateRenderer late;
    {
        TestConsoleCapture console;
        EXPECT_FALSE(list.Add(late));
        EXPECT_NE(std::string::npos, console.GetText().find("Unable to add Renderer to the Scene after Culling."));
    }
    list.LowerCounter();
    EXPECT_EQ(3, list.GetCount());
    manager.ClearCamera(3, 1);
    EXPECT_EQ(1, list.GetCount());
    manager.RemoveCamera(3);
    EXPECT_EQ(nullptr, manager.Find(3));
}

TEST(IntermediateRendererManager, IndicesOfDestroyedManagersAreReusedLastFreedFirst)
{
    const uint32_t process = GetIntermediateRendererManager()->GetIndex();
    uint32_t firstIndex = 0, secondIndex = 0;
    {
        IntermediateRendererManager first(kMemRenderer);
        IntermediateRendererManager second(kMemRenderer);
        firstIndex = first.GetIndex();
        secondIndex = second.GetIndex();
        EXPECT_NE(process, firstIndex);
        EXPECT_NE(process, secondIndex);
        EXPECT_NE(firstIndex, secondIndex);
    }
    // second went first, so first's index is at the head of the free list.
    IntermediateRendererManager again(kMemRenderer);
    EXPECT_EQ(firstIndex, again.GetIndex());
    IntermediateRendererManager next(kMemRenderer);
    EXPECT_EQ(secondIndex, next.GetIndex());
}

namespace
{
bool s_TrackedRendererDestroyed = false;

struct TrackedIntermediateRenderer : IntermediateRenderer
{
    ~TrackedIntermediateRenderer() override { s_TrackedRendererDestroyed = true; }
};
}

// The process-wide passes run in a child process so that the test binary's services stay untouched.
TEST(IntermediateRendererManagerDeathTest, LivesFromTheInitialisationToTheCleanupPass)
{
    EXPECT_EXIT(
        {
            IntermediateRendererManager* manager = GetIntermediateRendererManager();
            bool ok = manager != nullptr;
            if (ok)
                ok = manager->GetOrCreate(9).Add(*VZ_NEW(TrackedIntermediateRenderer, kMemRenderer)());
            ExecuteStaticCleanups();
            // The lists still held went with the manager, and there is no manager until start-up.
            ok = ok && s_TrackedRendererDestroyed && GetIntermediateRendererManager() == nullptr;
            ExecuteStaticInitializations();
            manager = GetIntermediateRendererManager();
            // A fresh manager from a fresh allocator: no lists, the first index again.
            ok = ok && manager != nullptr && manager->Find(9) == nullptr && manager->GetIndex() == 1u;
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "");
}

TEST(DrawUtil, ProceduralQuadsWithoutQuadSupport)
{
    GetGraphicsCaps() = GraphicsCaps();
    GetGraphicsCaps().hasNativeQuad = false;
    ProceduralDevice device;
    TestConsoleCapture console;
    DrawProcedural(device, kPrimitiveQuads, 3, 1);
    EXPECT_TRUE(device.m_Calls.empty());
    EXPECT_TRUE(console.GetText().empty());
    DrawProcedural(device, kPrimitiveTriangles, 3, 1);
    EXPECT_EQ("DrawProcedural(0, 3, 1)", device.m_Calls.back());
    GetGraphicsCaps().hasInstancing = false;
    DrawProcedural(device, kPrimitiveTriangles, 3, 2);
    EXPECT_NE(std::string::npos, console.GetText().find("Can't do instanced Graphics.DrawProcedural"));
    GetGraphicsCaps() = GraphicsCaps();
}

// Indirect procedural draws need instancing and indirect draws, an arguments buffer, and quad
// topology for quads; each refusal is logged and draws nothing.
TEST(DrawUtil, IndirectProceduralDrawsAreCheckedBeforeTheyDraw)
{
    ProceduralDevice device;
    GfxBufferDesc desc;
    desc.size = 16;
    GfxBuffer* arguments = device.CreateBuffer(desc);
    const struct
    {
        bool instancing, indirect, quads;
        uint32_t topology;
        bool withArguments;
        const char* error;
    } cases[] = {
        {false, true, false, kPrimitiveTriangles, true, "Can't do indirect Graphics.DrawProcedural"},
        {true, false, false, kPrimitiveTriangles, true, "Can't do indirect Graphics.DrawProcedural"},
        {true, true, false, kPrimitiveTriangles, false, "Graphics.DrawProceduralIndirect with invalid buffer"},
        {true, true, false, kPrimitiveQuads, true, "DrawProceduralIndirect can't draw quads if platform does not support quad topology"},
        {true, true, true, kPrimitiveQuads, true, nullptr},
        {true, true, false, kPrimitiveTriangles, true, nullptr},
    };
    for (const auto& c : cases)
        for (bool indexed : {false, true})
        {
            GetGraphicsCaps() = GraphicsCaps();
            GetGraphicsCaps().hasInstancing = c.instancing;
            GetGraphicsCaps().hasIndirectDraw = c.indirect;
            GetGraphicsCaps().hasNativeQuad = c.quads;
            device.m_Calls.clear();
            TestConsoleCapture console;
            GfxBuffer* args = c.withArguments ? arguments : nullptr;
            if (indexed)
                DrawProceduralIndexedIndirect(device, c.topology, arguments, args, 8);
            else
                DrawProceduralIndirect(device, c.topology, args, 8);
            const std::string draw =
                std::string(indexed ? "DrawProceduralIndexedIndirect(" : "DrawProceduralIndirect(") + std::to_string(c.topology) + ", 8)";
            if (c.error != nullptr)
            {
                EXPECT_TRUE(device.m_Calls.empty()) << c.error;
                EXPECT_NE(std::string::npos, console.GetText().find(c.error)) << c.error;
            }
            else
            {
                EXPECT_EQ(std::vector<std::string>{draw}, device.m_Calls);
                EXPECT_TRUE(console.GetText().empty()) << console.GetText();
            }
        }
    device.DeleteBuffer(arguments);
    GetGraphicsCaps() = GraphicsCaps();
}

// The width binding exists only with an animation module. Animating the width while a geometry
// job holds the trail's parameters gives the trail its own copy and leaves the job's block as it
// was; further writes to the trail's own block copy nothing.
TEST_F(RendererTest, AnimatingTrailWidthLeavesAGeometryJobsParametersAlone)
{
    UnregisterTrailRendererParametersAnimationBinding();
    RegisterTrailRendererParametersAnimationBinding();
    EXPECT_EQ(nullptr, GetTrailRendererParametersAnimationBinding());
    renderer_test::RecordingAnimation animation;
    SetIAnimation(&animation);
    RegisterTrailRendererParametersAnimationBinding();
    TrailRendererParametersBinding* binding = GetTrailRendererParametersAnimationBinding();
    ASSERT_NE(nullptr, binding);
    ASSERT_EQ(1u, animation.registrations.size());
    EXPECT_EQ(&TrailRenderer::GetClassTypeStatic(), animation.registrations[0].type);
    EXPECT_EQ(30, animation.registrations[0].kind);
    EXPECT_EQ(binding, animation.registrations[0].binding);

    TrailRenderer& trail = NewRenderer<TrailRenderer>("trail", Vector3f(0, 0, 0));
    GenericBinding generic;
    ASSERT_TRUE(binding->GenerateBinding(core::string("m_Parameters.widthMultiplier"), false, generic));
    BoundCurve bound;
    ASSERT_NE(nullptr, binding->BindValue(trail, generic, bound));

    // The job's reference on the block the trail shows now.
    LineParameters* held = const_cast<LineParameters*>(&trail.GetParameters());
    held->AddRef();
    binding->SetFloatValue(bound, 2.5f);
    EXPECT_NE(held, &trail.GetParameters());
    EXPECT_EQ(1.0f, held->widthMultiplier);
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(2.5f, binding->GetFloatValue(bound));
    LineParameters::Destroy(held);

    const LineParameters* own = &trail.GetParameters();
    binding->SetFloatValue(bound, 3.0f);
    binding->SetFloatValue(bound, 3.5f);
    EXPECT_EQ(own, &trail.GetParameters());
    EXPECT_EQ(3.5f, trail.GetParameters().widthMultiplier);

    UnregisterTrailRendererParametersAnimationBinding();
    SetIAnimation(nullptr);
    EXPECT_EQ(nullptr, GetTrailRendererParametersAnimationBinding());
    ASSERT_EQ(2u, animation.registrations.size());
    EXPECT_EQ(nullptr, animation.registrations[1].binding);
}

namespace
{
// The renderer's bindings registered with a recording animation module while it lives.
class RendererBindingTest : public RendererTest
{
protected:
    void SetUp() override
    {
        UnregisterRendererAnimationBindings();
        SetIAnimation(&m_Animation);
        RegisterRendererAnimationBindings();
    }
    void TearDown() override
    {
        UnregisterRendererAnimationBindings();
        SetIAnimation(nullptr);
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        RendererTest::TearDown();
    }
    Material* NewMaterial()
    {
        m_Materials.push_back(Material::NewMaterialObject(kAwakeFromLoadCreatedOrInstantiated));
        return m_Materials.back();
    }
    // The curve of the attribute bound to the renderer; false when no binding is generated.
    static bool Bind(const IAnimationBinding& binding, Renderer& renderer, const char* attribute, bool pptr, BoundCurve& bound)
    {
        GenericBinding generic;
        if (!binding.GenerateBinding(core::string(attribute), pptr, generic))
            return false;
        return binding.BindValue(renderer, generic, bound) != nullptr;
    }

    renderer_test::RecordingAnimation m_Animation;
    std::vector<Material*> m_Materials;
};
}

TEST_F(RendererBindingTest, TheRenderersBindingsRegisterUnderTheirKindsOnlyWithAnAnimationModule)
{
    ASSERT_EQ(3u, m_Animation.registrations.size());
    const int32_t kinds[] = {21, 22, 26};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(&Renderer::GetClassTypeStatic(), m_Animation.registrations[i].type);
        EXPECT_EQ(kinds[i], m_Animation.registrations[i].kind);
    }
    EXPECT_EQ(GetRendererAnimationBinding(), m_Animation.registrations[0].binding);

    // The line renderer's width: written into the renderer's own parameters, never a block a
    // geometry job holds.
    UnregisterLineRendererAnimationBinding();
    RegisterLineRendererAnimationBinding();
    ASSERT_EQ(4u, m_Animation.registrations.size());
    EXPECT_EQ(&LineRenderer::GetClassTypeStatic(), m_Animation.registrations[3].type);
    EXPECT_EQ(29, m_Animation.registrations[3].kind);
    LineRenderer& line = NewLine("line");
    BoundCurve width;
    ASSERT_TRUE(Bind(*GetLineRendererParametersAnimationBinding(), line, "m_Parameters.widthMultiplier", false, width));
    LineParameters* held = const_cast<LineParameters*>(&line.GetParameters());
    held->AddRef();
    GetLineRendererParametersAnimationBinding()->SetFloatValue(width, 2.5f);
    EXPECT_EQ(2.5f, line.GetParameters().widthMultiplier);
    EXPECT_EQ(1.0f, held->widthMultiplier);
    LineParameters::Destroy(held);
    EXPECT_EQ(2.5f, GetLineRendererParametersAnimationBinding()->GetFloatValue(width));
    UnregisterLineRendererAnimationBinding();

    UnregisterRendererAnimationBindings();
    SetIAnimation(nullptr);
    RegisterRendererAnimationBindings();
    EXPECT_EQ(nullptr, GetRendererPropertiesAnimationBinding());
}

// Receive shadows is on beyond 0.001 either way; the sorting order rounds half up.
TEST_F(RendererBindingTest, ReceiveShadowsAndSortingOrderFollowTheirCurves)
{
    LineRenderer& renderer = NewLine("line");
    const RendererPropertiesAnimationBinding& binding = *GetRendererPropertiesAnimationBinding();
    BoundCurve shadows, order;
    ASSERT_TRUE(Bind(binding, renderer, "m_ReceiveShadows", false, shadows));
    ASSERT_TRUE(Bind(binding, renderer, "m_SortingOrder", false, order));
    EXPECT_FALSE(Bind(binding, renderer, "m_SortingOrder", true, order));
    for (const auto& [value, on] : {std::pair{0.0005f, false}, std::pair{0.002f, true}, std::pair{-0.002f, true}, std::pair{-0.0005f, false}})
    {
        binding.SetFloatValue(shadows, value);
        EXPECT_EQ(on, (renderer.GetRendererData().flags & kRendererReceiveShadows) != 0) << value;
        EXPECT_EQ(on ? 1.0f : 0.0f, binding.GetFloatValue(shadows)) << value;
    }
    for (const auto& [value, expected] : {std::pair{-1.5f, -1}, std::pair{2.5f, 3}, std::pair{0.49f, 0}, std::pair{-2.51f, -3}})
    {
        binding.SetFloatValue(order, value);
        EXPECT_EQ(expected, renderer.GetSortingOrder()) << value;
        EXPECT_EQ(float(expected), binding.GetFloatValue(order)) << value;
    }
}

// Slot curves are object-reference curves of "m_Materials.Array.data[n]"; a slot past the
// renderer's materials reads 0 and takes nothing.
TEST_F(RendererBindingTest, MaterialSlotCurvesReadAndSetOnlyExistingSlots)
{
    LineRenderer& renderer = NewLine("line");
    renderer.SetMaterialCount(2);
    Material* first = NewMaterial();
    Material* second = NewMaterial();
    renderer.SetMaterial(first->GetInstanceID(), 0);
    const RendererAnimationBinding& binding = *GetRendererAnimationBinding();
    BoundCurve slot1, slot5;
    ASSERT_TRUE(Bind(binding, renderer, "m_Materials.Array.data[1]", true, slot1));
    ASSERT_TRUE(Bind(binding, renderer, "m_Materials.Array.data[5]", true, slot5));
    BoundCurve unused;
    for (const char* refused : {"m_Materials.Array.data[x]", "m_Materials.Array.data[]", "m_Materials.Array.data[2", "m_Materials[1]"})
        EXPECT_FALSE(Bind(binding, renderer, refused, true, unused)) << refused;
    EXPECT_FALSE(Bind(binding, renderer, "m_Materials.Array.data[1]", false, unused));

    binding.SetPPtrValue(slot1, second->GetInstanceID());
    EXPECT_EQ(second->GetInstanceID(), renderer.GetMaterial(1));
    EXPECT_EQ(second->GetInstanceID(), binding.GetPPtrValue(slot1));
    binding.SetPPtrValue(slot5, second->GetInstanceID());
    EXPECT_EQ(2, renderer.GetMaterialCount());
    EXPECT_EQ(first->GetInstanceID(), renderer.GetMaterial(0));
    EXPECT_EQ(kInstanceIDNone, binding.GetPPtrValue(slot5));
    EXPECT_EQ(0.0f, binding.GetFloatValue(slot5));
}

TEST_F(RendererBindingTest, MaterialPropertyAttributesBindAFloatOrOneComponent)
{
    const RendererMaterialAnimationBinding& binding = *GetRendererMaterialAnimationBinding();
    struct Case
    {
        const char* attribute;
        bool bound;
        uint32_t flags;
    };
    const Case cases[] = {
        {"material._Glossiness", true, kMaterialBindingFloat},
        {"material._Color.r", true, kMaterialBindingColor},
        {"material._Color.a", true, kMaterialBindingColor | (3u << 28)},
        {"material._Offset.z", true, 2u << 28},
        {"material._Offset.x", true, 0u},
        {"material._Color.q", false, 0},
        {"material._Color.rg", false, 0},
        {"material._Color.", false, 0},
        {"materials._Color", false, 0},
    };
    for (const Case& c : cases)
    {
        GenericBinding generic;
        EXPECT_EQ(c.bound, binding.GenerateBinding(core::string(c.attribute), false, generic)) << c.attribute;
        if (c.bound)
        {
            EXPECT_EQ(c.flags, generic.attribute & ~kMaterialBindingPropertyMask) << c.attribute;
        }
    }
    GenericBinding generic;
    EXPECT_FALSE(binding.GenerateBinding(core::string("material._Glossiness"), true, generic));
    // The low bits carry the name's hash until the curve is bound to the interned name.
    ASSERT_TRUE(binding.GenerateBinding(core::string("material._Offset.z"), false, generic));
    EXPECT_EQ(ShaderPropertyNameHash("_Offset"), generic.attribute & kMaterialBindingPropertyMask);
    LineRenderer& renderer = NewLine("line");
    BoundCurve bound;
    ASSERT_NE(nullptr, binding.BindValue(renderer, generic, bound));
    EXPECT_EQ(uint32_t(FastPropertyName("_Offset").index), uint32_t(bound.bindIndex) & kMaterialBindingPropertyMask);
}

namespace
{
// Records the emission colours handed to realtime GI.
class EmissionRecordingGI : public IEnlighten
{
public:
    void OnSceneLoaded(int32_t) override {}
    void SetSceneData(int32_t, const char*, const EnlightenSceneMapping&) override {}
    void SuspendUpdates() override {}
    void GetSceneGIFolder(const char*, core::string&) override {}
    int32_t LoadSceneData(int32_t, const char*, const EnlightenSceneMapping&) override { return 1; }
    void QueueAllAlbedoUpdates() override {}
    void InvalidateEnvironment() override {}
    int32_t IsOutputReady() const override { return 1; }
    void UpdateLights(const ActiveLight*, size_t) override {}
    int32_t UpdateRendererEmissionColor(int32_t renderer, const ColorRGBAf& colour) override
    {
        calls.push_back({renderer, colour});
        return 1;
    }
    std::vector<std::pair<int32_t, ColorRGBAf>> calls;
};
}

// The emission colour's blue channel hands the renderer's whole colour to realtime GI, only for a
// renderer with a realtime lightmap (index 0xFFFD or less).
TEST_F(RendererBindingTest, AnAnimatedEmissionColourReachesRealtimeGIOnItsBlueChannel)
{
    EmissionRecordingGI gi;
    IEnlighten* previous = GetIEnlighten();
    SetIEnlighten(&gi);
    LineRenderer& renderer = NewLine("line");
    const RendererMaterialAnimationBinding& binding = *GetRendererMaterialAnimationBinding();
    BoundCurve red, blue, color;
    ASSERT_TRUE(Bind(binding, renderer, "material._EmissionColor.r", false, red));
    ASSERT_TRUE(Bind(binding, renderer, "material._EmissionColor.b", false, blue));
    ASSERT_TRUE(Bind(binding, renderer, "material._Color.b", false, color));
    binding.SetFloatValue(blue, 0.5f);
    EXPECT_TRUE(gi.calls.empty()) << "no realtime lightmap (0xFFFF)";
    renderer.GetRendererData().dynamicLightmapIndex = 0xFFFD;
    binding.SetFloatValue(red, 0.25f);
    binding.SetFloatValue(color, 1.0f);
    EXPECT_TRUE(gi.calls.empty()) << "another channel or another colour";
    binding.SetFloatValue(blue, 0.75f);
    ASSERT_EQ(gi.calls.size(), 1u);
    EXPECT_EQ(gi.calls[0].first, renderer.GetInstanceID());
    EXPECT_EQ(gi.calls[0].second.r, binding.GetFloatValue(red));
    EXPECT_EQ(gi.calls[0].second.b, binding.GetFloatValue(blue));
    SetIEnlighten(previous);
}

// Property curves write the renderer's own sheet and leave the materials alone; reading falls back
// to the first material that has the property.
TEST_F(RendererBindingTest, MaterialPropertyCurvesWriteTheRenderersSheetAndReadTheMaterialsOtherwise)
{
    LineRenderer& renderer = NewLine("line");
    renderer.SetMaterialCount(2);
    Material* first = NewMaterial();
    Material* second = NewMaterial();
    first->SetFloat(FastPropertyName("_Other"), 1.0f);
    second->SetFloat(FastPropertyName("_Glossiness"), 0.25f);
    renderer.SetMaterial(first->GetInstanceID(), 0);
    renderer.SetMaterial(second->GetInstanceID(), 1);
    const RendererMaterialAnimationBinding& binding = *GetRendererMaterialAnimationBinding();
    BoundCurve gloss, offsetZ, missing;
    ASSERT_TRUE(Bind(binding, renderer, "material._Glossiness", false, gloss));
    ASSERT_TRUE(Bind(binding, renderer, "material._Offset.z", false, offsetZ));
    ASSERT_TRUE(Bind(binding, renderer, "material._Missing", false, missing));
    EXPECT_EQ(0.25f, binding.GetFloatValue(gloss));
    EXPECT_EQ(0.0f, binding.GetFloatValue(missing));

    binding.SetFloatValue(gloss, 0.75f);
    binding.SetFloatValue(offsetZ, 4.0f);
    EXPECT_EQ(0.75f, binding.GetFloatValue(gloss));
    EXPECT_EQ(4.0f, binding.GetFloatValue(offsetZ));
    EXPECT_EQ(0.25f, second->GetFloat(FastPropertyName("_Glossiness")));
    const ShaderPropertySheet* sheet = renderer.GetCustomProperties();
    ASSERT_NE(nullptr, sheet);
    const int32_t vector = sheet->FindPropertyIndex(FastPropertyName("_Offset").index, kShaderPropertyVector);
    ASSERT_GE(vector, 0);
    EXPECT_EQ(Vector4f(0, 0, 4, 0), sheet->GetVectorByIndex(vector));

    // A sheet someone else holds is copied before the write.
    ShaderPropertySheet* held = renderer.GetCustomProperties();
    held->AddRef();
    binding.SetFloatValue(gloss, 0.5f);
    EXPECT_NE(held, renderer.GetCustomProperties());
    EXPECT_EQ(0.75f, held->GetFloatByIndex(held->FindPropertyIndex(FastPropertyName("_Glossiness").index, kShaderPropertyFloat)));
    held->Release();
    EXPECT_EQ(0.5f, binding.GetFloatValue(gloss));
}
