/*
 * Hands out regions of the current chunk by moving its used mark, and takes another chunk when the
 * submitted frame has changed or the request does not fit. Replaced chunks queue up with the stamp
 * of the frame they served, and that stamp decides when they may be reused or trimmed. EndFrame
 * turns the number of chunks taken into the threshold that both reuse and trimming consult. On
 * destruction a current chunk whose frame is unfinished moves to the retired list, if there is
 * one, to be freed later by ReleaseRetiredScratchChunks.
 */
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include <algorithm>
#include <cmath>
#include "Platform/Metal/Metal.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Profiler/TimeHelper.h"

namespace
{
constexpr uint32_t kTrimEveryFrames = 60;
constexpr double kStatisticsWindowSeconds = 10.0;
// The second scratch buffer's kind: its one chunk keeps the scratch buffer's own label.
constexpr int32_t kSingleLabelKind = 3;

// Drops the chunk's own reference; an allocation record that still holds the buffer keeps it
// alive.
void DeleteChunk(MetalScratchChunk* chunk)
{
    MTLRelease(chunk->buffer);
    VZ_DELETE(chunk, kMemGfxDevice);
}
}

MetalBufferAllocation::~MetalBufferAllocation()
{
    Reset();
}

void MetalBufferAllocation::Reset()
{
    MTLRelease(buffer);
    buffer = nullptr;
    storageMode = 0;
    contents = nullptr;
    offset = size = 0;
    frame = 0;
}

// Deletes a chunk once its frame stamp has completed, or at once when forced. Without force, calls
// in frames whose number is not a multiple of 10 return before looking at the list.
void ReleaseRetiredScratchChunks(MetalRetiredChunks& retired, bool force)
{
    if (!force && GetMetalSubmittedFrame() % 10 != 0)
        return;
    for (auto it = retired.begin(); it != retired.end();)
    {
        if (force || IsMetalFrameStampCompleted((*it)->frame))
        {
            DeleteChunk(*it);
            it = retired.erase(it);
        }
        else
            ++it;
    }
}

MetalScratchBuffer::MetalScratchBuffer(MTLDevice* device, MetalRetiredChunks* retired, int32_t kind, uint32_t minimumChunkSize,
                                       uint32_t maximumChunkCount, uint32_t minimumKeptChunks, uint64_t options)
    : m_Device(device)
    , m_Retired(retired)
    , m_Kind(kind)
    , m_Options(options)
    , m_Label("ScratchBuffer" + std::to_string(kind))
    , m_MinimumChunkSize(minimumChunkSize)
    , m_MaximumChunkCount(maximumChunkCount)
    , m_MinimumKeptChunks(minimumKeptChunks)
    , m_WindowStart(GetTimeSinceStartup())
    , m_LowestFinished(maximumChunkCount)
{
    ReleaseChunks();
}

MetalScratchBuffer::~MetalScratchBuffer()
{
    ReleaseChunks();
}

void MetalScratchBuffer::ReleaseChunks()
{
    MutexAutoLock lock(m_Mutex);
    for (MetalScratchChunk* chunk : m_Queue)
        DeleteChunk(chunk);
    m_Queue.clear();
    if (m_Current != nullptr)
    {
        // The GPU may still read the frame's chunk: the device frees it once that frame is done.
        if (IsMetalFrameStampCompleted(m_Current->frame) || m_Retired == nullptr)
            DeleteChunk(m_Current);
        else
            m_Retired->push_back(m_Current);
        m_Current = nullptr;
    }
    m_LowestFinished = m_MaximumChunkCount;
    m_TrimFrameCounter = 0;
}

void* MetalScratchBuffer::Allocate(uint32_t size, MetalBufferAllocation* allocation, uint32_t alignment)
{
    MutexAutoLock lock(m_Mutex);
    // Rounds up to a multiple of alignment, which need not be a power of two: 100 with alignment
    // 64 gives 163 / 64 * 64 = 128. Zero is let through first because it would divide by zero. The
    // 64-bit type keeps offset + size from wrapping in the checks below.
    auto aligned = [alignment](uint64_t offset) { return alignment == 0 ? offset : (offset + alignment - 1) / alignment * alignment; };
    uint64_t offset = m_Current != nullptr ? aligned(m_Current->used) : 0;
    // A chunk from an earlier frame is given up even when it has room, since its single stamp must
    // cover all regions in it.
    if (m_Current == nullptr || m_Current->frame != GetMetalSubmittedFrame() || offset + size > m_Current->length)
    {
        TakeNewChunk(size);
        // The offset belonged to the old chunk; a fresh one starts with used at 0.
        offset = m_Current != nullptr ? aligned(m_Current->used) : 0;
    }
    if (m_Current == nullptr || m_Current->buffer == nullptr || offset + size > m_Current->length)
        return nullptr;
    if (allocation != nullptr)
    {
        MTLAssign(allocation->buffer, m_Current->buffer);
        allocation->storageMode = m_Current->buffer->storageMode();
        allocation->contents = m_Current->contents;
        allocation->offset = uint32_t(offset);
        allocation->size = size;
        allocation->frame = GetMetalSubmittedFrame();
    }
    m_Current->used = uint32_t(offset + size);
    if (m_Current->contents == nullptr)
        return reinterpret_cast<void*>(uintptr_t(offset));
    return m_Current->contents + offset;
}

// Replaces the chunk's buffer with a new one of the minimum size, or of the next power of two for
// a larger request. If the device refuses, the chunk is left with no buffer and length 0.
bool MetalScratchBuffer::GiveNewBuffer(MetalScratchChunk* chunk, uint32_t size)
{
    uint32_t length = m_MinimumChunkSize;
    if (size > m_MinimumChunkSize)
    {
        length = 1;
        // 5 MiB ends at 8 MiB. Above 2^31 the shift drops the top bit and length becomes 0, which
        // ends the loop and fails before the chunk is touched.
        while (length < size && length != 0)
            length <<= 1;
        if (length == 0)
            return false;
    }
    MTLBuffer* buffer = m_Device != nullptr ? m_Device->newBufferWithLength(length, m_Options) : nullptr;
    MTLRelease(chunk->buffer);
    chunk->buffer = buffer;
    chunk->kind = m_Kind;
    chunk->options = m_Options;
    chunk->length = buffer != nullptr ? uint32_t(buffer->length()) : 0;
    chunk->contents = buffer != nullptr ? static_cast<uint8_t*>(buffer->contents()) : nullptr;
    if (buffer == nullptr)
        return false;
    // The counter starts at -1, so the first numbered label ends in _0.
    if (m_MaximumChunkCount > 1 && m_Kind != kSingleLabelKind)
        buffer->setLabel(m_Label + "_" + std::to_string(++m_LabelCounter));
    else
        buffer->setLabel(m_Label);
    return true;
}

// Queues the current chunk, then picks its successor: a finished chunk that is large enough, a new
// chunk while the queue is below its maximum, or else the oldest chunk with a new buffer. On
// failure m_Current stays null, which Allocate reports as null.
void MetalScratchBuffer::TakeNewChunk(uint32_t size)
{
    if (m_Current != nullptr)
        m_Queue.push_back(m_Current);
    m_Current = nullptr;
    const size_t queued = m_Queue.size();
    MetalScratchChunk* popped = nullptr;
    // Reuse waits until the queue has reached the trim threshold: with a threshold of 6 and 4
    // chunks queued, even a finished front chunk stays where it is.
    if (!(m_TrimThreshold != 0 && m_TrimThreshold > queued) && !m_Queue.empty() && IsMetalFrameStampCompleted(m_Queue.front()->frame))
    {
        popped = m_Queue.front();
        m_Queue.pop_front();
    }
    MetalScratchChunk* chunk = nullptr;
    if (popped != nullptr && popped->length >= size)
        chunk = popped;
    else if (queued < m_MaximumChunkCount)
    {
        // The finished chunk was too small for this request, so it returns to the front and keeps
        // its place as the oldest.
        if (popped != nullptr)
            m_Queue.push_front(popped);
        chunk = VZ_NEW(MetalScratchChunk, kMemGfxDevice)();
        if (!GiveNewBuffer(chunk, size))
        {
            DeleteChunk(chunk);
            return;
        }
    }
    else
    {
        // The queue is full: the oldest chunk serves, finished or not, with a new buffer.
        if (popped == nullptr)
        {
            popped = m_Queue.front();
            m_Queue.pop_front();
        }
        chunk = popped;
        if (!GiveNewBuffer(chunk, size))
        {
            m_Queue.push_front(chunk);
            return;
        }
    }
    chunk->used = 0;
    chunk->frame = GetMetalSubmittedFrame();
    m_Current = chunk;
    ++m_ChunksThisFrame;
}

void MetalScratchBuffer::FreeChunk(MetalScratchChunk* chunk)
{
    DeleteChunk(chunk);
}

// Does its work once per submitted frame; a second call with the same counter returns at once.
void MetalScratchBuffer::EndFrame()
{
    const int32_t frame = GetMetalSubmittedFrame();
    if (frame == m_LastFrameSeen)
        return;
    m_LastFrameSeen = frame;
    const double now = GetTimeSinceStartup();
    if (now - m_WindowStart >= kStatisticsWindowSeconds)
    {
        m_WindowStart = now;
        m_FramesMeasured = 0;
        m_ChunksCounted = 0;
    }
    // Frames that took no chunk are left out of the average. Five chunks over two measured frames
    // give floor(2.5 + 0.5) = 3 and a threshold of 9.
    if (m_ChunksThisFrame > 0)
    {
        ++m_FramesMeasured;
        m_ChunksCounted += m_ChunksThisFrame;
        m_ChunksThisFrame = 0;
        m_AverageChunks = uint32_t(std::floor(float(m_ChunksCounted) / float(m_FramesMeasured) + 0.5f));
        m_TrimThreshold = 3 * m_AverageChunks;
    }
    if (++m_TrimFrameCounter < kTrimEveryFrames)
        return;
    uint32_t finished = 0;
    for (const MetalScratchChunk* chunk : m_Queue)
        if (IsMetalFrameStampCompleted(chunk->frame))
            ++finished;
    // The field was set back to the maximum after the previous check, so this is the current
    // count, capped at that maximum.
    m_LowestFinished = std::min(finished, m_LowestFinished);
    if (m_LowestFinished >= 2)
    {
        // Seven finished chunks give (7 - 1) / 3 = 2 to free; two give 0, raised to 1.
        const uint32_t toFree = std::max(1u, (m_LowestFinished - 1) / 3);
        uint32_t freed = 0;
        MutexAutoLock lock(m_Mutex);
        for (auto it = m_Queue.begin(); it != m_Queue.end() && freed < toFree;)
        {
            // Checked before each removal, so trimming stops at the minimum or at the threshold,
            // whichever is larger.
            if (m_Queue.size() <= m_MinimumKeptChunks || (m_TrimThreshold != 0 && m_Queue.size() <= m_TrimThreshold))
                break;
            if (IsMetalFrameStampCompleted((*it)->frame))
            {
                FreeChunk(*it);
                it = m_Queue.erase(it);
                ++freed;
            }
            else
                ++it;
        }
    }
    m_LowestFinished = m_MaximumChunkCount;
    m_TrimFrameCounter = 0;
}
