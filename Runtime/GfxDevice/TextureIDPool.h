#pragma once
// The process-wide texture-ID pool: base 11 plus a handle from a handle manager behind a light
// lock. In front of the lock every thread keeps the handles it freed last (up to
// kTextureIDThreadCacheCapacity), and takes its next handles from them before it asks the manager: a
// thread that frees and creates textures in turn takes no lock at all, and contended threads
// meet at the lock only when a cache overflows (half of it goes back in one locked call) or runs
// dry (one handle is taken). A thread gives its cached handles back when it ends. Within one
// thread, the handle freed last is the next one taken, as with the manager alone.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Threads/LightLock.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/HandleManager.h"

inline constexpr uint32_t kTextureIDThreadCacheCapacity = 32;

// A thread's freed handles, most recent last. The limit is 0 until the thread first frees (its
// first free registers the give-back at the thread's end) and again once it has ended, so that
// the inline test of a full cache also catches those cases.
struct TextureIDThreadCache
{
    uint32_t count;
    uint32_t limit;
    uint32_t handles[kTextureIDThreadCacheCapacity];
};
extern constinit thread_local TextureIDThreadCache t_TextureIDThreadCache;

// The lock and the handle manager sit on cache lines of their own, so that waiters spinning on
// the lock's semaphore do not take away the line the holder is writing.
class alignas(64) TextureIDPool
{
public:
    uint32_t Allocate()
    {
        TextureIDThreadCache& cache = t_TextureIDThreadCache;
        if (cache.count != 0)
            return cache.handles[--cache.count];
        AutoLockT<LightLock> lock(m_Lock);
        return m_Handles.Allocate();
    }
    void Free(uint32_t handle)
    {
        TextureIDThreadCache& cache = t_TextureIDThreadCache;
        if (__builtin_expect(cache.count == cache.limit, 0))
        {
            FreeBeyondCache(cache, handle);
            return;
        }
        cache.handles[cache.count++] = handle;
    }
    // Gives the calling thread's cached handles back to the manager, and sends its later frees
    // straight to it; at the thread's end.
    void ReturnThreadCache();

private:
    // A first free on this thread, a full cache (its older half goes back to the manager) or a
    // thread that has ended.
    void FreeBeyondCache(TextureIDThreadCache& cache, uint32_t handle);

    alignas(64) LightLock m_Lock;
    alignas(64) HandleManager m_Handles;
};

// Creates the pool on first use; it is never destroyed, since textures may free their IDs during
// the engine's clean-up.
TextureIDPool* CreateTextureIDPool();

// One test and one load once the pool exists.
[[gnu::always_inline]] inline TextureIDPool& GetTextureIDPool()
{
    static TextureIDPool* const s_Pool = CreateTextureIDPool();
    return *s_Pool;
}

inline TextureID CreateTextureIDFromPool()
{
    return TextureID(GfxDevice::kTextureIDBase + GetTextureIDPool().Allocate());
}

// IDs below the base (0 among them) were never handed out and are ignored.
inline void FreeTextureIDToPool(TextureID texture)
{
    if (texture.m_ID < GfxDevice::kTextureIDBase)
        return;
    GetTextureIDPool().Free(texture.m_ID - GfxDevice::kTextureIDBase);
}
