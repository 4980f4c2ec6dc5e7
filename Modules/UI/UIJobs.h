#pragma once
// The batch jobs of a canvas: when its records ask for new batches, the main thread schedules a
// chain of four jobs. Gather builds one instruction per visible material slot of every record (in
// parallel ranges, recombined in range order), sort orders them by depth, batch cuts them into
// batches and sub-batches, and the geometry job writes every draw item's vertices and indices
// into the canvas's mapped vertex and index buffers. All per-scheduling memory is "TempJobAlloc",
// freed by the last job that reads it.
#include <cstdint>
#include "Modules/UI/UIStructs.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

namespace UI
{
// What the canvas jobs read of a mesh snapshot's vertices: the channels position, normal,
// tangent, colour and UV sets 0 to 3, the stream table and the bytes.
struct UIMeshVertices
{
    static constexpr int32_t kChannelCount = 8;
    ChannelInfo channels[kChannelCount];
    uint32_t streamOffsets[4] = {};
    uint32_t streamStrides[4] = {};
    const uint8_t* data = nullptr;
    uint32_t vertexCount = 0;
};
// Reads a snapshot's vertices; any thread.
typedef void (*UIMeshVertexReader)(const SharedMeshData& snapshot, UIMeshVertices& out);
void ReadUIMeshVertices(const SharedMeshData& snapshot, UIMeshVertices& out);
// Replaces the reader (null restores the one over the snapshot's vertex data); not while jobs run.
void SetUIMeshVertexReader(UIMeshVertexReader reader);

struct CanvasBatchSettings
{
    // Drop renderers with an empty canvas-space rectangle (every canvas but world-space ones).
    uint8_t dropEmpty = 1;
    float bucketNormalizedSize = 0.1f;
    int32_t minimumBucketSize = 0;
    // The canvas's extra vertex channels (Canvas::AdditionalShaderChannels).
    int32_t channelFlags = 0;
};

// Main thread: ends the previous geometry job, resets the batches, fits the geometry buffers and,
// when there is geometry, schedules the chain; the batch job's fence lands in the batch data.
void ScheduleCanvasBatchJobs(CanvasBatchData& batchData, int32_t recordCount, const UIRendererRecord* records, uint32_t vertexCount,
                             uint32_t indexCount, const CanvasBatchSettings& settings);

// The instruction of material slot a of a record; visible ones hold a snapshot reference.
void BuildUIInstruction(UIInstruction& instruction, const UIRendererRecord& record, int32_t slot, bool dropEmpty);
// Every 8-bit alpha 0, or every float alpha at most 0.001; no vertices counts as transparent,
// another colour format or none as not.
bool IsVertexDataFullyTransparent(const UIMeshVertices& vertices);
// The grid cell edge for instructions spanning bounds: 120 without instructions or bounds, else
// the larger of the minimum and the longer side times the normalized size; at least 1.
int32_t ComputeCanvasBucketSize(int32_t instructionCount, const MinMaxAABB& bounds, float normalizedSize, int32_t minimumSize);
}
