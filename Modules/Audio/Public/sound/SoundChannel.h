#pragma once
// Sound channels: one playback of a sound. A channel exists from the moment a sound is asked to
// play; its kit channel arrives once the sound has loaded and the kit accepted it. Until then the
// playback parameters wait in a buffer that is applied in a fixed order when the kit channel is
// attached. The instance destroys itself when its kit channel ends; SoundChannel is the weak
// handle that then reads empty. Main thread only.
#include <cstdint>
#include "Modules/Audio/Public/sound/SoundManager.h"

class SoundChannel
{
public:
    typedef WeakPtr<SoundChannelInstance>::SharedData Block;

    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    // A new instance (label "Audio") over a copy of the handle.
    static SoundChannel Create(const SoundHandle& sound, bool paused);
    // The instance; null for an empty handle or an ended playback.
    SoundChannelInstance* operator->() const;
    SoundChannelInstance* Get() const;
    bool IsValid() const { return Get() != nullptr; }
    void Release();

private:
    Block* m_Block = nullptr;
};

class SoundChannelInstance
{
public:
    // The parameters waiting for the kit channel, with their pending bits.
    struct ParameterBuffer
    {
        enum : uint16_t
        {
            kA_Position = 1 << 0,
            kA_Velocity = 1 << 1,
            kA_ConeOrientation = 1 << 2,
            kA_ConeInside = 1 << 3,
            kA_ConeOutside = 1 << 4,
            kA_ConeOutsideVolume = 1 << 5,
            kA_MinDistance = 1 << 6,
            kA_MaxDistance = 1 << 7,
            kA_Spread = 1 << 8,
            kA_Callback = 1 << 9,
            kA_ChannelGroup = 1 << 10,
            kA_DelayHi0 = 1 << 11, // + delay type
        };
        enum : uint16_t
        {
            kB_DelayLo0 = 1 << 0, // + delay type
            kB_PositionPCM = 1 << 4,
            kB_Priority = 1 << 5,
            kB_Reverb = 1 << 6,
            kB_Mute = 1 << 7,
            kB_Loop = 1 << 8,
            kB_Master = 1 << 9,
        };

        // Passes every pending value to the kit channel in the fixed order and clears its bits;
        // nothing unless the master bit is set.
        void Apply(FMOD::Channel* channel);

        FMOD_VECTOR position = {};
        FMOD_VECTOR velocity = {};
        FMOD_VECTOR coneOrientation = {};
        float insideConeAngle = 0.0f;
        float outsideConeAngle = 0.0f;
        float outsideVolume = 0.0f;
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
        float spread = 0.0f;
        FMOD_CHANNEL_CALLBACK callback = nullptr;
        FMOD::ChannelGroup* channelGroup = nullptr;
        uint32_t delayHi[FMOD_DELAYTYPE_MAX] = {};
        uint32_t delayLo[FMOD_DELAYTYPE_MAX] = {};
        uint32_t positionPCM = 0;
        int32_t priority = 0;
        FMOD_REVERB_CHANNELPROPERTIES reverb = {};
        bool mute = false;
        bool loop = false;
        uint16_t pendingA = 0;
        uint16_t pendingB = 0;
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT set3DMinMaxDistance(float minDist, float maxDist);
    FMOD_RESULT set3DSpread(float spread);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo) const;
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* reverbproperties);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties);
    FMOD_RESULT SetPositionPCM(unsigned int position);
    FMOD_RESULT SetLoop(bool loop);
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT isVirtual(bool* isVirtual);

    void SetFMODChannel(FMOD::Channel* channel);
    // The channel's own effect unit, made on first use from the manager's effect of that kind (a
    // registry mask: the spatializer, or an ambisonic decoder) with the owner's data as its
    // ambisonic data, and hung on the kit channel when one is attached; null when none can be made.
    FMOD::DSP* GetOrCreateSpatializerDSP(int effectKind, void* ownerData);
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void UpdateStereoPan();
    void Update3DPanLevel();
    void Update();
    // Without a kit channel the instance goes at once; else the kit's end callback destroys it
    // from inside the stop.
    void Stop();
    static FMOD_RESULT FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1, void* data2);

    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    const SoundHandle& GetSound() const { return m_Sound; }
    SoundChannel GetHandle() { return SoundChannel(this); }
    SoundChannel::Block* GetBlock() const { return m_Block; }
    const ParameterBuffer& GetBuffer() const { return m_Buffer; }

    ListNode<SoundChannelInstance> m_SoundNode;
    ListNode<SoundChannelInstance> m_PendingNode;
    ListNode<SoundChannelInstance> m_ManagerNode;

    // Written by the owner, then passed on by the matching update.
    float m_GainFactor1 = 1.0f;
    float m_GainFactor2 = 1.0f;
    float m_Volume = 1.0f;
    float m_OneShotScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    float m_Pan = 0.0f;
    float m_PanOffset = 0.0f;
    float m_SpatialLevel = 1.0f;
    float m_SpatialLevelOffset = 0.0f;
    float m_DistanceGain = 1.0f;
    bool m_Paused;
    bool m_Suspended = false;
    FMOD::DSP* m_SpatializerDSP = nullptr;
    float m_SpatializerGain = 1.0f;
    uint8_t m_Flags = 0;

private:
    // Stores a value's pending bits when no kit channel is attached, else clears them.
    bool Buffer(uint16_t bitsA, uint16_t bitsB);
    static void Destroy(SoundChannelInstance* instance);

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Sound;
    SoundChannel::Block* m_Block;
};

template<>
inline const char* SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}
