#pragma once
// GPU instancing: many copies of one mesh with one material in one draw. The per-instance values
// live in arrays of instanced constant buffers; a batch is cut into chunks that fit the arrays,
// each chunk's buffers are filled by a job, uploaded once the job is done and drawn. The layout
// and the fills are InstancingProps'.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxBuffer;
class GfxDevice;
class VertexDeclaration;
struct GraphicsCaps;

// Flags of InstancingSupportFlags.
enum InstancingSupportFlag : uint32_t
{
    kInstancingSupported = 1,
    // Per-instance arrays live in constant buffers whose size changes per draw.
    kInstancingConstantBuffers = 2,
    // Buffers are sized for the instance count rounded up to a multiple of 32.
    kInstancingPaddedCount = 4,
    // Exact buffer sizes; without it sizes are rounded up to multiples of 2048 bytes.
    kInstancingExactSizes = 8,
};

// Derives the flags, the maximum constant-buffer size and the maximum instances per draw from the
// capabilities of a device of the renderer type. The listener registered on the capabilities'
// finalisation calls it with the current device's renderer.
void InitializeInstancingSupport(const GraphicsCaps& caps, int32_t renderer);
uint32_t GetInstancingSupportFlags();
bool IsInstancingSupported();
bool IsConstantBufferInstancingPadded();
uint32_t GetInstancingMaxConstantBufferSize();
uint32_t GetInstancingMaxInstancesPerDraw();
// Tests and the renderer set the two limits directly.
void SetInstancingLimits(uint32_t flags, uint32_t maxConstantBufferSize, uint32_t maxInstancesPerDraw);

// Batch keys: clears bits 25 and 26, then sets bit 25 for mode 1 or bit 26 for mode 2.
uint64_t SetBatchInstancingMode(uint64_t key, int32_t mode);

// The geometry of one instanced draw.
struct InstancedGeometry
{
    static constexpr int32_t kMaxStreams = 4;
    VertexDeclaration* declaration = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexStride = 2;
    GfxBuffer* vertexBuffers[kMaxStreams] = {};
    uint32_t strides[kMaxStreams] = {};
    int32_t streamCount = 0;
    DrawBuffersRange range;
};

// Sets up the geometry of a node's sub-mesh; false when it cannot be drawn.
typedef bool (*InstancedNodeSetupFunction)(const InstancedRenderNodes& nodes, uint32_t node, void* argument, uint32_t subMesh,
                                           InstancedGeometry& out);
// Fills the chunk's buffers for instances start .. start + count - 1 and may hand back a fence.
typedef void (*InstancedChunkFillFunction)(uint32_t start, uint32_t count, JobFence& outFence, uint8_t* const* buffers, InstancingProps& props,
                                           void* userData);
typedef void (*InstancedChunkDrawFunction)(uint32_t start, uint32_t count, GfxDevice& device, void* userData);

namespace InstancingBatcher
{
// Draws entryCount batch entries of render nodes instanced. Each chunk's fill job reads the nodes:
// its fence is appended to nodeFences, which the owner of the nodes waits on before releasing them.
void RenderNodes(GfxDevice& device, InstancingProps& props, const InstancedRenderNodes& nodes, const InstancedBatchEntry* entries,
                 uint32_t entryCount, void* setupArgument, InstancedNodeSetupFunction setup, dynamic_array<JobFence>& nodeFences);
// Draws instanceCount copies of a geometry with per-instance values from the block's arrays;
// without an explicit count the count is the length of the block's "vuzad_ObjectToWorldArray".
// The fill jobs' fences are appended to fences.
void RenderPropertyBlock(GfxDevice& device, InstancingProps& props, dynamic_array<JobFence>& fences, const ShaderPropertySheet& block,
                         const InstancedGeometry& geometry, bool oddNegativeScale, int32_t instanceCount, bool explicitCount);
void RenderInChunks(GfxDevice& device, InstancingProps& props, uint32_t total, InstancedChunkFillFunction fill, InstancedChunkDrawFunction draw,
                    void* userData);
}
