#include "Modules/Audio/Public/sound/SoundChannel.h"
#include <algorithm>
#include <new>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Runtime/Allocator/MemoryManager.h"

typedef SoundChannelInstance::ParameterBuffer Buffer;

// Passes a value to the attached kit channel through the call check, answering its result.
#define VZ_CHANNEL_CALL(call)                                                                                                                        \
    do                                                                                                                                               \
    {                                                                                                                                                \
        const FMOD_RESULT result = (call);                                                                                                           \
        CheckAudioKitResult(result, VZ_REPORT_UNIT, __LINE__, #call);                                                                                \
        return result;                                                                                                                               \
    } while (0)

// ---- Handles ------------------------------------------------------------------------------

SoundChannel::SoundChannel(SoundChannelInstance* instance)
    : m_Block(instance != nullptr ? instance->GetBlock() : nullptr)
{
    if (m_Block != nullptr)
        m_Block->AddRef();
}

SoundChannel::SoundChannel(const SoundChannel& other)
    : m_Block(other.m_Block)
{
    if (m_Block != nullptr)
        m_Block->AddRef();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    if (other.m_Block != nullptr)
        other.m_Block->AddRef();
    if (m_Block != nullptr)
        m_Block->Release();
    m_Block = other.m_Block;
    return *this;
}

SoundChannel::~SoundChannel()
{
    Release();
}

void SoundChannel::Release()
{
    if (m_Block != nullptr)
        std::exchange(m_Block, nullptr)->Release();
}

SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    VZ_SOUND_MAIN_THREAD();
    return SoundChannel(VZ_NEW(SoundChannelInstance, kMemAudio)(sound, paused));
}

SoundChannelInstance* SoundChannel::Get() const
{
    return m_Block != nullptr ? static_cast<SoundChannelInstance*>(m_Block->GetObject()) : nullptr;
}

SoundChannelInstance* SoundChannel::operator->() const
{
    VZ_SOUND_MAIN_THREAD();
    return Get();
}

// ---- The buffer ---------------------------------------------------------------------------

void Buffer::Apply(FMOD::Channel* channel)
{
    if ((pendingB & kB_Master) == 0)
        return;
    pendingB &= uint16_t(~kB_Master);
    if (pendingB & kB_Mute)
    {
        VZ_AUDIO_CHECK(channel->setMute(mute));
        pendingB &= uint16_t(~kB_Mute);
    }
    if (pendingA & kA_Callback)
    {
        VZ_AUDIO_CHECK(channel->setCallback(callback));
        pendingA &= uint16_t(~kA_Callback);
    }
    if (pendingB & kB_Loop)
    {
        channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
        pendingB &= uint16_t(~kB_Loop);
    }
    if (pendingB & kB_PositionPCM)
    {
        const unsigned int position_pcm = positionPCM;
        VZ_AUDIO_CHECK(channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM));
        pendingB &= uint16_t(~kB_PositionPCM);
    }
    if (pendingA & kA_ChannelGroup)
    {
        FMOD::ChannelGroup* group = channelGroup;
        VZ_AUDIO_CHECK(channel->setChannelGroup(group));
        pendingA &= uint16_t(~kA_ChannelGroup);
    }
    if (pendingB & kB_Priority)
    {
        VZ_AUDIO_CHECK(channel->setPriority(priority));
        pendingB &= uint16_t(~kB_Priority);
    }
    if (pendingB & kB_Reverb)
    {
        FMOD_REVERB_CHANNELPROPERTIES reverbproperties = reverb;
        VZ_AUDIO_CHECK(channel->setReverbProperties(&reverbproperties));
        pendingB &= uint16_t(~kB_Reverb);
    }
    // The three clock delays in type order, each with its own call text.
    static const char* const kDelayCalls[FMOD_DELAYTYPE_MAX] = {
        nullptr,
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])",
    };
    for (int type = FMOD_DELAYTYPE_DSPCLOCK_START; type < FMOD_DELAYTYPE_MAX; ++type)
    {
        if ((pendingA & (kA_DelayHi0 << type)) == 0)
            continue;
        CheckAudioKitResult(channel->setDelay(FMOD_DELAYTYPE(type), delayHi[type], delayLo[type]), VZ_REPORT_UNIT, __LINE__, kDelayCalls[type]);
        pendingA &= uint16_t(~(kA_DelayHi0 << type));
        pendingB &= uint16_t(~(kB_DelayLo0 << type));
    }
    if (pendingA & kA_Position)
    {
        const FMOD_VECTOR pos = position;
        const FMOD_VECTOR vel = velocity;
        VZ_AUDIO_CHECK(channel->set3DAttributes(&pos, &vel));
        pendingA &= uint16_t(~(kA_Position | kA_Velocity));
    }
    if (pendingA & kA_ConeOrientation)
    {
        FMOD_VECTOR orientation = coneOrientation;
        VZ_AUDIO_CHECK(channel->set3DConeOrientation(&orientation));
        pendingA &= uint16_t(~kA_ConeOrientation);
    }
    if (pendingA & kA_ConeInside)
    {
        const float insideconeangle = insideConeAngle;
        const float outsideconeangle = outsideConeAngle;
        const float outsidevolume = outsideVolume;
        VZ_AUDIO_CHECK(channel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume));
        pendingA &= uint16_t(~(kA_ConeInside | kA_ConeOutside | kA_ConeOutsideVolume));
    }
    if (pendingA & kA_MinDistance)
    {
        const float minDist = minDistance;
        const float maxDist = maxDistance;
        VZ_AUDIO_CHECK(channel->set3DMinMaxDistance(minDist, maxDist));
        pendingA &= uint16_t(~(kA_MinDistance | kA_MaxDistance));
    }
    if (pendingA & kA_Spread)
    {
        VZ_AUDIO_CHECK(channel->set3DSpread(spread));
        pendingA &= uint16_t(~kA_Spread);
    }
}

// ---- Instances ----------------------------------------------------------------------------

SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_SoundNode(this)
    , m_PendingNode(this)
    , m_ManagerNode(this)
    , m_Paused(paused)
    , m_UserData(SoundUserDataGeneric::For(this))
    , m_Sound(sound)
{
    void* memory = AllocateWithLabel(sizeof(SoundChannel::Block), 8, kMemAudio, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    m_Block = new (memory) SoundChannel::Block(kMemAudio);
    m_Block->SetObject(this);
    if (SoundManager* manager = GetSoundManager())
        manager->GetChannels().push_back(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    VZ_SOUND_MAIN_THREAD();
    if (m_SpatializerDSP != nullptr)
        m_SpatializerDSP->release();
    m_SpatializerDSP = nullptr;
    m_SoundNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    if (SoundHandle::Instance* sound = m_Sound.GetInstance())
        if ((sound->m_Mode & FMOD_CREATESTREAM) != 0 && sound->m_Resource.m_Size != 0)
            if (SampleClip* clip = sound->GetClip())
                clip->ReleaseSoundIfSame(m_Sound);
    m_Block->SetObject(nullptr);
    std::exchange(m_Block, nullptr)->Release();
    m_Sound.Release();
}

void SoundChannelInstance::Destroy(SoundChannelInstance* instance)
{
    VZ_DELETE(instance, kMemAudio);
}

bool SoundChannelInstance::Buffer(uint16_t bitsA, uint16_t bitsB)
{
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.pendingA |= bitsA;
        m_Buffer.pendingB |= uint16_t(bitsB | Buffer::kB_Master);
        return true;
    }
    m_Buffer.pendingA &= uint16_t(~bitsA);
    m_Buffer.pendingB &= uint16_t(~bitsB);
    return false;
}

FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    VZ_SOUND_MAIN_THREAD();
    uint16_t bits = 0;
    if (pos != nullptr)
    {
        m_Buffer.position = *pos;
        bits |= Buffer::kA_Position;
    }
    if (vel != nullptr)
    {
        m_Buffer.velocity = *vel;
        bits |= Buffer::kA_Velocity;
    }
    if (Buffer(bits, 0))
        return FMOD_OK;
    VZ_CHANNEL_CALL(m_FMODChannel->set3DAttributes(pos, vel));
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDist, float maxDist)
{
    VZ_SOUND_MAIN_THREAD();
    m_Buffer.minDistance = minDist;
    m_Buffer.maxDistance = maxDist;
    if (Buffer(Buffer::kA_MinDistance | Buffer::kA_MaxDistance, 0))
        return FMOD_OK;
    minDist = std::max(minDist, 0.0f);
    maxDist = std::max(maxDist, minDist);
    VZ_CHANNEL_CALL(m_FMODChannel->set3DMinMaxDistance(minDist, maxDist));
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float spread)
{
    VZ_SOUND_MAIN_THREAD();
    m_Buffer.spread = spread;
    if (Buffer(Buffer::kA_Spread, 0))
        return FMOD_OK;
    spread = std::clamp(spread, 0.0f, 360.0f);
    VZ_CHANNEL_CALL(m_FMODChannel->set3DSpread(spread));
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    VZ_SOUND_MAIN_THREAD();
    m_Buffer.channelGroup = group;
    if (Buffer(Buffer::kA_ChannelGroup, 0))
        return FMOD_OK;
    VZ_CHANNEL_CALL(m_FMODChannel->setChannelGroup(group));
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    VZ_SOUND_MAIN_THREAD();
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    m_Buffer.delayHi[delaytype] = delayhi;
    m_Buffer.delayLo[delaytype] = delaylo;
    if (Buffer(uint16_t(Buffer::kA_DelayHi0 << delaytype), uint16_t(Buffer::kB_DelayLo0 << delaytype)))
        return FMOD_OK;
    VZ_CHANNEL_CALL(m_FMODChannel->setDelay(delaytype, delayhi, delaylo));
}

FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo) const
{
    VZ_SOUND_MAIN_THREAD();
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    if (delayhi != nullptr)
        *delayhi = m_Buffer.delayHi[delaytype];
    if (delaylo != nullptr)
        *delaylo = m_Buffer.delayLo[delaytype];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    VZ_SOUND_MAIN_THREAD();
    m_Buffer.mute = mute;
    if (Buffer(0, Buffer::kB_Mute))
        return FMOD_OK;
    VZ_CHANNEL_CALL(m_FMODChannel->setMute(mute));
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    VZ_SOUND_MAIN_THREAD();
    m_Buffer.priority = priority;
    if (Buffer(0, Buffer::kB_Priority))
        return FMOD_OK;
    VZ_CHANNEL_CALL(m_FMODChannel->setPriority(priority));
}

FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    VZ_SOUND_MAIN_THREAD();
    if (reverbproperties != nullptr)
        m_Buffer.reverb = *reverbproperties;
    if (Buffer(0, Buffer::kB_Reverb))
        return FMOD_OK;
    VZ_CHANNEL_CALL(m_FMODChannel->setReverbProperties(reverbproperties));
}

FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    VZ_SOUND_MAIN_THREAD();
    if (reverbproperties != nullptr)
        *reverbproperties = m_Buffer.reverb;
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    VZ_CHANNEL_CALL(m_FMODChannel->getReverbProperties(reverbproperties));
}

FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int position)
{
    VZ_SOUND_MAIN_THREAD();
    m_Buffer.positionPCM = position;
    if (Buffer(0, Buffer::kB_PositionPCM))
        return FMOD_OK;
    const FMOD_RESULT result = m_FMODChannel->setPosition(position, FMOD_TIMEUNIT_PCM);
    if (result == FMOD_ERR_NOTREADY)
        m_Buffer.pendingB |= uint16_t(Buffer::kB_PositionPCM | Buffer::kB_Master);
    else
        VZ_AUDIO_CHECK(result);
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    VZ_SOUND_MAIN_THREAD();
    m_Buffer.loop = loop;
    if (Buffer(0, Buffer::kB_Loop))
        return FMOD_OK;
    VZ_CHANNEL_CALL(m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF));
}

FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    VZ_SOUND_MAIN_THREAD();
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return FMOD_OK;
    }
    VZ_CHANNEL_CALL(m_FMODChannel->isPlaying(playing));
}

FMOD_RESULT SoundChannelInstance::isVirtual(bool* isVirtual)
{
    VZ_SOUND_MAIN_THREAD();
    if (m_FMODChannel == nullptr)
    {
        *isVirtual = true;
        return FMOD_OK;
    }
    VZ_CHANNEL_CALL(m_FMODChannel->isVirtual(isVirtual));
}

void SoundChannelInstance::SetFMODChannel(FMOD::Channel* fmodchannel)
{
    VZ_SOUND_MAIN_THREAD();
    m_FMODChannel = fmodchannel;
    if (fmodchannel == nullptr)
        return;
    if (m_SpatializerDSP != nullptr)
        fmodchannel->addDSP(m_SpatializerDSP, NULL);
    VZ_AUDIO_CHECK(fmodchannel->setUserData(&m_UserData));
    VZ_AUDIO_CHECK(fmodchannel->setCallback(FMODChannelCallback));
    VZ_AUDIO_CHECK(fmodchannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

FMOD::DSP* SoundChannelInstance::GetOrCreateSpatializerDSP(int effectKind, void* ownerData)
{
    VZ_SOUND_MAIN_THREAD();
    AudioManager* manager = GetAudioManagerPtr();
    if (m_SpatializerDSP == nullptr && manager != nullptr)
    {
        AudioEffectInternal* effect =
            effectKind == kAudioEffectSpatializer ? FindSpatializer(*manager) : FindAmbisonicDecoder(*manager, uint64_t(effectKind));
        if (effect != nullptr)
            m_SpatializerDSP = effect->CreateDSP(manager->GetSoundSystem(), nullptr, nullptr, ownerData);
    }
    if (m_SpatializerDSP != nullptr && m_FMODChannel != nullptr)
        m_FMODChannel->addDSP(m_SpatializerDSP, NULL);
    return m_SpatializerDSP;
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    VZ_SOUND_MAIN_THREAD();
    if (m_FMODChannel == nullptr)
        return;
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    UpdateStereoPan();
    Update3DPanLevel();
}

void SoundChannelInstance::UpdateVolume()
{
    if (m_FMODChannel == nullptr)
        return;
    float mixVolume = m_DistanceGain * m_Volume * m_GainFactor1 * m_GainFactor2;
    if ((m_Flags & 1u) != 0)
        mixVolume *= m_OneShotScale;
    VZ_AUDIO_CHECK(m_FMODChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    if (m_FMODChannel == nullptr)
        return;
    VZ_AUDIO_CHECK(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    if (m_FMODChannel == nullptr)
        return;
    const bool paused = m_Paused || m_Suspended;
    VZ_AUDIO_CHECK(m_FMODChannel->setPaused(paused));
}

void SoundChannelInstance::UpdateStereoPan()
{
    if (m_FMODChannel == nullptr)
        return;
    const float pan = std::clamp(m_Pan + m_PanOffset, -1.0f, 1.0f);
    VZ_AUDIO_CHECK(m_FMODChannel->setPan(pan));
}

void SoundChannelInstance::Update3DPanLevel()
{
    if (m_FMODChannel == nullptr)
        return;
    FMOD_MODE mode = 0;
    if (m_FMODChannel->getMode(&mode) != FMOD_OK || (mode & FMOD_2D) != 0)
        return;
    const float spatialLevel = std::clamp(m_SpatialLevel + m_SpatialLevelOffset, 0.0f, 1.0f);
    VZ_AUDIO_CHECK(m_FMODChannel->set3DPanLevel(spatialLevel));
}

void SoundChannelInstance::Update()
{
    if (m_FMODChannel != nullptr && (m_Buffer.pendingB & Buffer::kB_PositionPCM) != 0 &&
        m_FMODChannel->setPosition(m_Buffer.positionPCM, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Buffer.pendingB &= uint16_t(~Buffer::kB_PositionPCM);
}

void SoundChannelInstance::Stop()
{
    VZ_SOUND_MAIN_THREAD();
    if (m_SpatializerDSP != nullptr)
    {
        m_SpatializerDSP->release();
        m_SpatializerDSP = nullptr;
    }
    if (m_FMODChannel == nullptr)
    {
        Destroy(this);
        return;
    }
    // A kit channel that has already gone (its group released under it) answers the stop with an
    // error and never calls back: the instance goes here instead, so that no stop loops on it.
    SoundChannel self(this);
    VZ_AUDIO_CHECK(m_FMODChannel->stop());
    if (self.Get() == this)
        Destroy(this);
}

FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    FMOD::Channel* fmodchannel = reinterpret_cast<FMOD::Channel*>(channel);
    void* userData = nullptr;
    if (!VZ_AUDIO_CHECK(fmodchannel->getUserData((void**)&userData)) || userData == nullptr)
        return FMOD_OK;
    const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
    if (record->tag != SoundUserDataGeneric::Tag<SoundChannelInstance>() || type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    if (record->owner == nullptr)
        return FMOD_OK;
    VZ_AUDIO_CHECK(fmodchannel->setUserData(NULL));
    Destroy(static_cast<SoundChannelInstance*>(record->owner));
    return FMOD_OK;
}
