#pragma once
// The record that ties a platform playback, its media loader and its frame blitter together. Its
// address is the loader's and every audio tap's link back to the playback. It is counted: the
// playback holds one reference and every audio tap another, so a tap prepared or finalized after
// the playback's teardown still finds the record (with its loader and playback cleared).
#include <atomic>
#include <memory>
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

class AVFoundationMediaLoader;
class AVFoundationVideoPlayback;
class TextureCache;
class Texture2D;
class GfxDevice;

struct PixelBufferBlitter
{
    // The cache for the device's kind; null only on devices with no cache.
    TextureCache* m_TextureCache = nullptr;
    // The hidden carrier whose GPU texture is each new frame; null until the first frame.
    Texture2D* m_Texture = nullptr;
    // The device the carrier's frame texture was registered with.
    GfxDevice* m_RegisteredDevice = nullptr;
};

struct PlayerPriv
{
    explicit PlayerPriv(AVFoundationVideoPlayback* playback)
        : m_Playback(playback)
    {
    }
    PlayerPriv(const PlayerPriv&) = delete;
    PlayerPriv& operator=(const PlayerPriv&) = delete;

    // Main thread; other threads read the loader through GetLoader.
    void SetLoader(std::shared_ptr<AVFoundationMediaLoader> loader)
    {
        AutoLockT<ReadWriteSpinLock> lock(m_LoaderLock);
        m_Loader = std::move(loader);
    }
    std::shared_ptr<AVFoundationMediaLoader> GetLoader()
    {
        AutoLockT<ReadWriteSpinLock> lock(m_LoaderLock);
        return m_Loader;
    }

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // The last reference deletes the record (made with the video label).
    void Release();

    std::shared_ptr<AVFoundationMediaLoader> m_Loader;
    // Null once the playback's teardown ran.
    AVFoundationVideoPlayback* m_Playback;
    bool m_FromClip = true;
    PixelBufferBlitter m_Blitter;

private:
    ReadWriteSpinLock m_LoaderLock;
    std::atomic<int32_t> m_References{1};
};
