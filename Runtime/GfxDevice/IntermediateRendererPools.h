#pragma once
// The two fixed-block pools that instanced and indirect mesh draws issued from scripts take their
// one-frame intermediate renderer objects from, so that many such renderers per frame stay out of
// the general allocator. Both are created at start-up and destroyed at shutdown; each is reached
// through a process-wide pointer that is null outside that span.
#include <cstdint>

class MemoryPool;

// One block per intermediate renderer object; each pool allocation holds 64 blocks. Read when the
// pools are created.
extern int32_t g_IntermediateRendererBlockSize;
extern int32_t g_InstancedMeshRendererPoolBubbleSize;
extern int32_t g_IndirectMeshRendererPoolBubbleSize;

extern MemoryPool* g_InstancedMeshRendererPool;
extern MemoryPool* g_IndirectMeshRendererPool;

void CreateInstancedMeshRendererPool();
void CreateIndirectMeshRendererPool();
// Null pools are allowed.
void DestroyInstancedMeshRendererPool();
void DestroyIndirectMeshRendererPool();
