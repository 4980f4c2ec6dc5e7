/*
 * Wraps each decoded pixel buffer as a Metal or OpenGL ES texture and frees both once the GPU has
 * finished the commands that read them. A frame joins the back of a list when it is created; its
 * release goes through the release queue, which asks the host here for a completion signal and
 * then has the main queue pop the front of the list. On Metal the signal is a command buffer
 * handler, on OpenGL ES a fence that hops between the main queue and the rendering thread until it
 * is signaled. Deleting a cache takes the same route, so it runs behind the releases already
 * scheduled.
 */
#include "Modules/Video/Public/Media/AVFoundation/TextureCache.h"
#include <GLES3/gl3.h>
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
constexpr double kFencePollInterval = 0.01;
constexpr uint32_t kGLTexture2D = 0x0DE1;
constexpr int32_t kGLRGBA = 0x1908;
constexpr uint32_t kGLBGRA = 0x80E1;
constexpr uint32_t kGLUnsignedByte = 0x1401;
constexpr uint32_t kMetalPixelFormatBGRA8Unorm = 80;

// Owns the heap copy made by RunMainQueueWorkAfter: the work runs once and is then freed.
void RunMainQueueWork(void* userData)
{
    std::function<void()>* work = static_cast<std::function<void()>*>(userData);
    (*work)();
    VZ_DELETE(work, kMemVideo);
}

// The job interface carries only a function and a pointer, so the closure is moved to the heap to
// outlive this call. Without a job queue the work is dropped.
void RunMainQueueWorkAfter(double delay, std::function<void()> work)
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue == nullptr)
        return;
    std::function<void()>* held = VZ_NEW(std::function<void()>, kMemVideo)(std::move(work));
    if (delay > 0.0)
        queue->ScheduleMainThreadJobAfter(delay, &RunMainQueueWork, held);
    else
        queue->ScheduleMainThreadJob(&RunMainQueueWork, held);
}

// One GL fence waiting for its commands: created on the rendering thread, tested there every
// 10 ms from the main queue while a graphics device exists.
struct FenceWait
{
    std::function<void()> done;
    GLsync fence = nullptr;
};

// Declared ahead because the check and the poll call each other: a fence that is not yet signaled
// goes back to the main queue for another round.
void PollFence(FenceWait* wait);

void CheckFenceOnRenderThread(void* userData)
{
    FenceWait* wait = static_cast<FenceWait*>(userData);
    // The zero timeout makes this a test rather than a wait, so the rendering thread is not held
    // up by the GPU.
    const GLenum result = glClientWaitSync(wait->fence, 0, 0);
    if (result == GL_CONDITION_SATISFIED || result == GL_ALREADY_SIGNALED)
    {
        glDeleteSync(wait->fence);
        wait->done();
        VZ_DELETE(wait, kMemVideo);
        return;
    }
    PollFence(wait);
}

void PollFence(FenceWait* wait)
{
    RunMainQueueWorkAfter(kFencePollInterval, [wait] {
        // Without a graphics device (shutdown) the polling stops and the entry is not released.
        if (GfxDevice* device = GetGfxDevice())
            device->RunOnRenderThread(&CheckFenceOnRenderThread, wait);
    });
}

void CreateFenceOnRenderThread(void* userData)
{
    FenceWait* wait = static_cast<FenceWait*>(userData);
    // The fence follows the commands already issued on this thread, so once it is signaled the
    // draws that read the frame are done too.
    wait->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    PollFence(wait);
}

// The Metal device of the rendering thread, or null when the real device is another kind.
GfxDeviceMetal* RealMetalDevice()
{
    GfxDevice* device = GetRealGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(device) : nullptr;
}

// On the rendering thread: the commands queued before the release are in the Metal device's
// current command buffer, whose completion handler signals the release. Without a Metal device
// there is nothing left to wait for.
void CompleteWithCommandBuffer(void* userData)
{
    std::function<void()>* done = static_cast<std::function<void()>*>(userData);
    GfxDeviceMetal* metal = RealMetalDevice();
    MTLCommandBuffer* commandBuffer = metal != nullptr ? metal->GetCommandContext().GetCommandBuffer(true) : nullptr;
    // The callback is moved into the handler, so the delete below frees only the emptied holder.
    // Metal calls the handler on a thread of its own choosing, so the callback must not rely on
    // the main thread.
    if (commandBuffer != nullptr)
        commandBuffer->addCompletedHandler([signal = std::move(*done)](MTLCommandBuffer*) { signal(); });
    else
        (*done)();
    VZ_DELETE(done, kMemVideo);
}

// On the rendering thread: the Metal device commits and waits for the GPU.
void CommitAndWaitOnRenderThread(void*)
{
    if (GfxDeviceMetal* metal = RealMetalDevice())
        metal->CommitAndWait();
}

// The cast from void* is only valid for the instantiation that was really created;
// ScheduleTextureCacheDeletion picks it through IsMetal.
template<bool kMetal>
void DeleteCache(void* cache)
{
    VZ_DELETE(static_cast<TextureCacheImp<kMetal>*>(cache), kMemVideo);
}
}

void GfxFrameReleaseHost::FlushCommands()
{
    if (GfxDevice* device = GetGfxDevice())
        device->FlushCommands();
}

void GfxFrameReleaseHost::FinishRendering()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The commit is queued to the rendering thread first, so that finishing the device afterwards
    // also covers the current command buffer.
    if (m_Metal)
        device->RunOnRenderThread(&CommitAndWaitOnRenderThread, nullptr);
    device->FinishRendering();
}

void GfxFrameReleaseHost::WhenCommandsComplete(std::function<void()> done)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (m_Metal)
    {
        device->RunOnRenderThread(&CompleteWithCommandBuffer, VZ_NEW(std::function<void()>, kMemVideo)(std::move(done)));
        return;
    }
    FenceWait* wait = VZ_NEW(FenceWait, kMemVideo)();
    wait->done = std::move(done);
    device->RunOnRenderThread(&CreateFenceOnRenderThread, wait);
}

void GfxFrameReleaseHost::RunOnMainQueue(std::function<void()> work)
{
    RunMainQueueWorkAfter(0.0, std::move(work));
}

// m_OwnHost is declared before m_Releases, and that order matters: the queue keeps a reference to
// the host, so the host must be built first and destroyed last.
template<bool kMetal>
TextureCacheImp<kMetal>::TextureCacheImp(VideoFrameReleaseHost* host)
    : m_OwnHost(host != nullptr ? nullptr : VZ_NEW(GfxFrameReleaseHost, kMemVideo)(kMetal))
    , m_Releases(host != nullptr ? *host : *m_OwnHost, this)
{
    if constexpr (kMetal)
    {
        // The graphics device's GPU: the system's default device stands in for it here.
        MTLDevice* device = MTLCreateSystemDefaultDevice();
        if (avf::MetalTextureCacheCreate(device, &m_NativeCache) != avf::kReturnSuccess)
            m_NativeCache = nullptr;
        // The Create function returned an owned reference, which is given up once the cache has
        // been made.
        if (device != nullptr)
            device->release();
    }
    else
    {
        // The main display's context, current on the main thread while it renders there.
        if (avf::GLESTextureCacheCreate(EAGLContext::CurrentContext(), &m_NativeCache) != avf::kReturnSuccess)
            m_NativeCache = nullptr;
    }
}

template<bool kMetal>
TextureCacheImp<kMetal>::~TextureCacheImp()
{
    // Frames still listed are not released: the owner schedules the deletion behind them.
    avf::Release(m_NativeCache);
}

// The buffer's ownership passes in on every path: the failure paths release it here, and on
// success the list entry holds it together with its texture until ReleaseOldest.
template<bool kMetal>
void* TextureCacheImp<kMetal>::CreateTextureFromImage(avf::PixelBuffer* buffer, int32_t width, int32_t height)
{
    if (m_NativeCache == nullptr)
    {
        avf::Release(buffer);
        return nullptr;
    }
    NativeTexture* texture = nullptr;
    int32_t result;
    void* handle;
    if constexpr (kMetal)
    {
        avf::MetalTextureCacheFlush(m_NativeCache, 0);
        result = avf::MetalTextureCacheCreateTextureFromImage(m_NativeCache, buffer, kMetalPixelFormatBGRA8Unorm, width, height, 0, &texture);
        handle = result == avf::kReturnSuccess ? static_cast<void*>(avf::MetalTextureGetTexture(texture)) : nullptr;
    }
    else
    {
        avf::GLESTextureCacheFlush(m_NativeCache, 0);
        // The buffer's bytes are read in BGRA order while the texture's internal format is RGBA.
        result = avf::GLESTextureCacheCreateTextureFromImage(
            m_NativeCache, buffer, kGLTexture2D, kGLRGBA, width, height, kGLBGRA, kGLUnsignedByte, 0, &texture);
        // The GL texture name travels as a pointer value: name 7 becomes the address 7, which must
        // be cast back and never dereferenced.
        handle = result == avf::kReturnSuccess ? reinterpret_cast<void*>(uintptr_t(avf::GLESTextureGetName(texture))) : nullptr;
    }
    if (result != avf::kReturnSuccess)
    {
        avf::Release(buffer);
        return nullptr;
    }
    AutoLockT<ReadWriteSpinLock> lock(m_FramesLock);
    m_Frames.push_back(Frame{handle, buffer, texture});
    return handle;
}

// Call it after the frame's draw commands are queued, since the completion signal covers only
// commands queued before it. The argument is not used: the newest entry loses its handle but stays
// listed, keeping buffer and texture alive.
template<bool kMetal>
void TextureCacheImp<kMetal>::ReleaseTexture(void*)
{
    {
        // The lock ends before ScheduleRelease, which may wait for the GPU and should not hold up
        // other users of the list.
        AutoLockT<ReadWriteSpinLock> lock(m_FramesLock);
        if (!m_Frames.empty())
            m_Frames.back().handle = nullptr;
    }
    ScheduleRelease(&ReleaseOldest);
}

// Creation appends and each release pops the front, so frames must be released in the order they
// were created. With A and B listed, the first release to run frees A, even if B's commands
// completed first.
template<bool kMetal>
void TextureCacheImp<kMetal>::ReleaseOldest(void* cache)
{
    TextureCacheImp& self = *static_cast<TextureCacheImp*>(cache);
    Frame oldest{nullptr, nullptr, nullptr};
    {
        AutoLockT<ReadWriteSpinLock> lock(self.m_FramesLock);
        if (self.m_Frames.empty())
            return;
        oldest = self.m_Frames.front();
        self.m_Frames.pop_front();
    }
    // The entry is already off the list, so both references are dropped outside the lock, the
    // texture before the buffer it wraps.
    avf::Release(oldest.texture);
    avf::Release(oldest.buffer);
}

// Counts frames whose release is scheduled but has not run yet as well.
template<bool kMetal>
size_t TextureCacheImp<kMetal>::GetLiveFrameCount()
{
    AutoLockT<ReadWriteSpinLock> lock(m_FramesLock);
    return m_Frames.size();
}

// The member definitions live in this source file, so both variants are instantiated here for
// other files to link against.
template class TextureCacheImp<true>;
template class TextureCacheImp<false>;

TextureCache* CreateTextureCache(GfxDeviceRenderer renderer)
{
    switch (renderer)
    {
        case kGfxRendererOpenGLES20:
        case kGfxRendererOpenGLES3x:
        case kGfxRendererOpenGLCore: return VZ_NEW(TextureCacheImp<false>, kMemVideo)();
        case kGfxRendererMetal: return VZ_NEW(TextureCacheImp<true>, kMemVideo)();
        default: return nullptr;
    }
}

// With three frame releases pending, the deletion becomes the fourth entry and runs last. The
// caller must not use the cache after this call, as it may be deleted at any later turn of the
// main queue.
void ScheduleTextureCacheDeletion(TextureCache* cache)
{
    if (cache == nullptr)
        return;
    cache->ScheduleRelease(cache->IsMetal() ? &DeleteCache<true> : &DeleteCache<false>);
}
