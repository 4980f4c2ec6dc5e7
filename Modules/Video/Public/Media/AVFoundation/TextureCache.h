#pragma once
// The frame texture caches of the platform playback: a decoded BGRA pixel buffer becomes a GPU
// texture through the platform's texture cache for the device's API (Metal or OpenGL ES), and the
// buffer with its texture stays alive until the GPU has finished the commands that read it. The
// releases are ordered by VideoFrameReleaseQueue; their completion comes from the completion
// handler of the Metal device's command buffer (Metal) or from GL fences polled every 10 ms from
// the main queue (OpenGL ES).
#include <cstdint>
#include <list>
#include <memory>
#include <type_traits>
#include "Modules/Video/Public/Media/AVFoundation/VideoFrameReleaseQueue.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

namespace avf
{
class PixelBuffer;
class GLESTextureCache;
class GLESTexture;
class MetalTextureCache;
class MetalTexture;
}

class TextureCache
{
public:
    typedef VideoFrameReleaseQueue::ReleaseFunction ReleaseFunction;

    virtual ~TextureCache() = default;
    virtual bool UsesAlternateBlit() = 0;
    // Takes over the pixel buffer: the native texture (a GL texture name or the Metal texture, as
    // a pointer), or null when wrapping was refused (the buffer is then released at once).
    virtual void* CreateTextureFromImage(avf::PixelBuffer* buffer, int32_t width, int32_t height) = 0;
    // The newest frame was drawn: it is released once the GPU has finished with it.
    virtual void ReleaseTexture(void* handle) = 0;
    // release(cache) runs on the main queue after every release scheduled before it; a cache is
    // deleted this way, behind its frames.
    virtual void ScheduleRelease(ReleaseFunction release) = 0;
    virtual bool IsMetal() = 0;
};

// The cache for the renderer: OpenGL ES 2, OpenGL ES 3 and OpenGL Core give the OpenGL ES
// variant, Metal the Metal variant, every other renderer null.
TextureCache* CreateTextureCache(GfxDeviceRenderer renderer);
// Schedules the cache's own deletion behind its frames; null is ignored.
void ScheduleTextureCacheDeletion(TextureCache* cache);

// The release host of the running graphics device: flushes and finishes through the device (on
// Metal finishing commits the command buffer and waits for it), completion signals through the
// Metal command buffer's handler or GL fences, the main queue through the engine's main-thread
// jobs.
class GfxFrameReleaseHost : public VideoFrameReleaseHost
{
public:
    explicit GfxFrameReleaseHost(bool metal)
        : m_Metal(metal)
    {
    }
    void FlushCommands() override;
    void FinishRendering() override;
    void WhenCommandsComplete(std::function<void()> done) override;
    void RunOnMainQueue(std::function<void()> work) override;

private:
    bool m_Metal;
};

template<bool kMetal>
class TextureCacheImp : public TextureCache
{
public:
    typedef typename std::conditional<kMetal, avf::MetalTextureCache, avf::GLESTextureCache>::type NativeCache;
    typedef typename std::conditional<kMetal, avf::MetalTexture, avf::GLESTexture>::type NativeTexture;

    // host null: the running graphics device's.
    explicit TextureCacheImp(VideoFrameReleaseHost* host = nullptr);
    ~TextureCacheImp() override;

    bool UsesAlternateBlit() override { return m_AlternateBlit; }
    void* CreateTextureFromImage(avf::PixelBuffer* buffer, int32_t width, int32_t height) override;
    void ReleaseTexture(void* handle) override;
    void ScheduleRelease(ReleaseFunction release) override { m_Releases.ScheduleRelease(release); }
    bool IsMetal() override { return kMetal; }

    bool HasNativeCache() const { return m_NativeCache != nullptr; }
    size_t GetLiveFrameCount();
    int32_t GetPendingReleaseCount() const { return m_Releases.GetPendingCount(); }

private:
    struct Frame
    {
        void* handle;
        avf::PixelBuffer* buffer;
        NativeTexture* texture;
    };
    static void ReleaseOldest(void* cache);

    NativeCache* m_NativeCache = nullptr;
    bool m_AlternateBlit = false;
    std::list<Frame> m_Frames;
    ReadWriteSpinLock m_FramesLock;
    // Made with VZ_NEW, so freed with VZ_DELETE under the same label.
    struct OwnHostDeleter
    {
        void operator()(VideoFrameReleaseHost* host) const { VZ_DELETE(host, kMemVideo); }
    };
    std::unique_ptr<VideoFrameReleaseHost, OwnHostDeleter> m_OwnHost;
    VideoFrameReleaseQueue m_Releases;
};
