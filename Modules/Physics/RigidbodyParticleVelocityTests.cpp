// A particle system under a moving rigid body takes the body's velocity as its emitter velocity
// (and particles inherit it); a kinematic body leaves the transform's motion in charge.
#include <gtest/gtest.h>
#include <memory>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/PhysicsStep.h"
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
StaticInitCleanupRegistration s_ParticleClasses([](void*) { RegisterParticleSystemLibrary(); }, nullptr, 0);
// The second test class set needs these registrations too: the update code runs with test player
// managers, and both names are looked up and dereferenced at once, so each must already be known
// when this callback runs.
StaticInitCleanupRegistration s_PlayerManagerClasses(
    [](void*) {
        TimeManager::RegisterClass(*FindClassRegistration("TimeManager"));
        DelayedCallManager::RegisterClass(*FindClassRegistration("DelayedCallManager"));
    },
    nullptr, 1);

TEST(RigidbodyParticleVelocity, AMovingBodyGivesItsVelocityAndAKinematicOneTheTransformsMotion)
{
    physics_test::EnsureKit();
    physics_test::ManagerInSlot slot;
    slot.manager->AwakeFromLoad(kAwakeFromLoadDefault);
    ScopedTestPlayerManagers managers;
    InitializePhysicsModule(nullptr);
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    // The dynamic case runs first, then the kinematic one. Each pass builds its own body and
    // emitter and destroys them at the end, so no particles or velocities carry over.
    for (bool kinematic : {false, true})
    {
        const char* bodyComponents[] = {"Transform", "Rigidbody", nullptr};
        GameObject& root = CreateGameObjectWithComponents("Body", bodyComponents);
        Rigidbody& body = *root.QueryComponent<Rigidbody>();
        // With gravity off and the default drag of 0, the body keeps exactly the velocity set
        // below through all three steps.
        body.SetUseGravity(false);
        body.SetIsKinematic(kinematic);
        body.SetVelocity(Vector3f(3.0f, 0.0f, 0.0f));
        const char* emitterComponents[] = {"Transform", "ParticleSystem", nullptr};
        GameObject& child = CreateGameObjectWithComponents("Emitter", emitterComponents);
        // The emitter has no Rigidbody of its own, so the velocity has to come from the body on
        // its parent.
        ASSERT_TRUE(child.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>()));
        ParticleSystem& system = *child.QueryComponent<ParticleSystem>();
        system.GetSettings().m_MoveWithTransform = 1;
        // 200 particles a second over 0.02 s gives about 4 a frame, enough for the particle check
        // after three frames.
        system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 200.0f);
        InheritVelocityModule& inherit = system.GetModules().inheritVelocity;
        inherit.SetEnabled(true);
        inherit.m_Mode = 1;
        // A constant factor of 1 passes the emitter velocity on unscaled, so the particles are
        // expected to show the same 3 units a second as the body.
        inherit.m_Curve.Reset(kMinMaxConstant, 1.0f);
        system.Play(true);
        const float dt = 0.02f;
        for (int frame = 0; frame < 3; ++frame)
        {
            // The order matters: the physics step comes first, then the emitter matrices and the
            // body's velocity are refreshed, and only then do the particles update from them. The
            // emitter position is stored last, so the whole pass still works with the position of
            // the pass before.
            SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), dt);
            UpdateEmitterMatrices(system);
            UpdateRigidbodyVelocity(system);
            ParticleSystemUpdateData data = MakeUpdateData(system, dt, 0);
            UpdateBody(data, 0);
            system.GetState().previousEmitterPosition = system.GetState().emitterToSimulation.GetPosition();
        }
        const ParticleSystemState& state = system.GetState();
        EXPECT_EQ(!kinematic, state.useRigidbodyVelocity);
        if (!kinematic)
        {
            EXPECT_NEAR(3.0f, state.emitterVelocity.x, 1e-3f);
            ParticleSystemParticles& p = system.GetParticles();
            // Stops the test before particle 0 is read from an empty array.
            ASSERT_GT(p.GetCount(), 0u);
            // The first index is the axis, the second the particle: this is x of particle 0.
            EXPECT_NEAR(3.0f, p.m_AnimatedVelocity[0][0], 1e-3f);
        }
        else
        {
            // Nothing moves the root's Transform, so the result is 0 although SetVelocity asked
            // for 3.
            EXPECT_NEAR(0.0f, state.emitterVelocity.x, 1e-4f) << "the kinematic body's transform does not move";
        }
        DestroyObjectNow(&root);
    }
    SetIsWorldPlaying(wasPlaying);
    CleanupPhysicsModule(nullptr);
}
// The main module's gravity is the physics settings' gravity once the physics module runs: a
// particle of gravity modifier 1 falls 20 units a second faster each second under (0, -20, 0).
TEST(RigidbodyParticleVelocity, GravityComesFromThePhysicsSettings)
{
    physics_test::EnsureKit();
    physics_test::ManagerInSlot slot;
    slot.manager->AwakeFromLoad(kAwakeFromLoadDefault);
    // Set before the module starts and before gravity is read; 20 also makes the expected change
    // below a round number.
    slot.manager->m_Gravity = Vector3f(0.0f, -20.0f, 0.0f);
    ScopedTestPlayerManagers managers;
    InitializePhysicsModule(nullptr);
    const char* components[] = {"Transform", "ParticleSystem", nullptr};
    GameObject& object = CreateGameObjectWithComponents("Emitter", components);
    ParticleSystem& system = *object.QueryComponent<ParticleSystem>();
    system.GetModules().initial.m_GravityModifier.Reset(kMinMaxConstant, 1.0f);
    const Vector3f gravity = system.GetModules().initial.GetGravity(system.GetSettings(), system.GetState());
    EXPECT_EQ(Vector3f(0.0f, -20.0f, 0.0f), gravity);
    // No particles come from the emission rate, so the single scripted one is the whole count and
    // sits at index 0.
    system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    EmitFromScript(system, 1);
    ASSERT_EQ(1u, system.GetParticles().GetCount());
    // The y velocity at birth is kept and only its change is tested, so the start direction does
    // not matter.
    const float before = system.GetParticles().m_Velocity[1][0];
    // One update of 0.05 s: 20 * 1 * 0.05 = 1, so y velocity must drop by 1.
    ParticleSystemUpdateData data = MakeUpdateData(system, 0.05f, 0);
    UpdateBody(data, 0);
    EXPECT_NEAR(before - 1.0f, system.GetParticles().m_Velocity[1][0], 1e-4f) << "0.05 s at 20 units per second squared";
    DestroyObjectNow(&object);
    CleanupPhysicsModule(nullptr);
}
}
