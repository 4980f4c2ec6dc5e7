// The particle system component: construction and reset, play / stop / pause with the stop
// actions, its stored form, the module's start-up and shutdown, and the update of playing systems
// by the frame's two steps (sub-steps, start delay, emission and death of particles).
#include <gtest/gtest.h>
#include <thread>
#include <array>
#include <algorithm>
#include <functional>
#include <cmath>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/IParticleSystem.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
StaticInitCleanupRegistration s_ParticleTestLibrary([](void*) { RegisterParticleSystemLibrary(); }, nullptr, 0);
StaticInitCleanupRegistration s_PlayerManagerClasses(
    [](void*) {
        TimeManager::RegisterClass(*FindClassRegistration("TimeManager"));
        DelayedCallManager::RegisterClass(*FindClassRegistration("DelayedCallManager"));
    },
    nullptr, 1);

class ParticleSystemTest : public SceneGraphTest
{
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        if (!JobSystemExists())
            InitializeJobSystem();
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        GetTimeManager().SetMaximumParticleTimestep(0.03f);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        SceneGraphTest::TearDown();
    }

    // A system on its own active game object, with a rate of 10 and defaults otherwise.
    ParticleSystem& NewSystem(const char* name = "Sparks")
    {
        GameObject& object = NewGameObject(name);
        ParticleSystem& system = AddComponent<ParticleSystem>(object);
        system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 10.0f);
        // These systems start their particles where the main module puts them (no shape).
        system.GetModules().shape.SetEnabled(false);
        return system;
    }

    // One update of dt seconds, run synchronously as the update job would.
    static void Step(ParticleSystem& system, float dt)
    {
        ParticleSystemUpdateData data = MakeUpdateData(system, dt, 0);
        UpdateBody(data, 0);
    }

    ScopedTestPlayerManagers m_Managers;
    bool m_WasPlaying = false;
};

TEST_F(ParticleSystemTest, ConstructionGivesTheStateDefaultsAndResetASeedFromTheGlobalGenerator)
{
    ParticleSystem* loose = static_cast<ParticleSystem*>(
        Object::Produce(nullptr, &ParticleSystem::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    const ParticleSystemState& state = loose->GetState();
    EXPECT_TRUE(state.needRestart);
    EXPECT_TRUE(state.supportsProcedural);
    EXPECT_TRUE(state.firstUpdate);
    EXPECT_EQ(ParticleSystemState::kStopped, state.playState);
    EXPECT_EQ(-1, loose->GetManagerIndex());
    EXPECT_TRUE(loose->GetModules().emission.GetEnabled());
    EXPECT_EQ(1, loose->GetParticles().GetRefCount());
    DestroySingleObject(loose);

    // Two components in a row get different seeds; with "playOnAwake" in a playing world they play.
    ParticleSystem& a = NewSystem("A");
    ParticleSystem& b = NewSystem("B");
    a.Reset();
    b.Reset();
    EXPECT_NE(a.GetSettings().m_RandomSeed, b.GetSettings().m_RandomSeed);
    EXPECT_TRUE(a.IsPlaying());
    EXPECT_GE(a.GetManagerIndex(), 0);
}

TEST_F(ParticleSystemTest, PlayListsTheSystemAndStopWithOrWithoutClearing)
{
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    ParticleSystem& system = NewSystem();
    system.GetSettings().m_StartDelay.Reset(kMinMaxConstant, 0.25f);
    system.Play(true);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_FALSE(system.GetState().stopEmitting);
    EXPECT_FLOAT_EQ(0.25f, system.GetState().startDelayRemaining);
    ASSERT_GE(system.GetManagerIndex(), 0);
    EXPECT_EQ(&system, manager.GetSystems()[size_t(system.GetManagerIndex())]);

    Step(system, 0.5f); // 0.25 s of emission at 10 per second
    ASSERT_GT(system.GetParticleCount(), 0u);
    system.StopEmitting(true);
    EXPECT_TRUE(system.IsPlaying()); // lives on until its particles die
    EXPECT_TRUE(system.GetState().stopEmitting);
    EXPECT_GT(system.GetParticleCount(), 0u);
    system.StopEmitting(false);
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(0u, system.GetParticleCount());

    // Deactivating clears, stops and unlists.
    system.Play(true);
    Step(system, 0.5f);
    system.GetGameObject()->SetActive(false);
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_EQ(-1, system.GetManagerIndex());
    // Nothing plays on an inactive game object.
    system.Play(true);
    EXPECT_TRUE(system.IsStopped());
}

TEST_F(ParticleSystemTest, SimulatePausesAndPlayContinuesFromTheSimulatedTime)
{
    ParticleSystem& system = NewSystem();
    system.Play(true);
    Simulate(system, false, 0.3f);
    EXPECT_TRUE(system.IsPaused());
    EXPECT_EQ(-1, system.GetManagerIndex());
    const float time = system.GetState().time;
    EXPECT_NEAR(0.3f, time, 1e-5f);
    system.Play(true);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_FLOAT_EQ(time, system.GetState().time);
}

TEST_F(ParticleSystemTest, StopActionsRunWhenTheLastParticleOfAStoppedSystemDies)
{
    struct Case
    {
        const char* name;
        int32_t stopAction;
        bool subEmitter;
        bool worldPlaying;
        bool deactivated;
        const char* error;
    };
    const Case cases[] = {
        {"none", ParticleSystem::kStopActionNone, false, true, false, nullptr},
        {"disable", ParticleSystem::kStopActionDisable, false, true, true, nullptr},
        {"disable, not playing", ParticleSystem::kStopActionDisable, false, false, false, nullptr},
        {"disable, sub-emitter", ParticleSystem::kStopActionDisable, true, true, false, nullptr},
        {"unexpected", 7, false, true, false, "Unexpected ParticleSystemStopAction"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = NewSystem(c.name);
        system.GetSettings().m_StopAction = c.stopAction; // 7 only as a corrupted value would be
        system.Play(true);
        Step(system, 0.2f);
        ASSERT_GT(system.GetParticleCount(), 0u);
        system.StopEmitting(true);
        SetIsWorldPlaying(c.worldPlaying);
        system.GetState().isSubEmitter = c.subEmitter;
        // Particles alive: not yet.
        EXPECT_FALSE(system.StopIfFinished());
        system.GetParticles().Clear();
        TestConsoleCapture console;
        EXPECT_TRUE(system.StopIfFinished());
        SetIsWorldPlaying(true);
        EXPECT_TRUE(system.IsStopped());
        EXPECT_EQ(-1, system.GetManagerIndex());
        EXPECT_EQ(!c.deactivated, system.GetGameObject()->IsActive());
        if (c.error != nullptr)
            EXPECT_NE(std::string::npos, console.GetText().find(c.error));
        else
            EXPECT_EQ("", console.GetText());
    }
}

// The "destroy" stop action hands the game object to the delayed-destroy queue, which destroys it
// at its next processing; not before the last particle died.
TEST_F(ParticleSystemTest, TheDestroyStopActionDestroysTheGameObjectAfterTheLastParticle)
{
    ParticleSystem& system = NewSystem("Doomed");
    const InstanceID objectID = system.GetGameObject()->GetInstanceID();
    system.GetSettings().m_StopAction = ParticleSystem::kStopActionDestroy;
    system.Play(true);
    Step(system, 0.2f);
    system.StopEmitting(true);
    EXPECT_FALSE(system.StopIfFinished());
    m_Managers.GetDelayed().Update(DelayedCallManager::kDelayedDynamicFrameRate);
    ASSERT_NE(nullptr, FindRegisteredObject(objectID));
    system.GetParticles().Clear();
    EXPECT_TRUE(system.StopIfFinished());
    ASSERT_NE(nullptr, FindRegisteredObject(objectID)); // queued, not yet destroyed
    m_Managers.GetDelayed().Update(DelayedCallManager::kDelayedDynamicFrameRate);
    EXPECT_EQ(nullptr, FindRegisteredObject(objectID));
}

TEST_F(ParticleSystemTest, StoredFormKeepsEverySettingAndATruncatedReadKeepsDefaultsWithOneError)
{
    ParticleSystem& source = NewSystem("Stored");
    source.GetSettings().m_LengthInSec = 2.5f;
    source.GetSettings().m_Looping = false;
    source.GetSettings().m_StopAction = ParticleSystem::kStopActionCallback;
    source.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 0.75f);
    source.GetModules().initial.m_MaxNumParticles = 42;
    source.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 33.0f);
    source.GetModules().emission.m_Data.m_BurstCount = 1;
    source.GetModules().emission.m_Data.m_Bursts[0].m_Time = 0.5f;
    const std::vector<uint8_t> bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { source.VirtualRedirectTransfer(t); });

    // The stored game object reference is the source's: each reader is put back on its own after.
    ParticleSystem& read = NewSystem("Read");
    GameObject* readObject = read.GetGameObject();
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { read.VirtualRedirectTransfer(t); });
    read.SetGameObjectInternal(readObject);
    EXPECT_FLOAT_EQ(2.5f, read.GetSettings().m_LengthInSec);
    EXPECT_FALSE(read.GetSettings().m_Looping);
    EXPECT_EQ(ParticleSystem::kStopActionCallback, read.GetSettings().m_StopAction);
    EXPECT_FLOAT_EQ(0.75f, read.GetModules().initial.m_StartLifetime.GetScalar());
    EXPECT_EQ(42, read.GetModules().initial.m_MaxNumParticles);
    EXPECT_FLOAT_EQ(33.0f, read.GetModules().emission.m_Data.m_RateOverTime.GetScalar());
    EXPECT_EQ(1, read.GetModules().emission.m_Data.m_BurstCount);
    EXPECT_FLOAT_EQ(0.5f, read.GetModules().emission.m_Data.m_Bursts[0].m_Time);

    // The tolerant reader over data cut inside the main settings.
    ParticleSystem& cut = NewSystem("Cut");
    GameObject* cutObject = cut.GetGameObject();
    TypeTree tree(kMemTempAlloc);
    serialize_test::Generate(tree, source);
    const std::vector<uint8_t> start(bytes.begin(), bytes.begin() + 24);
    TestConsoleCapture console;
    serialize_test::ReadTolerantly(tree, start, [&](SafeBinaryRead& t) { cut.VirtualRedirectTransfer(t); });
    cut.SetGameObjectInternal(cutObject);
    EXPECT_FLOAT_EQ(5.0f, cut.GetSettings().m_LengthInSec);
    EXPECT_EQ(1000, cut.GetModules().initial.m_MaxNumParticles);
    const std::string& text = console.GetText();
    EXPECT_NE(std::string::npos, text.find("The particle system 'Stored' could not be read completely")) << text;
    EXPECT_EQ(text.find("could not be read"), text.rfind("could not be read"));
}

TEST_F(ParticleSystemTest, SubStepsStartDelayAndSimulationSpeed)
{
    EXPECT_FLOAT_EQ(0.025f, SubStepSize(false, false, 0.05f));
    EXPECT_FLOAT_EQ(0.02f, SubStepSize(false, false, 0.02f));

    // A start delay of 0.5 in steps of 0.2: the third step emits for 0.1 s (one particle at 20/s).
    ParticleSystem& delayed = NewSystem("Delayed");
    delayed.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 20.0f);
    delayed.GetSettings().m_StartDelay.Reset(kMinMaxConstant, 0.5f);
    GetTimeManager().SetMaximumParticleTimestep(0.2f);
    delayed.Play(true);
    const size_t expected[] = {0, 0, 1};
    for (size_t step = 0; step < 3; ++step)
    {
        Step(delayed, 0.2f);
        EXPECT_EQ(expected[step], delayed.GetParticleCount()) << "step " << step;
    }
    EXPECT_NEAR(0.1f, delayed.GetState().time, 1e-5f);

    // Simulation speed 0: nothing moves, ages or is emitted.
    ParticleSystem& frozen = NewSystem("Frozen");
    frozen.Play(true);
    Step(frozen, 0.5f);
    ASSERT_GT(frozen.GetParticleCount(), 0u);
    const size_t count = frozen.GetParticleCount();
    const float age = frozen.GetParticles().m_AgePercent[0];
    const float z = frozen.GetParticles().m_Position[2][0];
    const float time = frozen.GetState().time;
    frozen.GetSettings().m_SimulationSpeed = 0.0f;
    Step(frozen, 0.5f);
    EXPECT_EQ(count, frozen.GetParticleCount());
    EXPECT_EQ(age, frozen.GetParticles().m_AgePercent[0]);
    EXPECT_EQ(z, frozen.GetParticles().m_Position[2][0]);
    EXPECT_EQ(time, frozen.GetState().time);
}

// Fixed steps (synchronous simulation): the fixed delta of the time manager while the world plays,
// 0.02 otherwise; 0.05 pending gives two steps and 0.01 stays for the next update.
TEST_F(ParticleSystemTest, FixedStepsCarryTheRemainderToTheNextUpdate)
{
    GetTimeManager().SetFixedDeltaTime(0.025f);
    EXPECT_FLOAT_EQ(0.025f, SubStepSize(true, false, 0.05f));
    SetIsWorldPlaying(false);
    EXPECT_FLOAT_EQ(0.02f, SubStepSize(true, false, 0.05f));
    SetIsWorldPlaying(true);
    GetTimeManager().SetFixedDeltaTime(0.02f);
    ParticleSystem& system = NewSystem();
    system.Play(true);
    ParticleSystemUpdateData data = MakeUpdateData(system, 0.05f, ParticleSystemUpdateData::kFixedTimeStep);
    UpdateBody(data, 0);
    EXPECT_NEAR(0.04f, system.GetState().time, 1e-6f);
    EXPECT_NEAR(0.01f, system.GetState().pendingTime, 1e-6f);
}

TEST_F(ParticleSystemTest, ParticlesMoveAtTheStartSpeedAgeAndDie)
{
    ParticleSystem& system = NewSystem();
    InitialModule& main = system.GetModules().initial;
    main.m_StartLifetime.Reset(kMinMaxConstant, 1.0f);
    main.m_StartSpeed.Reset(kMinMaxConstant, 2.0f);
    system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    system.GetModules().emission.m_Data.m_BurstCount = 1;
    system.GetModules().emission.m_Data.m_Bursts[0].m_Time = 0.0f;
    system.GetModules().emission.m_Data.m_Bursts[0].m_CountCurve.Reset(kMinMaxConstant, 3.0f);
    system.GetModules().emission.m_Data.m_Bursts[0].m_CycleCount = 1;
    system.GetSettings().m_Looping = false;
    GetTimeManager().SetMaximumParticleTimestep(0.1f);
    system.Play(true);
    Step(system, 0.1f);
    ASSERT_EQ(3u, system.GetParticleCount());
    Step(system, 0.4f);
    // Bursts at the window's start are born with (almost) no age: 0.4 s more at 2 m/s along z.
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(0.8f, system.GetParticles().m_Position[2][i], 1e-3f);
        EXPECT_NEAR(40.0f, system.GetParticles().m_AgePercent[i], 0.01f);
    }
    Step(system, 0.7f);
    EXPECT_EQ(0u, system.GetParticleCount());
}

TEST_F(ParticleSystemTest, DeadParticlesStayWhileTheirTrailsFadeWhenTheyDoNotDieWithThem)
{
    for (bool dieWithParticles : {true, false})
    {
        ParticleSystem& system = NewSystem();
        InitialModule& main = system.GetModules().initial;
        main.m_StartLifetime.Reset(kMinMaxConstant, 1.0f);
        main.m_StartSpeed.Reset(kMinMaxConstant, 2.0f);
        system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
        system.GetModules().emission.m_Data.m_BurstCount = 1;
        system.GetModules().emission.m_Data.m_Bursts[0].m_Time = 0.0f;
        system.GetModules().emission.m_Data.m_Bursts[0].m_CountCurve.Reset(kMinMaxConstant, 1.0f);
        system.GetModules().emission.m_Data.m_Bursts[0].m_CycleCount = 1;
        system.GetSettings().m_Looping = false;
        TrailModule& trail = system.GetModules().trail;
        trail.SetEnabled(true);
        trail.m_Lifetime.Reset(kMinMaxConstant, 0.5f); // points live 0.5 s
        trail.m_DieWithParticles = dieWithParticles;
        GetTimeManager().SetMaximumParticleTimestep(0.1f);
        system.Play(true);
        for (int step = 0; step < 11; ++step)
            Step(system, 0.1f);
        const ParticleSystemParticles& p = system.GetParticles();
        if (dieWithParticles)
        {
            EXPECT_EQ(0u, system.GetParticleCount());
            continue;
        }
        // Past its lifetime the particle stays where it died with the points it left.
        ASSERT_EQ(1u, system.GetParticleCount());
        EXPECT_GT(p.m_Trails.m_PointCount[0], 0u);
        const float z = p.m_Position[2][0];
        Step(system, 0.1f);
        EXPECT_EQ(z, system.GetParticles().m_Position[2][0]);
        for (int step = 0; step < 8; ++step)
            Step(system, 0.1f);
        EXPECT_EQ(0u, system.GetParticleCount());
    }
}

TEST_F(ParticleSystemTest, NoiseMovesParticlesOnlyWhileEnabled)
{
    ParticleSystem& system = NewSystem();
    system.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 0.0f);
    system.GetModules().noise.SetEnabled(true);
    system.GetModules().noise.m_Strength.Reset(kMinMaxConstant, 3.0f);
    system.Play(true);
    Step(system, 0.2f);
    Step(system, 0.2f);
    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_GT(system.GetParticleCount(), 0u);
    float moved = 0.0f;
    for (size_t i = 0; i < system.GetParticleCount(); ++i)
        moved += std::fabs(p.m_Position[0][i]) + std::fabs(p.m_Position[1][i]) + std::fabs(p.m_Position[2][i]);
    EXPECT_GT(moved, 0.0f);
}

TEST_F(ParticleSystemTest, RingBuffersReplaceTheOldestAndWithoutOneTheMaximumCutsEmission)
{
    ParticleSystem& ring = NewSystem("Ring");
    ring.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    ring.GetModules().initial.m_MaxNumParticles = 10;
    ring.GetSettings().m_RingBufferMode = 1;
    EmitFromScript(ring, 10);
    ASSERT_EQ(10u, ring.GetParticleCount());
    Step(ring, 0.1f); // every particle 2 % older (lifetime 5 s)
    EmitFromScript(ring, 2);
    ASSERT_EQ(10u, ring.GetParticleCount());
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(i < 2 ? 0.0f : 2.0f, ring.GetParticles().m_AgePercent[i], 1e-4f) << i;
    EXPECT_EQ(2, ring.GetState().ringBufferIndex);

    ParticleSystem& capped = NewSystem("Capped");
    capped.GetModules().initial.m_MaxNumParticles = 5;
    EmitFromScript(capped, 8);
    EXPECT_EQ(5u, capped.GetParticleCount());
    EmitFromScript(capped, 1);
    EXPECT_EQ(5u, capped.GetParticleCount());
}

// Script emission has no step: with a simulation speed of 0 its particles still sit at the
// emitter (the step's share of the emitter's travel is 0, not 0 / 0); and a full system takes no
// record and keeps exactly its particles.
TEST_F(ParticleSystemTest, ScriptEmissionIntoAStoppedClockOrAFullSystemLeavesNoGarbage)
{
    ParticleSystem& system = NewSystem();
    system.GetSettings().m_MoveWithTransform = 1;
    system.GetSettings().m_SimulationSpeed = 0.0f;
    system.GetState().emitterVelocity = Vector3f(3.0f, 0.0f, 0.0f);
    EmitFromScript(system, 2);
    ASSERT_EQ(2u, system.GetParticleCount());
    for (size_t i = 0; i < 2; ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(0.0f, system.GetParticles().m_Position[axis][i]) << i << " " << axis;

    ParticleSystem& full = NewSystem("Full");
    full.GetModules().initial.m_MaxNumParticles = 1;
    ParticleSystemParticleRecord record = {};
    record.startLifetime = record.remainingLifetime = 2.0f;
    record.startSize = Vector3f(1.0f, 1.0f, 1.0f);
    EmitParticleExternal(full, record);
    ASSERT_EQ(1u, full.GetParticleCount());
    EmitParticleExternal(full, record);
    EXPECT_EQ(1u, full.GetParticleCount());
}

TEST_F(ParticleSystemTest, RateParticlesLieAlongTheEmittersPathAndBurstsAtItsEnd)
{
    ParticleSystem& system = NewSystem();
    system.GetSettings().m_MoveWithTransform = 1; // world space
    system.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 0.0f);
    ParticleSystemEmissionData& emission = system.GetModules().emission.m_Data;
    emission.m_RateOverTime.Reset(kMinMaxConstant, 100.0f);
    emission.m_BurstCount = 1;
    emission.m_Bursts[0].m_Time = 0.15f;
    emission.m_Bursts[0].m_CountCurve.Reset(kMinMaxConstant, 3.0f);
    GetTimeManager().SetMaximumParticleTimestep(0.1f);
    Transform& transform = TransformOf(*system.GetGameObject());
    system.Play(true);
    Step(system, 0.1f);
    const size_t before = system.GetParticleCount();
    ASSERT_GT(before, 0u);
    transform.SetPosition(Vector3f(1.0f, 0.0f, 0.0f)); // 10 units a second along x
    UpdateEmitterMatrices(system);
    Step(system, 0.1f);
    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_GE(p.GetCount(), before + 13);
    float low = 2.0f, high = -1.0f;
    int atEnd = 0;
    for (size_t i = 0; i < p.GetCount(); ++i)
    {
        const float x = p.m_Position[0][i];
        if (x == 0.0f)
            continue; // born in the first step, where the emitter stood still
        EXPECT_GE(x, -1e-4f);
        EXPECT_LE(x, 1.0f + 1e-4f);
        low = std::min(low, x);
        high = std::max(high, x);
        atEnd += std::fabs(x - 1.0f) < 1e-4f ? 1 : 0;
    }
    EXPECT_GE(atEnd, 3); // the burst, born at the step's end
    EXPECT_GT(high - low, 0.5f);
}

TEST_F(ParticleSystemTest, PrewarmStartsALoopingSystemFullAndTooLongLifetimesAreReported)
{
    ParticleSystem& warm = NewSystem("Warm");
    warm.StopEmitting(false);
    warm.GetSettings().m_Prewarm = true;
    warm.GetSettings().m_LengthInSec = 1.0f;
    warm.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 1.0f);
    warm.Play(true);
    EXPECT_TRUE(warm.IsPlaying());
    // At the cycle's start again (or a rounding short of its end).
    const float cycle = std::fmod(warm.GetState().time, 1.0f);
    EXPECT_LT(std::min(cycle, 1.0f - cycle), 1e-3f);
    // One lifetime of a rate of 10: about ten particles alive.
    EXPECT_GE(warm.GetParticleCount(), 9u);
    EXPECT_LE(warm.GetParticleCount(), 11u);
    EXPECT_FLOAT_EQ(0.0f, warm.GetState().startDelayRemaining);

    ParticleSystem& huge = NewSystem("Huge");
    huge.StopEmitting(false);
    huge.GetSettings().m_Prewarm = true;
    huge.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 1.0e8f);
    TestConsoleCapture console;
    huge.Play(true);
    EXPECT_NE(
        std::string::npos,
        console.GetText().find("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value."));
    EXPECT_EQ(0u, huge.GetParticleCount());
}

// Sixty frames of 1/30 s (two sub-steps each under a 0.03 s maximum) against a scalar model of the
// same rules: each sub-step ages and moves the living particles and kills those past their
// lifetime, then emits rate x step particles with the carried fraction, particle k born a share
// f = interval x (fraction + k) of the step before its end.
TEST_F(ParticleSystemTest, SixtyFramesMatchAScalarModelOfAgeingMotionAndEmission)
{
    constexpr double kRate = 21.0, kLifetime = 1.5, kSpeed = 2.0, kFrame = 1.0 / 30.0;
    ParticleSystem& system = NewSystem();
    system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, float(kRate));
    system.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, float(kLifetime));
    system.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, float(kSpeed));
    system.Play(true);

    std::vector<double> model; // ages in seconds
    double fraction = 0.0;
    for (int frame = 0; frame < 60; ++frame)
    {
        Step(system, float(kFrame));
        for (int sub = 0; sub < 2; ++sub)
        {
            const double h = kFrame / 2.0;
            for (double& age : model)
                age += h;
            model.erase(std::remove_if(model.begin(), model.end(), [&](double age) { return age > kLifetime; }), model.end());
            const double amount = kRate * h;
            fraction += amount;
            const double count = std::floor(fraction);
            fraction -= count;
            for (int k = 0; k < int(count); ++k)
                model.push_back(h * std::clamp((fraction + k) / amount, 0.000001, 1.0));
        }
    }
    const ParticleSystemParticles& p = system.GetParticles();
    ASSERT_EQ(model.size(), p.GetCount());
    std::vector<double> ages, depths;
    for (size_t i = 0; i < p.GetCount(); ++i)
    {
        ages.push_back(p.m_AgePercent[i] * 0.01 * kLifetime);
        depths.push_back(p.m_Position[2][i]);
        EXPECT_EQ(0.0f, p.m_Position[0][i]);
    }
    std::sort(model.begin(), model.end());
    std::sort(ages.begin(), ages.end());
    std::sort(depths.begin(), depths.end());
    for (size_t i = 0; i < model.size(); ++i)
    {
        EXPECT_NEAR(model[i], ages[i], 1e-4) << i;
        EXPECT_NEAR(kSpeed * model[i], depths[i], 2e-4) << i;
    }
}

TEST_F(ParticleSystemTest, TheFrameStepsRunTheJobsAndStopFinishedSystems)
{
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    PlayerLoopStepFunction begin = loop.stepFunctions[FindPlayerLoopStep("PreLateUpdate/ParticleSystemBeginUpdateAll")];
    PlayerLoopStepFunction end = loop.stepFunctions[FindPlayerLoopStep("PostLateUpdate/ParticleSystemEndUpdateAll")];
    ASSERT_NE(nullptr, begin);
    ASSERT_NE(nullptr, end);

    ParticleSystem& system = NewSystem();
    system.GetSettings().m_StopAction = ParticleSystem::kStopActionDisable;
    system.Play(true);
    system.StopEmitting(true); // no particles: stopped at once, still listed until the end step
    begin();
    EXPECT_TRUE(system.IsJobScheduled());
    end();
    EXPECT_FALSE(system.IsJobScheduled());
    EXPECT_EQ(-1, system.GetManagerIndex());
    EXPECT_FALSE(system.GetGameObject()->IsActive());
}

// Sub-emitters are driven by the systems that feed them: marked, played and scheduled after their
// parent; one fed by two roots is reported when the second root is scheduled.
TEST_F(ParticleSystemTest, SubEmittersRunInTheirParentsTreeAndASharedOneIsReported)
{
    ParticleSystem& child = NewSystem("Child");
    child.StopEmitting(false);
    child.GetSettings().m_PlayOnAwake = false;
    child.GetSettings().m_StopAction = ParticleSystem::kStopActionDisable;
    const auto feed = [&](ParticleSystem& parent) {
        SubEmitterData entry;
        entry.emitter = PPtr<ParticleSystem>(&child);
        entry.type = SubEmitterData::kDeath;
        parent.GetModules().sub.SetEnabled(true);
        parent.GetModules().sub.m_SubEmitters = {entry};
    };
    ParticleSystem& first = NewSystem("First");
    feed(first);
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    {
        TestConsoleCapture console;
        manager.BeginUpdateAll();
        EXPECT_TRUE(child.GetState().isSubEmitter);
        EXPECT_TRUE(child.IsPlaying());
        EXPECT_TRUE(child.IsJobScheduled());
        manager.EndUpdateAll();
        EXPECT_EQ("", console.GetText());
    }
    // No particles and emission stopped, but driven by its parent: no stop action.
    EXPECT_TRUE(child.GetGameObject()->IsActive());

    ParticleSystem& second = NewSystem("Second");
    feed(second);
    TestConsoleCapture console;
    manager.BeginUpdateAll();
    manager.EndUpdateAll();
    const std::string& text = console.GetText();
    EXPECT_NE(std::string::npos, text.find("Sub-emitters must be children of the system that spawns them")) << text;
    EXPECT_EQ(text.find("Sub-emitters must"), text.rfind("Sub-emitters must"));
}

// A physics module whose transform sync (called as the first system that queries physics is
// scheduled) runs a probe.
class ProbingPhysics final : public IPhysics
{
public:
    explicit ProbingPhysics(std::function<void()> probe)
        : m_Probe(std::move(probe))
    {
        SetIPhysics(this);
    }
    ~ProbingPhysics() override { SetIPhysics(nullptr); }
    ScriptingObjectPtr CreateScriptingCollision(void*) override { return nullptr; }
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }
    void AutoSyncTransforms() override { m_Probe(); }

private:
    std::function<void()> m_Probe;
};

// The job system without workers for one test: only the jobs handed to the queue can run, and only
// when this thread runs them.
struct ScopedJobQueueWithoutWorkers
{
    ScopedJobQueueWithoutWorkers()
    {
        StopJobSystemWorkers();
        ShutdownJobSystem();
        CreateJobQueue("Job", "Worker", 0);
    }
    ~ScopedJobQueueWithoutWorkers()
    {
        DestroyJobQueue();
        InitializeJobSystem();
    }
};

// The frame's update jobs reach the workers in batches of 100: as the 200th system is scheduled
// (the only one with a trigger, so the physics transforms are synced just before it), only the
// first hundred jobs can have run.
TEST_F(ParticleSystemTest, UpdateJobsReachTheWorkersInBatchesOfAHundred)
{
    ScopedJobQueueWithoutWorkers noWorkers;
    std::vector<ParticleSystem*> systems;
    for (int32_t i = 0; i < 200; ++i)
    {
        systems.push_back(&NewSystem());
        systems.back()->Play(true);
    }
    systems.back()->GetModules().trigger.SetEnabled(true);
    std::vector<int32_t> ran;
    ProbingPhysics physics([&] {
        while (ExecuteJobQueueJob())
        {
        }
        for (int32_t i = 0; i + 1 < int32_t(systems.size()); ++i)
            if (IsJobFenceDone(systems[size_t(i)]->GetUpdateFence()))
                ran.push_back(i);
    });
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    manager.BeginUpdateAll();
    manager.EndUpdateAll();
    // The last job that ran is the hundredth: none of a later batch had reached the queue (a job
    // of the first batch that another thread of the process took may still be running).
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(99, ran.back()) << ran.size() << " jobs ran";
    EXPECT_LE(ran.size(), 100u);
}

// Geometry fences handed over on another thread (the render thread's job scheduling) after the
// main thread completed earlier ones: completing them frees no memory through the wrong thread's
// temporary allocator.
TEST_F(ParticleSystemTest, GeometryFencesHandedOverOnAnotherThreadAreCompletedCleanly)
{
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    TestConsoleCapture console;
    for (int32_t round = 0; round < 3; ++round)
    {
        std::thread handOver([&] {
            for (int32_t i = 0; i < 20; ++i)
                manager.RegisterGeometryFence(JobFence());
        });
        handOver.join();
        manager.WaitForGeometryJobs();
    }
    EXPECT_EQ("", console.GetText());
}

// An invisible system in "pause and catch up" mode leaves the update list and, seen again, is
// simulated over the time it missed; an automatic non-looping one always simulates.
TEST_F(ParticleSystemTest, CulledSystemsPauseAndCatchUpWhenSeen)
{
    ScopedTestPlayerManagers::s_ClockNow = 0.0;
    GetTimeManager().SetRealTimeSource(&ScopedTestPlayerManagers::Clock);
    GetTimeManager().ResetTime(true);
    GetTimeManager().Update();
    ParticleSystem& system = NewSystem();
    system.GetSettings().m_CullingMode = 1;
    system.Play(true);
    Step(system, 0.1f);
    const float time = system.GetState().time;
    CullIfNeeded(system);
    EXPECT_TRUE(system.GetState().culled);
    EXPECT_EQ(-1, system.GetManagerIndex());
    EXPECT_TRUE(system.IsPlaying()); // culling is not a play state
    // Half a second unseen.
    for (int frame = 1; frame <= 5; ++frame)
    {
        ScopedTestPlayerManagers::s_ClockNow = 0.1 * frame;
        GetTimeManager().Update();
    }
    const double missed = GetTimeManager().GetCurTime() - system.GetState().cullTime;
    ASSERT_GT(missed, 0.0);
    Uncull(system);
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_GE(system.GetManagerIndex(), 0);
    // Simulated in fixed steps; what is left below one step waits in the pending time.
    EXPECT_NEAR(time + missed, system.GetState().time + system.GetState().pendingTime, 1e-4);
    EXPECT_LT(system.GetState().pendingTime, 0.02f + 1e-4f);

    ParticleSystem& once = NewSystem("Once");
    once.GetSettings().m_Looping = false;
    EXPECT_EQ(3, EffectiveCullingMode(once));
    once.Play(true);
    CullIfNeeded(once);
    EXPECT_FALSE(once.GetState().culled);
}

// The module's start-up makes one interface object however often it runs; shutdown without
// start-up does nothing, and after shutdown the slot is empty.
TEST(ParticleSystemModule, StartUpAndShutdownRunOnce)
{
    bool flag = false;
    IParticleSystem* before = GetIParticleSystem();
    SetIParticleSystem(nullptr);
    CleanupParticleSystemModule(&flag);
    EXPECT_EQ(nullptr, GetIParticleSystem());
    InitializeParticleSystemModule(&flag);
    IParticleSystem* first = GetIParticleSystem();
    ASSERT_NE(nullptr, first);
    InitializeParticleSystemModule(&flag);
    EXPECT_EQ(first, GetIParticleSystem());
    first->SyncAllSystems();
    CleanupParticleSystemModule(&flag);
    EXPECT_FALSE(flag);
    EXPECT_EQ(nullptr, GetIParticleSystem());
    SetIParticleSystem(before);
}
}

TEST_F(ParticleSystemTest, ShapedParticlesStartOnTheShapeAtTheirStartSpeed)
{
    ParticleSystem& system = NewSystem("Fountain");
    system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 100.0f);
    system.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 3.0f);
    ShapeModule& shape = system.GetModules().shape;
    shape.SetEnabled(true);
    shape.type = kShapeSphere;
    shape.radius.value = 2.0f;
    shape.radiusThickness = 0.0f;
    system.Play(true);
    PrepareShape(system);
    Step(system, 0.02f);
    shape.EndUpdate();
    ParticleSystemParticles& p = system.GetParticles();
    ASSERT_GT(p.GetCount(), 0u);
    for (size_t i = 0; i < p.GetCount(); ++i)
    {
        const Vector3f velocity(p.m_Velocity[0][i], p.m_Velocity[1][i], p.m_Velocity[2][i]);
        const Vector3f position(p.m_Position[0][i], p.m_Position[1][i], p.m_Position[2][i]);
        EXPECT_NEAR(3.0f, Magnitude(velocity), 1e-4f);
        // On the sphere, moved out along its direction for the share of the step it lived.
        EXPECT_NEAR(0.0f, Magnitude(Cross(position, velocity)), 1e-3f);
        EXPECT_GE(Magnitude(position), 2.0f - 1e-4f);
        EXPECT_LE(Magnitude(position), 2.0f + 3.0f * 0.02f + 1e-4f);
    }
}

TEST_F(ParticleSystemTest, ReadsKeepProceduralModeOffAndFollowSpaceAndCullingChanges)
{
    ParticleSystem& source = NewSystem("Stored");
    source.GetSettings().m_ScalingMode = 0;
    const auto binary = [](ParticleSystem& from) {
        return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { from.VirtualRedirectTransfer(t); });
    };
    const auto readBinary = [](ParticleSystem& into, const std::vector<uint8_t>& bytes) {
        GameObject* object = into.GetGameObject();
        serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { into.VirtualRedirectTransfer(t); });
        into.SetGameObjectInternal(object);
    };
    // A changed scaling mode asks for a transform update; procedural mode waits for a restart.
    ParticleSystem& read = NewSystem("Read");
    read.GetState().needsTransformUpdate = false;
    read.GetState().scriptEmitted = false;
    readBinary(read, binary(source));
    EXPECT_TRUE(read.GetState().needsTransformUpdate);
    EXPECT_TRUE(read.GetState().scriptEmitted);
    EXPECT_EQ(read.IsProcedural(), read.GetState().supportsProcedural);
    // The same values again leave the flag as it was.
    read.GetState().needsTransformUpdate = false;
    readBinary(read, binary(source));
    EXPECT_FALSE(read.GetState().needsTransformUpdate);

    // Culling that becomes "always simulate" unculls a culled system at once; 3 over 3 does not.
    source.GetSettings().m_CullingMode = 3;
    read.GetSettings().m_CullingMode = 0;
    read.GetState().culled = true;
    readBinary(read, binary(source));
    EXPECT_FALSE(read.GetState().culled);
    read.GetState().culled = true;
    readBinary(read, binary(source));
    EXPECT_TRUE(read.GetState().culled);
    read.GetState().culled = false;

    // Data older than version 6 chooses its culling by whether the closed form is possible.
    struct Case
    {
        int16_t version;
        int32_t stopAction;
        int32_t expectedCulling;
    } cases[] = {{5, ParticleSystem::kStopActionNone, 1}, {5, ParticleSystem::kStopActionCallback, 3}, {6, ParticleSystem::kStopActionNone, 2}};
    for (const Case& c : cases)
    {
        source.GetSettings().m_CullingMode = 2;
        source.GetSettings().m_StopAction = c.stopAction;
        TypeTree tree(kMemTempAlloc);
        serialize_test::Generate(tree, source);
        tree.GetNode(0).m_Version = c.version;
        ParticleSystem& old = NewSystem("Old");
        GameObject* object = old.GetGameObject();
        serialize_test::ReadTolerantly(tree, binary(source), [&](SafeBinaryRead& t) { old.VirtualRedirectTransfer(t); });
        old.SetGameObjectInternal(object);
        EXPECT_EQ(c.expectedCulling, old.GetSettings().m_CullingMode) << c.version << " " << c.stopAction;
    }
}

TEST_F(ParticleSystemTest, ScriptEmissionWithParametersIsPlacedByTheShapeUnlessItGaveThePosition)
{
    ParticleSystem& system = NewSystem("Scripted");
    ShapeModule& shape = system.GetModules().shape;
    shape.SetEnabled(true);
    shape.type = kShapeSphere;
    shape.radius.value = 2.0f;
    shape.radiusThickness = 0.0f;
    system.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 1.0f);
    ParticleSystemEmitParams params{};
    EmitParticlesExternal(system, params, 6);
    ParticleSystemParticles& p = system.GetParticles();
    ASSERT_EQ(6u, p.GetCount());
    for (size_t i = 0; i < 6; ++i)
    {
        const Vector3f position(p.m_Position[0][i], p.m_Position[1][i], p.m_Position[2][i]);
        const Vector3f velocity(p.m_Velocity[0][i], p.m_Velocity[1][i], p.m_Velocity[2][i]);
        EXPECT_NEAR(2.0f, Magnitude(position), 1e-4f) << i;
        EXPECT_NEAR(1.0f, Dot(position / 2.0f, velocity), 1e-4f) << i; // outward at the start speed
    }
    // The same seed places the next emission the same way.
    const float firstX = p.m_Position[0][0];
    EmitParticlesExternal(system, params, 1);
    EXPECT_FLOAT_EQ(firstX, p.m_Position[0][6]);

    // A given position stays exactly; a given velocity replaces the shape's direction.
    system.StopEmitting(false);
    params.positionSet = true;
    params.particle.position = Vector3f(3.0f, 4.0f, 5.0f);
    params.velocitySet = true;
    params.particle.velocity = Vector3f(0.0f, -2.0f, 0.0f);
    EmitParticlesExternal(system, params, 2);
    ASSERT_EQ(2u, p.GetCount());
    EXPECT_EQ(3.0f, p.m_Position[0][0]);
    EXPECT_EQ(5.0f, p.m_Position[2][1]);
    EXPECT_EQ(-2.0f, p.m_Velocity[1][0]);
    params.applyShapeToPosition = true;
    EmitParticlesExternal(system, params, 1);
    const Vector3f moved(p.m_Position[0][2] - 3.0f, p.m_Position[1][2] - 4.0f, p.m_Position[2][2] - 5.0f);
    EXPECT_NEAR(2.0f, Magnitude(moved), 1e-4f);
    EXPECT_EQ(-2.0f, p.m_Velocity[1][2]);
}

// Each new particle's start values are drawn once, block by block in stream order: the second
// block's seeds are the sixth draws of the four streams (seed, lifetime, size, rotation and
// colour of the first block come before them).
TEST_F(ParticleSystemTest, NewParticlesDrawTheirStartValuesOnceBlockByBlock)
{
    ParticleSystem& system = NewSystem();
    system.GetSettings().m_AutoRandomSeed = false;
    system.GetSettings().m_RandomSeed = 5;
    system.ResetSeeds();
    EmitFromScript(system, 8);
    ASSERT_EQ(8u, system.GetParticleCount());
    for (uint32_t lane = 0; lane < 4; ++lane)
    {
        RandomGenerator stream;
        stream.SetSeed(5 + 367 * lane);
        const uint32_t first = stream.NextUInt();
        for (int draw = 0; draw < 4; ++draw)
            stream.NextUInt();
        EXPECT_EQ(first, system.GetParticles().m_RandomSeed[lane]) << lane;
        EXPECT_EQ(stream.NextUInt(), system.GetParticles().m_RandomSeed[4 + lane]) << lane;
    }
}

// Under a parent scaled by 2: hierarchy scaling scales the emitter, local scaling moves it with
// the parent but keeps its own scale, shape scaling keeps the emitter unscaled and scales only
// the shape.
TEST_F(ParticleSystemTest, TheScalingModeDecidesWhatTheParentsScaleReaches)
{
    const struct
    {
        int32_t mode;
        float axisLength;
        float emitterScale;
        float shapeScale;
    } kCases[] = {{0, 2.0f, 2.0f, 1.0f}, {1, 1.0f, 1.0f, 1.0f}, {2, 1.0f, 1.0f, 2.0f}};
    GameObject& parent = NewGameObject("Parent");
    TransformOf(parent).SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    ParticleSystem& system = NewSystem();
    Transform& transform = TransformOf(*system.GetGameObject());
    transform.SetParent(&TransformOf(parent));
    transform.SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    transform.SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    for (const auto& c : kCases)
    {
        system.GetSettings().m_ScalingMode = c.mode;
        UpdateEmitterMatrices(system);
        const ParticleSystemState& state = system.GetState();
        EXPECT_NEAR(2.0f, state.localToWorld.GetPosition().x, 1e-5f) << c.mode;
        EXPECT_NEAR(c.axisLength, Magnitude(state.localToWorld.GetAxisX()), 1e-5f) << c.mode;
        EXPECT_NEAR(c.emitterScale, state.emitterScale.y, 1e-5f) << c.mode;
        EXPECT_NEAR(c.shapeScale, state.shapeScale.z, 1e-5f) << c.mode;
        EXPECT_NEAR(1.0f / c.axisLength, state.worldToLocal.GetAxisX().x, 1e-5f) << c.mode;
    }

    // A custom simulation space: particles live in it and the emitter is seen from it.
    GameObject& space = NewGameObject("Space");
    TransformOf(space).SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    system.GetSettings().m_ScalingMode = 1;
    system.GetSettings().m_MoveWithTransform = 2;
    system.GetSettings().m_MoveWithCustomTransform = PPtr<Transform>(&TransformOf(space));
    UpdateEmitterMatrices(system);
    EXPECT_NEAR(5.0f, system.GetState().localToWorld.GetPosition().y, 1e-5f);
    EXPECT_NEAR(-5.0f, system.GetState().emitterToSimulation.GetPosition().y, 1e-5f);
    EXPECT_NEAR(2.0f, system.GetState().emitterToSimulation.GetPosition().x, 1e-5f);
}

TEST(ParticleRaycastBudget, AnEqualShareFirstThenWhatRemainsInListOrder)
{
    const struct
    {
        int32_t budget;
        std::vector<int32_t> wanted;
        std::vector<int32_t> given;
    } kCases[] = {
        {10, {2, 20, 20}, {2, 5, 3}},
        {100, {2, 20, 20}, {2, 20, 20}},
        {0, {2, 20}, {0, 0}},
        {-5, {3}, {0}},
        {2, {20, 20, 20}, {2, 0, 0}},
    };
    for (const auto& c : kCases)
    {
        std::vector<int32_t> given(c.wanted.size(), -1);
        SplitRaycastBudget(c.budget, c.wanted.data(), given.data(), given.size());
        EXPECT_EQ(c.given, given) << c.budget;
    }
}

TEST(ParticleSubEmitterMatrix, TheUpVectorTurnsFromYToZAsTheParentMovesAcrossZ)
{
    const Vector3f at(1.0f, 2.0f, 3.0f);
    const Matrix4x4f alongZ = SubEmitterMatrix(at, Vector3f(0.0f, 0.0f, 4.0f));
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(Matrix4x4f(kMatrix4x4Identity).SetTranslate(at), alongZ, 1e-5f));
    const Matrix4x4f alongX = SubEmitterMatrix(at, Vector3f(2.0f, 0.0f, 0.0f));
    EXPECT_NEAR(1.0f, alongX.GetAxisZ().x, 1e-5f);
    EXPECT_NEAR(1.0f, alongX.GetAxisY().z, 1e-5f);
    EXPECT_TRUE(
        Matrix4x4f::ApproximatelyEqual(Matrix4x4f(kMatrix4x4Identity).SetTranslate(at), SubEmitterMatrix(at, Vector3f(0.0f, 0.0f, 0.0f)), 0.0f));
}

// A parent particle feeds its birth sub-emitter at the child's rate for as long as it lives, and
// its death sub-emitter one firing of the child's first burst where it died, unless the entry's
// probability is 0.
TEST_F(ParticleSystemTest, ParentParticlesStartTheirBirthAndDeathSubEmitters)
{
    const auto child = [&](const char* name, int32_t bursts) -> ParticleSystem& {
        ParticleSystem& system = NewSystem(name);
        system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 20.0f);
        system.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 0.0f);
        system.GetModules().emission.m_Data.m_BurstCount = bursts;
        system.GetModules().emission.m_Data.m_Bursts[0].m_CountCurve.Reset(kMinMaxConstant, 3.0f);
        system.Play(true);
        return system;
    };
    ParticleSystem& births = child("Births", 0);
    ParticleSystem& deaths = child("Deaths", 1);
    ParticleSystem& never = child("Never", 1);
    ParticleSystem& parent = NewSystem("Parent");
    parent.GetSettings().m_MoveWithTransform = 1;
    parent.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    parent.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 0.5f);
    parent.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 0.0f);
    const auto entry = [](ParticleSystem& system, int32_t type, float probability) {
        SubEmitterData data;
        data.emitter = PPtr<ParticleSystem>(&system);
        data.type = type;
        data.emitProbability = probability;
        return data;
    };
    parent.GetModules().sub.SetEnabled(true);
    parent.GetModules().sub.m_SubEmitters = {
        entry(births, SubEmitterData::kBirth, 1.0f), entry(deaths, SubEmitterData::kDeath, 1.0f), entry(never, SubEmitterData::kDeath, 0.0f)};
    TransformOf(*parent.GetGameObject()).SetPosition(Vector3f(0.0f, 4.0f, 0.0f));
    UpdateEmitterMatrices(parent);
    EmitFromScript(parent, 1);
    ASSERT_EQ(1u, parent.GetParticleCount());
    for (int frame = 0; frame < 12; ++frame)
    {
        ParticleSystemUpdateData data = MakeUpdateData(parent, 0.05f, 0);
        BuildSubEmitterTargets(data);
        UpdateBody(data, 0);
    }
    EXPECT_EQ(0u, parent.GetParticleCount());
    EXPECT_EQ(1, parent.GetParticles().m_NumEmitAccumulators); // one birth target
    // 20 a second over the parent's half second of life.
    EXPECT_NEAR(10.0, double(births.GetParticleCount()), 1.0);
    ASSERT_EQ(3u, deaths.GetParticleCount());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(4.0f, deaths.GetParticles().m_Position[1][i], 1e-4f) << i;
    EXPECT_EQ(0u, never.GetParticleCount());

    // A system named as its own sub-emitter is no target of itself.
    parent.GetModules().sub.m_SubEmitters = {entry(parent, SubEmitterData::kDeath, 1.0f)};
    EmitFromScript(parent, 1);
    ParticleSystemUpdateData data = MakeUpdateData(parent, 1.0f, 0);
    BuildSubEmitterTargets(data);
    EXPECT_TRUE(data.subEmitterTargets.empty());
    UpdateBody(data, 0);
    EXPECT_EQ(0u, parent.GetParticleCount());
}

// The closed form regenerates from the emission records what the stepped simulation computes:
// the same particles at the same places (rate 10, speed 2, lifetime 1, 1.55 s in fixed steps);
// with gravity every particle sits where the exact free fall of its age puts it.
TEST_F(ParticleSystemTest, AProceduralSystemMatchesTheSteppedOne)
{
    const auto simulate = [&](const char* name, int32_t flags, float gravity) -> ParticleSystem& {
        ParticleSystem& system = NewSystem(name);
        system.GetSettings().m_AutoRandomSeed = false;
        system.GetSettings().m_RandomSeed = 77;
        system.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 2.0f);
        system.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 1.0f);
        system.GetModules().initial.m_GravityModifier.Reset(kMinMaxConstant, gravity);
        system.Play(true);
        for (int frame = 0; frame < 31; ++frame)
        {
            ParticleSystemUpdateData data = MakeUpdateData(system, 0.05f, ParticleSystemUpdateData::kFixedTimeStep | flags);
            UpdateBody(data, 0);
        }
        return system;
    };
    const auto heights = [](ParticleSystem& system) {
        std::vector<float> z(system.GetParticles().m_Position[2].begin(), system.GetParticles().m_Position[2].begin() + system.GetParticleCount());
        std::sort(z.begin(), z.end());
        return z;
    };
    const std::vector<float> stepped = heights(simulate("Stepped", 0, 0.0f));
    ParticleSystem& closed = simulate("Closed", ParticleSystemUpdateData::kProceduralMode, 0.0f);
    const std::vector<float> procedural = heights(closed);
    ASSERT_EQ(10u, stepped.size());
    ASSERT_EQ(stepped.size(), procedural.size());
    for (size_t i = 0; i < stepped.size(); ++i)
        EXPECT_NEAR(stepped[i], procedural[i], 1e-4f) << i;
    EXPECT_FALSE(closed.GetState().proceduralEmissions.empty());

    ParticleSystem& falling = simulate("Falling", ParticleSystemUpdateData::kProceduralMode, 1.0f);
    const Vector3f g = falling.GetModules().initial.GetGravity(falling.GetSettings(), falling.GetState());
    ASSERT_LT(g.y, -1.0f);
    const ParticleSystemParticles& p = falling.GetParticles();
    ASSERT_EQ(10u, p.GetCount());
    for (size_t i = 0; i < p.GetCount(); ++i)
    {
        const float age = p.m_Position[2][i] / 2.0f;
        EXPECT_NEAR(0.5f * g.y * age * age, p.m_Position[1][i], 1e-4f) << i;
        EXPECT_NEAR(g.y * age, p.m_Velocity[1][i], 1e-4f) << i;
    }
}

// With a force over lifetime of (0, 4, 0) the closed form gives every particle the exact rise and
// speed of its age a (2 a² and 4 a); the stepped simulation, adding the force to the velocity
// every 0.05 s step before moving, has the same speeds and stays within its half-step lag of the
// heights. The settings' box holds both without reading a particle: z from 0 to the 2 units of
// the start speed over the lifetime, y from 0 to the force's 2 units (and down by the free fall
// of a lifetime with gravity), each side widened by 0.71 of the start size and, for stretched
// particles, by their longest tail.
TEST_F(ParticleSystemTest, AProceduralSystemWithAForceMatchesTheSteppedOneAndItsBoxHoldsBoth)
{
    const auto simulate = [&](const char* name, int32_t flags, float gravity) -> ParticleSystem& {
        ParticleSystem& system = NewSystem(name);
        system.GetSettings().m_AutoRandomSeed = false;
        system.GetSettings().m_RandomSeed = 77;
        system.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 2.0f);
        system.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 1.0f);
        system.GetModules().initial.m_GravityModifier.Reset(kMinMaxConstant, gravity);
        ForceModule& force = system.GetModules().force;
        force.SetEnabled(true);
        force.m_Y.Reset(kMinMaxConstant, 4.0f);
        system.Play(true);
        for (int frame = 0; frame < 31; ++frame)
        {
            ParticleSystemUpdateData data = MakeUpdateData(system, 0.05f, ParticleSystemUpdateData::kFixedTimeStep | flags);
            UpdateBody(data, 0);
        }
        return system;
    };
    // (z, y, velocity y) of every particle, by z (the start speed's 2 a).
    const auto particles = [](ParticleSystem& system) {
        const ParticleSystemParticles& p = system.GetParticles();
        std::vector<std::array<float, 3>> rows;
        for (size_t i = 0; i < p.GetCount(); ++i)
            rows.push_back({p.m_Position[2][i], p.m_Position[1][i], p.m_Velocity[1][i]});
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    ParticleSystem& stepped = simulate("Stepped", 0, 0.0f);
    ParticleSystem& closed = simulate("Closed", ParticleSystemUpdateData::kProceduralMode, 0.0f);
    ASSERT_TRUE(closed.GetState().supportsProcedural);
    ASSERT_FALSE(closed.GetState().proceduralEmissions.empty());
    const auto steppedRows = particles(stepped), closedRows = particles(closed);
    ASSERT_EQ(10u, closedRows.size());
    ASSERT_EQ(steppedRows.size(), closedRows.size());
    for (size_t i = 0; i < closedRows.size(); ++i)
    {
        const float age = closedRows[i][0] / 2.0f;
        EXPECT_NEAR(steppedRows[i][0], closedRows[i][0], 1e-4f) << i;
        EXPECT_NEAR(2.0f * age * age, closedRows[i][1], 1e-4f) << i;
        EXPECT_NEAR(4.0f * age, closedRows[i][2], 1e-4f) << i;
        EXPECT_NEAR(closedRows[i][2], steppedRows[i][2], 1e-4f) << i;
        EXPECT_NEAR(closedRows[i][1], steppedRows[i][1], 0.5f * 4.0f * 0.05f * age + 1e-4f) << i;
    }

    const ParticleSystemState& state = closed.GetState();
    const float margin = 0.71f;
    EXPECT_NEAR(-margin, state.boundsMin.x, 1e-5f);
    EXPECT_NEAR(margin, state.boundsMax.x, 1e-5f);
    EXPECT_NEAR(-margin, state.boundsMin.y, 1e-5f);
    EXPECT_NEAR(2.0f + margin, state.boundsMax.y, 1e-5f);
    EXPECT_NEAR(-margin, state.boundsMin.z, 1e-5f);
    EXPECT_NEAR(2.0f + margin, state.boundsMax.z, 1e-5f);
    ParticleSystem& falling = simulate("Falling", ParticleSystemUpdateData::kProceduralMode, 1.0f);
    const Vector3f g = falling.GetModules().initial.GetGravity(falling.GetSettings(), falling.GetState());
    EXPECT_NEAR(0.5f * g.y - margin, falling.GetState().boundsMin.y, 1e-4f);
    EXPECT_NEAR(2.0f + margin, falling.GetState().boundsMax.y, 1e-5f);
    for (ParticleSystem* system : {&stepped, &closed, &falling})
    {
        const ParticleSystemParticles& p = system->GetParticles();
        for (size_t i = 0; i < p.GetCount(); ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_LE(state.boundsMin[axis] - (system == &falling ? 5.0f : 0.0f), p.m_Position[axis][i]);
                EXPECT_GE(state.boundsMax[axis], p.m_Position[axis][i]);
            }
    }
    // No particle yet: the box is the same.
    closed.GetParticles().Resize(0);
    UpdateBounds(closed);
    EXPECT_NEAR(2.0f + margin, closed.GetState().boundsMax.y, 1e-5f);
    // Stretched particles widen it on every side by their longest tail: the top speed times the
    // velocity scale and the length scale times the largest start size (2 × 0.5 + 1.5 × 1).
    ParticleSystemRenderer& renderer = AddComponent<ParticleSystemRenderer>(*closed.GetGameObject());
    renderer.GetSettings().renderMode = kParticleRenderStretched;
    renderer.GetSettings().velocityScale = -0.5f;
    renderer.GetSettings().lengthScale = 1.5f;
    UpdateBounds(closed);
    EXPECT_NEAR(2.0f + 2.5f + margin, closed.GetState().boundsMax.y, 1e-5f);
    EXPECT_NEAR(-2.5f - margin, closed.GetState().boundsMin.x, 1e-5f);
}

// Twelve seconds pending in fixed steps of 0.02: above 10 s (and then above 5 s) the steps grow to
// min(duration, 1) s unless coarse steps are off, which a falling particle's height shows (each
// step adds gravity to its velocity, then moves it).
TEST_F(ParticleSystemTest, LongPendingTimesTakeCoarseStepsUnlessTheyAreOff)
{
    float heights[2] = {};
    for (const bool coarse : {true, false})
    {
        ParticleSystem& system = NewSystem(coarse ? "Coarse" : "Fine");
        system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
        system.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 0.0f);
        system.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 100.0f);
        system.GetModules().initial.m_GravityModifier.Reset(kMinMaxConstant, 1.0f);
        EmitFromScript(system, 1);
        const float g = system.GetModules().initial.GetGravity(system.GetSettings(), system.GetState()).y;
        const float step = GetTimeManager().GetFixedDeltaTime();
        ParticleSystemUpdateData data =
            MakeUpdateData(system, 12.0f, ParticleSystemUpdateData::kFixedTimeStep | (coarse ? 0 : ParticleSystemUpdateData::kNoCoarseSteps));
        UpdateBody(data, 0);
        float pending = 12.0f, previous = step, limit = step, v = 0.0f, y = 0.0f;
        int longSteps = 0;
        while (pending >= limit && pending > 0.0f)
        {
            float h = std::min(pending, step);
            if (coarse && pending > 10.0f)
                h = previous > 1.0f ? previous : 1.0f;
            else if (coarse && pending > 5.0f)
                h = previous > 0.2f ? previous : 0.2f;
            longSteps += h == 1.0f ? 1 : 0;
            previous = limit = h;
            v += g * h;
            y += v * h;
            pending -= h;
        }
        EXPECT_EQ(coarse ? 7 : 0, longSteps);
        ASSERT_EQ(1u, system.GetParticleCount());
        EXPECT_NEAR(y, system.GetParticles().m_Position[1][0], std::fabs(y) * 1e-4f) << coarse;
        heights[coarse ? 0 : 1] = system.GetParticles().m_Position[1][0];
    }
    EXPECT_GT(std::fabs(heights[0] - heights[1]), 1.0f);
}

// The closed form needs particles that follow from their age alone: a shape placing arcs or edge
// radii in order rules it out, at random it does not.
TEST_F(ParticleSystemTest, OrderedShapePlacementRulesOutTheClosedForm)
{
    const struct
    {
        int32_t type;
        bool arcInOrder;
        bool radiusInOrder;
        bool procedural;
    } kCases[] = {
        {kShapeCone, false, false, true},
        {kShapeCone, true, false, false},
        {kShapeDonut, true, false, false},
        {kShapeEdge, false, true, false},
        {kShapeEdge, true, false, true},
        {kShapeSphere, true, true, true},
    };
    ParticleSystem& system = NewSystem();
    ShapeModule& shape = system.GetModules().shape;
    shape.SetEnabled(true);
    for (const auto& c : kCases)
    {
        shape.type = c.type;
        shape.arc.mode = c.arcInOrder ? kMultiModeLoop : kMultiModeRandom;
        shape.radius.mode = c.radiusInOrder ? kMultiModeLoop : kMultiModeRandom;
        EXPECT_EQ(c.procedural, system.IsProcedural()) << c.type << " " << c.arcInOrder << " " << c.radiusInOrder;
    }
}

// Bounds: an empty system in world space is a tiny box at the emitter; particles grow the box by
// 0.71 of their largest start size (times the size module's largest value); a local system's box
// is carried into world space by the emitter's matrix.
TEST_F(ParticleSystemTest, BoundsHoldTheParticlesWithTheirSizeAndAnEmptyWorldSystemSitsAtTheEmitter)
{
    ParticleSystem& system = NewSystem();
    system.GetSettings().m_MoveWithTransform = 1;
    system.GetState().supportsProcedural = system.IsProcedural(); // as the next restart would
    ASSERT_FALSE(system.GetState().supportsProcedural);
    TransformOf(*system.GetGameObject()).SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    UpdateEmitterMatrices(system);
    UpdateBounds(system);
    EXPECT_NEAR(3.0f, system.GetState().boundsMin.x, 2e-5f);
    EXPECT_NEAR(2e-5f, system.GetState().boundsMax.x - system.GetState().boundsMin.x, 1e-6f);

    system.GetSettings().m_MoveWithTransform = 0;
    system.GetModules().initial.m_StartSize.Reset(kMinMaxConstant, 2.0f);
    system.GetModules().size.SetEnabled(true);
    system.GetModules().size.m_Curve.Reset(kMinMaxConstant, 1.5f);
    ParticleSystemParticleRecord record = {};
    record.startLifetime = record.remainingLifetime = 2.0f;
    record.startSize = Vector3f(2.0f, 2.0f, 2.0f);
    record.position = Vector3f(1.0f, 0.0f, 0.0f);
    EmitParticleExternal(system, record);
    record.position = Vector3f(-1.0f, 4.0f, 0.0f);
    EmitParticleExternal(system, record);
    UpdateBounds(system);
    const float margin = 2.0f * 1.5f * 0.71f;
    EXPECT_NEAR(-1.0f - margin, system.GetState().boundsMin.x, 1e-5f);
    EXPECT_NEAR(4.0f + margin, system.GetState().boundsMax.y, 1e-5f);
    Vector3f center, extents;
    GetBounds(system, center, extents);
    EXPECT_NEAR(3.0f, center.x, 1e-5f);
    EXPECT_NEAR(2.0f, center.y, 1e-5f);
    EXPECT_NEAR(1.0f + margin, extents.x, 1e-5f);
}

// Rotation, velocity and force over lifetime keep the closed form while their values integrate
// in closed form (constants, clamped curves of at most eight segments), no orbit or radial
// velocity is set and the force is not drawn anew every step; a looping or ping-pong curve, an
// orbit or a force randomised per step rule it out.
TEST_F(ParticleSystemTest, LifetimeModulesKeepTheClosedFormWhileTheirValuesIntegrate)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemModules& m = system.GetModules();
    EXPECT_TRUE(system.IsProcedural());
    m.rotation.SetEnabled(true);
    m.rotation.m_Curve.Reset(kMinMaxCurve, 2.0f);
    EXPECT_TRUE(system.IsProcedural());
    m.rotation.m_Curve.AcquireMaxCurve().SetPostInfinity(kCurveWrapRepeat);
    EXPECT_FALSE(system.IsProcedural());
    m.rotation.SetEnabled(false);
    m.velocity.SetEnabled(true);
    m.velocity.m_X.Reset(kMinMaxTwoConstants, 1.0f);
    EXPECT_TRUE(system.IsProcedural());
    m.velocity.m_OrbitalY.Reset(kMinMaxConstant, 0.5f);
    EXPECT_FALSE(system.IsProcedural());
    m.velocity.SetEnabled(false);
    m.force.SetEnabled(true);
    m.force.m_Y.Reset(kMinMaxCurve, 3.0f);
    EXPECT_TRUE(system.IsProcedural());
    m.force.m_RandomizePerFrame = true;
    EXPECT_FALSE(system.IsProcedural());
    m.force.m_RandomizePerFrame = false;
    m.force.m_Y.AcquireMaxCurve().SetPreInfinity(kCurveWrapPingPong);
    EXPECT_FALSE(system.IsProcedural());
}

// A prewarmed looping system starts with what simulating one lifetime from the cycle's start
// gives: the same particles at the same places.
TEST_F(ParticleSystemTest, PrewarmEqualsSimulatingTheWarmUpDuration)
{
    const auto make = [&](const char* name) -> ParticleSystem& {
        ParticleSystem& system = NewSystem(name);
        system.StopEmitting(false);
        system.GetSettings().m_LengthInSec = 1.0f;
        system.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 1.0f);
        system.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 3.0f);
        return system;
    };
    ParticleSystem& warm = make("Warm");
    warm.GetSettings().m_Prewarm = true;
    warm.Play(true);
    ParticleSystem& simulated = make("Simulated");
    simulated.Play(true);
    Simulate(simulated, false, 1.0f);
    const auto heights = [](ParticleSystem& system) {
        std::vector<float> z(system.GetParticles().m_Position[2].begin(), system.GetParticles().m_Position[2].begin() + system.GetParticleCount());
        std::sort(z.begin(), z.end());
        return z;
    };
    const std::vector<float> a = heights(warm), b = heights(simulated);
    ASSERT_GE(a.size(), 9u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-4f) << i;
}

// A request older than the child's start lifetime emits nothing while the world plays; a younger
// one emits its count at the birth position, moved on by its age in fixed steps.
TEST_F(ParticleSystemTest, SubEmitterRequestsOlderThanTheChildsLifetimeEmitNothing)
{
    ParticleSystem& child = NewSystem("Child");
    child.GetSettings().m_MoveWithTransform = 1;
    child.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 1.0f);
    child.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 0.0f);
    SubEmitterRequest request;
    request.position = Vector3f(0.0f, 2.0f, 0.0f);
    request.velocity = Vector3f(0.0f, 0.0f, 1.0f);
    request.count = 3;
    request.age = 1.0f;
    EmitFromSubEmitter(child, request);
    EXPECT_EQ(0u, child.GetParticleCount());
    request.age = 0.5f;
    EmitFromSubEmitter(child, request);
    ASSERT_EQ(3u, child.GetParticleCount());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(2.0f, child.GetParticles().m_Position[1][i], 1e-5f) << i;
        // Moved on by whole fixed steps of 0.02 s within the half second: 24 or 25 of them.
        EXPECT_GE(child.GetParticles().m_AgePercent[i], 48.0f - 1e-3f) << i;
        EXPECT_LE(child.GetParticles().m_AgePercent[i], 50.0f + 1e-3f) << i;
    }
}

// The warm-up of a system with sub-emitters lasts the longest chain of lifetimes: parent 1 s, a
// child of 2 s feeding a grandchild of 0.5 s, another child of 1 s; a cycle back to the parent
// ends the walk.
TEST_F(ParticleSystemTest, TheSubEmitterChainLifetimeIsTheLongestChainOfLifetimes)
{
    const auto make = [&](const char* name, float lifetime) -> ParticleSystem& {
        ParticleSystem& system = NewSystem(name);
        system.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, lifetime);
        return system;
    };
    const auto feed = [](ParticleSystem& parent, std::vector<ParticleSystem*> children) {
        parent.GetModules().sub.SetEnabled(true);
        parent.GetModules().sub.m_SubEmitters.clear();
        for (ParticleSystem* child : children)
        {
            SubEmitterData entry;
            entry.emitter = PPtr<ParticleSystem>(child);
            entry.type = SubEmitterData::kDeath;
            parent.GetModules().sub.m_SubEmitters.push_back(entry);
        }
    };
    ParticleSystem& parent = make("Parent", 1.0f);
    ParticleSystem& longChild = make("Long", 2.0f);
    ParticleSystem& shortChild = make("Short", 1.0f);
    ParticleSystem& grandchild = make("Grandchild", 0.5f);
    EXPECT_EQ(0.0f, SubEmitterChainLifetime(parent, 1.0f));
    feed(parent, {&longChild, &shortChild});
    feed(longChild, {&grandchild});
    feed(grandchild, {&parent});
    EXPECT_FLOAT_EQ(3.5f, SubEmitterChainLifetime(parent, 1.0f));
}
