#pragma once
// The clocks that time a video playback. The base clock holds the play state and the reference
// part, which says where the playback should be by the player's reference time; the clip clock
// keeps its own presentation time from a real-time source. A ReferenceTimeSource is the record a
// player chooses as its reference: the video manager's internal time or the player's own.
#include <cstdint>

struct ReferenceTimeSource
{
    static constexpr int32_t kPaused = 1;
    static constexpr int32_t kRunning = 2;

    int32_t state = kRunning;
    double seconds = 0.0;

    void Start() { state = kRunning; }
    // Adds dt unless paused.
    void Advance(double dt)
    {
        if (state != kPaused)
            seconds += dt;
    }
};

// The real time the clip clocks run on: the time manager's real time since start-up, 0 without one.
class VideoRealtimeSourceClock
{
public:
    virtual ~VideoRealtimeSourceClock() = default;
    virtual double GetTime();
};

// The one real-time source every clip clock starts with.
VideoRealtimeSourceClock* GetVideoRealtimeSourceClock();

class VideoPresentationClock
{
public:
    enum State : int32_t
    {
        kStopped = 0,
        kPaused = 1,
        kPlaying = 2,
    };

    VideoPresentationClock() = default;
    virtual ~VideoPresentationClock() = default;
    VideoPresentationClock(const VideoPresentationClock&) = delete;
    VideoPresentationClock& operator=(const VideoPresentationClock&) = delete;

    virtual bool HasOwnTimeBase() const { return false; }
    virtual void SetSourceClock(VideoRealtimeSourceClock* source) {}
    virtual double GetPresentationTime() = 0;
    virtual double GetRate() = 0;

    void Start();
    void Pause();
    void Stop();
    bool IsPlaying() const { return m_State == kPlaying; }
    bool IsPaused() const { return m_State == kPaused; }
    int32_t GetState() const { return m_State; }
    void SetUserSeekPending() { m_UserSeekPending = true; }
    bool IsUserSeekPending() const { return m_UserSeekPending; }
    void SetResyncPending(bool pending) { m_ResyncPending = pending; }
    bool IsResyncPending() const { return m_ResyncPending; }
    // Nothing at a negative rate; at rate 0 the frozen reference time; otherwise re-anchors the
    // reference part (unless a resync is pending); then the time hook.
    void SetTime(double time);
    void SetReferenceSource(ReferenceTimeSource* source);
    ReferenceTimeSource* GetReferenceSource() const { return m_ReferenceSource; }
    double GetReferenceTime();
    // Called after a playback's speed changed from old to new.
    void OnReferenceRateChanged(double oldRate, double newRate);
    // Reference time minus presentation time, the shorter way round the loop point when looping;
    // false when there is nothing to correct against (pending seeks, no source, a frozen reference).
    bool ComputeDrift(bool loop, double* drift, double duration);

protected:
    virtual void OnStart(int32_t oldState) {}
    virtual void OnPause(int32_t oldState) {}
    virtual void OnStop(int32_t oldState) {}
    virtual void OnTimeSet(double time) {}
    virtual void OnRateChanged(double oldRate, double newRate) {}

private:
    double ReferenceElapsed() const;

    int32_t m_State = kStopped;
    ReferenceTimeSource* m_ReferenceSource = nullptr;
    double m_ReferenceStart = 0.0;
    double m_ReferencePauseTime = 0.0;
    double m_FrozenReferenceTime = -1.0;
    bool m_ResyncPending = false;
    bool m_UserSeekPending = false;
};

// The clip playback's clock: presentation time from a real-time source, times the rate.
class VideoClipPresentationClock : public VideoPresentationClock
{
public:
    VideoClipPresentationClock();

    bool HasOwnTimeBase() const override { return true; }
    void SetSourceClock(VideoRealtimeSourceClock* source) override;
    double GetPresentationTime() override { return TimeAt(m_Rate); }
    double GetRate() override { return m_Rate; }
    // The clip playback stores its new speed here before the base re-anchors the reference part.
    void SetRateField(double rate) { m_Rate = rate; }
    // The presentation time at the rate, not wrapped at the loop point.
    double TimeAt(double rate);

protected:
    void OnStart(int32_t oldState) override;
    void OnPause(int32_t oldState) override;
    void OnTimeSet(double time) override;
    void OnRateChanged(double oldRate, double newRate) override;

private:
    VideoRealtimeSourceClock* m_SourceClock;
    double m_Start = 0.0;
    double m_PauseTime = 0.0;
    double m_FrozenTime = 0.0;
    double m_Rate = 1.0;
};
