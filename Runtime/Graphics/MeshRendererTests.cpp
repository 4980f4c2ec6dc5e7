// Mesh renderers: the cached mesh and its user list, local bounds from the mesh or from the
// renderer's sub-meshes of a combined mesh, world bounds from the transform job, and the nodes
// they add with the references their records hold.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/RendererTestSupport.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
class MeshRendererTest : public testing::Test
{
protected:
    void SetUp() override { m_Allocator.Initialize(m_Queue.GetPageAllocator()); }
    void TearDown() override
    {
        m_Objects.DestroyAll();
        for (InstanceID id : m_Meshes)
            if (Object* mesh = InstanceIDToObjectNoRead(id, true))
                DestroySingleObject(mesh);
    }
    MeshRenderer& NewRenderer(const Vector3f& position = Vector3f(0, 0, 0)) { return m_Objects.Add<MeshRenderer>("mesh", position); }
    // Vertices at (i, i % 2, 0); sub-mesh k is the triangle (2k, 2k + 1, 2k + 2).
    Mesh& NewMesh(int32_t subMeshes)
    {
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        m_Meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions;
        for (int32_t i = 0; i <= 2 * subMeshes; ++i)
            positions.push_back(Vector3f(float(i), float(i % 2), 0.0f));
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        mesh->SetSubMeshCount(subMeshes, false);
        for (uint32_t k = 0; k < uint32_t(subMeshes); ++k)
        {
            const uint32_t triangle[3] = {2 * k, 2 * k + 1, 2 * k + 2};
            EXPECT_TRUE(mesh->SetIndices(triangle, 3, int32_t(k), kPrimitiveTopologyTriangles, true, 0));
        }
        return *mesh;
    }
    static void SetStaticBatch(MeshRenderer& renderer, uint16_t first, uint16_t count)
    {
        renderer.GetRendererData().staticBatchFirstSubMesh = first;
        renderer.GetRendererData().staticBatchSubMeshCount = count;
        renderer.UpdateLocalAABB();
    }
    uint32_t Fill(MeshRenderer& renderer)
    {
        std::memset(static_cast<void*>(&m_Node), 0, sizeof(m_Node));
        const RenderNodeAddArgs args = {0, 0, &m_Allocator, nullptr};
        return renderer.FillRenderNode(m_Node, args);
    }

    renderer_test::RendererObjects m_Objects;
    std::vector<InstanceID> m_Meshes;
    RenderNodeQueue m_Queue{kMemRenderer};
    PageBumpAllocator m_Allocator;
    RenderNode m_Node;
};

void ExpectBounds(const AABB& expected, const AABB& actual)
{
    EXPECT_EQ(expected.m_Center, actual.m_Center);
    EXPECT_EQ(expected.m_Extent, actual.m_Extent);
}
}

// Without a mesh there is nothing to draw. With one, the node carries the mesh's internal ID, the
// mesh callbacks and a record holding one reference on the mesh data until its clean-up; the
// virtual path leaves the batching flags 0. Deleting the mesh empties the renderer again.
TEST_F(MeshRendererTest, ANodeHoldsTheMeshDataUntilCleanupAndARendererWithoutAMeshAddsNone)
{
    MeshRenderer& renderer = NewRenderer();
    EXPECT_EQ(BaseRenderer::kDropNode, Fill(renderer));
    EXPECT_EQ(BaseRenderer::kDropNode, renderer.AddAsRenderNode(m_Queue, {0, 0, &m_Allocator, nullptr}));

    Mesh& mesh = NewMesh(2);
    renderer.SetSharedMesh(mesh.GetInstanceID());
    ASSERT_EQ(&mesh, renderer.GetCachedMesh());
    SharedMeshData* data = mesh.AcquireSharedMeshData();
    const int32_t references = data->GetRefCount();
    ASSERT_EQ(0u, Fill(renderer));
    EXPECT_NE(0u, mesh.GetMeshID());
    EXPECT_EQ(mesh.GetMeshID(), m_Node.geometryBatchID);
    EXPECT_EQ(renderer.GetInstanceID(), m_Node.rendererInstanceID);
    EXPECT_EQ(0u, m_Node.batchingFlags);
    EXPECT_EQ(&DrawMeshRenderNode, m_Node.executeCallback);
    const MeshRenderNodeData* record = static_cast<const MeshRenderNodeData*>(m_Node.customData);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(data, record->meshData);
    EXPECT_EQ(nullptr, record->additionalData);
    EXPECT_EQ(references + 1, data->GetRefCount());
    m_Node.cleanupCallback(&m_Node, 0);
    ReleaseRenderNodeReferences(m_Node);
    EXPECT_EQ(references, data->GetRefCount());
    data->Release();

    DestroySingleObject(&mesh);
    EXPECT_EQ(nullptr, renderer.GetCachedMesh());
    ExpectBounds(AABB::zero, renderer.GetRendererData().localAABB);
    EXPECT_EQ(BaseRenderer::kDropNode, Fill(renderer));
}

// A statically batched renderer's local bounds are its sub-meshes' union (sub-meshes k cover x
// 2k .. 2k + 2); sub-meshes past the end of the mesh are left out. Replacing the mesh clears the
// static batch info.
TEST_F(MeshRendererTest, StaticBatchBoundsAreTheUnionOfTheRenderersSubMeshesUntilTheMeshIsReplaced)
{
    MeshRenderer& renderer = NewRenderer();
    Mesh& combined = NewMesh(4);
    renderer.SetSharedMesh(combined.GetInstanceID());
    ExpectBounds(combined.GetBounds(), renderer.GetRendererData().localAABB);
    EXPECT_EQ(kInstanceIDNone, renderer.GetStaticBatchMeshID());

    const struct
    {
        uint16_t first, count;
        AABB bounds;
    } cases[] = {
        {1, 3, AABB(Vector3f(5, 0.5f, 0), Vector3f(3, 0.5f, 0))},
        {2, 1, combined.GetSubMesh(2).localAABB},
        {2, 5, AABB(Vector3f(6, 0.5f, 0), Vector3f(2, 0.5f, 0))},
        {4, 2, AABB::zero},
    };
    for (const auto& c : cases)
    {
        SetStaticBatch(renderer, c.first, c.count);
        SCOPED_TRACE(testing::Message() << c.first << " + " << c.count);
        ExpectBounds(c.bounds, renderer.GetRendererData().localAABB);
    }
    EXPECT_EQ(combined.GetInstanceID(), renderer.GetStaticBatchMeshID());

    Mesh& single = NewMesh(1);
    renderer.SetSharedMesh(single.GetInstanceID());
    EXPECT_EQ(0, renderer.GetRendererData().staticBatchSubMeshCount);
    EXPECT_EQ(0, renderer.GetRendererData().staticBatchFirstSubMesh);
    ExpectBounds(single.GetBounds(), renderer.GetRendererData().localAABB);
    EXPECT_EQ(kInstanceIDNone, renderer.GetStaticBatchMeshID());
}

// The mesh's bounds messages reach the renderer, and the transform job moves them into the world.
TEST_F(MeshRendererTest, WorldBoundsFollowTheMeshBoundsAndTheTransform)
{
    MeshRenderer& renderer = NewRenderer(Vector3f(10, 0, 0));
    ASSERT_TRUE(renderer.IsInScene());
    Mesh& mesh = NewMesh(1);
    renderer.SetSharedMesh(mesh.GetInstanceID());
    AABB world = renderer.GetWorldAABB();
    EXPECT_EQ(Vector3f(11, 0.5f, 0), world.m_Center);
    EXPECT_EQ(Vector3f(11, 0.5f, 0), GetRendererScene().GetBounds()[renderer.GetSceneHandle()].m_Center);

    const Vector3f moved[3] = {Vector3f(0, 0, 0), Vector3f(0, 4, 0), Vector3f(2, 0, 0)};
    mesh.SetVertices(moved, 3);
    mesh.RecalculateBoundsAndNotify();
    ExpectBounds(mesh.GetBounds(), renderer.GetRendererData().localAABB);
    renderer.GetGameObject()->QueryTransform()->SetPosition(Vector3f(0, 0, 5));
    world = renderer.GetWorldAABB();
    EXPECT_EQ(Vector3f(1, 2, 5), world.m_Center);
    EXPECT_EQ(Vector3f(1, 2, 0), world.m_Extent);
}

// The queue's path over the scene: the preparers skip a renderer without a mesh and give a
// statically batched renderer batching flags 1, the others 3.
TEST_F(MeshRendererTest, PreparedNodesCarryBatchingFlagsByStaticBatchingAndSkipRenderersWithoutAMesh)
{
    InitializeJobSystem();
    Mesh& mesh = NewMesh(2);
    MeshRenderer& plain = NewRenderer();
    MeshRenderer& batched = NewRenderer();
    MeshRenderer& empty = NewRenderer();
    plain.SetSharedMesh(mesh.GetInstanceID());
    batched.SetSharedMesh(mesh.GetInstanceID());
    SetStaticBatch(batched, 1, 1);

    RendererScene& scene = GetRendererScene();
    RendererCullData lists[kFixedNodeListCount] = {};
    lists[kNodeListDynamic] = {scene.GetDynamicBounds(), scene.GetDynamicNodes(), scene.GetDynamicNodeCount()};
    CullResults cull;
    cull.m_CullingParameters.nodeLists = lists;
    cull.m_CullingParameters.nodeListCount = kFixedNodeListCount;
    cull.AllocateSceneOutput(lists, kFixedNodeListCount);
    IndexList& visible = cull.m_SceneCullOutput.visible[kNodeListDynamic];
    visible.size = 0;
    for (const MeshRenderer* renderer : {&plain, &batched, &empty})
        visible.indices[visible.size++] = renderer->GetSceneHandle() - scene.GetStaticNodeCount();
    RenderNodeQueue queue(kMemRenderer);
    EXPECT_TRUE(PrepareRenderNodes(cull, 0, queue));
    ASSERT_EQ(2, queue.GetCount());
    EXPECT_EQ(&plain, queue.GetNode(0).renderer);
    EXPECT_EQ(3u, queue.GetNode(0).batchingFlags);
    EXPECT_EQ(&batched, queue.GetNode(1).renderer);
    EXPECT_EQ(1u, queue.GetNode(1).batchingFlags);
    EXPECT_EQ(mesh.GetMeshID(), queue.GetNode(1).geometryBatchID);
    queue.Clear(false);
    StopJobSystemWorkers();
    ShutdownJobSystem();
}

// After start-up a statically batched renderer whose batch root is gone renders under the hidden
// identity transform; without that object the answer is null.
TEST_F(MeshRendererTest, AStaticallyBatchedRendererWithoutItsRootRendersUnderTheHiddenIdentityTransform)
{
    MeshRenderer& renderer = NewRenderer(Vector3f(3, 0, 0));
    renderer.SetSharedMesh(NewMesh(2).GetInstanceID());
    SetStaticBatch(renderer, 0, 1);
    GetTypeManager().CallPostInitializeClass();
    Transform* identity = Renderer::GetIdentityTransform();
    ASSERT_NE(nullptr, identity);
    GameObject& holder = *identity->GetGameObject();
    EXPECT_STREQ("InternalIdentityTransform", holder.GetName());
    EXPECT_EQ(125u, holder.GetHideFlags());
    EXPECT_EQ(identity, renderer.GetTransformForRendering());
    Matrix4x4f matrix;
    uint32_t transformType = 9;
    RendererUpdateUtility::CalculateRenderingMatrix(renderer, matrix, transformType);
    EXPECT_EQ(0, std::memcmp(&matrix, &kMatrix4x4Identity, sizeof(matrix)));

    DestroySingleObject(identity);
    DestroySingleObject(&holder);
    EXPECT_EQ(nullptr, Renderer::GetIdentityTransform());
    EXPECT_EQ(nullptr, renderer.GetTransformForRendering());
}
