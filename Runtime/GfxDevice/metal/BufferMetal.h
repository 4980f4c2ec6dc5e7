#pragma once
// Vertex, index and compute buffers on Metal. A buffer that is rewritten often ("multi-buffered")
// takes its regions from a scratch buffer of its own: a write while the GPU may still read the
// region goes to a fresh region holding a copy of the old contents, so the CPU never waits.
// Compute-style buffers keep a 32-bit counter before their data, are zeroed and are found by ID.
#include <cstdint>
#include <map>
#include <string>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

class MTLDevice;
class MTLCommandBuffer;

// Usage bits beyond the vertex and index targets: counters (0x40, 0x80), compute-style buffers
// (any of 0x1F0) and buffers registered by ID (0x200 too).
constexpr uint32_t kMetalBufferCounterBits = 0xC0;
constexpr uint32_t kMetalBufferComputeBits = 0x1F0;
constexpr uint32_t kMetalBufferRegisteredBits = 0x3F0;
constexpr uint32_t kMetalBufferRegisterBit = 0x200;

class BufferMetal : public GfxBuffer
{
public:
    BufferMetal(const GfxBufferDesc& desc, int32_t bufferID)
        : GfxBuffer(desc, bufferID)
    {
    }
    ~BufferMetal() override;

    const MetalBufferAllocation& GetRegion() const { return m_Region; }
    uint32_t GetCounterPrefix() const { return m_CounterPrefix; }
    bool IsMultiBuffered() const { return m_MultiBuffered; }
    bool OwnsStorage() const { return m_OwnsStorage; }
    bool HasCounter() const { return m_HasCounter; }
    const MetalScratchBuffer* GetScratch() const { return m_Scratch; }
    void SetDebugName(const char* name) { m_DebugName = name != nullptr ? name : ""; }
    const std::string& GetDebugName() const { return m_DebugName; }
    // Labels the Metal buffer with the debug name, when it has both.
    void ApplyLabel();
    // The frame the GPU last may read the storage in: it is bound or handed out now.
    void StampFrame(int32_t frame) { m_Region.frame = frame; }

    // GPU work that writes the buffer, or uses its counter, was encoded into the command buffer
    // (nil: none is open); CPU access waits for those command buffers first.
    void MarkWrittenByGPU(MTLCommandBuffer* commandBuffer);
    void MarkCounterUsed(MTLCommandBuffer* commandBuffer);
    MTLCommandBuffer* GetLastWrite() const { return m_LastWrite; }
    MTLCommandBuffer* GetLastCounterUse() const { return m_LastCounterUse; }
    bool HasPendingGPUWrite() const { return m_PendingGPUWrite; }
    void SetPendingGPUWrite(bool pending) { m_PendingGPUWrite = pending; }
    // Releases the recorded command buffers.
    void ForgetLastWrite();
    void ForgetLastCounterUse();

private:
    friend class MetalBuffers;
    MetalBufferAllocation m_Region;
    MetalScratchBuffer* m_Scratch = nullptr;
    uint32_t m_StorageSize = 0;
    int64_t m_WriteOffset = -1, m_WriteLength = -1;
    bool m_Copied = false;
    std::string m_DebugName;
    bool m_MultiBuffered = false;
    bool m_OwnsStorage = false;
    bool m_HasCounter = false;
    uint32_t m_CounterPrefix = 0;
    // Strong references, or nil.
    MTLCommandBuffer* m_LastWrite = nullptr;
    MTLCommandBuffer* m_LastCounterUse = nullptr;
    bool m_PendingGPUWrite = false;
};

// The device's buffer operations and its map of compute-style buffers by ID.
class MetalBuffers
{
public:
    MetalBuffers(MTLDevice* device, MetalRetiredChunks* retired);
    MetalBuffers(const MetalBuffers&) = delete;
    MetalBuffers& operator=(const MetalBuffers&) = delete;

    BufferMetal* CreateBuffer(const GfxBufferDesc& desc, int32_t bufferID);
    // Gives the buffer storage (releasing what it had) and the data when given; noStorage for a
    // view into another buffer's memory.
    void InitializeBuffer(BufferMetal* buffer, const void* data, bool noStorage);
    // The CPU address to write length bytes (0: to the end) at offset; null without storage.
    void* BeginBufferWrite(BufferMetal* buffer, uint32_t offset, uint32_t length);
    void EndBufferWrite(BufferMetal* buffer, uint32_t written);
    // Writes size bytes (0: the whole region) after the counter.
    void UpdateBuffer(BufferMetal* buffer, const void* data, uint32_t size);
    void DeleteBuffer(BufferMetal* buffer);

    // Points a buffer without storage of its own at a fresh region of size bytes (aligned 64) of
    // the scratch buffer: the frame's memory for a transient buffer.
    void PointAtScratchRegion(BufferMetal* buffer, MetalScratchBuffer& scratch, uint32_t size);

    // The registered buffer of the ID, or null.
    BufferMetal* FindBuffer(int32_t bufferID) const;

    // Releases a buffer's storage; the buffer stays.
    void ReleaseStorage(BufferMetal* buffer);

private:
    MTLDevice* m_Device;
    MetalRetiredChunks* m_Retired;
    std::map<uint32_t, BufferMetal*> m_Map;
};
