#pragma once
// The abstract video playback: the engine object that opens one video and delivers its frames
// and sound. The player drives a playback only through this interface; the clip playback (media
// the engine decodes in jobs) and the platform playback implement it. The base keeps the audio
// track routing, the frame bookkeeping of UpdateTexture and the resync to a reference clock.
#include <cstdint>
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include "Modules/Video/Public/Base/VideoPresentationClock.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioSampleProviderChannel;
class AudioSource;
class Texture;

// Status codes of GetStatus.
enum VideoPlaybackStatus : int32_t
{
    kVideoStatusNone = 0,
    kVideoStatusOutOfMemory = 1,
    kVideoStatusCannotReadFile = 2,
    kVideoStatusBadParameters = 4,
    kVideoStatusNoData = 5,
    kVideoStatusBadPermissions = 6,
    kVideoStatusDeviceNotAvailable = 7,
    kVideoStatusResourceNotAvailable = 8,
    kVideoStatusNetworkError = 9,
};

// The text of a non-zero status ("Cannot read file." for 2), null for 0 and unknown codes.
const char* GetVideoPlaybackStatusText(int32_t status);

// Media kinds a playback is created for.
enum VideoMediaKind : int32_t
{
    kVideoMediaKindPlatform0 = 0,
    kVideoMediaKindPlatform1 = 1,
    kVideoMediaKindOggTheora = 3,
    kVideoMediaKindWebM = 4,
    kVideoMediaKindDetect = 7,
};

// One audio track's routing.
struct AudioTrackSlot
{
    int32_t targetSource = 0;
    bool toAudioSource = false;
    AudioSampleProviderChannel* channel = nullptr;
    AudioSampleProviderHandle provider;
    bool enabled = false;
    bool active = true;
    bool apiOnly = false;
};

class VideoPlayback
{
public:
    typedef void (*FrameDroppedCallback)(void* userData, int64_t droppedFrames);
    typedef void (*ClockResyncCallback)(void* userData, double newTime);
    typedef void (*SeekCompletedCallback)(void* userData);

    VideoPlayback();
    virtual ~VideoPlayback();
    VideoPlayback(const VideoPlayback&) = delete;
    VideoPlayback& operator=(const VideoPlayback&) = delete;

    virtual bool IsPlaying() = 0;
    virtual bool CanSetTime() = 0;
    // Looping: fmod(T, duration); otherwise min(T, duration - DBL_EPSILON); 0 without a duration.
    virtual double GetTime() = 0;
    virtual bool CanStep() = 0;
    virtual bool GetLoop() = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    virtual float GetFrameRate() = 0;
    virtual float GetDuration() = 0;
    virtual uint64_t GetFrameCount() = 0;
    virtual int32_t GetPixelFormat() = 0;
    virtual int32_t GetStatus() = 0;
    virtual bool IsReady() = 0;
    virtual bool IsOpen() { return IsReady(); }
    virtual bool CanSetSkipOnDrop() { return false; }
    virtual void SetSkipOnDrop(bool skip) {}
    virtual bool GetSkipOnDrop() { return true; }
    virtual float GetEffectivePlaybackSpeed() { return GetPlaybackSpeed(); }
    // The new speed, then the clock's reference part follows it.
    virtual void SetPlaybackSpeed(float speed);
    virtual uint16_t GetAudioTrackCount() = 0;
    virtual core::string GetAudioLanguageCode(uint16_t track) = 0;
    virtual uint16_t GetAudioChannelCount(uint16_t track) = 0;
    virtual uint32_t GetAudioSampleRate(uint16_t track) = 0;
    virtual bool SupportsDirectAudioOutput() = 0;
    virtual float GetDirectAudioVolume(uint16_t track) = 0;
    virtual void SetDirectAudioVolume(uint16_t track, float volume) = 0;
    virtual bool GetDirectAudioMute(uint16_t track) = 0;
    virtual void SetDirectAudioMute(uint16_t track, bool mute) = 0;
    virtual uint32_t GetPixelAspectRatioNumerator() { return 1; }
    virtual uint32_t GetPixelAspectRatioDenominator() { return 1; }
    // Once per frame on the main thread: audio track upkeep.
    virtual void Update();
    virtual bool CanBeReleased() { return true; }
    virtual void RequestRelease() {}
    virtual void PlayImpl() = 0;
    virtual void PauseImpl() = 0;
    virtual void StopImpl() = 0;
    virtual void SeekToTime(double seconds, SeekCompletedCallback callback, void* userData) = 0;
    virtual void SeekToFrame(uint64_t frame, SeekCompletedCallback callback, void* userData) = 0;
    virtual void StepForward() = 0;
    virtual float GetPlaybackSpeed() = 0;
    virtual void SetPlaybackSpeedImpl(float speed) = 0;
    virtual VideoPresentationClock* GetPresentationClock() = 0;
    // The frame due at the clock's time into the target; false when none could be delivered.
    virtual bool GetTextureForCurrentTime(Texture* target, uint64_t* frameIndex) = 0;
    // The next frame in order, without skipping.
    virtual bool GetNextTexture(Texture* target, uint64_t* frameIndex) { return GetTextureForCurrentTime(target, frameIndex); }
    // The track's format is known: its provider and channel can be made.
    virtual bool OnAudioTrackReady(uint16_t track) { return false; }

    void Play();
    void Pause();
    void Stop();
    bool IsPlayingOrPaused();
    void SeekToTimeAndNotify(double seconds, SeekCompletedCallback callback, void* userData);
    void SeekToFrameAndNotify(uint64_t frame, SeekCompletedCallback callback, void* userData);
    // The frame into the target with the dropped-frame bookkeeping; called each frame once prepared.
    bool UpdateTexture(Texture* target, uint64_t* frameIndex);
    void SetReferenceSource(ReferenceTimeSource* source, ClockResyncCallback callback, void* userData);
    // Seeks toward the reference time when the playback drifted more than 5 frames from it.
    void SyncToReferenceClock();
    void SetFrameDroppedCallback(FrameDroppedCallback callback, void* userData);
    void SetSRGB(bool sRGB) { m_SRGB = sRGB; }
    bool IsSRGB() const { return m_SRGB; }

    void SetAudioTrackTarget(uint16_t track, bool enabled, bool apiOnly, AudioSource* source);
    bool IsAudioTrackEnabled(uint16_t track) const;
    bool HasAudioTrackConsumer(uint16_t track) const;
    const AudioSampleProviderHandle& GetAudioSampleProviderRef(uint16_t track) const;
    uint32_t GetAudioSampleProviderId(uint16_t track) const;
    bool SetupAudioTrack(uint16_t track, uint16_t channelCount, uint32_t sampleRate);
    void FlushAudioProviders();
    void ReleaseAudioTracks();

    double GetResyncLeadFactor() const { return m_ResyncLeadFactor; }
    int64_t GetLastFrameIndex() const { return m_LastFrameIndex; }

protected:
    // Takes the track's channel off its audio source (when it still resolves) and frees it.
    static void DestroyTrackChannel(AudioTrackSlot& slot);
    static void OnSeekCompleted(void* playback);
    static void OnResyncCompleted(void* playback);
    void SetProvidersActive(bool active);
    // The user-seek flag, the completion to call, the seek, and the next frame counting no drops.
    void SeekAndNotify(double seconds, uint64_t frame, bool byFrame, SeekCompletedCallback callback, void* userData);

    dynamic_array<AudioTrackSlot> m_AudioTracks;

private:
    FrameDroppedCallback m_FrameDroppedCallback = nullptr;
    void* m_FrameDroppedUserData = nullptr;
    double m_ResyncLeadFactor = 0.5;
    ClockResyncCallback m_ClockResyncCallback = nullptr;
    void* m_ClockResyncUserData = nullptr;
    SeekCompletedCallback m_SeekCompletedCallback = nullptr;
    void* m_SeekCompletedUserData = nullptr;
    int64_t m_LastFrameIndex = -1;
    bool m_AwaitingFirstFrame = true;
    bool m_SRGB = true;
};
