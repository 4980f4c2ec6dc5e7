// Ogg Vorbis resources through libvorbisfile, read from memory.
#include "Platform/AudioKit/AudioVorbisReader.h"
#include <vorbis/vorbisfile.h>
#include <algorithm>
#include <cstring>

namespace
{
struct MemoryFile
{
    // Borrowed, not copied: these bytes have to stay in place until decoding ends.
    const uint8_t* data;
    size_t size;
    size_t at;
};

size_t ReadMemory(void* buffer, size_t size, size_t count, void* source)
{
    MemoryFile& file = *static_cast<MemoryFile*>(source);
    const size_t wanted = size * count;
    // Cannot wrap below zero, because SeekMemory refuses positions past the end and reads stop
    // there. With 300 bytes left, a request for 8500 single bytes returns 300 and the next returns
    // 0, which libvorbisfile takes as the end.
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
    // A target equal to the size is allowed: libvorbisfile seeks to the end and asks TellMemory
    // for the position to learn the length. A refused seek leaves the position as it was.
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

// Samples into the decoded audio's vector.
struct VectorSink
{
    // Refers to the caller's vector, which must outlive the sink.
    std::vector<float>& samples;
    bool Reserve(size_t count)
    {
        samples.reserve(count);
        return true;
    }
    size_t Held() const { return samples.size(); }
    float* Extend(size_t count)
    {
        const size_t base = samples.size();
        samples.resize(base + count);
        return samples.data() + base;
    }
    bool Finish() { return true; }
};

// Samples into memory of the caller's allocator: room for the whole stream at once, grown by
// doubling should the stream hold more, and one block of the exact count at the end.
struct AllocatorSink
{
    const SampleAllocator& allocator;
    float* data = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    // Moves the held samples into a new block of the wanted size, which must be at least count. On
    // failure the old block stays in data, so Clear can still release it. The first call passes
    // null to release, so the allocator has to accept that.
    bool Resize(size_t wanted)
    {
        float* resized = wanted > 0 ? allocator.allocate(wanted) : nullptr;
        if (wanted > 0 && resized == nullptr)
            return false;
        if (count > 0)
            std::memcpy(resized, data, count * sizeof(float));
        allocator.release(data);
        data = resized;
        capacity = wanted;
        return true;
    }
    bool Reserve(size_t wanted) { return Resize(wanted); }
    size_t Held() const { return count; }
    float* Extend(size_t more)
    {
        // With 900 samples held in room for 1000, adding 200 allocates 2000. The returned pointer
        // holds only until the next Extend or Finish, either of which may replace the block.
        if (count + more > capacity && !Resize(std::max(count + more, 2 * capacity)))
            return nullptr;
        float* at = data + count;
        count += more;
        return at;
    }
    // If 1000 samples were reserved and 900 arrived, they are copied into a block of 900. With
    // none held, the block is released and data becomes null.
    bool Finish() { return count == capacity || Resize(count); }
    void Clear()
    {
        allocator.release(data);
        data = nullptr;
        count = capacity = 0;
    }
};

// Calls Reserve at most once, before any Extend, and Finish only after the whole stream has
// decoded. On failure the sink keeps its partial samples for the caller to discard.
template<class Sink>
FMOD_RESULT DecodeInto(const uint8_t* data, size_t size, DecodedAudio& decoded, Sink& sink)
{
    if (!IsOggData(data, size))
        return FMOD_ERR_FORMAT;
    MemoryFile file{data, size, 0};
    // The null close callback leaves the memory with the caller when ov_clear runs.
    const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    OggVorbis_File vorbis;
    const int opened = ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks);
    // Returning here without ov_clear is correct, since a failed open leaves nothing to clear.
    // After a successful open, errors go through result so that ov_clear is reached.
    if (opened != 0)
        return opened == OV_ENOTVORBIS || opened == OV_EVERSION ? FMOD_ERR_FORMAT : FMOD_ERR_FILE_BAD;
    const vorbis_info* info = ov_info(&vorbis, -1);
    FMOD_RESULT result = FMOD_OK;
    if (info == nullptr || info->channels < 1 || info->channels > kAudioMaxChannels || info->rate < kAudioMinRate || info->rate > kAudioMaxRate)
        result = FMOD_ERR_FORMAT;
    else
    {
        decoded.channels = info->channels;
        decoded.rate = int(info->rate);
        decoded.type = FMOD_SOUND_TYPE_OGGVORBIS;
        decoded.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        decoded.bits = 32;
        const size_t channels = size_t(decoded.channels);
        // The stream's length from its last granule position: room for all of it at once, so that
        // the samples are neither moved nor zeroed while they grow.
        const ogg_int64_t total = ov_pcm_total(&vorbis, -1);
        // An unknown or excessive length only skips the reservation; the loop below still enforces
        // the limit on samples that really arrive.
        if (total > 0 && uint64_t(total) * channels <= kMaxDecodedSamples && !sink.Reserve(size_t(total) * channels))
            result = FMOD_ERR_MEMORY;
        while (result == FMOD_OK)
        {
            float** pcm = nullptr;
            int section = 0;
            // Returns frames per channel, at most 4096. The pcm buffers belong to libvorbisfile
            // and last only until the next read.
            const long frames = ov_read_float(&vorbis, &pcm, 4096, &section);
            if (frames == 0)
                break;
            // The negative test must come first, as an error code cast to size_t would become a
            // huge count.
            if (frames < 0 || sink.Held() + size_t(frames) * channels > kMaxDecodedSamples)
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
            float* target = sink.Extend(size_t(frames) * channels);
            if (target == nullptr)
            {
                result = FMOD_ERR_MEMORY;
                break;
            }
            for (size_t c = 0; c < channels; ++c)
            {
                const float* source = pcm[c];
                for (long f = 0; f < frames; ++f)
                {
                    const float value = source[f];
                    // Interleaves the separate channel buffers: in stereo, frame 2 of channel 1
                    // lands at index 5. Lossy decoding can overshoot full scale, hence the clamp.
                    target[size_t(f) * channels + c] = value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
                }
            }
        }
        if (result == FMOD_OK && !sink.Finish())
            result = FMOD_ERR_MEMORY;
    }
    ov_clear(&vorbis);
    return result;
}
}

bool IsOggData(const uint8_t* data, size_t size)
{
    return size >= 4 && std::memcmp(data, "OggS", 4) == 0;
}

FMOD_RESULT DecodeOggVorbis(const uint8_t* data, size_t size, DecodedAudio& out)
{
    // Decoding into a local leaves the caller's out untouched on failure.
    DecodedAudio decoded;
    VectorSink sink{decoded.samples};
    const FMOD_RESULT result = DecodeInto(data, size, decoded, sink);
    if (result == FMOD_OK)
        out = std::move(decoded);
    return result;
}

FMOD_RESULT DecodeOggVorbis(const uint8_t* data, size_t size, const SampleAllocator& allocator, DecodedAudio& out, float*& samples, size_t& count)
{
    DecodedAudio decoded;
    AllocatorSink sink{allocator};
    const FMOD_RESULT result = DecodeInto(data, size, decoded, sink);
    if (result != FMOD_OK)
    {
        sink.Clear();
        return result;
    }
    // The samples stay outside the decoded audio, whose own vector remains empty. The caller now
    // owns the block and must release it through the same allocator; a stream without frames gives
    // null and a count of 0.
    out = std::move(decoded);
    samples = sink.data;
    count = sink.count;
    return result;
}
