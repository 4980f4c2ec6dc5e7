/*
 * Keeps a video's presentation time and, beside it, the time of an optional reference, so that
 * drift between the two can be measured. Neither is counted up: each is the rate times the
 * distance from a stored start to now, and pauses, seeks and rate changes move that start. The
 * base class updates the reference part, then calls an On... hook in which the clip clock does the
 * same arithmetic on its own source clock. A rate of 0 cannot be divided by, so a frozen time
 * stands in for the start.
 */
#include "Modules/Video/Public/Base/VideoPresentationClock.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Input/TimeManager.h"

namespace
{
VideoRealtimeSourceClock s_RealtimeSourceClock;
}

double VideoRealtimeSourceClock::GetTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
}

VideoRealtimeSourceClock* GetVideoRealtimeSourceClock()
{
    return &s_RealtimeSourceClock;
}

void VideoPresentationClock::Start()
{
    const int32_t old = m_State;
    m_State = kPlaying;
    m_ResyncPending = false;
    m_UserSeekPending = false;
    if (m_ReferenceSource != nullptr)
    {
        // A resume moves the start by the length of the pause: start 2, paused at 5, resumed at 9
        // gives start 6, and the elapsed time is still 3.
        if (old == kStopped)
            m_ReferenceStart = m_ReferenceSource->seconds;
        else if (old == kPaused)
            m_ReferenceStart += m_ReferenceSource->seconds - m_ReferencePauseTime;
    }
    OnStart(old);
}

void VideoPresentationClock::Pause()
{
    const int32_t old = m_State;
    // A second pause keeps the first pause time, otherwise the time between the two would count as
    // played.
    if (old != kPaused)
        m_ReferencePauseTime = m_ReferenceSource != nullptr ? m_ReferenceSource->seconds : 0.0;
    m_State = kPaused;
    OnPause(old);
}

void VideoPresentationClock::Stop()
{
    const int32_t old = m_State;
    m_State = kStopped;
    OnStop(old);
}

void VideoPresentationClock::SetTime(double time)
{
    m_UserSeekPending = false;
    const double rate = GetRate();
    if (rate < 0.0)
        return;
    if (rate == 0.0)
        m_FrozenReferenceTime = time;
    else if (!m_ResyncPending)
    {
        // Solves rate * (base - start) = time for the start: time 6 at rate 2 with the reference
        // at 10 gives start 7. During a resync the start stays, so the seek moves the playback and
        // not the reference it is chasing.
        const double base = m_State == kPaused ? m_ReferencePauseTime : (m_ReferenceSource != nullptr ? m_ReferenceSource->seconds : -0.0);
        m_ReferenceStart = base - time / rate;
    }
    OnTimeSet(time);
}

void VideoPresentationClock::SetReferenceSource(ReferenceTimeSource* source)
{
    m_ReferenceSource = source;
    if (m_State == kPaused)
        OnPause(kPaused);
    else if (m_State == kPlaying)
        Start();
}

// Not scaled by the rate, so that OnReferenceRateChanged can apply the old one.
double VideoPresentationClock::ReferenceElapsed() const
{
    if (m_State == kPaused)
        return m_ReferencePauseTime - m_ReferenceStart;
    if (m_ReferenceSource != nullptr)
        return m_ReferenceSource->seconds - m_ReferenceStart;
    return 0.0;
}

double VideoPresentationClock::GetReferenceTime()
{
    const double rate = GetRate();
    if (rate == 0.0)
        return m_FrozenReferenceTime;
    if (m_State == kPaused)
        return rate * (m_ReferencePauseTime - m_ReferenceStart);
    if (m_ReferenceSource != nullptr)
        return rate * (m_ReferenceSource->seconds - m_ReferenceStart);
    return 0.0;
}

void VideoPresentationClock::OnReferenceRateChanged(double oldRate, double newRate)
{
    if (oldRate != 0.0 && newRate == 0.0)
        m_FrozenReferenceTime = oldRate * ReferenceElapsed();
    else if (oldRate == 0.0 && newRate != 0.0)
    {
        if (m_ReferenceSource != nullptr)
        {
            const double d = m_FrozenReferenceTime / newRate;
            m_ReferenceStart = m_ReferenceSource->seconds - d;
            if (m_State == kPaused)
                m_ReferencePauseTime = m_ReferenceStart + d;
        }
        // A negative value marks the reference as not frozen; ComputeDrift tests for it.
        m_FrozenReferenceTime = -1.0;
    }
    OnRateChanged(oldRate, newRate);
}

// Positive drift means the reference is ahead. On false, the drift is left unwritten.
bool VideoPresentationClock::ComputeDrift(bool loop, double* drift, double duration)
{
    if (m_ResyncPending || m_UserSeekPending || m_ReferenceSource == nullptr || !(m_FrozenReferenceTime < 0.0))
        return false;
    const double reference = GetReferenceTime();
    const double wrapped = loop ? std::fmod(reference, duration) : std::min(reference, duration);
    const double current = GetPresentationTime();
    *drift = wrapped - current;
    if (!loop)
        return true;
    // Handles times on either side of the loop point: with duration 10, reference 9.8 and playback
    // 0.1, the plain 9.7 becomes 9.8 - 10.1 = -0.3.
    const double d = *drift;
    if (wrapped > current && wrapped + d > duration && current - d < 0.0)
        *drift = wrapped - (current + duration);
    else if (current > wrapped && current - d > duration && wrapped + d < 0.0)
        *drift = (wrapped + duration) - current;
    return true;
}

VideoClipPresentationClock::VideoClipPresentationClock()
    : m_SourceClock(GetVideoRealtimeSourceClock())
{
}

// Takes the rate as an argument because OnRateChanged needs the time under the old one.
double VideoClipPresentationClock::TimeAt(double rate)
{
    if (m_SourceClock == nullptr)
        return 0.0;
    if (rate == 0.0)
        return m_FrozenTime;
    switch (GetState())
    {
        case kPaused: return (m_PauseTime - m_Start) * rate;
        case kPlaying: return (m_SourceClock->GetTime() - m_Start) * rate;
        default: return 0.0;
    }
}

void VideoClipPresentationClock::SetSourceClock(VideoRealtimeSourceClock* source)
{
    m_SourceClock = source;
    OnTimeSet(GetPresentationTime());
}

void VideoClipPresentationClock::OnStart(int32_t oldState)
{
    if (m_SourceClock == nullptr)
        return;
    if (oldState == kStopped)
        m_Start = m_SourceClock->GetTime();
    else if (oldState == kPaused)
        m_Start += m_SourceClock->GetTime() - m_PauseTime;
}

void VideoClipPresentationClock::OnPause(int32_t oldState)
{
    if (m_SourceClock == nullptr)
        return;
    const double now = m_SourceClock->GetTime();
    if (oldState != kPaused)
        m_PauseTime = now;
    // Paused straight from stopped, start and pause time are equal, so the time reads 0.
    if (oldState == kStopped)
        m_Start = now;
}

void VideoClipPresentationClock::OnTimeSet(double time)
{
    if (m_SourceClock == nullptr)
        return;
    if (m_Rate == 0.0)
        m_FrozenTime = time;
    else
        m_Start = (GetState() == kPaused ? m_PauseTime : m_SourceClock->GetTime()) - time / m_Rate;
}

// Keeps the time continuous across the change. m_Rate must already hold the new rate, since
// OnTimeSet divides by it.
void VideoClipPresentationClock::OnRateChanged(double oldRate, double newRate)
{
    const double time = TimeAt(oldRate);
    if (oldRate != 0.0 && newRate == 0.0)
        m_FrozenTime = time;
    else if (oldRate == 0.0 && newRate != 0.0)
    {
        if (m_SourceClock != nullptr)
        {
            m_Start = m_SourceClock->GetTime() - m_FrozenTime / newRate;
            if (GetState() == kPaused)
                m_PauseTime = m_Start + m_FrozenTime / newRate;
        }
    }
    else
        OnTimeSet(time);
}
