#pragma once
// Particle renderers in the render loops: the draw data and render mode a particle node carries,
// its batching key and instancing kind, the draw ranges of particle quads over the shared quad
// index list, and the draw callbacks (quads, copied meshes and GPU-instanced meshes, each plain or
// through the inside or outside stencil state of a sprite mask).
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemGeometryJobScheduling.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Utilities/dynamic_array.h"

// A node's custom data: the renderer's draw data of this frame and its render mode.
struct ParticleNodeData
{
    ParticleDrawData draw;
    int32_t renderMode = 0;
};

// ((layoutHash x 33 xor trailLightingMask) x 33 xor spriteTexture) x 33 xor the word after it.
uint32_t ParticleBatchingKey(uint32_t layoutHash, int32_t trailLightingMask, int32_t spriteTexture, uint32_t reservedWord);
// 1 for quads and 16-bit mesh output, 0 for 32-bit; 13 and 12 when GPU instancing is on.
uint32_t ParticleInstancingKind(int32_t renderMode, int32_t outputIndexFormat, bool gpuInstancing);

// The ranges of n quads at the byte offsets: slices of at most 16384 quads over the shared index
// list, each slice's base vertex 4 x 16384 further on.
void AppendQuadDrawRanges(const ParticleDrawData& data, dynamic_array<DrawBuffersRange>& ranges);

// The draw callbacks by mode (mesh or quads) and mask interaction (0 none, 1 inside, 2 outside).
RenderNodeBatchedExecuteCallback GetParticleBatchDraw(bool meshMode, int32_t maskInteraction);
RenderNodeExecuteCallback GetParticleNodeDraw(bool meshMode, int32_t maskInteraction);

// Fills the node's particle data: the custom data block from the caller's allocator, the
// batching key, the instancing kind (instanced only for instanced draw data) and both draw
// callbacks.
void AttachParticleNodeData(const ParticleDrawData& draw, const ParticleRendererSettings& settings, int32_t maskInteraction, RenderNode& node,
                            const RenderNodeAddArgs& args);
