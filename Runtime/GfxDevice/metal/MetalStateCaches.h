#pragma once
// The Metal device's state caches: the block of the four render-state description caches (blend,
// depth, stencil, raster, in that order) and the depth-stencil state cache, whose key joins the
// canonical depth and stencil descriptions with the target's attachments and whose values are
// strong references to the Metal depth-stencil states.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/GfxDeviceStateCache.h"
#include "Runtime/Utilities/GfxDoubleCache.h"

class MTLDepthStencilState;

struct MetalStateCaches
{
    GfxDeviceStateCache<BlendStateDesc> blend;
    GfxDeviceStateCache<DepthStateDesc> depth;
    GfxDeviceStateCache<StencilStateDesc> stencil;
    GfxDeviceStateCache<RasterStateDesc> raster;

    // The device's create-state operations: the canonical pointer of each description.
    const BlendStateDesc* CreateBlendState(const BlendStateDesc& desc) { return blend.Get(desc); }
    const DepthStateDesc* CreateDepthState(const DepthStateDesc& desc) { return depth.Get(desc); }
    const StencilStateDesc* CreateStencilState(const StencilStateDesc& desc) { return stencil.Get(desc); }
    const RasterStateDesc* CreateRasterState(const RasterStateDesc& desc) { return raster.Get(desc); }
};

// Allocated as one block under the "GfxDevice" label; destruction frees every canonical copy and
// destroys the caches in reverse order (raster, stencil, depth, blend).
MetalStateCaches* CreateMetalStateCaches();
void DestroyMetalStateCaches(MetalStateCaches* caches);

// 24 bytes, zeroed before they are filled: only the two descriptions and the two attachment flags
// decide the state; the invert-projection byte only separates entries.
struct DepthStencilKey
{
    const DepthStateDesc* depth;
    const StencilStateDesc* stencil;
    uint8_t invertProjection;
    uint8_t hasDepthAttachment;
    uint8_t hasStencilAttachment;
    uint8_t zero[5];
};
static_assert(sizeof(DepthStencilKey) == 24, "a depth-stencil key is 24 bytes");

// A key with every byte set: zeroed, then the fields.
DepthStencilKey MakeDepthStencilKey(const DepthStateDesc* depth, const StencilStateDesc* stencil, bool invertProjection, bool hasDepth,
                                    bool hasStencil);

class MetalDepthStencilCache
{
public:
    typedef GfxDoubleCache<DepthStencilKey, MTLDepthStencilState*> Cache;
    // Makes the state of a key (one reference, which the cache keeps), or null when the device
    // refused it; a null result is kept and never retried.
    typedef MTLDepthStencilState* (*CreateFunction)(const DepthStencilKey& key, void* userData);

    MetalDepthStencilCache();
    ~MetalDepthStencilCache();
    MetalDepthStencilCache(const MetalDepthStencilCache&) = delete;
    MetalDepthStencilCache& operator=(const MetalDepthStencilCache&) = delete;

    MTLDepthStencilState* Get(const DepthStencilKey& key, CreateFunction create, void* userData);
    // Releases every cached state and empties the table; only while no other thread uses it.
    void Clear();
    size_t GetCount() const { return m_Cache.GetCount(); }

private:
    Cache m_Cache;
};
