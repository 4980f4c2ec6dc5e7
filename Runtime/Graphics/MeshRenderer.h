#pragma once
// The renderer component that draws its game object's mesh with its materials, one sub-mesh per
// material. It caches the mesh its mesh filter names (and a mesh whose vertex streams it adds),
// joins their user lists to hear of edits and deletion, keeps its local bounds equal to the
// mesh's (or to its own sub-meshes of a combined static-batch mesh), and flattens itself into
// render nodes that hold references on the mesh data and draw one sub-mesh per sub-set.
#include <cstdint>
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Renderer.h"

class Mesh;
class PageBumpAllocator;
struct RenderNode;

// The callbacks of a mesh render node (its customData a MeshRenderNodeData): one indexed draw of
// the sub-set after the node's custom properties, and the release of the record's references.
void DrawMeshRenderNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex);
void CleanupMeshRenderNode(RenderNode* nodes, uint32_t nodeIndex);

class MeshRenderer : public Renderer
{
    VZ_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit MeshRenderer(MemLabelId label);
    ~MeshRenderer() override;

    // Leaves both meshes' user lists, then the renderer's own teardown.
    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;

    // Nothing to draw without a cached mesh (kDropNode); pending mesh uploads happen first.
    uint32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args) override;
    // The body of AddAsRenderNode for one node.
    uint32_t FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args);
    // The cached mesh's instance ID while statically batched, else none.
    InstanceID GetStaticBatchMeshID() const override;

    // Used by the mesh filter: names the mesh and caches it.
    void SetSharedMesh(InstanceID mesh);
    InstanceID GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }
    InstanceID GetAdditionalVertexStreamsID() const { return m_AdditionalVertexStreams.GetInstanceID(); }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalVertexStreams() const { return m_CachedAdditionalVertexStreams; }
    // Resolves both meshes, relinks the user nodes (a replaced mesh clears the static batch
    // info), then the local bounds.
    void UpdateCachedMesh();
    // The cached mesh's bounds, or the union of the renderer's sub-meshes of a combined mesh (those
    // past the mesh's sub-mesh count are left out); zero without a mesh.
    void UpdateLocalAABB();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

private:
    friend struct MeshRendererJobs;

    // The mesh part of a node: batch ID, the node record and the callbacks.
    void FillMeshNode(RenderNode& node, PageBumpAllocator& allocator, Mesh* additional);

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalVertexStreams = nullptr;
    // Read when filling a node's batching flags; nothing sets it.
    bool m_ReservedBatchFlag = false;
    ListNode<Object> m_MeshUserNode;
    ListNode<Object> m_AdditionalStreamsUserNode;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
};
