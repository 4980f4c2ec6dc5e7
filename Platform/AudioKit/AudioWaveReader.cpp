// RIFF/WAVE: "RIFF" size "WAVE", then chunks of a four-letter name, a 32-bit little-endian size
// and that many bytes (padded to an even size). The "fmt " chunk must come before "data".
#include "Platform/AudioKit/AudioWaveReader.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The value is put together byte by byte, so p needs no alignment and the host's byte order does
// not matter. Each byte is widened before its shift: a byte of 0x80 or more moved up 24 bits would
// not fit a signed int. The caller makes sure that four bytes are there.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

constexpr uint16_t kFormatPCM = 1;
constexpr uint16_t kFormatFloat = 3;
// With this tag the real format stands further on in the chunk, and DecodeWave reads it from there
// before choosing a format.
constexpr uint16_t kFormatExtensible = 0xFFFE;
}

int BytesPerSample(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
        case FMOD_SOUND_FORMAT_PCM8: return 1;
        case FMOD_SOUND_FORMAT_PCM16: return 2;
        case FMOD_SOUND_FORMAT_PCM24: return 3;
        case FMOD_SOUND_FORMAT_PCM32:
        case FMOD_SOUND_FORMAT_PCMFLOAT: return 4;
        default: return 0;
    }
}

// count is in samples, not frames, and data must hold count times BytesPerSample bytes. Each
// integer format is divided by the size of its lowest value, so 16-bit -32768 gives exactly -1 and
// 32767 gives just under 1. Any other format leaves out untouched.
void ConvertPCMToFloat(const uint8_t* data, size_t count, FMOD_SOUND_FORMAT format, float* out)
{
    switch (format)
    {
        case FMOD_SOUND_FORMAT_PCM8: // unsigned, 128 the centre
            for (size_t i = 0; i < count; ++i)
                out[i] = float(int(data[i]) - 128) / 128.0f;
            break;
        case FMOD_SOUND_FORMAT_PCM16:
            for (size_t i = 0; i < count; ++i)
                out[i] = float(int16_t(Read16(data + 2 * i))) / 32768.0f;
            break;
        case FMOD_SOUND_FORMAT_PCM24:
            for (size_t i = 0; i < count; ++i)
            {
                const uint8_t* p = data + 3 * i;
                // The three bytes go into the top of the word and are shifted back down, which
                // carries the sign along: FF FF FF becomes 0xFFFFFF00, that is -256, and then -1.
                const int32_t value = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
                out[i] = float(value) / 8388608.0f;
            }
            break;
        case FMOD_SOUND_FORMAT_PCM32:
            // The quotient is exact in double and rounded once to float; 2147483647 comes out as
            // 1.0, still within the full scale.
            for (size_t i = 0; i < count; ++i)
                out[i] = float(double(int32_t(Read32(data + 4 * i))) / 2147483648.0);
            break;
        case FMOD_SOUND_FORMAT_PCMFLOAT:
            for (size_t i = 0; i < count; ++i)
            {
                float value;
                // Copied rather than read through a float pointer, because the sample data may
                // start at any address.
                std::memcpy(&value, data + 4 * i, 4);
                // Stored floats may be anything: NaN is silence, the rest is held to the full scale.
                out[i] = std::isnan(value) ? 0.0f : value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
            }
            break;
        default: break;
    }
}

// Fills kWaveHeadSize bytes at fixed offsets, so head must have room for all of them.
void WriteWaveHead(uint8_t* head, int channels, int rate, FMOD_SOUND_FORMAT format, uint64_t frames)
{
    const uint32_t sampleBytes = uint32_t(BytesPerSample(format));
    // The cap leaves room for the 36 added to the RIFF size below, which would otherwise wrap past
    // 32 bits.
    const uint64_t dataBytes = std::min<uint64_t>(frames * uint64_t(channels) * sampleBytes, 0xFFFFFFFFu - 36);
    auto put32 = [head](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            head[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    auto put16 = [head](size_t at, uint32_t value) {
        head[at] = uint8_t(value);
        head[at + 1] = uint8_t(value >> 8);
    };
    std::memcpy(head, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data. For 64 mono
    // 16-bit frames that is 36 + 128 = 164.
    put32(4, uint32_t(36 + dataBytes));
    std::memcpy(head + 8, "WAVEfmt ", 8);
    // The plain format chunk has 16 bytes, at offsets 20 to 35.
    put32(16, 16);
    put16(20, format == FMOD_SOUND_FORMAT_PCMFLOAT ? kFormatFloat : kFormatPCM);
    put16(22, uint32_t(channels));
    put32(24, uint32_t(rate));
    // Bytes per second, then bytes per frame: stereo float at 22050 Hz gives 176400 and 8.
    put32(28, uint32_t(rate) * uint32_t(channels) * sampleBytes);
    put16(32, uint32_t(channels) * sampleBytes);
    put16(34, sampleBytes * 8);
    std::memcpy(head + 36, "data", 4);
    put32(40, uint32_t(dataBytes));
}

// The size test comes first so that the compares stay within the bytes. Bytes 4 to 7 hold the RIFF
// size and are not judged here.
bool IsWaveData(const uint8_t* data, size_t size)
{
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

// Walks the chunks from offset 12, remembers the format and returns at the first "data" chunk, so
// whatever follows that chunk is not looked at.
FMOD_RESULT DecodeWave(const uint8_t* data, size_t size, DecodedAudio& out)
{
    if (!IsWaveData(data, size))
        return FMOD_ERR_FORMAT;
    // The RIFF size may claim more than there is (a cut file) or less (data after it): the chunks
    // are read within both.
    const size_t riffEnd = 8 + size_t(Read32(data + 4)) < size ? 8 + size_t(Read32(data + 4)) : size;
    bool haveFormat = false;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    size_t at = 12;
    // A chunk needs its whole 8-byte head; fewer bytes left over end the walk. A RIFF size of 0
    // makes riffEnd 8, so no chunk is read at all.
    while (at + 8 <= riffEnd)
    {
        const uint8_t* chunk = data + at;
        const size_t chunkSize = Read32(chunk + 4);
        const size_t body = at + 8;
        // Cannot wrap, since the loop condition keeps body within riffEnd. Sizes are compared with
        // this remainder before they are added to an offset.
        const size_t available = riffEnd - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (chunkSize < 16 || chunkSize > available)
                return chunkSize < 16 ? FMOD_ERR_FORMAT : FMOD_ERR_FILE_BAD;
            const uint8_t* f = data + body;
            uint16_t tag = Read16(f);
            channels = Read16(f + 2);
            // Compared while still unsigned, because a huge rate would turn negative as an int.
            // The 0 put in its place fails the minimum rate test below.
            rate = int(Read32(f + 4) > uint32_t(kAudioMaxRate) ? 0 : Read32(f + 4));
            const uint16_t blockAlign = Read16(f + 12);
            bits = Read16(f + 14);
            if (tag == kFormatExtensible)
            {
                // The sub-format GUID's first two bytes are the plain format tag.
                if (chunkSize < 40)
                    return FMOD_ERR_FORMAT;
                tag = Read16(f + 24);
            }
            if (tag == kFormatPCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
                format = bits == 8    ? FMOD_SOUND_FORMAT_PCM8
                         : bits == 16 ? FMOD_SOUND_FORMAT_PCM16
                         : bits == 24 ? FMOD_SOUND_FORMAT_PCM24
                                      : FMOD_SOUND_FORMAT_PCM32;
            else if (tag == kFormatFloat && bits == 32)
                format = FMOD_SOUND_FORMAT_PCMFLOAT;
            else
                return FMOD_ERR_FORMAT;
            // The stored frame size must match exactly, for example 4 for 16-bit stereo, so
            // samples padded to wider slots are refused. Passing this test also means that the
            // frame size divided by below is not zero.
            if (channels < 1 || channels > kAudioMaxChannels || rate < kAudioMinRate || blockAlign != channels * BytesPerSample(format))
                return FMOD_ERR_FORMAT;
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return FMOD_ERR_FORMAT;
            if (chunkSize > available)
                return FMOD_ERR_FILE_BAD;
            const size_t frameBytes = size_t(channels) * size_t(BytesPerSample(format));
            // A partial last frame is dropped: 10 bytes of 16-bit stereo give 2 frames, and the
            // last 2 bytes are ignored.
            const size_t frames = chunkSize / frameBytes;
            DecodedAudio decoded;
            decoded.samples.resize(frames * size_t(channels));
            ConvertPCMToFloat(data + body, decoded.samples.size(), format, decoded.samples.data());
            decoded.channels = channels;
            decoded.rate = rate;
            decoded.type = FMOD_SOUND_TYPE_WAV;
            decoded.format = format;
            decoded.bits = bits;
            out = std::move(decoded);
            return FMOD_OK;
        }
        if (chunkSize > available)
            return FMOD_ERR_FILE_BAD;
        // Odd chunks carry a padding byte that their size does not count: a 3-byte chunk at 12 has
        // its body at 20 and the next chunk at 24. Each pass moves on by at least 8 bytes, so the
        // walk ends.
        at = body + chunkSize + (chunkSize & 1);
    }
    // The chunks ended without sample data: a cut file when the format was there.
    return haveFormat ? FMOD_ERR_FILE_BAD : FMOD_ERR_FORMAT;
}
