#pragma once
// AudioSource: the component that plays sound in the scene. It owns a dry and a wet kit channel
// group through which every channel it plays passes, routes them to one of the audio manager's
// four output groups or a mixer group, hangs the script filters of its game object and an optional
// spatializer unit into them, plays ambisonic clips through a decoder unit per channel, keeps its
// settings valid, and schedules and updates its channels through the audio manager: the main
// channel, fire-and-forget one-shots and channels other code attaches. Each frame (or fixed step
// under a rigid body) it computes a parameter cache from its transform, the first listener and its
// curves and hands it to every live channel. Main thread only.
#include <cstdint>
#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioClip;
class AudioCustomFilter;
class AudioSampleProviderChannel;
class AudioMixer;
class AudioMixerGroup;

class AudioSource : public AudioBehaviour, public AudioSourceEntry
{
    VZ_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kSerializedVersion = 4;

    enum RolloffMode : int32_t
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };

    // The values handed to every channel, recomputed by UpdateCache.
    struct ParameterCache
    {
        Vector3f position;
        Vector3f velocity;
        float distance;
        Vector3f relativeVelocity;
        Vector3f relativePosition;
        float spatialBlend;
        float spread;
        float stereoPan;
        float minDistance;
        float maxDistance;
        float reverbZoneMix;
        int32_t reverbLevel;
        float dopplerPitch;
        float dopplerLevel;
        Matrix4x4f sourceMatrix;
        Matrix4x4f listenerMatrix;
        int32_t outputChannelCount;
        float attenuation;
        int32_t spatializeChangeCounter;
        float volume;
        bool mute;
        int32_t priority;
    };

    explicit AudioSource(MemLabelId label);
    ~AudioSource() override;

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Properties.
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    AudioClip* GetAudioClip() const;
    void SetAudioClip(AudioClip* clip);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    void SetLoop(bool loop);
    void SetSpatialize(bool spatialize);

    // Playback. The start time follows the manager's sign rule: 0 now, positive an absolute time
    // on the DSP clock in seconds, negative that many seconds from now.
    void Play(double startTime);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Pause();
    void Stop(bool stopOneShots);
    bool IsPlaying() const;
    void ShiftScheduledDelays(uint64_t span, uint64_t now);
    void RemoveFromManagerIfIdle(bool ignoreAttached);
    void Cleanup();
    void AttachChannel(const SoundChannel& channel);
    void DetachChannel(const SoundChannel& channel);
    // A sample provider's channel (a video's sound) played through the source: its groups, filters
    // and mixer output, kept among the attached channels; nothing without audio or a channel
    // instance. Detaching takes it off that list.
    static void AttachSampleProviderChannel(AudioSource& source, const AudioSampleProviderChannel& channel);
    static void DetachSampleProviderChannel(AudioSource& source, const AudioSampleProviderChannel& channel);
    // Gives the channel its ambisonic decoder unit, made from the manager's decoder over the
    // source's ambisonic data (created on first use).
    void SetupAmbisonicDecoder(const SoundChannel& channel);

    // Routing and the DSP chain.
    void SetupGroups();
    void ApplyOutputRouting();
    void ApplyFilters();
    void ApplyProperties();
    void SetEffectsActive(bool active);

    // Channel parameters.
    void UpdateCache();
    // True when the channel is virtual.
    bool ApplyCacheToChannel(const SoundChannel& channel);
    void UpdateChannels();
    void CopyCacheToSpatializerData();
    void CopyCacheToAmbisonicData();
    float GetRolloffAttenuation(float distance) const;
    // Output channels of the speaker modes 1 to 6; 2 for any other mode.
    static int32_t GetOutputChannelCount(int32_t speakerMode);
    void BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume);

    // The manager's scheduling entry.
    bool HasChannel() override { return m_Channel.IsValid(); }
    void SetStartClock(uint64_t clock) override;
    void ApplyPauseState() override;
    AudioMixer* GetOutputMixer() const override;
    void ReapplyOutputRouting() override { ApplyOutputRouting(); }

    // Read by tests and the bindings.
    const ParameterCache& GetCache() const { return m_Cache; }
    const SoundChannel& GetChannel() const { return m_Channel; }
    size_t GetOneShotCount() const { return m_OneShots.size(); }
    const SoundChannel& GetOneShot(size_t index) const { return m_OneShots[index].channel; }
    const dynamic_array<SoundChannel>& GetAttachedChannels() const { return m_AttachedChannels; }
    FMOD::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    bool IsLegacy3DUpgrade() const { return m_Legacy3DUpgrade; }
    bool IsPaused() const { return m_Paused; }
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    const AudioSpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    const AudioAmbisonicData* GetAmbisonicData() const { return m_AmbisonicData; }
    const dynamic_array<float>* GetAmbisonicDecoderValues() const { return m_AmbisonicData != nullptr ? &m_AmbisonicData->values : nullptr; }

    AnimationCurve panLevelCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve rolloffCustomCurve;
    int32_t Priority;
    float DopplerLevel;
    float MinDistance;
    float MaxDistance;
    float Pan2D;
    float m_Pitch;
    float m_Volume;
    int32_t rolloffMode;
    bool Loop;
    bool Mute;
    bool Spatialize;
    bool SpatializePostEffects;
    bool BypassEffects;
    bool BypassListenerEffects;
    bool BypassReverbZones;
    PPtr<AudioClip> m_audioClip;
    PPtr<AudioMixerGroup> OutputAudioMixerGroup;
    bool m_PlayOnAwake;

    // Runtime properties no operation of this system changes.
    bool m_IgnoreListenerPause = false;
    bool m_IgnoreListenerVolume = false;

private:
    struct OneShot
    {
        SoundChannel channel;
    };
    // The data handed to the channels' decoder units, then the decoder's parameter values
    // (positive infinity: not yet known).
    struct AmbisonicData : AudioAmbisonicData
    {
        AmbisonicData();
        dynamic_array<float> values;
    };

    void MarkDSPChainDirty()
    {
        m_DSPChainDirty = true;
        m_DspCon = nullptr;
    }
    void SetupDefaultCurves(bool afterReset);
    // The live main channel, then the live one-shots.
    template<typename Operation>
    void ForEachOwnChannel(Operation operation)
    {
        if (SoundChannelInstance* instance = m_Channel.Get())
            operation(*instance);
        for (const OneShot& oneShot : m_OneShots)
            if (SoundChannelInstance* instance = oneShot.channel.Get())
                operation(*instance);
    }
    bool IsActiveAndEnabled() const;
    // The manager when audio is on and the source active and enabled; else null (a disabled
    // source says so).
    AudioManager* ManagerToPlayWith() const;
    // A curve read at the cache's distance over MaxDistance, or its first key's value.
    float ReadCurve(const AnimationCurve& curve) const;
    void CopyCacheToEffectData()
    {
        CopyCacheToSpatializerData();
        CopyCacheToAmbisonicData();
    }
    // The attenuation the effect's callback gives for the distance, or the one passed in.
    static float CallDistanceAttenuation(const AudioSpatialData* data, FMOD::DSP* unit, float distance, float attenuation);
    void FreeAmbisonicData();
    void ReleaseSpatializer();
    void ActivateEffectsUnlessVirtual(bool isVirtual);
    void ClearOneShot(size_t index);
    void DecideVelocityUpdateMode();
    void ReattachChannels();
    void StopPlayedFilter();
    AudioManager* Manager() const { return GetAudioManagerPtr(); }

    ParameterCache m_Cache;
    dynamic_array<SoundChannel> m_ChannelScratch;
    dynamic_array<OneShot> m_OneShots;
    bool m_DSPChainDirty;
    FMOD::DSPConnection* m_DspCon;
    SoundChannel m_Channel;
    FMOD::ChannelGroup* m_DryGroup;
    FMOD::ChannelGroup* m_WetGroup;
    bool m_PlayOnAwakePending;
    bool m_ScheduledStartSet;
    bool m_ScheduledEndSet;
    int32_t m_VelocityUpdateMode;
    uint64_t m_PauseDSPClock;
    uint32_t m_StartSamplePosition;
    bool m_Paused;
    bool m_EffectsInactive;
    AudioCustomFilter* m_PlayedFilter;
    FMOD::DSP* m_SpatializerDSP;
    AudioSpatializerData* m_SpatializerData;
    AmbisonicData* m_AmbisonicData;
    dynamic_array<SoundChannel> m_AttachedChannels;
    bool m_Legacy3DUpgrade;
};

template<typename TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    bool readVersion1 = false;
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        if (!transfer.IsCurrentVersion())
            m_Legacy3DUpgrade = true;
        readVersion1 = transfer.IsVersionAtMost(1);
    }
    if (readVersion1)
    {
        // The oldest form: a volume range and a rolloff factor make the custom rolloff curve.
        float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
        transfer.Transfer(m_audioClip, "m_audioClip");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(Loop, "Loop");
        BuildLegacyRolloffCurve(rolloffFactor, minVolume, maxVolume);
        rolloffMode = kRolloffCustom;
        MarkDSPChainDirty();
        return;
    }
    transfer.Transfer(OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(Loop, "Loop");
    transfer.Transfer(Mute, "Mute");
    transfer.Transfer(Spatialize, "Spatialize");
    transfer.Transfer(SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(Priority, "Priority");
    transfer.Transfer(DopplerLevel, "DopplerLevel");
    transfer.Transfer(MinDistance, "MinDistance");
    transfer.Transfer(MaxDistance, "MaxDistance");
    transfer.Transfer(Pan2D, "Pan2D");
    transfer.Transfer(rolloffMode, "rolloffMode");
    transfer.Transfer(BypassEffects, "BypassEffects");
    transfer.Transfer(BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        // Version 2 kept the distance curves over distance; they are over distance / MaxDistance now.
        if (transfer.IsVersion(2) && MaxDistance != 0.0f)
        {
            const float factor = 1.0f / MaxDistance;
            for (AnimationCurve* curve : {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve})
            {
                curve->ScaleTime(factor);
                curve->InvalidateCache();
            }
        }
    }
    MarkDSPChainDirty();
}
