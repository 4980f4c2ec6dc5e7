/*
 * Builds and tears down the block of description caches, and maps depth-stencil keys to Metal
 * states that the cache holds by reference until Clear.
 */
#include "Runtime/GfxDevice/metal/MetalStateCaches.h"
#include <cstring>
#include "Platform/Metal/Metal.h"
#include "Runtime/Allocator/MemoryManager.h"

MetalStateCaches* CreateMetalStateCaches()
{
    return VZ_NEW(MetalStateCaches, kMemGfxDevice)();
}

void DestroyMetalStateCaches(MetalStateCaches* caches)
{
    if (caches == nullptr)
        return;
    caches->blend.Clear();
    caches->depth.Clear();
    caches->stencil.Clear();
    caches->raster.Clear();
    // Members go in reverse order of declaration: raster, stencil, depth, blend.
    VZ_DELETE(caches, kMemGfxDevice);
}

DepthStencilKey MakeDepthStencilKey(const DepthStateDesc* depth, const StencilStateDesc* stencil, bool invertProjection, bool hasDepth,
                                    bool hasStencil)
{
    DepthStencilKey key;
    // Covers the unused tail bytes as well, so two keys made from the same arguments are equal
    // byte for byte.
    std::memset(&key, 0, sizeof(key));
    key.depth = depth;
    key.stencil = stencil;
    key.invertProjection = invertProjection ? 1 : 0;
    key.hasDepthAttachment = hasDepth ? 1 : 0;
    key.hasStencilAttachment = hasStencil ? 1 : 0;
    return key;
}

MetalDepthStencilCache::MetalDepthStencilCache()
    : m_Cache(kMemGfxDevice, true)
{
}

MetalDepthStencilCache::~MetalDepthStencilCache()
{
    Clear();
}

// The lambda carries userData along to the plain function pointer; create runs for a key the table
// does not hold yet.
MTLDepthStencilState* MetalDepthStencilCache::Get(const DepthStencilKey& key, CreateFunction create, void* userData)
{
    return m_Cache.Get(key, [&](const DepthStencilKey& k) { return create(k, userData); });
}

void MetalDepthStencilCache::Clear()
{
    // The references are released before the table is emptied, because its entries are where the
    // pointers are kept.
    if (const Cache::Table* table = m_Cache.GetTable())
        for (Cache::Table::value_type entry : *table)
            MTLRelease(entry.second);
    m_Cache.Clear();
}
