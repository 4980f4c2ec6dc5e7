#pragma once
// Serving a clip stored as a byte range of a larger file to the platform player: the clip opens
// under a URL of the private scheme "dedorevuvi", and every byte request for that URL is read
// from the range's file provider in pooled chunks handed over without copying.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

class AVFoundationReadPool;
class LightLock;
class VideoDataProvider;
namespace avf
{
class ResourceLoadingRequest;
}

extern const char kAVFoundationFileRangeScheme[];

// "dedorevuvi://" followed by the file path with percent escapes for UTF-8.
core::string AVFoundationFileRangeURL(const char* path);
// Whether scheme is the file-range scheme.
bool AVFoundationSchemeSupported(const char* scheme);
// Bytes per read for a video's data rate (bytes per second) at its frame rate: the power of two
// nearest one frame's data (the larger on a tie), between 128 KiB and 16 MiB.
uint64_t AVFoundationReadChunkSize(double estimatedDataRate, double frameRate);

// Answers one loading request from the provider, read under providerLock. chunkSize 0 means not
// yet known. False refuses the request (another scheme) or leaves it unfinished (a failed read).
bool AVFoundationServeFileRange(avf::ResourceLoadingRequest& request, VideoDataProvider& provider, LightLock& providerLock, uint64_t chunkSize,
                                AVFoundationReadPool& pool);
