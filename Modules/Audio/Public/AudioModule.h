#pragma once
// The audio module: its interface object (AudioModule, installed as the process's IAudio), its
// three player-loop steps, the registry of video textures the engine pauses, stops and updates
// through it, and the registration of the module and its classes.
#include <cstdint>
#include "Modules/Audio/IAudio.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace FMOD
{
class System;
}

// What the module forwards to the audio manager. The manager makes itself the module's manager
// when it is created and clears it when it goes; while there is none the module answers as an
// engine without audio.
class AudioManagerAccess
{
public:
    virtual void SetPause(bool pause) = 0;
    virtual void SetPlayerPaused(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    // The manager's update, then its sound manager's when one exists.
    virtual void Update() = 0;
    // The manager's awake with that mode, which applies its settings.
    virtual void ApplySettings(int32_t awakeMode) = 0;
    virtual void SelectOutputDevice(const uint8_t (&guid)[16]) = 0;
    virtual void SetRequestedOutputDevice(const uint8_t (&guid)[16]) = 0;
    virtual bool IsAudioDisabled() const = 0;
    // The kit system of the running sound system; null while none runs.
    virtual FMOD::System* GetSoundSystem() const = 0;

protected:
    ~AudioManagerAccess() = default;
};
void SetAudioManagerAccess(AudioManagerAccess* manager);
AudioManagerAccess* GetAudioManagerAccess();

// A texture that plays video. No object of this system registers one yet; the operations on the
// registry stay part of the interface.
class VideoTexture
{
public:
    virtual void Update() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void UnloadFromGfxDevice(bool forced) = 0;
    virtual void UploadToGfxDevice() = 0;

    bool m_IsPlaying = false;
    bool m_UpdatedThisFrame = false;

protected:
    ~VideoTexture() = default;
};
// The process's registry of video textures (label "Video"), created on first use with the empty
// list of web-camera devices beside it (label "WebCam").
dynamic_array<VideoTexture*>& GetVideoTextures();

// Initialise (once; a second call does nothing): creates the interface object, installs it as
// the audio interface, starts the audio graph module (its interface and output hooks) and fills
// the three step slots. Clean up (only when initialised): empties the slots, stops the graph
// module, frees the object and installs no interface.
void InitializeAudioModule();
void CleanupAudioModule();
bool IsAudioModuleInitialized();

// The three steps the module installs: "FixedUpdate/AudioFixedUpdate" while the world plays,
// "PostLateUpdate/UpdateAudio" every frame, "PostLateUpdate/UpdateVideoTextures" while the player
// renders on a device in a valid state.
void AudioFixedUpdateStep();
void UpdateAudioStep();
void UpdateVideoTexturesStep();

// Binds the audio module and its classes by name; called before the modules are registered.
void RegisterAudioLibrary();
void RegisterModule_Audio();
