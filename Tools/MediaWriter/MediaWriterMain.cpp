// Makes a clip of the project's pattern: MediaWriter <output.webm> [width height frames fps [alpha [audio]]]
// alpha: none, additions or side; audio: none or tone.
// Or encodes a drawing script's frames, raw RGB24 (rows top first) one after the other on standard
// input, with a Vorbis tone (0 Hz: no sound) or the sound of a file of 16-bit little-endian mono
// samples at 48 kHz:
//     MediaWriter --rgb-frames <width> <height> <frames> <fps> <tone Hz | sound file> <output.webm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Tools/MediaWriter/ClipMaker.h"

namespace
{
constexpr uint32_t kDrawnClipSampleRate = 48000;

// A tone's frequency: the argument is a plain decimal number.
bool IsNumber(const char* text)
{
    char* end = nullptr;
    std::strtod(text, &end);
    return end != text && *end == '\0';
}

// The file's 16-bit little-endian samples as floats; false when it cannot be read or is empty.
bool ReadSamples(const char* path, std::vector<float>& samples)
{
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr)
        return false;
    uint8_t pair[2];
    while (std::fread(pair, 1, 2, in) == 2)
        samples.push_back(float(int16_t(uint16_t(pair[0] | (pair[1] << 8)))) / 32768.0f);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    return !failed && !samples.empty();
}

int WriteDrawnClip(char** argv)
{
    mediawriter::ClipOptions options;
    options.width = uint32_t(std::atoi(argv[2]));
    options.height = uint32_t(std::atoi(argv[3]));
    options.frames = uint32_t(std::atoi(argv[4]));
    options.frameRate = std::atof(argv[5]);
    options.sampleRate = kDrawnClipSampleRate;
    if (IsNumber(argv[6]))
    {
        options.toneHz = std::atof(argv[6]);
        options.audio = options.toneHz > 0.0 ? mediawriter::kClipAudioVorbis : mediawriter::kClipAudioNone;
    }
    else if (ReadSamples(argv[6], options.samples))
        options.audio = mediawriter::kClipAudioVorbis;
    else
    {
        std::fprintf(stderr, "cannot read the sound file %s\n", argv[6]);
        return 2;
    }
    options.keyFrameInterval = 25;
    options.bitrateKbps = 1200;
    if (options.width == 0 || options.height == 0 || options.frames == 0 || !(options.frameRate > 0.0))
    {
        std::fprintf(stderr, "bad clip size or rate\n");
        return 2;
    }
    std::vector<uint8_t> rgb(size_t(options.width) * options.height * 3);
    options.frameSource = [&](uint32_t frame, mediawriter::PatternFrame& picture) {
        if (std::fread(rgb.data(), 1, rgb.size(), stdin) != rgb.size())
        {
            std::fprintf(stderr, "frame %u is missing on standard input\n", frame);
            return false;
        }
        picture = mediawriter::FrameFromRGB(rgb.data(), options.width, options.height);
        return true;
    };
    if (!mediawriter::WriteClip(options, argv[7]))
    {
        std::fprintf(stderr, "could not write %s\n", argv[7]);
        return 1;
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc == 8 && std::strcmp(argv[1], "--rgb-frames") == 0)
        return WriteDrawnClip(argv);
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <output.webm> [width height frames fps [none|additions|side [none|tone]]]\n", argv[0]);
        return 2;
    }
    mediawriter::ClipOptions options;
    if (argc >= 6)
    {
        options.width = uint32_t(std::atoi(argv[2]));
        options.height = uint32_t(std::atoi(argv[3]));
        options.frames = uint32_t(std::atoi(argv[4]));
        options.frameRate = std::atof(argv[5]);
    }
    if (argc >= 7)
        options.alpha = std::strcmp(argv[6], "additions") == 0 ? mediawriter::kClipAlphaBlockAdditions
                        : std::strcmp(argv[6], "side") == 0    ? mediawriter::kClipAlphaSideBySide
                                                               : mediawriter::kClipAlphaNone;
    if (argc >= 8 && std::strcmp(argv[7], "tone") == 0)
        options.audio = mediawriter::kClipAudioVorbis;
    if (options.width == 0 || options.height == 0 || options.frames == 0 || !(options.frameRate > 0.0))
    {
        std::fprintf(stderr, "bad clip size or rate\n");
        return 2;
    }
    if (!mediawriter::WriteClip(options, argv[1]))
    {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
