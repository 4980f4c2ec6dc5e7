/*
 * Holds one UI element's drawing state and copies changes of it into the records its canvas
 * batches from. Setters store a value and raise dirty bits, which queue the renderer with the
 * canvas manager. SyncToRecords later writes the flagged parts to the main record and, if
 * attached, the pop record, then clears the bits. Transform, parent and sibling changes arrive
 * through three class-wide change systems; they raise the same bits or flag a record list for an
 * order rebuild. SetCanvas must run before bits are raised for a new canvas, because the queue is
 * keyed by canvas.
 */
#include "Modules/UI/CanvasRenderer.h"
#include <algorithm>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasAssetServices.h"
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasManager.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

VZ_DEFINE_OBJECT_CLASS(UI::CanvasRenderer)
VZ_IMPLEMENT_OBJECT_SERIALIZE(UI::CanvasRenderer)

namespace
{
// IDs of the class-wide change systems, -1 until InitializeClass registers them. The code that
// polls or subscribes tests for a negative ID first where it can run before that.
int32_t s_TransformChangeSystem = -1;
int32_t s_ParentHierarchyChangeSystem = -1;
int32_t s_SiblingHierarchyChangeSystem = -1;

// What the setters raise.
constexpr uint16_t kRaiseMoved = 0x813;
// Each raise mask here contains 0x800, so bits from any setter share that one. 0x400 is only in
// this mask and in kRaiseClear.
constexpr uint16_t kRaiseFirstRegistration = 0xC02;
constexpr uint16_t kRaiseCull = 0xA00;
constexpr uint16_t kRaiseMesh = 0x825;
constexpr uint16_t kRaiseClip = 0x810;
constexpr uint16_t kRaiseColor = 0x840;
constexpr uint16_t kRaiseCanvasGroup = 0x880;
constexpr uint16_t kRaiseMaterials = 0x808;
constexpr uint16_t kRaiseAddToCanvas = 0xBFF;
constexpr uint16_t kRaiseClear = 0xC6D;
// The bits that tell the renderer moved.
constexpr uint16_t kMovedBits = 0x407;

Transform* TransformOf(const Vuzad::Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

UI::CanvasRenderer* RendererOn(const TransformAccess& access)
{
    Transform* transform = GetTransformFromAccess(access);
    GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<UI::CanvasRenderer>() : nullptr;
}

UI::Canvas* NearestCanvas(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<UI::Canvas*>(FindComponentInParents(*gameObject, UI::Canvas::GetClassTypeStatic()));
}

// Flag 4 on the canvas, then on each ancestor, stopping after the first one that has a record.
void MarkOrderDirtyUpward(UI::Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    // The starting canvas is flagged whether or not it has records; the record count is tested on
    // ancestors only. Empty ancestors are flagged and passed through, so the walk reaches the
    // nearest one that draws something.
    canvas->GetRecordList().flags |= UI::UIRendererRecordList::kRebuildOrder;
    for (UI::Canvas* ancestor = canvas->GetParentCanvas(); ancestor != nullptr; ancestor = ancestor->GetParentCanvas())
    {
        ancestor->GetRecordList().flags |= UI::UIRendererRecordList::kRebuildOrder;
        if (ancestor->GetRecordList().GetRecordCount() > 0)
            break;
    }
}

int32_t SnapshotSubMeshCount(const SharedMeshData* snapshot)
{
    return snapshot != nullptr ? static_cast<int32_t>(snapshot->m_SubMeshes.size()) : 0;
}
}

namespace UI
{
// ------------------------------------------------------------------------------------------
// Record steps that read the renderer

void UIRendererRecord::SetMeshSnapshot(const CanvasRenderer& renderer, const dynamic_array<int32_t>& slotMaterials)
{
    // The record holds its own reference to the snapshot, apart from the renderer's. The old one
    // is dropped first, also when there is no new mesh, so a record never keeps a mesh its
    // renderer has let go of once synced.
    ReleaseMeshSnapshot();
    SharedMeshData* snapshot = renderer.GetMeshSnapshot();
    if (snapshot == nullptr)
    {
        slotCount = 0;
        return;
    }
    snapshot->Acquire();
    meshSnapshot = snapshot;
    const int32_t copied = std::min(SnapshotSubMeshCount(snapshot), kMaxRecordSlots);
    for (int32_t i = 0; i < copied; ++i)
        subMeshes[i] = snapshot->m_SubMeshes[size_t(i)];
    // A slot needs both a submesh and a material: 3 submeshes with 2 materials give 2 slots,
    // provided kMaxRecordSlots is not below 2. With no materials the record has no slots even
    // though the mesh is held.
    slotCount = std::min(copied, static_cast<int32_t>(slotMaterials.size()));
}

void UIRendererRecord::SetMaterialsAndTextures(const CanvasRenderer& renderer, const dynamic_array<int32_t>& slotMaterials)
{
    const int32_t count = std::min(static_cast<int32_t>(slotMaterials.size()), kMaxRecordSlots);
    for (int32_t i = 0; i < count; ++i)
        materials[i] = slotMaterials[size_t(i)];
    // Computed again here because a material count can change without a mesh change. It is the
    // same minimum SetMeshSnapshot takes, so the result does not depend on which of the two ran
    // last.
    slotCount = std::min(std::min(SnapshotSubMeshCount(renderer.GetMeshSnapshot()), count), kMaxRecordSlots);
    textureID = renderer.GetTextureID();
    alphaTextureID = renderer.GetAlphaTextureID();
    texelSize = renderer.GetTexelSize();
    textureIsAlphaOnly = renderer.GetTextureIsAlphaOnly() ? 1 : 0;
}

// ------------------------------------------------------------------------------------------
// Construction and class callbacks

CanvasRenderer::CanvasRenderer(MemLabelId label)
    : Vuzad::Component(label)
    , m_Color(1.0f, 1.0f, 1.0f, 1.0f)
    , m_MeshSnapshot(nullptr)
    , m_TextureID(0)
    , m_AlphaTextureID(0)
    , m_TexelSize(0.0f, 0.0f, 0.0f, 0.0f)
    , m_TextureIsAlphaOnly(0)
    , m_DirtyBits(0)
    , m_Cull(0)
    , m_CullTransparentMesh(false)
    , m_RectClipping(0)
    , m_ClipRect(0.0f, 0.0f, 0.0f, 0.0f)
    , m_HasPopInstruction(0)
    , m_Canvas(nullptr)
    , m_VertexContribution(0)
    , m_IndexContribution(0)
    , m_RegisteredWithChangeSystems(0)
{
}

CanvasRenderer::~CanvasRenderer()
{
    // Does nothing after Teardown, whose Clear has already dropped the snapshot and nulled the
    // pointer.
    ReleaseMeshSnapshot();
}

void CanvasRenderer::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<CanvasRenderer>(row, false);
    registration.initializeClass = &CanvasRenderer::InitializeClass;
    registration.cleanupClass = &CanvasRenderer::CleanupClass;
    RegisterClassType(registration);
}

void CanvasRenderer::InitializeClass()
{
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    s_TransformChangeSystem =
        changes.RegisterSystem("gCanvasRendererTransformGlobalTRSChangeSystem",
                               TransformChangeDispatch::kTranslation | TransformChangeDispatch::kRotation | TransformChangeDispatch::kScale);
    // This system calls back with the changed transforms, whereas the other two only collect
    // changes until ProcessTransformChanges, ProcessSiblingChanges or Deactivate reads and clears
    // them.
    s_ParentHierarchyChangeSystem = GetTransformHierarchyChangeDispatch().RegisterSystemForTypes("gCanvasRendererParentHierarchyChangeSystem",
                                                                                                 GetClassTypeStatic(),
                                                                                                 TransformHierarchyChangeDispatch::kParentChanged,
                                                                                                 &OnParentHierarchyChanged);
    s_SiblingHierarchyChangeSystem = changes.RegisterSystem("gCanvasRendererSiblingHierarchyChangeSystem", TransformChangeDispatch::kSiblingOrder);
    GetMessageHandler().RegisterMessageCallback(GetClassTypeStatic(), kOnCanvasGroupChanged, &OnCanvasGroupChanged, nullptr);
    GetMessageHandler().RegisterMessageCallback(GetClassTypeStatic(), kOnCanvasHierarchyChanged, &OnCanvasHierarchyChanged, nullptr);
}

void CanvasRenderer::CleanupClass()
{
    GetTransformChangeDispatch().UnregisterSystem(s_TransformChangeSystem);
    GetTransformHierarchyChangeDispatch().UnregisterSystem(s_ParentHierarchyChangeSystem);
    GetTransformChangeDispatch().UnregisterSystem(s_SiblingHierarchyChangeSystem);
}

int32_t CanvasRenderer::GetTransformChangeSystem()
{
    return s_TransformChangeSystem;
}

int32_t CanvasRenderer::GetParentHierarchyChangeSystem()
{
    return s_ParentHierarchyChangeSystem;
}

int32_t CanvasRenderer::GetSiblingHierarchyChangeSystem()
{
    return s_SiblingHierarchyChangeSystem;
}

// ------------------------------------------------------------------------------------------
// Setters

void CanvasRenderer::RaiseDirty(uint16_t bits)
{
    // Bits accumulate until SyncToRecords clears them, so several setters in a row cost one sync.
    // They are kept even when there is no manager to queue with. The queue entry is filed under
    // the current m_Canvas, which may be null.
    m_DirtyBits |= bits;
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddDirtyRenderer(m_Canvas, *this);
}

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    if (color.r != m_Color.r || color.g != m_Color.g || color.b != m_Color.b || color.a != m_Color.a)
        m_Color = color;
    RaiseDirty(kRaiseColor);
}

void CanvasRenderer::SetCull(bool cull)
{
    if ((m_Cull != 0) == cull)
        return;
    m_Cull = cull ? 1 : 0;
    RaiseDirty(kRaiseCull);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // The enabled flag is part of the test because DisableRectClipping leaves m_ClipRect as it
    // was: enabling again with the same rectangle must still raise the clip bits.
    if (m_RectClipping != 0 && rect.x == m_ClipRect.x && rect.y == m_ClipRect.y && rect.width == m_ClipRect.width && rect.height == m_ClipRect.height)
        return;
    m_RectClipping = 1;
    m_ClipRect = rect;
    RaiseDirty(kRaiseClip);
}

void CanvasRenderer::DisableRectClipping()
{
    if (m_RectClipping == 0)
        return;
    m_RectClipping = 0;
    RaiseDirty(kRaiseClip);
}

void CanvasRenderer::ResizeMaterials(dynamic_array<int32_t>& materials, int32_t count)
{
    // Tested before the cast to size_t, where -1 would turn into a huge count.
    if (count < 0)
    {
        VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Material count must not be negative (%d).", count);
        return;
    }
    if (size_t(count) == materials.size())
        return;
    // Existing entries stay and new ones start as 0: growing from 1 to 3 keeps slot 0 and fills
    // slots 1 and 2.
    materials.resize_initialized(size_t(count), 0);
    RaiseDirty(kRaiseMaterials);
}

void CanvasRenderer::SetMaterialCount(int32_t count)
{
    ResizeMaterials(m_Materials, count);
}

void CanvasRenderer::SetPopMaterialCount(int32_t count)
{
    ResizeMaterials(m_PopMaterials, count);
}

void CanvasRenderer::SetMaterialIn(dynamic_array<int32_t>& materials, Material* material, int32_t index)
{
    if (index < 0 || size_t(index) >= materials.size())
    {
        ErrorStringObject("Failed setting material. Index is out of bounds.", GetInstanceID());
        return;
    }
    // Read before the slot is overwritten. Comparing the resolved objects means that assigning the
    // material already in the slot raises nothing.
    Material* previous = PPtr<Material>(materials[size_t(index)]).Get();
    materials[size_t(index)] = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    if (previous != material)
        RaiseDirty(kRaiseMaterials);
}

void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    SetMaterialIn(m_Materials, material, index);
}

void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    SetMaterialIn(m_PopMaterials, material, index);
}

void CanvasRenderer::SetTexture(Object* texture)
{
    CanvasTextureInfo info;
    CanvasAssetServices* services = GetCanvasAssetServices();
    // info is only read when this is true. A null object, missing services or an object that is
    // not a texture all end up the same way: ID 0, a zero texel size and no alpha-only flag.
    const bool isTexture = texture != nullptr && services != nullptr && services->GetTextureInfo(*texture, info);
    const uint32_t id = isTexture ? info.textureID.m_ID : 0;
    const uint8_t alphaOnly = isTexture && info.alphaOnly ? 1 : 0;
    const bool changed = id != m_TextureID || alphaOnly != m_TextureIsAlphaOnly;
    m_TextureID = id;
    m_TextureIsAlphaOnly = alphaOnly;
    m_TexelSize = isTexture ? Vector4f(info.texelWidth, info.texelHeight, float(info.width), float(info.height)) : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    if (changed)
        RaiseDirty(kRaiseMaterials);
}

void CanvasRenderer::SetAlphaTexture(Object* texture)
{
    CanvasTextureInfo info;
    CanvasAssetServices* services = GetCanvasAssetServices();
    const uint32_t id = texture != nullptr && services != nullptr && services->GetTextureInfo(*texture, info) ? info.textureID.m_ID : 0;
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    RaiseDirty(kRaiseMaterials);
}

void CanvasRenderer::ReleaseMeshSnapshot()
{
    if (m_MeshSnapshot != nullptr)
        m_MeshSnapshot->Release();
    m_MeshSnapshot = nullptr;
}

void CanvasRenderer::SetMesh(Object* mesh)
{
    // The old snapshot and bounds go first, so a null, non-mesh or unreadable argument leaves the
    // renderer with no mesh. The mesh bits are raised in each of these cases, which lets the
    // records drop the old mesh as well.
    ReleaseMeshSnapshot();
    m_LocalBounds = MinMaxAABB();
    CanvasAssetServices* services = GetCanvasAssetServices();
    if (mesh != nullptr && services != nullptr && services->IsMesh(*mesh))
    {
        if (services->IsMeshReadable(*mesh))
        {
            // Stored without a further Acquire: this is the one reference ReleaseMeshSnapshot
            // gives back.
            m_MeshSnapshot = services->AcquireSharedMeshData(*mesh);
            m_LocalBounds = MinMaxAABB(services->GetMeshLocalBounds(*mesh));
            // A warning only. The snapshot keeps all its submeshes; the limit is applied where
            // they are copied to a record and where UpdateGeometryCounts adds them up.
            if (services->GetSubMeshCount(*mesh) > kMaxRecordSlots)
                VZ_REPORT_OBJECT(kModeWarning,
                                 mesh->GetInstanceID(),
                                 "Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                                 mesh->GetName(),
                                 kMaxRecordSlots);
        }
        else
        {
            VZ_REPORT_OBJECT(kModeError,
                             mesh->GetInstanceID(),
                             "Mesh '%s' is not readable and can not be used. The CanvasRenderer requires read access to the mesh.",
                             mesh->GetName());
        }
    }
    RaiseDirty(kRaiseMesh);
}

void CanvasRenderer::SetHasPopInstruction(bool hasPopInstruction)
{
    if ((m_HasPopInstruction != 0) == hasPopInstruction)
        return;
    m_HasPopInstruction = hasPopInstruction ? 1 : 0;
    // Raises no dirty bits; the canvas's list is flagged for an order rebuild instead. Without a
    // canvas only the field changes.
    if (m_Canvas != nullptr)
        m_Canvas->GetRecordList().flags |= UIRendererRecordList::kRebuildOrder;
}

void CanvasRenderer::Clear()
{
    // Resets mesh, colour, main materials and textures. Cull and rect clipping keep their values.
    SetMesh(nullptr);
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    // The colour above was written directly, without SetColor, so this raise has to cover it:
    // 0xC6D contains the 0x40 of kRaiseColor.
    RaiseDirty(kRaiseClear);
}

int32_t CanvasRenderer::GetAbsoluteDepth() const
{
    // -1 stands for a renderer without a main record, since the handle's depth means nothing until
    // it is attached.
    return m_MainHandle.IsAttached() ? m_MainHandle.depth : -1;
}

bool CanvasRenderer::HasMoved()
{
    // Both calls drain the pending changes of all renderers, not just this one, and clear them in
    // the change systems. The other renderers keep what was found as dirty bits, so a later
    // HasMoved on them still answers true until their next sync.
    ProcessSiblingChanges();
    ProcessTransformChanges();
    return (m_DirtyBits & kMovedBits) != 0;
}

// ------------------------------------------------------------------------------------------
// Canvas membership and records

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    // Must come before m_Canvas changes, because the dirty entry is filed under the old canvas.
    // The dirty bits themselves stay set, but nothing is queued for the new canvas until the next
    // RaiseDirty.
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveDirtyRenderer(m_Canvas, *this);
    // The contributions describe this renderer's share of one canvas's totals. Carried over, they
    // would be subtracted from a list they were never added to.
    m_VertexContribution = 0;
    m_IndexContribution = 0;
    m_Canvas = canvas;
}

void CanvasRenderer::AddToCanvas(Canvas* canvas, bool pop)
{
    if (canvas == nullptr)
        return;
    // Done first so that the raise at the end queues the renderer under this canvas.
    SetCanvas(canvas);
    canvas->GetRecordList().AddRenderer(pop ? m_PopHandle : m_MainHandle);
    // Repeated here because SetCanvas returns early when the canvas is unchanged. The next
    // UpdateGeometryCounts then adds the full counts, which expects list totals that do not yet
    // include this renderer.
    m_VertexContribution = 0;
    m_IndexContribution = 0;
    // Raises nearly the whole mask, since a newly added record has to be filled from scratch.
    RaiseDirty(kRaiseAddToCanvas);
}

void CanvasRenderer::UpdateGeometryCounts()
{
    if (m_Canvas == nullptr)
        return;
    // A culled renderer, or one without a mesh, contributes zero, so culling takes its earlier
    // share out of the totals.
    uint32_t vertices = 0;
    uint32_t indices = 0;
    if (m_Cull == 0 && m_MeshSnapshot != nullptr)
    {
        const size_t count = std::min(m_MeshSnapshot->m_SubMeshes.size(), size_t(kMaxRecordSlots));
        for (size_t i = 0; i < count; ++i)
        {
            vertices += m_MeshSnapshot->m_SubMeshes[i].vertexCount;
            indices += m_MeshSnapshot->m_SubMeshes[i].indexCount;
        }
    }
    // The pop record draws the same mesh a second time: 100 vertices count as 200.
    if (m_HasPopInstruction != 0)
    {
        vertices *= 2;
        indices *= 2;
    }
    UIRendererRecordList& list = m_Canvas->GetRecordList();
    if (vertices != m_VertexContribution)
    {
        // Replaces the old share by the new one: a total of 1000 with a share of 100 that grows to
        // 150 becomes 1050. The counts are unsigned, so a total smaller than the old share is
        // taken as 0 before adding instead of wrapping. Running this again with nothing changed
        // does nothing, which is why SyncRecord may call it for both cull and mesh and for both
        // records.
        list.vertexCount = (list.vertexCount >= m_VertexContribution ? list.vertexCount - m_VertexContribution : 0) + vertices;
        m_VertexContribution = vertices;
    }
    if (indices != m_IndexContribution)
    {
        list.indexCount = (list.indexCount >= m_IndexContribution ? list.indexCount - m_IndexContribution : 0) + indices;
        m_IndexContribution = indices;
    }
}

float CanvasRenderer::GetInheritedAlpha() const
{
    return ComputeCanvasGroupAlpha(TransformOf(*this), nullptr, 1.0f);
}

void CanvasRenderer::SyncRecord(UIRendererRecord& record, UIRendererRecordList& list, const UIRendererRecordHandle& handle,
                                const dynamic_array<int32_t>& materials, uint16_t bits)
{
    // Transform, canvas bounds and clip changes regenerate batches only when a structural bit is
    // raised with them. Index, cull, mesh, local bounds, colour, alpha and material changes always
    // do.
    const bool structural = (bits & kDirtyStructural) != 0;
    const uint16_t regenerate = UIRendererRecordList::kRegenerateBatches;
    if ((bits & kDirtyIndex) != 0)
    {
        record.recordIndex = handle.recordIndex;
        list.flags |= regenerate;
    }
    if ((bits & kDirtyTransform) != 0)
    {
        Transform* transform = TransformOf(*this);
        // Stores the product of the list's canvas matrix and the local-to-world matrix. A renderer
        // without a transform counts as identity.
        MultiplyMatrices3x4(list.canvasMatrix, transform != nullptr ? transform->GetLocalToWorldMatrix() : kMatrix4x4Identity, record.transform);
        if (structural)
            list.flags |= regenerate;
    }
    if ((bits & kDirtyCull) != 0)
    {
        UpdateGeometryCounts();
        record.cull = m_Cull;
        record.cullTransparentMesh = m_CullTransparentMesh ? 1 : 0;
        list.flags |= regenerate;
    }
    if ((bits & kDirtyMesh) != 0)
    {
        UpdateGeometryCounts();
        list.flags |= regenerate;
        record.SetMeshSnapshot(*this, materials);
    }
    if ((bits & kDirtyLocalBounds) != 0)
    {
        record.localBounds = m_LocalBounds;
        list.flags |= regenerate;
    }
    if ((bits & kDirtyCanvasBounds) != 0)
    {
        if (structural)
            list.flags |= regenerate;
        // Comes after the transform and local bounds steps, so the record already holds their new
        // values when its canvas bounds are updated.
        record.UpdateCanvasBounds();
    }
    if ((bits & kDirtyClip) != 0)
    {
        record.clipEnabled = m_RectClipping;
        record.clipRect = m_ClipRect;
        if (structural)
            list.flags |= regenerate;
    }
    if ((bits & kDirtyColor) != 0)
    {
        record.color = m_Color;
        list.flags |= regenerate;
    }
    if ((bits & kDirtyInheritedAlpha) != 0)
    {
        record.inheritedAlpha = GetInheritedAlpha();
        list.flags |= regenerate;
    }
    if ((bits & kDirtyMaterials) != 0)
    {
        list.flags |= regenerate;
        record.SetMaterialsAndTextures(*this, materials);
    }
}

void CanvasRenderer::SyncToRecords(JobFence& fence)
{
    // On both early returns the bits stay set, so changes made while detached or inactive are not
    // lost and are written by a later sync. The fence is left alone too, which avoids waiting when
    // there is nothing to write.
    if (!m_MainHandle.IsAttached() || m_DirtyBits == 0)
        return;
    const bool active = m_GameObject != nullptr && m_GameObject->IsActive();
    if (!active && (m_DirtyBits & kDirtySyncWhileInactive) == 0)
        return;
    // The batch jobs read the records.
    CompleteJobFenceIfSet(fence);
    const uint16_t bits = m_DirtyBits;
    UIRendererRecordList& mainList = *m_MainHandle.list;
    // Both records get the same bits but their own handle and material list.
    SyncRecord(mainList.GetRecord(m_MainHandle.recordIndex), mainList, m_MainHandle, m_Materials, bits);
    if (m_PopHandle.IsAttached())
    {
        UIRendererRecordList& popList = *m_PopHandle.list;
        SyncRecord(popList.GetRecord(m_PopHandle.recordIndex), popList, m_PopHandle, m_PopMaterials, bits);
    }
    // Cleared only after both records are written; clearing earlier would not affect the copy in
    // bits, but HasMoved reads this field and answers false from here on.
    m_DirtyBits = 0;
}

// ------------------------------------------------------------------------------------------
// Change handling

bool CanvasRenderer::FindCanvas()
{
    // Returns false only when there is no canvas and no list holding the main record, so nothing
    // could be flagged. OnParentChanged then raises the moved bits instead.
    Canvas* canvas = NearestCanvas(m_GameObject);
    SetCanvas(canvas);
    if (canvas != nullptr)
    {
        MarkOrderDirtyUpward(canvas);
        // The record may still sit in the previous canvas's list after a move to another canvas.
        // That list needs a rebuild as well as the new one.
        if (m_MainHandle.list != nullptr && m_MainHandle.list != &canvas->GetRecordList())
            m_MainHandle.list->flags |= UIRendererRecordList::kRebuildOrder;
        return true;
    }
    if (m_MainHandle.list != nullptr)
    {
        m_MainHandle.list->flags |= UIRendererRecordList::kRebuildOrder;
        return true;
    }
    return false;
}

void CanvasRenderer::OnParentChanged()
{
    if (!FindCanvas())
        RaiseDirty(kRaiseMoved);
}

void CanvasRenderer::OnTransformChanged(bool fromTransformSystem)
{
    // On a pixel-perfect canvas outside world space, a move can change the snapped size, so the
    // object is told its dimensions changed. Deactivate passes false, which keeps this message
    // from being sent while the object is going inactive.
    if (fromTransformSystem && m_Canvas != nullptr && m_Canvas->GetEffectiveRenderMode() != Canvas::kWorldSpace && m_Canvas->GetPixelPerfect() &&
        m_GameObject != nullptr)
    {
        MessageData data;
        m_GameObject->SendMessage(kOnRectTransformDimensionsChange, data);
    }
    RaiseDirty(kRaiseMoved);
}

void CanvasRenderer::ProcessTransformChanges()
{
    if (s_TransformChangeSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    // Reading clears the changes, so each one is handed out once. Transforms whose object has no
    // CanvasRenderer are skipped.
    GetTransformChangeDispatch().GetAndClearChangedTransforms(s_TransformChangeSystem, changed);
    for (const TransformAccess& access : changed)
        if (CanvasRenderer* renderer = RendererOn(access))
            renderer->OnTransformChanged(true);
}

void CanvasRenderer::ProcessSiblingChanges()
{
    if (s_SiblingHierarchyChangeSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    GetTransformChangeDispatch().GetAndClearChangedTransforms(s_SiblingHierarchyChangeSystem, changed);
    for (const TransformAccess& access : changed)
    {
        CanvasRenderer* renderer = RendererOn(access);
        // A new sibling order changes drawing order but not the record's contents, so the list is
        // flagged and no dirty bits are raised. Renderers without a main record have no list to
        // flag.
        if (renderer != nullptr && renderer->m_MainHandle.list != nullptr)
            renderer->m_MainHandle.list->flags |= UIRendererRecordList::kRebuildOrder;
    }
}

void CanvasRenderer::OnParentHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (CanvasRenderer* renderer = RendererOn(transforms[i]))
            renderer->OnParentChanged();
}

void CanvasRenderer::OnCanvasGroupChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->RaiseDirty(kRaiseCanvasGroup);
}

void CanvasRenderer::OnCanvasHierarchyChanged(Object* receiver, int32_t, MessageData&)
{
    CanvasRenderer& renderer = *static_cast<CanvasRenderer*>(receiver);
    // The parent canvas is read through m_Canvas, so this has to come before SetCanvas clears it.
    // Flagging starts at the parent, not at the canvas being left.
    if (renderer.m_Canvas != nullptr)
        MarkOrderDirtyUpward(renderer.m_Canvas->GetParentCanvas());
    renderer.SetCanvas(nullptr);
}

// ------------------------------------------------------------------------------------------
// Life cycle

void CanvasRenderer::SetChangeSystemInterest(bool interested)
{
    Transform* transform = TransformOf(*this);
    // Interest is stored per transform index in a hierarchy, so without a hierarchy there is
    // nothing to set.
    if (transform == nullptr || !transform->HasHierarchy())
        return;
    const TransformAccess access = transform->GetTransformAccess();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    if (s_TransformChangeSystem >= 0)
        changes.SetSystemInterested(*access.hierarchy, int32_t(access.index), s_TransformChangeSystem, interested);
    if (s_SiblingHierarchyChangeSystem >= 0)
        changes.SetSystemInterested(*access.hierarchy, int32_t(access.index), s_SiblingHierarchyChangeSystem, interested);
}

void CanvasRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_GameObject == nullptr || !m_GameObject->IsActive())
        return;
    // Registers once per activation; Deactivate resets the flag, so the next activation subscribes
    // again and raises these bits again.
    if (m_RegisteredWithChangeSystems == 0)
    {
        SetChangeSystemInterest(true);
        m_RegisteredWithChangeSystems = 1;
        RaiseDirty(kRaiseFirstRegistration);
    }
    // An attached renderer keeps its canvas. Otherwise the nearest canvas is looked up and flagged
    // for an order rebuild; with none found, SetCanvas stores null and MarkOrderDirtyUpward
    // returns at once.
    if ((mode & 1) == 0 && !m_MainHandle.IsAttached())
    {
        Canvas* canvas = NearestCanvas(m_GameObject);
        SetCanvas(canvas);
        MarkOrderDirtyUpward(canvas);
    }
    if ((mode & 8) != 0 && m_Canvas != nullptr)
        MarkOrderDirtyUpward(m_Canvas);
}

void CanvasRenderer::Deactivate(int32_t deactivateKind)
{
    if (m_RegisteredWithChangeSystems == 0)
        return;
    m_RegisteredWithChangeSystems = 0;
    Transform* transform = TransformOf(*this);
    // Changes still pending are handled now, before interest is dropped below, because this
    // renderer would no longer be listed for them afterwards. A pending sibling change goes
    // through OnParentChanged, which looks up the canvas again and flags the lists involved. Other
    // deactivate kinds skip this and only unsubscribe.
    if (deactivateKind == 0 && transform != nullptr && transform->HasHierarchy())
    {
        const TransformAccess access = transform->GetTransformAccess();
        TransformChangeDispatch& changes = GetTransformChangeDispatch();
        if (changes.GetAndClearChanged(*access.hierarchy, int32_t(access.index), s_SiblingHierarchyChangeSystem))
            OnParentChanged();
        if (changes.GetAndClearChanged(*access.hierarchy, int32_t(access.index), s_TransformChangeSystem))
            OnTransformChanged(false);
    }
    SetChangeSystemInterest(false);
}

void CanvasRenderer::WillDestroyComponent()
{
    // Also takes the renderer out of the manager's dirty queue for its canvas.
    SetCanvas(nullptr);
}

void CanvasRenderer::Teardown()
{
    // Waits for the canvas's batch jobs before the records they may be reading are removed.
    if (m_Canvas != nullptr && (m_MainHandle.IsAttached() || m_PopHandle.IsAttached()))
        CompleteJobFenceIfSet(m_Canvas->GetBatchData().batchJobFence);
    if (m_MainHandle.list != nullptr)
        m_MainHandle.list->RemoveRenderer(m_MainHandle);
    if (m_PopHandle.list != nullptr)
        m_PopHandle.list->RemoveRenderer(m_PopHandle);
    // Clear raises dirty bits and so queues the renderer again. The removal below must come after
    // it, or the manager would keep a pointer to a renderer that is going away.
    Clear();
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveDirtyRenderer(m_Canvas, *this);
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Flags an order rebuild only; no dirty bits are raised here.
    if (m_MainHandle.list != nullptr)
        m_MainHandle.list->flags |= UIRendererRecordList::kRebuildOrder;
}
}
