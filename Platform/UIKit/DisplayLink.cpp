// The display link over the main run loop's timers.
#include "Platform/UIKit/DisplayLink.h"
#include <algorithm>
#include <cmath>
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/View.h"

namespace
{
// Times within this fraction of a refresh of a boundary count as on it.
constexpr double kBoundaryTolerance = 1e-6;
}

std::shared_ptr<CADisplayLink> CADisplayLink::DisplayLinkWithTarget(Target target, const UIScreen& screen)
{
    // The constructor is private, so std::make_shared cannot be used. The link keeps only a weak
    // pointer to itself, as a strong one would keep it alive for good.
    std::shared_ptr<CADisplayLink> link(new CADisplayLink(std::move(target), screen.GetMaximumFramesPerSecond()));
    link->m_Self = link;
    return link;
}

// A maximum of at least 1 keeps the divisions by it valid.
CADisplayLink::CADisplayLink(Target target, int32_t maximumFramesPerSecond)
    : m_Target(std::move(target))
    , m_MaximumFramesPerSecond(std::max(1, maximumFramesPerSecond))
{
}

CADisplayLink::~CADisplayLink()
{
    Disarm();
}

int32_t CADisplayLink::FrameIntervalFor(int32_t framesPerSecond, int32_t maximumFramesPerSecond)
{
    if (framesPerSecond <= 0 || maximumFramesPerSecond <= 0)
        return 1;
    // Halves round away from zero: 40 on 60 is 1.5 and gives 2. A rate far above the maximum, such
    // as 300 on 60, rounds to 0 and is raised to 1.
    return std::max(1, int32_t(std::lround(double(maximumFramesPerSecond) / double(framesPerSecond))));
}

void CADisplayLink::AddToRunLoop(RunLoop& loop)
{
    if (!m_Valid || m_Loop != nullptr)
        return;
    m_Loop = &loop;
    Arm();
}

void CADisplayLink::SetPaused(bool paused)
{
    if (paused == m_Paused)
        return;
    m_Paused = paused;
    if (paused)
        Disarm();
    else
        Arm();
}

void CADisplayLink::Invalidate()
{
    // Has to precede clearing m_Loop, which Disarm needs to remove the timer.
    Disarm();
    m_Valid = false;
    m_Loop = nullptr;
    m_Target = nullptr;
}

void CADisplayLink::SetPreferredFramesPerSecond(int32_t framesPerSecond)
{
    m_PreferredFramesPerSecond = framesPerSecond;
    SetFrameInterval(FrameIntervalFor(framesPerSecond, m_MaximumFramesPerSecond));
}

void CADisplayLink::SetFrameInterval(int32_t interval)
{
    interval = std::max(1, interval);
    if (interval == m_FrameInterval)
        return;
    m_FrameInterval = interval;
    // With no timer pending, as during a tick, the new interval is picked up by the next Arm.
    if (m_Timer != 0)
    {
        Disarm();
        Arm();
    }
}

double CADisplayLink::NextBoundaryAfter(double time) const
{
    // At 60 Hz with interval 2, time 0.04 is 1.2 periods, so the next boundary is 2 × 2/60. The
    // tolerance makes 1.9999999 count as 2; without it a tick could be armed again for the
    // boundary it is on.
    const double ticks = std::floor(time * double(m_MaximumFramesPerSecond) / double(m_FrameInterval) + kBoundaryTolerance);
    return (ticks + 1.0) * GetDuration();
}

void CADisplayLink::Arm()
{
    if (!m_Valid || m_Loop == nullptr || m_Paused || m_Timer != 0)
        return;
    // One tick at a time: the next one is armed after the target returns, on the first boundary
    // after that moment, so boundaries missed by a long tick are dropped.
    std::weak_ptr<CADisplayLink> self = m_Self;
    // The weak pointer lets a link be destroyed while its timer waits; once locked, it keeps the
    // link alive until Fire returns, even if the target drops the last owner.
    m_Timer = m_Loop->AddTimer(NextBoundaryAfter(RunLoop::Now()), 0.0, [self] {
        if (std::shared_ptr<CADisplayLink> link = self.lock())
            link->Fire();
    });
}

void CADisplayLink::Disarm()
{
    if (m_Timer != 0 && m_Loop != nullptr)
        m_Loop->RemoveTimer(m_Timer);
    m_Timer = 0;
}

void CADisplayLink::Fire()
{
    // Cleared before the target runs, so that a pause and resume inside the tick can arm the next
    // one.
    m_Timer = 0;
    if (!m_Valid || m_Paused)
        return;
    // The timestamp is the boundary at or before now, not the moment of the call: at 60 Hz and
    // interval 1, a tick run at 0.035 is stamped 2/60.
    const double ticks = std::floor(RunLoop::Now() * double(m_MaximumFramesPerSecond) / double(m_FrameInterval) + kBoundaryTolerance);
    m_Timestamp = ticks * GetDuration();
    UIView::RunLayoutPass();
    if (m_Target)
    {
        // A copy, because the target may call Invalidate, which clears m_Target while the function
        // is still running.
        Target target = m_Target;
        target(*this);
    }
    // Does nothing if the target paused or invalidated the link, or has already armed it by
    // resuming.
    Arm();
}
