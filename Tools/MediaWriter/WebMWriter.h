#pragma once
// A small WebM writer for the project's own clips: the EBML header, one segment with its info,
// tracks (VP8 video, optionally with alpha, and audio), clusters of SimpleBlocks (or BlockGroups
// with BlockAdditions when a frame carries alpha) and cues for every cluster that starts with a
// video key frame. Times are in milliseconds inside the file (time code scale 1 ms).
#include <cstdint>
#include <string>
#include <vector>

namespace mediawriter
{
typedef std::vector<uint8_t> Bytes;

struct WebMVideoTrack
{
    std::string codecId = "V_VP8";
    uint32_t width = 0;
    uint32_t height = 0;
    // 0 = not written.
    uint32_t displayWidth = 0;
    uint32_t displayHeight = 0;
    uint32_t alphaMode = 0;
    // 0 = not written.
    double frameRate = 0.0;
    uint64_t defaultDurationNs = 0;
};

struct WebMAudioTrack
{
    std::string codecId = "A_VORBIS";
    std::string language;
    Bytes codecPrivate;
    double sampleRate = 44100.0;
    uint32_t channels = 1;
};

class WebMWriter
{
public:
    // Track numbers: video 1, audio tracks 2, 3, ...; video may be absent.
    void SetVideoTrack(const WebMVideoTrack& track);
    void AddAudioTrack(const WebMAudioTrack& track);
    // A frame of a track at a time in milliseconds; alpha (block addition 1) only for video.
    void AddFrame(uint32_t track, int64_t timeMs, const Bytes& data, bool keyFrame, const Bytes& alpha = Bytes());
    // The whole file; durationMs is the segment's duration (0 = not written).
    Bytes Finish(double durationMs, bool writeCues = true) const;

private:
    struct Frame
    {
        uint32_t track;
        int64_t timeMs;
        Bytes data;
        bool keyFrame;
        Bytes alpha;
    };
    bool m_HasVideo = false;
    WebMVideoTrack m_Video;
    std::vector<WebMAudioTrack> m_Audio;
    std::vector<Frame> m_Frames;
};

// Xiph lacing of the three Vorbis header packets as WebM's codec private data.
Bytes VorbisCodecPrivate(const Bytes& identification, const Bytes& comment, const Bytes& setup);
} // namespace mediawriter
