#pragma once
// The audio manager (manager slot 3): the project's audio settings, serialized as a global
// manager, their repair and defaults, and the kit system they start: the master group with its
// four channel groups, the "MasterDSP" clock unit, clean shutdown and restart, the pause logic on
// the DSP clock, and the configuration-change reports.
#include <cstdint>
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace FMOD
{
class System;
class Channel;
class ChannelGroup;
class DSP;
class OutputRecorder;
}
struct FMOD_DSP_DESCRIPTION;

class AudioManager;
class AudioListener;
class AudioMixer;
class AudioPlayableOutput;
class ScriptSampleBuffers;
class SoundManager;

// The kit's file callbacks over the engine's file accessor: open (by absolute path, read-only),
// close, read and seek, with the kit's result codes.
namespace audiofile
{
int32_t Open(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
int32_t Close(void* handle, void* userData);
int32_t Read(void* handle, void* buffer, unsigned int bytes, unsigned int* bytesRead, void* userData);
int32_t Seek(void* handle, unsigned int position, void* userData);
}

// Told when the sound system has been initialised and before it shuts down.
class SoundSystemObserver
{
public:
    virtual void OnSoundSystemInitialized(AudioManager& manager) = 0;
    virtual void OnSoundSystemShutdown(AudioManager& manager) = 0;

protected:
    ~SoundSystemObserver() = default;
};

// A source as the manager schedules and updates it: whether it has a channel, the start of that
// channel at a DSP clock (which marks the start as scheduled), and its pause state and per-frame
// updates.
class AudioSourceEntry
{
public:
    virtual bool HasChannel() = 0;
    virtual void SetStartClock(uint64_t clock) = 0;
    virtual void ApplyPauseState() = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    // The mixer of the source's output group (null: none) and the re-application of its routing
    // when that mixer's groups change.
    virtual AudioMixer* GetOutputMixer() const { return nullptr; }
    virtual void ReapplyOutputRouting() {}

protected:
    ~AudioSourceEntry() = default;
};

// The state the effect units share with the engine: the mix clock the master unit advances.
struct AudioHostState
{
    uint64_t mixClock = 0;
    int32_t flags = 0;
    int32_t sampleRate = 0;
    int32_t dspBufferLength = 0;
};

class AudioManager : public GlobalGameManager, public AudioManagerAccess
{
    VZ_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kSerializedVersion = 2;

    // The configuration a running sound system was started with.
    struct Configuration
    {
        int32_t speakerMode = 2;
        int32_t sampleRate = 0;
        int32_t dspBufferSize = 0;
        int32_t virtualVoiceCount = 512;
        int32_t realVoiceCount = 32;
    };

    explicit AudioManager(MemLabelId label);
    ~AudioManager() override;

    // Shuts the sound system down and releases the kit's system before the manager goes.
    void Teardown() override;
    // Applies the settings: starts the sound system, restarts it on a changed configuration, sets
    // the volume and the 3D settings.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Sound system (on the kit's outputs; output type 0 is the automatic one).
    bool StartSoundSystem(int32_t outputType);
    bool SelectOutputAndInitialise(bool skipCustomRate, int32_t outputType);
    void ShutdownSoundSystem();
    void RestartSoundSystem();
    void ApplySettings();

    // The module's operations.
    void SetPause(bool pause) override;
    void SetPlayerPaused(bool paused) override;
    void FixedUpdate() override;
    void Update() override;
    void ApplySettings(int32_t awakeMode) override;
    void SelectOutputDevice(const uint8_t (&guid)[16]) override { SelectOutputDeviceByGUID(guid); }
    void SetRequestedOutputDevice(const uint8_t (&guid)[16]) override;
    bool IsAudioDisabled() const override { return m_DisableAudio; }
    FMOD::System* GetSoundSystem() const override { return m_System; }

    // Output devices: follows the device by its GUID (null or all zero: the default device).
    bool SelectOutputDeviceByGUID(const uint8_t* guid);
    int32_t GetNumOutputDrivers() const;
    void ReportConfigurationChange();
    // The kit's system callback; public for the kit's callback table.
    int32_t OnSystemCallback(int32_t type, void* data1, void* data2);

    // The DSP clock in output samples; 0 without a system.
    uint64_t GetDSPClock() const;
    int32_t GetOutputSampleRate() const;
    uint32_t GetDSPBufferLength() const;

    // Sources: a pending one starts at the next update, at its start time (0: now; positive: that
    // many seconds on the DSP clock less the paused time; negative: that many seconds from now),
    // and joins the active ones. Removing unlinks it from both.
    void AddPendingSource(AudioSourceEntry* source, double startTime);
    void RemoveSource(AudioSourceEntry* source);
    void RemovePendingSource(AudioSourceEntry* source);
    bool IsPendingSource(const AudioSourceEntry* source) const;
    // Moves the source to the end of the active list.
    void AddActiveSource(AudioSourceEntry* source);
    float GetRolloffScale() const { return m_RolloffScale; }
    void SetRolloffScale(float scale) { m_RolloffScale = scale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    bool IsPaused() const { return m_IsPaused; }
    bool IsPlayerPaused() const { return m_IsPlayerPaused; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    const core::string& GetSpatializerPlugin() const { return m_SpatializerPlugin; }
    const core::string& GetAmbisonicDecoderPlugin() const { return m_AmbisonicDecoderPlugin; }
    const dynamic_array<AudioSourceEntry*>& GetActiveSources() const { return m_ActiveSources; }

    // Listeners: the newest at the front; its world-to-local matrix is the one the listener
    // matrix cache holds.
    void AddListener(AudioListener* listener);
    void RemoveListener(AudioListener* listener);
    List<AudioListener>& GetListeners() { return m_Listeners; }
    // The mixers, updated in list order each frame (the newest loaded at the front).
    List<AudioMixer>& GetMixers() { return m_Mixers; }
    // The audio playable outputs, whose graphs release their channel groups at shutdown.
    List<AudioPlayableOutput>& GetAudioPlayableOutputs() { return m_AudioPlayableOutputs; }
    // The kit's listener 0 and the cached matrix of the first listener.
    void UpdateListener(const Vector3f& position, const Vector3f& velocity, const Vector3f& up, const Vector3f& forward,
                        const Matrix4x4f& worldToLocal);
    const Matrix4x4f& GetListenerMatrix() const { return m_ListenerMatrixCache.listenerMatrix; }
    // The default spatializer data of effect units: the listener matrix first.
    AudioSpatializerData& GetListenerMatrixCache() { return m_ListenerMatrixCache; }
    // The script sample buffers, made on first use.
    ScriptSampleBuffers& GetScriptSampleBuffers();

    void AddSoundSystemObserver(SoundSystemObserver* observer);
    void RemoveSoundSystemObserver(SoundSystemObserver* observer);

    // Settings.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    float GetAppliedVolume() const { return m_AppliedVolume; }
    int32_t GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    void SetSpeakerMode(int32_t mode) { m_DefaultSpeakerMode = mode; }
    int32_t GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(int32_t rate) { m_SampleRate = rate; }
    int32_t GetDSPBufferSize() const { return m_DSPBufferSize; }
    int32_t GetRequestedDSPBufferSize() const { return m_RequestedDSPBufferSize; }
    void SetRequestedDSPBufferSize(int32_t size) { m_RequestedDSPBufferSize = size; }
    int32_t GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    int32_t GetRealVoiceCount() const { return m_RealVoiceCount; }
    void SetRealVoiceCount(int32_t count) { m_RealVoiceCount = count; }
    void SetDisableAudio(bool disable) { m_DisableAudio = disable; }
    void SetSpatializerPlugin(const char* name) { m_SpatializerPlugin = name; }
    void SetAmbisonicDecoderPlugin(const char* name) { m_AmbisonicDecoderPlugin = name; }
    const Configuration& GetActiveConfiguration() const { return m_ActiveConfiguration; }

    // Kit objects and state.
    FMOD::ChannelGroup* GetMasterGroup() const { return m_MasterGroup; }
    FMOD::ChannelGroup* GetChannelGroupFXIgnoreVolume() const { return m_ChannelGroupFXIgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroupFXIgnoreVolume; }
    FMOD::System* GetFMODSystem() const { return m_System; }
    FMOD::ChannelGroup* GetChannelGroupFXUseVolume() const { return m_ChannelGroupFXUseVolume; }
    FMOD::ChannelGroup* GetChannelGroupNoFXIgnoreVolume() const { return m_ChannelGroupNoFXIgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroupNoFXUseVolume() const { return m_ChannelGroupNoFXUseVolume; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }
    // Made as the last step of a successful start-up, deleted before the system closes.
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    const AudioHostState& GetHostState() const { return m_HostState; }
    AudioHostState& GetEffectHostState() { return m_HostState; }
    // The native effects known so far (RefreshEffectRegistry keeps it up to date).
    dynamic_array<AudioEffectInternal*>& GetEffects() { return m_Effects; }
    const core::string& GetLastErrorText() const { return m_LastErrorText; }
    int32_t GetLastErrorCode() const { return m_LastErrorCode; }
    // Keeps the kit's text and code of a failed kit call as the last error.
    void KeepKitError(int32_t result);
    const core::string& GetKitVersionText() const { return m_KitVersionText; }
    bool IsNoSoundFallback() const { return m_NoSoundFallback; }
    uint64_t GetAccumulatedPauseTicks() const { return m_AccumulatedPauseTicks; }
    uint64_t GetPauseStartTicks() const { return m_PauseStartTicks; }
    int32_t GetConfigurationChangeDepth() const { return m_ConfigurationChangeDepth; }
    bool IsResetRequested() const { return m_ResetRequested; }
    // Where a start-up with the automatic output goes: the kit's own choice unless replaced
    // (tests choose the manual clock).
    void SetAutomaticOutputType(int32_t outputType) { m_AutomaticOutputType = outputType; }

private:
    // Stores the kit's error and logs "%s: \"%s\" (%d)"; false.
    bool FailStep(const char* message, int32_t result);
    void ApplyPauseStates();
    // The engine event the manager joined: the script sample buffers exist and follow the kit's format.
    static void RefreshScriptSampleBuffers();
    void StartPendingSources();
    // Each mixer's update with the frame's delta time, or the real time since the previous frame.
    void UpdateMixers();
    // Each active source, in order; a source may leave the list during its own call.
    template<typename Operation>
    void ForEachActiveSource(Operation operation)
    {
        for (size_t i = 0; i < m_ActiveSources.size();)
        {
            AudioSourceEntry* source = m_ActiveSources[i];
            operation(*source);
            if (i < m_ActiveSources.size() && m_ActiveSources[i] == source)
                ++i;
        }
    }
    int32_t OutputTypeFor(int32_t outputType) const;

    dynamic_array<SoundSystemObserver*> m_Observers;
    List<AudioListener> m_Listeners;
    List<AudioMixer> m_Mixers;
    List<AudioPlayableOutput> m_AudioPlayableOutputs;
    double m_LastMixerRealTime;
    AudioSpatializerData m_ListenerMatrixCache;
    ScriptSampleBuffers* m_ScriptSampleBuffers;
    float m_Volume;
    float m_AppliedVolume;
    float m_RolloffScale;
    bool m_IsPaused;
    bool m_IsPlayerPaused;
    struct PendingSource
    {
        AudioSourceEntry* source;
        double startTime;
    };
    dynamic_array<AudioSourceEntry*> m_ActiveSources;
    dynamic_array<PendingSource> m_PendingSources;
    float m_DopplerFactor;

    FMOD::System* m_System;
    FMOD::ChannelGroup* m_MasterGroup;
    FMOD::ChannelGroup* m_ChannelGroupFXIgnoreVolume;
    FMOD::ChannelGroup* m_ChannelGroupFXUseVolume;
    FMOD::ChannelGroup* m_ChannelGroupNoFXIgnoreVolume;
    FMOD::ChannelGroup* m_ChannelGroupNoFXUseVolume;
    int32_t m_DriverCaps;
    int32_t m_DriverSpeakerMode;

    int32_t m_DefaultSpeakerMode;
    int32_t m_SampleRate;
    int32_t m_DSPBufferSize;
    int32_t m_RequestedDSPBufferSize;
    int32_t m_AppliedRequestedDSPBufferSize;
    int32_t m_VirtualVoiceCount;
    int32_t m_RealVoiceCount;
    core::string m_SpatializerPlugin;
    core::string m_AmbisonicDecoderPlugin;

    Configuration m_ActiveConfiguration;
    core::string m_LastErrorText;
    int32_t m_LastErrorCode;
    core::string m_KitVersionText;
    uint64_t m_AccumulatedPauseTicks;
    uint64_t m_PauseStartTicks;
    int32_t m_KitDefaultDSPBufferLength;
    SoundManager* m_SoundManager;

    bool m_DisableAudio;
    bool m_VirtualizeEffects;
    bool m_ConfigurationChanged;
    bool m_DeviceWasChanged;
    bool m_ResetRequested;
    int32_t m_ConfigurationChangeDepth;

    FMOD::DSP* m_MasterDSP;
    FMOD_DSP_DESCRIPTION* m_MasterDSPDescription;
    dynamic_array<AudioEffectInternal*> m_Effects;
    AudioHostState m_HostState;
    uint8_t m_RequestedOutputDevice[16];
    uint8_t m_CurrentOutputDevice[16];
    bool m_NoSoundFallback;
    unsigned int m_RecorderHandle;
    FMOD::OutputRecorder* m_Recorder;
    int32_t m_AutomaticOutputType;
};

// The manager of the manager table, or null (audio is absent).
AudioManager* GetAudioManagerPtr();
// The manager, which must exist.
AudioManager& GetAudioManager();

template<typename TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_AmbisonicDecoderPlugin, "m_AmbisonicDecoderPlugin");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
    transfer.Transfer(m_RequestedDSPBufferSize, "m_RequestedDSPBufferSize");
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        // Data of version 1 knew only the buffer size it ran with.
        if (transfer.IsVersionAtMost(1))
            m_RequestedDSPBufferSize = m_DSPBufferSize;
    }
}
