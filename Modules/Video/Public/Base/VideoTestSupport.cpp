/*
 * Stands in for a real media and sets up and ends the services a video test needs. A living Scope
 * makes the media factory build these media, each copying the settings that Next holds at that
 * moment. Open publishes the attributes, seeks only store a frame number, and both decode calls
 * take their frame from NextFrame, so they share one position. The hold flag and the two counters
 * are static atomics, shared by the test's thread and whichever thread opens or destroys a media.
 */
#include "Modules/Video/Public/Base/VideoTestSupport.h"
#include <cstring>
#include "Modules/Video/Public/Base/MediaComponent.h"
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/Thread.h"

namespace
{
VideoClipMedia* ConstructNumbered()
{
    return VZ_NEW(NumberedVideoMedia, kMemVideo)();
}
}

NumberedVideoMedia::Settings& NumberedVideoMedia::Next()
{
    static Settings settings;
    return settings;
}

std::atomic<bool>& NumberedVideoMedia::HoldOpen()
{
    static std::atomic<bool> hold{false};
    return hold;
}

std::atomic<int32_t>& NumberedVideoMedia::Opened()
{
    static std::atomic<int32_t> count{0};
    return count;
}

std::atomic<int32_t>& NumberedVideoMedia::Destroyed()
{
    static std::atomic<int32_t> count{0};
    return count;
}

// Everything is reset before the constructor is installed, so the first media made in the scope
// sees default settings and zero counts.
NumberedVideoMedia::Scope::Scope()
{
    Next() = Settings();
    HoldOpen().store(false);
    Opened().store(0);
    Destroyed().store(0);
    SetWebMVideoClipMediaConstructor(&ConstructNumbered);
}

NumberedVideoMedia::Scope::~Scope()
{
    SetWebMVideoClipMediaConstructor(nullptr);
}

// The settings are copied here, so a later change through Next reaches only media made after it.
// The pixel format is set now because it can be asked for before Open.
NumberedVideoMedia::NumberedVideoMedia()
    : m_Path(kMemVideo)
    , m_Settings(Next())
{
    m_Attributes.pixelFormat = m_Settings.pixelFormat;
}

NumberedVideoMedia::~NumberedVideoMedia()
{
    Destroyed().fetch_add(1);
}

bool NumberedVideoMedia::Open(const core::string& path, uint64_t, uint64_t, char, SimpleMediaAttributes& attributes)
{
    // The wait comes before the failure check, so an open set to fail can be held too.
    while (HoldOpen().load())
        Thread::Sleep(0.001);
    if (!m_Settings.openSucceeds)
        return false;
    m_Path = path;
    m_Attributes.SetSize(m_Settings.width, m_Settings.height);
    m_Attributes.SetFrameRate(m_Settings.frameRate);
    m_Attributes.SetFrameCount(m_Settings.frameCount);
    attributes.CopyFrom(m_Attributes);
    // Counted last: a test that sees the new count also finds the path and attributes filled.
    // Failed opens are not counted, though Destroyed counts those media as well.
    Opened().fetch_add(1);
    return true;
}

bool NumberedVideoMedia::SeekToTime(double time, double)
{
    m_Next.store(TimeToFrame(time));
    return true;
}

bool NumberedVideoMedia::SeekToFrame(uint64_t frame)
{
    m_Next.store(int64_t(frame));
    return true;
}

void NumberedVideoMedia::GetFrameRange(uint64_t& first, uint64_t& last)
{
    first = 0;
    last = GetFrameCount() - 1;
}

bool NumberedVideoMedia::Rewind()
{
    m_Next.store(0);
    return true;
}

bool NumberedVideoMedia::NextFrame(FrameInfo* info)
{
    // The position moves on even past the last frame; only a seek or Rewind brings it back.
    const int64_t frame = m_Next.fetch_add(1);
    if (frame >= int64_t(GetFrameCount()))
        return false;
    info->frameIndex = frame;
    // Nanoseconds, as WebM counts.
    info->timeScale = {1000000000, 1};
    // Rounded to the nearest nanosecond: frame 3 at 25 frames a second gives 120000000.
    info->timeStamp = int64_t(double(frame) / double(m_Settings.frameRate) * 1e9 + 0.5);
    return true;
}

bool NumberedVideoMedia::DecodeFrameYUV(Image* y, Image* u, Image* v, FrameInfo* info)
{
    if (!NextFrame(info))
        return false;
    for (int32_t row = 0; row < y->GetHeight(); ++row)
        std::memset(y->GetRowPtr(row), NumberedFrameLuma(info->frameIndex), size_t(y->GetWidth()));
    for (Image* plane : {u, v})
        if (plane != nullptr)
            for (int32_t row = 0; row < plane->GetHeight(); ++row)
                std::memset(plane->GetRowPtr(row), 128, size_t(plane->GetWidth()));
    return true;
}

bool NumberedVideoMedia::DecodeFrame(Image* rgba, FrameInfo* info)
{
    if (!NextFrame(info))
        return false;
    const int32_t width = rgba->GetWidth();
    const int32_t height = rgba->GetHeight();
    dynamic_array<uint8_t> luma(kMemTempAlloc);
    luma.resize_initialized(size_t(width) * height, NumberedFrameLuma(info->frameIndex));
    dynamic_array<uint8_t> chroma(kMemTempAlloc);
    chroma.resize_initialized(size_t((width + 1) / 2) * ((height + 1) / 2), uint8_t(128));
    YUV420Planes planes;
    planes.y = luma.data();
    // Both chroma planes are the same neutral grey, so one buffer serves for both.
    planes.u = planes.v = chroma.data();
    planes.destination = rgba->GetImageData();
    planes.destinationStride = rgba->GetRowBytes();
    planes.width = width;
    planes.height = height;
    planes.yStride = width;
    planes.uStride = planes.vStride = (width + 1) / 2;
    VideoYUV420Convert::ConvertToRGBA(planes);
    return true;
}

void EnsureVideoPlaybackServices()
{
    if (!JobSystemExists())
        InitializeJobSystem();
    if (GetBackgroundJobQueue() == nullptr)
        CreateBackgroundJobQueue();
}

void EndVideoPlayback()
{
    // The manager goes first so that the passes below can run the jobs it leaves. The sleeps give
    // other threads time to queue more.
    MediaComponent::DestroyManager();
    for (int i = 0; i < 50; ++i)
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        Thread::Sleep(0.001);
    }
    VideoYUV420Convert::Cleanup();
}
