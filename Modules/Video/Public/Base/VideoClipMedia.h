#pragma once
// The decoder interface of a video file: a media object opens a file, seeks, decodes frames and
// audio, and describes its stream through its attributes. VideoMedia is the abstract media;
// VideoClipMedia refines it for the clip playback with the open protocol, the two running
// averages (decode and seek time) and the abort flag of an open that was given up.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class Image;
class SimpleMediaAttributes;

// A reduced fraction of two 32-bit integers.
struct VideoFraction
{
    int32_t numerator = 1;
    int32_t denominator = 1;
};

// What a decode reports of its frame: index, time stamp in the unit of the time scale.
struct FrameInfo
{
    int64_t frameIndex = -1;
    int64_t timeStamp = 0;
    VideoFraction timeScale;
};

// A running average {value, weight}: value = (1 - weight) value + weight sample, the first sample
// taken as it is. The value is read by the main thread while jobs update it.
struct VideoRunningAverage
{
    std::atomic<float> value{0.0f};
    float weight = 0.9f;

    // Clamped to 0..1.
    void SetWeight(float w) { weight = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w); }
};

class VideoMedia
{
public:
    VideoMedia() = default;
    virtual ~VideoMedia() = default;
    VideoMedia(const VideoMedia&) = delete;
    VideoMedia& operator=(const VideoMedia&) = delete;

    virtual SimpleMediaAttributes* GetAttributes() = 0;
    virtual void EnableAudioTrack(uint16_t track, bool enable) = 0;
    // Fills out with the audio that belongs to the frame decoded last; false when there is none.
    virtual bool ReadAudio(uint16_t track, dynamic_array<float>& out) = 0;
    // The tolerance is in seconds; 0 seeks exactly.
    virtual bool SeekToTime(double time, double tolerance) = 0;
    virtual bool SeekToFrame(uint64_t frame) = 0;
    // Frame count / frame rate of the attributes; 0 when the frame rate is not positive.
    virtual double GetDuration();
    virtual uint64_t GetFrameCount() = 0;
    virtual void GetFrameRange(uint64_t& first, uint64_t& last) = 0;
    // (int64)(time x frame rate + 0.5): rounded half up.
    virtual int64_t TimeToFrame(double time);
    virtual double FrameToTime(int64_t frame);
    virtual int32_t GetStatus() { return 0; }
    virtual const core::string& GetPath() const = 0;
};

class VideoClipMedia : public VideoMedia
{
public:
    VideoClipMedia() = default;

    // The media decides from the path alone where the bytes are.
    virtual bool Open(const core::string& path, char mode, SimpleMediaAttributes& attributes);
    // A range of the file: offset and size (0 = the rest of the file). False unless overridden.
    virtual bool Open(const core::string& path, uint64_t offset, uint64_t size, char mode, SimpleMediaAttributes& attributes);
    // The form the clip playback calls: the range form without the alternate path.
    virtual bool Open(const core::string& path, const core::string& alternatePath, uint64_t offset, uint64_t size, char mode,
                      SimpleMediaAttributes& attributes);
    // Main-thread completion of an open; true.
    virtual bool FinishOpen(const core::string& path, uint64_t offset, uint64_t size, SimpleMediaAttributes& attributes) { return true; }
    virtual bool Close() = 0;
    // Decodes the next frame as RGBA, or as its Y, U and V planes; false when there is none.
    virtual bool DecodeFrame(Image* rgba, FrameInfo* info) { return false; }
    virtual bool DecodeFrameYUV(Image* y, Image* u, Image* v, FrameInfo* info) { return false; }
    virtual bool SkipFrames(uint64_t count) { return false; }
    // Back to the first frame.
    virtual bool Rewind() { return false; }
    void Abort() { m_Aborted.store(true); }
    bool IsAborted() const { return m_Aborted.load(); }
    // Whether the media decodes into textures of its own (the texture output is then used).
    virtual bool DecodesToTexture() const { return false; }
    // Closing when the playback is released.
    virtual void CloseForRelease() = 0;

    VideoRunningAverage& GetAverageDecodeTime() { return m_AverageDecodeTime; }
    VideoRunningAverage& GetAverageSeekTime() { return m_AverageSeekTime; }

private:
    VideoRunningAverage m_AverageDecodeTime;
    VideoRunningAverage m_AverageSeekTime;
    std::atomic<bool> m_Aborted{false};
};

// The media of a kind: kind 4 (WebM/VP8) is the engine's WebM media; every other kind has none.
VideoClipMedia* CreateVideoClipMedia(int32_t kind);
void DestroyVideoClipMedia(VideoClipMedia* media);

// Where the media of kind 4 comes from: the WebM media's constructor, installed by its unit.
// Tests substitute media of their own; null gives no media.
typedef VideoClipMedia* (*VideoClipMediaConstructor)();
void SetWebMVideoClipMediaConstructor(VideoClipMediaConstructor constructor);
VideoClipMediaConstructor GetWebMVideoClipMediaConstructor();

// Folds the high-resolution tick count of one measurement into the average.
void UpdateAverage(VideoRunningAverage& average, uint64_t ticks);
// A denominator above 1 divides both by their greatest common divisor; 0 or 1 keeps both.
void ReduceFraction(int32_t& numerator, int32_t& denominator);
