#pragma once
// Ogg Vorbis resources of the audio kit, decoded whole to float samples with libvorbisfile.
#include "Platform/AudioKit/AudioWaveReader.h"

// Whether the bytes start as an Ogg stream does.
bool IsOggData(const uint8_t* data, size_t size);
// Decodes an Ogg Vorbis resource of 1 to 8 channels: FMOD_ERR_FORMAT for one that is no Vorbis
// stream of those, FMOD_ERR_FILE_BAD for a damaged one; out is filled only on success.
FMOD_RESULT DecodeOggVorbis(const uint8_t* data, size_t size, DecodedAudio& out);

// Where the samples of a decode go: allocate gives room for count floats (nullptr when there is no
// memory), release frees what allocate gave (and takes nullptr).
struct SampleAllocator
{
    float* (*allocate)(size_t count);
    void (*release)(float* samples);
};
// The same decode with the samples in one block of the allocator's, of exactly their count (nullptr
// for none): out has the format and no samples. Nothing is held on failure (FMOD_ERR_MEMORY when
// the allocator had no room).
FMOD_RESULT DecodeOggVorbis(const uint8_t* data, size_t size, const SampleAllocator& allocator, DecodedAudio& out, float*& samples, size_t& count);
