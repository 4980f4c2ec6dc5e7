#pragma once
// The fixed-block pools of one-frame intermediate renderer objects: the two that instanced and
// indirect mesh draws issued from scripts take theirs from, so that many such renderers per frame
// stay out of the general allocator, and one per renderer kind. All are created at start-up and
// destroyed at shutdown; each is reached through a process-wide pointer that is null outside that
// span.
#include <cstdint>

class MemoryPool;

// One block per intermediate renderer object (its class's size); each pool allocation holds 64
// blocks, rounded up to whole pages. Read when the pools are created.
extern int32_t g_IntermediateRendererBlockSize;
extern int32_t g_InstancedMeshRendererPoolBubbleSize;
extern int32_t g_IndirectMeshRendererPoolBubbleSize;

extern MemoryPool* g_InstancedMeshRendererPool;
extern MemoryPool* g_IndirectMeshRendererPool;

// The pools of the mesh, procedural and procedural-indirect intermediate renderers, one block per
// renderer in allocations of 64 KB, 16 KB and 4 KB; the script calls that would draw through them
// are not part of the engine, so nothing allocates from them. Alive from start-up to shutdown.
extern MemoryPool* g_MeshIntermediateRendererPool;
extern MemoryPool* g_ProceduralIntermediateRendererPool;
extern MemoryPool* g_ProceduralIndirectIntermediateRendererPool;

void CreateInstancedMeshRendererPool();
void CreateIndirectMeshRendererPool();
// Null pools are allowed.
void DestroyInstancedMeshRendererPool();
void DestroyIndirectMeshRendererPool();
