#pragma once
// The canvas: the component that owns a tree of UI elements. Every canvas renderer draws into the
// nearest usable canvas above it. A canvas decides how its tree is placed (render mode, camera,
// plane distance, target display, scale factor), how it is ordered against other canvases
// (sorting layer, sorting order, override sorting), whether its elements snap to pixels and which
// extra vertex channels its batches carry. A canvas inside another canvas's hierarchy is nested
// in it unless it overrides sorting; root canvases and overriding ones are listed in the canvas
// manager. Main thread.
#include <cstdint>
#include "Modules/UI/UIStructs.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class Camera;
class GfxBuffer;
class Transform;
struct TransformAccess;

namespace UI
{
class CanvasBatchRendererLink;

// The awake-mode bit passed after properties were changed from outside the class (setters,
// animation); the other bits are AwakeFromLoadMode's.
inline constexpr int32_t kAwakeFromLoadPropertiesChanged = 16;

class Canvas : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(Canvas, Behaviour)
    VZ_DECLARE_OBJECT_SERIALIZE()

    enum RenderMode : int32_t
    {
        kScreenSpaceOverlay = 0,
        kScreenSpaceCamera = 1,
        kWorldSpace = 2,
    };
    // Bits of m_AdditionalShaderChannelsFlag.
    enum AdditionalShaderChannels : int32_t
    {
        kTexCoord1 = 1,
        kTexCoord2 = 2,
        kTexCoord3 = 4,
        kNormal = 8,
        kTangent = 16,
    };
    // What data of version 2 or lower gets: the second texture coordinates, normal and tangent.
    static constexpr int32_t kLegacyShaderChannels = kTexCoord1 | kNormal | kTangent;
    static constexpr float kMinimumScale = 0.0001f;
    static constexpr float kMinimumStoredScaleFactor = 0.001f;

    explicit Canvas(MemLabelId label);
    ~Canvas() override;

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // Run before the component is destroyed, while it is still attached.
    void WillDestroyComponent() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Releases the batch data and marks the canvas dirty.
    virtual void ReleaseBatchData();

    // Hierarchy of canvases.
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    Canvas& GetRootCanvas();
    const Canvas& GetRootCanvas() const;
    // The first canvas, from this one up, that has no parent or overrides sorting.
    const Canvas& GetSortingCanvas() const;
    // The first canvas, from this one up, that has no parent or overrides pixel perfect.
    const Canvas& GetPixelPerfectCanvas() const;
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    void AddNestedCanvas(Canvas& child);
    void RemoveNestedCanvas(Canvas& child);
    // Finds the nearest usable canvas above and moves this canvas to its place.
    void UpdateParentCanvas();
    // Enabled, attached and active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool IsDestroying() const { return m_Destroying; }

    // Properties.
    // The root canvas's render mode; camera mode without a camera reads as overlay.
    int32_t GetEffectiveRenderMode() const;
    int32_t GetRenderMode() const { return m_RenderMode; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    bool GetPixelPerfect() const;
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    void SetOverrideSorting(bool overrideSorting);
    float GetScaleFactor() const { return GetRootCanvas().m_ScaleFactor; }
    void SetScaleFactor(float scaleFactor);
    float GetReferencePixelsPerUnit() const { return GetRootCanvas().m_ReferencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float pixelsPerUnit);
    // The sorting canvas's order.
    int16_t GetSortingOrder() const { return GetSortingCanvas().m_SortingOrder; }
    void SetSortingOrder(int16_t order);
    // The sorting canvas's sorting layer ID and its cached value.
    int32_t GetSortingLayerID() const { return GetSortingCanvas().m_SortingLayerID; }
    int16_t GetSortingLayerValue() const { return GetSortingCanvas().m_SortingLayerValue; }
    void SetSortingLayerID(int32_t id);
    int32_t GetTargetDisplay() const { return GetRootCanvas().m_TargetDisplay; }
    InstanceID GetCameraInstanceID() const { return GetRootCanvas().m_CameraInstanceID; }
    int32_t GetAdditionalShaderChannels() const { return m_AdditionalShaderChannelsFlag; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    int32_t GetRenderOrder() const;
    Matrix4x4f GetRootWorldToLocalMatrix() const;
    Matrix4x4f GetRootLocalToWorldMatrix() const;
    // Completes a pending batch job, then the bounds of the canvas's own geometry.
    const MinMaxAABB& GetOwnBounds();
    // Own bounds grown by every nested canvas's combined bounds, cached until marked stale.
    const MinMaxAABB& GetCombinedBounds();
    // Sets the stale flag on this canvas and every ancestor.
    void SetCombinedBoundsStale();

    // Order position among the parent's nested canvases; -1 when not assigned.
    float GetOrderIndex() const { return m_OrderIndex; }
    void SetOrderIndex(float index) { m_OrderIndex = index; }
    UIRendererRecordList& GetRecordList() { return m_RecordList; }
    CanvasBatchData& GetBatchData() { return m_BatchData; }
    // Sets the regenerate-batches and rebuild-order flags.
    void MarkDirty() { m_RecordList.flags |= UIRendererRecordList::kDirty; }
    // Places a screen-space root canvas on its display or in front of its camera (the camera
    // placement only with recurse), then runs over the nested canvases.
    void UpdateCanvasRectTransform(bool recurse);

    // The frame. Completes the pending batch job, syncs transforms (with recurse), the canvas
    // matrix, sibling and transform changes, the order of records and the dirty renderers, and
    // schedules the batch jobs when the records ask for new batches; then the nested canvases.
    void UpdateBatches(bool recurse);
    // A camera-mode root canvas with a camera moves to its plane distance in front of it, unless
    // it is an ancestor of the camera.
    void PlaceInFrontOfCamera();
    // Draws the batches of an overlay canvas and its nested canvases with the device.
    void RenderOverlays();
    // Hands every batch to the camera as a canvas batch renderer (the 16-bit counter numbers
    // them); an inactive camera is skipped unless forced.
    void EmitGeometryForCamera(Camera* camera, uint16_t& counter, bool force);
    // Completes the batch job, then ends the geometry job through the device.
    void CompleteBatchJobs();
    // Orthographic display projection times the root canvas's local-to-world matrix.
    Matrix4x4f GetOverlayMatrix() const;
    // Some sub-batch property sheet of the batch has a non-zero "_UseClipRect".
    bool BatchUsesClipRect(const CanvasBatch& batch) const;
    // 120 without a RectTransform, else the rectangle's longer side times the bucket size (at
    // least 1).
    int32_t ComputeBucketSize();
    // The product of the canvas groups above the canvas (up to its parent canvas, times the
    // parent's alpha).
    float GetGroupAlpha();
    // Copies the root's world-to-local matrix into the record lists of canvases whose transform
    // moved.
    void UpdateCanvasMatrices();
    // Rebuilds the records and their depths when the order flag is set.
    void UpdateRendererOrder();
    // Whether a draws before b among the nested canvases of one parent.
    static bool CompareNestedCanvases(const Canvas* a, const Canvas* b);
    // The live batch renderers drawing this canvas's geometry; released when the canvas goes.
    CanvasBatchRendererLink*& GetBatchRendererList() { return m_BatchRenderers; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();
    static int32_t GetGlobalTRSChangeSystem();
    static int32_t GetSiblingHierarchyChangeSystem();
    static int32_t GetParentHierarchyChangeSystem();
    // Handler of "OnCanvasHierarchyChanged".
    static void OnCanvasHierarchyChanged(Object* receiver, int32_t messageIndex, MessageData& data);
    // Callback of the parent-hierarchy system.
    static void OnParentHierarchyChanged(const TransformAccess* transforms, size_t count);

private:
    void HandleCanvasHierarchyChanged();
    void OnPlaneDistanceChanged();
    void OnPixelPerfectChanged();
    void OnOverrideSortingChanged();
    // Leaves the manager list (no parent, or overriding) or the parent's nested list.
    void LeaveCurrentPlace();
    void EnterPlace(Canvas* parent);
    void SendToHierarchy(const MessageIdentifier& message);
    // Copies the root's world-to-local matrix into the record list.
    void UpdateCanvasMatrix();
    void SetChangeSystemInterest(bool interested);
    void CacheSortingLayerValue();
    bool HasResolvableCamera() const;
    void SetupOverlayMatrices();
    void DrawBatch(const CanvasBatch& batch, GfxBuffer* vertexBuffer, GfxBuffer* indexBuffer);
    void EmitBatch(const CanvasBatch& batch, const Matrix4x4f& localToWorld, uint32_t layer, Camera* camera, uint16_t order);
    void CollectRenderers(Transform& transform, int32_t& counter);
    void AssignDepthsRecursive(int32_t& counter);
    void ReleaseBatchRenderers();

    // Serialized.
    int32_t m_RenderMode;
    InstanceID m_CameraInstanceID;
    float m_PlaneDistance;
    bool m_PixelPerfect;
    bool m_ReceivesEvents;
    bool m_OverrideSorting;
    bool m_OverridePixelPerfect;
    float m_SortingBucketNormalizedSize;
    int32_t m_AdditionalShaderChannelsFlag;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int8_t m_TargetDisplay;

    // Run time.
    Canvas* m_ParentCanvas;
    dynamic_array<Canvas*> m_NestedCanvases{kMemRenderer};
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    float m_PreviousPlaneDistance;
    bool m_PreviousPixelPerfect;
    bool m_PreviousOverrideSorting;
    float m_PreviousSortingBucketNormalizedSize;
    int16_t m_SortingLayerValue;
    float m_OrderIndex;
    bool m_Destroying;
    UIRendererRecordList m_RecordList;
    CanvasBatchData m_BatchData;
    MinMaxAABB m_CombinedBounds;
    bool m_CombinedBoundsStale;
    CanvasBatchRendererLink* m_BatchRenderers = nullptr;
};
}

// Sent down a canvas's hierarchy when canvases or renderers below it must find their canvas again.
extern MessageIdentifier kOnCanvasHierarchyChanged;

template<typename TransferFunction>
void UI::Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    PPtr<Camera> camera(m_CameraInstanceID);
    transfer.Transfer(camera, "m_Camera");
    m_CameraInstanceID = camera.GetInstanceID();
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Transfer(m_AdditionalShaderChannelsFlag, "m_AdditionalShaderChannelsFlag");
    if constexpr (requires { transfer.IsVersionAtMost(2); })
    {
        if (transfer.IsVersionAtMost(2))
            m_AdditionalShaderChannelsFlag = kLegacyShaderChannels;
    }
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 0x800001);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", 1);
}
