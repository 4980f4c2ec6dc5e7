// Batch renderer groups: their cull hands each group's callback its batches' shares of the visible
// list, no group gives no cull at all, and a batch the callback finds without visible instances
// gives no render node. Projector projections.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Camera/BatchRendererGroup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingTestSupport.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
struct CullCall
{
    // Tests compare this pointer with their own group by address, so an entry is only meaningful
    // while that group is alive.
    BatchRendererGroup* group;
    // A copy of the context's records, since the context belongs to the cull result and its counts
    // change once the callback fills them in.
    std::vector<BatchVisibility> records;
    int32_t planeCount;
    float firstPlaneDistance;
    int32_t visibleCapacity;
    Vector3f cameraPosition;
};
// Shared by the callback and the tests because a plain function pointer can't carry state of its
// own; SetUp empties it before each test.
std::vector<CullCall> s_Calls;

// Batch 0 sees nothing; every later batch sees its instances in reverse order.
JobFence CullAllButTheFirstBatch(BatchRendererGroup& group, BatchGroupCullContext& context, const BatchCullingLODParameters& lod)
{
    // The call is recorded before the loop below writes visibleCount, so the tests can still see
    // the -1 that the records arrive with. The first plane's distance is read only when there is a
    // plane, because the render node test culls with none.
    s_Calls.push_back({&group,
                       std::vector<BatchVisibility>(context.batchVisibility, context.batchVisibility + context.batchVisibilityCount),
                       context.cullingPlanesCount,
                       context.cullingPlanesCount > 0 ? context.cullingPlanes[0].m_Distance : 0.0f,
                       context.visibleIndicesCount,
                       lod.cameraPosition});
    for (int32_t b = 0; b < context.batchVisibilityCount; ++b)
    {
        BatchVisibility& record = context.batchVisibility[b];
        record.visibleCount = b == 0 ? 0 : record.instancesCount;
        // Indices count from the start of the batch, while their place in the list is moved by
        // offset. For the second batch (offset 3, two instances) entry 3 gets index 1 and entry 4
        // gets index 0.
        for (int32_t i = 0; i < record.visibleCount; ++i)
            context.visibleIndices[record.offset + i] = record.instancesCount - 1 - i;
    }
    // No job was scheduled, so an empty fence is handed back and there is nothing to wait for.
    return JobFence();
}

// Gives every test a running job system, the render node functions of the batch renderers and a
// mesh of one triangle. The groups are locals of the test bodies, so they are gone before TearDown
// destroys the mesh their renderers point to.
class BatchRendererGroupTest : public culling_test::JobSystemTest
{
protected:
    void SetUp() override
    {
        culling_test::JobSystemTest::SetUp();
        s_Calls.clear();
        RegisterInstancedMeshRenderNodes();
        m_Mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        m_Mesh->SetVertices(positions, 3);
        const uint32_t triangle[3] = {0, 1, 2};
        EXPECT_TRUE(m_Mesh->SetIndices(triangle, 3, 0, kPrimitiveTopologyTriangles, true, 0));
    }
    void TearDown() override
    {
        DestroySingleObject(m_Mesh);
        culling_test::JobSystemTest::TearDown();
    }
    AABB Box(float x) const { return AABB(Vector3f(x, 0, 0), Vector3f(1, 1, 1)); }

    Mesh* m_Mesh = nullptr;
};
}

TEST_F(BatchRendererGroupTest, EachGroupsCallbackGetsItsBatchesSharesAndNoGroupGivesNoCull)
{
    // Both planes are the same; only their count and the first one's distance are checked in the
    // callback.
    Plane planes[2];
    planes[0].m_Normal = Vector3f(0, 0, 1);
    planes[0].m_Distance = 4.0f;
    planes[1] = planes[0];
    BatchCullingLODParameters lod;
    lod.cameraPosition = Vector3f(1, 2, 3);
    // No group is registered yet, so this must come before the first BatchRendererGroup below.
    EXPECT_EQ(nullptr, CullBatchRendererGroups(2, planes, lod));

    BatchRendererGroup group(&CullAllButTheFirstBatch);
    EXPECT_EQ(0, group.AddBatch(*m_Mesh, 0, kInstanceIDNone, 0, Box(0), 3));
    EXPECT_EQ(1, group.AddBatch(*m_Mesh, 0, kInstanceIDNone, 0, Box(5), 2));
    // Registered after the other group, so its context is the second one in the result.
    BatchRendererGroup empty(&CullAllButTheFirstBatch);
    EXPECT_EQ(2, BatchRendererGroupCount());
    BatchGroupCullResult* result = CullBatchRendererGroups(2, planes, lod);
    ASSERT_NE(nullptr, result);
    ASSERT_EQ(2, result->GetCount());
    // The empty group's callback is not called.
    ASSERT_EQ(1u, s_Calls.size());
    EXPECT_EQ(&group, s_Calls[0].group);
    ASSERT_EQ(2u, s_Calls[0].records.size());
    // The shares lie one after the other in batch order: the first batch takes entries 0 to 2, so
    // the second starts at 3.
    EXPECT_EQ(0, s_Calls[0].records[0].offset);
    EXPECT_EQ(3, s_Calls[0].records[0].instancesCount);
    EXPECT_EQ(-1, s_Calls[0].records[0].visibleCount);
    EXPECT_EQ(3, s_Calls[0].records[1].offset);
    EXPECT_EQ(2, s_Calls[0].records[1].instancesCount);
    EXPECT_EQ(2, s_Calls[0].planeCount);
    EXPECT_EQ(4.0f, s_Calls[0].firstPlaneDistance);
    // Room for every instance of the group: 3 + 2.
    EXPECT_EQ(5, s_Calls[0].visibleCapacity);
    EXPECT_EQ(3.0f, s_Calls[0].cameraPosition.z);
    // A group without batches still gets a context, so the indices of contexts and groups keep
    // matching.
    EXPECT_EQ(0, result->GetContext(1).batchVisibilityCount);
    // The fences are completed before the result is given up, as a caller whose callbacks do
    // schedule jobs would have to do.
    WaitBatchRendererGroupCulling(*result);
    result->Release();
}

// Both batches pass the bounds cull; the first has no visible instance and makes no node, the
// second one node that draws its two instances (in the callback's order), instanced or alone.
TEST_F(BatchRendererGroupTest, ABatchWithoutVisibleInstancesGivesNoRenderNode)
{
    BatchRendererGroup group(&CullAllButTheFirstBatch);
    group.AddBatch(*m_Mesh, 0, kInstanceIDNone, 0, Box(0), 3);
    group.AddBatch(*m_Mesh, 0, kInstanceIDNone, 0, Box(5), 2);
    CullResults cull;
    // The fixed lists stay empty and the group's batches take the first place after them, so any
    // node in the queue must come from the group.
    cull.m_NodeSources.resize_initialized(kFixedNodeListCount + 1, RendererCullData());
    cull.m_NodeSources[kFixedNodeListCount] = group.GetCullData();
    cull.m_CullingParameters.nodeLists = cull.m_NodeSources.data();
    cull.m_CullingParameters.nodeListCount = kFixedNodeListCount + 1;
    cull.AllocateSceneOutput(cull.m_NodeSources.data(), kFixedNodeListCount + 1);
    // The visible list is written by hand in place of a scene cull: both batches count as inside
    // the view, which leaves the callback's counts as the only reason to drop one.
    IndexList& visible = cull.m_SceneCullOutput.visible[kFixedNodeListCount];
    visible.indices[0] = 0;
    visible.indices[1] = 1;
    visible.size = 2;
    cull.m_BatchGroupCullResult = CullBatchRendererGroups(0, nullptr, BatchCullingLODParameters());

    RenderNodeQueue queue(kMemRenderer);
    EXPECT_TRUE(PrepareRenderNodes(cull, 0, queue));
    ASSERT_EQ(1, queue.GetCount());
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(&group.GetBatchRenderer(1), node.renderer);
    EXPECT_EQ(10u, node.batchingFlags);
    EXPECT_NE(nullptr, node.executeCallback);
    EXPECT_NE(nullptr, node.batchedExecuteCallback);
    EXPECT_EQ(nullptr, node.executeCallback2);
    // The second batch's box is centred on x = 5, the first one's on 0.
    EXPECT_EQ(5.0f, node.worldAABB.GetCenter().x);
    // Emptied so that the zero count at the end comes from the second prepare alone.
    queue.Clear(false);

    // Without a cull of the groups the type makes no node at all.
    cull.m_BatchGroupCullResult->Release();
    // The pointer goes together with the reference, so that the next prepare finds no cull instead
    // of one already given up.
    cull.m_BatchGroupCullResult = nullptr;
    EXPECT_FALSE(PrepareRenderNodes(cull, 0, queue));
    EXPECT_EQ(0, queue.GetCount());
}

TEST(ProjectorTest, ProjectionsFollowTheSizeAspectAndFieldOfView)
{
    Projector perspective;
    perspective.SetFieldOfView(90.0f);
    perspective.SetAspectRatio(2.0f);
    perspective.SetNearClipPlane(1.0f);
    perspective.SetFarClipPlane(3.0f);
    const Matrix4x4f p = CalculateProjectorProjection(perspective);
    // Half of 90 degrees has a cotangent of 1, which is the y scale; the aspect of 2 halves it for
    // x. With near 1 and far 3 the depth terms are -(3 + 1) / (3 - 1) = -2 and -2 * 3 * 1 / (3 -
    // 1) = -3.
    EXPECT_NEAR(0.5f, p.Get(0, 0), 1e-6f);
    EXPECT_NEAR(1.0f, p.Get(1, 1), 1e-6f);
    EXPECT_NEAR(-2.0f, p.Get(2, 2), 1e-6f);
    EXPECT_NEAR(-3.0f, p.Get(2, 3), 1e-6f);
    EXPECT_EQ(-1.0f, p.Get(3, 2));
    EXPECT_EQ(0.0f, p.Get(3, 3));

    Projector orthographic;
    orthographic.SetOrthographic(true);
    orthographic.SetOrthographicSize(2.0f);
    orthographic.SetAspectRatio(2.0f);
    orthographic.SetNearClipPlane(1.0f);
    orthographic.SetFarClipPlane(5.0f);
    const Matrix4x4f o = CalculateProjectorProjection(orthographic);
    // x over -4 .. 4, y over -2 .. 2, depth 1 .. 5.
    EXPECT_NEAR(0.25f, o.Get(0, 0), 1e-6f);
    // The scales are 2 over each extent: 2 / 8, 2 / 4 and, with the sign turned, 2 / 4 for depth.
    // The depth offset is -(5 + 1) / (5 - 1) = -1.5.
    EXPECT_NEAR(0.5f, o.Get(1, 1), 1e-6f);
    EXPECT_NEAR(-0.5f, o.Get(2, 2), 1e-6f);
    EXPECT_NEAR(-1.5f, o.Get(2, 3), 1e-6f);
    EXPECT_EQ(1.0f, o.Get(3, 3));

    // The projected texture coordinates of a point straight ahead at mid depth are the centre.
    ProjectorFrustum frustum;
    CalculateProjectorMatrices(perspective, nullptr, frustum);
    const Vector3f ahead(0, 0, 2);
    // The point has x = y = 0, so only the matrix's last two columns contribute. Dividing by w
    // gives 0.5 where clip space would have 0, because texture coordinates run from 0 to 1.
    const float w = frustum.projection.Get(3, 2) * ahead.z + frustum.projection.Get(3, 3);
    EXPECT_NEAR(0.5f, (frustum.projection.Get(0, 2) * ahead.z + frustum.projection.Get(0, 3)) / w, 1e-6f);
    EXPECT_NEAR(0.5f, (frustum.projection.Get(1, 2) * ahead.z + frustum.projection.Get(1, 3)) / w, 1e-6f);
}
