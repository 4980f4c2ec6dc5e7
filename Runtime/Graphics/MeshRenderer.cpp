#include "Runtime/Graphics/MeshRenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/dynamic_array.h"

VZ_DEFINE_OBJECT_CLASS(MeshRenderer)
VZ_IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

namespace
{
// Mesh renderers in the scene: the room the transform job leaves for renderers it defers.
int32_t s_MeshRenderersInScene = 0;

const MeshFilterRendererInterface kFilterInterface = {
    [](GameObject& gameObject) -> Vuzad::Component* { return gameObject.QueryComponent<MeshRenderer>(); },
    [](Vuzad::Component& renderer) { return static_cast<MeshRenderer&>(renderer).GetSharedMeshID(); },
    [](Vuzad::Component& renderer, InstanceID mesh) { static_cast<MeshRenderer&>(renderer).SetSharedMesh(mesh); },
};

// Relinks node from the old mesh's user list to the new one's (at its head).
void RelinkUser(ListNode<Object>& node, Mesh* mesh)
{
    node.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(node);
}

// The transform job's data: the common part, then the renderers whose rendering transform (a
// static batch root) lives in another hierarchy, left to the finisher.
struct MeshRendererUpdateData
{
    RendererUpdateJobData common;
    std::atomic<int32_t> deferredCount{0};
    dynamic_array<MeshRenderer*> deferred{kMemTempJobAlloc};
};
}

struct MeshRendererJobs
{
    static RendererUpdateJobData* Allocate(RendererScene* scene, int32_t room)
    {
        MeshRendererUpdateData* data = VZ_NEW(MeshRendererUpdateData, kMemTempJobAlloc)();
        data->common.sceneBounds = scene != nullptr ? scene->GetBounds() : nullptr;
        data->common.kindData = data;
        data->deferred.resize_initialized(size_t(std::max(room, 1)), nullptr);
        return &data->common;
    }
    static RendererUpdateJobData* Prepare(RendererScene* scene) { return Allocate(scene, s_MeshRenderersInScene); }
    static RendererUpdateJobData* PrepareSingle(RendererScene* scene, Renderer&) { return Allocate(scene, 1); }

    static void UpdateRenderer(MeshRenderer& renderer, const RendererUpdateJobData& data)
    {
        Matrix4x4f matrix;
        uint32_t transformType;
        RendererUpdateUtility::CalculateRenderingMatrix(renderer, matrix, transformType);
        RendererUpdateUtility::StoreTransform(renderer, data, matrix, transformType);
        const AABB local = renderer.GetRendererData().localAABB;
        AABB world;
        TransformAABB(local, matrix, world);
        RendererUpdateUtility::StoreBounds(renderer, data, local, world);
    }

    static void UpdateTransforms(RendererUpdateJobData& data, const TransformAccess* accesses, const uint64_t*, int32_t count)
    {
        MeshRendererUpdateData& own = *static_cast<MeshRendererUpdateData*>(data.kindData);
        for (int32_t i = 0; i < count; ++i)
        {
            MeshRenderer* renderer = static_cast<MeshRenderer*>(RendererUpdateUtility::FindRendererOfType(accesses[i], kRendererMesh));
            if (renderer == nullptr)
                continue;
            if (renderer->GetRendererData().staticBatchSubMeshCount != 0)
            {
                // The identity transform that stands for a missing root needs no other hierarchy.
                const Transform* root = renderer->GetTransformForRendering();
                if (root != nullptr && root != Renderer::GetIdentityTransform() && root->HasHierarchy() &&
                    root->GetTransformAccessNoSync().hierarchy != accesses[i].hierarchy)
                {
                    const int32_t slot = own.deferredCount.fetch_add(1, std::memory_order_relaxed);
                    if (size_t(slot) < own.deferred.size())
                        own.deferred[size_t(slot)] = renderer;
                    continue;
                }
            }
            UpdateRenderer(*renderer, data);
        }
    }

    static void Finish(RendererUpdateJobData* data)
    {
        MeshRendererUpdateData* own = static_cast<MeshRendererUpdateData*>(data->kindData);
        const size_t deferred = std::min(size_t(own->deferredCount.load(std::memory_order_acquire)), own->deferred.size());
        for (size_t i = 0; i < deferred; ++i)
        {
            MeshRenderer& renderer = *own->deferred[i];
            // Waits for the root's hierarchy's pending jobs.
            if (Transform* root = renderer.GetTransformForRendering())
                root->GetTransformAccess();
            UpdateRenderer(renderer, *data);
        }
        VZ_DELETE(own, kMemTempJobAlloc);
    }

    // Consecutive mesh nodes from the read position: disabled ones and those without a mesh are
    // skipped; on a job, a node with mesh uploads pending or materials not ready goes to the main
    // thread, which performs the uploads.
    static void Prepare(RenderNodeQueuePrepareThreadContext& job, bool onJob)
    {
        RenderNodeQueuePrepareContext& context = *job.context;
        while (job.readPosition < job.readEnd)
        {
            const SceneNode& node = job.CurrentNode();
            if (node.renderer == nullptr || node.renderer->GetRendererType() != kRendererMesh)
                return;
            MeshRenderer& renderer = *static_cast<MeshRenderer*>(AsRendererComponent(node.renderer));
            Mesh* mesh = renderer.m_CachedMesh;
            if (node.IsDisabled() || mesh == nullptr)
            {
                ++job.readPosition;
                continue;
            }
            const RendererData& data = renderer.GetRendererData();
            Mesh* additional = data.staticBatchSubMeshCount == 0 ? renderer.m_CachedAdditionalVertexStreams : nullptr;
            if (onJob && (HasPendingMeshUpload(*mesh) || (additional != nullptr && HasPendingMeshUpload(*additional)) ||
                          !BaseRenderer::AreMaterialsReady(renderer)))
            {
                RenderNodeQueuePrepareContext::DeferToMainThread(job);
                continue;
            }
            PerformPendingMeshUpload(*mesh);
            if (additional != nullptr)
                PerformPendingMeshUpload(*additional);
            ++job.readPosition;
            const RenderNodeAddArgs args = {
                context.GetLODFade(node), uint32_t(job.writePosition), &job.allocator, (context.flags & 2) != 0 ? &context.lightProbes : nullptr};
            RenderNode& out = job.nodes[job.writePosition];
            renderer.FlattenRendererNode(out, args);
            out.lodMask = node.lodMask;
            renderer.FillMeshNode(out, job.allocator, additional);
            out.batchingFlags = (renderer.m_ReservedBatchFlag ? 0u : 1u) + (data.staticBatchSubMeshCount == 0 ? 2u : 0u);
            ++job.writePosition;
        }
    }
    static void PrepareOnMainThread(RenderNodeQueuePrepareThreadContext& job) { Prepare(job, false); }
    static void PrepareOnJob(RenderNodeQueuePrepareThreadContext& job) { Prepare(job, true); }

    static void OnMeshChanged(Object* receiver, int32_t, MessageData&) { static_cast<MeshRenderer*>(receiver)->UpdateLocalAABB(); }
    static void OnMeshDeleted(Object* receiver, int32_t, MessageData&)
    {
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(receiver);
        renderer.m_CachedMesh = nullptr;
        renderer.m_CachedAdditionalVertexStreams = nullptr;
        renderer.UpdateLocalAABB();
    }
};

void DrawMeshRenderNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex)
{
    GfxDevice* device = GetGfxDevice();
    const RenderNode& node = nodes[nodeIndex];
    const MeshRenderNodeData* data = static_cast<const MeshRenderNodeData*>(node.customData);
    MeshDrawSetup setup;
    if (device == nullptr || data == nullptr || PrepareMeshForDraw(*data, *device, subsetIndex, channelMask, setup) == 0)
        return;
    ApplyRenderNodeCustomProps(*device, node, subsetIndex);
    DrawPreparedMesh(*device, setup);
}

void CleanupMeshRenderNode(RenderNode* nodes, uint32_t nodeIndex)
{
    MeshRenderNodeData* data = static_cast<MeshRenderNodeData*>(nodes[nodeIndex].customData);
    if (data == nullptr)
        return;
    if (data->meshData != nullptr)
        data->meshData->Release();
    if (data->additionalData != nullptr)
        data->additionalData->Release();
    data->meshData = nullptr;
    data->additionalData = nullptr;
}

MeshRenderer::MeshRenderer(MemLabelId label)
    : Renderer(kRendererMesh, label)
    , m_MeshUserNode(this)
    , m_AdditionalStreamsUserNode(this)
{
}

MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<MeshRenderer>(row, false);
    registration.initializeClass = &MeshRenderer::InitializeClass;
    registration.cleanupClass = &MeshRenderer::CleanupClass;
    RegisterClassType(registration);
}

void MeshRenderer::InitializeClass()
{
    MessageHandler& messages = GetMessageHandler();
    messages.RegisterMessageCallback(GetClassTypeStatic(), kDidModifyMesh, &MeshRendererJobs::OnMeshChanged, kDidModifyMesh.parameterType);
    messages.RegisterMessageCallback(
        GetClassTypeStatic(), kDidModifyMeshBounds, &MeshRendererJobs::OnMeshChanged, kDidModifyMeshBounds.parameterType);
    messages.RegisterMessageCallback(
        GetClassTypeStatic(), kDidModifyMeshDelete, &MeshRendererJobs::OnMeshDeleted, kDidModifyMeshDelete.parameterType);
    RegisterRenderNodeCallbacks(kRendererMesh, &MeshRendererJobs::PrepareOnMainThread, &MeshRendererJobs::PrepareOnJob, nullptr, nullptr, nullptr);
    GetRendererUpdateManager().RegisterDispatchUpdate(kRendererMesh,
                                                      0,
                                                      &MeshRendererJobs::UpdateTransforms,
                                                      &MeshRendererJobs::Prepare,
                                                      &MeshRendererJobs::PrepareSingle,
                                                      &MeshRendererJobs::Finish);
    SetMeshFilterRendererInterface(&kFilterInterface);
}

void MeshRenderer::CleanupClass()
{
    SetMeshFilterRendererInterface(nullptr);
}

template<typename TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 1);
}

void MeshRenderer::Teardown()
{
    m_MeshUserNode.RemoveFromList();
    m_AdditionalStreamsUserNode.RemoveFromList();
    Super::Teardown();
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::OnAddedToScene()
{
    Super::OnAddedToScene();
    ++s_MeshRenderersInScene;
}

void MeshRenderer::OnRemovedFromScene()
{
    Super::OnRemovedFromScene();
    --s_MeshRenderersInScene;
}

InstanceID MeshRenderer::GetStaticBatchMeshID() const
{
    return m_RendererData.staticBatchSubMeshCount != 0 && m_CachedMesh != nullptr ? m_CachedMesh->GetInstanceID() : kInstanceIDNone;
}

void MeshRenderer::SetSharedMesh(InstanceID mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Get();
    if (mesh != m_CachedMesh)
    {
        if (m_CachedMesh != nullptr)
            ClearStaticBatchInfo();
        m_CachedMesh = mesh;
        RelinkUser(m_MeshUserNode, mesh);
    }
    Mesh* streams = m_AdditionalVertexStreams.Get();
    if (streams != m_CachedAdditionalVertexStreams)
    {
        m_CachedAdditionalVertexStreams = streams;
        RelinkUser(m_AdditionalStreamsUserNode, streams);
    }
    UpdateLocalAABB();
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB bounds = AABB::zero;
    if (m_CachedMesh != nullptr)
    {
        const uint32_t first = m_RendererData.staticBatchFirstSubMesh;
        const uint32_t end = std::min(first + m_RendererData.staticBatchSubMeshCount, uint32_t(m_CachedMesh->GetSubMeshCount()));
        if (m_RendererData.staticBatchSubMeshCount == 0)
            bounds = m_CachedMesh->GetBounds();
        else if (first < end)
        {
            const float inf = INFINITY;
            Vector3f low(inf, inf, inf), high(-inf, -inf, -inf);
            for (uint32_t i = first; i < end; ++i)
            {
                const AABB& box = m_CachedMesh->GetSubMesh(int32_t(i)).localAABB;
                const Vector3f a = box.GetMin(), b = box.GetMax();
                low = Vector3f(std::fmin(low.x, a.x), std::fmin(low.y, a.y), std::fmin(low.z, a.z));
                high = Vector3f(std::fmax(high.x, b.x), std::fmax(high.y, b.y), std::fmax(high.z, b.z));
            }
            bounds.m_Center = (low + high) * 0.5f;
            bounds.m_Extent = (high - low) * 0.5f;
        }
    }
    m_RendererData.localAABB = bounds;
    MarkTransformDirty();
}

uint32_t MeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args)
{
    return m_CachedMesh == nullptr ? kDropNode : FillRenderNode(queue.GetNode(int32_t(args.nodeIndex)), args);
}

uint32_t MeshRenderer::FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args)
{
    if (m_CachedMesh == nullptr)
        return kDropNode;
    PerformPendingMeshUpload(*m_CachedMesh);
    FlattenRendererNode(node, args);
    FillMeshNode(node, *args.allocator, m_CachedAdditionalVertexStreams);
    return args.nodeIndex;
}

void MeshRenderer::FillMeshNode(RenderNode& node, PageBumpAllocator& allocator, Mesh* additional)
{
    node.geometryBatchID = m_CachedMesh->GetMeshID();
    MeshRenderNodeData* record = static_cast<MeshRenderNodeData*>(allocator.Allocate(sizeof(MeshRenderNodeData)));
    FillMeshRenderNodeData(*m_CachedMesh, additional, *record);
    node.customData = record;
    node.executeCallback = &DrawMeshRenderNode;
    node.batchedExecuteCallback = &RenderMeshNodesBatched;
    node.cleanupCallback = &CleanupMeshRenderNode;
}
