/*
 * Runs a real TimeManager against a clock the tests set by hand, so that each frame's real
 * duration is exact. The fixture creates the manager, swaps in that clock and resets the time; the
 * tests then play frames and compare the frame, fixed and active clocks with traced values.
 * Further tests cover the repair and storage of the settings, the collector budget, the manager
 * slot and the target frame rate. The clock, the slot table and the frame rate are shared by the
 * whole process, so tests set or restore them themselves.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

namespace
{
// The real-time source of the tests: a clock the test sets.
double s_Now = 0.0;
// The source is a plain function pointer and can carry no state, which is why the clock is a
// global.
double TestClock()
{
    return s_Now;
}

class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Time = static_cast<TimeManager*>(Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        ASSERT_NE(nullptr, m_Time);
        // The clock is set before ResetTime reads it, so real time 100 becomes the zero point.
        // Starting away from 0 exposes code that forgets to subtract it.
        s_Now = 100.0;
        m_Time->SetRealTimeSource(&TestClock);
        m_Time->ResetTime(true);
    }
    void TearDown() override { DestroySingleObject(m_Time); }

    // The two frames after a reset: the first keeps time 0, the second advances by 0.02 × scale.
    void RunPastResume()
    {
        m_Time->Update();
        s_Now += 0.25;
        m_Time->Update();
    }
    // One frame, real time advancing by seconds.
    void Frame(double seconds)
    {
        s_Now += seconds;
        m_Time->Update();
    }
    // Reads the active clock, so it gives the fixed time while a fixed step runs.
    double Time() const { return m_Time->GetCurTime(); }

    TimeManager* m_Time = nullptr;
};
}

TEST_F(TimeManagerTest, DefaultsAndTheResetClocks)
{
    EXPECT_FLOAT_EQ(0.02f, m_Time->GetFixedDeltaTime());
    EXPECT_EQ(1.0f, m_Time->GetTimeScale());
    EXPECT_EQ(0.33333334f, m_Time->GetMaximumAllowedTimestep());
    EXPECT_EQ(0.03f, m_Time->GetMaximumParticleTimestep());

    EXPECT_EQ(0.0, Time());
    EXPECT_EQ(0.02f, m_Time->GetDeltaTime());
    EXPECT_EQ(50.0f, m_Time->GetInvDeltaTime());
    EXPECT_EQ(0, m_Time->GetFrameCount());
    EXPECT_EQ(0.02f, m_Time->GetFixedClock().unscaledDelta);
    EXPECT_FLOAT_EQ(50.0f, m_Time->GetFixedClock().inverseDelta);

    // When not playing, delta and inverse delta start at 0 instead of 0.02 and 50.
    m_Time->ResetTime(false);
    EXPECT_EQ(0.0f, m_Time->GetDeltaTime());
    EXPECT_EQ(0.0f, m_Time->GetInvDeltaTime());

    m_Time->SetTimeScale(3.0f);
    m_Time->SetFixedDeltaTime(0.5f);
    m_Time->Reset();
    EXPECT_EQ(1.0f, m_Time->GetTimeScale());
    EXPECT_EQ(0.02f, m_Time->GetFixedDeltaTime());
}

TEST_F(TimeManagerTest, ResetInvokesTheTimeResetCallbacks)
{
    // Static, so that the lambda needs no capture.
    static int resets = 0;
    auto onReset = []() { ++resets; };
    GlobalCallbacks::Get().timeManagerReset.Register(onReset);
    resets = 0;
    m_Time->ResetTime(true);
    GlobalCallbacks::Get().timeManagerReset.Unregister(onReset);
    EXPECT_EQ(1, resets);
}

TEST_F(TimeManagerTest, FirstFrameKeepsTimeSecondAdvancesByTheResumeStepThenRealTime)
{
    for (float scale : {1.0f, 0.5f, 3.0f})
    {
        m_Time->SetTimeScale(scale);
        m_Time->ResetTime(true);
        Frame(1.0);
        EXPECT_EQ(1, m_Time->GetFrameCount());
        EXPECT_EQ(1, m_Time->GetFrameSerial());
        EXPECT_EQ(0.0, Time());

        Frame(1.0); // the real time passed does not matter
        // Rounded to float before widening, as Update does; a product in double would miss the
        // exact comparison.
        const double resumed = static_cast<float>(0.02f * scale);
        EXPECT_EQ(resumed, Time()) << scale;
        EXPECT_EQ(static_cast<float>(resumed), m_Time->GetDeltaTime());

        Frame(0.125);
        // Scale 1 adds the elapsed time as a double, other scales go through float. At scale 0.5
        // the time is 0.01 + 0.0625 = 0.0725.
        const double expected = scale == 1.0f ? resumed + 0.125 : resumed + static_cast<float>(0.125f * scale);
        EXPECT_DOUBLE_EQ(expected, Time()) << scale;
        EXPECT_EQ(3, m_Time->GetFrameCount());
    }
}

TEST_F(TimeManagerTest, LongFramesAreClampedAndShortFramesAdvanceAMinimum)
{
    const struct
    {
        float scale;
        double realSeconds;
        // Expected game-time advance. The limit and the minimum are both multiplied by the scale,
        // so 2 seconds at scale 2 give 2/3.
        float advance;
    } cases[] = {
        {1.0f, 2.0, 0.33333334f},
        {2.0f, 2.0, 0.6666667f},
        {1.0f, 0.000001, static_cast<float>(1.0f * 0.00001f)},
        {2.0f, 0.000001, static_cast<float>(2.0f * 0.00001f)},
        {0.5f, 0.000001, static_cast<float>(0.5f * 0.00001f)},
    };
    for (const auto& c : cases)
    {
        m_Time->SetTimeScale(c.scale);
        m_Time->ResetTime(true);
        RunPastResume();
        const double before = Time();
        Frame(c.realSeconds);
        EXPECT_DOUBLE_EQ(before + c.advance, Time()) << c.scale << " " << c.realSeconds;
        EXPECT_FLOAT_EQ(c.advance, m_Time->GetDeltaTime());
        // The unscaled delta keeps the full 2 seconds although game time was clamped.
        EXPECT_FLOAT_EQ(static_cast<float>(c.realSeconds), m_Time->GetFrameClock().unscaledDelta);
    }
    // The last delta is not above 0.00001: its inverse delta is 1.
    EXPECT_EQ(1.0f, m_Time->GetInvDeltaTime());
}

TEST_F(TimeManagerTest, ScalesNearOneTakeTheExactElapsedTime)
{
    // The first scale is about 0.0000005 from 1, inside the tolerance of 0.000001, and takes the
    // elapsed time unscaled. The second lies outside and advances by 0.12625.
    const float scales[] = {1.0000005f, 1.01f};
    for (float scale : scales)
    {
        m_Time->SetTimeScale(scale);
        m_Time->ResetTime(true);
        RunPastResume();
        const double before = Time();
        Frame(0.125);
        const double expected = scale == 1.0000005f ? before + 0.125 : before + static_cast<float>(0.125f * scale);
        EXPECT_DOUBLE_EQ(expected, Time()) << scale;
    }
}

TEST_F(TimeManagerTest, TimeScaleZeroFreezesGameTimeButNotUnscaledTime)
{
    m_Time->SetTimeScale(0.0f);
    m_Time->ResetTime(true);
    RunPastResume();
    Frame(0.5);
    EXPECT_EQ(0.0, Time());
    // The 0.25 seconds of the resume frame plus 0.5.
    EXPECT_DOUBLE_EQ(0.75, m_Time->GetActiveClock().unscaledTime);
    EXPECT_TRUE(m_Time->StepFixedTime()); // the seed step
    // At scale 0 the step skips the division and leaves the fixed unscaled time at its reset
    // value.
    EXPECT_EQ(0.0, m_Time->GetFixedClock().unscaledTime);
    // The next step would be at 0.02, but the frame time is still 0.
    EXPECT_FALSE(m_Time->StepFixedTime());
}

TEST_F(TimeManagerTest, SmoothingStartsAtTheDeltaAfterAResume)
{
    RunPastResume();
    Frame(0.1);
    // The resume frame cleared the weight, so this frame's weight is 0.2 and its delta counts 0.2
    // / 0.2 = 1.
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), m_Time->GetActiveClock().smoothDelta);
    const float first = m_Time->GetDeltaTime();
    Frame(0.2);
    // Weight 0.2 × 0.8 + 0.2 = 0.36, so the new delta counts 0.2 / 0.36.
    const float k = 0.2f / 0.36f;
    // About 0.556 × 0.2 + 0.444 × 0.1 = 0.156.
    EXPECT_NEAR(k * 0.2f + (1.0f - k) * first, m_Time->GetActiveClock().smoothDelta, 1e-6);
}

TEST_F(TimeManagerTest, FixedStepsFillTheFrameAfterTheSeedStep)
{
    EXPECT_TRUE(m_Time->IsFixedStepDue()); // the seed step is pending
    RunPastResume();
    Frame(0.03); // frame time 0.02 + 0.03
    ASSERT_NEAR(0.05, m_Time->GetFrameCurrentTime(), 1e-6);

    std::vector<double> stepTimes;
    while (m_Time->StepFixedTime())
    {
        stepTimes.push_back(Time());
        EXPECT_EQ(m_Time->GetFixedCurrentTime(), Time());
        EXPECT_EQ(0.02f, m_Time->GetDeltaTime());
        // Ends the test, instead of looping on, should the fixed phase not stop by itself.
        ASSERT_LT(stepTimes.size(), 10u);
    }
    // The float step widened to double, the same value the clock adds up; a double 0.02 would
    // differ in the last digits.
    const double step = 0.02f;
    // The seed step at 0, then 0.02 and 0.04; 0.06 lies past the frame time of 0.05.
    ASSERT_EQ(3u, stepTimes.size());
    EXPECT_EQ(0.0, stepTimes[0]); // seed: runs at 0 although 0.02 was not due before the frames
    EXPECT_EQ(step, stepTimes[1]);
    EXPECT_EQ(step + step, stepTimes[2]);
    EXPECT_EQ(step, m_Time->GetFixedClock().previous);
    // The failed call restored the frame clock.
    EXPECT_EQ(m_Time->GetFrameCurrentTime(), Time());
    EXPECT_FALSE(m_Time->IsFixedStepDue());
    // The fixed unscaled time lies as far behind the frame's unscaled time as the fixed time does.
    EXPECT_NEAR(m_Time->GetFrameClock().unscaledTime - (m_Time->GetFrameCurrentTime() - stepTimes[2]), m_Time->GetFixedClock().unscaledTime, 1e-9);
}

TEST_F(TimeManagerTest, ANaNTimeScaleDoesNotStepForever)
{
    // The resume frame multiplies by this scale, so the frame time itself becomes NaN.
    m_Time->SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    RunPastResume();
    Frame(0.1);
    int steps = 0;
    // Every comparison with NaN is false, so after the seed step none counts as due. The bound of
    // 10 keeps a failure from hanging the test.
    while (m_Time->StepFixedTime() && steps < 10)
        ++steps;
    EXPECT_EQ(1, steps); // the seed step only
}

TEST_F(TimeManagerTest, TheSeedStepRunsAtZeroRightAfterAReset)
{
    // No frame has run, so a step at 0.02 is not due; only the seed flag lets this one through.
    EXPECT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(0.0, Time());
    EXPECT_EQ(0.0, m_Time->GetFixedClock().previous);
    EXPECT_FALSE(m_Time->IsFixedStepDue());
    EXPECT_FALSE(m_Time->StepFixedTime());
}

TEST_F(TimeManagerTest, ALevelLoadSkipsAFrameResumesAndRestartsTimeSinceLevelLoad)
{
    RunPastResume();
    Frame(0.5);
    // The 0.5 second frame was clamped, so this is about 0.02 + 0.333 = 0.353.
    const double loadedAt = Time();
    m_Time->OnLevelLoaded();
    EXPECT_DOUBLE_EQ(0.0, m_Time->GetTimeSinceLevelLoad());
    // The skipped frame: its 3 seconds never reach game time.
    Frame(3.0);
    EXPECT_EQ(loadedAt, Time());
    // The resume frame advances by 0.02 and drops the real time passed as well.
    Frame(3.0);
    EXPECT_DOUBLE_EQ(loadedAt + 0.02f, Time());
    EXPECT_FLOAT_EQ(0.02f, static_cast<float>(m_Time->GetTimeSinceLevelLoad()));
}

TEST_F(TimeManagerTest, APauseChangeMakesTheNextFrameAResumeFrame)
{
    m_Time->SetTimeScale(2.0f);
    RunPastResume();
    const double before = Time();
    m_Time->OnPauseChanged();
    // Without the resume flag these 30 seconds would be clamped and scaled to about 0.667; with it
    // the advance is 0.04.
    Frame(30.0);
    EXPECT_DOUBLE_EQ(before + static_cast<float>(0.02f * 2.0f), Time());
}

TEST_F(TimeManagerTest, RealtimeSinceStartupCountsFromTheLastReset)
{
    s_Now = 500.0;
    // Moves the zero point from 100 to 500, so earlier real time no longer counts.
    m_Time->ResetTime(true);
    EXPECT_EQ(0.0, m_Time->GetRealtimeSinceStartup());
    s_Now += 1.5;
    EXPECT_DOUBLE_EQ(1.5, m_Time->GetRealtimeSinceStartup());
}

TEST_F(TimeManagerTest, CheckConsistencyClampsTheSettings)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        // Values as set, followed by the values expected after the repair. The setters store them
        // unchecked, so even NaN gets as far as CheckConsistency.
        float fixedStep, maximumAllowed, maximumParticle;
        float expectedStep, expectedAllowed, expectedParticle;
    } cases[] = {
        {0.0f, 0.5f, 0.5f, 0.0001f, 0.5f, 0.5f},
        {-1.0f, 0.5f, 0.5f, 0.0001f, 0.5f, 0.5f},
        {20.0f, 0.5f, 0.03f, 10.0f, 10.0f, 10.0f},
        {0.02f, 0.01f, 0.03f, 0.02f, 0.02f, 0.03f},
        {0.05f, 0.33333334f, 0.03f, 0.05f, 0.33333334f, 0.05f},
        {kNaN, kNaN, kNaN, 0.0001f, 0.0001f, 0.0001f},
    };
    for (const auto& c : cases)
    {
        m_Time->SetFixedDeltaTime(c.fixedStep);
        m_Time->SetMaximumAllowedTimestep(c.maximumAllowed);
        m_Time->SetMaximumParticleTimestep(c.maximumParticle);
        // In the NaN row the step becomes 0.0001 first, and both maximums then fall back to that
        // repaired step.
        m_Time->CheckConsistency();
        EXPECT_EQ(c.expectedStep, m_Time->GetFixedDeltaTime()) << c.fixedStep;
        EXPECT_EQ(c.expectedAllowed, m_Time->GetMaximumAllowedTimestep()) << c.fixedStep;
        EXPECT_EQ(c.expectedParticle, m_Time->GetMaximumParticleTimestep()) << c.fixedStep;
    }
}

TEST_F(TimeManagerTest, AwakeningSetsTheFixedClockFromTheStep)
{
    // Stores the step alone; the awakening derives the rest. 1 / 0.25 is exactly 4, so the values
    // can be compared with EXPECT_EQ.
    m_Time->SetFixedDeltaTime(0.25f);
    m_Time->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_EQ(0.25f, m_Time->GetFixedClock().smoothDelta);
    EXPECT_EQ(4.0f, m_Time->GetFixedClock().inverseDelta);
}

TEST_F(TimeManagerTest, TheFourSettingsRoundTripAsSixteenBytes)
{
    // All four values are powers of two, exact in float, and differ from each other and from the
    // defaults, so a swapped or unread field shows up.
    m_Time->SetFixedDeltaTime(0.5f);
    m_Time->SetMaximumAllowedTimestep(0.25f);
    m_Time->SetTimeScale(2.0f);
    m_Time->SetMaximumParticleTimestep(0.125f);

    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer write(kNoTransferInstructionFlags);
    write.GetCachedWriter().Open(&sink);
    m_Time->VirtualRedirectTransfer(write);
    write.GetCachedWriter().Close();

    // Four floats of 4 bytes each: the base class adds nothing to this form.
    ASSERT_EQ(16u, sink.GetLength());
    float stored[4];
    // The order of the fields is part of the stored form, as the binary data carries no names.
    std::memcpy(stored, sink.GetBlocks()[0], sizeof(stored));
    EXPECT_EQ(0.5f, stored[0]);   // "Fixed Timestep"
    EXPECT_EQ(0.25f, stored[1]);  // "Maximum Allowed Timestep"
    EXPECT_EQ(2.0f, stored[2]);   // "m_TimeScale"
    EXPECT_EQ(0.125f, stored[3]); // "Maximum Particle Timestep"

    // A new manager holds the defaults, so the values checked below can only come from the stored
    // bytes.
    TimeManager* copy = static_cast<TimeManager*>(Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
    BinaryReadTransfer read(kNoTransferInstructionFlags, copy->GetMemoryLabel());
    read.GetCachedReader().Open(&source, 0, sink.GetLength());
    copy->VirtualRedirectTransfer(read);
    read.GetCachedReader().Close();
    EXPECT_EQ(0.5f, copy->GetFixedDeltaTime());
    EXPECT_EQ(0.25f, copy->GetMaximumAllowedTimestep());
    EXPECT_EQ(2.0f, copy->GetTimeScale());
    EXPECT_EQ(0.125f, copy->GetMaximumParticleTimestep());
    DestroySingleObject(copy);
}

namespace
{
// Time settings as older data stored them: another order, the fixed step as a double, no time scale.
struct StoredTimeSettings
{
    float particle = 0.0f;
    double fixedStep = 0.0;
    float allowed = 0.0f;

    // The names match those in TimeManager::Transfer; they, and not the order or the type, link
    // the two forms.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(particle, "Maximum Particle Timestep");
        transfer.Transfer(fixedStep, "Fixed Timestep");
        transfer.Transfer(allowed, "Maximum Allowed Timestep");
    }
};
}

TEST_F(TimeManagerTest, TheTolerantReadFindsTheSettingsByNameAndKeepsAMissingOne)
{
    serialize_test::RegisterConversionsForTests();
    StoredTimeSettings stored;
    stored.particle = 0.125f;
    stored.fixedStep = 0.5;
    stored.allowed = 0.25;
    const serialize_test::StoredForm form = serialize_test::Store(stored);
    // Neither the default of 1 nor stored, so finding 3 afterwards shows that a missing field
    // leaves the member untouched.
    m_Time->SetTimeScale(3.0f);
    serialize_test::ReadObjectTolerantly(form, *m_Time);
    // Stored as a double and converted to float on reading.
    EXPECT_EQ(0.5f, m_Time->GetFixedDeltaTime());
    EXPECT_EQ(0.25f, m_Time->GetMaximumAllowedTimestep());
    EXPECT_EQ(3.0f, m_Time->GetTimeScale());
    EXPECT_EQ(0.125f, m_Time->GetMaximumParticleTimestep());
}

TEST_F(TimeManagerTest, TheCollectorSliceNeedsAFullHistory)
{
    // Frames start 10 ms apart; each ends 3 ms after its start. The collector here is not
    // incremental, so the frame end computes the budget and starts nothing.
    auto runFrames = [&](int count) {
        for (int i = 0; i < count; ++i)
        {
            // The 7 ms before a start and the 3 ms after the previous one make the 10 ms interval.
            s_Now += 0.007;
            // The start is marked before Update raises the count, the order on which the choice of
            // the seam relies.
            m_Time->MarkFrame(TimeManager::kFrameStart);
            m_Time->Update();
            s_Now += 0.003;
            m_Time->MarkFrame(TimeManager::kFrameEnd);
        }
    };
    // Slots not written yet are 0, which makes the shortest interval 0 or less.
    runFrames(50);
    // Slots 50 to 99 are still 0. The pair 49 to 50 is the seam and left out, but the pairs after
    // it differ by 0, which gives no budget.
    EXPECT_EQ(0u, m_Time->ComputeIncrementalGCBudget());
    // The shortest interval (10 ms) less the 3 ms spent, less 1 ms.
    runFrames(50);
    EXPECT_NEAR(6000000.0, static_cast<double>(m_Time->ComputeIncrementalGCBudget()), 2.0);
    // Past the ring's seam the pair from the newest slot to the oldest is left out.
    runFrames(30);
    // Slot 29 now holds the newest start and slot 30 one that is 0.99 seconds older. Counting that
    // pair would give a negative interval and a budget of 0.
    EXPECT_NEAR(6000000.0, static_cast<double>(m_Time->ComputeIncrementalGCBudget()), 2.0);
    // Late in the frame the collector still gets 1 ms.
    s_Now += 0.5;
    // The time remaining is far below 0, so the lower bound of 1 ms applies.
    EXPECT_EQ(1000000u, m_Time->ComputeIncrementalGCBudget());
}

TEST_F(TimeManagerTest, TheManagerIsFoundInSlotSeven)
{
    // Saved and put back at the end, so the slot does not keep pointing at a manager that TearDown
    // destroys.
    Object* previous = GetManagerFromTable(kTimeManagerSlot);
    SetManagerPtrInTable(kTimeManagerSlot, nullptr);
    EXPECT_EQ(nullptr, GetTimeManagerPtr());
    SetManagerPtrInTable(kTimeManagerSlot, m_Time);
    EXPECT_EQ(m_Time, GetTimeManagerPtr());
    EXPECT_EQ(m_Time, &GetTimeManager());
    SetManagerPtrInTable(kTimeManagerSlot, previous);
}

TEST(TimeManagerDeathTest, GettingAMissingManagerIsFatal)
{
    // The statement runs in a child process, so emptying the slot does not affect the other tests.
    EXPECT_EXIT(
        {
            SetManagerPtrInTable(kTimeManagerSlot, nullptr);
            GetTimeManager();
        },
        testing::KilledBySignal(SIGTRAP),
        "");
}

TEST(TargetFrameRateTest, StartsAtMinusOneAndStoresTheValue)
{
    EXPECT_EQ(-1, GetTargetFrameRate());
    SetTargetFrameRate(60);
    EXPECT_EQ(60, GetTargetFrameRate());
    // The rate is global to the process; the start value is put back for tests that expect it.
    SetTargetFrameRate(-1);
}

namespace
{
// Global because the listener is a plain function pointer, to which only a lambda without captures
// converts.
std::vector<int32_t> s_HeardFrameRates;
}

TEST(TargetFrameRateTest, TheShellHearsEachNewValueOnceAfterItIsStored)
{
    s_HeardFrameRates.clear();
    SetTargetFrameRateListener([](int32_t rate) {
        // Reading the rate inside the callback shows that it was stored before the listener was
        // called.
        EXPECT_EQ(rate, GetTargetFrameRate());
        s_HeardFrameRates.push_back(rate);
    });
    SetTargetFrameRate(60);
    SetTargetFrameRate(0);
    // Removed before the rate is put back, so -1 is missing from the list below. The 0 is passed
    // on like any other rate.
    SetTargetFrameRateListener(nullptr);
    SetTargetFrameRate(-1);
    EXPECT_EQ((std::vector<int32_t>{60, 0}), s_HeardFrameRates);
}
