#pragma once
// Metal compute: the device's map of compute pipeline states (compute programs and tessellation
// kernels share it) and the compute program record handed to callers. A compute program is built
// from kernel source followed by a 12-byte trailer with its thread-group size; each dispatch runs
// in its own compute encoder, opened when the program is made current and ended by the dispatch.
#include <cstddef>
#include <cstdint>
#include <map>

class MTLDevice;
class MTLFunction;
class MTLComputePipelineState;

// The input a tessellation patch kernel reads from the vertex streams: attribute i (a set bit of
// the mask) at its offset in its stream, with its Metal vertex format byte. Layouts are kept by
// content (the key compares their addresses), so equal layouts share one address.
struct MetalStageInputLayout
{
    static constexpr int kAttributeCount = 31;
    uint32_t attributeMask = 0;
    uint8_t offsets[kAttributeCount] = {};
    uint8_t streams[kAttributeCount] = {};
    uint8_t formats[kAttributeCount] = {};

    bool operator<(const MetalStageInputLayout& other) const;
};

// A compute pipeline's key, compared field by field in this order. Compute programs have no stage
// input: null layout and formats, index type 0, buffer index 0, every stride 0xFF.
struct MetalComputeKey
{
    MTLFunction* function = nullptr;
    const void* stageInputLayout = nullptr;
    const uint8_t* attributeFormats = nullptr;
    // 0 not indexed, 2 16-bit, 4 32-bit indices.
    uint32_t indexType = 0;
    uint16_t firstBufferIndex = 0;
    // Per stream: its stride, 0xFF when the stream is not used.
    uint8_t strides[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    bool operator<(const MetalComputeKey& other) const;
};

// The device's compute pipeline states by key, used on the device thread only. A failed creation
// is stored too (as nil), so it is reported once.
class MetalComputePipelines
{
public:
    MetalComputePipelines() = default;
    // Releases every state and the function its key holds.
    ~MetalComputePipelines();
    MetalComputePipelines(const MetalComputePipelines&) = delete;
    MetalComputePipelines& operator=(const MetalComputePipelines&) = delete;

    // The key's state (lent), made on a miss: from a descriptor when fromDescriptor is set (with
    // the stage input of a key that has a layout), else from the function; the descriptor takes
    // the function's label when labels is set. A failure prints "Metal: Error creating compute
    // pipeline state: ..." and answers nil. The caller passes a reference to the key's function:
    // an entry holds its function, so no later function at the same address meets its state.
    MTLComputePipelineState* Get(const MetalComputeKey& key, MTLDevice* device, bool fromDescriptor, bool labels);
    // Removes every entry whose state is the given one, releasing the entry's state and function.
    void Remove(const MTLComputePipelineState* state);
    size_t GetCount() const { return m_States.size(); }

private:
    static void ReleaseEntry(const MetalComputeKey& key, MTLComputePipelineState* state);
    std::map<MetalComputeKey, MTLComputePipelineState*> m_States;
};

// The record behind a GfxComputeProgram handle: the pipeline (a strong reference) and the
// kernel's thread-group size.
struct MetalComputeProgram
{
    MTLComputePipelineState* pipeline = nullptr;
    uint32_t threadGroupSize[3] = {0, 0, 0};
};

// The bytes of a kernel's trailer: thread-group size x, y, z (little-endian 32-bit).
constexpr size_t kMetalComputeTrailerSize = 12;
