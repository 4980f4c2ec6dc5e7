#pragma once
// A test double of the audio module's interface over the neutral answers (Modules/Audio/IAudio.h):
// RecordingAudioModule installs itself and writes the player's calls into a list.
#include <string>
#include <vector>
#include "Modules/Audio/IAudio.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"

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
