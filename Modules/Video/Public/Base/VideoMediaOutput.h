#pragma once
// The decoded-frame queue between a media decoder and a clip playback: decode jobs fill a fixed
// pool of frames ahead of time, the playback asks which frame belongs to the presentation time,
// and the output puts that frame into the playback's texture (RGBA, or Y, U and V planes that the
// decode shader converts on the GPU).
#include <atomic>
#include <cstdint>
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture;
class VideoClipMedia;
class VideoClipPlayback;

// One decoded frame of the memory output.
struct VideoClipImage
{
    Image image;
    Image* firstChroma = nullptr;
    Image* secondChroma = nullptr;
    double presentationTime = 0.0;
    double timeOffset = 0.0;
    int64_t frameIndex = -1;
    // Guarded by the output's mutex, except that the graphics device clears it on a shown frame
    // once the commands that read the frame have run (on its rendering thread when threaded).
    std::atomic<bool> ready{false};
    bool inUse = false;

    VideoClipImage();
    ~VideoClipImage();
    VideoClipImage(const VideoClipImage&) = delete;
    VideoClipImage& operator=(const VideoClipImage&) = delete;

    // RGBA (format 4), or the planes: (width << widthShift) x height in format 1 and two chroma
    // planes of half that, or one of format 62 when the chroma is interleaved. Null when the main
    // image gets no pixels.
    static VideoClipImage* Create(bool yuv, int32_t widthShift, bool separatePlanes, int32_t width, int32_t height);
    static void Destroy(VideoClipImage* frame);
    double GetTime() const { return presentationTime + timeOffset; }
};

// The audio sample providers a decode run feeds, one per track (empty where a track has none).
typedef dynamic_array<AudioSampleProviderHandle> VideoAudioProviders;

class VideoMediaOutput
{
public:
    VideoMediaOutput(VideoClipMedia* media);
    virtual ~VideoMediaOutput() = default;
    VideoMediaOutput(const VideoMediaOutput&) = delete;
    VideoMediaOutput& operator=(const VideoMediaOutput&) = delete;

    // Schedules the job that forgets every decoded frame; its fence is returned.
    virtual JobFence ScheduleFlush(const JobFence& dependency) = 0;
    virtual bool HasEnoughFrames() = 0;
    virtual bool IsReady() { return HasEnoughFrames(); }
    virtual int32_t GetReadyFrameCount() = 0;
    // Chooses the frame due at now; false when there is nothing to present (or it is not time).
    virtual bool SelectFrame(VideoClipPlayback& playback, VideoClipImage** frame, double now) = 0;
    virtual bool PresentFrame(Texture* texture, VideoClipImage* frame, VideoClipPlayback& playback, bool skip, uint64_t* frameIndex, double now) = 0;
    virtual bool HasAlpha() = 0;
    virtual bool WrapsTimeAtLoop() = 0;
    virtual bool GetNextFrameTime(double& seconds) = 0;
    virtual void AddTimeOffset(double seconds) = 0;
    virtual void DropLateFrames(VideoClipPlayback& playback, double from, double to) = 0;
    // Decode runs into every free slot after the dependency; the providers are taken over.
    virtual JobFence ScheduleDecode(VideoAudioProviders& providers, bool loop, float speed, std::atomic<int32_t>* generation,
                                    const JobFence& dependency) = 0;
    virtual int32_t GetFreeDecodeSlots() = 0;
    int32_t GetError() const { return m_Error; }
    virtual void CreateResources() {}
    // Called when the playback is released, before its destruction.
    virtual void OnRelease() {}
    virtual void ResetTimeOffset() {}
    VideoClipMedia* GetMedia() const { return m_Media; }
    virtual double GetLookaheadFrames() { return 20.0; }

protected:
    int32_t m_Error = 0;
    VideoClipMedia* m_Media;
};

class VideoMediaMemoryOutput : public VideoMediaOutput
{
public:
    VideoMediaMemoryOutput(VideoClipMedia* media, bool yuvRequested, int32_t maximumFrames);
    ~VideoMediaMemoryOutput() override;

    JobFence ScheduleFlush(const JobFence& dependency) override;
    bool HasEnoughFrames() override;
    int32_t GetReadyFrameCount() override;
    bool SelectFrame(VideoClipPlayback& playback, VideoClipImage** frame, double now) override;
    bool PresentFrame(Texture* texture, VideoClipImage* frame, VideoClipPlayback& playback, bool skip, uint64_t* frameIndex, double now) override;
    bool HasAlpha() override;
    bool WrapsTimeAtLoop() override { return true; }
    bool GetNextFrameTime(double& seconds) override;
    void AddTimeOffset(double seconds) override;
    void DropLateFrames(VideoClipPlayback& playback, double from, double to) override;
    JobFence ScheduleDecode(VideoAudioProviders& providers, bool loop, float speed, std::atomic<int32_t>* generation,
                            const JobFence& dependency) override;
    int32_t GetFreeDecodeSlots() override;
    void CreateResources() override;
    void ResetTimeOffset() override;
    // clamp(skip factor x pool size x average decode time x frame rate, 5, 50).
    double GetLookaheadFrames() override;

    int32_t GetPoolSize() const { return int32_t(m_Frames.size()); }
    bool IsYUV() const { return m_YUV; }
    double GetSkipFactor() const { return m_SkipFactor; }
    int32_t GetPendingDecodeJobs() const { return m_PendingJobs.load(); }
    // A free frame (in use, not ready), or null.
    VideoClipImage* TakeFreeFrame();
    // Back to the queue's tail: the frame and every frame before it; a presented frame stays
    // ready on the displayed list until the graphics device has run the commands recorded so far
    // (among them the upload that may read its pixels), and only then returns to the queue.
    void ReleaseFrame(VideoClipImage* frame, bool presented);
    // The frames in queue order.
    const dynamic_array<VideoClipImage*>& GetQueue() const { return m_Queue; }
    // Shown frames the device may still be reading.
    const dynamic_array<VideoClipImage*>& GetDisplayed() const { return m_Displayed; }

private:
    struct DecodeJob;
    static void RunDecode(void* data);
    static void RunFlush(void* data);
    // The ready frame with the greatest time below now + 0.01 frame, and the first and last ready times.
    VideoClipImage* FindFrame(double now, double* firstTime, double* lastTime);
    void ReturnDisplayedFrames();
    // n frames of time at the playback's speed and frame rate.
    double FramesToTime(VideoClipPlayback& playback, double frames);
    void CatchUp(VideoClipPlayback& playback, double now);

    dynamic_array<VideoClipImage*> m_Frames;
    dynamic_array<VideoClipImage*> m_Queue;
    dynamic_array<VideoClipImage*> m_Displayed;
    std::atomic<int32_t> m_PendingJobs{0};
    Mutex m_Mutex;
    std::atomic<float> m_TimeOffset{0.0f};
    bool m_YUV = false;
    bool m_SplitAlpha = false;
    bool m_SeparatePlanes = true;
    int32_t m_TextureIDs[3] = {0, 0, 0};
    dynamic_array<float> m_AudioBuffer;
    double m_SkipFactor = 1.0;
};

// Seeking ahead from t, used by the outputs when decoding falls behind.
void VideoOutputSeekAhead(VideoClipPlayback& playback, VideoMediaOutput& output, double t);
