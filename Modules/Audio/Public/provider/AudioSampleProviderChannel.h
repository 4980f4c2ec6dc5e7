#pragma once
// A sample provider played straight into the kit: a custom DSP unit whose read callback pulls the
// provider's frames, played on a free kit channel that a SoundChannel wraps, so volume and pause
// follow the usual channel rules. Main thread, except the read callback (the kit's mixer thread).
#include <cstdint>
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"

namespace FMOD
{
class DSP;
}

class AudioSampleProviderChannel
{
public:
    // A playing channel of the provider with that ID, or null (unknown provider, the kit refused).
    static AudioSampleProviderChannel* Create(uint32_t providerID);
    // Releases the kit objects, leaves the registry and frees the channel.
    static void Destroy(AudioSampleProviderChannel* channel);
    // The kit objects of every live channel (the sound system's shutdown); the channels stay.
    static void ReleaseAll();
    static size_t GetLiveCount();

    // Clamped to [0, 1].
    void SetVolume(float volume);
    const SoundChannel& GetChannel() const { return m_Channel; }
    FMOD::DSP* GetDSP() const { return m_Dsp; }
    AudioSampleProvider* GetProvider() const { return m_SampleProvider.Get(); }

    // Made and freed only through Create and Destroy.
    AudioSampleProviderChannel() = default;
    ~AudioSampleProviderChannel() = default;
    AudioSampleProviderChannel(const AudioSampleProviderChannel&) = delete;
    AudioSampleProviderChannel& operator=(const AudioSampleProviderChannel&) = delete;

private:
    bool Initialise();
    void ReleaseKitObjects();
    static FMOD_RESULT ReadCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);

    FMOD::DSP* m_Dsp = nullptr;
    SoundChannel m_Channel;
    AudioSampleProviderHandle m_SampleProvider;
};
