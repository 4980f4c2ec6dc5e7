#pragma once
// Frame-lived GPU memory: regions of large Metal buffers ("chunks") handed out by bumping an
// offset. A chunk serves one frame; chunks the GPU may still read wait in a queue and are used
// again once their frame has completed; the queue is trimmed from usage statistics. Chunks of a
// destroyed scratch buffer that the GPU may still read wait in the device's retired list.
#include <cstdint>
#include <deque>
#include <string>
#include "Runtime/Threads/Mutex.h"

class MTLBuffer;
class MTLDevice;

// A region of a Metal buffer and the frame it was handed out in.
struct MetalBufferAllocation
{
    MetalBufferAllocation() = default;
    MetalBufferAllocation(const MetalBufferAllocation&) = delete;
    MetalBufferAllocation& operator=(const MetalBufferAllocation&) = delete;
    ~MetalBufferAllocation();
    // Drops the buffer reference and clears the record.
    void Reset();

    MTLBuffer* buffer = nullptr; // strong
    uint64_t storageMode = 0;
    // The chunk's CPU address (null for GPU-only storage).
    uint8_t* contents = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
    int32_t frame = 0;
};

struct MetalScratchChunk
{
    int32_t kind = 0;
    uint64_t options = 0;
    MTLBuffer* buffer = nullptr; // strong
    int32_t frame = 0;
    uint32_t used = 0;
    uint32_t length = 0;
    uint8_t* contents = nullptr;
};

// The device's list of chunks handed over by destroyed scratch buffers.
typedef std::deque<MetalScratchChunk*> MetalRetiredChunks;

// Frees the retired chunks the GPU is done with when the submitted-frame counter is a multiple of
// 10, or every one when forced (device destruction).
void ReleaseRetiredScratchChunks(MetalRetiredChunks& retired, bool force);

class MetalScratchBuffer
{
public:
    MetalScratchBuffer(MTLDevice* device, MetalRetiredChunks* retired, int32_t kind, uint32_t minimumChunkSize, uint32_t maximumChunkCount,
                       uint32_t minimumKeptChunks, uint64_t options);
    virtual ~MetalScratchBuffer();
    MetalScratchBuffer(const MetalScratchBuffer&) = delete;
    MetalScratchBuffer& operator=(const MetalScratchBuffer&) = delete;

    // A region of size bytes aligned to alignment (0: none): its CPU address, or for GPU-only
    // storage its offset; null when no chunk could hold it (the record is then left as it was).
    void* Allocate(uint32_t size, MetalBufferAllocation* allocation, uint32_t alignment);
    // The end-of-frame update: statistics, and every 60th frame a trim of finished chunks.
    void EndFrame();

    size_t GetQueuedChunkCount() const { return m_Queue.size(); }
    const MetalScratchChunk* GetCurrentChunk() const { return m_Current; }
    uint32_t GetTrimThreshold() const { return m_TrimThreshold; }
    // Tests: the threshold the statistics would have set.
    void SetTrimThresholdForTests(uint32_t threshold) { m_TrimThreshold = threshold; }

private:
    void TakeNewChunk(uint32_t size);
    bool GiveNewBuffer(MetalScratchChunk* chunk, uint32_t size);
    void FreeChunk(MetalScratchChunk* chunk);
    void ReleaseChunks();

    MTLDevice* m_Device;
    MetalRetiredChunks* m_Retired;
    int32_t m_Kind;
    uint64_t m_Options;
    std::string m_Label;
    int32_t m_LabelCounter = -1;
    int32_t m_LastFrameSeen = -1;
    uint32_t m_MinimumChunkSize;
    uint32_t m_MaximumChunkCount;
    uint32_t m_MinimumKeptChunks;
    uint32_t m_TrimThreshold = 0;
    uint32_t m_FramesMeasured = 0;
    uint32_t m_ChunksCounted = 0;
    uint32_t m_ChunksThisFrame = 0;
    uint32_t m_AverageChunks = 0;
    double m_WindowStart = 0.0;
    uint32_t m_LowestFinished;
    uint32_t m_TrimFrameCounter = 0;
    MetalScratchChunk* m_Current = nullptr;
    std::deque<MetalScratchChunk*> m_Queue;
    Mutex m_Mutex;
};
