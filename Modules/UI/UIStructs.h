#pragma once
// A canvas's record list: one fixed-size record per renderer main entry, pop entry or nested
// canvas, from which the batch jobs build geometry; the handles through which renderers find
// their records; and the canvas's batch state. Main thread.
#include <cstdint>
#include "Modules/UI/BatchGenerator.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace UI
{
class CanvasRenderer;
class UIRendererRecordList;

// Material slots and sub-meshes a record holds at most.
inline constexpr int32_t kMaxRecordSlots = 8;

// Where a renderer's record lives: no list, record -1, slot -1 when it has none.
struct UIRendererRecordHandle
{
    UIRendererRecordList* list = nullptr;
    int32_t recordIndex = -1;
    int32_t slotIndex = -1;
    // Drawing order within the sorting canvas, assigned when the canvas orders its records.
    int32_t depth = -1;

    bool IsAttached() const { return list != nullptr; }
    void Reset() { *this = UIRendererRecordHandle(); }
};

struct UIRendererRecord
{
    UIRendererRecord();

    // The mesh step: drops the previous snapshot, takes a reference to the renderer's, copies its
    // first sub-meshes and bounds the slots by the sub-meshes and the materials.
    void SetMeshSnapshot(const CanvasRenderer& renderer, const dynamic_array<int32_t>& slotMaterials);
    // The materials step: the first material IDs, the slot count and the texture values.
    void SetMaterialsAndTextures(const CanvasRenderer& renderer, const dynamic_array<int32_t>& slotMaterials);
    // The canvas-bounds step: the canvas-space box of the local bounds, the rectangle pair and
    // whether the geometry lies in the canvas plane.
    void UpdateCanvasBounds();
    // Drops the mesh snapshot reference.
    void ReleaseMeshSnapshot();

    int32_t materials[kMaxRecordSlots];
    SubMesh subMeshes[kMaxRecordSlots];
    int32_t slotCount;
    uint32_t textureID;
    uint32_t alphaTextureID;
    // 1 / width, 1 / height, width, height of the main texture.
    Vector4f texelSize;
    SharedMeshData* meshSnapshot;
    int32_t recordIndex;
    // Renderer (or nested canvas) space to canvas space.
    Matrix4x4f transform;
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    // (xMin, yMin, -xMax, -yMax) and (xMax, yMax, -xMin, -yMin) of the canvas-space box.
    Vector4f rectMin;
    Vector4f rectMax;
    ColorRGBAf color;
    float inheritedAlpha;
    Rectf clipRect;
    uint8_t textureIsAlphaOnly;
    uint8_t clipEnabled;
    uint8_t isNestedCanvas;
    uint8_t isCoplanar;
    uint8_t cull;
    uint8_t cullTransparentMesh;
};

class UIRendererRecordList
{
public:
    enum Flags : uint16_t
    {
        kRegenerateBatches = 2,
        kRebuildOrder = 4,
        // What marking a canvas dirty sets.
        kDirty = kRegenerateBatches | kRebuildOrder,
    };

    UIRendererRecordList() = default;
    UIRendererRecordList(const UIRendererRecordList&) = delete;
    UIRendererRecordList& operator=(const UIRendererRecordList&) = delete;
    ~UIRendererRecordList();

    // Appends a default record and a handle slot pointing to the handle, which takes them.
    void AddRenderer(UIRendererRecordHandle& handle);
    // Detaches an attached handle, dropping its record's snapshot (the record stays in the array).
    void RemoveRenderer(UIRendererRecordHandle& handle);
    // Completes the fence, detaches every handle, drops every snapshot and empties both arrays;
    // totals and flags become 0.
    void Clear(JobFence& fence);
    // As Clear, keeping totals and flags, and freeing both arrays.
    void Destroy(JobFence& fence);

    // Appends a record with no handle (a nested canvas's) and returns it.
    UIRendererRecord& AddNestedCanvasRecord();
    UIRendererRecord& GetRecord(int32_t index) { return m_Records[size_t(index)]; }
    const UIRendererRecord* GetRecords() const { return m_Records.data(); }
    size_t GetRecordCount() const { return m_Records.size(); }
    size_t GetHandleSlotCount() const { return m_HandleSlots.size(); }
    UIRendererRecordHandle* GetHandleSlot(size_t index) const { return m_HandleSlots[index]; }

    // The root canvas's world-to-local matrix.
    Matrix4x4f canvasMatrix = kMatrix4x4Identity;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint16_t flags = 0;

private:
    void DetachAll(JobFence& fence);

    dynamic_array<UIRendererRecordHandle*> m_HandleSlots{kMemRenderer};
    dynamic_array<UIRendererRecord> m_Records{kMemRenderer};
};

// A canvas's vertex and index buffers, shared by its batch data and by the renderers that draw
// them; the count changes on the main thread only, and the last holder deletes both buffers.
struct CanvasGeometryBuffers
{
    MemLabelId label = kMemDefault;
    int32_t refCount = 1;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;

    void AddRef() { ++refCount; }
    // True when this was the last reference (the buffers are deleted and the record freed).
    bool Release();
};

// A canvas's batch state: its batches and sub-batches (records and their property sheets reused
// from one update to the next), the bounds of its own geometry, its geometry buffers, the fence of
// its batch job and the index of its geometry job.
struct CanvasBatchData
{
    // Creates, keeps or replaces the geometry buffers for V vertices and I indices with the
    // vertex layout of the extra channel flags.
    void EnsureGeometryBuffers(uint32_t vertexCount, uint32_t indexCount, int32_t channelFlags);
    // Drops every sheet, ends the geometry job, drops the buffers and frees the arrays.
    void Release();

    dynamic_array<CanvasBatch> batches{kMemRenderer};
    dynamic_array<CanvasSubBatch> subBatches{kMemRenderer};
    int32_t subBatchesInUse = 0;
    MinMaxAABB bounds;
    CanvasGeometryBuffers* geometryBuffers = nullptr;
    // Vertex channels present, one bit per channel in the device's channel order.
    uint32_t channelMask = 0;
    JobFence batchJobFence;
    GeometryJobFence geometryJobFence = kNoGeometryJobFence;
};

// The vertex channel mask and the bytes per vertex of a canvas's layout for its extra channel
// flags (1, 2, 4: second to fourth UV set, 8 normal, 16 tangent).
uint32_t GetCanvasChannelMask(int32_t channelFlags);
uint32_t GetCanvasVertexStride(int32_t channelFlags);
// The device layout of a canvas's vertices: the channels of the mask in channel order in one
// stream, each in its default format; a channel the shader requires but the mask lacks repeats the
// entry of the channel before it.
VertexChannelsInfo GetCanvasVertexLayout(uint32_t channelMask, uint32_t requiredMask);
}
