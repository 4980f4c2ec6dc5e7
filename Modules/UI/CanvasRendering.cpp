// The canvas's part of the frame: screen placement, the canvas matrix, the order of records, the
// batch jobs, overlay drawing with the device and the emission of camera-drawn batches.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasBatchIntermediateRenderer.h"
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasManager.h"
#include "Modules/UI/CanvasRenderServices.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Modules/UI/Internal/ComponentTransforms.h"
#include "Modules/UI/UIModule.h"
#include "Modules/UI/UIJobs.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
using UI::detail::RectTransformOf;
using UI::detail::TransformOf;

// Tested, set and restored by ClipKeywordScope. A batch turns it on when one of its sub-batches
// carries a non-zero _UseClipRect.
constexpr const char* kClipKeyword = "VUZAD_UI_CLIP_RECT";
constexpr int32_t kCanvasDeclarationCache = 2;
constexpr float kDefaultBucketNormalizedSize = 0.1f;
constexpr int32_t kBucketSizeWithoutRect = 120;

Material* ResolveMaterial(InstanceID id)
{
    Object* object = FindRegisteredObject(id);
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

// The value is read from the root canvas, so nested canvases use the same setting. Exactly zero
// counts as unset and gives the default.
float BucketNormalizedSize(const UI::Canvas& canvas)
{
    const float size = canvas.GetRootCanvas().GetSortingBucketNormalizedSize();
    return size == 0.0f ? kDefaultBucketNormalizedSize : size;
}

// The comparison is exact and per component. A quaternion and its negation describe the same
// orientation but still count as different here, which costs the caller no more than a redundant
// write.
bool RotationsDiffer(const Quaternionf& a, const Quaternionf& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}

// The marker and the device's debug group around a scope.
class MarkerScope
{
public:
    // The device is fetched once and kept, so the push and the pop go to the same device and stay
    // balanced. With no device, just the profiler sample is taken.
    explicit MarkerScope(const ProfilerMarker& marker)
        : m_Marker(marker)
        , m_Device(GetGfxDevice())
    {
        m_Marker.BeginSample();
        if (m_Device != nullptr)
            m_Device->PushDebugGroup(m_Marker);
    }
    // Closes in the reverse order of the constructor, so the debug group stays nested inside the
    // profiler sample.
    ~MarkerScope()
    {
        if (m_Device != nullptr)
            m_Device->PopDebugGroup();
        m_Marker.EndSample();
    }
    // A copy would pop the group and end the sample a second time.
    MarkerScope(const MarkerScope&) = delete;
    MarkerScope& operator=(const MarkerScope&) = delete;

private:
    const ProfilerMarker& m_Marker;
    GfxDevice* m_Device;
};

// Keeps the clip keyword of a material at a batch's clip state for the scope, restoring it after.
class ClipKeywordScope
{
public:
    // The initialiser list reads the keyword's present state before Apply changes it. The
    // destructor needs that earlier state, because the material can be shared with other batches
    // and other users.
    ClipKeywordScope(Material& material, bool clips)
        : m_Material(material)
        , m_WasEnabled(material.IsKeywordEnabled(kClipKeyword))
        , m_Clips(clips)
    {
        Apply(m_Clips);
    }
    ~ClipKeywordScope() { Apply(m_WasEnabled); }
    ClipKeywordScope(const ClipKeywordScope&) = delete;
    ClipKeywordScope& operator=(const ClipKeywordScope&) = delete;

private:
    // Touches the material only when its state differs from the wanted one, so a run of batches
    // with the same clip state makes no keyword changes.
    void Apply(bool on)
    {
        if (on && !m_Material.IsKeywordEnabled(kClipKeyword))
            m_Material.EnableKeyword(kClipKeyword);
        else if (!on && m_Material.IsKeywordEnabled(kClipKeyword))
            m_Material.DisableKeyword(kClipKeyword);
    }
    Material& m_Material;
    bool m_WasEnabled;
    bool m_Clips;
};
}

namespace UI
{
// ------------------------------------------------------------------------------------------
// Screen placement

void Canvas::UpdateCanvasRectTransform(bool recurse)
{
    // Only a root canvas in one of the two screen-space modes has its rect driven here.
    // World-space roots and nested canvases keep their own layout and just pass the call on to
    // their children.
    RectTransform* rect = RectTransformOf(*this);
    if (IsRootCanvas() && (m_RenderMode == kScreenSpaceOverlay || m_RenderMode == kScreenSpaceCamera) && rect != nullptr)
    {
        rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
        rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
        rect->SetPivot(Vector2f(0.5f, 0.5f));
        // The effective mode decides, not m_RenderMode: a canvas set to camera mode may still be
        // treated as an overlay. The other branch dereferences the services and the camera
        // unchecked, so it depends on the effective mode being overlay whenever either is absent.
        const bool overlay = GetEffectiveRenderMode() == kScreenSpaceOverlay;
        float w = 0.0f;
        float h = 0.0f;
        float s = m_ScaleFactor;
        if (overlay)
        {
            const Vector2f size = CanvasManager::GetDisplaySize(m_TargetDisplay);
            w = size.x;
            h = size.y;
        }
        else
        {
            CanvasRenderServices& services = *GetCanvasRenderServices();
            Camera& camera = *ResolveCanvasCamera(m_CameraInstanceID);
            const Rectf pixels = services.GetCameraPixelRect(camera);
            w = pixels.width;
            h = pixels.height;
            float unitsPerPixel = 1.0f;
            // Converts pixels to world units at the plane distance. With a pixel height of 1000, a
            // frustum of 20 x 10 and a scale factor of 2, unitsPerPixel is 0.01, w and h become
            // 2000 and 1000, s is 0.02 and the size delta is 1000 x 500, which scales back to 20 x
            // 10 units. A zero or NaN height skips this and keeps one unit per pixel.
            if (h != 0.0f && !std::isnan(h))
            {
                const Vector2f frustum = services.GetFrustumSizeAtDistance(camera, m_PlaneDistance);
                unitsPerPixel = frustum.y / h;
                // A frustum of zero height gives zero units per pixel, so the size falls to zero
                // instead of dividing by it.
                w = unitsPerPixel == 0.0f ? 0.0f : frustum.x / unitsPerPixel;
                h = unitsPerPixel == 0.0f ? 0.0f : frustum.y / unitsPerPixel;
            }
            s = unitsPerPixel * m_ScaleFactor;
        }
        // The scale factor is divided out here and multiplied into s, so a larger factor enlarges
        // the content while the canvas still covers the same area. It must not be zero.
        const Vector2f sizeDelta(w / m_ScaleFactor, h / m_ScaleFactor);
        if (rect->GetSizeDelta() != sizeDelta)
            rect->SetSizeDelta(sizeDelta);
        if (overlay)
        {
            const Vector3f centre(w * 0.5f, h * 0.5f, 0.0f);
            Vector3f compared = centre;
            if (Transform* parent = rect->GetParent())
            {
                compared = parent->InverseTransformPoint(centre);
                compared.z = 0.0f;
            }
            const Vector2f anchored = rect->GetAnchoredPosition();
            const float dx = anchored.x - compared.x;
            const float dy = anchored.y - compared.y;
            // The limit applies to the squared distance, so offsets up to 0.0001 units are left
            // alone.
            if (dx * dx + dy * dy > 1e-8f)
                rect->SetAnchoredPosition(Vector2f(centre.x, centre.y));
            // Puts the centred pivot at the middle of the display in world space: a 1920 x 1080
            // display gives (960, 540, 0). The rect then spans 0 to 1920 and 0 to 1080, which is
            // the range GetOverlayMatrix projects.
            rect->SetPositionAndRotation(centre, kQuaternionIdentity);
            // The world scale s: the parent's scale is divided out of the local scale.
            Vector3f scale(s, s, s);
            if (Transform* parent = rect->GetParent())
            {
                const Vector3f parentScale = parent->GetWorldScaleLossy();
                // With s = 2 and a parent scale of 4, the local scale is 0.5. An axis on which the
                // parent's scale is zero keeps s, since dividing would give infinity.
                scale = Vector3f(parentScale.x != 0.0f ? s / parentScale.x : s,
                                 parentScale.y != 0.0f ? s / parentScale.y : s,
                                 parentScale.z != 0.0f ? s / parentScale.z : s);
            }
            rect->SetLocalScale(scale);
        }
        else
        {
            if (rect->GetLocalScale() != Vector3f(s, s, s))
                rect->SetLocalScale(Vector3f(s, s, s));
            // Without recurse the canvas is resized and scaled but not moved to the camera.
            if (recurse)
                PlaceInFrontOfCamera();
        }
        // Done before UpdateBatches goes on to UpdateCanvasMatrices, which polls the change
        // dispatch for moved canvases.
        rect->QueueTransformChanges();
    }
    for (Canvas* nested : m_NestedCanvases)
        nested->UpdateCanvasRectTransform(recurse);
}

// Moves a camera-mode root canvas to m_PlaneDistance in front of its camera and turns it to match
// the camera's rotation. It writes only what differs, so a camera at rest leaves the transform
// untouched.
void Canvas::PlaceInFrontOfCamera()
{
    if (!IsRootCanvas() || m_RenderMode != kScreenSpaceCamera)
        return;
    Camera* camera = ResolveCanvasCamera(m_CameraInstanceID);
    RectTransform* rect = RectTransformOf(*this);
    CanvasRenderServices* services = GetCanvasRenderServices();
    Transform* cameraTransform = camera != nullptr ? services->GetCameraTransform(*camera) : nullptr;
    if (cameraTransform == nullptr || rect == nullptr)
        return;
    // If the camera is the canvas's own transform or sits below it, moving the canvas would move
    // the camera too, and the canvas would chase it on each update.
    if (cameraTransform == rect || cameraTransform->IsChildOf(*rect))
        return;
    Vector3f position;
    Quaternionf rotation;
    cameraTransform->GetPositionAndRotation(position, rotation);
    const Vector3f offset = services->GetViewOffsetAtUnitDistance(*camera);
    const float d = m_PlaneDistance;
    // The view offset is given per unit of distance, so it is scaled by d. With d = 100 and an
    // offset of (0.1, 0), the target is (10, 0, 100) in camera space, then rotated and moved into
    // the world.
    const Vector3f target = position + RotateVectorByQuat(rotation, Vector3f(d * offset.x, d * offset.y, d));
    bool changed = false;
    const Vector3f current = rect->GetPosition();
    const Vector3f delta = current - target;
    if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z > 0.00001f * 0.00001f)
    {
        rect->SetPosition(target);
        changed = true;
    }
    if (RotationsDiffer(rect->GetRotation(), rotation))
    {
        rect->SetRotation(rotation);
        changed = true;
    }
    rect->QueueTransformChanges();
    if (changed)
        rect->UpdateIfTransformChanged(true);
}

// ------------------------------------------------------------------------------------------
// The per-frame update

void Canvas::UpdateCanvasMatrices()
{
    // Polls the transform dispatch and refreshes the matrices of moved canvases. A system id below
    // zero, or a transform without a hierarchy, leaves nothing to poll.
    Transform* own = TransformOf(*this);
    if (own == nullptr || !own->HasHierarchy() || GetGlobalTRSChangeSystem() < 0)
        return;
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    const TransformAccess access = own->GetTransformAccess();
    // Reading the change also clears it, so a second call returns here until the transform moves
    // again. CollectRenderers can therefore call this for nested canvases without repeating work.
    if (!changes.GetAndClearChanged(*access.hierarchy, int32_t(access.index), GetGlobalTRSChangeSystem()))
        return;
    UpdateCanvasMatrix();
    MarkDirty();
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    // This drains the pending changes of the whole system, not just this canvas's. Each canvas
    // found must be refreshed here, because its own later call will no longer see the change.
    changes.GetAndClearChangedTransforms(GetGlobalTRSChangeSystem(), changed);
    for (const TransformAccess& entry : changed)
    {
        Transform* transform = GetTransformFromAccess(entry);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (Canvas* canvas = gameObject != nullptr ? gameObject->QueryComponent<Canvas>() : nullptr)
        {
            canvas->UpdateCanvasMatrix();
            canvas->MarkDirty();
        }
    }
}

// Recurses up to the root, so groups above a parent canvas count as well. Each level passes its
// parent canvas's transform as the bound of its own walk and the parent's result as the starting
// alpha; the root starts from 1.
float Canvas::GetGroupAlpha()
{
    Transform* own = TransformOf(*this);
    if (m_ParentCanvas == nullptr)
        return ComputeCanvasGroupAlpha(own, nullptr, 1.0f);
    return ComputeCanvasGroupAlpha(own, TransformOf(*m_ParentCanvas), m_ParentCanvas->GetGroupAlpha());
}

int32_t Canvas::ComputeBucketSize()
{
    RectTransform* rect = RectTransformOf(*this);
    if (rect == nullptr)
        return kBucketSizeWithoutRect;
    const Rectf r = rect->GetRect();
    // Takes a share of the longer side: a 1920 x 1080 rect at 0.1 gives 192. The upper limit is
    // the largest float below 2^31, so the conversion to int32_t can't overflow, and the next line
    // keeps the result at 1 or more.
    const float size = std::fmin(std::fabs(std::fmax(r.width, r.height)) * BucketNormalizedSize(*this), 2147483520.0f);
    return std::max(int32_t(size), 1);
}

void Canvas::UpdateBatches(bool recurse)
{
    // Jobs scheduled by an earlier update may still be using the batch data and records that the
    // steps below rewrite, so they must finish first.
    CompleteJobFenceIfSet(m_BatchData.batchJobFence);
    if (recurse)
        UpdateCanvasRectTransform(true);
    UpdateCanvasMatrices();
    const float alpha = GetGroupAlpha();
    CanvasRenderer::ProcessSiblingChanges();
    CanvasRenderer::ProcessTransformChanges();
    // Must come before the kRegenerateBatches test below, since rebuilding the order sets that
    // flag.
    UpdateRendererOrder();
    if (CanvasManager* manager = GetCanvasManager())
        manager->SyncDirtyRenderers(m_BatchData.batchJobFence, *this);
    if ((m_RecordList.flags & UIRendererRecordList::kRegenerateBatches) != 0)
    {
        CanvasBatchSettings settings;
        settings.dropEmpty = GetEffectiveRenderMode() != kWorldSpace ? 1 : 0;
        settings.bucketNormalizedSize = BucketNormalizedSize(*this);
        settings.minimumBucketSize = ComputeBucketSize();
        settings.channelFlags = m_AdditionalShaderChannelsFlag;
        // A fully transparent canvas still schedules its jobs, but with no records, so that the
        // batches are regenerated as empty instead of the former ones staying in use.
        const int32_t count = alpha > 0.0f ? int32_t(m_RecordList.GetRecordCount()) : 0;
        ScheduleCanvasBatchJobs(
            m_BatchData, count, count > 0 ? m_RecordList.GetRecords() : nullptr, m_RecordList.vertexCount, m_RecordList.indexCount, settings);
        m_RecordList.flags &= uint16_t(~UIRendererRecordList::kRegenerateBatches);
        // The bounds belong to the former batches and have to be computed again from the new ones.
        SetCombinedBoundsStale();
    }
    for (Canvas* nested : m_NestedCanvases)
        nested->UpdateBatches(recurse);
}

// ------------------------------------------------------------------------------------------
// Order of records

void Canvas::UpdateRendererOrder()
{
    // Rebuilds the record list when the order is marked stale, then sorts the nested canvases and
    // numbers the depths. The poll drains sibling changes for canvases anywhere, not just those
    // below this one.
    if (GetSiblingHierarchyChangeSystem() >= 0)
    {
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        GetTransformChangeDispatch().GetAndClearChangedTransforms(GetSiblingHierarchyChangeSystem(), changed);
        for (const TransformAccess& entry : changed)
        {
            Transform* transform = GetTransformFromAccess(entry);
            GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
            Canvas* canvas = gameObject != nullptr ? gameObject->QueryComponent<Canvas>() : nullptr;
            // The parent is marked rather than the moved canvas, because the parent's list holds
            // the nested canvas's place among its renderers.
            if (canvas != nullptr && canvas->m_ParentCanvas != nullptr)
                canvas->m_ParentCanvas->m_RecordList.flags |= UIRendererRecordList::kRebuildOrder;
        }
    }
    if ((m_RecordList.flags & UIRendererRecordList::kRebuildOrder) == 0)
        return;
    m_RecordList.Clear(m_BatchData.batchJobFence);
    // -1 means not recorded yet. CollectRenderers relies on it to give a nested canvas one record
    // however many renderers it holds, and CompareNestedCanvases puts canvases still at -1 last
    // among equals.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_OrderIndex = -1.0f;
    int32_t counter = 0;
    if (Transform* own = TransformOf(*this))
        CollectRenderers(*own, counter);
    // Needs the order indices assigned by CollectRenderers, so it can't run earlier. The stable
    // sort keeps the former order of canvases that compare equal.
    if (!m_NestedCanvases.empty())
        std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), &Canvas::CompareNestedCanvases);
    // Numbering restarts from the sorting canvas rather than this one, so that depths stay
    // continuous across all the canvases sorted with it.
    Canvas& sorting = const_cast<Canvas&>(GetSortingCanvas());
    int32_t depth = 0;
    sorting.AssignDepthsRecursive(depth);
    m_RecordList.flags &= uint16_t(~UIRendererRecordList::kRebuildOrder);
    m_RecordList.flags |= UIRendererRecordList::kRegenerateBatches;
}

// Walks depth first, recording a renderer before its children and its pop instruction after them.
// A renderer A with a pop and one child B gives A, B, A's pop. An object with no renderer, or an
// inactive one, records nothing itself, but its children are still visited.
void Canvas::CollectRenderers(Transform& transform, int32_t& counter)
{
    GameObject* gameObject = transform.GetGameObject();
    CanvasRenderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<CanvasRenderer>() : nullptr;
    bool belongs = false;
    if (renderer != nullptr && gameObject->IsActive())
    {
        // The nearest canvas at or above the renderer: a renderer read from a file has named none yet.
        Canvas* nearest = static_cast<Canvas*>(FindComponentInParents(*gameObject, Canvas::GetClassTypeStatic()));
        if (nearest == this)
        {
            renderer->AddToCanvas(this, false);
            belongs = true;
        }
        else if (nearest != nullptr)
        {
            // The nearest canvas may lie several levels down. The climb stops at the one directly
            // below this canvas: with this > X > Y and a renderer under Y, it yields X.
            Canvas* nested = nearest;
            while (nested->m_ParentCanvas != nullptr && nested->m_ParentCanvas != this)
                nested = nested->m_ParentCanvas;
            // A canvas that sorts on its own is drawn from the manager's list, not from here.
            if (nested->m_OrderIndex == -1.0f && !nested->m_OverrideSorting && nested->m_ParentCanvas == this)
            {
                // Brings the nested canvas's own matrix up to date before its place in this canvas
                // is recorded.
                nested->UpdateCanvasMatrices();
                UIRendererRecord& record = m_RecordList.AddNestedCanvasRecord();
                RectTransform* rect = RectTransformOf(*nested);
                const Matrix4x4f nestedToWorld = rect != nullptr ? rect->GetLocalToWorldMatrix() : kMatrix4x4Identity;
                // Expresses the nested rect in this canvas's space, so its record's bounds can be
                // set against those of the renderers around it.
                MultiplyMatrices3x4(m_RecordList.canvasMatrix, nestedToWorld, record.transform);
                const Rectf r = rect != nullptr ? rect->GetRect() : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
                // The min and max keep the box ordered when a size is negative: x = 10 with width
                // -4 gives 6 to 10.
                record.localBounds = MinMaxAABB(Vector3f(std::fmin(r.x, r.x + r.width), std::fmin(r.y, r.y + r.height), 0.0f),
                                                Vector3f(std::fmax(r.x, r.x + r.width), std::fmax(r.y, r.y + r.height), 0.0f));
                record.UpdateCanvasBounds();
                nested->m_OrderIndex = float(counter++);
            }
            // Nothing below belongs to this canvas's list; the nested canvas collects its own
            // renderers when it updates.
            return;
        }
    }
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectRenderers(*transform.GetChild(i), counter);
    // Added once all the children are recorded, so that what the renderer started stays in force
    // over its whole subtree.
    if (belongs && renderer->GetHasPopInstruction() && gameObject->IsActive())
        renderer->AddToCanvas(this, true);
}

bool Canvas::CompareNestedCanvases(const Canvas* a, const Canvas* b)
{
    const Canvas& sortingA = a->GetSortingCanvas();
    const Canvas& sortingB = b->GetSortingCanvas();
    const int32_t layerA = sortingA.m_SortingLayerValue;
    const int32_t layerB = sortingB.m_SortingLayerValue;
    // Sorting layers are ignored under an overlay root, where only the order and then the
    // hierarchy position decide.
    if (a->GetRootCanvas().GetEffectiveRenderMode() != kScreenSpaceOverlay && layerA != layerB)
        return layerA < layerB;
    if (sortingA.m_SortingOrder != sortingB.m_SortingOrder)
        return sortingA.m_SortingOrder < sortingB.m_SortingOrder;
    // Canvases without a record go after recorded ones: indices 3, -1 and 0 sort to 0, 3, -1. Two
    // at -1 compare equal both ways, which std::stable_sort needs for a consistent ordering.
    if (a->m_OrderIndex == -1.0f)
        return false;
    return a->m_OrderIndex < b->m_OrderIndex || b->m_OrderIndex == -1.0f;
}

// Numbers renderers in draw order through one counter shared with the nested canvases. Handle
// slots cover renderers only, so a gap between a handle's recordIndex and position means nested
// records lie between. For records R0, N, R2 with two renderers in N: R0 gets 0, the gap before R2
// sends N through for 1 and 2, and R2 gets 3.
void Canvas::AssignDepthsRecursive(int32_t& counter)
{
    size_t nestedCursor = 0;
    int32_t position = 0;
    for (size_t slot = 0; slot < m_RecordList.GetHandleSlotCount(); ++slot)
    {
        UIRendererRecordHandle* handle = m_RecordList.GetHandleSlot(slot);
        if (handle != nullptr)
        {
            // Nested canvases recorded before this renderer draw first.
            while (handle->recordIndex > position && nestedCursor < m_NestedCanvases.size())
            {
                m_NestedCanvases[nestedCursor++]->AssignDepthsRecursive(counter);
                ++position;
            }
            handle->depth = counter++;
        }
        ++position;
    }
    // Covers nested canvases recorded after the last renderer and those with no record at all, so
    // that each one is still numbered.
    while (nestedCursor < m_NestedCanvases.size())
        m_NestedCanvases[nestedCursor++]->AssignDepthsRecursive(counter);
}

// ------------------------------------------------------------------------------------------
// Drawing

void Canvas::CompleteBatchJobs()
{
    CompleteJobFenceIfSet(m_BatchData.batchJobFence);
    if (GfxDevice* device = GetGfxDevice())
        device->PutGeometryJobFence(m_BatchData.geometryJobFence);
    // Reset so that the same fence isn't handed to the device again on the next call.
    m_BatchData.geometryJobFence = kNoGeometryJobFence;
}

Matrix4x4f Canvas::GetOverlayMatrix() const
{
    const Vector2f size = CanvasManager::GetDisplaySize(GetTargetDisplay());
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, size.x, 0.0f, size.y, -1000.0f, 1000.0f);
    // The root's local-to-world matrix is folded into the projection, which is why
    // SetupOverlayMatrices sets the view and world matrices to identity.
    return projection.MultiplyInPlace(GetRootLocalToWorldMatrix());
}

void Canvas::SetupOverlayMatrices()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    device->SetProjectionMatrix(GetOverlayMatrix());
    device->SetViewMatrix(kMatrix4x4Identity);
    device->SetWorldMatrix(kMatrix4x4Identity);
}

// One clipping sub-batch is enough for the whole batch, since the keyword is set per material and
// not per sub-batch. A missing sheet or property counts as not clipping.
bool Canvas::BatchUsesClipRect(const CanvasBatch& batch) const
{
    static FastPropertyName useClipRect("_UseClipRect");
    for (int32_t i = 0; i < batch.subBatchCount; ++i)
    {
        const ShaderPropertySheet* sheet = m_BatchData.subBatches[size_t(batch.firstSubBatch + i)].properties;
        if (sheet == nullptr)
            continue;
        const int32_t index = sheet->FindPropertyIndex(useClipRect.index, kShaderPropertyFloat);
        if (index >= 0 && sheet->GetFloatByIndex(index) != 0.0f)
            return true;
    }
    return false;
}

void Canvas::DrawBatch(const CanvasBatch& batch, GfxBuffer* vertexBuffer, GfxBuffer* indexBuffer)
{
    Material* material = ResolveMaterial(batch.materialID);
    GfxDevice* device = GetGfxDevice();
    if (material == nullptr || device == nullptr || !HasGlobalPassContext())
        return;
    // Must be in place before SetPass, so that the pass is set up with the batch's clip state. It
    // is restored on leaving the method.
    ClipKeywordScope keyword(*material, BatchUsesClipRect(batch));
    const int32_t passCount = material->GetPassCount();
    for (int32_t pass = 0; pass < passCount; ++pass)
    {
        const int32_t channels = material->SetPass(pass, GetGlobalPassContext(), material->GetShader()->GetActiveSubShaderIndex(), 0);
        // No usable channels were returned for this pass, so it is skipped while the later ones
        // are still tried.
        if (channels == -1)
            continue;
        const VertexChannelsInfo layout = GetCanvasVertexLayout(m_BatchData.channelMask, uint32_t(channels));
        for (int32_t i = 0; i < batch.subBatchCount && m_BatchData.geometryBuffers != nullptr; ++i)
        {
            const CanvasSubBatch& subBatch = m_BatchData.subBatches[size_t(batch.firstSubBatch + i)];
            // Set after SetPass and separately for each sub-batch, because sub-batches share a
            // material but can differ in their properties.
            if (subBatch.properties != nullptr)
                device->SetShaderPropertiesCopied(*subBatch.properties);
            VertexDeclaration* declaration = device->GetCachedVertexDeclaration(layout, kCanvasDeclarationCache);
            device->DrawBuffersStereoAware(indexBuffer, 2, &vertexBuffer, nullptr, 1, &subBatch.range, 1, declaration);
        }
    }
}

void Canvas::RenderOverlays()
{
    MarkerScope marker(GetCanvasRenderOverlaysMarker());
    if (m_GameObject == nullptr || m_GameObject->GetSceneHandle() >= 0)
        return;
    // The batches are written by jobs, so they may be read only after this wait.
    CompleteBatchJobs();
    if (m_BatchData.batches.empty())
    {
        // A canvas with no batches of its own has no placeholders to call its nested canvases
        // from, so they are drawn directly in their sorted order.
        for (Canvas* nested : m_NestedCanvases)
            nested->RenderOverlays();
        return;
    }
    size_t nestedCursor = 0;
    for (const CanvasBatch& batch : m_BatchData.batches)
    {
        // Such a batch holds no geometry to draw here; it marks where a nested canvas comes in.
        // The nth marker draws the nth entry of m_NestedCanvases, so the list must keep the order
        // that UpdateRendererOrder gave it.
        if (batch.isNestedCanvas)
        {
            if (nestedCursor < m_NestedCanvases.size())
                m_NestedCanvases[nestedCursor++]->RenderOverlays();
            continue;
        }
        // Repeated for each batch, because a nested canvas drawn in between sets matrices of its
        // own.
        SetupOverlayMatrices();
        if (CanvasGeometryBuffers* buffers = m_BatchData.geometryBuffers)
            DrawBatch(batch, buffers->vertexBuffer, buffers->indexBuffer);
    }
}

// The counter is passed by reference through the nested canvases, so emitted orders keep rising
// across the tree. Starting at 0, a batch, a nested canvas with two batches and another batch
// receive 1, then 2 and 3, then 4.
void Canvas::EmitGeometryForCamera(Camera* camera, uint16_t& counter, bool force)
{
    CompleteBatchJobs();
    CanvasRenderServices* services = GetCanvasRenderServices();
    // A null camera or force skips this test; otherwise a disabled camera receives nothing, nested
    // canvases included.
    if (camera != nullptr && !force && (services == nullptr || !services->IsCameraActiveAndEnabled(*camera)))
        return;
    if (m_BatchData.batches.empty())
    {
        for (Canvas* nested : m_NestedCanvases)
            nested->EmitGeometryForCamera(camera, counter, force);
        return;
    }
    const Matrix4x4f localToWorld = GetRootLocalToWorldMatrix();
    const uint32_t layer = m_GameObject != nullptr ? m_GameObject->GetLayer() : 0;
    size_t nestedCursor = 0;
    for (const CanvasBatch& batch : m_BatchData.batches)
    {
        if (batch.isNestedCanvas)
        {
            if (nestedCursor < m_NestedCanvases.size())
                m_NestedCanvases[nestedCursor++]->EmitGeometryForCamera(camera, counter, force);
            continue;
        }
        ++counter;
        EmitBatch(batch, localToWorld, layer, camera, counter);
    }
}

void Canvas::EmitBatch(const CanvasBatch& batch, const Matrix4x4f& localToWorld, uint32_t layer, Camera* camera, uint16_t order)
{
    // Both the bounds and the sort values come from the sorting canvas, so a nested canvas without
    // its own sorting is ordered together with it.
    Canvas& sorting = const_cast<Canvas&>(GetSortingCanvas());
    const MinMaxAABB box = sorting.GetCombinedBounds();
    const float inf = std::numeric_limits<float>::infinity();
    // An untouched box has its min at +infinity and its max at -infinity. Its centre would be NaN,
    // so nothing is emitted for it.
    const bool emptyMin = box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf;
    const bool emptyMax = box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf;
    if (emptyMin || emptyMax)
        return;
    const AABB bounds((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(this,
                                                                                        m_BatchData.geometryBuffers,
                                                                                        m_BatchData.channelMask,
                                                                                        localToWorld,
                                                                                        order,
                                                                                        bounds,
                                                                                        batch.materialID,
                                                                                        layer,
                                                                                        camera,
                                                                                        BatchUsesClipRect(batch));
    if (renderer == nullptr)
        return;
    // Adding 32768 shifts the signed 16-bit range to 0..65535, so negative values sort before
    // positive ones. The layer sits above the order and therefore wins: layer 1 with order -1
    // gives 0x8001 and 0x7FFF, or 0x80017FFF in the low 32 bits.
    const uint64_t layerBits = uint64_t((int32_t(sorting.m_SortingLayerValue) + 32768) & 0xFFFF) << 16;
    const uint64_t orderBits = uint64_t((int32_t(sorting.m_SortingOrder) + 32768) & 0xFFFF);
    renderer->SetSortingData(0xFFFFF00000000000ull | layerBits | orderBits, 0);
    for (int32_t i = 0; i < batch.subBatchCount; ++i)
    {
        const CanvasSubBatch& subBatch = m_BatchData.subBatches[size_t(batch.firstSubBatch + i)];
        renderer->AddSubBatch(subBatch.range, subBatch.properties);
    }
}

void Canvas::ReleaseBatchRenderers()
{
    // The loop ends only because Unlink moves m_BatchRenderers on to the next link. The link is
    // used again afterwards, so Unlink must not destroy it.
    while (CanvasBatchRendererLink* link = m_BatchRenderers)
    {
        link->Unlink();
        link->ReleaseSubBatchCopies();
    }
}
}
