// The lifetime modules inside the update of a whole system: the inheritance of the emitter's
// velocity at birth and every step, a steady state that allocates nothing, bad settings that
// never put a NaN into a particle, and the noise module's size scaling after the size modules.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class ParticleModulePassTest : public SceneGraphTest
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

    // A playing world-space system emitting 30 particles a second that live 1 s, at rest.
    ParticleSystem& NewSystem()
    {
        GameObject& object = NewGameObject("Sparks");
        ParticleSystem& system = AddComponent<ParticleSystem>(object);
        system.GetSettings().m_MoveWithTransform = 1;
        system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 30.0f);
        system.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 1.0f);
        system.GetModules().initial.m_StartSpeed.Reset(kMinMaxConstant, 0.0f);
        system.GetModules().initial.m_MaxNumParticles = 100;
        return system;
    }

    // One frame of dt with the emitter moved by offset first, as the frame steps run it.
    static void Frame(ParticleSystem& system, float dt, const Vector3f& offset)
    {
        Transform& transform = *system.GetGameObject()->QueryTransform();
        transform.SetPosition(transform.GetPosition() + offset);
        UpdateEmitterMatrices(system);
        ParticleSystemUpdateData data = MakeUpdateData(system, dt, 0);
        UpdateBody(data, 0);
        system.GetState().previousEmitterPosition = system.GetState().emitterToSimulation.GetPosition();
    }

    ScopedTestPlayerManagers m_Managers;
    bool m_WasPlaying = false;
};

TEST_F(ParticleModulePassTest, InheritVelocityAddsTheEmitterVelocityAtBirthAndInCurrentModeEveryStep)
{
    const float dt = 0.025f;
    const Vector3f move(2.0f * dt, 0.0f, 0.0f); // 2 m/s along x
    struct Case
    {
        int32_t mode;
        uint16_t curveMode;
    };
    for (const Case& c : {Case{0, kMinMaxConstant}, Case{0, kMinMaxCurve}, Case{1, kMinMaxConstant}})
    {
        ParticleSystem& system = NewSystem();
        InheritVelocityModule& inherit = system.GetModules().inheritVelocity;
        inherit.SetEnabled(true);
        inherit.m_Mode = c.mode;
        inherit.m_Curve.Reset(c.curveMode, 1.0f);
        system.Play(true);
        Frame(system, dt, Vector3f(0.0f, 0.0f, 0.0f));
        for (int frame = 0; frame < 8; ++frame)
            Frame(system, dt, move);
        ParticleSystemParticles& p = system.GetParticles();
        ASSERT_GT(p.GetCount(), 3u);
        for (size_t i = 0; i < p.GetCount(); ++i)
        {
            if (c.mode == 1)
                EXPECT_NEAR(2.0f, p.m_AnimatedVelocity[0][i], 1e-3f) << "current mode, particle " << i;
            else if (c.curveMode == kMinMaxConstant)
                EXPECT_NEAR(2.0f, p.m_Velocity[0][i], 1e-3f) << "initial mode, particle " << i;
            else
            {
                // The ramp multiplier at the particle's age times the velocity kept at birth.
                ASSERT_TRUE(p.m_UsesInitialVelocity);
                EXPECT_NEAR(2.0f, p.m_InitialVelocity[0][i], 1e-3f);
                EXPECT_NEAR(2.0f * p.m_AgePercent[i] * 0.01f, p.m_AnimatedVelocity[0][i], 0.06f) << "initial curve, particle " << i;
            }
        }
        system.GetSettings().m_MoveWithTransform = 0;
        Frame(system, dt, move);
        if (c.mode == 1)
        {
            EXPECT_EQ(0.0f, p.m_AnimatedVelocity[0][0]) << "local space inherits nothing";
        }
    }
}

// Every lifetime module on, settings at their edges: after a warm-up the frames allocate nothing
// on this thread and no particle value is NaN; a negative size factor gives size 0.
TEST_F(ParticleModulePassTest, TheSteadyStateAllocatesNothingAndBadSettingsGiveNoNaN)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemModules& m = system.GetModules();
    m.size.SetEnabled(true);
    m.size.m_Curve.Reset(kMinMaxConstant, -2.0f);
    m.sizeBySpeed.SetEnabled(true);
    m.sizeBySpeed.m_Range = Vector2f(3.0f, 3.0f);
    m.rotation.SetEnabled(true);
    m.rotation.m_SeparateAxes = true;
    m.rotationBySpeed.SetEnabled(true);
    m.rotationBySpeed.m_Range = Vector2f(0.0f, 0.0f);
    m.force.SetEnabled(true);
    m.force.m_X.Reset(kMinMaxTwoConstants, 1e9f);
    m.force.m_Y.Reset(kMinMaxConstant, -10.0f);
    m.force.m_RandomizePerFrame = true;
    m.force.m_InWorldSpace = true;
    m.clampVelocity.SetEnabled(true);
    m.clampVelocity.m_SeparateAxis = true;
    m.clampVelocity.m_Dampen = 1.0f;
    m.clampVelocity.m_X.Reset(kMinMaxConstant, 0.0f);
    m.clampVelocity.m_Drag.Reset(kMinMaxConstant, 100000.0f);
    m.inheritVelocity.SetEnabled(true);
    m.inheritVelocity.m_Mode = 1;
    m.inheritVelocity.m_Curve.Reset(kMinMaxCurve, 100000.0f);
    system.Play(true);
    const Vector3f move(0.05f, 0.0f, 0.01f);
    for (int frame = 0; frame < 40; ++frame)
        Frame(system, 0.025f, move);
    int calls = 0;
    {
        const allocator_test::ScopedAllocationCounter counter(allocator_test::ScopedAllocationCounter::kCallingThreadOnly);
        for (int frame = 0; frame < 100; ++frame)
            Frame(system, 0.025f, move);
        calls = counter.Calls();
    }
    EXPECT_EQ(0, calls);
    ParticleSystemParticles& p = system.GetParticles();
    ASSERT_GT(p.GetCount(), 10u);
    for (size_t i = 0; i < p.GetCount(); ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            ASSERT_FALSE(std::isnan(p.m_Velocity[axis][i])) << i;
            ASSERT_FALSE(std::isnan(p.m_Position[axis][i])) << i;
            ASSERT_FALSE(std::isnan(p.m_RotationalSpeed[axis][i])) << i;
            ASSERT_FALSE(std::isnan(p.m_Rotation[axis][i])) << i;
        }
        EXPECT_EQ(0.0f, p.m_CurrentSize[0][i]) << i;
    }
}

// The noise module's size amount scales the sizes last, on the size module's result when that one
// is on and on the start size otherwise, by the impulse of the particle's last noise sample.
TEST_F(ParticleModulePassTest, NoiseSizeScalesTheSizeModulesResultOrTheStartSize)
{
    for (const bool sizeModule : {true, false})
    {
        ParticleSystem& system = NewSystem();
        ParticleSystemModules& m = system.GetModules();
        m.size.SetEnabled(sizeModule);
        m.size.m_Curve.Reset(kMinMaxConstant, 0.5f);
        m.noise.SetEnabled(true);
        m.noise.m_SizeAmount.Reset(kMinMaxConstant, 2.0f);
        system.Play(true);
        for (int frame = 0; frame < 10; ++frame)
            Frame(system, 0.025f, Vector3f(0.0f, 0.0f, 0.0f));
        ParticleSystemParticles& p = system.GetParticles();
        ASSERT_GT(p.GetCount(), 3u);
        ASSERT_TRUE(p.m_UsesNoiseImpulse);
        ASSERT_TRUE(p.m_UsesCurrentSize);
        const float base = sizeModule ? 0.5f : 1.0f;
        float largestImpulse = 0.0f;
        for (size_t i = 0; i < p.GetCount(); ++i)
        {
            const float impulse = p.m_NoiseImpulse[0][i];
            largestImpulse = std::max(largestImpulse, std::fabs(impulse));
            const float expected = p.m_StartSize[0][i] * base * std::max(0.5f * 2.0f * impulse + 1.0f, 0.0f);
            EXPECT_NEAR(expected, p.m_CurrentSize[0][i], 1e-5f) << "size module " << sizeModule << ", particle " << i;
        }
        EXPECT_GT(largestImpulse, 0.01f) << "the noise moved the particles";
    }
}
}
