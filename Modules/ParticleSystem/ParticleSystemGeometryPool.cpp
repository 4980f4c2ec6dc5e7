/*
 * Keeps two lists of mapped dynamic buffers, one for vertices and one for indices, from which
 * geometry chunks are handed out without mapping a buffer on demand. Acquiring marks a free,
 * mapped and large enough entry as used; a miss returns an empty chunk and merely raises the
 * wanted count or size. The frame callback does the rest: phase 0 switches the slot in which
 * acquisitions are marked, and another phase waits for the geometry jobs, enlarges the lists and
 * maps used entries again. Acquisition and maintenance each have a slot index, alternating between
 * the two sets of marks. Releasing waits for the device before it deletes the buffers.
 */
#include "Modules/ParticleSystem/ParticleSystemGeometryPool.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Arrays of two are indexed by kind throughout: 0 for vertices, 1 for indices.
constexpr uint32_t kInitialSize[2] = {32768, 8192};
constexpr uint32_t kTargets[2] = {kGfxBufferTargetVertex, kGfxBufferTargetIndex};
// The renderers that draw from buffers of their own kind (the pool is not used there).
constexpr int32_t kNativeBufferRenderers[] = {13, 16, 18, 21, 22, 23};

// An entry can be handed out only while mapped is set and its mark in the current acquisition slot
// is clear.
struct PoolEntry
{
    GfxBuffer* buffer = nullptr;
    void* mapped = nullptr;
    bool usedInSlot[2] = {false, false};
};

// Acquisition writes the desired values and the callback acts on them. They only grow, so the pool
// doesn't shrink while it exists.
struct Pool
{
    dynamic_array<PoolEntry> entries[2]{dynamic_array<PoolEntry>(kMemParticles), dynamic_array<PoolEntry>(kMemParticles)};
    uint32_t desiredSize[2] = {kInitialSize[0], kInitialSize[1]};
    uint32_t desiredCount[2] = {1, 1};
    int32_t acquisitionSlot = 0;
    int32_t maintenanceSlot = 0;
    bool unmapAll = false;
    // Replaced buffers wait here until the next maintenance pass, or until the pool is released.
    dynamic_array<GfxBuffer*> deletions{kMemParticles};
    ReadWriteSpinLock lock;
};

Pool* s_Pool = nullptr;

// Two conditions must hold: the device is a client with a render thread, and its renderer is not
// among the listed ones. Otherwise acquiring yields an empty chunk.
bool PoolServes(GfxDevice& device)
{
    const GfxDeviceClient* client = dynamic_cast<const GfxDeviceClient*>(&device);
    if (client == nullptr || !client->IsThreaded())
        return false;
    const int32_t renderer = int32_t(device.GetRenderer());
    return std::find(std::begin(kNativeBufferRenderers), std::end(kNativeBufferRenderers), renderer) == std::end(kNativeBufferRenderers);
}

// May return null; an entry with a null buffer is kept but skipped by acquisition, and maintenance
// doesn't map it.
GfxBuffer* NewPoolBuffer(GfxDevice& device, int32_t kind, uint32_t size)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.usage = kTargets[kind];
    desc.mode = kGfxBufferModeDynamic;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.InitializeBuffer(buffer, nullptr, 0);
    return buffer;
}

void EndMapping(GfxDevice& device, PoolEntry& entry)
{
    if (entry.mapped != nullptr)
        device.EndBufferWrite(entry.buffer, 0);
    // Clearing the pointer makes a repeated call harmless, since the write is ended only for a
    // mapped entry.
    entry.mapped = nullptr;
}
}

ParticleGeometryChunk AcquireGeometryChunk(GfxDevice& device, uint32_t kind, uint32_t bytes)
{
    ParticleGeometryChunk chunk;
    // The callback also completes the geometry fences where the pool itself never exists.
    if (!device.HasFrameCallback(&ParticleGeometryPoolFrameCallback))
        device.RegisterFrameCallback(&ParticleGeometryPoolFrameCallback);
    if ((kind != kParticleChunkVertices && kind != kParticleChunkIndices) || !PoolServes(device))
        return chunk;
    // Chunk kinds start at one, the arrays at zero.
    const int32_t k = int32_t(kind) - 1;
    // The first request creates one entry per kind but maps neither, so it comes back empty; the
    // entries become usable after the next maintenance pass.
    if (s_Pool == nullptr)
    {
        s_Pool = VZ_NEW(Pool, kMemParticles)();
        for (int32_t i = 0; i < 2; ++i)
        {
            PoolEntry entry;
            RenderBufferManager* buffers = GetRenderBufferManagerPtr();
            entry.buffer =
                buffers != nullptr ? buffers->GetTempGfxBuffer(kInitialSize[i], kTargets[i], 0) : NewPoolBuffer(device, i, kInitialSize[i]);
            s_Pool->entries[i].push_back(entry);
        }
    }
    Pool& pool = *s_Pool;
    {
        ReadWriteSpinLockReadScope read(pool.lock);
        bool noneFree = true;
        for (PoolEntry& entry : pool.entries[k])
        {
            if (entry.usedInSlot[pool.acquisitionSlot])
                continue;
            // Set before the size and mapping are checked: a free entry that is too small or not
            // yet mapped calls for a larger size or for patience, not for more entries.
            noneFree = false;
            if (entry.mapped != nullptr && entry.buffer != nullptr && entry.buffer->GetSize() >= bytes)
            {
                entry.usedInSlot[pool.acquisitionSlot] = true;
                chunk.buffer = entry.buffer;
                chunk.marker = 1;
                chunk.kind = kind;
                chunk.mapped = entry.mapped;
                return chunk;
            }
        }
        // Each miss with all entries taken asks for one more, so two such misses in a frame raise
        // a count of 1 to 3.
        if (noneFree)
            ++pool.desiredCount[k];
        // The first entry can speak for the list, because maintenance replaces all its buffers
        // together at one size.
        const GfxBuffer* first = pool.entries[k].empty() ? nullptr : pool.entries[k][0].buffer;
        if (first != nullptr && first->GetSize() < bytes && bytes > 0)
        {
            // The next power of 1.5 at or above the request, computed in float and truncated.
            const float power = std::ceil(std::log(float(bytes)) / std::log(1.5f));
            // For 40000 bytes the logarithm is about 26.1, rounded up to 27, and 1.5 to the 27th
            // gives 56815 bytes.
            const uint32_t size = uint32_t(std::pow(1.5f, power));
            pool.desiredSize[k] = std::max(pool.desiredSize[k], size);
        }
    }
    return chunk;
}

void ParticleGeometryPoolFrameCallback(GfxDevice* device, int32_t phase)
{
    if (phase == 0)
    {
        // Acquisitions after this mark the other slot, leaving the previous marks for maintenance
        // to read.
        if (s_Pool != nullptr)
            s_Pool->acquisitionSlot ^= 1;
        return;
    }
    // No job may still write into pool memory while mappings change.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->CompleteGeometryFences();
    if (s_Pool == nullptr || device == nullptr)
        return;
    Pool& pool = *s_Pool;
    const int32_t m = pool.maintenanceSlot;
    // These were queued by the previous pass. Deleting them before new ones are queued gives each
    // replaced buffer one more pass to live.
    for (GfxBuffer* buffer : pool.deletions)
        device->DeleteBuffer(buffer);
    pool.deletions.clear();
    for (int32_t k = 0; k < 2; ++k)
    {
        dynamic_array<PoolEntry>& entries = pool.entries[k];
        if (!entries.empty() && entries[0].buffer != nullptr && entries[0].buffer->GetSize() < pool.desiredSize[k])
        {
            pool.lock.WriteLock();
            for (PoolEntry& entry : entries)
            {
                if (!entry.usedInSlot[m])
                    EndMapping(*device, entry);
                if (entry.buffer != nullptr)
                    pool.deletions.push_back(entry.buffer);
                entry.buffer = NewPoolBuffer(*device, k, pool.desiredSize[k]);
                // A null mapping makes the last loop of this pass map the new buffer.
                entry.mapped = nullptr;
            }
            pool.lock.WriteUnlock();
        }
        // Runs after the size step, so that added entries match the replaced ones.
        if (entries.size() < pool.desiredCount[k])
        {
            pool.lock.WriteLock();
            while (entries.size() < pool.desiredCount[k])
            {
                PoolEntry entry;
                entry.buffer = NewPoolBuffer(*device, k, pool.desiredSize[k]);
                entries.push_back(entry);
            }
            pool.lock.WriteUnlock();
        }
    }
    {
        ReadWriteSpinLockReadScope read(pool.lock);
        for (dynamic_array<PoolEntry>& entries : pool.entries)
            for (PoolEntry& entry : entries)
            {
                if (pool.unmapAll)
                {
                    if (!entry.usedInSlot[m])
                        EndMapping(*device, entry);
                    continue;
                }
                // A mapped entry that nobody took keeps its mapping for the next request; only
                // used or unmapped ones are mapped afresh.
                if (entry.usedInSlot[m] || entry.mapped == nullptr)
                {
                    // The pool owns its mappings: one still held is ended before the next begins.
                    EndMapping(*device, entry);
                    entry.mapped = entry.buffer != nullptr ? device->BeginBufferWrite(entry.buffer, 0, 0) : nullptr;
                    // Clearing the mark frees the entry for the next time acquisition uses this
                    // slot.
                    entry.usedInSlot[m] = false;
                }
            }
    }
    pool.maintenanceSlot ^= 1;
    pool.unmapAll = false;
}

void ReleaseParticleGeometryPool()
{
    if (s_Pool == nullptr || s_Pool->entries[0].empty())
        return;
    Pool& pool = *s_Pool;
    pool.lock.WriteLock();
    pool.unmapAll = true;
    pool.lock.WriteUnlock();
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
    {
        // Unregistered before the wait, so that no maintenance pass maps or replaces buffers
        // during the teardown.
        device->UnregisterFrameCallback(&ParticleGeometryPoolFrameCallback);
        // The device must have finished its earlier work before the buffers it may draw from are
        // deleted.
        device->WaitOnCPUFence(device->InsertCPUFence());
        for (GfxBuffer* buffer : pool.deletions)
            device->DeleteBuffer(buffer);
        for (dynamic_array<PoolEntry>& entries : pool.entries)
            for (PoolEntry& entry : entries)
            {
                EndMapping(*device, entry);
                if (entry.buffer != nullptr)
                    device->DeleteBuffer(entry.buffer);
            }
    }
    VZ_DELETE(s_Pool, kMemParticles);
    s_Pool = nullptr;
}

ParticleGeometryPoolState GetParticleGeometryPoolState()
{
    // Without a pool the default state is returned, and asking does not create one.
    ParticleGeometryPoolState state;
    if (s_Pool == nullptr)
        return state;
    state.exists = true;
    for (int32_t k = 0; k < 2; ++k)
    {
        const dynamic_array<PoolEntry>& entries = s_Pool->entries[k];
        state.entries[k] = uint32_t(entries.size());
        state.desiredSize[k] = s_Pool->desiredSize[k];
        state.desiredCount[k] = s_Pool->desiredCount[k];
        if (!entries.empty() && entries[0].buffer != nullptr)
        {
            state.firstSize[k] = entries[0].buffer->GetSize();
            state.firstMapped[k] = entries[0].mapped != nullptr;
        }
    }
    return state;
}
