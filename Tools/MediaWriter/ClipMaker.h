#pragma once
// The project's clips: a moving pattern whose frame number is written in its pixels, encoded with
// libvpx's VP8 encoder, optionally with alpha (side by side in the frame, or a second VP8 stream
// as block additions), and a sine tone encoded with libvorbisenc, written as WebM.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "Tools/MediaWriter/WebMWriter.h"

namespace mediawriter
{
enum ClipAlpha
{
    kClipAlphaNone = 0,
    // A second VP8 stream of the alpha values in each frame's block additions (alpha mode 1).
    kClipAlphaBlockAdditions = 1,
    // Colour on the left half of the frame, alpha as luma on the right half.
    kClipAlphaSideBySide = 2,
};

enum ClipAudio
{
    kClipAudioNone = 0,
    kClipAudioVorbis = 1,
    // An audio track named Opus (its packets are not decodable); for refusal tests.
    kClipAudioOpusTrack = 2,
};

// The encoder's input of frame n: I420 planes of the picture (colour part only).
struct PatternFrame
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> y, u, v;
};
struct ClipOptions
{
    uint32_t width = 320;
    uint32_t height = 180;
    uint32_t frames = 64;
    double frameRate = 30.0;
    // What the video track states of its rate.
    bool writeFrameRate = true;
    bool writeDefaultDuration = false;
    bool writeDuration = true;
    // The duration the segment states, seconds; 0 = the frames' real length.
    double statedSeconds = 0.0;
    bool writeVideo = true;
    bool writeCues = true;
    std::string codecId = "V_VP8";
    uint32_t displayWidth = 0;
    uint32_t displayHeight = 0;
    ClipAlpha alpha = kClipAlphaNone;
    uint8_t alphaValue = 128;
    ClipAudio audio = kClipAudioNone;
    double toneHz = 440.0;
    // From half the clip's length on, the tone changes to this frequency; 0 = one tone throughout.
    double secondToneHz = 0.0;
    // The sound's own samples (mono, at sampleRate) in place of the tone when not empty; past their
    // end the sound is silent.
    std::vector<float> samples;
    uint32_t sampleRate = 44100;
    uint32_t bitrateKbps = 800;
    uint32_t keyFrameInterval = 16;
    // Frame n's picture from elsewhere (a drawing script's frames) in place of the pattern; false
    // when there is none (the clip then fails). Only for clips without alpha.
    std::function<bool(uint32_t frame, PatternFrame& picture)> frameSource;
};

PatternFrame MakePatternFrame(uint32_t width, uint32_t height, uint32_t frame);
// An RGB24 picture (rows top first) as the encoder's I420 planes, BT.601 limited range, the chroma
// of each 2 x 2 block averaged.
PatternFrame FrameFromRGB(const uint8_t* rgb, uint32_t width, uint32_t height);

// The frame number from an RGBA picture of the pattern stored bottom-up, the engine's order of
// rows (the top bars' red channel); -1 when the bars are unreadable.
int32_t ReadPatternFrameNumber(const uint8_t* rgba, int32_t stride, int32_t width, int32_t height);

// The whole WebM file; empty when an encoder failed.
Bytes MakeClip(const ClipOptions& options);
// Writes the clip to a file; false on failure.
bool WriteClip(const ClipOptions& options, const std::string& path);
} // namespace mediawriter
