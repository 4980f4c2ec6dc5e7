/*
 * Appends one extra node per projector behind the ordinary nodes of a render queue, and draws such
 * a node by drawing the nodes it hits again with the projector's material. Adding computes the
 * projector's matrices, culls the ordinary nodes against its frustum and stores the hits as queue
 * indices, so the queue must keep its order until the projectors are drawn. Drawing walks the
 * extra nodes by their key in ascending ranges and calls each target's own execute callback. Node
 * data lives in the page allocator and is destroyed through the node's clean-up callback.
 */
#include "Runtime/Camera/Projector.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// The node's data: the frustum record and the queue indices of the nodes it projects on. It sits
// in the queue's pages; the node's clean-up runs its destructor.
struct ProjectorNodeData
{
    ProjectorFrustum frustum;
    dynamic_array<int32_t> targets{kMemTempJobAlloc};
};

// Mirrors z: the projection matrices look down the negative z axis, while the projector's local
// space has its forward direction along positive z.
const Matrix4x4f& Flip()
{
    static const Matrix4x4f flip = Matrix4x4f().SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    return flip;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out = a;
    out.MultiplyInPlace(b);
    return out;
}

void ReleaseProjectorNode(RenderNode* nodes, uint32_t index)
{
    ProjectorNodeData* data = static_cast<ProjectorNodeData*>(nodes[index].customData);
    // Only the destructor runs, which releases the target list; the record's own memory belongs to
    // the allocator's pages. Clearing the pointer afterwards makes a second clean-up do nothing.
    if (data != nullptr)
        data->~ProjectorNodeData();
    nodes[index].customData = nullptr;
}

void DrawProjectorNodeWithGlobalContext(const RenderNode* nodes, uint32_t index, uint32_t, int32_t)
{
    DrawProjectorNode(nodes, index, GetGlobalPassContext());
}

// A slot without shared data, shader or shader implementation counts as accepting projectors.
bool IgnoresProjectors(const RenderNodeMaterial& slot)
{
    const Shader* shader = slot.sharedData != nullptr ? slot.sharedData->shader : nullptr;
    const ShaderImpl* impl = shader != nullptr ? shader->GetShaderImpl() : nullptr;
    return impl != nullptr && impl->ignoreProjector;
}
}

Matrix4x4f CalculateProjectorProjection(const Projector& projector)
{
    const float n = projector.GetNearClipPlane(), f = projector.GetFarClipPlane(), a = projector.GetAspectRatio();
    Matrix4x4f m;
    if (projector.GetOrthographic())
    {
        const float s = projector.GetOrthographicSize();
        m.SetOrtho(-s * a, s * a, -s, s, n, f);
        return m;
    }
    const float half = projector.GetFieldOfView() * 0.5f * float(M_PI) / 180.0f;
    // The cotangent of half the vertical angle: a field of view of 60 degrees gives about 1.732,
    // which is divided by the aspect ratio for x.
    const float c = std::cos(half) / std::sin(half);
    std::memset(m.m_Data, 0, sizeof(m.m_Data));
    m.Get(0, 0) = c / a;
    m.Get(1, 1) = c;
    // Maps near to -1 and far to 1 after the division by w. With n = 1 and f = 3 the two terms are
    // -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1. Near and far must differ.
    m.Get(2, 2) = (n + f) / (n - f);
    m.Get(2, 3) = 2.0f * n * f / (n - f);
    m.Get(3, 2) = -1.0f;
    m.Get(3, 3) = 0.0f;
    return m;
}

void CalculateProjectorMatrices(const Projector& projector, Material* material, ProjectorFrustum& out)
{
    const float n = projector.GetNearClipPlane(), f = projector.GetFarClipPlane();
    const Matrix4x4f flipped = Multiply(Flip(), projector.GetWorldToLocal());
    Matrix4x4f bias = kMatrix4x4Identity;
    // Turns clip-space x and y from -1..1 into texture coordinates 0..1. The 0.5 offset sits in
    // the w column, so it is still right after the perspective division: x = -w becomes 0 and x =
    // w becomes w.
    bias.Get(0, 0) = bias.Get(1, 1) = 0.5f;
    bias.Get(0, 3) = bias.Get(1, 3) = 0.5f;
    out.projectionFlip = Multiply(CalculateProjectorProjection(projector), Flip());
    out.projection = Multiply(bias, Multiply(out.projectionFlip, projector.GetWorldToLocal()));
    Matrix4x4f distance = kMatrix4x4Identity;
    distance.Get(2, 2) = 1.0f / f;
    out.distance = Multiply(distance, flipped);
    Matrix4x4f clip = kMatrix4x4Identity;
    clip.Get(2, 2) = 1.0f / (f - n);
    clip.Get(2, 3) = -n / (f - n);
    out.clip = Multiply(clip, flipped);
    out.material = material;
}

// Returns the number of nodes written, 0 or 1. The slot at writeIndex must already be reserved
// through the queue's extra count.
int32_t AddProjectorNode(uint32_t key, int32_t writeIndex, const Projector& projector, RenderNodeQueue& queue, PageBumpAllocator& allocator)
{
    Material* material = PPtr<Material>(projector.GetMaterial()).Get();
    if (material == nullptr)
        return 0;
    ProjectorFrustum frustum;
    CalculateProjectorMatrices(projector, material, frustum);
    Plane planes[6];
    // The planes are in world space because the matrix includes the world-to-local step; that lets
    // them be tested directly against the nodes' world bounds.
    ExtractProjectionPlanes(Multiply(frustum.projectionFlip, projector.GetWorldToLocal()), planes);
    dynamic_array<int32_t> targets(kMemTempJobAlloc);
    // GetCount leaves out the extra nodes, so a projector never projects on another projector's
    // node.
    for (int32_t i = 0; i < queue.GetCount(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // A set bit excludes that layer: layer 5 tests bit 0x20.
        if ((projector.GetIgnoreLayers() & (1u << (node.layer & 31))) != 0)
            continue;
        if (IntersectAABBFrustum(node.worldAABB, planes))
            targets.push_back(i);
    }
    if (targets.empty())
        return 0;
    // Memory is taken only once a target is known, so a projector that hits nothing uses no page
    // space.
    void* memory = allocator.Allocate(sizeof(ProjectorNodeData));
    if (memory == nullptr)
        return 0;
    ProjectorNodeData* data = new (memory) ProjectorNodeData();
    data->frustum = frustum;
    data->targets.swap(targets);
    RenderNode& node = queue.GetNode(writeIndex);
    // The slot may hold anything before this, so all fields not set below are made zero.
    std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    node.reserved0 = kRenderNodeKindProjector;
    // For a projector node this field holds its sort key, not an object layer;
    // DrawProjectorNodesUpTo reads it back as the queue number.
    node.layer = key;
    node.customData = data;
    node.executeCallback = &DrawProjectorNodeWithGlobalContext;
    node.cleanupCallback = &ReleaseProjectorNode;
    return 1;
}

void AddProjectorNodes(RenderNodeQueue& queue, PageBumpAllocator& allocator)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr || manager->GetProjectors().empty())
    {
        queue.SetExtraCount(0);
        return;
    }
    const RenderManager::ProjectorMap& projectors = manager->GetProjectors();
    // Reserves a slot for every projector before any is written; the count is cut to the nodes
    // really added at the end.
    queue.SetExtraCount(int32_t(projectors.size()));
    int32_t appended = 0;
    for (const auto& [key, projector] : projectors)
        appended += AddProjectorNode(key, queue.GetCount() + appended, *projector, queue, allocator);
    queue.SetExtraCount(appended);
}

void DrawProjectorNode(const RenderNode* nodes, uint32_t index, ShaderPassContext& context)
{
    const ProjectorNodeData* data = static_cast<const ProjectorNodeData*>(nodes[index].customData);
    if (data == nullptr || data->frustum.material == nullptr)
        return;
    static const FastPropertyName kProjector("vuzad_Projector"), kDistance("vuzad_ProjectorDistance"), kClip("vuzad_ProjectorClip");
    GfxDevice& device = *GetGfxDevice();
    DeviceViewProjMatricesState saved(device);
    Material& material = *data->frustum.material;
    for (const int32_t target : data->targets)
    {
        const RenderNode& node = nodes[target];
        // Each matrix is combined with the target's world matrix, so it takes the target's
        // object-space positions directly. They differ per target and must be in the context
        // before SetPass is called.
        context.properties.SetMatrix(kProjector.index, Multiply(data->frustum.projection, node.worldMatrix), 0);
        context.properties.SetMatrix(kDistance.index, Multiply(data->frustum.distance, node.worldMatrix), 0);
        context.properties.SetMatrix(kClip.index, Multiply(data->frustum.clip, node.worldMatrix), 0);
        device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        for (int32_t pass = 0; pass < material.GetPassCount(); ++pass)
        {
            const int32_t channels = material.SetPass(pass, context, -1, 0);
            // A negative result from SetPass means that this pass is not drawn.
            if (channels < 0 || node.executeCallback == nullptr)
                continue;
            for (int32_t slot = 0; slot < node.materialCount; ++slot)
            {
                if (node.materials != nullptr && IgnoresProjectors(node.materials[slot]))
                    continue;
                int32_t subset = slot;
                // Material slots beyond the batch's submeshes draw the last one again: with 2
                // submeshes starting at 10, slots 0 to 3 draw 10, 11, 11 and 11. A count of 0
                // leaves the slot number as it is.
                if (node.staticBatchSubMeshCount != 0 && subset > node.staticBatchSubMeshCount - 1)
                    subset = node.staticBatchSubMeshCount - 1;
                node.executeCallback(nodes, uint32_t(target), uint32_t(channels), node.staticBatchFirstSubMesh + subset);
            }
        }
    }
}

// Returns the index of the first node not yet passed, to be handed in as first for the next,
// higher range. With keys 2000, 2450 and 3000 at indices 100 to 102, a maximum of 2500 draws two
// nodes and returns 102.
int32_t DrawProjectorNodesUpTo(const RenderNodeQueue& queue, int32_t first, int32_t minQueue, int32_t maxQueue, ShaderPassContext& context)
{
    const int32_t end = queue.GetCount() + queue.GetExtraCount();
    // A first call may pass 0; the ordinary nodes are skipped here.
    int32_t index = std::max(first, queue.GetCount());
    for (; index < end; ++index)
    {
        const RenderNode& node = queue.GetNode(index);
        const int32_t nodeQueue = int32_t(node.layer);
        // Stopping at the first larger key relies on the nodes lying in ascending key order.
        if (nodeQueue > maxQueue)
            break;
        if (nodeQueue >= minQueue)
            DrawProjectorNode(queue.GetNodes(), uint32_t(index), context);
    }
    return index;
}
