#include "Runtime/GfxDevice/IntermediateRendererPools.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
constexpr int32_t kBlocksPerBubble = 64;
constexpr int32_t kBubbleAlignment = 16;
// Room for one intermediate renderer object of either kind.
constexpr int32_t kDefaultBlockSize = 512;

MemoryPool* CreatePool(const char* name, int32_t bubbleSize)
{
    return VZ_NEW(MemoryPool, kMemPoolAlloc)(kMemPoolAlloc, true, name, g_IntermediateRendererBlockSize, bubbleSize, kBubbleAlignment);
}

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

int32_t g_IntermediateRendererBlockSize = kDefaultBlockSize;
int32_t g_InstancedMeshRendererPoolBubbleSize = kDefaultBlockSize * kBlocksPerBubble;
int32_t g_IndirectMeshRendererPoolBubbleSize = kDefaultBlockSize * kBlocksPerBubble;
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
