// Ogg Vorbis resources through libvorbisfile, read from memory.
#include "Platform/AudioKit/AudioVorbisReader.h"
#include <vorbis/vorbisfile.h>
#include <cstring>

namespace
{
struct MemoryFile
{
    const uint8_t* data;
    size_t size;
    size_t at;
};

size_t ReadMemory(void* buffer, size_t size, size_t count, void* source)
{
    MemoryFile& file = *static_cast<MemoryFile*>(source);
    const size_t wanted = size * count;
    const size_t left = file.size - file.at;
    const size_t taken = wanted < left ? wanted : left;
    std::memcpy(buffer, file.data + file.at, taken);
    file.at += taken;
    return size > 0 ? taken / size : 0;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    MemoryFile& file = *static_cast<MemoryFile*>(source);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(file.at) : ogg_int64_t(file.size);
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(file.size))
        return -1;
    file.at = size_t(target);
    return 0;
}

long TellMemory(void* source)
{
    return long(static_cast<MemoryFile*>(source)->at);
}

// The largest decoded resource (samples), against a stream that claims to go on without end.
constexpr size_t kMaxDecodedSamples = size_t(1) << 28;
}

bool IsOggData(const uint8_t* data, size_t size)
{
    return size >= 4 && std::memcmp(data, "OggS", 4) == 0;
}

FMOD_RESULT DecodeOggVorbis(const uint8_t* data, size_t size, DecodedAudio& out)
{
    if (!IsOggData(data, size))
        return FMOD_ERR_FORMAT;
    MemoryFile file{data, size, 0};
    const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    OggVorbis_File vorbis;
    const int opened = ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks);
    if (opened != 0)
        return opened == OV_ENOTVORBIS || opened == OV_EVERSION ? FMOD_ERR_FORMAT : FMOD_ERR_FILE_BAD;
    const vorbis_info* info = ov_info(&vorbis, -1);
    FMOD_RESULT result = FMOD_OK;
    DecodedAudio decoded;
    if (info == nullptr || info->channels < 1 || info->channels > kAudioMaxChannels || info->rate < kAudioMinRate || info->rate > kAudioMaxRate)
        result = FMOD_ERR_FORMAT;
    else
    {
        decoded.channels = info->channels;
        decoded.rate = int(info->rate);
        decoded.type = FMOD_SOUND_TYPE_OGGVORBIS;
        decoded.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        decoded.bits = 32;
        for (;;)
        {
            float** pcm = nullptr;
            int section = 0;
            const long frames = ov_read_float(&vorbis, &pcm, 4096, &section);
            if (frames == 0)
                break;
            if (frames < 0 || decoded.samples.size() + size_t(frames) * size_t(decoded.channels) > kMaxDecodedSamples)
            {
                // A hole in the stream or a broken packet: the resource is damaged.
                result = FMOD_ERR_FILE_BAD;
                break;
            }
            // A chained stream whose later part has other channels is not one sound.
            const vorbis_info* now = ov_info(&vorbis, section);
            if (now == nullptr || now->channels != decoded.channels)
            {
                result = FMOD_ERR_FORMAT;
                break;
            }
            const size_t base = decoded.samples.size();
            decoded.samples.resize(base + size_t(frames) * size_t(decoded.channels));
            for (long f = 0; f < frames; ++f)
                for (int c = 0; c < decoded.channels; ++c)
                {
                    const float value = pcm[c][f];
                    decoded.samples[base + size_t(f) * size_t(decoded.channels) + size_t(c)] = value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
                }
        }
    }
    ov_clear(&vorbis);
    if (result == FMOD_OK)
        out = std::move(decoded);
    return result;
}
