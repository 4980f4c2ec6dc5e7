#pragma once
// The content's sounds: a RIFF/WAVE (PCM or float) or Ogg Vorbis file under the content's "Sounds"
// folder, e.g. "Sounds/Page.wav", built into an AudioClip whose format (channels, rate, bits,
// length) is read from the file and whose bytes are appended to the resource file beside the
// serialized file, which the clip's resource names. Compression format 0 is PCM, 1 Ogg Vorbis.
// The clip's other settings (load type, preloading) come from the object's fields.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioClip;

// The compression format the builder writes for Ogg Vorbis data.
constexpr int32_t kSoundCompressionVorbis = 1;

// Why a sound's name cannot name a sound of the content, or null: it is a relative path inside
// "Sounds/" without "." or ".." folders.
const char* SoundNameFault(const core::string& sound);
// The clip of the sound file: its name (the file's stem), format and resource, its bytes appended
// (at a 16-byte boundary) to resourceBytes of the resource file named resourceFile. False with the
// reason in error for a file that cannot be read or is neither WAV nor Ogg Vorbis.
bool BuildSoundClip(AudioClip& clip, const core::string& file, const core::string& resourceFile, dynamic_array<uint8_t>& resourceBytes,
                    core::string& error);
