#pragma once
// The canonical copies of the render-state descriptions: equal descriptions (every byte, unused
// ones included) always give the same pointer, so a state change is a pointer comparison. Each
// cache is a GfxDoubleCache under reader locks; the copies live until the cache is cleared or
// destroyed.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/GfxDoubleCache.h"

template<typename Desc>
class GfxDeviceStateCache
{
public:
    typedef GfxDoubleCache<Desc, const Desc*, GfxGenericHash, GfxGenericEqual, GfxDoubleCacheConcurrencyPolicy::LockedGet> Cache;

    GfxDeviceStateCache()
        : m_Cache(kMemGfxDevice, true)
    {
    }
    ~GfxDeviceStateCache() { Clear(); }
    GfxDeviceStateCache(const GfxDeviceStateCache&) = delete;
    GfxDeviceStateCache& operator=(const GfxDeviceStateCache&) = delete;

    // The canonical copy of the description, made on first request.
    const Desc* Get(const Desc& desc)
    {
        return m_Cache.Get(desc, [](const Desc& key) -> const Desc* { return VZ_NEW(Desc, kMemGfxDevice)(key); });
    }

    // Frees every canonical copy and empties the table.
    void Clear()
    {
        if (const typename Cache::Table* table = m_Cache.GetTable())
            for (typename Cache::Table::value_type entry : *table)
                if (entry.second != nullptr)
                    VZ_DELETE(const_cast<Desc*>(entry.second), kMemGfxDevice);
        m_Cache.Clear();
    }

    size_t GetCount() const { return m_Cache.GetCount(); }
    size_t GetBucketCount() const { return m_Cache.GetBucketCount(); }

private:
    Cache m_Cache;
};
