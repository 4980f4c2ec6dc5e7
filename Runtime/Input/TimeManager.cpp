/*
 * Derives game time from a real-time source and splits it into frame time and fixed steps. Update
 * moves the frame clock once per frame; StepFixedTime is then called until it returns false,
 * letting the fixed clock catch up with the frame clock. Whichever of them ran last copies its
 * clock into m_ActiveClock, which the time queries read. ResetTime, OnPauseChanged and
 * OnLevelLoaded only set flags that change how the next Update or step behaves, besides restarting
 * values. Separately, MarkFrame records frame starts in a ring, from which the collector's time
 * budget is worked out.
 */
#include "Runtime/Input/TimeManager.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

VZ_DEFINE_OBJECT_CLASS(TimeManager)
VZ_IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

namespace
{
constexpr float kDefaultFixedStep = 0.02f;
constexpr float kDefaultMaximumAllowedTimestep = 1.0f / 3.0f;
constexpr float kDefaultMaximumParticleTimestep = 0.03f;
// Keeps the step above zero, so that 1 / step stays finite and each fixed step moves time forward.
constexpr float kMinimumFixedStep = 0.0001f;
constexpr float kMaximumFixedStep = 10.0f;
// Frames closer together than this advance game time by this much, scaled.
constexpr float kMinimumFrameAdvance = 0.00001f;
// Deltas not above this give an inverse delta of 1.
constexpr float kMinimumInvertibleDelta = 0.00001f;
// The advance of a resume frame before scaling.
constexpr float kResumeFrameAdvance = 0.02f;
// Time scales this close to 1 take the exact real elapsed time.
constexpr float kUnitScaleTolerance = 0.000001f;
// The collector gets at least this, and the spare time less this.
constexpr double kCollectorMargin = 0.001;

int32_t s_TargetFrameRate = -1;
TargetFrameRateListener s_TargetFrameRateListener = nullptr;
}

TimeManager::TimeManager(MemLabelId label)
    : GlobalGameManager(label)
    , m_TimeScale(1.0f)
    , m_MaximumAllowedTimestep(kDefaultMaximumAllowedTimestep)
    , m_MaximumParticleTimestep(kDefaultMaximumParticleTimestep)
    , m_RealTimeSource(&GetTimeSinceStartup)
{
    // Has to precede ResetTime, which divides by the fixed step.
    m_FixedClock.delta = kDefaultFixedStep;
    ResetTime(IsPlaying());
}

// Restores the settings only; the running clocks and frame counters keep their values.
void TimeManager::Reset()
{
    Super::Reset();
    m_FixedClock.delta = kDefaultFixedStep;
    m_TimeScale = 1.0f;
    m_MaximumAllowedTimestep = kDefaultMaximumAllowedTimestep;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
}

// Loading writes just the step itself, so the values derived from it are refreshed here.
void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_FixedClock.smoothDelta = m_FixedClock.delta;
    m_FixedClock.inverseDelta = 1.0f / m_FixedClock.delta;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Written so that a NaN read from data takes the lower bound as well.
    float& step = m_FixedClock.delta;
    // The step is repaired first because both maximums are compared with it: a step of 20 becomes
    // 10, and a maximum of 0.5 is then raised to 10.
    if (!(step >= kMinimumFixedStep))
        step = kMinimumFixedStep;
    if (step > kMaximumFixedStep)
        step = kMaximumFixedStep;
    if (!(m_MaximumAllowedTimestep >= step))
        m_MaximumAllowedTimestep = step;
    if (!(m_MaximumParticleTimestep >= step))
        m_MaximumParticleTimestep = step;
}

void TimeManager::ResetTime(bool playing)
{
    m_FrameClock.current = m_FrameClock.previous = m_FrameClock.unscaledTime = 0.0;
    if (playing)
    {
        m_FrameClock.delta = m_FrameClock.unscaledDelta = kResumeFrameAdvance;
        m_FrameClock.inverseDelta = 50.0f;
    }
    else
    {
        m_FrameClock.delta = 0.0f;
        m_FrameClock.inverseDelta = 0.0f;
    }
    m_FrameClock.smoothDelta = m_FrameClock.smoothingWeight = 0.0f;

    m_FixedClock.current = m_FixedClock.previous = m_FixedClock.unscaledTime = 0.0;
    // The fixed step is a setting and survives the reset; the other fixed values are rebuilt from
    // it.
    m_FixedClock.unscaledDelta = m_FixedClock.delta;
    m_FixedClock.inverseDelta = 1.0f / m_FixedClock.delta;

    m_ActiveClock = m_FrameClock;
    // The first Update keeps the time, the second advances by the resume step, and the first
    // StepFixedTime runs even though no step is due.
    m_SkipNextAdvance = m_ResumeFrame = m_SeedFixedStep = true;
    m_FrameCount = m_FrameSerial = 0;
    m_GameClockOffset = m_ClockZero = RealTime();
    m_LevelLoadOffset = 0.0;
    // Invoked last, so that callbacks see the restarted clocks.
    GlobalCallbacks::Get().timeManagerReset.Invoke();
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_FrameSerial;

    const double now = RealTime();
    const double real = now - m_ClockZero;
    // Taken before unscaledTime is overwritten, since it is the difference to the previous frame.
    // It is neither clamped nor scaled.
    m_FrameClock.unscaledDelta = static_cast<float>(real - m_FrameClock.unscaledTime);
    m_FrameClock.unscaledTime = real;

    // A skipped frame still counts and moves the unscaled time, but leaves game time and the
    // active clock untouched.
    if (m_SkipNextAdvance)
    {
        m_SkipNextAdvance = false;
        return;
    }

    const double current = m_FrameClock.current;
    const bool resuming = m_ResumeFrame;
    double next;
    if (resuming)
        next = current + static_cast<float>(m_TimeScale * kResumeFrameAdvance);
    else
    {
        // Real time since the last advance. If that one ended at real time 100 with game time
        // 0.02, the offset is 99.98, and at 100.125 this gives 0.125.
        const double elapsed = (now - m_GameClockOffset) - current;
        // The limit applies to real time, before scaling: 2 seconds at scale 2 advance by 2/3, not
        // by 1/3.
        if (elapsed > m_MaximumAllowedTimestep)
            next = current + static_cast<float>(m_MaximumAllowedTimestep * m_TimeScale);
        else if (elapsed < static_cast<double>(kMinimumFrameAdvance))
            next = current + static_cast<float>(m_TimeScale * kMinimumFrameAdvance);
        else if (std::fabs(m_TimeScale - 1.0f) <= kUnitScaleTolerance)
            next = now - m_GameClockOffset;
        else
            next = current + static_cast<float>(static_cast<float>(elapsed) * m_TimeScale);
    }

    m_FrameClock.previous = current;
    m_FrameClock.current = next;
    m_FrameClock.delta = static_cast<float>(next - current);
    m_FrameClock.inverseDelta = m_FrameClock.delta > kMinimumInvertibleDelta ? 1.0f / m_FrameClock.delta : 1.0f;

    // The weight runs 0.2, 0.36, 0.488 and on towards 1, so the newest delta counts fully at
    // first, then 0.56, 0.41 and down towards 0.2. The average thus needs no start value.
    m_FrameClock.smoothingWeight = m_FrameClock.smoothingWeight * 0.8f + 0.2f;
    const float weight = 0.2f / m_FrameClock.smoothingWeight;
    m_FrameClock.smoothDelta = weight * m_FrameClock.delta + (1.0f - weight) * m_FrameClock.smoothDelta;

    m_ActiveClock = m_FrameClock;
    // Rebasing on the time actually reached drops whatever was clamped away; later frames do not
    // catch it up.
    m_GameClockOffset = now - next;
    if (resuming)
    {
        m_ResumeFrame = false;
        // Restarts the average, so the artificial resume delta does not weigh on the next frame.
        m_FrameClock.smoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    const double fixedTime = m_FixedClock.current;
    const double next = fixedTime + static_cast<double>(m_FixedClock.delta);
    const double frameTime = m_FrameClock.current;

    // No step due; also when a time is NaN, so that the fixed phase always ends.
    if (!(next <= frameTime))
    {
        if (!m_SeedFixedStep)
        {
            m_ActiveClock = m_FrameClock;
            return false;
        }
        // Reached by the seed step alone: it runs at the current fixed time without moving it.
        m_FixedClock.previous = fixedTime;
    }
    else
    {
        m_FixedClock.previous = fixedTime;
        if (!m_SeedFixedStep)
            m_FixedClock.current = next;
    }

    // A scale of 0 would divide by zero, so the unscaled values then stay as they were.
    if (m_TimeScale != 0.0f)
    {
        // Game time behind the frame is converted to real time: 0.04 behind at scale 2 is 0.02 of
        // real time.
        const double unscaled = m_FrameClock.unscaledTime + (m_FixedClock.current - frameTime) / m_TimeScale;
        m_FixedClock.unscaledDelta = static_cast<float>(unscaled - m_FixedClock.unscaledTime);
        m_FixedClock.unscaledTime = unscaled;
    }

    m_ActiveClock = m_FixedClock;
    m_SeedFixedStep = false;
    return true;
}

bool TimeManager::IsFixedStepDue() const
{
    return m_FixedClock.current + static_cast<double>(m_FixedClock.delta) <= m_FrameClock.current || m_SeedFixedStep;
}

void TimeManager::MarkFrame(int32_t kind)
{
    if (kind == kFrameStart)
    {
        const double now = RealTime();
        m_LastFrameStart = now;
        // The slot follows m_FrameCount, so Update has to run between two start marks or the
        // second overwrites the first.
        m_FrameStartHistory[m_FrameCount % kFrameStartHistorySize] = now;
    }
    else if (kind == kFrameEnd)
        RunIncrementalGCSlice();
}

void TimeManager::OnPauseChanged()
{
    m_ResumeFrame = true;
}

void TimeManager::OnLevelLoaded()
{
    m_LevelLoadOffset = -m_FrameClock.current;
    m_SkipNextAdvance = true;
    m_ResumeFrame = true;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return RealTime() - m_ClockZero;
}

uint64_t TimeManager::ComputeIncrementalGCBudget() const
{
    // The shortest recent frame interval, leaving out the pair across the ring's seam.
    const int32_t seam = m_FrameCount % kFrameStartHistorySize - 1;
    double shortest = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i + 1 < kFrameStartHistorySize; ++i)
        if (i != seam)
            shortest = std::min(shortest, m_FrameStartHistory[i + 1] - m_FrameStartHistory[i]);
    // Until 100 frames were marked an unwritten slot makes this 0 or less.
    if (!(shortest > 0.0))
        return 0;
    // With a 10 ms interval and 3 ms spent, 7 ms remain and 6 ms are given, as 6000000
    // nanoseconds.
    const double remaining = shortest - (RealTime() - m_LastFrameStart);
    return static_cast<uint64_t>(std::max(remaining - kCollectorMargin, kCollectorMargin) * 1000000000.0);
}

void TimeManager::RunIncrementalGCSlice()
{
    const uint64_t budget = ComputeIncrementalGCBudget();
    if (budget == 0 || GetScriptingManager() == nullptr || !ScriptingGCIsIncremental())
        return;
    ScriptingGCCollectIncremental(static_cast<int64_t>(budget));
}

// The offsets are not rebased, so a source with another origin needs a ResetTime afterwards.
void TimeManager::SetRealTimeSource(RealTimeSource source)
{
    m_RealTimeSource = source != nullptr ? source : &GetTimeSinceStartup;
}

void TimeManager::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TimeManager>(row, false));
}

TimeManager* GetTimeManagerPtr()
{
    Object* manager = GetManagerFromTable(kTimeManagerSlot);
    // The type test guards the cast: a slot holding another kind of object gives null.
    return manager != nullptr && manager->Is<TimeManager>() ? static_cast<TimeManager*>(manager) : nullptr;
}

TimeManager& GetTimeManager()
{
    TimeManager* manager = GetTimeManagerPtr();
    if (manager == nullptr)
        FatalErrorString("The time manager does not exist");
    return *manager;
}

int32_t GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int32_t frameRate)
{
    s_TargetFrameRate = frameRate;
    // Called for every set, even when the rate is unchanged.
    if (s_TargetFrameRateListener != nullptr)
        s_TargetFrameRateListener(frameRate);
}

void SetTargetFrameRateListener(TargetFrameRateListener listener)
{
    s_TargetFrameRateListener = listener;
}
