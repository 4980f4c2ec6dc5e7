#pragma once
// The audio module's interface: the one object through which the rest of the engine reaches the
// audio code (the player's pause, quit and scene loads, script components' audio filters, the
// director's DSP clock, the DSP graph's sample providers). The module installs it with SetIAudio
// (Runtime/BaseClasses/ModuleInterfaces.h) when it initialises; without it there is no audio.
// The operations keep the order of the module's table of operations.
#include <cstddef>
#include <cstdint>

class Object;
class AudioClip;
// The module's own records, opaque to their users.
class AudioCustomFilter;
class AudioDSP;
class AudioSampleProvider;
class AudioSampleProviderHandle;

class IAudio
{
public:
    virtual ~IAudio() = default;

    // The audio manager's listener pause and player pause flags.
    virtual void SetPause(bool pause) = 0;
    virtual void SetPlayerPaused(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    // The audio manager's frame update, then the sound manager's.
    virtual void Update() = 0;
    // The sound system's mix clock in output samples, its software-format rate and its DSP buffer
    // length; 0 while no sound system runs.
    virtual uint64_t GetDSPClock() = 0;
    virtual int32_t GetOutputSampleRate() = 0;
    virtual int32_t GetDSPBufferLength() = 0;
    // Each registered video texture: stop, unload its image (not forced), upload it again.
    virtual void StopVideoTextures() = 0;
    // Each: clear its updated-this-frame flag; update it when it plays.
    virtual void UpdateVideoTextures() = 0;
    virtual void PauseVideoTextures() = 0;
    virtual void SuspendVideoTextures() = 0;
    virtual void ResumeVideoTextures() = 0;
    // A new clip streaming from the download source, or null. audioType 0 takes the type from the URL.
    virtual AudioClip* CreateStreamedAudioClip(void* downloadSource, const char* url, bool stream, bool keepFlag, int32_t audioType) = 0;
    virtual bool IsURLTypeSupported(const char* url) = 0;
    // The filter's DSP, created on first use.
    virtual AudioDSP* GetOrCreateFilterDSP(AudioCustomFilter& filter) = 0;
    // A new filter that feeds the behaviour's "OnAudioFilterRead".
    virtual AudioCustomFilter* CreateCustomFilter(Object& behaviour) = 0;
    // Null is ignored.
    virtual void DestroyCustomFilter(AudioCustomFilter* filter) = 0;
    // The DSP the filter already has; null when it has none yet.
    virtual AudioDSP* GetFilterDSP(AudioCustomFilter& filter) = 0;
    virtual void SetDSPBypass(AudioDSP& dsp, bool bypass) = 0;
    // Three operations that do nothing.
    virtual void ReservedA() = 0;
    virtual void ReservedB() = 0;
    virtual void ReservedC() = 0;
    // The audio manager applies its settings (its awake with that mode).
    virtual void ApplyManagerSettings(int32_t awakeMode) = 0;
    // 16-byte output device GUIDs; a null requested device stores zeros.
    virtual void SelectOutputDevice(const uint8_t* guid) = 0;
    virtual void SetRequestedOutputDevice(const uint8_t* guid) = 0;
    // Sample providers by ID: a counted reference handed out, existence, the enabled flag (a
    // provider whose flag is clear refuses queued samples), frames read into a float buffer,
    // channel count and rate.
    virtual bool AcquireSampleProvider(uint32_t providerID, AudioSampleProviderHandle& handle) = 0;
    virtual bool SampleProviderExists(uint32_t providerID) = 0;
    virtual void SetSampleProviderEnabled(AudioSampleProvider& provider, bool enabled) = 0;
    virtual uint32_t ConsumeSampleFrames(AudioSampleProvider& provider, float* buffer, size_t floatCount) = 0;
    virtual uint16_t GetSampleProviderChannelCount(AudioSampleProvider& provider) = 0;
    virtual uint32_t GetSampleProviderSampleRate(AudioSampleProvider& provider) = 0;
    // True while an audio manager exists.
    virtual bool IsAudioAvailable() = 0;
    virtual int32_t GetNumOutputDrivers() = 0;
    // True without an audio manager or when its settings disable audio.
    virtual bool IsAudioDisabled() = 0;
};

// Every operation answered as an engine without audio answers it (nothing, 0, null, false; audio
// disabled). The audio module overrides the operations of the parts it has; test doubles
// override what they look at.
class NeutralAudioModule : public IAudio
{
public:
    void SetPause(bool) override {}
    void SetPlayerPaused(bool) override {}
    void FixedUpdate() override {}
    void Update() override {}
    uint64_t GetDSPClock() override { return 0; }
    int32_t GetOutputSampleRate() override { return 0; }
    int32_t GetDSPBufferLength() override { return 0; }
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override {}
    void PauseVideoTextures() override {}
    void SuspendVideoTextures() override {}
    void ResumeVideoTextures() override {}
    AudioClip* CreateStreamedAudioClip(void*, const char*, bool, bool, int32_t) override { return nullptr; }
    bool IsURLTypeSupported(const char*) override { return false; }
    AudioDSP* GetOrCreateFilterDSP(AudioCustomFilter&) override { return nullptr; }
    AudioCustomFilter* CreateCustomFilter(Object&) override { return nullptr; }
    void DestroyCustomFilter(AudioCustomFilter*) override {}
    AudioDSP* GetFilterDSP(AudioCustomFilter&) override { return nullptr; }
    void SetDSPBypass(AudioDSP&, bool) override {}
    void ReservedA() override {}
    void ReservedB() override {}
    void ReservedC() override {}
    void ApplyManagerSettings(int32_t) override {}
    void SelectOutputDevice(const uint8_t*) override {}
    void SetRequestedOutputDevice(const uint8_t*) override {}
    bool AcquireSampleProvider(uint32_t, AudioSampleProviderHandle&) override { return false; }
    bool SampleProviderExists(uint32_t) override { return false; }
    void SetSampleProviderEnabled(AudioSampleProvider&, bool) override {}
    uint32_t ConsumeSampleFrames(AudioSampleProvider&, float*, size_t) override { return 0; }
    uint16_t GetSampleProviderChannelCount(AudioSampleProvider&) override { return 0; }
    uint32_t GetSampleProviderSampleRate(AudioSampleProvider&) override { return 0; }
    bool IsAudioAvailable() override { return false; }
    int32_t GetNumOutputDrivers() override { return 0; }
    bool IsAudioDisabled() override { return true; }
};
