/*
 * Builds one dynamic geometry job over a caller's data block and switches the device to identity
 * matrices around the draws. ScheduleLightSpriteJob passes the block to the job along with its
 * freeing function, so the caller must not free it, and returns the fresh job index as the fence
 * for later draws. ViewSpaceDrawScope reads the old matrices before it changes them.
 */
#include "Runtime/Camera/Lighting/LightSpriteDrawing.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void FreeLightSpriteJobBlock(void* block)
{
    // The label has to match the one the block was allocated under.
    VZ_FREE(kMemTempJobAlloc, block);
}

GeometryJobFence ScheduleLightSpriteJob(GfxDevice& device, GeometryJobElementFunc elementFunc, GeometryJobFunc freeBlock, void* block, uint32_t count,
                                        GfxBuffer* vertexBuffer, uint64_t vertexStart, GfxBuffer* indexBuffer, uint64_t indexStart)
{
    DynamicVBOGeometryJobData job;
    job.jobIndex = GetGeometryJobTasks().AllocateJobIndex();
    job.elementFunc = elementFunc;
    job.combineFunc = freeBlock;
    job.jobData = block;
    job.elementCount = count;
    job.vertexChunk.buffer = vertexBuffer;
    // Chunk offsets are 32 bits wide, so both starts must stay below 2^32.
    job.vertexChunk.bufferOffset = uint32_t(vertexStart);
    if (indexBuffer != nullptr)
    {
        job.indexChunk.buffer = indexBuffer;
        job.indexChunk.bufferOffset = uint32_t(indexStart);
    }
    device.ScheduleDynamicVBOGeometryJob(job);
    return job.jobIndex;
}

ViewSpaceDrawScope::ViewSpaceDrawScope(GfxDevice& device, bool stereo)
    : m_Device(device)
    , m_SavedView(device.GetViewMatrix())
    , m_SavedWorld(device.GetWorldMatrix())
    , m_Stereo(stereo)
{
    if (!m_Stereo)
        m_Device.SetViewMatrix(kMatrix4x4Identity);
    m_Device.SetWorldMatrixAndType(kMatrix4x4Identity, 0);
}

ViewSpaceDrawScope::~ViewSpaceDrawScope()
{
    if (!m_Stereo)
        m_Device.SetViewMatrix(m_SavedView);
    m_Device.SetWorldMatrixAndType(m_SavedWorld, 0);
}
