#pragma once
// Batch renderer groups: collections of mesh batches whose instances the group's own culling
// callback culls, drawn instance by instance (or instanced) through render nodes of renderer type
// 13. Each group's batches form one node list (one scene node and one box per batch) that the
// camera's culling reads after the six fixed lists; a visible batch with visible instances becomes
// one render node. Groups and batches are made and changed on the main thread.
#include <atomic>
#include <cstdint>
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class ShaderPropertySheet;
class BatchRendererGroup;

// One batch's share of a cull's visible-instance list: where its indices start, how many
// instances it has, and how many the callback found visible (-1 until it says).
struct BatchVisibility
{
    int32_t offset;
    int32_t instancesCount;
    int32_t visibleCount;
};

// The camera's level-of-detail parameters handed to the culling callbacks.
struct BatchCullingLODParameters
{
    int32_t isOrthographic = 0;
    Vector3f cameraPosition{0, 0, 0};
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
    int32_t cameraPixelHeight = 0;
};

// One group's cull: the fence of the callback's jobs, the culling planes, the per-batch records
// and the visible-index buffer (sized by the total instance count), with their counts. The layout
// is what the managed culling output reads.
struct BatchGroupCullContext
{
    JobFence cullingJobsFence;
    Plane* cullingPlanes;
    BatchVisibility* batchVisibility;
    int32_t* visibleIndices;
    int32_t cullingPlanesCount;
    int32_t batchVisibilityCount;
    int32_t visibleIndicesCount;
};

// The cull of every registered group, kept by the cull results; reference-counted. It waits for
// the callbacks' fences before it goes.
class BatchGroupCullResult
{
public:
    void AddRef() { m_RefCount.fetch_add(1); }
    void Release();
    int32_t GetCount() const { return m_Count; }
    BatchGroupCullContext& GetContext(int32_t group) { return m_Contexts[group]; }
    const BatchGroupCullContext& GetContext(int32_t group) const { return m_Contexts[group]; }

private:
    friend BatchGroupCullResult* CullBatchRendererGroups(int32_t planeCount, const Plane* planes, const BatchCullingLODParameters& lod);
    BatchGroupCullResult() = default;
    ~BatchGroupCullResult();

    std::atomic<int32_t> m_RefCount{1};
    int32_t m_Count = 0;
    BatchGroupCullContext* m_Contexts = nullptr;
};

// The renderer of one batch: its mesh, material and the property sheet that holds the instance
// matrices ("vuzad_ObjectToWorldArray"), on a layer. Made by its group, from the pool of the
// group renderers.
class InstancedMeshRenderer : public BaseRenderer
{
public:
    InstancedMeshRenderer(Mesh* mesh, InstanceID material, uint32_t layer, const AABB& bounds);
    ~InstancedMeshRenderer() override;

    // Type 13 is prepared by its own node functions, never through this.
    uint32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args) override { return kDropNode; }
    uint32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 1; }
    InstanceID GetMaterial(int32_t index) const override { return m_Material; }

    Mesh* GetMesh() const { return m_Mesh; }
    ShaderPropertySheet& GetProperties() { return *m_Properties; }
    ShaderPropertySheet* GetPropertySheet() const { return m_Properties; }

private:
    Mesh* m_Mesh;
    InstanceID m_Material;
    uint32_t m_Layer;
    ShaderPropertySheet* m_Properties;
};

class BatchRendererGroup
{
public:
    // Fills the context's visible indices and counts; returns the fence of the jobs it scheduled.
    typedef JobFence (*CullingCallback)(BatchRendererGroup& group, BatchGroupCullContext& context, const BatchCullingLODParameters& lod);

    // Registers the group.
    explicit BatchRendererGroup(CullingCallback callback, void* userData = nullptr);
    // Unregisters it and frees its batches.
    ~BatchRendererGroup();
    BatchRendererGroup(const BatchRendererGroup&) = delete;
    BatchRendererGroup& operator=(const BatchRendererGroup&) = delete;

    // A batch of instanceCount instances of the mesh's sub-mesh with the material, on the layer,
    // within bounds; its index (-1 when no renderer could be made). The instances' matrices go
    // into the batch's property sheet.
    int32_t AddBatch(Mesh& mesh, int32_t subMesh, InstanceID material, uint32_t layer, const AABB& bounds, int32_t instanceCount);
    void SetInstanceMatrices(int32_t batch, const Matrix4x4f* matrices, int32_t count);
    int32_t GetBatchCount() const { return int32_t(m_Nodes.size()); }
    int32_t GetInstanceCount(int32_t batch) const { return m_InstanceCounts[batch]; }
    int32_t GetTotalInstanceCount() const;
    InstancedMeshRenderer& GetBatchRenderer(int32_t batch) { return *static_cast<InstancedMeshRenderer*>(m_Nodes[batch].renderer); }
    // The node list culling reads.
    RendererCullData GetCullData() const { return {m_Bounds.data(), m_Nodes.data(), int32_t(m_Nodes.size())}; }
    CullingCallback GetCullingCallback() const { return m_Callback; }
    void* GetUserData() const { return m_UserData; }

private:
    CullingCallback m_Callback;
    void* m_UserData;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<int32_t> m_InstanceCounts;
};

// The registered groups, in registration order.
int32_t BatchRendererGroupCount();
BatchRendererGroup* GetBatchRendererGroup(int32_t index);

// Culls every registered group with the planes: null when there is none; otherwise one context per
// group, its callback called when it has at least one batch and one instance.
BatchGroupCullResult* CullBatchRendererGroups(int32_t planeCount, const Plane* planes, const BatchCullingLODParameters& lod);
// Completes every group's fence.
void WaitBatchRendererGroupCulling(BatchGroupCullResult& result);

// Fills renderer type 13's render-node functions, makes the renderers' pool and interns the
// instance-array names (at start-up); the clean-up undoes the first two.
void RegisterInstancedMeshRenderNodes();
void CleanupInstancedMeshRenderNodes();
