/*
 * Checks renderer and light culling at three levels: the node filters run directly on small
 * hand-built sets, then CullScene runs over a real RendererScene with job workers, and then light
 * culling runs through the same driver with lights supplied by a query callback. The remaining
 * tests pin down projection, pixel rounding, device matrix, light probe and shadow mask helpers.
 * The light tests share the global list s_Lights and a process-wide query, so a test has to wait
 * for the light jobs before it changes the list, and the query is cleared afterwards. Culls that
 * schedule jobs need the job system started first and stopped last.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <random>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingTestSupport.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/LightProbeLookup.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SceneNodeCulling.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
using culling_test::JobSystemTest;
using culling_test::TestRenderer;

// A frustum-like set of six planes around the origin: |x|, |y|, |z| <= 10.
void SetBoxPlanes(CullingParameters& parameters)
{
    // A point is inside a plane when normal · p + d is not negative: {1, 0, 0, 10} keeps x >= -10
    // and {-1, 0, 0, 10} keeps x <= 10.
    const Plane planes[6] = {{1, 0, 0, 10}, {-1, 0, 0, 10}, {0, 1, 0, 10}, {0, -1, 0, 10}, {0, 0, 1, 10}, {0, 0, -1, 10}};
    std::copy(planes, planes + 6, parameters.cullingPlanes);
    // The count starts at 0, and with no planes the full filter keeps nothing, so filling the
    // array alone is not enough.
    parameters.cullingPlaneCount = 6;
}

// Copies the first size entries, not the whole reserved room. Comparing the result with a vector
// therefore checks the order of the indices as well as the set.
std::vector<int32_t> Indices(const IndexList& list)
{
    return std::vector<int32_t>(list.indices, list.indices + list.size);
}

// Nodes and boxes for the primitive tests; every node has a renderer.
struct NodeSet
{
    // Boxes are given as centre and half size, so each node starts with a box from -1 to 1 on
    // every axis. All nodes point at the one renderer member; a test that needs different renderer
    // data for a node has to repoint that node.
    explicit NodeSet(int32_t count)
        : nodes(size_t(count))
        , bounds(size_t(count), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)))
        , storage(size_t(count))
    {
        for (SceneNode& node : nodes)
            node.renderer = &renderer;
    }
    // Refills the shared storage with 0, 1, 2... and returns a full list over it. Lists from All
    // and Empty use the same memory, so a list must be checked before the next one is requested.
    IndexList All()
    {
        for (size_t i = 0; i < storage.size(); ++i)
            storage[i] = int32_t(i);
        return IndexList(storage.data(), int32_t(storage.size()), int32_t(storage.size()));
    }
    // Size 0 with room for every node, as the filters that append their results need. The old
    // entries stay in storage but lie beyond the size.
    IndexList Empty() { return IndexList(storage.data(), 0, int32_t(storage.size())); }

    TestRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> storage;
};

// Each node but 0 and 4 fails exactly one check, so a check that stops working shows up as one
// extra index in the result.
TEST(SceneNodeCulling, BasicTestsCheckLayerRendererDisabledAndLOD)
{
    NodeSet set(7);
    set.nodes[1].layer = 3; // masked out below
    set.nodes[2].renderer = nullptr;
    set.nodes[3].flags |= SceneNode::kDisabled;
    // Indexed by LOD group. Group 0 means no group, so node 0 is kept although entry 0 is 0. Node
    // 4 passes with 0x2 & 0x2, node 5 fails with 0x4 & 0x1.
    const uint8_t activeMasks[3] = {0, 0x2, 0x4};
    const LODDataSet lod = {activeMasks, nullptr, 3};
    set.nodes[4].flags |= 1; // LOD group 1, level 1 active
    set.nodes[4].lodMask = 0x2;
    set.nodes[5].flags |= 2; // LOD group 2, its level is not active
    set.nodes[5].lodMask = 0x1;
    // Group 7 is past groupCount 3, so the node is dropped without a look-up, even though its
    // lodMask holds every level.
    set.nodes[6].flags |= 7; // a group the selection does not cover
    set.nodes[6].lodMask = 0xFF;
    CullingParameters parameters;
    parameters.cullingMask = ~(1u << 3);
    parameters.lodDataSets = &lod;
    parameters.lodDataSetCount = 1;
    IndexList out = set.Empty();
    CullNodesBasic(parameters, set.nodes.data(), 0, 7, out);
    EXPECT_EQ((std::vector<int32_t>{0, 4}), Indices(out));
}

// Camera filters drop the shadows-only node 1. The shadow variant keeps all three nodes, and only
// the later caster filter removes node 2, which casts nothing. The split matters because a shadow
// pass must still see nodes that the camera does not draw.
TEST(SceneNodeCulling, ShadowOnlyNodesLeaveCameraCullingAndStayForShadows)
{
    NodeSet set(3);
    set.nodes[0].SetShadowCastingMode(SceneNode::kShadowsOn);
    set.nodes[1].SetShadowCastingMode(SceneNode::kShadowsOnly);
    set.nodes[2].SetShadowCastingMode(SceneNode::kShadowsOff);
    CullingParameters parameters;
    IndexList camera = set.Empty();
    CullNodesBasic(parameters, set.nodes.data(), 0, 3, camera);
    EXPECT_EQ((std::vector<int32_t>{0, 2}), Indices(camera));
    // All refills the storage that the camera list also uses, so the camera list is no longer
    // meaningful from here on.
    IndexList basic = set.All();
    CullNodesBasicAndLayerDistance(parameters, set.nodes.data(), set.bounds.data(), basic);
    EXPECT_EQ((std::vector<int32_t>{0, 2}), Indices(basic));

    IndexList forShadows = set.All();
    CullNodesBasicAndLayerDistanceForShadows(parameters, set.nodes.data(), set.bounds.data(), forShadows);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), Indices(forShadows));
    ShadowCullData shadow;
    IndexList casters = set.All();
    CullShadowCasters(casters, set.nodes.data(), set.bounds.data(), shadow);
    EXPECT_EQ((std::vector<int32_t>{0, 1}), Indices(casters));
}

// The planar mode tests the whole box against a plane at the layer's distance, while the spherical
// mode compares only the distance of the box centre. Box 1 shows the difference: its centre at
// 10.01 is too far for the sphere, but its near side at 5.01 is well within the plane.
TEST(SceneNodeCulling, LayerDistanceModes)
{
    NodeSet set(4);
    CullingParameters parameters;
    parameters.layerCullDistances[0] = 10.0f;
    parameters.farPlaneNormal = Vector3f(0, 0, -1);                  // the plane z = 10 keeps z <= 10
    set.bounds[0] = AABB(Vector3f(0, 0, 10.5f), Vector3f(1, 1, 1));  // straddles the far plane
    set.bounds[1] = AABB(Vector3f(0, 0, 10.01f), Vector3f(5, 5, 5)); // centre just beyond, reaches in
    set.bounds[2] = AABB(Vector3f(0, 0, 9.0f), Vector3f(1, 1, 1));
    // Its near side is at z = 11, so even the planar test, which allows for the box size, rejects
    // it.
    set.bounds[3] = AABB(Vector3f(0, 0, 12.0f), Vector3f(1, 1, 1)); // beyond both
    const struct
    {
        int32_t mode;
        float distance;
        std::vector<int32_t> kept;
    } cases[] = {
        {CullingParameters::kLayerCullPlanar, 10.0f, {0, 1, 2}},
        {CullingParameters::kLayerCullSpherical, 10.0f, {2}},
        {CullingParameters::kLayerCullSpherical, 0.0f, {0, 1, 2, 3}}, // 0: no limit
        {CullingParameters::kLayerCullNone, 10.0f, {0, 1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        parameters.layerCullMode = c.mode;
        parameters.layerCullDistances[0] = c.distance;
        IndexList list = set.All();
        CullNodesByLayerDistance(parameters, set.nodes.data(), set.bounds.data(), list);
        EXPECT_EQ(c.kept, Indices(list)) << c.mode << " " << c.distance;
    }
}

// With no planes the two filters differ: the plane filter leaves its list alone, and the full
// filter appends nothing at all. A caller of the full filter must therefore set planes before it
// can expect results.
TEST(SceneNodeCulling, ZeroPlanesKeepEverythingInThePlaneFilterAndDoNothingInTheFullOne)
{
    NodeSet set(3);
    set.bounds[1] = AABB(Vector3f(1000, 0, 0), Vector3f(1, 1, 1));
    CullingParameters parameters;
    IndexList list = set.All();
    CullNodesByPlanes(parameters, set.bounds.data(), list);
    EXPECT_EQ(3, list.size);
    IndexList full = set.Empty();
    CullNodesFull(full, parameters, set.nodes.data(), set.bounds.data(), 0, 3);
    EXPECT_EQ(0, full.size);
    SetBoxPlanes(parameters);
    // The list is still empty after the first call, so this appends from the start. Node 1 at x =
    // 1000 is now rejected by the plane x <= 10.
    CullNodesFull(full, parameters, set.nodes.data(), set.bounds.data(), 0, 3);
    EXPECT_EQ((std::vector<int32_t>{0, 2}), Indices(full));
}

// The empty box has its minimum at +infinity and its maximum at -infinity, so the first box added
// replaces both. For the two boxes, x runs from min(-1, 4) to max(1, 6), which gives -1 to 6.
TEST(SceneNodeCulling, ListBoundsOfNoBoxesAreTheEmptyBox)
{
    NodeSet set(2);
    set.bounds[1] = AABB(Vector3f(5, 0, 0), Vector3f(1, 2, 3));
    const MinMaxAABB empty = ComputeListBounds(set.bounds.data(), set.Empty());
    EXPECT_EQ(kVector3Infinity, empty.m_Min);
    EXPECT_EQ(-kVector3Infinity, empty.m_Max);
    const MinMaxAABB both = ComputeListBounds(set.bounds.data(), set.All());
    EXPECT_EQ(Vector3f(-1, -2, -3), both.m_Min);
    EXPECT_EQ(Vector3f(6, 2, 3), both.m_Max);
}

// Runs the three caster filters over the same four nodes. Node 0 passes each time, and the others
// are set up to fail for a distance, a layer, a lightmap or a shape.
TEST(SceneNodeCulling, ShadowCasterRangeSphereAndPlanes)
{
    NodeSet set(4);
    for (SceneNode& node : set.nodes)
        node.SetShadowCastingMode(SceneNode::kShadowsOn);
    set.bounds[1] = AABB(Vector3f(30, 0, 0), Vector3f(1, 1, 1)); // beyond the shadow distance
    set.nodes[2].layer = 5;                                      // not a caster layer
    TestRenderer lightmapped;
    // Node 3 gets a renderer of its own, because a lightmap index on the shared one would mark
    // every node as lightmapped.
    lightmapped.GetRendererData().lightmapIndex = 0;
    set.nodes[3].renderer = &lightmapped;
    ShadowCullData shadow;
    shadow.casterLayerMask = ~(1u << 5);
    // Set for layer 0 only, which is the layer of nodes 0, 1 and 3. Node 1 at 30 lies beyond the
    // 20.
    shadow.layerShadowDistances[0] = 20.0f;
    shadow.spherical = true;
    shadow.excludeLightmapped = true;
    IndexList list = set.All();
    CullShadowCasters(list, set.nodes.data(), set.bounds.data(), shadow);
    EXPECT_EQ((std::vector<int32_t>{0}), Indices(list));

    // Node 3 must now be rejected by its box and no longer by its lightmap: the box covers x from
    // 1 to 3, and the sphere ends at 0.5. Node 2 still has a box around the origin, so it is the
    // layer mask that keeps it out.
    shadow.excludeLightmapped = false;
    shadow.cullSphere = Sphere(Vector3f(0, 0, 0), 0.5f);
    set.bounds[3] = AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)); // 1 from the sphere's centre: outside 0.5
    IndexList inSphere = set.All();
    CullShadowCastersInSphere(inSphere, set.nodes.data(), set.bounds.data(), shadow);
    EXPECT_EQ((std::vector<int32_t>{0}), Indices(inSphere));

    const Plane planes[6] = {{1, 0, 0, 10}, {-1, 0, 0, 10}, {0, 1, 0, 10}, {0, -1, 0, 10}, {0, 0, 1, 10}, {0, 0, -1, 10}};
    std::copy(planes, planes + 6, shadow.cullPlanes);
    // The world box is inside, the renderer's own box under its matrix is not.
    set.renderer.GetRendererData().localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    set.renderer.GetRendererData().worldMatrix.SetTranslate(Vector3f(0, 0, 0));
    lightmapped.GetRendererData().localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Moves the local box to x from 14 to 16, outside x <= 10, while the world bounds of node 3
    // stay at 1 to 3. The node can only be rejected if the filter uses the renderer's matrix and
    // local box.
    lightmapped.GetRendererData().worldMatrix.SetTranslate(Vector3f(15, 0, 0));
    IndexList byPlanes = set.All();
    CullShadowCastersByPlanes(byPlanes, set.nodes.data(), set.bounds.data(), shadow);
    EXPECT_EQ((std::vector<int32_t>{0}), Indices(byPlanes));
}

// Random boxes and planes: the four-wide tests give the scalar answer exactly, for every plane
// count up to 12 and every layer-cull mode.
TEST(SceneNodeCulling, SimdPathsGiveExactlyTheScalarResult)
{
    // The fixed seed repeats the same sequence of draws on each run with the same library, so a
    // mismatch can be reproduced.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f), size(0.0f, 8.0f), unit(-1.0f, 1.0f);
    const int32_t count = 5000;
    NodeSet set(count);
    for (AABB& box : set.bounds)
        box = AABB(Vector3f(coordinate(random), coordinate(random), coordinate(random)), Vector3f(size(random), size(random), size(random)));
    for (int32_t planeCount = 1; planeCount <= CullingParameters::kMaxPlanes; ++planeCount)
    {
        CullingParameters parameters;
        // The normals are not scaled to unit length. Both sides of the comparison take the same
        // raw planes, so only the sign of each result matters.
        for (int32_t p = 0; p < planeCount; ++p)
            parameters.cullingPlanes[p] = Plane(unit(random), unit(random), unit(random), coordinate(random));
        parameters.cullingPlaneCount = planeCount;
        std::vector<int32_t> scalar;
        // The reference result, built one box at a time in ascending order. The comparison is
        // exact, so a box that just touches a plane must be decided the same way by both paths.
        for (int32_t i = 0; i < count; ++i)
            if (IntersectAABBPlanes(set.bounds[i], parameters.cullingPlanes, planeCount))
                scalar.push_back(i);
        IndexList list = set.All();
        CullNodesByPlanes(parameters, set.bounds.data(), list);
        EXPECT_EQ(scalar, Indices(list)) << planeCount;

        // The values of LayerCullMode: none, planar and spherical. In mode 0 the distance of 40
        // set below must have no effect.
        for (int32_t mode : {0, 1, 2})
        {
            parameters.layerCullMode = mode;
            parameters.layerCullDistances[0] = 40.0f;
            std::vector<int32_t> expected;
            // Starts from the nodes that passed the planes, so the reference applies both filters.
            // The nodes keep their defaults (layer 0, no LOD group, a renderer), and the full
            // filter has no other reason to drop one.
            for (int32_t i : scalar)
                if (NodePassesLayerDistance(set.nodes[i], set.bounds[i], parameters))
                    expected.push_back(i);
            std::vector<int32_t> storage(static_cast<size_t>(count));
            IndexList full(storage.data(), 0, count);
            CullNodesFull(full, parameters, set.nodes.data(), set.bounds.data(), 0, count);
            EXPECT_EQ(expected, Indices(full)) << planeCount << " " << mode;
        }
    }
}

// The culling driver over a scene's dynamic nodes, with the machine's job workers.
class CullSceneTest : public JobSystemTest
{
protected:
    // The planes must be in place before any cull, since the parameters start with none.
    void SetUp() override
    {
        JobSystemTest::SetUp();
        SetBoxPlanes(m_Cull.m_CullingParameters);
    }
    // Outstanding jobs must finish before the workers stop. Clearing the query keeps later tests
    // from receiving the fixture lights.
    void TearDown() override
    {
        m_Cull.CompleteAllFences();
        SetCullingLightsQuery(nullptr);
        JobSystemTest::TearDown();
    }
    // Fills an empty scene and points the cull at it. Renderer i is expected to become node i,
    // which is why its box can be written by index. Tests may still edit boxes and nodes
    // afterwards, because the lists hold pointers to the scene's arrays, not copies.
    void Build(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            m_Renderers.push_back(std::make_unique<TestRenderer>(culling_test::kPlainRendererType, 0, &m_Scene));
            m_Renderers.back()->Enter();
            m_Scene.GetBounds()[i] = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        }
        // Taken after the last Enter, so the pointers and the count cover all renderers added
        // above. The other fixed lists stay null with count 0.
        m_Lists[kNodeListDynamic] = {m_Scene.GetDynamicBounds(), m_Scene.GetDynamicNodes(), m_Scene.GetDynamicNodeCount()};
        m_Cull.m_CullingParameters.nodeLists = m_Lists;
        m_Cull.m_CullingParameters.nodeListCount = kFixedNodeListCount;
        m_Cull.m_RendererScene = &m_Scene;
        // Sets up the visible index lists that CullScene writes, sized from the node lists, so it
        // has to follow their set-up.
        m_Cull.AllocateSceneOutput(m_Lists, kFixedNodeListCount);
    }
    const IndexList& Visible() const { return m_Cull.m_SceneCullOutput.visible[kNodeListDynamic]; }

    // Declared before the renderers and therefore destroyed after them, so the scene outlives the
    // renderers that point to it.
    RendererScene m_Scene{kMemRenderer};
    std::vector<std::unique_ptr<TestRenderer>> m_Renderers;
    RendererCullData m_Lists[kFixedNodeListCount];
    CullResults m_Cull;
};

// Collects the capacity of each slice passed to the custom cull function. The jobs may call it at
// the same time, hence the lock.
struct SliceRecord
{
    std::mutex lock;
    std::vector<int32_t> capacities;
};

// Leaves the slice untouched, so recording does not change which nodes end up visible.
void RecordSlice(const AABB*, const SceneNode*, IndexList& slice, void* userData)
{
    SliceRecord& record = *static_cast<SliceRecord*>(userData);
    std::lock_guard<std::mutex> guard(record.lock);
    record.capacities.push_back(slice.reservedSize);
}

// The custom function would run in any culling job, so an empty record shows that none ran. The
// cull must still be marked as done and leave a valid empty list.
TEST_F(CullSceneTest, AnEmptyListSchedulesNoJob)
{
    Build(0);
    SliceRecord record;
    m_Cull.m_CullingParameters.customCull = &RecordSlice;
    m_Cull.m_CullingParameters.customCullUserData = &record;
    CullScene(m_Cull);
    EXPECT_TRUE(record.capacities.empty());
    EXPECT_EQ(0, Visible().size);
    EXPECT_TRUE(m_Cull.m_Culled);
}

TEST_F(CullSceneTest, ThreeHundredNodesCullInTwoJobsOfOneHundredFiftyAsOneAscendingRun)
{
    // At least one worker: two jobs.
    ASSERT_EQ(2, CalculateJobCount(300, 256));
    // 300 nodes are more than one batch of 256, and they are divided evenly into 2 × 150 instead
    // of 256 + 44.
    Build(300);
    // Every fifth node is outside; the masked node's box is inside.
    for (int32_t i = 0; i < 300; i += 5)
        m_Scene.GetBounds()[i].m_Center = Vector3f(100, 0, 0);
    // 7 is not a multiple of five, so the layer mask alone removes this node. The expected result
    // has 300 - 60 - 1 = 239 entries.
    m_Scene.GetNodes()[7].layer = 4;
    m_Cull.m_CullingParameters.cullingMask = ~(1u << 4);
    SliceRecord record;
    m_Cull.m_CullingParameters.customCull = &RecordSlice;
    m_Cull.m_CullingParameters.customCullUserData = &record;
    CullScene(m_Cull);
    // The jobs may finish in either order; the comparison does not depend on it because both
    // capacities are equal.
    EXPECT_EQ((std::vector<int32_t>{150, 150}), record.capacities);
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 300; ++i)
        if (i % 5 != 0 && i != 7)
            expected.push_back(i);
    // Each job compacts only its own slice, so this also checks that the results are joined
    // without a gap at node 150. The list can be read as soon as CullScene returns, without
    // waiting on a fence here.
    EXPECT_EQ(expected, Indices(Visible()));
}

// Node 1 is visible and flagged, node 2 is flagged but outside. Visibility has to be reported
// before the will-render message, and a culled node gets neither.
TEST_F(CullSceneTest, VisibleNodesAreMarkedAndWillRenderObjectIsSent)
{
    Build(4);
    m_Scene.GetNodes()[1].flags |= SceneNode::kWillRenderObject;
    m_Scene.GetNodes()[2].flags |= SceneNode::kWillRenderObject;
    m_Scene.GetBounds()[2].m_Center = Vector3f(0, 100, 0);
    CullScene(m_Cull);
    EXPECT_EQ((std::vector<std::string>{"OnBecameVisible", "OnWillRenderObject"}), m_Renderers[1]->m_Events);
    EXPECT_TRUE(m_Renderers[2]->m_Events.empty());
    ASSERT_EQ(1u, m_Cull.m_WillRenderObjectRenderers.size());
    EXPECT_EQ(m_Renderers[1].get(), m_Cull.m_WillRenderObjectRenderers[0]);
}

// Every scene hears of every cull; only the scene whose nodes were culled takes its visibility.
TEST_F(CullSceneTest, AnotherScenesRenderersAreNotToldTheyBecameVisible)
{
    RendererScene other{kMemRenderer};
    TestRenderer elsewhere(culling_test::kPlainRendererType, 0, &other);
    elsewhere.Enter();
    Build(2);
    CullScene(m_Cull);
    EXPECT_EQ((std::vector<std::string>{"OnBecameVisible"}), m_Renderers[0]->m_Events);
    EXPECT_TRUE(elsewhere.m_Events.empty());
    // Takes the renderer out of its scene before both are destroyed at the end of the test.
    elsewhere.Leave();
}

// Removing a renderer in the middle of a cull must not shift the nodes, because the visible list
// already holds their indices. The node is only marked disabled, preparation skips it, and
// EndCameraRender does the real removal.
TEST_F(CullSceneTest, ARendererDisabledByWillRenderObjectStaysListedAndIsNotPrepared)
{
    Build(3);
    m_Scene.GetNodes()[0].flags |= SceneNode::kWillRenderObject;
    // Renderer 1 leaves from inside renderer 0's callback, after the visible list has been built.
    m_Renderers[0]->m_OnWillRenderObject = [this] { m_Renderers[1]->Leave(); };
    CullScene(m_Cull);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), Indices(Visible()));
    EXPECT_TRUE(m_Scene.GetNodes()[1].IsDisabled());
    EXPECT_EQ(3, m_Scene.GetNodeCount());
    RenderNodeQueue queue(kMemRenderer);
    EXPECT_TRUE(PrepareRenderNodes(m_Cull, 3, queue));
    // Only two entries are queued, without a hole: node 2 moves up to queue position 1.
    ASSERT_EQ(2, queue.GetCount());
    EXPECT_EQ(m_Renderers[0].get(), queue.GetNode(0).renderer);
    EXPECT_EQ(m_Renderers[2].get(), queue.GetNode(1).renderer);
    queue.Clear(false);
    // The count drops from 3 to 2 only now. The node of renderer 2 takes the freed place, and the
    // renderer is told its new handle, 1.
    m_Scene.EndCameraRender();
    EXPECT_EQ(2, m_Scene.GetNodeCount());
    EXPECT_EQ(1, m_Renderers[2]->m_Handle);
}

TEST_F(CullSceneTest, VisibleRenderersOfTypesWithCallbacksAreCollected)
{
    static std::atomic<int32_t> s_Count;
    // The static keeps its value if the test is repeated in the same process, so it is reset here.
    s_Count = 0;
    // The lambda captures nothing, so the plus sign can turn it into a plain function pointer; it
    // reaches the counter because that is static. It adds up counts, so the number of calls does
    // not matter.
    auto callback = +[](BaseRenderer* const*, int32_t count, const void*) { s_Count += count; };
    // The registry is global, so the callback must be unregistered below, or it would stay
    // registered for later tests.
    GlobalCallbacks::Get().rendererTypeCallbacks[culling_test::kPlainRendererType].Register(callback);
    Build(600);
    m_Scene.GetBounds()[0].m_Center = Vector3f(0, 100, 0);
    CullScene(m_Cull);
    EXPECT_EQ(599u, m_Cull.m_VisibleRenderersByType[culling_test::kPlainRendererType].size());
    m_Cull.InvokeVisibleRendererCallbacks(nullptr);
    GlobalCallbacks::Get().rendererTypeCallbacks[culling_test::kPlainRendererType].Unregister(callback);
    EXPECT_EQ(599, s_Count.load());
}

// Light culling through the driver, with the lights of a fixture light list.
std::vector<CullingLight> s_Lights;
// Hands out a pointer into s_Lights without copying. The vector must not grow, shrink or be
// replaced while a cull still uses it, and visible records can be matched by address.
void FixtureLights(const CullingLight*& lights, int32_t& count)
{
    lights = s_Lights.data();
    count = int32_t(s_Lights.size());
}

// Everything but type, range and position keeps its default value, including the intensity.
CullingLight PointLight(const Vector3f& position, float range)
{
    CullingLight light;
    light.type = CullingLight::kPoint;
    light.range = range;
    light.matrix.SetTranslate(position);
    return light;
}

CullingLight DirectionalLight(float intensity)
{
    CullingLight light;
    light.type = CullingLight::kDirectional;
    light.intensity = intensity;
    return light;
}

class LightCullingTest : public CullSceneTest
{
protected:
    // Stores the lights and installs the query before CullScene, which asks for them. Build(0)
    // leaves the scene without nodes, so the results depend on the lights alone.
    void Cull(std::vector<CullingLight> lights)
    {
        s_Lights = std::move(lights);
        SetCullingLightsQuery(&FixtureLights);
        Build(0);
        m_Cull.m_Flags |= CullResults::kCullLights;
        // The orthographic volume matches the box planes of ±10, so the screen projection and the
        // plane tests agree on what is on screen.
        m_Cull.m_LightCamera.worldToClip[0].SetOrtho(-10, 10, -10, 10, -10, 10);
        m_Cull.m_LightCamera.nearPlane = -10.0f;
        m_Cull.m_LightCamera.farPlane = 10.0f;
        CullScene(m_Cull);
        // CullScene may return while light jobs are still running, so their results can be read
        // only after this fence.
        CompleteJobFence(m_Cull.m_LightsDoneFence);
    }
};

// The set-up is written out here because Cull would complete the very fence this test examines.
TEST_F(LightCullingTest, NoLightsScheduleNoJob)
{
    s_Lights.clear();
    SetCullingLightsQuery(&FixtureLights);
    Build(0);
    m_Cull.m_Flags |= CullResults::kCullLights;
    CullScene(m_Cull);
    EXPECT_TRUE(m_Cull.m_LightsDoneFence.IsEmpty());
    EXPECT_TRUE(m_Cull.m_LightCullFence.IsEmpty());
    EXPECT_EQ(0, m_Cull.m_VisibleLightCount);
    EXPECT_TRUE(m_Cull.m_VisibleLights.empty());
}

TEST_F(LightCullingTest, LightsFadeBetweenOneAndTwoRadiiOutsideAPlane)
{
    // Planes at |x| <= 10: a light of range 2 centred at x = 13 lies 1.5 radii outside, at x = 14 two.
    Cull({PointLight(Vector3f(13, 0, 0), 2), PointLight(Vector3f(14, 0, 0), 2), PointLight(Vector3f(0, 0, 0), 2)});
    // The fade falls from 1 at one radius outside to 0 at two: 1.5 radii give 2 - 1.5 = 0.5. The
    // light at x = 14 reaches 0 and appears in neither list.
    ASSERT_EQ(1u, m_Cull.m_FadeLightIndices.size());
    EXPECT_EQ(0, m_Cull.m_FadeLightIndices[0]);
    EXPECT_FLOAT_EQ(0.5f, m_Cull.m_FadeLightValues[0]);
    ASSERT_EQ(1, m_Cull.m_VisibleLightCount);
    // The fading light is kept apart from the visible ones, so the third light in the list is the
    // first visible record.
    EXPECT_EQ(&s_Lights[2], m_Cull.m_VisibleLights[0].source);
    EXPECT_EQ(1, m_Cull.m_LightKindCounts[CullingLight::kPoint]);
    EXPECT_EQ(1u, m_Cull.m_VisibleLights[0].screenRectMask);
    EXPECT_EQ(AABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2)), m_Cull.m_VisibleLights[0].bounds);
}

TEST_F(LightCullingTest, OfTwoEqualDirectionalLightsTheFirstListedIsMain)
{
    Cull({DirectionalLight(1.0f), DirectionalLight(0.5f), DirectionalLight(1.0f), DirectionalLight(2.0f)});
    ASSERT_EQ(4, m_Cull.m_VisibleLightCount);
    // The brightest directional light is moved to the front, although it was listed last.
    EXPECT_EQ(&s_Lights[3], m_Cull.m_VisibleLights[0].source);
    EXPECT_TRUE(m_Cull.m_VisibleLights[0].isMainLight);
    // Removes the light of intensity 2, leaving 1.0, 0.5 and 1.0. The first visible record pointed
    // at it, so that record must not be followed any more.
    s_Lights.pop_back();
    EXPECT_EQ(0, FindBrightestDirectionalLight(s_Lights.data(), int32_t(s_Lights.size()), true, ~0ull));
    // Shadows count sixteen times; render mode 2 never wins.
    s_Lights[1].hasShadows = true;
    // With shadows the second light counts as 0.5 × 16 = 8 and beats the two of 1.0.
    EXPECT_EQ(1, FindBrightestDirectionalLight(s_Lights.data(), int32_t(s_Lights.size()), false, ~0ull));
    s_Lights[1].renderMode = 2;
    EXPECT_EQ(0, FindBrightestDirectionalLight(s_Lights.data(), int32_t(s_Lights.size()), false, ~0ull));
}

// The per-object lists read the lights in seven sections: directional (main first), the spot,
// point and area lights on screen, then those off screen; a fading light counts at its fade.
TEST_F(LightCullingTest, ActiveLightsComeInSectionsOnScreenFirst)
{
    Cull({PointLight(Vector3f(13, 0, 0), 2), DirectionalLight(1.0f), PointLight(Vector3f(0, 0, 0), 2), DirectionalLight(2.0f)});
    const ActiveLights& active = m_Cull.m_ActiveLights;
    // Two directional lights, one point light on screen and one off screen. The sections are
    // stored back to back, so the lights start at indices 0, 2 and 3.
    EXPECT_EQ((std::vector<int32_t>{2, 0, 1, 0, 0, 1, 0}), std::vector<int32_t>(std::begin(active.sectionSizes), std::end(active.sectionSizes)));
    ASSERT_EQ(4u, active.lights.size());
    EXPECT_EQ(0, active.mainLightIndex);
    EXPECT_FLOAT_EQ(2.0f, active.lights[0].brightness);
    EXPECT_FLOAT_EQ(1.0f, active.lights[1].brightness);
    EXPECT_EQ(Vector3f(0, 0, 0), active.lights[2].rangeSphere.m_Center);
    EXPECT_EQ(Vector3f(13, 0, 0), active.lights[3].rangeSphere.m_Center);
    // Full brightness 1 times the fade of 0.5.
    EXPECT_FLOAT_EQ(0.5f, active.lights[3].brightness);
}

TEST_F(LightCullingTest, BakedLightsNeverTakePart)
{
    CullingLight baked = DirectionalLight(100.0f);
    baked.bakedOnly = true;
    CullingLight bakedPoint = PointLight(Vector3f(0, 0, 0), 5);
    bakedPoint.bakedOnly = true;
    // The disc light is not marked as baked; its type alone keeps it out.
    CullingLight disc = PointLight(Vector3f(0, 0, 0), 5);
    disc.type = CullingLight::kDisc;
    Cull({baked, bakedPoint, disc, DirectionalLight(1.0f)});
    ASSERT_EQ(1, m_Cull.m_VisibleLightCount);
    EXPECT_EQ(&s_Lights[3], m_Cull.m_VisibleLights[0].source);
    // The count of 1 limits the search to the baked light. -1 means that no light qualifies,
    // however bright it is.
    EXPECT_EQ(-1, FindBrightestDirectionalLight(s_Lights.data(), 1, true, ~0ull));
}

TEST(LightCulling, ActiveForCullingNeedsIntensityRangeAngleAndMask)
{
    // Apart from the first, each inactive row changes one value of a passing light. For a spot
    // light, 0.0009 is too small and an angle of 0.001 just passes. An area light needs neither
    // range nor angle, and the last row fails because masks 1 and 2 share no bit.
    const struct
    {
        int32_t type;
        float intensity, range, angle;
        uint32_t mask;
        bool active;
    } cases[] = {
        {CullingLight::kPoint, 1, 1, 30, 1, true},
        {CullingLight::kPoint, 0.0009f, 1, 30, 1, false},
        {CullingLight::kPoint, 1, 0.000000001f, 30, 1, false},
        {CullingLight::kSpot, 1, 0.0009f, 30, 1, false},
        {CullingLight::kSpot, 1, 1, 0.0009f, 1, false},
        {CullingLight::kSpot, 1, 1, 0.001f, 1, true},
        {CullingLight::kArea, 1, 0, 0, 1, true},
        {CullingLight::kPoint, 1, 1, 30, 2, false},
    };
    for (const auto& c : cases)
    {
        CullingLight light;
        light.type = c.type;
        light.intensity = c.intensity;
        light.range = c.range;
        light.spotAngle = c.angle;
        light.cullingMask = 1;
        EXPECT_EQ(c.active, IsLightActiveForCulling(light, c.mask)) << c.type << " " << c.intensity << " " << c.range;
    }
}

TEST(LightCulling, UnsupportedLightTypesAreReportedAndSkipped)
{
    // No fixture is used, so the job system is started and stopped by hand. The inner block
    // destroys the scene and the cull results before the workers stop.
    InitializeJobSystem();
    {
        CullingLight odd = PointLight(Vector3f(0, 0, 0), 1);
        odd.type = 7;
        // The unsupported light comes first, so the count of 1 below shows that the cull goes on
        // past it.
        s_Lights = {odd, PointLight(Vector3f(0, 0, 0), 1)};
        SetCullingLightsQuery(&FixtureLights);
        RendererScene scene(kMemRenderer);
        CullResults cull;
        cull.m_RendererScene = &scene;
        SetBoxPlanes(cull.m_CullingParameters);
        cull.m_Flags = CullResults::kCullLights;
        // Has to exist before the cull, so that it catches the message written during it.
        TestConsoleCapture log;
        CullScene(cull);
        CompleteJobFence(cull.m_LightsDoneFence);
        EXPECT_NE(std::string::npos, log.GetText().find("Unsupported light type"));
        EXPECT_EQ(1, cull.m_VisibleLightCount);
        SetCullingLightsQuery(nullptr);
    }
    StopJobSystemWorkers();
    ShutdownJobSystem();
}

TEST(LightCulling, VisibleRecordsTellNearFarAndShadows)
{
    LightCullingCamera camera;
    camera.position = Vector3f(0, 0, 0);
    camera.viewDirection = Vector3f(0, 0, 1);
    camera.nearPlane = 1.0f;
    camera.farPlane = 100.0f;
    camera.shadowDistance = 50.0f;
    CullingLight light = PointLight(Vector3f(0, 0, 2), 1);
    light.hasShadows = true;
    VisibleLight record;
    FillVisibleLight(record, light, GetLightBoundingSphere(light), camera);
    EXPECT_TRUE(record.reachesNear); // 1.001 >= 2 - 1.27
    EXPECT_FALSE(record.reachesFar);
    EXPECT_TRUE(record.castsShadows);
    // At z = 60 even the near side of the light's sphere is beyond the shadow distance of 50.
    // hasShadows is still true, so distance alone turns the shadows off.
    light.matrix.SetTranslate(Vector3f(0, 0, 60));
    FillVisibleLight(record, light, GetLightBoundingSphere(light), camera);
    EXPECT_FALSE(record.reachesNear);
    EXPECT_FALSE(record.castsShadows); // beyond the shadow distance
    EXPECT_FLOAT_EQ(1.0f, record.luminance);
}

// The edges are rounded, not the size, so that rectangles sharing an edge still meet. In the first
// row the right edge is 0.4 + 10.2 + 0.5 = 11.1, so 11, and the width is 11 - 0; the bottom edge
// is also 11, but y rounds to 1, so the height is 10.
TEST(RenderUtilities, RoundToPixelRect)
{
    const struct
    {
        Rectf in;
        RectInt out;
    } cases[] = {
        {{0.4f, 0.6f, 10.2f, 10.2f}, {0, 1, 11, 10}},
        {{-0.7f, -2.0f, 3.0f, 1.0f}, {-1, -2, 3, 2}},
        {{-5.0f, 0.0f, 2.0f, 2.0f}, {-5, 0, 5, 2}}, // x + width + 0.5 < 0 truncates to 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, RoundToPixelRect(c.in)) << c.in.x << " " << c.in.y;
}

TEST(RenderUtilities, ProjectAndUnprojectThroughAPerspectiveCamera)
{
    Matrix4x4f projection, worldToClip, clipToWorld;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    // The camera at the origin looks down -Z: camera-to-world and world-to-camera are identities.
    worldToClip = projection;
    Matrix4x4f::InvertGeneral(worldToClip, clipToWorld);
    const RectInt viewport = {0, 0, 200, 100};
    Vector3f screen;
    // A point on the view axis lands in the middle of the 200 × 100 viewport. The z result is the
    // distance along the view, 10, not a clip depth.
    ASSERT_TRUE(CameraProject(Vector3f(0, 0, -10), kMatrix4x4Identity, worldToClip, viewport, screen));
    EXPECT_FLOAT_EQ(100.0f, screen.x);
    EXPECT_FLOAT_EQ(50.0f, screen.y);
    EXPECT_FLOAT_EQ(10.0f, screen.z);
    // Starts at ones so that the zeros checked below prove the failing call wrote its output.
    Vector3f zero(1, 1, 1);
    // The point lies in the plane of the camera, where the perspective divide would be by zero, so
    // the projection reports failure.
    EXPECT_FALSE(CameraProject(Vector3f(3, 4, 0), kMatrix4x4Identity, worldToClip, viewport, zero));
    EXPECT_EQ(Vector3f(0, 0, 0), zero);

    Vector3f world;
    // The depth passed in is again a distance along the view, so projecting the result must return
    // the same three numbers.
    ASSERT_TRUE(CameraUnProject(Vector3f(150, 75, 10), kMatrix4x4Identity, clipToWorld, viewport, world));
    Vector3f back;
    ASSERT_TRUE(CameraProject(world, kMatrix4x4Identity, worldToClip, viewport, back));
    EXPECT_NEAR(150.0f, back.x, 1e-3f);
    EXPECT_NEAR(75.0f, back.y, 1e-3f);
    EXPECT_NEAR(10.0f, back.z, 1e-4f);
}

// Orthographic rays are parallel, so changing the distance moves only z. Pixel 150 of 200 gives x
// = 150 / 200 × 2 - 1 = 0.5 in both cases.
TEST(RenderUtilities, OrthographicUnprojectionMovesAlongTheView)
{
    Matrix4x4f ortho, clipToWorld;
    ortho.SetOrtho(-1, 1, -1, 1, 1, 5);
    Matrix4x4f::InvertGeneral(ortho, clipToWorld);
    const RectInt viewport = {0, 0, 200, 100};
    // Clip depth 0.95 lies 4.9 along the view: that distance gives the unprojected point itself.
    const struct
    {
        float distance;
        Vector3f world;
    } cases[] = {{4.9f, Vector3f(0.5f, 0, -4.9f)}, {2.0f, Vector3f(0.5f, 0, -2.0f)}};
    for (const auto& c : cases)
    {
        Vector3f world;
        ASSERT_TRUE(CameraUnProject(Vector3f(150, 50, c.distance), kMatrix4x4Identity, clipToWorld, viewport, world));
        EXPECT_NEAR(c.world.x, world.x, 1e-5f);
        EXPECT_NEAR(c.world.y, world.y, 1e-5f);
        EXPECT_NEAR(c.world.z, world.z, 1e-5f);
    }
}

// Plane 1 is the one that bounds x at 2, plane 4 the near plane and plane 5 the far plane. All of
// them face inwards.
TEST(RenderUtilities, ProjectionPlanesOfAnOrthographicBox)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 2, -1, 1, 1, 5);
    Plane planes[6];
    ExtractProjectionPlanes(ortho, planes);
    // Inside: x in [-2, 2], y in [-1, 1], -z in [1, 5].
    const Vector3f inside(1.9f, 0.9f, -4.9f), outside(2.1f, 0, -3);
    for (const Plane& plane : planes)
        EXPECT_GT(plane.GetDistanceToPoint(inside), 0.0f);
    EXPECT_LT(planes[1].GetDistanceToPoint(outside), 0.0f);
    // The planes must be normalised for their results to be real distances; the next check relies
    // on that, with the origin exactly 1 in front of the near plane.
    EXPECT_FLOAT_EQ(1.0f, Magnitude(planes[5].m_Normal));
    EXPECT_FLOAT_EQ(-1.0f, planes[4].GetDistanceToPoint(Vector3f(0, 0, 0)));
}

TEST(RenderUtilities, MatrixScopesRestoreTheDeviceAndItsFrustumPlanes)
{
    RecordingGfxDevice device;
    Matrix4x4f projection, view, world;
    projection.SetOrtho(-2, 2, -1, 1, 1, 5);
    view.SetTranslate(Vector3f(0, 0, -1));
    world.SetTranslate(Vector3f(3, 0, 0));
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    {
        // Saves the matrices now and puts them back when the block ends, whatever was loaded in
        // between.
        DeviceMVPMatricesState saved(device);
        LoadFullScreenOrthoMatrix(device, -1.0f, 1.0f);
        device.SetWorldMatrix(kMatrix4x4Identity);
        EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(kMatrix4x4Identity, device.GetViewMatrix(), 0.0f));
    }
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(projection, device.GetProjectionMatrix(), 0.0f));
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(view, device.GetViewMatrix(), 0.0f));
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(world, device.GetWorldMatrix(), 0.0f));
    // Projection × view: the view moves the world by -1 in z, so the far plane (view z = -5) is
    // world z = -4.
    const Plane& far = device.GetFrustumPlanes()[5];
    EXPECT_NEAR(0.0f, far.GetDistanceToPoint(Vector3f(0, 0, -4)), 1e-5f);
    EXPECT_TRUE(device.GetState().builtinsChanged);
    {
        // Inside this block only the projection is replaced: with false as the last argument the
        // view stays as it was.
        DeviceViewProjMatricesState saved(device);
        LoadPixelOrthoMatrix(Rectf(0, 0, 640, 480), device, false);
        EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(view, device.GetViewMatrix(), 0.0f));
    }
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(projection, device.GetProjectionMatrix(), 0.0f));
    SetViewportFromRect(device, Rectf(0.4f, 0.6f, 10.2f, 10.2f));
    EXPECT_EQ((RectInt{0, 1, 11, 10}), device.GetViewport());
}

// The walk computes the four weights of the point and, while the smallest is negative, crosses the
// face opposite that vertex. Both tetrahedra list vertices 0, 1 and 2, and the fourth neighbour
// entry of each names the other.
TEST(LightProbeLookup, TheWalkStartsInRangeAndFollowsTheSmallestWeight)
{
    // Two tetrahedra sharing the face (1, 2, 3): the second one's own vertex is at (1, 1, 1).
    const Vector3f positions[5] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}};
    LightProbeTetrahedron tetrahedra[2];
    tetrahedra[0] = {{0, 1, 2, 3}, {-1, -1, -1, 1}, Matrix3x3f()};
    // The matrix turns the offset from the fourth vertex into the first three weights; the fourth
    // is 1 minus their sum. That vertex is the origin here, so the weights are simply x, y and z.
    tetrahedra[0].matrix.SetIdentity();
    // Second: vertices (1,0,0), (0,1,0), (0,0,1) and (1,1,1) as the fourth; barycentrics from
    // p - (1,1,1) through the inverse of the edge matrix.
    tetrahedra[1] = {{0, 1, 2, 4}, {-1, -1, -1, 0}, Matrix3x3f()};
    const float inverse[9] = {0.5f, -0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, -0.5f, 0.5f};
    std::copy(inverse, inverse + 9, tetrahedra[1].matrix.m_Data);
    const LightProbeData data = {tetrahedra, 2, positions, 5, nullptr};
    // For (0.6, 0.6, 0.6) the first tetrahedron gives 0.6 three times and 1 - 1.8 = -0.8, so the
    // walk crosses to the second, whose weights are 0.2 three times and 0.4. In the last row the
    // second gives -0.35 for its fourth weight and the walk goes back.
    const struct
    {
        int32_t start;
        Vector3f position;
        int32_t found;
    } cases[] = {
        {-3, Vector3f(0.1f, 0.1f, 0.1f), 0}, // out of range: starts at 0
        {9, Vector3f(0.1f, 0.1f, 0.1f), 0},
        {0, Vector3f(0.6f, 0.6f, 0.6f), 1}, // walks across the shared face
        {1, Vector3f(0.1f, 0.1f, 0.1f), 0},
    };
    for (const auto& c : cases)
    {
        // Passed in as the starting guess and overwritten with the tetrahedron found.
        int32_t tetrahedron = c.start;
        float weights[4];
        FindLightProbeTetrahedron(data, c.position, tetrahedron, weights);
        EXPECT_EQ(c.found, tetrahedron) << c.start;
        EXPECT_NEAR(1.0f, weights[0] + weights[1] + weights[2] + weights[3], 1e-5f);
        for (float w : weights)
            EXPECT_GE(w, -1e-6f) << c.start;
    }
    // Outside the set the walk stops at a boundary face (no neighbour) instead of leaving the
    // tetrahedra.
    int32_t tetrahedron = 0;
    float weights[4];
    FindLightProbeTetrahedron(data, Vector3f(-1, -1, -1), tetrahedron, weights);
    EXPECT_EQ(0, tetrahedron);
    // The first three weights are -1 each, so the fourth is 1 + 3 = 4. At the boundary the weights
    // come back unclamped.
    EXPECT_FLOAT_EQ(4.0f, weights[3]);
}
}

// A cull asks for the shadow mask when one of its visible lights is mixed with a shadow mask: with
// its occlusion in the lightmaps' shadow masks (an occlusion mask channel) or in the light probes
// (a probe-occlusion index). Subtractive and realtime lights ask for none.
TEST_F(JobSystemTest, ACullAsksForTheShadowMaskOfItsShadowMaskMixedLights)
{
    // -1 stands for no channel or no probe index. The last two rows have both a valid channel and
    // a valid index, so only the mixed mode or the missing bake can explain that no mask is asked
    // for.
    const struct
    {
        const char* name;
        int32_t bakeType, mixedMode;
        bool baked;
        int32_t channel, probeIndex;
        bool lightmapMask, probeMask;
    } cases[] = {
        {"mixed, shadow mask channel", 1, 2, true, 0, -1, true, false},
        {"mixed, probe occlusion", 1, 2, true, -1, 1, false, true},
        {"mixed subtractive", 1, 1, true, 0, 1, false, false},
        {"not baked: realtime", 1, 2, false, 0, 1, false, false},
    };
    for (const auto& c : cases)
    {
        SharedLightData* light = VZ_NEW(SharedLightData, kMemDefault)(kMemDefault);
        LightBakingOutput& baking = light->m_BakingOutput;
        baking.lightmapBakeMode.lightmapBakeType = c.bakeType;
        baking.lightmapBakeMode.mixedLightingMode = c.mixedMode;
        baking.isBaked = c.baked;
        baking.occlusionMaskChannel = c.channel;
        baking.probeOcclusionLightIndex = c.probeIndex;
        {
            // New results for each case keep the masks of one light from showing up in the next.
            // The block also ends them before the test releases its reference to the light.
            CullResults cull;
            // No cull runs here: the record is added by hand, and GetSharedRenderData works out
            // the masks from the visible lights.
            cull.m_VisibleLights.emplace_back().light.sharedLight = light;
            const SharedRenderData& data = cull.GetSharedRenderData();
            EXPECT_EQ(c.lightmapMask, data.lightmapShadowMask) << c.name;
            EXPECT_EQ(c.probeMask, data.probeShadowMask) << c.name;
            EXPECT_EQ(c.lightmapMask || c.probeMask, data.UsesShadowMask()) << c.name;
        }
        light->Release();
    }
}
