// The Metal device's buffer names, compute-buffer data transfer and counters, and the waits that
// make CPU access see what GPU work wrote.
#include <algorithm>
#include <cstring>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"

// Call this while the command buffer that holds the write is still current, that is, after
// encoding and before any commit. The copies below do so right after ending their blit encoder.
void GfxDeviceMetalBase::MarkBufferWrittenByGPU(BufferMetal& buffer)
{
    // The current command buffer, without opening one.
    buffer.MarkWrittenByGPU(m_Context.GetCurrentCommandBuffer());
}

// Returns once the CPU may touch what the GPU wrote. The command buffer must not be null; both
// callers test it first.
void GfxDeviceMetalBase::WaitForCommandBuffer(BufferMetal& buffer, MTLCommandBuffer* commandBuffer)
{
    if (commandBuffer->status() < MTLCommandBufferStatusCommitted)
    {
        // Still being recorded (or only enqueued): the device's command buffers go now.
        EndRenderPass(true);
        // The commit below also sends off what is pending, so clearing the flag keeps the last
        // step from committing and waiting again.
        buffer.SetPendingGPUWrite(false);
        m_Context.Commit(MetalCommandContext::kWaitNone);
    }
    // Metal's error status ranks above completed, so a command buffer that failed is not waited
    // for.
    if (commandBuffer->status() < MTLCommandBufferStatusCompleted)
        commandBuffer->waitUntilCompleted();
    if (buffer.HasPendingGPUWrite())
    {
        // The recorded command buffer had gone before the write was encoded after it.
        EndRenderPass(true);
        m_Context.Commit(MetalCommandContext::kWaitUntilCompleted);
        buffer.SetPendingGPUWrite(false);
    }
}

// No recorded write means no wait. The record is dropped only after the wait, which still uses the
// pointer.
void GfxDeviceMetalBase::WaitForLastGPUWrite(BufferMetal& buffer)
{
    if (MTLCommandBuffer* commandBuffer = buffer.GetLastWrite())
    {
        WaitForCommandBuffer(buffer, commandBuffer);
        buffer.ForgetLastWrite();
    }
}

// Counter use is recorded apart from data writes, so setting a counter need not wait for them.
void GfxDeviceMetalBase::WaitForLastCounterUse(BufferMetal& buffer)
{
    if (MTLCommandBuffer* commandBuffer = buffer.GetLastCounterUse())
    {
        WaitForCommandBuffer(buffer, commandBuffer);
        buffer.ForgetLastCounterUse();
    }
}

void* GfxDeviceMetalBase::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    BufferMetal* metal = static_cast<BufferMetal*>(buffer);
    // The caller may use the native buffer in the current frame, so its memory is stamped as in
    // use before the pointer leaves. Without storage the answer is null.
    metal->StampFrame(GetMetalSubmittedFrame());
    return metal->GetRegion().buffer;
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr)
        return;
    BufferMetal* metal = static_cast<BufferMetal*>(buffer);
    if (name != nullptr)
        metal->SetDebugName(name);
    // Reached for a null name too: the name given earlier is kept and applied again.
    metal->ApplyLabel();
}

void GfxDeviceMetal::SetComputeBufferData(GfxBuffer* buffer, const void* data, uint32_t size, uint32_t destinationOffset)
{
    if (buffer == nullptr)
        return;
    BufferMetal* metal = static_cast<BufferMetal*>(buffer);
    // Both waits come before the write, so that no recorded GPU work still uses the memory.
    WaitForLastGPUWrite(*metal);
    WaitForLastCounterUse(*metal);
    // Offsets count from the data, behind the counter word: with a prefix of 4, offset 10 writes
    // at byte 14.
    if (void* target = m_Buffers.BeginBufferWrite(metal, metal->GetCounterPrefix() + destinationOffset, size))
        if (data != nullptr)
            std::memcpy(target, data, size);
    m_Buffers.EndBufferWrite(metal, size);
}

void GfxDeviceMetal::GetComputeBufferData(GfxBuffer* buffer, void* destination, uint32_t size, uint32_t sourceOffset)
{
    if (buffer == nullptr || destination == nullptr)
        return;
    BufferMetal* metal = static_cast<BufferMetal*>(buffer);
    WaitForLastGPUWrite(*metal);
    const MetalBufferAllocation& region = metal->GetRegion();
    // Added in 64 bits, so a large offset cannot wrap around to a small one.
    const uint64_t skipped = uint64_t(metal->GetCounterPrefix()) + sourceOffset;
    // Nothing lies at or behind the offset, and the destination stays untouched. This also keeps
    // the subtraction below from going under zero.
    if (region.size <= skipped)
        return;
    // Clips to what is there: 64 data bytes behind a 4-byte prefix, read at offset 8, leave 68 -
    // 12 = 56 of 100 requested.
    const uint32_t count = uint32_t(std::min<uint64_t>(region.size - skipped, size));
    if (region.buffer != nullptr && region.storageMode == MTLStorageModePrivate)
    {
        // The CPU cannot see private storage: the GPU copies the region into upload memory first.
        EndRenderPass(true);
        MetalBufferAllocation staging;
        // Room for the whole region, so the same skipped offset holds in the copy.
        m_UploadScratch->Allocate(region.size, &staging, 64);
        if (staging.buffer == nullptr || staging.contents == nullptr)
            return;
        m_Context.GetBlitEncoder()->copyFromBuffer(region.buffer, region.offset, staging.buffer, staging.offset, region.size);
        m_Context.EndBlitEncoder();
        // The blit only reads this buffer, but marking it records the command buffer, and the wait
        // on the next line then commits and finishes the copy before memcpy reads it.
        MarkBufferWrittenByGPU(*metal);
        WaitForLastGPUWrite(*metal);
        std::memcpy(destination, staging.contents + staging.offset + skipped, count);
        staging.Reset();
        return;
    }
    if (region.contents != nullptr)
        std::memcpy(destination, region.contents + region.offset + skipped, count);
}

void GfxDeviceMetal::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    if (buffer == nullptr)
        return;
    BufferMetal* metal = static_cast<BufferMetal*>(buffer);
    if (!metal->HasCounter())
        return;
    // Only the counter word is written, so only counter use is waited for.
    WaitForLastCounterUse(*metal);
    if (void* target = m_Buffers.BeginBufferWrite(metal, 0, sizeof(value)))
        std::memcpy(target, &value, sizeof(value));
    m_Buffers.EndBufferWrite(metal, sizeof(value));
}

void GfxDeviceMetal::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr)
        return;
    BufferMetal* from = static_cast<BufferMetal*>(source);
    BufferMetal* to = static_cast<BufferMetal*>(destination);
    if (from->GetRegion().buffer == nullptr || to->GetRegion().buffer == nullptr)
        return;
    // Metal allows one open encoder per command buffer, so the render pass ends before the blit
    // starts.
    EndRenderPass(true);
    // The count is the first word of the source region. In the destination, offset 12 lands at
    // byte 4 + 12 = 16 of its region, leaving its own counter alone.
    m_Context.GetBlitEncoder()->copyFromBuffer(from->GetRegion().buffer,
                                               from->GetRegion().offset,
                                               to->GetRegion().buffer,
                                               to->GetRegion().offset + to->GetCounterPrefix() + destinationOffset,
                                               sizeof(uint32_t));
    m_Context.EndBlitEncoder();
    // The CPU does not wait here; the mark makes a later read of the destination do so.
    MarkBufferWrittenByGPU(*to);
}
