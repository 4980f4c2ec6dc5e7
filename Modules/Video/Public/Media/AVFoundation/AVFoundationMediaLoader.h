#pragma once
// The platform media loader behind one platform playback: it owns the platform player's objects
// (asset, composition, item, player, pixel-buffer output, one audio tap per tapped track) and, for
// a clip stored as a byte range, the file provider whose bytes it serves through the private URL
// scheme. It opens and prepares the media, configures the outputs, answers the playback's
// queries, plays, pauses, loops, seeks, steps and changes rate (rates beyond the player's own
// range by time-scaling the composition), hands out one pixel buffer per new frame, feeds tapped
// audio into the engine's sample providers and recovers from stalls, audio-route changes and
// failures. Platform callbacks arrive on other threads; whatever touches engine state is queued
// and run on the main thread by UpdateQueueFlush, once per frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/LightLock.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

struct PlayerPriv;
class VideoDataFileProvider;

class AVFoundationMediaLoader : public std::enable_shared_from_this<AVFoundationMediaLoader>
{
public:
    typedef void (*ErrorCallback)(void* userData, const char* message);
    typedef void (*Callback)(void* userData);

    // Play states.
    static constexpr int32_t kStartRequested = 0;
    static constexpr int32_t kPlaying = 1;
    static constexpr int32_t kStopped = 2;

    static std::shared_ptr<AVFoundationMediaLoader> InitWithPlayerPriv(PlayerPriv* priv, bool hasSplitAlpha);
    // Closes the loader.
    ~AVFoundationMediaLoader();
    AVFoundationMediaLoader(const AVFoundationMediaLoader&) = delete;
    AVFoundationMediaLoader& operator=(const AVFoundationMediaLoader&) = delete;

    void Close();
    // The owner's teardown: terminated from now on, queued work dropped, taps stop feeding.
    void StopOutput();

    bool Open(const std::string& url);
    bool OpenWithFile(const char* path, uint64_t offset, uint64_t size);
    bool OpenWithURL(const char* url);

    bool IsReady() const;
    bool IsPlaying() const { return m_PlayState != kStopped; }
    bool IsTerminated() const { return m_PlayerPriv == nullptr; }
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }
    double GetFrameRate() const { return m_FrameRate; }
    int32_t GetTimeScale() const { return m_AssetTracksReady ? m_TimeScale : 1000000000; }
    double GetDuration() const { return m_Duration; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    int32_t GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    avf::Time GetCurrentTime();

    void Play();
    void Pause();
    void Stop();
    bool GetLoop() const { return m_Looping; }
    void SetLoop(bool loop);
    void SeekTo(const avf::Time& time);
    void SeekTo(const avf::Time& time, bool doCallbacks, Callback completion, void* target, const avf::Time& toleranceBefore,
                const avf::Time& toleranceAfter);
    bool CanStep();
    void StepForward();
    void SetPlaybackRate(float rate);
    float GetPlaybackRate() const { return m_PlaybackRate; }
    void SetEffectivePlayerRate(float rate);

    uint16_t GetAudioTrackCount() const { return static_cast<uint16_t>(m_AudioTaps.size()); }
    core::string GetAudioLanguageCode(uint16_t track);
    AudioSampleProviderHandle GetSampleProvider(uint16_t track);
    // The track's decodable format; false when the track does not exist.
    bool GetAudioFormat(uint16_t track, avf::AudioStreamDescription* format);
    bool HasEnabledAudioSource(uint16_t track);
    uint16_t GetAudioChannelCount(uint16_t track);
    uint32_t GetAudioSampleRate(uint16_t track);
    void SetDirectAudioVolume(float volume, uint16_t track);
    float GetDirectAudioVolume(uint16_t track) const;
    void SetDirectAudioMute(bool mute, uint16_t track);
    bool GetDirectAudioMute(uint16_t track) const;

    void SetErrorCallback(ErrorCallback callback, void* target);
    void SetReadyCallback(Callback callback, void* target);
    void SetReachedEndCallback(Callback callback, void* target);

    // Any thread: block runs on the main thread at the next flush, unless terminated by then.
    void UpdateQueueAdd(std::function<void()> block);
    // Main thread, once per frame.
    void UpdateQueueFlush();
    // The error callback with the formatted message: at once on the main thread, else queued.
    void ReportError(const char* format, ...);

    void ConfigureOutput();
    bool ConfigureAudioOutput();
    // Main thread: one tap's preparation was handled.
    void OnTapPrepared();

    // The frame due at the asset time, owned by the caller; null between frames.
    avf::PixelBuffer* CopyPixelBufferForItemTime(const avf::Time& assetTime);
    // Serves one request of the private scheme from the file provider.
    bool ShouldWaitForLoadingOfRequestedResource(avf::ResourceLoadingRequest& request);
    void DidCancelLoadingRequest(avf::ResourceLoadingRequest&) {}
    static bool SchemeSupported(const char* scheme);

    // What tests look at.
    int32_t GetCompositionRateMultiplier() const { return m_CompositionRateMultiplier; }
    bool IsChangingCompositionRateMultiplier() const { return m_ChangingCompositionRateMultiplier; }
    const avf::Time& GetPendingSeekTime() const { return m_PendingSeekTime; }
    const std::shared_ptr<avf::Player>& GetPlayer() const { return m_Player; }
    const std::shared_ptr<avf::Asset>& GetAsset() const { return m_Asset; }
    const std::shared_ptr<avf::PlayerItem>& GetPlayerItem() const { return m_PlayerItem; }
    uint64_t GetReadChunkSize() const { return m_ReadChunkSize; }
    int32_t GetPlayState() const { return m_PlayState; }
    PlayerPriv* GetPlayerPriv() const { return m_PlayerPriv; }

    // The audio tap's storage.
    struct TapStorage
    {
        PlayerPriv* priv;
        dynamic_array<float> samples;
        uint16_t track;
        bool stopped;
        AudioSampleProviderHandle provider;
    };

private:
    AVFoundationMediaLoader(PlayerPriv* priv, bool hasSplitAlpha);
    void Prepare(const std::shared_ptr<avf::Asset>& asset, const std::vector<std::string>& keys);
    void ObserveItemStatus();
    void ObserveCurrentItem(avf::PlayerItem* item);
    void ReadTrackFacts();
    void QueueConfigureWhenBothReady(bool before);
    void PlayerReachedEnd();
    void PlayerItemFailedToPlayToEndTime(const avf::Notification& notification);
    void HandleStallNotification();
    void HandleAudioHardwareRouteChanged(const avf::Notification& notification);
    bool IsNetworkAsset() const;
    std::string GetAssetURL() const;
    void ApplyDirectAudioMix(uint16_t track, float volume);
    // 0 until ready; the provider's when the track feeds one, else the track format's.
    template<typename Fact>
    Fact AudioFact(uint16_t track, Fact (*fromProvider)(const AudioSampleProvider&), Fact (*fromFormat)(const avf::AudioStreamDescription&));
    void ResetFacts();
    // Weak handle for platform callbacks: they do nothing once the loader is gone.
    template<typename Method>
    auto Weak(Method method);

    std::shared_ptr<avf::Asset> m_Asset;
    std::shared_ptr<avf::PlayerItem> m_PlayerItem;
    std::shared_ptr<avf::Composition> m_Composition;
    int32_t m_CompositionRateMultiplier = 0;
    avf::Time m_PendingSeekTime = avf::kTimeInvalid;
    bool m_ChangingCompositionRateMultiplier = false;
    std::shared_ptr<avf::Player> m_Player;
    std::shared_ptr<avf::VideoOutput> m_VideoOutput;
    // Held by reference count: a request still reading when the loader closes keeps it alive.
    std::shared_ptr<VideoDataFileProvider> m_DataProvider;
    LightLock m_DataProviderLock;
    std::vector<avf::AudioTap*> m_AudioTaps;
    struct DirectAudioInfo
    {
        float volume = 1.0f;
        float mute = 0.0f;
    };
    std::vector<DirectAudioInfo> m_DirectAudioInfos;
    bool m_Initialized = false;
    bool m_PlayerReady = false;
    int32_t m_PendingAudioTaps = 0;
    bool m_PlayerItemReady = false;
    bool m_AssetTracksReady = false;
    uint64_t m_ReadChunkSize = 0;
    int32_t m_FailedLoadTracksAttempts = 0;
    int32_t m_PlayState = kStopped;
    double m_TrackWidth = 0.0;
    double m_TrackHeight = 0.0;
    int32_t m_TimeScale = 0;
    double m_Duration = 0.0;
    float m_PlaybackRate = 1.0f;
    double m_FrameRate = 0.0;
    bool m_SourceHasAlpha = false;
    bool m_HasSplitAlpha;
    int32_t m_Status = 0;
    double m_LastProducedPixelBufferTime;
    bool m_HaveReportedConnectivityError = false;
    ErrorCallback m_ErrorCallback = nullptr;
    Callback m_ReadyCallback = nullptr;
    Callback m_ReachedEndCallback = nullptr;
    Callback m_SeekCompletedCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    std::vector<std::function<void()>> m_UpdateQueue;
    ReadWriteSpinLock m_UpdateQueueLock;
    PlayerPriv* m_PlayerPriv;
    // Observer registrations of the current opening.
    uint64_t m_StatusObservation = 0;
    uint64_t m_CurrentItemObservation = 0;
    std::vector<uint64_t> m_Notifications;
};
