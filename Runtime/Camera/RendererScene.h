#pragma once
// The flat index of every renderer that takes part in culling: one scene node, one box and one
// visibility byte per renderer, addressed by the renderer's scene handle. Culling reads the
// arrays on jobs, so while the change guard is raised (culling, visibility callbacks, a camera's
// draw) additions and removals are queued and applied at the next apply point: the beginning and
// end of a camera render and the end of the frame. The scene also sends became-visible and
// became-invisible across the cameras of a frame. Main thread only.
#include <cstdint>
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;

// Renderers drawn for one frame without a place in the scene: the list owns them, gives them
// scene nodes and bounds for culling, and deletes them when cleared. Its counter is raised while
// the scene is guarded.
class IntermediateRendererList
{
public:
    explicit IntermediateRendererList(MemLabelId label);
    ~IntermediateRendererList() { Clear(); }
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    // Takes the renderer, allocated under the list's label.
    void Add(BaseRenderer* renderer, uint32_t layer, const AABB& bounds);
    // The same with the renderer's layer, shadow casting mode and world bounds; refused with an
    // error (the renderer stays the caller's) while the counter is raised, after culling.
    bool Add(BaseRenderer& renderer);
    // Deletes every renderer from index first on and shrinks the list to first.
    void Clear(int32_t first = 0);
    int32_t GetCount() const { return int32_t(m_Nodes.size()); }
    RendererCullData GetCullData() const { return {m_Bounds.data(), m_Nodes.data(), GetCount()}; }

    void RaiseCounter() { ++m_Counter; }
    void LowerCounter() { --m_Counter; }
    bool IsCounterRaised() const { return m_Counter != 0; }

private:
    MemLabelId m_Label;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    int32_t m_Counter = 0;
};

class RendererScene
{
public:
    // Visibility byte bits.
    enum Visibility : uint8_t
    {
        kVisibleThisFrame = 1,
        kVisibleLastFrame = 2,
        kBecameVisibleSent = 4,
    };

    explicit RendererScene(MemLabelId label);
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The new handle; -1 while guarded, when the addition is queued instead.
    int32_t AddRenderer(BaseRenderer& renderer);
    // Appends a node whatever the guard.
    int32_t AddNode(BaseRenderer& renderer, uint32_t layer);
    // The removed renderer; null and "Invalid SceneHandle" for a handle outside the nodes. While
    // guarded the node is only disabled and its removal queued.
    BaseRenderer* RemoveRenderer(int32_t handle);
    void CancelPendingAddition(BaseRenderer& renderer);

    void BeginCameraRender() { ApplyPendingChanges(); }
    void EndCameraRender() { ApplyPendingChanges(); }
    // Marks the visible nodes of the static and dynamic lists and sends became-visible to those
    // not visible last frame and not yet told this frame.
    void NotifyVisible(const CullingOutput& visible);
    // Sends became-invisible to nodes visible last frame and not this frame, moves this frame's
    // marks to last frame's and applies pending changes. Once per frame.
    void EndFrameVisibility();
    // Raises or lowers the change guard and the scene intermediate renderers' counter together.
    void SetChangeGuard(bool raise);
    bool IsChangeGuarded() const { return m_ChangeGuard != 0; }

    IntermediateRendererList& GetSceneIntermediateRenderers() { return m_SceneIntermediateRenderers; }
    void ClearSceneIntermediateRenderers() { m_SceneIntermediateRenderers.Clear(); }

    int32_t GetNodeCount() const { return int32_t(m_Nodes.size()); }
    // Nodes of the occlusion data; none without it.
    int32_t GetStaticNodeCount() const { return 0; }
    int32_t GetDynamicNodeCount() const { return GetNodeCount() - GetStaticNodeCount(); }
    SceneNode* GetNodes() { return m_Nodes.data(); }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const SceneNode* GetDynamicNodes() const { return m_Nodes.data() + GetStaticNodeCount(); }
    AABB* GetBounds() { return m_Bounds.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    const AABB* GetDynamicBounds() const { return m_Bounds.data() + GetStaticNodeCount(); }
    uint8_t GetVisibility(int32_t handle) const { return m_Visibility[handle]; }
    int32_t GetPendingAdditionCount() const { return int32_t(m_PendingAdditions.size()); }
    int32_t GetPendingRemovalCount() const { return int32_t(m_PendingRemovals.size()); }

    // The occlusion data changed: the next frame update rebuilds the table of its renderers.
    void MarkOcclusionDataDirty() { m_OcclusionDataDirty = true; }
    bool IsOcclusionDataDirty() const { return m_OcclusionDataDirty; }
    // Run by the frame update while the occlusion data is marked dirty.
    void RebuildOcclusionData();
    const dynamic_array<InstanceID>& GetOcclusionRendererIDs() const { return m_OcclusionRendererIDs; }

private:
    struct PendingAddition
    {
        BaseRenderer* renderer;
        bool addFirst;
    };

    void ApplyPendingChanges();
    void RemoveNow(int32_t handle);
    static void NotifyVisibleCallback(void* self, const CullingOutput* visible, const RendererCullData* lists);

    IntermediateRendererList m_SceneIntermediateRenderers;
    dynamic_array<PendingAddition> m_PendingAdditions;
    dynamic_array<int32_t> m_PendingRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    int32_t m_ChangeGuard = 0;
    dynamic_array<InstanceID> m_OcclusionRendererIDs;
    bool m_OcclusionDataDirty = false;
};

// The one renderer scene, created on first use.
RendererScene& GetRendererScene();
