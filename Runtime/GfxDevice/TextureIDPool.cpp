#include "Runtime/GfxDevice/TextureIDPool.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

constinit thread_local TextureIDThreadCache t_TextureIDThreadCache = {};

namespace
{
// Touched by a thread's first free: its destructor gives the thread's cache back at the end.
struct ThreadCacheGiveBack
{
    bool registered = false;
    ~ThreadCacheGiveBack() { GetTextureIDPool().ReturnThreadCache(); }
};
thread_local ThreadCacheGiveBack t_GiveBack;

// Set once the thread's give-back has run.
constinit thread_local bool t_CacheEnded = false;
}

void TextureIDPool::FreeBeyondCache(TextureIDThreadCache& cache, uint32_t handle)
{
    if (cache.limit == 0 && !t_CacheEnded)
    {
        t_GiveBack.registered = true;
        cache.limit = kTextureIDThreadCacheCapacity;
    }
    else
    {
        // The older half goes back (all of it once the thread has ended, when the limit is 0).
        const uint32_t returned = cache.limit == 0 ? cache.count : cache.count / 2;
        AutoLockT<LightLock> lock(m_Lock);
        for (uint32_t i = 0; i < returned; ++i)
            m_Handles.Free(cache.handles[i]);
        std::memmove(cache.handles, cache.handles + returned, (cache.count - returned) * sizeof(uint32_t));
        cache.count -= returned;
        if (cache.limit == 0)
        {
            m_Handles.Free(handle);
            return;
        }
    }
    cache.handles[cache.count++] = handle;
}

void TextureIDPool::ReturnThreadCache()
{
    TextureIDThreadCache& cache = t_TextureIDThreadCache;
    t_CacheEnded = true;
    cache.limit = 0;
    // After the memory manager's clean-up (the main thread's, before the process exits) the
    // manager's storage has gone with its allocators: the handles end with the process.
    if (cache.count == 0 || !GetMemoryManager().IsActive())
    {
        cache.count = 0;
        return;
    }
    AutoLockT<LightLock> lock(m_Lock);
    for (uint32_t i = 0; i < cache.count; ++i)
        m_Handles.Free(cache.handles[i]);
    cache.count = 0;
}

TextureIDPool* CreateTextureIDPool()
{
    return new (VZ_MALLOC_ALIGNED(kMemGfxDevice, sizeof(TextureIDPool), alignof(TextureIDPool))) TextureIDPool();
}
