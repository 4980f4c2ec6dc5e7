// A 10 s stereo 44.1 kHz Ogg Vorbis clip (two tones and a little noise, libvorbisenc at quality
// 0.6) made into a sound by the audio kit from memory, decoded whole to float samples, against
// libvorbisfile reading the same bytes from memory into one interleaved float buffer with the same
// clamp to -1..1. Both sides open the stream, decode every packet and hold every sample at the end.
#include <vorbis/vorbisfile.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTestSupport.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kClipRate = 44100;
constexpr int kClipChannels = 2;
// 441,000 frames, so 882,000 floats once both channels are interleaved.
constexpr size_t kClipFrames = size_t(kClipRate) * 10;

// The clip is built by the first caller and kept for the life of the process, so both benchmarks
// decode the same bytes. Each calls this before its timed loop, which keeps the synthesis and the
// encoding out of the measurement.
const std::vector<uint8_t>& Clip()
{
    static const std::vector<uint8_t> clip = [] {
        std::vector<float> samples(kClipFrames * kClipChannels);
        uint32_t seed = 2024u;
        for (size_t f = 0; f < kClipFrames; ++f)
            for (int c = 0; c < kClipChannels; ++c)
            {
                // Unsigned arithmetic wraps modulo 2^32, and the fixed seed repeats the same noise
                // in every run. The step is taken per sample, so the two channels get different
                // noise.
                seed = seed * 1664525u + 1013904223u;
                const double t = double(f) / kClipRate;
                // The upper 24 bits give a value in [0, 1), which becomes noise in [-0.025,
                // 0.025).
                const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.05;
                // Channel 0 carries 220 Hz and channel 1 330 Hz, with 1375 Hz in both. The peak
                // stays within 0.4 + 0.2 + 0.025 = 0.625, clear of the clamp before encoding.
                samples[f * kClipChannels + size_t(c)] =
                    float(0.4 * std::sin(2.0 * M_PI * (220.0 + 110.0 * c) * t) + 0.2 * std::sin(2.0 * M_PI * 1375.0 * t) + noise);
            }
        return audiotest::OggBytes(samples, kClipChannels, kClipRate);
    }();
    return clip;
}

void VorbisClip_AudioKit(benchmark::State& state)
{
    const std::vector<uint8_t>& clip = Clip();
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_MANUALCLOCK);
    if (system->init(32, 0, nullptr) != FMOD_OK)
    {
        state.SkipWithError("the audio kit did not start");
        return;
    }
    unsigned int length = 0;
    for (auto _ : state)
    {
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        // With FMOD_OPENMEMORY the first argument of createSound is the data itself, not a path,
        // so the byte count has to come from here.
        info.length = unsigned(clip.size());
        FMOD::Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(clip.data()), FMOD_OPENMEMORY | FMOD_2D | FMOD_LOOP_OFF, &info, &sound) != FMOD_OK)
        {
            state.SkipWithError("the clip did not open");
            break;
        }
        sound->getLength(&length, FMOD_TIMEUNIT_PCM);
        benchmark::DoNotOptimize(length);
        sound->release();
    }
    system->release();
    state.counters["frames"] = double(length);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VorbisClip_AudioKit)->Unit(benchmark::kMillisecond);

// A read cursor over bytes it does not own. The callbacks keep at within 0..size, and ReadMemory's
// unsigned subtraction relies on that.
struct MemoryFile
{
    const uint8_t* data;
    size_t size;
    size_t at;
};

size_t ReadMemory(void* buffer, size_t size, size_t count, void* source)
{
    MemoryFile& file = *static_cast<MemoryFile*>(source);
    // At the end of the data this is 0, which libvorbisfile takes as end of file.
    const size_t taken = std::min(size * count, file.size - file.at);
    std::memcpy(buffer, file.data + file.at, taken);
    file.at += taken;
    return size > 0 ? taken / size : 0;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    MemoryFile& file = *static_cast<MemoryFile*>(source);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(file.at) : ogg_int64_t(file.size);
    // The target is checked before at changes, so a refused seek leaves the position alone. An
    // offset equal to size is allowed, because libvorbisfile seeks to the end to learn the
    // stream's length.
    if (base + offset < 0 || base + offset > ogg_int64_t(file.size))
        return -1;
    file.at = size_t(base + offset);
    return 0;
}

long TellMemory(void* source)
{
    return long(static_cast<MemoryFile*>(source)->at);
}

void VorbisClip_Libvorbisfile(benchmark::State& state)
{
    const std::vector<uint8_t>& clip = Clip();
    size_t frames = 0;
    for (auto _ : state)
    {
        MemoryFile file{clip.data(), clip.size(), 0};
        OggVorbis_File vorbis;
        // The null close callback means ov_clear leaves the memory to its owner. The seek and tell
        // callbacks make the stream seekable, which ov_pcm_total needs.
        if (ov_open_callbacks(&file, &vorbis, nullptr, 0, ov_callbacks{ReadMemory, SeekMemory, nullptr, TellMemory}) != 0)
        {
            state.SkipWithError("the clip did not open");
            break;
        }
        const int channels = ov_info(&vorbis, -1)->channels;
        const ogg_int64_t total = ov_pcm_total(&vorbis, -1);
        float* samples = static_cast<float*>(std::malloc(size_t(total) * size_t(channels) * sizeof(float)));
        frames = 0;
        for (;;)
        {
            float** pcm = nullptr;
            int section = 0;
            const long count = ov_read_float(&vorbis, &pcm, 4096, &section);
            // Zero is the end and a negative count an error; both end the loop. The second test
            // keeps a block from running past the buffer, which was sized from total.
            if (count <= 0 || frames + size_t(count) > size_t(total))
                break;
            float* out = samples + frames * size_t(channels);
            for (long f = 0; f < count; ++f)
                for (int c = 0; c < channels; ++c)
                    out[size_t(f) * size_t(channels) + size_t(c)] = std::min(1.0f, std::max(-1.0f, pcm[c][f]));
            frames += size_t(count);
        }
        ov_clear(&vorbis);
        benchmark::DoNotOptimize(samples);
        std::free(samples);
    }
    state.counters["frames"] = double(frames);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VorbisClip_Libvorbisfile)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
