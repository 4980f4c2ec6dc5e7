// Fuzz target of the WAV reader: any bytes either give the format or cut-short code with nothing
// decoded, or 1 to 8 channels at a rate the kit takes, whole frames that fit in the bytes given,
// every sample finite and within [-1, 1].
#include <cmath>
#include <cstdint>
#include "Platform/AudioKit/AudioWaveReader.h"
#include "Platform/Host/fuzz/FuzzCheck.h"

using platform_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DecodedAudio decoded;
    decoded.rate = -7;
    const FMOD_RESULT result = DecodeWave(data, size, decoded);
    if (result != FMOD_OK)
    {
        Check(result == FMOD_ERR_FORMAT || result == FMOD_ERR_FILE_BAD, "a refusal is the format or cut-short code");
        Check(decoded.rate == -7 && decoded.samples.empty(), "a refused resource decodes nothing");
        return 0;
    }
    Check(IsWaveData(data, size), "only a RIFF/WAVE resource decodes");
    Check(decoded.channels >= 1 && decoded.channels <= kAudioMaxChannels, "1 to 8 channels");
    Check(decoded.rate >= kAudioMinRate && decoded.rate <= kAudioMaxRate, "a rate the kit takes");
    Check(decoded.samples.size() % size_t(decoded.channels) == 0, "whole frames");
    Check(decoded.samples.size() * size_t(BytesPerSample(decoded.format)) <= size, "no more samples than the bytes hold");
    for (float sample : decoded.samples)
        Check(std::isfinite(sample) && sample >= -1.0f && sample <= 1.0f, "samples are finite and within the full scale");
    return 0;
}
