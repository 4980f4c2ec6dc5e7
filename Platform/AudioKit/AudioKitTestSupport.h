/*
 * Makes sample data from formulas, packs it as WAV or Ogg Vorbis bytes in memory, and runs a
 * system that mixes only when asked. Tone's interleaved floats go through WaveBytes or OggBytes
 * into SoundOf, Play starts the sound, and Render returns the mix as stereo floats. Goertzel and
 * Rms then measure one channel of it through their stride. ManualSystem picks its output before
 * init and keeps the init result, which a test has to check before using the master group.
 */
#pragma once
// Fixtures of the audio kit's tests: tones, WAV and Ogg Vorbis bytes, a system on the manual clock
// and the measures the tests compare (Goertzel power, RMS).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vorbis/vorbisenc.h>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioWaveReader.h"

namespace audiotest
{
// ManualSystem does not set this rate but relies on the kit's default being the same; a tone made
// at it plays one stored frame per mixed frame.
constexpr int kRate = 48000;
// Render sizes its buffer from this number without asking the system, so it must equal the kit's
// block length.
constexpr unsigned int kBlock = 1024;

// frames of a sine at the frequency, channels interleaved (every channel the same).
inline std::vector<float> Tone(double frequency, int rate, size_t frames, int channels = 1, float amplitude = 0.5f)
{
    std::vector<float> samples(frames * size_t(channels));
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[f * size_t(channels) + size_t(c)] = float(amplitude * std::sin(2.0 * M_PI * frequency * double(f) / rate));
    return samples;
}

// WAV bytes of the samples: 16-bit PCM (rounded) or 32-bit float.
inline std::vector<uint8_t> WaveBytes(const std::vector<float>& samples, int channels, int rate, bool floatSamples)
{
    // The head takes a length in frames while the data is sized in samples: 10 stereo float frames
    // are 20 samples and 80 bytes.
    const size_t bytesPerSample = floatSamples ? 4 : 2;
    std::vector<uint8_t> out(kWaveHeadSize + samples.size() * bytesPerSample);
    WriteWaveHead(out.data(), channels, rate, floatSamples ? FMOD_SOUND_FORMAT_PCMFLOAT : FMOD_SOUND_FORMAT_PCM16, samples.size() / size_t(channels));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (floatSamples)
            std::memcpy(out.data() + 44 + 4 * i, &samples[i], 4);
        else
        {
            // Samples must lie within -1 to 1 to fit. 0.5 gives 16383.5, rounded to 16384, which a
            // reader dividing by 32768 turns back into exactly 0.5; 1.0 comes back as 32767/32768.
            const int16_t value = int16_t(std::lround(double(samples[i]) * 32767.0));
            out[44 + 2 * i] = uint8_t(value);
            out[44 + 2 * i + 1] = uint8_t(uint16_t(value) >> 8);
        }
    }
    return out;
}

// Ogg Vorbis bytes of the samples (libvorbisenc at the quality, -0.1 to 1; its users link it).
inline std::vector<uint8_t> OggBytes(const std::vector<float>& samples, int channels, int rate, float quality = 0.6f)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, quality);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number, so this field does not vary the bytes between runs.
    ogg_stream_init(&stream, 1);
    std::vector<uint8_t> out;
    ogg_page page;
    // With all set, partly filled pages are written too; otherwise only those libogg considers
    // full. The page points into the stream's memory, so it is copied before the next libogg call.
    auto flush = [&](bool all) {
        while (all ? ogg_stream_flush(&stream, &page) != 0 : ogg_stream_pageout(&stream, &page) != 0)
        {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    ogg_packet header;
    ogg_packet headerComment;
    ogg_packet headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Vorbis audio has to begin on a new page after the three headers, hence the forced flush.
    flush(true);
    const size_t frames = samples.size() / size_t(channels);
    // Chunks of 4096 frames, then an empty one that ends the stream.
    for (size_t at = 0;; at += 4096)
    {
        // 12000 frames go in as 4096, 4096, 3808 and then 0. Empty input reaches the 0 at once and
        // still yields a properly ended stream.
        const size_t count = at < frames ? std::min<size_t>(4096, frames - at) : 0;
        if (count > 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            for (size_t f = 0; f < count; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = samples[(at + f) * size_t(channels) + size_t(c)];
        }
        // Called for the empty chunk too: a count of 0 is how libvorbis learns that the stream
        // ends.
        vorbis_analysis_wrote(&dsp, int(count));
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // No packet is taken here, because the bitrate manager hands them out in the loop
            // below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                flush(false);
            }
        }
        if (count == 0)
            break;
    }
    flush(true);
    // The info goes last, since the encoder state still refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// The power of the frequency in the samples (Goertzel), normalised by the count.
inline double Goertzel(const float* samples, size_t count, size_t stride, double frequency, int rate)
{
    const double w = 2.0 * M_PI * frequency / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double s = double(samples[i * stride]) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Over whole periods a sine of amplitude A ends up as (A/2)² after the division: 0.5 gives
    // 0.0625. Other lengths leak power into neighbouring frequencies.
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return count > 0 ? power / (double(count) * double(count)) : 0.0;
}

inline double Rms(const float* samples, size_t count, size_t stride)
{
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += double(samples[i * stride]) * double(samples[i * stride]);
    return count > 0 ? std::sqrt(sum / double(count)) : 0.0;
}

// A system on the manual clock (stereo, 48 kHz, 1024-frame blocks), released at the end.
struct ManualSystem
{
    explicit ManualSystem(FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_MANUALCLOCK, const char* file = nullptr)
    {
        FMOD_System_Create(&system);
        // The output and its file have to be chosen before init; an initialised system refuses
        // another output.
        system->setOutput(output);
        if (file != nullptr)
            VuzadAudioKitSetOutputFile(system, file);
        initResult = system->init(64, 0, nullptr);
        if (initResult == FMOD_OK)
            system->getMasterChannelGroup(&master);
    }
    ~ManualSystem() { system->release(); }
    ManualSystem(const ManualSystem&) = delete;
    ManualSystem& operator=(const ManualSystem&) = delete;

    // blocks blocks of the mix, stereo interleaved.
    std::vector<float> Render(unsigned int blocks)
    {
        std::vector<float> out(size_t(blocks) * kBlock * 2);
        VuzadAudioKitRenderBlocks(system, blocks, out.data());
        return out;
    }
    // A sound of WAV or Ogg bytes in memory.
    FMOD::Sound* SoundOf(const std::vector<uint8_t>& bytes, FMOD_MODE mode = FMOD_2D | FMOD_LOOP_OFF, FMOD_RESULT* result = nullptr)
    {
        // Callers pass temporary vectors, so the sound must not need these bytes after the calling
        // expression ends.
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = unsigned(bytes.size());
        FMOD::Sound* sound = nullptr;
        const FMOD_RESULT r = system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | FMOD_OPENMEMORY, &info, &sound);
        if (result != nullptr)
            *result = r;
        return sound;
    }
    // Start paused to set frequency, group, delay or pan before the first frame is mixed.
    FMOD::Channel* Play(FMOD::Sound* sound, bool paused = false)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, paused, &channel);
        return channel;
    }
    uint64_t Clock()
    {
        unsigned int hi = 0;
        unsigned int lo = 0;
        system->getDSPClock(&hi, &lo);
        // Widened before the shift, as shifting a 32-bit value by 32 is undefined.
        return uint64_t(hi) << 32 | lo;
    }

    FMOD::System* system = nullptr;
    FMOD::ChannelGroup* master = nullptr;
    FMOD_RESULT initResult = FMOD_OK;
};
}
