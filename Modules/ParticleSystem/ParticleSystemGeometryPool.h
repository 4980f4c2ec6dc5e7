#pragma once
// A pool of persistently mapped vertex and index buffers for particle geometry. The pool hands out
// whole mapped buffers per frame, learns how large and how many it needs, and grows between frames
// in its frame callback. The geometry jobs do not take chunks from it (their scheduling takes the
// frame's transient geometry buffers): its buffers stay mapped until the frame's end, and OpenGL ES
// cannot draw from a mapped buffer. Acquisition on the main thread; the frame callback where the
// device runs its frame callbacks.
#include <cstdint>

class GfxBuffer;
class GfxDevice;

enum ParticleGeometryChunkKind : uint32_t
{
    kParticleChunkVertices = 1,
    kParticleChunkIndices = 2,
};

// A whole mapped buffer for one job group; an empty chunk has a null buffer.
struct ParticleGeometryChunk
{
    GfxBuffer* buffer = nullptr;
    uint32_t marker = 0;
    uint32_t kind = 0;
    void* mapped = nullptr;
};

// A mapped buffer of at least bytes not yet handed out in this frame slot, else an empty chunk
// (the pool then grows at the next maintenance: more buffers, or larger ones rounded up to a power
// of 1.5). The first call registers the frame callback with the device.
ParticleGeometryChunk AcquireGeometryChunk(GfxDevice& device, uint32_t kind, uint32_t bytes);
// Phase 0 toggles the acquisition slot; phase 1 completes the geometry jobs, deletes replaced
// buffers, grows the lists and maps the buffers for the next frame.
void ParticleGeometryPoolFrameCallback(GfxDevice* device, int32_t phase);
// Unmaps and releases every buffer; nothing when there is no pool.
void ReleaseParticleGeometryPool();

// What the pool holds, per kind (index kind - 1).
struct ParticleGeometryPoolState
{
    bool exists = false;
    uint32_t entries[2] = {};
    uint32_t desiredSize[2] = {};
    uint32_t desiredCount[2] = {};
    uint32_t firstSize[2] = {};
    bool firstMapped[2] = {};
};
ParticleGeometryPoolState GetParticleGeometryPoolState();
