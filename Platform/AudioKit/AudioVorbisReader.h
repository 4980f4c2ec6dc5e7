#pragma once
// Ogg Vorbis resources of the audio kit, decoded whole to float samples with libvorbisfile.
#include "Platform/AudioKit/AudioWaveReader.h"

// Whether the bytes start as an Ogg stream does.
bool IsOggData(const uint8_t* data, size_t size);
// Decodes an Ogg Vorbis resource of 1 to 8 channels: FMOD_ERR_FORMAT for one that is no Vorbis
// stream of those, FMOD_ERR_FILE_BAD for a damaged one; out is filled only on success.
FMOD_RESULT DecodeOggVorbis(const uint8_t* data, size_t size, DecodedAudio& out);
