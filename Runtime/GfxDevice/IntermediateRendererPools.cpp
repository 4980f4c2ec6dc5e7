/*
 * Defines the process-wide pool pointers and creates and destroys their pools around the lifetime
 * of ordinary statics. Three registrations drive this: one each for the instanced and indirect
 * pools, through the public create and destroy functions, and one for the three kind pools
 * together. All of them go through CreatePool and DestroyPool, so the pools share one block size
 * and alignment and differ in name and bubble size.
 */
#include "Runtime/GfxDevice/IntermediateRendererPools.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
constexpr int32_t kBlocksPerBubble = 64;
constexpr int32_t kBubbleAlignment = 16;
// One renderer of a pool's kind. No kind adds state of its own to the intermediate renderer, so
// every pool's block is one intermediate renderer.
constexpr int32_t kRendererBlockSize = int32_t(sizeof(IntermediateRenderer));

// Callers store the result over the old pointer without looking at it, so a create must not run
// while that pool is alive.
MemoryPool* CreatePool(const char* name, int32_t bubbleSize)
{
    return VZ_NEW(MemoryPool, kMemPoolAlloc)(kMemPoolAlloc, true, name, g_IntermediateRendererBlockSize, bubbleSize, kBubbleAlignment);
}

// Takes the pointer by reference so that the global itself becomes null; a second destroy then
// does nothing.
void DestroyPool(MemoryPool*& pool)
{
    if (pool != nullptr)
        VZ_DELETE(pool, kMemPoolAlloc);
    pool = nullptr;
}

// Created before ordinary statics, destroyed after them.
StaticInitCleanupRegistration s_InstancedPoolRegistration([](void*) { CreateInstancedMeshRendererPool(); },
                                                          [](void*) { DestroyInstancedMeshRendererPool(); }, -1);
StaticInitCleanupRegistration s_IndirectPoolRegistration([](void*) { CreateIndirectMeshRendererPool(); },
                                                         [](void*) { DestroyIndirectMeshRendererPool(); }, -1);
StaticInitCleanupRegistration s_KindPoolsRegistration(
    [](void*) {
        g_MeshIntermediateRendererPool = CreatePool("MeshIntermediateRenderer", 64 * 1024);
        g_ProceduralIntermediateRendererPool = CreatePool("ProceduralIntermediateRenderer", 16 * 1024);
        g_ProceduralIndirectIntermediateRendererPool = CreatePool("ProceduralIndirectIntermediateRenderer", 4 * 1024);
    },
    [](void*) {
        DestroyPool(g_MeshIntermediateRendererPool);
        DestroyPool(g_ProceduralIntermediateRendererPool);
        DestroyPool(g_ProceduralIndirectIntermediateRendererPool);
    },
    -1);
}

// This and the values below are constants set before any dynamic initialization, so the
// registrations above read finished sizes, and no later initializer resets a pointer they have
// filled.
int32_t g_IntermediateRendererBlockSize = kRendererBlockSize;
// A renderer of 500 bytes, for example, would give 500 * 64 = 32000 bytes.
int32_t g_InstancedMeshRendererPoolBubbleSize = kRendererBlockSize * kBlocksPerBubble;
int32_t g_IndirectMeshRendererPoolBubbleSize = kRendererBlockSize * kBlocksPerBubble;
MemoryPool* g_InstancedMeshRendererPool = nullptr;
MemoryPool* g_IndirectMeshRendererPool = nullptr;
MemoryPool* g_MeshIntermediateRendererPool = nullptr;
MemoryPool* g_ProceduralIntermediateRendererPool = nullptr;
MemoryPool* g_ProceduralIndirectIntermediateRendererPool = nullptr;

void CreateInstancedMeshRendererPool()
{
    g_InstancedMeshRendererPool = CreatePool("InstancedMeshIntermediateRenderer", g_InstancedMeshRendererPoolBubbleSize);
}

void CreateIndirectMeshRendererPool()
{
    g_IndirectMeshRendererPool = CreatePool("IndirectMeshIntermediateRenderer", g_IndirectMeshRendererPoolBubbleSize);
}

void DestroyInstancedMeshRendererPool()
{
    DestroyPool(g_InstancedMeshRendererPool);
}

void DestroyIndirectMeshRendererPool()
{
    DestroyPool(g_IndirectMeshRendererPool);
}
