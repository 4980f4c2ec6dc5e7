#pragma once
// The process-wide texture-ID pool: base 11 plus a handle from a handle manager behind a light
// lock, so only a contended call waits. Taking and returning an ID are inline: under contention
// a thread that comes back soon after its release often takes the lock again before a spinning
// waiter looks, while the lock's and the handles' lines are still in its cache.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Threads/LightLock.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/HandleManager.h"

// The lock and the handle manager sit on cache lines of their own, so that waiters spinning on
// the lock's semaphore do not take away the line the holder is writing.
class alignas(64) TextureIDPool
{
public:
    uint32_t Allocate()
    {
        AutoLockT<LightLock> lock(m_Lock);
        return m_Handles.Allocate();
    }
    void Free(uint32_t handle)
    {
        AutoLockT<LightLock> lock(m_Lock);
        m_Handles.Free(handle);
    }

private:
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
