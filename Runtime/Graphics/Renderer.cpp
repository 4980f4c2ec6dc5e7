/*
 * Moves a renderer component in and out of the renderer scene and copies its settings into its
 * scene node and render nodes. AwakeFromLoad, SetEnabled and SetRenderingEnabled lead to
 * UpdateSceneRegistration, which compares the wanted state with m_SceneHandle and calls AddToScene
 * or RemoveFromScene. That handle, -1 while outside the scene, indexes the scene's node array, so
 * callers check it before touching a node. Loading takes two steps: Transfer fills the fields,
 * then AwakeFromLoad applies them to the scene, the sorting groups and the probe anchor manager.
 * File-level state shared between renderers ties scene membership to the parent-change
 * notifications that clear sorting groups.
 */
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Graphics/BillboardGlobals.h"

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/2D/Sorting/SortingGroupManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/RuntimeStatic.h"

VZ_DEFINE_OBJECT_CLASS(Renderer)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Renderer)

MessageIdentifier kOnBecameVisible("OnBecameVisible", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", MessageIdentifier::kSendToScripts);
// kHasSupportedMessageBit gives this message a bit in a game object's supported-message mask,
// which SetWillRenderObjectBit tests.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled |
                                                                MessageIdentifier::kHasSupportedMessageBit);

namespace
{
// The node asks for "OnWillRenderObject" when the game object's components handle it.
void SetWillRenderObjectBit(SceneNode& node, uint32_t supportedMessages)
{
    const bool wanted = (supportedMessages & kOnWillRenderObject.GetSupportedMessageMask()) != 0;
    node.flags = wanted ? node.flags | SceneNode::kWillRenderObject : node.flags & ~SceneNode::kWillRenderObject;
}

// Motion vectors 1, reflection probes 1, light probes 1 on top of the base defaults.
constexpr uint32_t kRendererComponentFlags =
    (1u << kRendererMotionVectorsShift) | (1u << kRendererReflectionProbeUsageShift) | (1u << kRendererLightProbeUsageShift);
// AwakeFromLoad tests this bit of its mode and passes the result on as the activating argument,
// which forces the sorting group update.
constexpr uint32_t kActivatingBit = 8;

// Per game object, how many of its renderers are in the scene: its transform is of interest to
// the parent-hierarchy system while there is one.
RuntimeStatic<hash_map<InstanceID, int32_t>> s_SceneRenderersPerGameObject(kMemRenderer);
// Negative until InitializeRendererClass registers the system; SetParentHierarchyInterest does
// nothing while it is.
int32_t s_ParentHierarchySystem = -1;
// The hidden identity transform that stands in for a missing static batch root.
PPtr<Transform> s_IdentityTransform;
constexpr uint32_t kIdentityHideFlags = 125;

// Switches parent-change reports on or off for one transform. CountInScene calls it only when a
// game object's count starts at 1 or drops to 0, so renderers sharing the transform don't switch
// it off for each other.
void SetParentHierarchyInterest(Transform& transform, bool interested)
{
    if (s_ParentHierarchySystem < 0)
        return;
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy != nullptr)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), s_ParentHierarchySystem, interested);
}

// A renderer whose parents changed leaves its sorting groups until its key is re-evaluated.
void OnParentHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = GetTransformFromAccess(transforms[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (gameObject == nullptr)
            continue;
        // The report names a transform, not a renderer, and a game object can hold several
        // renderers, so the whole component list is walked.
        for (int32_t c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            Vuzad::Component& component = gameObject->GetComponentAtIndex(c);
            if (component.IsDerivedFrom(Renderer::GetClassTypeStatic()))
                SortingGroupManager::ClearRendererSortingGroups(static_cast<Renderer&>(component));
        }
    }
}

// The node holds its own copy of the layer, so a layer change has to be pushed to it. Outside the
// scene there is no node to index, and WriteSceneNodeWords copies the layer when the renderer is
// added.
void OnLayersChanged(Object* receiver, int32_t, MessageData&)
{
    Renderer& renderer = *static_cast<Renderer*>(receiver);
    if (renderer.IsInScene())
        GetRendererScene().GetNodes()[renderer.GetSceneHandle()].layer = renderer.GetLayer();
}

// Gives up this owner's reference and nulls the slot through the reference parameter, so a second
// call on the same slot does nothing.
void ReleaseSheet(ShaderPropertySheet*& sheet)
{
    if (sheet != nullptr)
        sheet->Release();
    sheet = nullptr;
}

// Groups two RendererData fields under one serialized name. Transfer fills a temporary from them
// and copies it back, which changes nothing when writing.
struct StaticBatchInfo
{
    static constexpr const char* kSerializedTypeName = "StaticBatchInfo";
    uint16_t firstSubMesh;
    uint16_t subMeshCount;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
        transfer.Transfer(subMeshCount, "subMeshCount");
    }
};

// A one-byte flags field: written as the bit field's value, read back masked to its width.
template<typename TransferFunction>
void TransferFlagField(TransferFunction& transfer, uint32_t& flags, uint32_t shift, uint32_t width, const char* name, int32_t metaFlags)
{
    // A width of 3 gives (1 << 3) - 1 = 7, moved up to the field's position. A stored byte of 9
    // therefore reads back as 9 & 7 = 1 and can't spill into neighbouring flags.
    const uint32_t mask = ((1u << width) - 1u) << shift;
    uint8_t value = uint8_t((flags & mask) >> shift);
    transfer.Transfer(value, name, metaFlags);
    if (transfer.IsReading())
        flags = (flags & ~mask) | ((uint32_t(value) << shift) & mask);
}
}

Renderer::Renderer(RendererType type, MemLabelId label)
    : Vuzad::Component(label)
    , BaseRenderer(type)
    , m_Materials(label)
    , m_MaterialPropertySheets(label)
{
    uint32_t& flags = m_RendererData.flags;
    // The three fields are cleared before the defaults are or-ed in; otherwise a field the base
    // constructor had left at 2 would become 2 | 1 = 3.
    flags &= ~(kRendererMotionVectorsMask | kRendererReflectionProbeUsageMask | kRendererLightProbeUsageMask);
    flags |= kRendererComponentFlags;
}

Renderer::~Renderer()
{
    // A renderer destroyed without being deactivated first still leaves the scene: no node may
    // point at freed memory. Nothing is sent to a game object that is going.
    if (IsInScene())
    {
        GetRendererScene().RemoveRenderer(m_SceneHandle);
        m_SceneHandle = -1;
    }
    else
        GetRendererScene().CancelPendingAddition(*this);
    // The per-material sheets are references held by this renderer, so they are released whether
    // or not it was in the scene.
    for (ShaderPropertySheet*& sheet : m_MaterialPropertySheets)
        ReleaseSheet(sheet);
}

namespace
{
void InitializeRendererClass()
{
    BillboardBatchManager::Create();
    GetMessageHandler().RegisterMessageCallback(Renderer::GetClassTypeStatic(), kLayersChanged, &OnLayersChanged, nullptr);
    RegisterRendererAnimationBindings();
    // The returned index is kept because SetParentHierarchyInterest needs it to name the system
    // and CleanupRendererClass needs it to unregister.
    s_ParentHierarchySystem = GetTransformHierarchyChangeDispatch().RegisterSystem(
        "Renderer::kSystemParentHierarchy", TransformHierarchyChangeDispatch::kParentChanged, &OnParentHierarchyChanged);
}

// Builds a game object with a single Transform that is left at its reset values.
// GetTransformForRendering falls back on it when a batched renderer's root doesn't resolve.
void CreateIdentityTransform()
{
    GameObject& gameObject =
        *static_cast<GameObject*>(Object::Produce(nullptr, &GameObject::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    gameObject.SetHideFlags(kIdentityHideFlags);
    gameObject.Reset();
    gameObject.SetName("InternalIdentityTransform");
    gameObject.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    Transform& transform =
        *static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    transform.SetHideFlags(kIdentityHideFlags);
    transform.Reset();
    gameObject.AddComponentInternal(transform);
    s_IdentityTransform = &transform;
}

// Clears the identity reference first, so GetIdentityTransform returns null from here on, then
// undoes the registrations made by InitializeRendererClass.
void CleanupRendererClass()
{
    s_IdentityTransform = PPtr<Transform>();
    UnregisterRendererAnimationBindings();
    if (s_ParentHierarchySystem >= 0)
        GetTransformHierarchyChangeDispatch().UnregisterSystem(s_ParentHierarchySystem);
    BillboardBatchManager::Destroy();
}
}

// Hooks the class-wide set-up into the type registration: the callbacks and managers in the
// initialize step, the identity transform in the post-initialize step, and their removal at
// cleanup.
void Renderer::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Renderer>(row, true);
    registration.initializeClass = &InitializeRendererClass;
    registration.postInitializeClass = &CreateIdentityTransform;
    registration.cleanupClass = &CleanupRendererClass;
    RegisterClassType(registration);
}

// Reads or writes the serialized fields, depending on the transfer function. Reading only fills
// members: the scene node, sorting key and anchor references follow in AwakeFromLoad. The order of
// the calls is part of the data layout, so a field moved or inserted here changes the format.
template<typename TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    RendererData& data = m_RendererData;
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    TransferFlagField(transfer, data.flags, kRendererShadowCastingShift, 2, "m_CastShadows", 0);
    TransferFlagField(transfer, data.flags, 8, 1, "m_ReceiveShadows", 256);
    TransferFlagField(transfer, data.flags, 18, 1, "m_DynamicOccludee", 256);
    TransferFlagField(transfer, data.flags, kRendererMotionVectorsShift, 2, "m_MotionVectors", 0);
    TransferFlagField(transfer, data.flags, kRendererLightProbeUsageShift, 3, "m_LightProbeUsage", 0);
    TransferFlagField(transfer, data.flags, kRendererReflectionProbeUsageShift, 2, "m_ReflectionProbeUsage", 0);
    // m_Enabled and the six flag fields take one byte each, so the stream is realigned before the
    // wider fields.
    transfer.Align();
    transfer.Transfer(data.renderingLayerMask, "m_RenderingLayerMask");
    transfer.Transfer(data.rendererPriority, "m_RendererPriority");
    transfer.Transfer(data.lightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(data.dynamicLightmapIndex, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(data.lightmapST, "m_LightmapTilingOffset", 0x800001);
    transfer.Transfer(data.dynamicLightmapST, "m_LightmapTilingOffsetDynamic", 0x800001);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Align();
    StaticBatchInfo batch{data.staticBatchFirstSubMesh, data.staticBatchSubMeshCount};
    transfer.Transfer(batch, "m_StaticBatchInfo", 1);
    data.staticBatchFirstSubMesh = batch.firstSubMesh;
    data.staticBatchSubMeshCount = batch.subMeshCount;
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    // Keeps the anchor in use before the read overwrites it. AwakeFromLoad compares the two to
    // learn which reference to drop and which to add.
    if (transfer.IsReading())
        m_PreviousProbeAnchor = m_ProbeAnchor;
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 0x800001);
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Align();
}

// Applies freshly loaded fields. Registration comes first, then the anchor references are moved if
// the anchor differs from the one recorded by Transfer.
void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RefreshSceneRegistration((uint32_t(mode) & kActivatingBit) != 0);
    // The anchor manager follows the anchor this renderer uses now instead of the one it used.
    if (m_PreviousProbeAnchor != m_ProbeAnchor)
        if (ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManager())
        {
            anchors->RemoveAnchorReference(m_PreviousProbeAnchor.GetInstanceID());
            anchors->AddAnchorReference(m_ProbeAnchor.GetInstanceID());
        }
    m_PreviousProbeAnchor = m_ProbeAnchor;
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    const size_t count = m_Materials.size();
    // A batched renderer can't cover more submeshes than it has materials: a loaded count of 5
    // with 3 materials becomes 3. The cast can't truncate, because the new value is below one that
    // already fits 16 bits.
    if (m_RendererData.staticBatchSubMeshCount > count)
        m_RendererData.staticBatchSubMeshCount = uint16_t(count);
}

void Renderer::Reset()
{
    Super::Reset();
    // Only the number of slots is set, so a material already in slot 0 stays there.
    SetMaterialCount(1);
    m_SortingLayerID = 0;
    m_SortingLayer = 0;
    m_SortingOrder = 0;
}

void Renderer::Deactivate(int32_t deactivateKind)
{
    Super::Deactivate(deactivateKind);
    // A renderer without a handle may still be waiting to be added, so that request is withdrawn;
    // otherwise it could enter the scene after deactivation.
    if (IsInScene())
        RemoveFromScene();
    else
        GetRendererScene().CancelPendingAddition(*this);
    SortingGroupManager::ClearRendererSortingGroups(*this);
}

void Renderer::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    UpdateSceneRegistration(false);
}

// Needs no check for an unchanged value, because UpdateSceneRegistration acts only when the wanted
// state and the scene state differ.
void Renderer::SetRenderingEnabled(bool enabled)
{
    m_RenderingEnabled = enabled;
    UpdateSceneRegistration(false);
}

// Registration runs first because it decides whether there is a node. The node words are then
// written even if the renderer was in the scene all along, so changed settings reach an existing
// node.
void Renderer::RefreshSceneRegistration(bool activating)
{
    UpdateSceneRegistration(activating);
    UpdateSortingKey(activating);
    if (IsInScene())
        WriteSceneNodeWords();
}

// Being in the scene takes both enable flags, a game object and that object being active. For
// example, an enabled renderer on an inactive object is removed if it has a handle and left alone
// if not. Repeated calls are harmless.
void Renderer::UpdateSceneRegistration(bool)
{
    if (m_Enabled && m_RenderingEnabled && m_GameObject != nullptr)
    {
        const bool active = m_GameObject->IsActive();
        if (active && !IsInScene())
            AddToScene();
        else if (!active && IsInScene())
            RemoveFromScene();
        return;
    }
    if (IsInScene())
        RemoveFromScene();
}

// Copies the settings that the scene keeps per node. The renderer must be in the scene, since
// m_SceneHandle is used as an index without a check.
void Renderer::WriteSceneNodeWords()
{
    SceneNode& node = GetRendererScene().GetNodes()[m_SceneHandle];
    node.layer = GetLayer();
    node.SetShadowCastingMode(m_RendererData.GetShadowCastingMode());
    node.dynamicOccludee = (m_RendererData.flags & kRendererDynamicOccludee) != 0 ? 1 : 0;
    // The LOD words are zeroed first, so a renderer that has left its group doesn't keep the old
    // mask and group index.
    node.lodMask = 0;
    node.lodDataSet = 0;
    node.flags &= ~SceneNode::kLODGroupMask;
    if (m_LODGroup != nullptr)
    {
        node.lodMask = LODGroupManager::GetRendererLODMask(*m_LODGroup, GetInstanceID());
        node.lodDataSet = uint16_t(m_LODGroup->managerID);
        node.flags |= m_LODGroup->managerIndex & SceneNode::kLODGroupMask;
    }
    const GameObject* gameObject = GetGameObject();
    SetWillRenderObjectBit(node, gameObject != nullptr ? gameObject->GetSupportedMessages() : 0);
}

void Renderer::SetLODGroup(LODGroupDescription* group)
{
    if (group != m_LODGroup)
    {
        // This removes the renderer from the old list and nulls m_LODGroup, so it has to run
        // before the new group is stored.
        LeaveLODGroupList();
        m_LODGroup = group;
        if (group != nullptr)
            group->renderers.push_back(this);
    }
    // Runs for an unchanged group too, as the renderer's mask within that group may have changed.
    if (IsInScene())
        WriteSceneNodeWords();
}

void Renderer::LeaveLODGroupList()
{
    if (m_LODGroup == nullptr)
        return;
    // Removes by moving the last entry into the gap: taking A out of A, B, C leaves C, B. The
    // list's order is therefore not kept.
    dynamic_array<Renderer*>& list = m_LODGroup->renderers;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == this)
        {
            list[i] = list.back();
            list.pop_back();
            break;
        }
    m_LODGroup = nullptr;
}

// Drops the reference on m_PreviousProbeAnchor, the anchor AwakeFromLoad last recorded, and leaves
// the LOD group so that its list holds no pointer to this renderer.
void Renderer::Teardown()
{
    if (ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManager())
        anchors->RemoveAnchorReference(m_PreviousProbeAnchor.GetInstanceID());
    m_PreviousProbeAnchor = PPtr<Transform>();
    LeaveLODGroupList();
    Super::Teardown();
}

// Uses the mask passed in rather than asking the game object again. Outside the scene nothing is
// lost, since WriteSceneNodeWords sets the bit on entry.
void Renderer::SupportedMessagesDidChange(uint32_t mask)
{
    Super::SupportedMessagesDidChange(mask);
    if (m_SceneHandle >= 0)
        SetWillRenderObjectBit(GetRendererScene().GetNodes()[m_SceneHandle], mask);
}

void Renderer::SendWillRenderObject()
{
    MessageData data;
    SendMessage(kOnWillRenderObject, data);
}

void Renderer::AddToScene()
{
    const int32_t handle = GetRendererScene().AddRenderer(*this);
    // A negative handle means that the scene gave out no node, so the update manager registration,
    // the count and OnAddedToScene are all skipped.
    if (handle < 0)
        return;
    m_SceneHandle = handle;
    WriteSceneNodeWords();
    // Forgets the frame recorded during an earlier stay in the scene.
    m_LastTransformFrame = -1;
    GetRendererUpdateManager().RegisterRenderer(*this);
    CountInScene(true);
    OnAddedToScene();
}

// With two renderers on one object, the first addition stores 1 and turns parent-change interest
// on, and the second makes it 2 and returns. The first removal brings it back to 1 and returns;
// the second reaches 0, erases the entry and turns interest off.
void Renderer::CountInScene(bool added)
{
    if (m_GameObject == nullptr)
        return;
    hash_map<InstanceID, int32_t>& counts = *s_SceneRenderersPerGameObject;
    const InstanceID id = m_GameObject->GetInstanceID();
    auto found = counts.find(id);
    if (added)
    {
        if (found != counts.end())
        {
            ++found->second;
            return;
        }
        counts[id] = 1;
    }
    else
    {
        // The decrement happens inside the condition, and only if an entry was found.
        if (found == counts.end() || --found->second > 0)
            return;
        counts.erase(found);
    }
    if (Transform* transform = m_GameObject->QueryTransform())
        SetParentHierarchyInterest(*transform, added);
}

// Undoes AddToScene. Visibility is read up front and the handle is cleared before BecameInvisible
// runs, so scripts and event listeners already see the renderer as out of the scene.
void Renderer::RemoveFromScene()
{
    GetRendererUpdateManager().UnregisterRenderer(*this);
    const bool wasVisible = (m_RendererData.flags & kRendererVisible) != 0;
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        BecameInvisible();
    CountInScene(false);
    OnRemovedFromScene();
}

// The flag is set before anyone is told, so listeners that query it see the new state. Event
// listeners hear first and scripts second; BecameInvisible uses the reverse order.
void Renderer::BecameVisible()
{
    m_RendererData.flags |= kRendererVisible;
    InvokeEvent(kEventBecameVisible);
    MessageData data;
    SendMessage(kOnBecameVisible, data);
}

void Renderer::BecameInvisible()
{
    m_RendererData.flags &= ~kRendererVisible;
    MessageData data;
    SendMessage(kOnBecameInvisible, data);
    InvokeEvent(kEventBecameInvisible);
}

uint32_t Renderer::GetLayer() const
{
    return m_GameObject != nullptr ? m_GameObject->GetLayer() : 0;
}

InstanceID Renderer::GetMaterial(int32_t index) const
{
    return index >= 0 && size_t(index) < m_Materials.size() ? m_Materials[size_t(index)].GetInstanceID() : kInstanceIDNone;
}

// An index outside the current slots is ignored; it doesn't grow the list.
void Renderer::SetMaterial(InstanceID material, int32_t index)
{
    if (index >= 0 && size_t(index) < m_Materials.size())
        m_Materials[size_t(index)] = PPtr<Material>(material);
}

// Resizes the slots together with the data that depends on them. Property sheets, when there are
// any, stay one per slot: surplus ones are released before the array shrinks, and new entries
// start as null.
void Renderer::SetMaterialCount(int32_t count)
{
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(size_t(count));
    if (!m_MaterialPropertySheets.empty() && m_MaterialPropertySheets.size() != size_t(count))
    {
        for (size_t i = size_t(count); i < m_MaterialPropertySheets.size(); ++i)
            ReleaseSheet(m_MaterialPropertySheets[i]);
        m_MaterialPropertySheets.resize_initialized(size_t(count), nullptr);
    }
    // Keeps the same bound as CheckConsistency, batched submeshes never exceeding material slots.
    if (m_RendererData.staticBatchSubMeshCount > count)
        m_RendererData.staticBatchSubMeshCount = uint16_t(count);
    if (IsInScene())
        MarkTransformDirty();
}

Material* Renderer::GetMaterialInstance(int32_t index)
{
    if (index < 0)
        return nullptr;
    Material* material = size_t(index) < m_Materials.size() ? m_Materials[size_t(index)].Get() : nullptr;
    if (material == nullptr)
        material = GetDefaultRenderNodeMaterial();
    Material* instance = Material::GetInstantiatedMaterial(material, *this, false);
    // Getting the same material back means it already belongs to this renderer, so the slot is
    // left as it is.
    if (instance != nullptr && instance != material)
    {
        // The list has to grow before the slot is written: with 1 slot and index 3, the count
        // becomes 4 and slots 1 and 2 stay empty.
        if (size_t(index) >= m_Materials.size())
            SetMaterialCount(index + 1);
        m_Materials[size_t(index)] = PPtr<Material>(instance);
    }
    return instance;
}

void Renderer::SetSharedMaterial(InstanceID material)
{
    // Covers the empty list, so slot 0 exists for the write below.
    if (m_Materials.size() < 2)
        SetMaterialCount(1);
    m_Materials[0] = PPtr<Material>(material);
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    UpdateSortingKey(false);
}

void Renderer::UpdateSortingKey(bool force)
{
    // Packs the layer into the high half and the order into the low half, offset so that unsigned
    // comparison sorts by layer, then order. Modulo 2^32 the subtraction adds 0x80008000: layer 0
    // with order 0 gives 0x80008000, order -1 gives 0x80007FFF, and layer -1 with order 0 gives
    // 0x7FFF8000. The lowest pair, -32768 twice, gives 0.
    m_RendererData.sortingKey = uint32_t(int32_t(m_SortingOrder)) + uint32_t(int32_t(m_SortingLayer)) * 65536u - 0x7FFF8000u;
    // Without force, a renderer that belongs to no sorting group needs only the new key.
    // Activation forces the update so that the renderer can join a group.
    if (!force && GetSortingGroupID(0) == SortingGroupManager::kNoGroup)
        return;
    if (SortingGroupManager* groups = GetSortingGroupManager())
        groups->UpdateRendererSortingGroup(*this);
}

void Renderer::ClearStaticBatchInfo()
{
    m_RendererData.staticBatchFirstSubMesh = 0;
    m_RendererData.staticBatchSubMeshCount = 0;
    MarkTransformDirty();
}

void Renderer::MarkTransformDirty()
{
    if (IsInScene())
        GetRendererUpdateManager().MarkDirty(*this);
}

// The returned reference is to the live RendererData, so later updates show through it;
// GetWorldAABB and GetLocalAABB return copies.
const RendererData& Renderer::UpdateTransformInfo()
{
    GetRendererUpdateManager().UpdateRenderer(*this, &GetRendererScene());
    return m_RendererData;
}

AABB Renderer::GetWorldAABB()
{
    return UpdateTransformInfo().worldAABB;
}

AABB Renderer::GetLocalAABB()
{
    return UpdateTransformInfo().localAABB;
}

// A batch submesh count of 0 marks a renderer that isn't batched, which is why
// ClearStaticBatchInfo is enough to go back to the object's own transform.
Transform* Renderer::GetTransformForRendering() const
{
    if (m_RendererData.staticBatchSubMeshCount == 0)
        return m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    if (Transform* root = m_StaticBatchRoot.Get())
        return root;
    return GetIdentityTransform();
}

Transform* Renderer::GetIdentityTransform()
{
    return s_IdentityTransform.Get();
}

// Fills one render node from the renderer's current state. args.allocator must be set, as it is
// dereferenced unchecked, while args.lightProbes may be null and then the probe data is cleared.
void Renderer::FlattenRendererNode(RenderNode& node, const RenderNodeAddArgs& args)
{
    FlattenBasicData(*this, args.lodFade, node);
    PageBumpAllocator& allocator = *args.allocator;
    // Per-material sheets take precedence; the single sheet m_CustomProperties is used only when
    // there are none.
    if (!m_MaterialPropertySheets.empty())
        FlattenPerMaterialCustomProps(*this, m_MaterialPropertySheets.data(), int32_t(m_MaterialPropertySheets.size()), allocator, node);
    else
    {
        ShaderPropertySheet* sheet = m_CustomProperties;
        FlattenCustomProps(&sheet, 1, allocator, node);
    }
    node.lodMask = m_LODGroup != nullptr ? LODGroupManager::GetRendererLODMask(*m_LODGroup, GetInstanceID()) : 0;
    node.rendererInstanceID = GetInstanceID();
    // The hint is the renderer's own member, which lets a lookup start from where the previous one
    // ended.
    if (args.lightProbes != nullptr)
        FlattenProbeData(m_ProbeAnchor.GetInstanceID(), m_LightProbeHint, -1, *args.lightProbes, node);
    else
        ClearProbeData(node);
    FlattenMaterials(*this, allocator, node);
    ClearNodeCallbacks(node);
}

uint32_t Renderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args)
{
    FlattenRendererNode(queue.GetNode(int32_t(args.nodeIndex)), args);
    return args.nodeIndex;
}

// The component and BaseRenderer parts are separate bases of one object, so the cast must be
// checked and may adjust the pointer. A null argument gives null.
Renderer* AsRendererComponent(BaseRenderer* renderer)
{
    return dynamic_cast<Renderer*>(renderer);
}
