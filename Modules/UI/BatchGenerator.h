#pragma once
// Canvas draw ordering and batching. A canvas draws from a flat list of instructions, one per
// material slot of each visible renderer (or one per nested canvas), in hierarchy order.
// SortUIInstructions gives every instruction a depth (overlapping instructions keep their order
// unless they could share a batch; barriers such as nested canvases split the list) and sorts by
// depth, material, texture and position. GenerateCanvasBatches cuts the sorted list into batches
// of one material and sub-batches of one texture, clip state and property sheet, each at most
// 65535 vertices, and writes one draw item per instruction for the geometry job. Both are pure
// functions of their input and the reused records of the batch data; any thread.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class ShaderPropertySheet;

namespace UI
{
struct CanvasBatchData;

// Vertices a sub-batch holds at most, so that its indices fit 16 bits.
inline constexpr uint32_t kMaxSubBatchVertices = 65535;

// One draw of one material slot of a renderer, or one nested canvas.
struct alignas(16) UIInstruction
{
    int32_t materialID;
    uint32_t textureID;
    uint32_t alphaTextureID;
    Vector4f texelSize;
    SharedMeshData* meshSnapshot;
    SubMesh subMesh;
    int32_t index;
    Matrix4x4f transform;
    // (xMin, yMin, -xMax, -yMax) and (xMax, yMax, -xMin, -yMin): A overlaps B exactly when every
    // component of A's rectMax is greater than B's rectMin.
    Vector4f rectMin;
    Vector4f rectMax;
    MinMaxAABB canvasBounds;
    Vector4f color;
    float inheritedAlpha;
    // x, y, width, height.
    Vector4f clipRect;
    uint8_t textureIsAlphaOnly;
    uint8_t clipEnabled;
    uint8_t isNestedCanvas;
    uint8_t isCoplanar;
    uint8_t visible;
};

// Why the second instruction cannot join a batch holding the first: one bit, or 0.
enum UIBatchBreakReason : uint32_t
{
    kBatchBreakNone = 0,
    kBatchBreakNotCoplanar = 1,
    kBatchBreakNestedCanvas = 2,
    kBatchBreakMaterial = 4,
    kBatchBreakClipEnabled = 8,
    kBatchBreakTexture = 16,
    kBatchBreakAlphaOnly = 32,
    kBatchBreakClipRect = 64,
};

struct CanvasBatch
{
    uint8_t isNestedCanvas;
    int32_t materialID;
    int32_t firstSubBatch;
    int32_t subBatchCount;
};

struct CanvasSubBatch
{
    ShaderPropertySheet* properties = nullptr;
    DrawBuffersRange range;
};

// The geometry job's work for one sorted instruction; invalid items own no mesh reference.
struct alignas(16) CanvasDrawItem
{
    SharedMeshData* meshSnapshot;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    Matrix4x4f transform;
    // Linear r, g, b when the colour space is linear; alpha times the inherited alpha.
    Vector4f color;
    uint32_t subBatchBaseVertex;
    uint8_t valid;
};

// Grows bounds to hold box: the smaller minimum and the larger maximum on every axis.
void GrowBounds(MinMaxAABB& bounds, const MinMaxAABB& box);

UIBatchBreakReason GetBatchBreakReason(const UIInstruction& first, const UIInstruction& second);
// Writes the count instructions to sorted in draw order; bucketSize is the grid cell's edge.
void SortUIInstructions(const UIInstruction* instructions, int32_t count, UIInstruction* sorted, int32_t bucketSize);
// Fills the batch data's batches, sub-batches and bounds and count draw items.
void GenerateCanvasBatches(CanvasBatchData& batchData, const UIInstruction* sorted, CanvasDrawItem* items, int32_t count);
}
