#pragma once
// The content's videos: a WebM file (VP8 video, Vorbis audio) under the content's "Videos" folder,
// e.g. "Videos/Clip0.webm", built into a VideoClip of media kind 4 whose size, frame rate, frame
// count, pixel aspect and audio tracks are read from the file with the engine's WebM media, and
// whose bytes are appended to the resource file beside the serialized file, which the clip's
// external resource names.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class VideoClip;

// Why a video's name cannot name a video of the content, or null: it is a relative path inside
// "Videos/" without "." or ".." folders.
const char* VideoNameFault(const core::string& video);
// The clip of the video file: its name (the file's stem), its description and resource, its bytes
// appended (at a 16-byte boundary) to resourceBytes of the resource file named resourceFile. False
// with the reason, naming the file, in error for a file that cannot be read or does not open as
// a WebM video.
bool BuildVideoClip(VideoClip& clip, const core::string& file, const core::string& resourceFile, dynamic_array<uint8_t>& resourceBytes,
                    core::string& error);
