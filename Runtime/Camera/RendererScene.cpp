/*
 * Keeps a node, a box and a visibility byte per renderer in three arrays that grow, shrink and
 * swap together, so one handle indexes all three. Additions and removals act at once while no
 * guard is up; under a guard they wait in two queues, which ApplyPendingChanges drains once the
 * guard is down. A finished cull arrives through a global callback that marks the visible nodes
 * and tells the newly seen ones. EndFrameVisibility then tells those that dropped out and ages the
 * marks. Both raise the guard around the renderers' callbacks.
 */
#include "Runtime/Camera/RendererScene.h"
#include <algorithm>
#include "Runtime/Camera/OcclusionSceneTable.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<RendererScene> s_RendererScene(kMemRenderer, 16, "Camera", "RendererScene");
}

RendererScene& GetRendererScene()
{
    return *s_RendererScene;
}

IntermediateRendererList::IntermediateRendererList(MemLabelId label)
    : m_Label(label)
    , m_Nodes(label)
    , m_Bounds(label)
{
}

void IntermediateRendererList::Add(BaseRenderer* renderer, uint32_t layer, const AABB& bounds)
{
    SceneNode& node = m_Nodes.emplace_back();
    node.renderer = renderer;
    node.layer = layer;
    m_Bounds.push_back(bounds);
}

bool IntermediateRendererList::Add(BaseRenderer& renderer)
{
    if (IsCounterRaised())
    {
        ErrorString("Unable to add Renderer to the Scene after Culling.\nPossible cause: A Camera callback, such as OnPreRender, called "
                    "Graphics.DrawMesh.\nSolution: If this is the cause, move the callback to earlier in the frame, to in OnPreCull, for example.");
        return false;
    }
    Add(&renderer, renderer.GetLayer(), renderer.GetRendererData().worldAABB);
    m_Nodes.back().SetShadowCastingMode(renderer.GetRendererData().GetShadowCastingMode());
    return true;
}

void IntermediateRendererList::Clear(int32_t first)
{
    // With five nodes, Clear(3) deletes nodes 3 and 4; an index at or past the end, as on an empty
    // list, does nothing.
    if (first < 0 || size_t(first) >= m_Nodes.size())
        return;
    for (size_t i = size_t(first); i < m_Nodes.size(); ++i)
        m_Nodes[i].renderer->DeleteSelf(m_Label);
    m_Nodes.resize_uninitialized(size_t(first));
    m_Bounds.resize_uninitialized(size_t(first));
}

RendererScene::RendererScene(MemLabelId label)
    : m_SceneIntermediateRenderers(label)
    , m_PendingAdditions(label)
    , m_PendingRemovals(label)
    , m_Nodes(label)
    , m_Bounds(label)
    , m_Visibility(label)
    , m_OcclusionRendererIDs(label)
{
    GlobalCallbacks::afterSceneCulling.Register(nullptr, &NotifyVisibleCallback, this);
}

RendererScene::~RendererScene()
{
    for (int32_t handle = GetNodeCount() - 1; handle >= 0; --handle)
        if (m_Nodes[handle].renderer == nullptr)
            RemoveNow(handle);
    GlobalCallbacks::afterSceneCulling.Unregister(&NotifyVisibleCallback, this);
}

int32_t RendererScene::AddNode(BaseRenderer& renderer, uint32_t layer)
{
    // The handle is the index in all three arrays, so each gets one element here. The zero
    // visibility byte makes the first sighting count as newly visible.
    SceneNode& node = m_Nodes.emplace_back();
    node.renderer = &renderer;
    node.layer = layer;
    m_Bounds.emplace_back();
    m_Visibility.push_back(0);
    return GetNodeCount() - 1;
}

int32_t RendererScene::AddRenderer(BaseRenderer& renderer)
{
    if (!IsChangeGuarded())
        return AddNode(renderer, renderer.GetLayer());
    // Cancelled entries hold null and never match, so a renderer has at most one live entry
    // however often it is added.
    PendingAddition* entry = nullptr;
    for (PendingAddition& pending : m_PendingAdditions)
        if (pending.renderer == &renderer)
            entry = &pending;
    if (entry == nullptr)
        entry = &m_PendingAdditions.emplace_back();
    *entry = {&renderer, true};
    // A renderer whose old node still awaits removal registers only after that removal, so its old
    // node is gone by then.
    for (int32_t handle : m_PendingRemovals)
        if (m_Nodes[handle].renderer == &renderer)
            entry->addFirst = false;
    return -1;
}

BaseRenderer* RendererScene::RemoveRenderer(int32_t handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* renderer = m_Nodes[handle].renderer;
    if (!IsChangeGuarded())
    {
        RemoveNow(handle);
        return renderer;
    }
    // A removal after a guarded addition has to win, so the queued addition is dropped.
    if (renderer != nullptr)
        CancelPendingAddition(*renderer);
    m_Nodes[handle].flags |= SceneNode::kDisabled;
    // A handle queued twice would remove a second node: whichever one the first removal had
    // swapped into its place.
    if (std::find(m_PendingRemovals.begin(), m_PendingRemovals.end(), handle) == m_PendingRemovals.end())
        m_PendingRemovals.push_back(handle);
    return renderer;
}

void RendererScene::RemoveNow(int32_t handle)
{
    if (handle < GetStaticNodeCount())
    {
        m_Nodes[handle].renderer = nullptr;
        m_Visibility[handle] = 0;
        return;
    }
    // The last node fills the gap and its renderer learns the new handle: with four nodes,
    // removing 0 moves node 3 to 0. Node order is therefore not kept.
    const int32_t last = GetNodeCount() - 1;
    if (handle != last)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_Bounds[handle] = m_Bounds[last];
        m_Visibility[handle] = m_Visibility[last];
        if (BaseRenderer* moved = m_Nodes[handle].renderer)
            moved->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

void RendererScene::CancelPendingAddition(BaseRenderer& renderer)
{
    // Entries are nulled, not erased; ApplyPendingChanges skips the null ones.
    for (PendingAddition& pending : m_PendingAdditions)
        if (pending.renderer == &renderer)
            pending.renderer = nullptr;
}

void RendererScene::ApplyPendingChanges()
{
    if (IsChangeGuarded() || (m_PendingAdditions.empty() && m_PendingRemovals.empty()))
        return;
    // Taken out first: the renderers' registration may queue nothing now, but keep the lists
    // stable while they run.
    dynamic_array<PendingAddition> additions(std::move(m_PendingAdditions));
    dynamic_array<int32_t> removals(std::move(m_PendingRemovals));
    m_PendingAdditions = dynamic_array<PendingAddition>(additions.get_memory_label());
    m_PendingRemovals = dynamic_array<int32_t>(removals.get_memory_label());

    for (const PendingAddition& pending : additions)
        if (pending.addFirst && pending.renderer != nullptr)
            pending.renderer->RefreshSceneRegistration(false);
    // Highest handle first, so swap-removal never moves a node that is still to be removed.
    std::sort(removals.begin(), removals.end());
    // Removing 1 and 5 of six nodes pops 5, then moves 4 into 1. The other way round, 5 would move
    // into 1 and handle 5 would lie past the end.
    for (size_t i = removals.size(); i-- > 0;)
        RemoveNow(removals[i]);
    for (const PendingAddition& pending : additions)
        if (!pending.addFirst && pending.renderer != nullptr)
            pending.renderer->RefreshSceneRegistration(false);
}

// The guard is a count, so it nests: each raise needs its own lowering, and lowering alone applies
// nothing that was queued.
void RendererScene::SetChangeGuard(bool raise)
{
    if (raise)
    {
        ++m_ChangeGuard;
        m_SceneIntermediateRenderers.RaiseCounter();
    }
    else
    {
        --m_ChangeGuard;
        m_SceneIntermediateRenderers.LowerCounter();
    }
}

void RendererScene::NotifyVisible(const CullingOutput& visible)
{
    // Indices are relative to their own list, so dynamic ones are shifted past the static nodes to
    // become handles.
    const int32_t offsets[2] = {0, GetStaticNodeCount()};
    for (int32_t list = kNodeListStatic; list <= kNodeListDynamic && list < visible.listCount; ++list)
    {
        const IndexList& indices = visible.visible[list];
        for (int32_t i = 0; i < indices.size; ++i)
            m_Visibility[indices[i] + offsets[list]] |= kVisibleThisFrame;
    }
    // The marks of both lists are complete before the first callback runs, and the guard makes a
    // callback's removals wait, so the indices keep naming the same nodes.
    SetChangeGuard(true);
    for (int32_t list = kNodeListStatic; list <= kNodeListDynamic && list < visible.listCount; ++list)
    {
        const IndexList& indices = visible.visible[list];
        for (int32_t i = 0; i < indices.size; ++i)
        {
            const int32_t handle = indices[i] + offsets[list];
            // Exactly 1 means newly seen: 3 was visible last frame too, and 5 has been told
            // already, as when a second camera sees the node.
            if (m_Visibility[handle] != kVisibleThisFrame)
                continue;
            m_Visibility[handle] |= kBecameVisibleSent;
            if (BaseRenderer* renderer = m_Nodes[handle].renderer)
                renderer->BecameVisible();
        }
    }
    SetChangeGuard(false);
}

void RendererScene::NotifyVisibleCallback(void* self, const CullingOutput* visible, const RendererCullData* lists)
{
    // Every scene hears every cull: only a cull of this scene's own nodes marks them.
    RendererScene& scene = *static_cast<RendererScene*>(self);
    if (lists != nullptr && visible->listCount > kNodeListDynamic && lists[kNodeListDynamic].nodes != scene.GetDynamicNodes())
        return;
    scene.NotifyVisible(*visible);
}

void RendererScene::RebuildOcclusionData()
{
    m_OcclusionDataDirty = false;
    BuildOcclusionRendererTable(m_OcclusionRendererIDs);
}

void RendererScene::EndFrameVisibility()
{
    if (m_OcclusionDataDirty)
        RebuildOcclusionData();
    SetChangeGuard(true);
    for (int32_t handle = 0; handle < GetNodeCount(); ++handle)
    {
        uint8_t& visibility = m_Visibility[handle];
        // Exactly 2 means seen last frame but not this one. Ageing turns 5 or 3 into 2 and 2 into
        // 0, which also drops the sent bit, so a later return is told anew.
        if (visibility == kVisibleLastFrame)
            if (BaseRenderer* renderer = m_Nodes[handle].renderer)
                renderer->BecameInvisible();
        visibility = (visibility & kVisibleThisFrame) ? kVisibleLastFrame : 0;
    }
    SetChangeGuard(false);
    // Has to follow the lowering, since a raised guard makes it return at once.
    ApplyPendingChanges();
}
