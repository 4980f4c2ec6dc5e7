#pragma once
// The platform playback: clips and URLs whose media the platform decodes play through one media
// loader. Each new frame's pixel buffer becomes a GPU texture through the device's texture cache,
// is drawn into the target with the decode blit, and is released once the GPU is done with it.
#include <cstdint>
#include <memory>
#include "Modules/Video/Public/Base/MediaComponent.h"
#include "Modules/Video/Public/Base/VideoNativePlayback.h"

struct PlayerPriv;
class AVFoundationMediaLoader;

class AVFoundationVideoPlayback : public VideoNativePlayback
{
public:
    AVFoundationVideoPlayback(const core::string& path, uint64_t offset, uint64_t size, int32_t ignoredKind, bool ignoredRenderTextureOutput,
                              bool splitAlpha, VideoErrorCallback errorCallback, VideoPlaybackCallback readyCallback,
                              VideoPlaybackCallback reachedEndCallback, void* userData);
    ~AVFoundationVideoPlayback() override;

    bool IsPlaying() override;
    bool CanSetTime() override { return true; }
    double GetTime() override;
    bool CanStep() override;
    bool GetLoop() override;
    void SetLoop(bool loop) override;
    uint32_t GetWidth() override;
    uint32_t GetHeight() override;
    float GetFrameRate() override;
    float GetDuration() override;
    uint64_t GetFrameCount() override;
    int32_t GetPixelFormat() override;
    int32_t GetStatus() override;
    bool IsReady() override;
    uint16_t GetAudioTrackCount() override;
    core::string GetAudioLanguageCode(uint16_t track) override;
    uint16_t GetAudioChannelCount(uint16_t track) override;
    uint32_t GetAudioSampleRate(uint16_t track) override;
    bool SupportsDirectAudioOutput() override { return true; }
    float GetDirectAudioVolume(uint16_t track) override;
    void SetDirectAudioVolume(uint16_t track, float volume) override;
    bool GetDirectAudioMute(uint16_t track) override;
    void SetDirectAudioMute(uint16_t track, bool mute) override;
    void Update() override;
    void PlayImpl() override;
    void PauseImpl() override;
    void StopImpl() override;
    void SeekToTime(double seconds, SeekCompletedCallback callback, void* userData) override;
    void SeekToFrame(uint64_t frame, SeekCompletedCallback callback, void* userData) override;
    void StepForward() override;
    float GetPlaybackSpeed() override;
    void SetPlaybackSpeedImpl(float speed) override;
    bool GetTextureForCurrentTime(Texture* target, uint64_t* frameIndex) override;

    // Null once torn down.
    AVFoundationMediaLoader* GetLoader();
    PlayerPriv* GetPriv() const { return m_Priv; }

private:
    bool Blit(void* pixelBuffer, Texture* target, bool splitAlpha, bool sRGB);
    void TearDownBlitter();

    PlayerPriv* m_Priv;
};

// The platform playback's factory: kinds 0 and 1 with render-texture output.
const VideoNativePlaybackFactory& GetAVFoundationPlaybackFactory();
// Runs the platform callbacks already due on the calling thread (nothing in the engine calls it).
void AVFoundationPumpEvents();
