#pragma once
// The time manager (manager slot 7): every clock of the running player. The game time advances
// once per frame (scaled and clamped against long frames), the fixed-step time runs the
// fixed-update phase, and the active clock is what every query reads: the frame clock, or the
// fixed clock while a fixed step runs. Also keeps the frame counters, the smoothed delta, the
// time since the last scene load, and hands the spare time at the end of a frame to an
// incremental managed collector. Main thread; allocates nothing per frame.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

// One clock.
struct ClockState
{
    double current = 0.0;      // time of the current frame or step, seconds
    double previous = 0.0;     // time of the previous frame or step
    double unscaledTime = 0.0; // time on the unscaled (real) timeline
    float delta = 0.0f;        // current minus previous
    float unscaledDelta = 0.0f;
    float smoothDelta = 0.0f;
    float smoothingWeight = 0.0f;
    float inverseDelta = 0.0f; // 1/delta, or 1 when delta is not above 0.00001
};

class TimeManager : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    // The kinds MarkFrame accepts.
    enum FrameMark : int32_t
    {
        kFrameStart = 0,         // start of every player loop
        kFrameEnd = 1,           // end of every player loop: runs the collector slice
        kBeforeGraphicsWait = 2, // accepted, no effect
        kAfterGraphicsWait = 3,  // accepted, no effect
        kTimeUpdateStep = 4,     // accepted, no effect
    };

    // Where real time (seconds) is read from; the engine clock unless replaced.
    typedef double (*RealTimeSource)();

    explicit TimeManager(MemLabelId label);

    // Fixed clock: smoothed delta = fixed step, inverse delta = 1 / fixed step.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Clamps the fixed step into [0.0001, 10] and raises both maximum timesteps to at least it.
    void CheckConsistency() override;
    // Fixed step 0.02, time scale 1, maximum allowed timestep 1/3, maximum particle timestep 0.03.
    void Reset() override;

    // Advances the frame clock; once per frame.
    virtual void Update();
    // The condition of the fixed-update phase: true runs one more step with the fixed clock active;
    // false restores the frame clock.
    bool StepFixedTime();
    // StepFixedTime's test without side effects.
    bool IsFixedStepDue() const;
    void MarkFrame(int32_t kind);
    // Restarts every clock at 0 and invokes the time-reset callbacks.
    void ResetTime(bool playing);
    // On every change of the player's pause state: the next frame advances by a fixed 0.02 × scale.
    void OnPauseChanged();
    // When a scene load was integrated: the next frame keeps the time, the one after advances by a
    // fixed 0.02 × scale, and time since level load restarts at this frame's time.
    void OnLevelLoaded();
    // Real time since the last ResetTime.
    double GetRealtimeSinceStartup() const;
    // Gives an incremental collector the time left until the shortest recent frame interval is
    // over (at least 1 ms); nothing before 100 frames were marked or when the collector is not
    // incremental.
    void RunIncrementalGCSlice();
    // The budget of that slice in nanoseconds; 0 when no slice is due.
    uint64_t ComputeIncrementalGCBudget() const;

    void SetRealTimeSource(RealTimeSource source);

    const ClockState& GetActiveClock() const { return m_ActiveClock; }
    const ClockState& GetFrameClock() const { return m_FrameClock; }
    const ClockState& GetFixedClock() const { return m_FixedClock; }
    // Active current time ("time"), delta and inverse delta.
    double GetCurTime() const { return m_ActiveClock.current; }
    float GetDeltaTime() const { return m_ActiveClock.delta; }
    float GetSmoothDeltaTime() const { return m_ActiveClock.smoothDelta; }
    float GetInvDeltaTime() const { return m_ActiveClock.inverseDelta; }
    double GetTimeSinceLevelLoad() const { return m_ActiveClock.current + m_LevelLoadOffset; }
    double GetFixedCurrentTime() const { return m_FixedClock.current; }
    double GetFrameCurrentTime() const { return m_FrameClock.current; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetFrameSerial() const { return m_FrameSerial; }

    // The serialized settings; CheckConsistency repairs what the setters store.
    float GetFixedDeltaTime() const { return m_FixedClock.delta; }
    void SetFixedDeltaTime(float step) { m_FixedClock.delta = step; }
    float GetTimeScale() const { return m_TimeScale; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    float GetMaximumAllowedTimestep() const { return m_MaximumAllowedTimestep; }
    void SetMaximumAllowedTimestep(float step) { m_MaximumAllowedTimestep = step; }
    float GetMaximumParticleTimestep() const { return m_MaximumParticleTimestep; }
    void SetMaximumParticleTimestep(float step) { m_MaximumParticleTimestep = step; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static constexpr int32_t kFrameStartHistorySize = 100;

private:
    double RealTime() const { return m_RealTimeSource(); }

    ClockState m_FixedClock;
    ClockState m_FrameClock;
    ClockState m_ActiveClock;
    bool m_SkipNextAdvance = false;
    bool m_ResumeFrame = false;
    bool m_SeedFixedStep = false;
    int32_t m_FrameCount = 0;
    int32_t m_FrameSerial = 0;
    double m_GameClockOffset = 0.0; // real time minus game time, as of the last advance
    double m_ClockZero = 0.0;       // real time at the last ResetTime
    double m_LevelLoadOffset = 0.0; // minus the frame time at the last completed scene load
    float m_TimeScale;
    float m_MaximumAllowedTimestep;
    float m_MaximumParticleTimestep;
    double m_LastFrameStart = 0.0;
    double m_FrameStartHistory[kFrameStartHistorySize] = {};
    RealTimeSource m_RealTimeSource;
};

template<typename TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedClock.delta, "Fixed Timestep");
    transfer.Transfer(m_MaximumAllowedTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
}

// The time manager of manager slot 7; GetTimeManager requires it to exist.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();

// The application's target frame rate, initially -1. Setting it stores the value, then tells the
// listener the shell installed (its display link follows the rate).
int32_t GetTargetFrameRate();
void SetTargetFrameRate(int32_t frameRate);
using TargetFrameRateListener = void (*)(int32_t frameRate);
// Installs the listener (null removes it).
void SetTargetFrameRateListener(TargetFrameRateListener listener);
