#pragma once
// The component base of every drawn scene object. A Renderer is a component and a BaseRenderer
// in one object: it keeps the material list, the serialized rendering options, sorting and
// lightmap data; registers itself in the renderer scene while it is enabled, rendering-enabled
// and its game object is active; keeps its matrices and bounds current through the renderer
// update manager; and tells scripts when it becomes visible or invisible. Main thread, except
// the update jobs, which write only its RendererData and its scene bounds slot.
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;
class Transform;
struct LODGroupDescription;

extern MessageIdentifier kOnBecameVisible;
// Sent to the game object of a renderer a camera is about to render, when its components handle it.
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kOnBecameInvisible;

class Renderer : public Vuzad::Component, public BaseRenderer
{
    VZ_DECLARE_OBJECT_CLASS(Renderer, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()

    // The object events BecameVisible and BecameInvisible invoke.
    enum VisibilityEvent : int32_t
    {
        kEventBecameVisible = 0,
        kEventBecameInvisible = 1,
    };

    Renderer(RendererType type, MemLabelId label);
    // Abstract: only its kinds are made.
    ~Renderer() override = 0;

    // Leaves the renderer list of its LOD group.
    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // One material slot and sorting 0.
    void Reset() override;
    void Deactivate(int32_t deactivateKind) override;
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // BaseRenderer.
    uint32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args) override;
    uint32_t GetLayer() const override;
    int32_t GetMaterialCount() const override { return int32_t(m_Materials.size()); }
    InstanceID GetMaterial(int32_t index) const override;
    void SetSceneHandle(int32_t handle) override { m_SceneHandle = handle; }
    void BecameVisible() override;
    void BecameInvisible() override;
    void SendWillRenderObject() override;
    // Refreshes the scene node's "OnWillRenderObject" bit.
    void SupportedMessagesDidChange(uint32_t mask) override;
    void RefreshSceneRegistration(bool activating) override;

    virtual void SetMaterial(InstanceID material, int32_t index);
    virtual void UpdateSortingKey(bool force);
    virtual void OnAddedToScene() {}
    // Keeps the per-game-object count of renderers in the scene.
    void CountInScene(bool added);
    virtual void OnRemovedFromScene() {}

    void SetMaterialCount(int32_t count);
    // The script-facing material of a slot: the slot's material, or the default one for an empty
    // slot or one past the count, made this renderer's own; a copy grows the count to index + 1
    // and takes the slot.
    Material* GetMaterialInstance(int32_t index);
    // Slot 0 takes the material; the count becomes 1 unless it is already 2 or more.
    void SetSharedMaterial(InstanceID material);
    void SetSortingOrder(int16_t order);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    void SetRenderingEnabled(bool enabled);
    bool GetRenderingEnabled() const { return m_RenderingEnabled; }
    void ClearStaticBatchInfo();
    // When in the scene: the kind's transform-change system sees the renderer as changed.
    void MarkTransformDirty();
    // Brings the matrices and bounds up to date (RendererUpdateManager::UpdateRenderer).
    const RendererData& UpdateTransformInfo();
    AABB GetWorldAABB();
    AABB GetLocalAABB();
    // The tetrahedron its last light-probe lookup ended in (-1 before the first).
    int32_t GetLightProbeHint() const { return m_LightProbeHint; }
    // The game object's transform, or for a statically batched renderer its batch root, the
    // identity transform when the root is gone (null where that does not exist either).
    Transform* GetTransformForRendering() const;
    // The hidden "InternalIdentityTransform" made after start-up (null before it and at shutdown).
    static Transform* GetIdentityTransform();

    // The LOD group whose levels list the renderer (set by the LOD group manager); moving to
    // another group leaves the old group's renderer list and joins the new one's. The scene
    // node's LOD words follow.
    LODGroupDescription* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroupDescription* group);

    bool IsInScene() const { return m_SceneHandle != -1; }
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    int32_t GetLastTransformFrame() const { return m_LastTransformFrame; }
    void SetLastTransformFrame(int32_t frame) { m_LastTransformFrame = frame; }
    const dynamic_array<PPtr<Material>>& GetMaterials() const { return m_Materials; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // Basic data, custom properties, LOD mask and instance ID, probe data, materials; the node's
    // own data and callbacks cleared.
    void FlattenRendererNode(RenderNode& node, const RenderNodeAddArgs& args);

private:
    void UpdateSceneRegistration(bool activating);
    void AddToScene();
    void RemoveFromScene();
    void WriteSceneNodeWords();
    void LeaveLODGroupList();

    dynamic_array<PPtr<Material>> m_Materials;
    int32_t m_SceneHandle = -1;
    dynamic_array<ShaderPropertySheet*> m_MaterialPropertySheets;
    PPtr<Transform> m_StaticBatchRoot;
    int32_t m_LightProbeHint = -1;
    PPtr<Transform> m_ProbeAnchor;
    PPtr<Transform> m_PreviousProbeAnchor;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    LODGroupDescription* m_LODGroup = nullptr;
    bool m_Enabled = true;
    bool m_RenderingEnabled = true;
    int32_t m_LastTransformFrame = -1;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
};

// The renderer part of a BaseRenderer that is a renderer component; null otherwise.
Renderer* AsRendererComponent(BaseRenderer* renderer);
