/*
 * Plays a clip or URL through a media loader and draws its current frame into a render texture.
 * The constructor builds the shared record, the texture cache and the loader, then opens the
 * media; most later calls just forward to the loader and give a neutral answer when it is gone.
 * For a frame, GetTextureForCurrentTime copies the pixel buffer for the loader's current time and
 * Blit wraps it as a GPU texture, puts that behind a hidden carrier texture and converts it into
 * the target. The factory at the end is how other code creates these playbacks.
 */
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include <cmath>
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationMediaLoader.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationPlayerPriv.h"
#include "Modules/Video/Public/Media/AVFoundation/TextureCache.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Blit picks between these two converter passes by whether the clip has split alpha.
constexpr int32_t kPassFlipRGBA = 3;
constexpr int32_t kPassFlipRGBASplit = 4;
constexpr uint32_t kCarrierHideFlags = 61;
constexpr int32_t kCarrierFormat = 5;
constexpr uint32_t kExternalTextureFlag = 16;
constexpr int32_t kTextureDimension2D = 2;
// A finished clip reports a time just below its duration.
constexpr double kEndEpsilon = 2.220446049250313e-16;

// With no device this answers the null renderer, so callers can compare kinds without checking for
// a device first.
GfxDeviceRenderer CurrentRenderer()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}
}

AVFoundationVideoPlayback::AVFoundationVideoPlayback(const core::string& path, uint64_t offset, uint64_t size, int32_t, bool, bool splitAlpha,
                                                     VideoErrorCallback errorCallback, VideoPlaybackCallback readyCallback,
                                                     VideoPlaybackCallback reachedEndCallback, void* userData)
    : VideoNativePlayback(path)
    , m_Priv(VZ_NEW(PlayerPriv, kMemVideo)(this))
{
    m_Priv->m_Blitter.m_TextureCache = CreateTextureCache(CurrentRenderer());
    std::shared_ptr<AVFoundationMediaLoader> loader = AVFoundationMediaLoader::InitWithPlayerPriv(m_Priv, splitAlpha);
    m_Priv->SetLoader(loader);
    // Without the decode shader no frame could be converted, so the loader is marked here and the
    // status check below decides whether the media is opened.
    if (!VideoYUV420Convert::IsDecodeShaderAvailable())
        loader->SetStatus(kVideoStatusResourceNotAvailable);
    m_Priv->m_FromClip = true;
    // The callbacks are in place before either open call, so whatever opening reports can already
    // reach the owner.
    loader->SetErrorCallback(errorCallback, userData);
    loader->SetReadyCallback(readyCallback, userData);
    loader->SetReachedEndCallback(reachedEndCallback, userData);
    if (loader->GetStatus() != 0)
        return;
    // A nonzero offset or size means a range inside a file, as for a clip packed in a larger one.
    // With both at 0 the path is opened as a URL, and clearing m_FromClip also turns split alpha
    // off for its frames.
    if (offset != 0 || size != 0)
    {
        m_Priv->m_FromClip = true;
        loader->OpenWithFile(path.c_str(), offset, size);
    }
    else
    {
        m_Priv->m_FromClip = false;
        loader->OpenWithURL(path.c_str());
    }
}

AVFoundationVideoPlayback::~AVFoundationVideoPlayback()
{
    // Output stops before anything it uses is taken apart. The local reference ends with this
    // statement, so it does not keep the loader alive past SetLoader(nullptr).
    if (std::shared_ptr<AVFoundationMediaLoader> loader = m_Priv->GetLoader())
        loader->StopOutput();
    ReleaseAudioTracks();
    // The loader closes itself when its last reference goes.
    m_Priv->SetLoader(nullptr);
    TearDownBlitter();
    // Cleared before the reference is dropped, because a tap that outlives this object still reads
    // the record and must not follow a dangling pointer.
    m_Priv->m_Playback = nullptr;
    // Audio taps still alive keep the record until they are finalized.
    m_Priv->Release();
}

// A borrowed pointer read without the loader lock, which is sound on the main thread since only
// that thread replaces the loader. It must not be kept or handed to another thread; those use the
// record's GetLoader for an owning reference.
AVFoundationMediaLoader* AVFoundationVideoPlayback::GetLoader()
{
    return m_Priv->m_Loader.get();
}

// Leaves the blitter empty but usable: the destructor calls this for good, while Blit calls it
// when the device kind changes and then makes a new cache. The carrier's ID has to be read and
// unregistered before the carrier is destroyed.
void AVFoundationVideoPlayback::TearDownBlitter()
{
    PixelBufferBlitter& blitter = m_Priv->m_Blitter;
    if (blitter.m_Texture != nullptr)
    {
        // The frame texture's record is the registering device's: only that device undoes it. A
        // device no longer the one rendering (the kind changed) leaves the ID to be emptied here,
        // so that the current device never reads another backend's record.
        const TextureID id = blitter.m_Texture->GetTextureID();
        GfxDevice* device = GetGfxDevice();
        if (blitter.m_RegisteredDevice != nullptr && (blitter.m_RegisteredDevice == device || blitter.m_RegisteredDevice == GetRealGfxDevice()))
            blitter.m_RegisteredDevice->UnregisterNativeTexture(id);
        else if (blitter.m_RegisteredDevice != nullptr)
            TextureIdMap.SetResource(id.m_ID, nullptr);
        blitter.m_RegisteredDevice = nullptr;
        DestroySingleObject(blitter.m_Texture);
        blitter.m_Texture = nullptr;
    }
    // The cache goes after every frame it produced.
    ScheduleTextureCacheDeletion(blitter.m_TextureCache);
    blitter.m_TextureCache = nullptr;
}

// Every operation works on a loader that may be gone (answers as for a closed loader).
#define VZ_LOADER_OR(fallback)                                                                                                                       \
    AVFoundationMediaLoader* loader = GetLoader();                                                                                                   \
    if (loader == nullptr)                                                                                                                           \
        return fallback;

bool AVFoundationVideoPlayback::IsPlaying()
{
    VZ_LOADER_OR(false);
    return loader->IsPlaying();
}

double AVFoundationVideoPlayback::GetTime()
{
    VZ_LOADER_OR(0.0);
    const double d = loader->GetDuration();
    // A duration of 0 is answered first, since fmod by 0 would give NaN and the clamp below would
    // give a negative time.
    if (d == 0.0)
        return 0.0;
    const double t = avf::TimeGetSeconds(loader->GetCurrentTime());
    // A looping clip's clock may run past the end, so it is wrapped: at 23.5 s in a 10 s clip the
    // answer is 3.5.
    if (loader->GetLoop())
        return std::fmod(t, d);
    return std::min(t, d - kEndEpsilon);
}

bool AVFoundationVideoPlayback::CanStep()
{
    VZ_LOADER_OR(false);
    return loader->CanStep();
}

bool AVFoundationVideoPlayback::GetLoop()
{
    VZ_LOADER_OR(false);
    return loader->GetLoop();
}

void AVFoundationVideoPlayback::SetLoop(bool loop)
{
    // The empty argument turns the macro's return into a plain one, so a setter does nothing when
    // the loader is gone.
    VZ_LOADER_OR();
    loader->SetLoop(loop);
}

uint32_t AVFoundationVideoPlayback::GetWidth()
{
    VZ_LOADER_OR(0);
    return loader->GetWidth();
}

uint32_t AVFoundationVideoPlayback::GetHeight()
{
    VZ_LOADER_OR(0);
    return loader->GetHeight();
}

float AVFoundationVideoPlayback::GetFrameRate()
{
    VZ_LOADER_OR(0.0f);
    return static_cast<float>(loader->GetFrameRate());
}

float AVFoundationVideoPlayback::GetDuration()
{
    VZ_LOADER_OR(0.0f);
    return static_cast<float>(loader->GetDuration());
}

uint64_t AVFoundationVideoPlayback::GetFrameCount()
{
    const float count = GetDuration() * GetFrameRate();
    return static_cast<uint64_t>(count);
}

int32_t AVFoundationVideoPlayback::GetPixelFormat()
{
    VZ_LOADER_OR(0);
    return loader->GetPixelFormat();
}

int32_t AVFoundationVideoPlayback::GetStatus()
{
    VZ_LOADER_OR(0);
    return loader->GetStatus();
}

bool AVFoundationVideoPlayback::IsReady()
{
    VZ_LOADER_OR(false);
    return loader->IsReady();
}

uint16_t AVFoundationVideoPlayback::GetAudioTrackCount()
{
    VZ_LOADER_OR(0);
    return loader->GetAudioTrackCount();
}

core::string AVFoundationVideoPlayback::GetAudioLanguageCode(uint16_t track)
{
    VZ_LOADER_OR(core::string(kMemVideo));
    return loader->GetAudioLanguageCode(track);
}

uint16_t AVFoundationVideoPlayback::GetAudioChannelCount(uint16_t track)
{
    VZ_LOADER_OR(0);
    return loader->GetAudioChannelCount(track);
}

uint32_t AVFoundationVideoPlayback::GetAudioSampleRate(uint16_t track)
{
    VZ_LOADER_OR(0);
    return loader->GetAudioSampleRate(track);
}

float AVFoundationVideoPlayback::GetDirectAudioVolume(uint16_t track)
{
    VZ_LOADER_OR(0.0f);
    return loader->GetDirectAudioVolume(track);
}

void AVFoundationVideoPlayback::SetDirectAudioVolume(uint16_t track, float volume)
{
    VZ_LOADER_OR();
    // The loader takes the value first and the track second, the reverse of this method. Swapped
    // arguments would still compile, because the number types convert silently.
    loader->SetDirectAudioVolume(volume, track);
}

bool AVFoundationVideoPlayback::GetDirectAudioMute(uint16_t track)
{
    VZ_LOADER_OR(false);
    return loader->GetDirectAudioMute(track);
}

void AVFoundationVideoPlayback::SetDirectAudioMute(uint16_t track, bool mute)
{
    VZ_LOADER_OR();
    loader->SetDirectAudioMute(mute, track);
}

void AVFoundationVideoPlayback::Update()
{
    VideoPlayback::Update();
    VZ_LOADER_OR();
    loader->UpdateQueueFlush();
}

void AVFoundationVideoPlayback::PlayImpl()
{
    VZ_LOADER_OR();
    loader->Play();
}

void AVFoundationVideoPlayback::PauseImpl()
{
    VZ_LOADER_OR();
    loader->Pause();
}

void AVFoundationVideoPlayback::StopImpl()
{
    VZ_LOADER_OR();
    loader->Stop();
}

// The seconds are expressed in the loader's own time scale, so at a scale of 600 a seek to 0.5 s
// becomes 300/600. With no loader it returns without calling the callback.
void AVFoundationVideoPlayback::SeekToTime(double seconds, SeekCompletedCallback callback, void* userData)
{
    VZ_LOADER_OR();
    const avf::Time time = avf::TimeMakeWithSeconds(seconds, loader->GetTimeScale());
    loader->SeekTo(time, true, callback, userData, avf::kTimeZero, avf::kTimeZero);
}

void AVFoundationVideoPlayback::SeekToFrame(uint64_t frame, SeekCompletedCallback callback, void* userData)
{
    VZ_LOADER_OR();
    // Frame 90 at 30 frames per second seeks to 3.0 s. The division is done in double to keep
    // large frame numbers precise.
    SeekToTime(static_cast<double>(frame) / loader->GetFrameRate(), callback, userData);
}

void AVFoundationVideoPlayback::StepForward()
{
    VZ_LOADER_OR();
    loader->StepForward();
}

float AVFoundationVideoPlayback::GetPlaybackSpeed()
{
    VZ_LOADER_OR(1.0f);
    // The fallback above is 1 rather than 0, so a playback without a loader reports normal speed.
    return loader->GetPlaybackRate();
}

void AVFoundationVideoPlayback::SetPlaybackSpeedImpl(float speed)
{
    VZ_LOADER_OR();
    loader->SetPlaybackRate(speed);
}

// Returns true only when a frame was drawn into target, and writes frameIndex only then. A false
// answer also covers the ordinary case of no pixel buffer for the current time.
bool AVFoundationVideoPlayback::GetTextureForCurrentTime(Texture* target, uint64_t* frameIndex)
{
    if (!IsReady())
        return false;
    // No null check is needed here, since IsReady already answered false for a missing loader.
    AVFoundationMediaLoader* loader = GetLoader();
    const avf::Time time = loader->GetCurrentTime();
    avf::PixelBuffer* buffer = loader->CopyPixelBufferForItemTime(time);
    if (buffer == nullptr)
        return false;
    const bool splitAlpha = m_Priv->m_FromClip && loader->HasSplitAlpha();
    // The copied buffer is handed over to Blit, so it must not be used or released here
    // afterwards.
    if (!Blit(buffer, target, splitAlpha, IsSRGB()))
        return false;
    // Uses the same time the buffer was asked for, not a fresh reading, so index and picture
    // agree. The fraction is dropped: 2.5 s at 30 frames per second is frame 75, and 2.51 s still
    // is.
    if (frameIndex != nullptr)
        *frameIndex = static_cast<uint64_t>(static_cast<int64_t>(avf::TimeGetSeconds(time) * loader->GetFrameRate()));
    return true;
}

#undef VZ_LOADER_OR

// Takes over pixelBuffer: it is released here when there is no cache, and otherwise goes to the
// cache with the texture made from it.
bool AVFoundationVideoPlayback::Blit(void* pixelBuffer, Texture* target, bool splitAlpha, bool sRGB)
{
    avf::PixelBuffer* buffer = static_cast<avf::PixelBuffer*>(pixelBuffer);
    PixelBufferBlitter& blitter = m_Priv->m_Blitter;
    const GfxDeviceRenderer renderer = CurrentRenderer();
    const bool metal = renderer == kGfxRendererMetal;
    // The graphics device can change kind during playback. A cache of the other kind cannot serve
    // the new device, so cache and carrier are both dropped and the cache is made anew.
    if (blitter.m_TextureCache != nullptr && blitter.m_TextureCache->IsMetal() != metal)
    {
        TearDownBlitter();
        blitter.m_TextureCache = CreateTextureCache(renderer);
    }
    if (blitter.m_TextureCache == nullptr)
    {
        // No cache for this device kind: no frame is shown.
        avf::Release(buffer);
        return false;
    }
    const int32_t width = buffer->GetWidth();
    const int32_t height = buffer->GetHeight();
    void* handle = blitter.m_TextureCache->CreateTextureFromImage(buffer, width, height);
    if (handle == nullptr)
        return false;
    GfxDevice* device = GetGfxDevice();
    // Made once, on the first frame, and kept. Later frames only change which native texture
    // stands behind its ID.
    if (blitter.m_Texture == nullptr)
    {
        Texture2D* carrier = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated, kMemVideo);
        carrier->SetHideFlags(kCarrierHideFlags);
        carrier->InitTexture(width, height, kCarrierFormat, kExternalTextureFlag, 1, -1, nullptr);
        carrier->SetFilterMode(0);
        carrier->SetWrapMode(1);
        blitter.m_Texture = carrier;
    }
    if (device != nullptr)
    {
        // The ID is reused for each frame, so the previous frame's registration is removed before
        // the new handle takes its place. The device is remembered because TearDownBlitter must
        // undo the registration on the same one.
        device->UnregisterNativeTexture(blitter.m_Texture->GetTextureID());
        device->RegisterNativeTexture(blitter.m_Texture->GetTextureID(), handle, kTextureDimension2D);
        blitter.m_RegisteredDevice = device;
    }
    // Applied after registering, because the filter and wrap modes have to reach the native
    // texture that now stands behind the ID.
    blitter.m_Texture->ApplySettings();
    const int32_t pass = splitAlpha ? kPassFlipRGBASplit : kPassFlipRGBA;
    // A target that is not a RenderTexture arrives at the converter as null. The result is kept in
    // a variable so that the frame's handle is released whether or not the draw worked.
    const bool drawn = VideoYUV420Convert::Convert(pass, blitter.m_Texture, dynamic_cast<RenderTexture*>(target), sRGB);
    blitter.m_TextureCache->ReleaseTexture(handle);
    return drawn;
}

namespace
{
// Output must be a render texture because Blit can draw into nothing else.
bool CanCreatePlatformPlayback(int32_t kind, bool renderTextureOutput)
{
    return (kind == kVideoMediaKindPlatform0 || kind == kVideoMediaKindPlatform1) && renderTextureOutput;
}

// The unnamed number is dropped, and kind is passed in the constructor's matching position, where
// it is ignored too.
VideoPlayback* CreatePlatformPlayback(const core::string& path, uint64_t fileOffset, uint64_t fileSize, int32_t, int32_t kind,
                                      bool renderTextureOutput, bool splitAlpha, VideoErrorCallback errorCallback,
                                      VideoPlaybackCallback readyCallback, VideoPlaybackCallback reachedEndCallback, void* userData)
{
    return VZ_NEW(AVFoundationVideoPlayback, kMemVideo)(
        path, fileOffset, fileSize, kind, renderTextureOutput, splitAlpha, errorCallback, readyCallback, reachedEndCallback, userData);
}

const VideoNativePlaybackFactory s_Factory = {&CanCreatePlatformPlayback, &CreatePlatformPlayback};
}

// The factory is a constant with static lifetime, so callers may keep the reference.
const VideoNativePlaybackFactory& GetAVFoundationPlaybackFactory()
{
    return s_Factory;
}

void AVFoundationPumpEvents()
{
    avf::WaitForPlatform();
}
