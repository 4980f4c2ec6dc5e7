#pragma once
// The RIFF/WAVE reader of the audio kit: the format chunk and the sample data of a WAV resource,
// decoded to float samples. It reads outside data (clips built from content, files a user
// names), so every size is checked against the bytes there are.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"

// The most channels and the rates a resource may have.
constexpr int kAudioMaxChannels = 8;
constexpr int kAudioMinRate = 1000;
constexpr int kAudioMaxRate = 384000;

// A decoded resource: frames × channels float samples, channels interleaved, each within [-1, 1].
struct DecodedAudio
{
    std::vector<float> samples;
    int channels = 0;
    int rate = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE; // the format as stored
    int bits = 0;
    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// Whether the bytes start as a RIFF/WAVE resource does.
bool IsWaveData(const uint8_t* data, size_t size);
// Decodes a RIFF/WAVE resource: PCM of 8, 16, 24 or 32 bits, or 32-bit float (also in the
// extensible format chunk), 1 to 8 channels, 1000 to 384000 Hz. FMOD_ERR_FORMAT for a resource
// that is no WAV of those kinds; FMOD_ERR_FILE_BAD for one whose chunks or sample data are cut
// short. out is filled only on success.
FMOD_RESULT DecodeWave(const uint8_t* data, size_t size, DecodedAudio& out);
// The 44-byte head of a WAV file of frames frames in the format (PCM of 8 to 32 bits, or float),
// the data chunk following it; sizes that do not fit the 32-bit fields are held at their most.
constexpr size_t kWaveHeadSize = 44;
void WriteWaveHead(uint8_t* head, int channels, int rate, FMOD_SOUND_FORMAT format, uint64_t frames);
// Turns interleaved PCM of a stored format into float samples (count samples).
void ConvertPCMToFloat(const uint8_t* data, size_t count, FMOD_SOUND_FORMAT format, float* out);
// The bytes one sample of the format takes (0 for none).
int BytesPerSample(FMOD_SOUND_FORMAT format);
