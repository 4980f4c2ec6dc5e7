/*
 * Keeps each canvas in its place in the canvas tree and reacts when the hierarchy or a property
 * changes. A canvas with no parent, or with override sorting, belongs in the CanvasManager's list;
 * another sits in its parent's m_NestedCanvases. m_ParentCanvas is set in both cases, and root,
 * sorting and pixel-perfect lookups walk up through it. Enabling, disabling or destroying sends
 * kOnCanvasHierarchyChanged down the transforms, and the canvases that receive it search for their
 * parent again. Setters and loading compare values with the m_Previous fields or the current ones,
 * so that only real changes cause a re-sort, a message or a dirty mark.
 */
#include "Modules/UI/Canvas.h"
#include <cmath>
#include "Modules/UI/CanvasManager.h"
#include "Modules/UI/CanvasRenderServices.h"
#include "Modules/UI/Internal/ComponentTransforms.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformAccessComponents.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

VZ_DEFINE_OBJECT_CLASS(UI::Canvas)
VZ_IMPLEMENT_OBJECT_SERIALIZE(UI::Canvas)

MessageIdentifier kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", MessageIdentifier::kSendToScripts);

namespace
{
// The three IDs stay at -1 until InitializeClass registers the systems, and
// SetChangeSystemInterest skips a system whose ID is still negative.
int32_t s_GlobalTRSChangeSystem = -1;
int32_t s_SiblingHierarchyChangeSystem = -1;
int32_t s_ParentHierarchyChangeSystem = -1;

using UI::detail::RectTransformOf;
using UI::detail::TransformOf;

// fmin and fmax return the other operand when one is NaN, so a NaN side in one box does not spread
// into the union. Boxes spanning 0 to 10 and 5 to 30 on an axis give 0 to 30.
void Grow(MinMaxAABB& box, const MinMaxAABB& other)
{
    box.m_Min = Vector3f(std::fmin(box.m_Min.x, other.m_Min.x), std::fmin(box.m_Min.y, other.m_Min.y), std::fmin(box.m_Min.z, other.m_Min.z));
    box.m_Max = Vector3f(std::fmax(box.m_Max.x, other.m_Max.x), std::fmax(box.m_Max.y, other.m_Max.y), std::fmax(box.m_Max.z, other.m_Max.z));
}
}

namespace UI
{
// ------------------------------------------------------------------------------------------
// Construction and class callbacks

Canvas::Canvas(MemLabelId label)
    : Behaviour(label)
    , m_RenderMode(kWorldSpace)
    , m_CameraInstanceID(kInstanceIDNone)
    , m_PlaneDistance(100.0f)
    , m_PixelPerfect(false)
    , m_ReceivesEvents(true)
    , m_OverrideSorting(false)
    , m_OverridePixelPerfect(false)
    , m_SortingBucketNormalizedSize(0.0f)
    , m_AdditionalShaderChannelsFlag(0)
    , m_SortingLayerID(0)
    , m_SortingOrder(0)
    , m_TargetDisplay(0)
    , m_ParentCanvas(nullptr)
    , m_ScaleFactor(1.0f)
    , m_ReferencePixelsPerUnit(100.0f)
    , m_PreviousPlaneDistance(100.0f)
    , m_PreviousPixelPerfect(false)
    , m_PreviousOverrideSorting(false)
    , m_PreviousSortingBucketNormalizedSize(0.0f)
    , m_SortingLayerValue(0)
    , m_OrderIndex(-1.0f)
    , m_Destroying(false)
    , m_CombinedBoundsStale(true)
{
}

Canvas::~Canvas() = default;

void Canvas::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Canvas>(row, false);
    registration.initializeClass = &Canvas::InitializeClass;
    registration.cleanupClass = &Canvas::CleanupClass;
    RegisterClassType(registration);
}

// Registers the hierarchy message, the manager and the change systems. The first two systems get
// no callback here and are reached through their IDs; the parent system calls
// OnParentHierarchyChanged directly.
void Canvas::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetClassTypeStatic(), kOnCanvasHierarchyChanged, &Canvas::OnCanvasHierarchyChanged, nullptr);
    CanvasManager::Initialize();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    s_GlobalTRSChangeSystem =
        changes.RegisterSystem("gTransformGlobalTRSChangeSystem",
                               TransformChangeDispatch::kTranslation | TransformChangeDispatch::kRotation | TransformChangeDispatch::kScale);
    s_SiblingHierarchyChangeSystem = changes.RegisterSystem("gSiblingHierarchyChangeSystem", TransformChangeDispatch::kSiblingOrder);
    s_ParentHierarchyChangeSystem = GetTransformHierarchyChangeDispatch().RegisterSystem(
        "gParentHierarchyChangeSystem", TransformHierarchyChangeDispatch::kParentChanged, &Canvas::OnParentHierarchyChanged);
}

void Canvas::CleanupClass()
{
    CanvasManager::Cleanup();
}

int32_t Canvas::GetGlobalTRSChangeSystem()
{
    return s_GlobalTRSChangeSystem;
}

int32_t Canvas::GetSiblingHierarchyChangeSystem()
{
    return s_SiblingHierarchyChangeSystem;
}

int32_t Canvas::GetParentHierarchyChangeSystem()
{
    return s_ParentHierarchyChangeSystem;
}

// ------------------------------------------------------------------------------------------
// The hierarchy of canvases

Canvas& Canvas::GetRootCanvas()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

const Canvas& Canvas::GetRootCanvas() const
{
    // Casting const away is harmless here because the walk to the root writes nothing.
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

// Finds the canvas whose sorting applies: the nearest one, starting with this, that overrides
// sorting, or else the root. With root A, an overriding child B and a plain grandchild C, both B
// and C give B.
const Canvas& Canvas::GetSortingCanvas() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

// The same walk as GetSortingCanvas, but it stops at m_OverridePixelPerfect, so one canvas can
// take its sorting and its pixel-perfect setting from different ancestors.
const Canvas& Canvas::GetPixelPerfectCanvas() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverridePixelPerfect)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

bool Canvas::IsActiveAndEnabled() const
{
    return GetEnabled() && m_GameObject != nullptr && m_GameObject->IsActive();
}

// The list holds a child at most once, so adding it again is harmless; CheckConsistency and
// OnOverrideSortingChanged can both add the same canvas. The order is rebuilt even when the child
// was already listed.
void Canvas::AddNestedCanvas(Canvas& child)
{
    bool listed = false;
    for (Canvas* nested : m_NestedCanvases)
        listed = listed || nested == &child;
    if (!listed)
        m_NestedCanvases.push_back(&child);
    m_RecordList.flags |= UIRendererRecordList::kRebuildOrder;
}

// Does nothing when the child is not listed. Otherwise it also takes the child off the manager's
// dirty list, so OnOverrideSortingChanged and CheckConsistency call MarkDirty after it to have the
// moved canvas updated.
void Canvas::RemoveNestedCanvas(Canvas& child)
{
    for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
    {
        if (m_NestedCanvases[i] != &child)
            continue;
        m_NestedCanvases.erase(m_NestedCanvases.begin() + i);
        m_RecordList.flags |= UIRendererRecordList::kRebuildOrder;
        if (CanvasManager* manager = GetCanvasManager())
            manager->RemoveDirtyCanvas(child);
        return;
    }
}

// Picks the list to leave from the current m_ParentCanvas and m_OverrideSorting, so neither may
// have changed since the canvas was placed. That is why OnOverrideSortingChanged, which runs after
// the flag has flipped, moves the canvas itself instead of calling this.
void Canvas::LeaveCurrentPlace()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->RemoveCanvas(*this);
    }
    else
    {
        m_ParentCanvas->RemoveNestedCanvas(*this);
    }
}

void Canvas::EnterPlace(Canvas* parent)
{
    // Stored even when override sorting puts the canvas in the manager's list, because the walks
    // to the root and to the pixel-perfect canvas still have to pass through the parent.
    m_ParentCanvas = parent;
    if (parent == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->AddCanvas(*this);
    }
    else
    {
        parent->AddNestedCanvas(*this);
    }
}

// Finds the nearest usable canvas above this one and moves this canvas there. An unchanged parent
// ends the call before either list is touched, so repeated hierarchy messages cost only the
// search.
void Canvas::UpdateParentCanvas()
{
    Canvas* newParent = nullptr;
    Transform* own = TransformOf(*this);
    // The search starts at the parent transform, so that this canvas does not find itself.
    Transform* from = own != nullptr ? own->GetParent() : nullptr;
    while (from != nullptr && from->GetGameObject() != nullptr)
    {
        Canvas* candidate = static_cast<Canvas*>(FindComponentInParents(*from->GetGameObject(), GetClassTypeStatic()));
        if (candidate == nullptr)
            break;
        // A canvas being destroyed is still attached to its object while its children search, so
        // m_Destroying is what keeps them from choosing it again.
        const bool usable = (candidate->GetGameObject()->IsActive() || candidate->IsActiveAndEnabled()) && !candidate->m_Destroying;
        if (usable)
        {
            newParent = candidate;
            break;
        }
        // Continues above the rejected canvas. Searching again from the same object would return
        // the same candidate and the loop would not end.
        Transform* candidateTransform = TransformOf(*candidate);
        from = candidateTransform != nullptr ? candidateTransform->GetParent() : nullptr;
    }
    if (newParent == m_ParentCanvas)
        return;
    // Both chains of ancestors are marked while the old parent is still known: one loses this
    // canvas's bounds and the other gains them.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetCombinedBoundsStale();
    if (newParent != nullptr)
        newParent->SetCombinedBoundsStale();
    LeaveCurrentPlace();
    EnterPlace(newParent);
}

// Marks every ancestor as well, because each one's cached box includes those of the canvases
// nested in it.
void Canvas::SetCombinedBoundsStale()
{
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_CombinedBoundsStale = true;
}

void Canvas::SendToHierarchy(const MessageIdentifier& message)
{
    MessageData data;
    if (Transform* transform = TransformOf(*this))
        transform->SendMessageRecursive(message, data);
}

void Canvas::UpdateCanvasMatrix()
{
    m_RecordList.canvasMatrix = GetRootWorldToLocalMatrix();
}

void Canvas::OnCanvasHierarchyChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<Canvas*>(receiver)->HandleCanvasHierarchyChanged();
}

void Canvas::HandleCanvasHierarchyChanged()
{
    // Set before the active check, so that a disabled canvas also rebuilds its order once it is
    // used again.
    m_RecordList.flags |= UIRendererRecordList::kRebuildOrder;
    if (!IsActiveAndEnabled())
        return;
    // The parent comes first: the matrix is that of the root, which is found through
    // m_ParentCanvas.
    UpdateParentCanvas();
    UpdateCanvasMatrix();
    MarkDirty();
}

void Canvas::OnParentHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    ForEachComponentOfTransforms(transforms, count, [](Vuzad::Component& component) {
        if (component.Is<Canvas>())
            static_cast<Canvas&>(component).UpdateParentCanvas();
    });
    // One sort after the whole batch of moved transforms, instead of one for each canvas.
    if (CanvasManager* manager = GetCanvasManager())
        manager->SortCanvases();
}

// ------------------------------------------------------------------------------------------
// Life cycle

void Canvas::SetChangeSystemInterest(bool interested)
{
    // Interest is stored per transform in its hierarchy, so a canvas without a transform or
    // hierarchy has nothing to register and is skipped.
    Transform* transform = TransformOf(*this);
    if (transform == nullptr || !transform->HasHierarchy())
        return;
    const TransformAccess access = transform->GetTransformAccess();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    if (s_GlobalTRSChangeSystem >= 0)
        changes.SetSystemInterested(*access.hierarchy, int32_t(access.index), s_GlobalTRSChangeSystem, interested);
    if (s_SiblingHierarchyChangeSystem >= 0)
        changes.SetSystemInterested(*access.hierarchy, int32_t(access.index), s_SiblingHierarchyChangeSystem, interested);
    if (s_ParentHierarchyChangeSystem >= 0)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(
            *access.hierarchy, int32_t(access.index), s_ParentHierarchyChangeSystem, interested);
}

// Enters the canvas as a root at first. The message sent below then lets it find its real parent,
// and UpdateParentCanvas moves it out of the manager's list if it belongs in a nested one.
void Canvas::AddToManager()
{
    SetChangeSystemInterest(true);
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddCanvas(*this);
    // Cleared before the message, or canvases below would pass over this one while looking for
    // their parent.
    m_Destroying = false;
    SendToHierarchy(kOnCanvasHierarchyChanged);
    UpdateCanvasRectTransform(true);
    UpdateCanvasMatrix();
    MarkDirty();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkDirty();
}

// LeaveCurrentPlace needs m_ParentCanvas to know which list to leave, so the pointer is cleared
// only afterwards.
void Canvas::RemoveFromManager()
{
    LeaveCurrentPlace();
    SendToHierarchy(kOnCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    m_RecordList.Destroy(m_BatchData.batchJobFence);
    SetChangeSystemInterest(false);
}

void Canvas::WillDestroyComponent()
{
    // Set before the message so that nested canvases skip this one and attach to the next usable
    // canvas above it, or become roots.
    m_Destroying = true;
    if (m_GameObject != nullptr)
        SendToHierarchy(kOnCanvasHierarchyChanged);
}

void Canvas::Teardown()
{
    ReleaseBatchRenderers();
    // The record list is cleared with the fence held in m_BatchData, so this has to come before
    // the batch data is released.
    m_RecordList.Clear(m_BatchData.batchJobFence);
    m_BatchData.Release();
    // A canvas destroyed without being disabled first leaves no pointer to it behind.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveNestedCanvas(*this);
    m_ParentCanvas = nullptr;
    if (CanvasManager* manager = GetCanvasManager())
    {
        manager->RemoveCanvas(*this);
        manager->RemoveDirtyCanvas(*this);
    }
}

void Canvas::ReleaseBatchData()
{
    m_BatchData.Release();
    MarkDirty();
}

void Canvas::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    MarkDirty();
    if ((mode & (1 | 4)) != 0 && IsActiveAndEnabled())
    {
        UpdateCanvasRectTransform(true);
        SendToHierarchy(kOnRectTransformDimensionsChange);
    }
    if ((mode & (1 | 4 | 8)) != 0)
        CacheSortingLayerValue();
    // Takes the loaded values as the starting point, so the comparisons below find no difference
    // when the mode also carries the properties-changed bit.
    if ((mode & (1 | 2)) != 0)
    {
        m_PreviousOverrideSorting = m_OverrideSorting;
        m_PreviousPixelPerfect = m_PixelPerfect;
        m_PreviousPlaneDistance = m_PlaneDistance;
        m_PreviousSortingBucketNormalizedSize = m_SortingBucketNormalizedSize;
    }
    if ((mode & kAwakeFromLoadPropertiesChanged) != 0)
    {
        if (m_PlaneDistance != m_PreviousPlaneDistance)
            OnPlaneDistanceChanged();
        if (m_PixelPerfect != m_PreviousPixelPerfect)
            OnPixelPerfectChanged();
        if (m_OverrideSorting != m_PreviousOverrideSorting)
            OnOverrideSortingChanged();
        if (m_SortingBucketNormalizedSize != m_PreviousSortingBucketNormalizedSize)
        {
            // Clamps to 0 to 1, and a NaN becomes 0 because fmax returns its other operand. The
            // second comparison matters after clamping: going from 1 to 1.7 ends at 1 again, and
            // the canvas is not marked dirty for it.
            m_SortingBucketNormalizedSize = std::fmin(std::fmax(m_SortingBucketNormalizedSize, 0.0f), 1.0f);
            if (m_SortingBucketNormalizedSize != m_PreviousSortingBucketNormalizedSize)
            {
                m_PreviousSortingBucketNormalizedSize = m_SortingBucketNormalizedSize;
                MarkDirty();
            }
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_ScaleFactor < kMinimumStoredScaleFactor)
        m_ScaleFactor = kMinimumStoredScaleFactor;
    if (m_ParentCanvas != nullptr)
    {
        // Compares actual list membership with m_OverrideSorting, since loaded data can change the
        // flag without going through SetOverrideSorting. Only a mismatch moves the canvas: listed
        // while overriding, or unlisted while not.
        bool nested = false;
        for (Canvas* child : m_ParentCanvas->m_NestedCanvases)
            nested = nested || child == this;
        CanvasManager* manager = GetCanvasManager();
        bool moved = false;
        if (nested && m_OverrideSorting)
        {
            m_ParentCanvas->RemoveNestedCanvas(*this);
            if (manager != nullptr)
                manager->AddCanvas(*this);
            moved = true;
        }
        else if (!nested && !m_OverrideSorting)
        {
            m_ParentCanvas->AddNestedCanvas(*this);
            if (manager != nullptr)
                manager->RemoveCanvas(*this);
            moved = true;
        }
        if (moved)
        {
            SendToHierarchy(kOnCanvasHierarchyChanged);
            UpdateCanvasMatrix();
            MarkDirty();
        }
    }
    if (GetEffectiveRenderMode() == kScreenSpaceOverlay)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->SortCanvases();
    }
    // A canvas needs a RectTransform, so one is added when its object has none.
    if (m_GameObject != nullptr && RectTransformOf(*this) == nullptr)
        AddComponent(*m_GameObject, RectTransform::GetClassTypeStatic());
    MarkDirty();
}

// ------------------------------------------------------------------------------------------
// Properties and their change handling

bool Canvas::HasResolvableCamera() const
{
    return ResolveCanvasCamera(m_CameraInstanceID) != nullptr;
}

// The root's mode counts for the whole tree, so a nested canvas's own m_RenderMode is ignored.
// Camera mode without a resolvable camera is treated as overlay.
int32_t Canvas::GetEffectiveRenderMode() const
{
    const Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == kScreenSpaceCamera && !root.HasResolvableCamera())
        return kScreenSpaceOverlay;
    return root.m_RenderMode;
}

bool Canvas::GetPixelPerfect() const
{
    return GetPixelPerfectCanvas().m_PixelPerfect;
}

int32_t Canvas::GetRenderOrder() const
{
    CanvasManager* manager = GetCanvasManager();
    return manager != nullptr ? manager->GetCanvasRenderOrder(*this) : 0;
}

Matrix4x4f Canvas::GetRootWorldToLocalMatrix() const
{
    Transform* transform = TransformOf(GetRootCanvas());
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : kMatrix4x4Identity;
}

Matrix4x4f Canvas::GetRootLocalToWorldMatrix() const
{
    Transform* transform = TransformOf(GetRootCanvas());
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : kMatrix4x4Identity;
}

const MinMaxAABB& Canvas::GetOwnBounds()
{
    // The batch job may still be writing the bounds, so it is completed before they are read.
    CompleteJobFenceIfSet(m_BatchData.batchJobFence);
    return m_BatchData.bounds;
}

// Recomputes only where the stale flag is set, and nested canvases answer from their own caches.
// Only canvases in m_NestedCanvases are included, so one with override sorting is left out.
const MinMaxAABB& Canvas::GetCombinedBounds()
{
    if (m_CombinedBoundsStale)
    {
        MinMaxAABB box = GetOwnBounds();
        for (Canvas* nested : m_NestedCanvases)
            Grow(box, nested->GetCombinedBounds());
        m_CombinedBounds = box;
        m_CombinedBoundsStale = false;
    }
    return m_CombinedBounds;
}

void Canvas::CacheSortingLayerValue()
{
    const TagManager* tags = GetTagManager();
    // The layer value is narrowed to 16 bits, and is 0 when there is no tag manager.
    m_SortingLayerValue = static_cast<int16_t>(tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(uint32_t(m_SortingLayerID)) : 0);
}

void Canvas::OnPlaneDistanceChanged()
{
    // Recorded even for a nested canvas, which then returns, so that the same change is not
    // reported again on a later load.
    m_PreviousPlaneDistance = m_PlaneDistance;
    if (!IsRootCanvas())
        return;
    if (CanvasManager* manager = GetCanvasManager())
        manager->SortCanvases();
    MarkDirty();
}

void Canvas::OnPixelPerfectChanged()
{
    m_PreviousPixelPerfect = m_PixelPerfect;
    SendToHierarchy(kOnRectTransformDimensionsChange);
}

// Expects m_OverrideSorting to hold the new value already. A root stays in the manager's list
// whatever the flag says, so only a nested canvas changes place; the message and the new matrix
// follow the move.
void Canvas::OnOverrideSortingChanged()
{
    m_PreviousOverrideSorting = m_OverrideSorting;
    if (IsRootCanvas())
        return;
    CanvasManager* manager = GetCanvasManager();
    if (m_OverrideSorting)
    {
        m_ParentCanvas->RemoveNestedCanvas(*this);
        if (manager != nullptr)
            manager->AddCanvas(*this);
    }
    else
    {
        m_ParentCanvas->AddNestedCanvas(*this);
        if (manager != nullptr)
            manager->RemoveCanvas(*this);
    }
    SendToHierarchy(kOnCanvasHierarchyChanged);
    UpdateCanvasMatrix();
    MarkDirty();
}

// Applies to the root, whichever canvas it is called on.
void Canvas::SetScaleFactor(float scaleFactor)
{
    Canvas& root = GetRootCanvas();
    // NaN passes both comparisons below as false and would be stored, so it is turned away first.
    if (std::isnan(scaleFactor))
        return;
    if (scaleFactor < kMinimumScale)
        scaleFactor = kMinimumScale;
    if (scaleFactor == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = scaleFactor;
    root.UpdateCanvasRectTransform(true);
    root.SendToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float pixelsPerUnit)
{
    Canvas& root = GetRootCanvas();
    if (pixelsPerUnit < kMinimumScale)
        pixelsPerUnit = kMinimumScale;
    if (pixelsPerUnit == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = pixelsPerUnit;
    root.SendToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetOverrideSorting(bool overrideSorting)
{
    if (IsRootCanvas() || overrideSorting == m_OverrideSorting)
        return;
    // Stored before the handler runs, since the handler chooses the direction of the move from it.
    m_OverrideSorting = overrideSorting;
    OnOverrideSortingChanged();
}

void Canvas::SetSortingOrder(int16_t order)
{
    // A nested canvas without override sorting takes its order from an ancestor, so the call is
    // ignored and the stored value kept.
    if (!IsRootCanvas() && !m_OverrideSorting)
        return;
    m_SortingOrder = order;
    if (GetEffectiveRenderMode() == kScreenSpaceOverlay)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->SortCanvases();
    }
}

void Canvas::SetSortingLayerID(int32_t id)
{
    const Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == kScreenSpaceCamera && !root.HasResolvableCamera())
        return;
    if (GetEffectiveRenderMode() == kScreenSpaceOverlay)
        return;
    if (!IsRootCanvas() && !m_OverrideSorting)
        return;
    const TagManager* tags = GetTagManager();
    // An unknown layer falls back to 0 before the comparison, so passing an invalid ID to a canvas
    // already on layer 0 changes nothing.
    if (id != 0 && (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(uint32_t(id))))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    CacheSortingLayerValue();
}
}
