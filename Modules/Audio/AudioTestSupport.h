#pragma once
// Test doubles of the audio module's interface: NeutralAudioModule answers every operation as an
// engine without audio does (nothing, 0, null, false), so a test overrides only what it looks at;
// RecordingAudioModule installs itself and writes the player's calls into a list.
#include <string>
#include <vector>
#include "Modules/Audio/IAudio.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"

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

// Installed as the audio interface while it lives; the previous interface comes back after.
class RecordingAudioModule : public NeutralAudioModule
{
public:
    RecordingAudioModule()
        : m_Previous(GetIAudio())
    {
        SetIAudio(this);
    }
    ~RecordingAudioModule() override { SetIAudio(m_Previous); }
    RecordingAudioModule(const RecordingAudioModule&) = delete;
    RecordingAudioModule& operator=(const RecordingAudioModule&) = delete;

    void SetPlayerPaused(bool paused) override { Record(paused ? "SetPlayerPaused(true)" : "SetPlayerPaused(false)"); }
    void StopVideoTextures() override { Record("StopVideoTextures"); }
    void PauseVideoTextures() override { Record("PauseVideoTextures"); }

    // Called with each recorded call, after it is recorded.
    void (*onCall)(void* user, const std::string& call) = nullptr;
    void* onCallUser = nullptr;
    std::vector<std::string> calls;

private:
    void Record(const char* call)
    {
        calls.push_back(call);
        if (onCall != nullptr)
            onCall(onCallUser, calls.back());
    }
    IAudio* m_Previous;
};
