// Mixing: 16, 64 and 255 voices of looping 44.1 kHz mono clips (16-bit, one tone each) mixed into
// 1024-frame float stereo blocks at 48 kHz, CPU time per block. The project's audio kit on its
// manual clock (linear interpolation, volume and pan per voice, the master group) against OpenAL
// Soft rendering the same sources through its loopback device (ALC_SOFT_loopback), each source set
// to OpenAL Soft's linear resampler. The "budget" counter is the block's share of its real-time
// length (21.3 ms).
// Run once: AudioMixBench
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioWaveReader.h"
#include "bench/BenchMain.h"

namespace
{
// Measures the cost of mixing many looping voices by rendering one 1024-frame block per iteration,
// first with the audio kit and then with OpenAL Soft. Both benchmarks generate their tones with
// ClipOf and play them at half gain, so the two mixers get the same input. Neither waits for a
// sound card: each render call moves its mixer on by a block. Creating voices stays outside the
// timed loop, and ReportBudget then turns the iterations into a share of real time.
constexpr int kOutputRate = 48000;
constexpr int kSourceRate = 44100;
constexpr unsigned int kBlock = 1024;
constexpr double kBlockSeconds = double(kBlock) / kOutputRate;

// One second of a tone per voice, 16-bit mono at 44.1 kHz.
std::vector<int16_t> ClipOf(int voice)
{
    // One second holds 44100 samples and the frequencies are whole numbers of hertz, so each clip
    // ends on a complete cycle and loops without a click. Voice 254 has the highest tone at 200 +
    // 37 * 254 = 9598 Hz, below half the source rate.
    std::vector<int16_t> clip(kSourceRate);
    const double frequency = 200.0 + 37.0 * voice;
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = int16_t(std::lround(3000.0 * std::sin(2.0 * M_PI * frequency * double(i) / kSourceRate)));
    return clip;
}

std::vector<uint8_t> WaveOf(const std::vector<int16_t>& clip)
{
    std::vector<uint8_t> out(kWaveHeadSize + clip.size() * 2);
    // The head takes the length in samples, whereas the buffer and the copy count bytes, two per
    // sample.
    WriteWaveHead(out.data(), 1, kSourceRate, FMOD_SOUND_FORMAT_PCM16, clip.size());
    std::memcpy(out.data() + kWaveHeadSize, clip.data(), clip.size() * 2);
    return out;
}

void ReportBudget(benchmark::State& state)
{
    // The rate flag divides the audio seconds rendered by the time spent, and the invert flag
    // turns that over. For example, 1000 blocks are 21.33 s of audio; if they take 2 s, the
    // counter shows 2 / 21.33, about 0.094. Call it after the loop, when the iteration count is
    // final.
    state.counters["budget"] =
        benchmark::Counter(double(state.iterations()) * kBlockSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void AudioMix_Vuzad(benchmark::State& state)
{
    const int voices = int(state.range(0));
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_MANUALCLOCK);
    // 256 channels leave room for the largest case of 255 voices.
    if (system->init(256, 0, nullptr) != FMOD_OK)
    {
        state.SkipWithError("the audio kit did not start");
        return;
    }
    for (int v = 0; v < voices; ++v)
    {
        // The wave bytes are freed at the end of each pass while the sound goes on playing, so
        // this depends on createSound keeping no pointer into them.
        const std::vector<uint8_t> wave = WaveOf(ClipOf(v));
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = unsigned(wave.size());
        FMOD::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(wave.data()), FMOD_OPENMEMORY | FMOD_2D | FMOD_LOOP_NORMAL, &info, &sound);
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        channel->setVolume(0.5f);
    }
    // Two floats per frame, for left and right.
    std::vector<float> block(kBlock * 2);
    for (auto _ : state)
    {
        VuzadAudioKitRenderBlocks(system, 1, block.data());
        benchmark::DoNotOptimize(block.data());
    }
    ReportBudget(state);
    system->release();
}

void AudioMix_OpenALLoopback(benchmark::State& state)
{
    const int voices = int(state.range(0));
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    // The list is made of key and value pairs and ends with a zero. The render format is fixed
    // here, and it has to agree with the float stereo buffer passed to the render call.
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, kOutputRate, ALC_MONO_SOURCES, 256, 0};
    ALCcontext* context = device != nullptr ? alcCreateContext(device, attributes) : nullptr;
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE)
    {
        state.SkipWithError("OpenAL Soft's loopback device did not open");
        return;
    }
    // Resampler indices are found by name at run time; if no name matches, index 0 stays in use.
    ALint linear = 0;
    const ALint resamplers = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
    for (ALint r = 0; r < resamplers; ++r)
        if (std::strcmp(alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, r), "Linear") == 0)
            linear = r;
    std::vector<ALuint> buffers(static_cast<size_t>(voices));
    std::vector<ALuint> sources(static_cast<size_t>(voices));
    alGenBuffers(voices, buffers.data());
    alGenSources(voices, sources.data());
    for (int v = 0; v < voices; ++v)
    {
        const std::vector<int16_t> clip = ClipOf(v);
        // alBufferData copies the samples, so the clip may go out of scope after this pass.
        alBufferData(buffers[size_t(v)], AL_FORMAT_MONO16, clip.data(), ALsizei(clip.size() * 2), kSourceRate);
        const ALuint source = sources[size_t(v)];
        alSourcei(source, AL_BUFFER, ALint(buffers[size_t(v)]));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        // A relative source at the origin sits on the listener, so distance doesn't change its
        // gain.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSourcef(source, AL_GAIN, 0.5f);
        alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, linear);
        alSourcePlay(source);
    }
    // OpenAL holds on to the first error until it is read, so one check covers the whole set-up
    // above.
    if (alGetError() != AL_NO_ERROR)
        state.SkipWithError("OpenAL Soft refused a source");
    std::vector<float> block(kBlock * 2);
    for (auto _ : state)
    {
        // The count is in frames: 1024 of them fill the 2048 floats.
        alcRenderSamplesSOFT(device, block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
    }
    ReportBudget(state);
    // Sources go before buffers, because OpenAL refuses to delete a buffer that a source still
    // uses. Likewise the context is made non-current before it is destroyed, and the device closes
    // last.
    alDeleteSources(voices, sources.data());
    alDeleteBuffers(voices, buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
}

BENCHMARK(AudioMix_Vuzad)->Arg(16)->Arg(64)->Arg(255);
BENCHMARK(AudioMix_OpenALLoopback)->Arg(16)->Arg(64)->Arg(255);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
