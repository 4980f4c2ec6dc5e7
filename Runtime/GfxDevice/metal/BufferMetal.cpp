/*
 * Buffers take their memory as regions of a scratch buffer, and each region carries the frame
 * stamp that decides whether the CPU may write it in place. CreateBuffer makes the bare object;
 * InitializeBuffer must follow to give it storage and, for compute-style or registered usage, an
 * entry in the map by ID. Writes run as a BeginBufferWrite and EndBufferWrite pair: the first
 * picks the region, the second stamps it with the submitted frame. ReleaseStorage undoes all of
 * this and runs before a new initialization and before deletion.
 */
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include <algorithm>
#include <cstring>
#include "Platform/Metal/Metal.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Logging/LogAssert.h"

// Drops what the buffer owns but does not touch the map in MetalBuffers; only ReleaseStorage
// removes that entry, so a registered buffer has to go through DeleteBuffer.
BufferMetal::~BufferMetal()
{
    if (m_Scratch != nullptr)
        VZ_DELETE(m_Scratch, kMemGfxDevice);
    ForgetLastWrite();
    ForgetLastCounterUse();
}

// The label sits on the Metal object, so it has to be set again whenever the region moves to
// another one. InitializeBuffer calls this last, which lets a debug name replace the "Compute_"
// label.
void BufferMetal::ApplyLabel()
{
    if (m_Region.buffer != nullptr && !m_DebugName.empty())
        m_Region.buffer->setLabel(m_DebugName);
}

// The pending flag is raised even for a nil command buffer, so the write is still known when no
// command buffer can be recorded.
void BufferMetal::MarkWrittenByGPU(MTLCommandBuffer* commandBuffer)
{
    m_PendingGPUWrite = true;
    MTLAssign(m_LastWrite, commandBuffer);
}

void BufferMetal::MarkCounterUsed(MTLCommandBuffer* commandBuffer)
{
    MTLAssign(m_LastCounterUse, commandBuffer);
}

void BufferMetal::ForgetLastWrite()
{
    MTLRelease(m_LastWrite);
    m_LastWrite = nullptr;
}

void BufferMetal::ForgetLastCounterUse()
{
    MTLRelease(m_LastCounterUse);
    m_LastCounterUse = nullptr;
}

MetalBuffers::MetalBuffers(MTLDevice* device, MetalRetiredChunks* retired)
    : m_Device(device)
    , m_Retired(retired)
{
}

// The result has no storage and is not in the map yet: UpdateBuffer ignores it until
// InitializeBuffer has run.
BufferMetal* MetalBuffers::CreateBuffer(const GfxBufferDesc& desc, int32_t bufferID)
{
    return VZ_NEW(BufferMetal, kMemGfxDevice)(desc, bufferID);
}

void MetalBuffers::ReleaseStorage(BufferMetal* b)
{
    // The region goes first, while the scratch buffer it came from still exists.
    b->m_Region.Reset();
    b->m_WriteOffset = b->m_WriteLength = -1;
    b->m_Copied = false;
    b->m_CounterPrefix = 0;
    b->ForgetLastWrite();
    b->ForgetLastCounterUse();
    b->m_PendingGPUWrite = false;
    if (b->m_Scratch != nullptr)
    {
        VZ_DELETE(b->m_Scratch, kMemGfxDevice);
        b->m_Scratch = nullptr;
    }
    if ((b->GetDesc().usage & kMetalBufferRegisteredBits) != 0)
    {
        auto it = m_Map.find(uint32_t(b->GetBufferID()));
        // A later buffer with the same ID may have taken over the entry; it must survive the
        // release of the older one.
        if (it != m_Map.end() && it->second == b)
            m_Map.erase(it);
    }
}

void MetalBuffers::InitializeBuffer(BufferMetal* b, const void* data, bool noStorage)
{
    ReleaseStorage(b);
    const GfxBufferDesc& desc = b->GetDesc();
    b->m_OwnsStorage = !noStorage;
    uint32_t n = desc.size;
    // Only the storage grows to one byte; the descriptor keeps size 0, so no data is copied.
    if (n == 0 && b->m_OwnsStorage)
    {
        PrintConsoleMessage("Metal: buffer with 0 size was requested\n");
        n = 1;
    }
    const bool compute = (desc.usage & kMetalBufferComputeBits) != 0;
    // Modes 0 and 4 keep one region for good, unless the usage is compute-style.
    const bool singleRegionMode = desc.mode == 0 || desc.mode == 4;
    b->m_HasCounter = (desc.usage & kMetalBufferCounterBits) != 0;
    b->m_MultiBuffered = b->m_OwnsStorage && (!singleRegionMode || compute);
    if (compute)
    {
        // The counter comes on top of the requested size: 16 bytes of data need 20 of storage.
        b->m_CounterPrefix = 4;
        n += 4;
    }
    b->m_StorageSize = n;
    if (b->m_OwnsStorage)
    {
        b->m_Scratch = b->m_MultiBuffered ? VZ_NEW(MetalScratchBuffer, kMemGfxDevice)(m_Device, m_Retired, 1, n, 16, 4, desc.mode == 4 ? 1 : 0)
                                          : VZ_NEW(MetalScratchBuffer, kMemGfxDevice)(m_Device, m_Retired, 1, n, 1, 1, desc.mode == 4 ? 1 : 0);
        if (data != nullptr)
        {
            // A buffer with a single region never gets one from BeginBufferWrite, so it must have
            // it before the write. The other modes get their first region there.
            if (!b->m_MultiBuffered || desc.mode == 4)
                b->m_Scratch->Allocate(n, &b->m_Region, 1);
            uint8_t* target = static_cast<uint8_t*>(BeginBufferWrite(b, 0, n));
            if (target != nullptr)
            {
                if (compute)
                    std::memset(target, 0, 4);
                std::memcpy(target + b->m_CounterPrefix, data, desc.size);
            }
            EndBufferWrite(b, n);
        }
        else
            b->m_Scratch->Allocate(n, &b->m_Region, 1);
    }
    if (compute || (desc.usage & kMetalBufferRegisterBit) != 0)
    {
        if (b->m_Region.buffer != nullptr)
        {
            b->m_Region.buffer->setLabel("Compute_" + std::to_string(b->GetBufferID()));
            if ((!b->m_OwnsStorage || b->m_Region.storageMode != MTLStorageModePrivate) && b->m_Region.contents != nullptr && data == nullptr)
                std::memset(b->m_Region.contents + b->m_Region.offset, 0, b->m_Region.size);
        }
        m_Map[uint32_t(b->GetBufferID())] = b;
    }
    // A name given before the buffer existed labels it now.
    b->ApplyLabel();
}

// Keeps the present region when it is the buffer's only one, belongs to another owner, is private,
// or was last stamped with a completed frame. Otherwise the write moves to a fresh region, so the
// returned address is good for this write only.
void* MetalBuffers::BeginBufferWrite(BufferMetal* b, uint32_t offset, uint32_t length)
{
    if (length == 0)
    {
        const uint32_t size = b->m_OwnsStorage ? b->m_StorageSize : b->m_Region.size;
        // For 8 bytes of storage, offset 4 leaves 4; an offset past the end gives 0 instead of
        // wrapping round.
        length = size > offset ? size - offset : 0;
    }
    const bool usePresent = !b->m_MultiBuffered || !b->m_OwnsStorage || b->m_Region.storageMode == MTLStorageModePrivate;
    if (!usePresent && !(b->m_Region.buffer != nullptr && IsMetalFrameStampCompleted(b->m_Region.frame)) && b->m_Scratch != nullptr)
    {
        // The GPU may still read the region: a fresh one, with the old contents carried over.
        b->m_Scratch->EndFrame();
        MetalBufferAllocation fresh;
        // Memory without a CPU address still counts as granted when the buffer is set.
        if (b->m_Scratch->Allocate(b->m_StorageSize, &fresh, 1) != nullptr || fresh.buffer != nullptr)
        {
            if (b->m_Region.buffer != nullptr && b->m_Region.contents != nullptr && fresh.contents != nullptr)
            {
                std::memcpy(fresh.contents + fresh.offset, b->m_Region.contents + b->m_Region.offset, std::min(b->m_Region.size, fresh.size));
                b->m_Copied = true;
            }
            else if (b->m_Region.buffer == nullptr && b->m_CounterPrefix != 0 && fresh.contents != nullptr)
                std::memset(fresh.contents + fresh.offset, 0, fresh.size);
            b->m_Region.Reset();
            MTLAssign(b->m_Region.buffer, fresh.buffer);
            b->m_Region.storageMode = fresh.storageMode;
            b->m_Region.contents = fresh.contents;
            b->m_Region.offset = fresh.offset;
            b->m_Region.size = fresh.size;
            b->m_Region.frame = fresh.frame;
            b->ApplyLabel();
        }
    }
    b->m_WriteOffset = offset;
    b->m_WriteLength = length;
    if (b->m_Region.contents == nullptr)
        return nullptr;
    return b->m_Region.contents + b->m_Region.offset + offset;
}

void MetalBuffers::EndBufferWrite(BufferMetal* b, uint32_t)
{
    // With this stamp a second write in the same frame finds the region still in use and moves on.
    b->m_Region.frame = GetMetalSubmittedFrame();
    b->m_WriteOffset = b->m_WriteLength = -1;
    b->m_Copied = false;
}

void MetalBuffers::UpdateBuffer(BufferMetal* b, const void* data, uint32_t size)
{
    if (data == nullptr || b->m_Scratch == nullptr)
        return;
    const uint32_t available = b->m_StorageSize - b->m_CounterPrefix;
    // A size beyond the data area is cut: with 20 bytes of storage and a 4-byte counter at most 16
    // are written.
    const uint32_t length = size == 0 ? available : std::min(size, available);
    if (uint8_t* target = static_cast<uint8_t*>(BeginBufferWrite(b, b->m_CounterPrefix, length)))
        std::memcpy(target, data, length);
    EndBufferWrite(b, length);
}

void MetalBuffers::DeleteBuffer(BufferMetal* b)
{
    if (b == nullptr)
        return;
    // This also takes the buffer out of the map, so FindBuffer cannot return a deleted one.
    ReleaseStorage(b);
    VZ_DELETE(b, kMemGfxDevice);
}

void MetalBuffers::PointAtScratchRegion(BufferMetal* b, MetalScratchBuffer& scratch, uint32_t size)
{
    MetalBufferAllocation region;
    // When nothing was allocated, the buffer keeps the region it had.
    if (scratch.Allocate(size, &region, 64) == nullptr && region.buffer == nullptr)
        return;
    b->m_Region.Reset();
    MTLAssign(b->m_Region.buffer, region.buffer);
    b->m_Region.storageMode = region.storageMode;
    b->m_Region.contents = region.contents;
    b->m_Region.offset = region.offset;
    b->m_Region.size = region.size;
    b->m_Region.frame = region.frame;
}

BufferMetal* MetalBuffers::FindBuffer(int32_t bufferID) const
{
    // IDs are cast to unsigned here just as on insertion and removal, so a negative ID finds its
    // own entry.
    auto it = m_Map.find(uint32_t(bufferID));
    return it != m_Map.end() ? it->second : nullptr;
}
