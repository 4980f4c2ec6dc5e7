#pragma once
// The playback of media the engine decodes itself: the media is opened on a "Background Job"
// thread, a frame output decodes ahead in jobs, its own clip clock times presentation, and the
// playback manager schedules its decode work once per frame and destroys it only after its jobs.
#include <atomic>
#include <cstdint>
#include "Modules/Video/Public/Base/VideoPlayback.h"
#include "Runtime/Jobs/Jobs.h"

class SimpleMediaAttributes;
class VideoClipMedia;
class VideoMediaOutput;

class VideoClipPlayback : public VideoPlayback
{
public:
    typedef void (*PlaybackCallback)(void* userData);

    VideoClipPlayback(const core::string& path, const core::string& alternatePath, uint64_t fileOffset, uint64_t fileSize, int32_t frameQueueCapacity,
                      int32_t kind, bool renderTextureOutput, bool splitAlpha, PlaybackCallback readyCallback, PlaybackCallback reachedEndCallback,
                      void* userData);
    ~VideoClipPlayback() override;

    bool IsPlaying() override { return m_Clock.IsPlaying(); }
    bool CanSetTime() override { return true; }
    double GetTime() override;
    bool CanStep() override { return true; }
    bool GetLoop() override { return m_Loop; }
    void SetLoop(bool loop) override { m_Loop = loop; }
    uint32_t GetWidth() override { return m_Width; }
    uint32_t GetHeight() override { return m_Height; }
    float GetFrameRate() override;
    float GetDuration() override;
    uint64_t GetFrameCount() override;
    int32_t GetPixelFormat() override;
    int32_t GetStatus() override { return m_Status.load(); }
    bool IsReady() override;
    bool IsOpen() override { return m_Opened; }
    bool CanSetSkipOnDrop() override { return true; }
    void SetSkipOnDrop(bool skip) override { m_SkipOnDrop = skip ? 1 : 0; }
    bool GetSkipOnDrop() override { return m_SkipOnDrop != 0; }
    uint16_t GetAudioTrackCount() override;
    core::string GetAudioLanguageCode(uint16_t track) override;
    uint16_t GetAudioChannelCount(uint16_t track) override;
    uint32_t GetAudioSampleRate(uint16_t track) override;
    bool SupportsDirectAudioOutput() override { return true; }
    float GetDirectAudioVolume(uint16_t track) override;
    void SetDirectAudioVolume(uint16_t track, float volume) override;
    bool GetDirectAudioMute(uint16_t track) override;
    void SetDirectAudioMute(uint16_t track, bool mute) override;
    uint32_t GetPixelAspectRatioNumerator() override;
    uint32_t GetPixelAspectRatioDenominator() override;
    void Update() override;
    bool CanBeReleased() override { return m_Opened || GetStatus() != 0; }
    void RequestRelease() override { m_ReleaseRequested = true; }
    void PlayImpl() override {}
    void PauseImpl() override {}
    void StopImpl() override;
    void SeekToTime(double seconds, SeekCompletedCallback callback, void* userData) override;
    void SeekToFrame(uint64_t frame, SeekCompletedCallback callback, void* userData) override;
    void StepForward() override;
    float GetPlaybackSpeed() override { return float(m_Clock.GetRate()); }
    void SetPlaybackSpeedImpl(float speed) override;
    VideoPresentationClock* GetPresentationClock() override { return &m_Clock; }
    bool GetTextureForCurrentTime(Texture* target, uint64_t* frameIndex) override;
    // In-order presentation: the next queued frame, never one beyond it.
    bool GetNextTexture(Texture* target, uint64_t* frameIndex) override;
    bool OnAudioTrackReady(uint16_t track) override;

    VideoClipPresentationClock& GetClipClock() { return m_Clock; }
    VideoClipMedia* GetMedia() const { return m_Media.load(); }
    VideoMediaOutput* GetOutput() const { return m_Output.load(); }
    const JobFence& GetOpenJobFence() const { return m_OpenJobFence; }
    const JobFence& GetLastJobFence() const { return m_LastJobFence; }
    std::atomic<int32_t>& GetJobGeneration() { return m_JobGeneration; }
    void SetLastJobFence(const JobFence& fence) { m_LastJobFence = fence; }
    // Whether the open job's result waits for the main thread.
    bool HasFinishedOpen() const { return m_FinishedOpen.load() != nullptr; }
    // A seek waiting for the decode scheduling, or one scheduled and not completed.
    bool HasInternalSeek() const { return m_PendingSeekTime >= 0.0 || m_PendingSeekJobs != 0; }
    // The output's catch-up seek to the target, unless a seek is already under way.
    void StartCatchUpSeek(double target);
    double GetPendingSeekTime() const { return m_PendingSeekTime; }

    // Decode scheduling of the manager: the clip playbacks that may schedule work now, the chosen
    // one at the front of the decode history; null when none.
    static VideoClipPlayback* PickNextPlaybackToDecode(dynamic_array<VideoPlayback*>& playbacks, dynamic_array<VideoPlayback*>& history);
    // The seek, the ready callback and the decode runs into every free slot, chained on the last fence.
    void ScheduleDecodeJobs();
    int32_t GetDecodeHistoryCount() const { return m_DecodeHistoryCount; }
    // A playback picked once in a manager update is not picked again in it: decode runs that fail
    // at once (at the end of the media) would otherwise free their slots as fast as they are taken.
    void SetPickedThisUpdate(bool picked) { m_PickedThisUpdate = picked; }

private:
    struct OpenJobRecord;
    struct SeekJob;
    struct RestartJob;
    static void RunRestartJob(void* data);
    // The end and the loop point: the reached-end callback, a pause at the end without looping,
    // the media's restart at the loop point when the output does not wrap by itself.
    void CheckEndReached();
    bool PresentFrameAt(Texture* target, uint64_t* frameIndex, double t);
    bool HasSeekUnderWay() const { return m_PendingSeekTime >= 0.0 || !m_SeekRecords.empty(); }
    static void RunOpenJob(void* data);
    static void RunSeekJob(void* data);
    static void RunReadyCallback(void* data);
    static void OnCatchUpCompleted(void* playback);
    void ProcessOpenResult();
    void ProcessCompletedSeeks();
    SimpleMediaAttributes* GetMediaAttributes() const;
    // 1/1 without media.
    void GetPixelAspectRatio(uint32_t& numerator, uint32_t& denominator) const;
    bool IsCandidate();

    int32_t m_DecodeHistoryCount = 0;
    bool m_PickedThisUpdate = false;
    bool m_Opened = false;
    double m_PendingSeekTime = -1.0;
    bool m_CatchUpSeek = false;
    // Seeks scheduled and not yet completed: their fence and completion, oldest first.
    struct SeekRecord
    {
        JobFence fence;
        SeekCompletedCallback callback;
        void* userData;
        double time;
    };
    dynamic_array<SeekRecord> m_SeekRecords;
    int32_t m_PendingSeekJobs = 0;
    std::atomic<VideoClipMedia*> m_Media{nullptr};
    std::atomic<VideoMediaOutput*> m_Output{nullptr};
    struct DirectAudio
    {
        float volume = 1.0f;
        bool mute = false;
    };
    dynamic_array<DirectAudio> m_DirectAudio;
    std::atomic<OpenJobRecord*> m_FinishedOpen{nullptr};
    VideoClipPresentationClock m_Clock;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    float m_DecodeWeight = 1.0f;
    bool m_Loop = false;
    std::atomic<int32_t> m_Status{0};
    int32_t m_SkipOnDrop = 1;
    PlaybackCallback m_ReachedEndCallback;
    PlaybackCallback m_ReadyCallback;
    PlaybackCallback m_PendingReady = nullptr;
    void* m_UserData;
    SeekCompletedCallback m_PendingSeekCallback = nullptr;
    void* m_PendingSeekUserData = nullptr;
    bool m_ReleaseRequested = false;
    std::atomic<bool> m_RestartRequested{false};
    JobFence m_RestartFence;
    double m_PreviousEndCheckTime = -1.0;
    JobFence m_LastJobFence;
    std::atomic<int32_t> m_JobGeneration{0};
    JobFence m_OpenJobFence;
    bool m_TimeNeedsResync = true;
    core::string m_Path;
    uint64_t m_FileOffset = 0;
    uint64_t m_FileSize = 0;

    friend class VideoPlaybackMgr;
};
