/*
 * Plays a sample provider through FMOD: Create takes a handle on the provider and registers the
 * new object, then Initialise builds a DSP unit and a channel that plays it. From then on the
 * mixer calls ReadCallback, which finds the object through the DSP's user data and pulls
 * interleaved samples from the provider. The registry set lets ReleaseAll drop the kit objects of
 * the live entries without freeing them, so Destroy must still be called for each one afterwards.
 */
#include "Modules/Audio/Public/provider/AudioSampleProviderChannel.h"
#include <algorithm>
#include <cstring>
#include <set>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
struct ChannelRegistry
{
    explicit ChannelRegistry(MemLabelId) {}
    std::set<AudioSampleProviderChannel*> channels;
};
RuntimeStatic<ChannelRegistry> s_Channels(kMemAudio, 16, "Audio", "SampleProviderChannels");

FMOD::System* SoundSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSoundSystem() : nullptr;
}
}

AudioSampleProviderChannel* AudioSampleProviderChannel::Create(uint32_t providerID)
{
    AudioSampleProviderChannel* channel = VZ_NEW(AudioSampleProviderChannel, kMemAudio)();
    AcquireSampleProvider(providerID, channel->m_SampleProvider);
    s_Channels->channels.insert(channel);
    // The object is in the registry before this call, so a failure inside it goes through the same
    // Destroy as a working channel, with whatever was built so far.
    if (!channel->Initialise())
    {
        Destroy(channel);
        return nullptr;
    }
    return channel;
}

void AudioSampleProviderChannel::Destroy(AudioSampleProviderChannel* channel)
{
    if (channel == nullptr)
        return;
    // The DSP has to go before the provider handle is reset, because ReadCallback runs on the
    // mixer thread and reads both the object and that handle.
    channel->ReleaseKitObjects();
    s_Channels->channels.erase(channel);
    channel->m_SampleProvider.Reset();
    channel->m_Channel.Release();
    VZ_DELETE(channel, kMemAudio);
}

void AudioSampleProviderChannel::ReleaseAll()
{
    for (AudioSampleProviderChannel* channel : s_Channels->channels)
        channel->ReleaseKitObjects();
}

size_t AudioSampleProviderChannel::GetLiveCount()
{
    return s_Channels->channels.size();
}

bool AudioSampleProviderChannel::Initialise()
{
    AudioSampleProvider* provider = m_SampleProvider.Get();
    FMOD::System* system = SoundSystem();
    if (provider == nullptr || system == nullptr)
        return false;
    // Without silence fill an empty provider would write nothing and leave the mixer's buffer as
    // it was.
    provider->SetSilenceFill(true);

    FMOD_DSP_DESCRIPTION dspDesc;
    std::memset(&dspDesc, 0, sizeof(dspDesc));
    std::strcpy(dspDesc.name, "AudioSampleProviderChannel");
    dspDesc.channels = provider->GetChannelCount();
    dspDesc.read = &ReadCallback;
    dspDesc.userdata = this;
    FMOD::DSP* customDsp = nullptr;
    VZ_AUDIO_CHECK(system->createDSP(&dspDesc, &customDsp));
    if (customDsp == nullptr)
        return false;
    m_Dsp = customDsp;

    FMOD::Channel* customChannel = nullptr;
    // Started paused, so the mode and frequency are in place before UpdatePauseState lets it run.
    VZ_AUDIO_CHECK(system->playDSP(FMOD_CHANNEL_FREE, customDsp, true, &customChannel));
    if (customChannel == nullptr)
    {
        VZ_AUDIO_CHECK(m_Dsp->release());
        m_Dsp = nullptr;
        return false;
    }
    const FMOD_MODE mode = FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE;
    VZ_AUDIO_CHECK(customChannel->setMode(mode));
    VZ_AUDIO_CHECK(customChannel->setFrequency(m_SampleProvider->GetSampleRate()));

    m_Channel = SoundChannel::Create(SoundHandle(), true);
    SoundChannelInstance* instance = m_Channel.Get();
    instance->SetFMODChannel(customChannel);
    instance->m_Paused = false;
    instance->UpdatePauseState();
    return true;
}

void AudioSampleProviderChannel::ReleaseKitObjects()
{
    if (SoundChannelInstance* instance = m_Channel.Get())
    {
        instance->Stop();
        m_Channel.Release();
    }
    // Nulling the pointer makes a second call do nothing, as when Destroy follows ReleaseAll.
    if (m_Dsp != nullptr)
    {
        VZ_AUDIO_CHECK(m_Dsp->release());
        m_Dsp = nullptr;
    }
}

void AudioSampleProviderChannel::SetVolume(float volume)
{
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (SoundChannelInstance* instance = m_Channel.Get())
    {
        instance->m_Volume = volume;
        instance->UpdateVolume();
    }
}

FMOD_RESULT AudioSampleProviderChannel::ReadCallback(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int)
{
    FMOD::DSP* dsp = state->instance;
    AudioSampleProviderChannel* channel = nullptr;
    VZ_AUDIO_CHECK(dsp->getUserData((void**)&channel));
    if (channel == nullptr || !channel->m_SampleProvider)
        return FMOD_ERR_NO_OBJECT;
    AudioSampleProvider& provider = *channel->m_SampleProvider.Get();
    // The provider counts single samples, not frames: 1024 frames in stereo ask for 2048 floats.
    provider.ConsumeSampleFrames(out, size_t(length) * provider.GetChannelCount());
    return FMOD_OK;
}
