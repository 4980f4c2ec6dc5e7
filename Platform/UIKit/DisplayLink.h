#pragma once
// The display link: a callback on the main run loop at the screen's refresh boundaries. The
// screen refreshes at its maximum rate; the link fires on every k-th boundary, with
// k = round(maximum / preferred rate) and at least 1, so its period is k / maximum seconds. A
// tick that runs past later boundaries does not catch up: the link fires next on its first
// boundary after the tick. A paused link does not fire; resumed, it fires on its next boundary.
// Views marked for layout are laid out before each tick. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include "Platform/UIKit/RunLoop.h"

class UIScreen;

class CADisplayLink
{
public:
    using Target = std::function<void(CADisplayLink&)>;

    // displayLinkWithTarget:selector: — a link of the screen, not yet on a run loop.
    static std::shared_ptr<CADisplayLink> DisplayLinkWithTarget(Target target, const UIScreen& screen);
    ~CADisplayLink();
    CADisplayLink(const CADisplayLink&) = delete;
    CADisplayLink& operator=(const CADisplayLink&) = delete;

    // Starts firing on the main run loop (the only loop there is).
    void AddToRunLoop(RunLoop& loop);
    void SetPaused(bool paused);
    bool IsPaused() const { return m_Paused; }
    // Stops for good and drops the target.
    void Invalidate();
    bool IsValid() const { return m_Valid; }

    // The rate asked for; 0 or less means the screen's maximum. Effective from the next boundary.
    void SetPreferredFramesPerSecond(int32_t framesPerSecond);
    int32_t GetPreferredFramesPerSecond() const { return m_PreferredFramesPerSecond; }
    // Fires on every interval-th boundary (at least 1).
    void SetFrameInterval(int32_t interval);
    int32_t GetFrameInterval() const { return m_FrameInterval; }

    // The boundary of this tick, the link's period and the boundary of the next tick, in
    // host-clock seconds.
    double GetTimestamp() const { return m_Timestamp; }
    double GetDuration() const { return double(m_FrameInterval) / double(m_MaximumFramesPerSecond); }
    double GetTargetTimestamp() const { return m_Timestamp + GetDuration(); }

    // The number of boundaries per tick for a preferred rate and a screen maximum.
    static int32_t FrameIntervalFor(int32_t framesPerSecond, int32_t maximumFramesPerSecond);

private:
    CADisplayLink(Target target, int32_t maximumFramesPerSecond);
    // The first of this link's boundaries strictly after the time.
    double NextBoundaryAfter(double time) const;
    void Arm();
    void Disarm();
    void Fire();

    Target m_Target;
    RunLoop* m_Loop = nullptr;
    RunLoopTimerId m_Timer = 0;
    int32_t m_MaximumFramesPerSecond;
    int32_t m_PreferredFramesPerSecond = 0;
    int32_t m_FrameInterval = 1;
    double m_Timestamp = 0.0;
    bool m_Paused = false;
    bool m_Valid = true;
    std::weak_ptr<CADisplayLink> m_Self;
};
