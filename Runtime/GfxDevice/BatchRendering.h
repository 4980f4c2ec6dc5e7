#pragma once
// Batching of mesh render nodes: a list of nodes that share one material pass becomes as few
// draws as possible. The whole list goes to the instancing batcher when the pass is instanced;
// otherwise runs of statically batched nodes of one combined mesh draw as one draw of merged
// index ranges, and runs of small meshes are transformed on job threads into one transient vertex
// and index buffer drawn once under the identity matrix; every other node draws alone through its
// own callback. The vertex and index work of a batch is the device layer's (BatchGeometry.h).
#include <cstdint>
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;
class SharedMeshData;
class VertexData;
class VertexDeclaration;
struct ChannelInfo;
struct InstancedGeometry;
class InstancedRenderNodes;
struct MeshDrawStreams;
struct RenderNode;
struct RenderNodeBatch;
struct SubMesh;
union InstancedBatchEntry;

// The node and sub-mesh index an entry of a node list starts with.
uint32_t GetBatchEntryNode(const InstancedBatchEntry& entry);
uint32_t GetBatchEntrySubMesh(const InstancedBatchEntry& entry);

// The mesh renderer's batch callback: draws every node of the batch exactly once.
void RenderMeshNodesBatched(const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t wantedChannels);

// One draw for a run of statically batched nodes of one combined mesh, under the given world
// matrix: each entry's sub-mesh (clamped), consecutive index ranges of the same topology merged,
// a gap starting another range.
void DrawStaticBatchRanges(GfxDevice& device, const Matrix4x4f& worldMatrix, const SubMesh* subMeshes, uint32_t subMeshCount,
                           const MeshDrawStreams& streams, const InstancedBatchEntry* entries, int32_t count, VertexDeclaration* declaration);

// Builds, schedules and draws the dynamic batches of a run of nodes whose meshes share the wanted
// channels they have (wantedPresent), the formats of the first mesh's channels and the topology.
void DynamicBatchNodes(GfxDevice& device, const RenderNode* nodes, const InstancedBatchEntry* entries, int32_t count, uint32_t wantedChannels,
                       uint32_t wantedPresent, const ChannelInfo* firstFormats, uint32_t topology);

// The geometry job of one dynamic batch: jobData is the chunk block DynamicBatchNodes planned.
void DynamicBatchGeometryJob(void* jobData, unsigned jobIndex);
// Frees a chunk block once its jobs ran.
void FreeDynamicBatchJobData(void* jobData);

// The instancing batcher's set-up of a node's geometry: its mesh prepared for the wanted
// channels on the current device (argument: an InstancedMeshArgument).
struct InstancedMeshArgument
{
    const RenderNode* nodes;
    uint32_t channels;
};
bool PrepareInstancedMeshNode(const InstancedRenderNodes& nodes, uint32_t node, void* argument, uint32_t subMesh, InstancedGeometry& out);
