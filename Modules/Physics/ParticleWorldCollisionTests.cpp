// Particle systems against the real 3D kit: world collision bounces particles off a box, records
// the hit collider and pushes only dynamic bodies; triggers never stop particles; medium quality
// answers particles outside the raycast window from the cache; bad input finds nothing; the
// trigger module's conditions over a real trigger box; the frame's steps finish the querying jobs
// and hand their forces to the kit.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/PhysXRaycast.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/PhysicsQueryForward.h"
#include "Modules/Physics/PhysicsStep.h"
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
StaticInitCleanupRegistration s_ParticleClasses([](void*) { RegisterParticleSystemLibrary(); }, nullptr, 0);

class ParticleWorldCollision : public testing::Test
{
protected:
    void SetUp() override
    {
        physics_test::EnsureKit();
        if (!JobSystemExists())
            InitializeJobSystem();
        m_Slot.manager->AwakeFromLoad(kAwakeFromLoadDefault);
        InitializePhysicsModule(nullptr);
        const PhysicsQueryForward real = GetScenePhysicsQueries();
        SetPhysicsQueryForward(&real);
        m_Previous = GetIRaycast();
        SetIRaycast(&m_Raycast);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        SetIRaycast(m_Previous);
        for (GameObject* gameObject : m_Made)
            DestroyObjectNow(gameObject);
        CleanupPhysicsModule(nullptr);
    }

    // A unit box at the origin: static, or on a body without gravity (kinematic when asked).
    BoxCollider& MakeBox(bool body, bool kinematic = false, bool trigger = false)
    {
        const char* const withBody[] = {"Transform", "Rigidbody", "BoxCollider", nullptr};
        const char* const alone[] = {"Transform", "BoxCollider", nullptr};
        GameObject& gameObject = CreateGameObjectWithComponents("Box", body ? withBody : alone);
        m_Made.push_back(&gameObject);
        if (body)
        {
            gameObject.QueryComponent<Rigidbody>()->SetUseGravity(false);
            gameObject.QueryComponent<Rigidbody>()->SetIsKinematic(kinematic);
        }
        BoxCollider& box = *gameObject.QueryComponent<BoxCollider>();
        box.SetIsTrigger(trigger);
        return box;
    }

    // A world-space system with count particles of radius 0.2 above the box, 0.1 s into a fall at
    // 5 m/s (the step moved them from y = 1.1 to 0.6, the contact is at 0.7).
    ParticleSystem& MakeSystem(size_t count)
    {
        const char* const components[] = {"Transform", "ParticleSystem", nullptr};
        GameObject& gameObject = CreateGameObjectWithComponents("Sparks", components);
        m_Made.push_back(&gameObject);
        ParticleSystem& system = *gameObject.QueryComponent<ParticleSystem>();
        system.GetSettings().m_MoveWithTransform = 1;
        CollisionModule& collision = system.GetModules().collision;
        collision.SetEnabled(true);
        collision.m_Type = CollisionModule::kWorld;
        collision.m_CollisionMessages = true;
        collision.m_ColliderForce = 1.0f;
        Fill(system, count, 0.6f);
        return system;
    }

    static void Fill(ParticleSystem& system, size_t count, float y)
    {
        ParticleSystemParticles& p = system.GetParticles();
        p.Reserve(64);
        p.Resize(count);
        for (size_t i = 0; i < RoundUpToMultiple(count, 4); ++i)
        {
            p.m_Position[0].data()[i] = -0.3f + 0.2f * float(i % 4);
            p.m_Position[1].data()[i] = y;
            p.m_Position[2].data()[i] = 0.1f; // inside a cache cell, away from its border at 0
            for (int axis = 0; axis < 3; ++axis)
                p.m_AnimatedVelocity[axis].data()[i] = p.m_Velocity[axis].data()[i] = 0.0f;
            p.m_Velocity[1].data()[i] = -5.0f;
            p.m_StartSize[0].data()[i] = 0.4f;
            p.m_AgePercent.data()[i] = 10.0f;
            p.m_InvStartLifetime.data()[i] = 1.0f;
            p.m_RandomSeed.data()[i] = uint32_t(i);
        }
    }

    static void Collide(ParticleSystem& system, uint64_t budget)
    {
        ParticleSystemUpdateData data = MakeUpdateData(system, 0.1f, 0);
        system.GetState().collisionRaycasts = budget;
        const float step[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        system.GetModules().collision.Update(data, system.GetParticles(), 0, system.GetParticles().GetCount(), step);
    }

    physics_test::ManagerInSlot m_Slot;
    ScopedTestPlayerManagers m_Managers;
    PhysXRaycast m_Raycast;
    IRaycast* m_Previous = nullptr;
    std::vector<GameObject*> m_Made;
    bool m_WasPlaying = false;
};

TEST_F(ParticleWorldCollision, ParticlesBounceOffABoxAndPushOnlyDynamicBodiesWhileTriggersLetThemThrough)
{
    struct Case
    {
        const char* name;
        bool body, kinematic, trigger;
        bool bounces;
        size_t forces;
    } cases[] = {
        {"static", false, false, false, true, 0},
        {"dynamic body", true, false, false, true, 4},
        {"kinematic body", true, true, false, true, 0},
        {"trigger", false, false, true, false, 0},
    };
    for (const Case& c : cases)
    {
        BoxCollider& box = MakeBox(c.body, c.kinematic, c.trigger);
        ParticleSystem& system = MakeSystem(4);
        Collide(system, 0);
        const ParticleSystemParticles& p = system.GetParticles();
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(c.bounces ? 5.0f : -5.0f, p.m_Velocity[1][i], 1e-4f) << c.name << ", particle " << i;
            EXPECT_NEAR(c.bounces ? 0.8f : 0.6f, p.m_Position[1][i], 1e-3f) << c.name << ", particle " << i;
        }
        EXPECT_EQ(c.forces, system.GetState().colliderForces.size()) << c.name;
        ASSERT_EQ(c.bounces ? 4u : 0u, p.m_CollisionEvents.size()) << c.name;
        if (c.bounces)
        {
            EXPECT_EQ(box.GetInstanceID(), p.m_CollisionEvents[0].colliderInstanceID) << c.name;
            const int32_t receiver = c.body ? box.GetGameObject()->QueryComponent<Rigidbody>()->GetInstanceID() : box.GetInstanceID();
            EXPECT_EQ(receiver, p.m_CollisionEvents[0].receiverInstanceID) << c.name;
        }
        DestroyObjectNow(box.GetGameObject());
        DestroyObjectNow(system.GetGameObject());
        m_Made.clear();
    }
}

TEST_F(ParticleWorldCollision, MediumQualityAnswersParticlesOutsideTheWindowFromTheCache)
{
    MakeBox(false);
    ParticleSystem& system = MakeSystem(5);
    CollisionModule& collision = system.GetModules().collision;
    collision.m_Quality = 1;
    collision.m_VoxelSize = 0.5f; // rays of 2 m from where the particles were
    // All five cast from a budget of 8: 4 left.
    Collide(system, 8);
    EXPECT_EQ(4u, system.GetState().collisionRaycasts);
    ParticleSystemParticles& p = system.GetParticles();
    for (size_t i = 0; i < 5; ++i)
        EXPECT_LT(0.0f, p.m_Velocity[1][i]) << "cast, particle " << i;
    // The same fall again with no budget: every particle comes from the cache.
    for (size_t i = 0; i < 5; ++i)
    {
        p.m_Position[0][i] = -0.3f + 0.2f * float(i % 4);
        p.m_Position[1][i] = 0.6f;
        p.m_Position[2][i] = 0.1f;
        p.m_Velocity[0][i] = p.m_Velocity[2][i] = 0.0f;
        p.m_Velocity[1][i] = -5.0f;
    }
    SetPhysicsQueryForward(nullptr); // nothing could be cast now
    system.GetState().collisionRaycastStart = 0;
    Collide(system, 0);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(5.0f, p.m_Velocity[1][i], 1e-4f) << "cached, particle " << i;
        EXPECT_NEAR(0.8f, p.m_Position[1][i], 2e-3f) << "cached, particle " << i;
    }
}

TEST_F(ParticleWorldCollision, BadInputFindsNothingAndDoesNotCrash)
{
    MakeBox(false);
    ParticleSystem& system = MakeSystem(4);
    ParticleSystemParticles& p = system.GetParticles();
    p.m_Position[1][1] = std::numeric_limits<float>::quiet_NaN();
    Collide(system, 0);
    EXPECT_NEAR(5.0f, p.m_Velocity[1][0], 1e-4f) << "the other particles still collide";
    EXPECT_EQ(-5.0f, p.m_Velocity[1][1]) << "a NaN position makes no hit";
    for (size_t i = 0; i < 4; ++i)
    {
        p.m_Position[1][i] = 0.6f;
        p.m_Velocity[1][i] = -5.0f;
    }
    system.GetModules().collision.m_MaxCollisionShapes = 0;
    Collide(system, 0);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(-5.0f, p.m_Velocity[1][i]) << "no shapes may be gathered";
}

// Four particles against a trigger box: 0 stays inside, 1 stays outside, 2 flies through it in
// the step, 3 enters; then all move to x = 5 (outside).
TEST_F(ParticleWorldCollision, TheTriggerModuleActsOnInsideOutsideEnterAndExit)
{
    BoxCollider& zone = MakeBox(false, false, true);
    ParticleSystem& system = MakeSystem(4);
    system.GetModules().collision.SetEnabled(false);
    TriggerModule& trigger = system.GetModules().trigger;
    trigger.SetEnabled(true);
    trigger.m_CollisionShapes[2] = PPtr<Vuzad::Component>(zone.GetGameObject()->QueryComponent<Transform>());
    trigger.m_Inside = trigger.m_Outside = trigger.m_Enter = trigger.m_Exit = TriggerModule::kCallback;
    ParticleSystemParticles& p = system.GetParticles();
    const auto place = [&](size_t i, float x, float vx) {
        p.m_Position[0][i] = x;
        p.m_Position[1][i] = 0.0f;
        p.m_Velocity[0][i] = vx;
        p.m_Velocity[1][i] = 0.0f;
    };
    place(0, 0.0f, 0.0f);
    place(1, 3.0f, 0.0f);
    place(2, 3.0f, 60.0f); // from x = -3 to 3 in the step
    place(3, 0.2f, 20.0f); // from x = -1.8
    ParticleSystemUpdateData data = MakeUpdateData(system, 0.1f, 0);
    trigger.Update(data, p, 0, 4, 0.1f);
    using List = std::vector<int32_t>;
    const auto list = [&](int which) { return List(p.m_TriggerLists[which].begin(), p.m_TriggerLists[which].end()); };
    EXPECT_EQ((List{0, 2, 3}), list(TriggerModule::kInsideList));
    EXPECT_EQ((List{1}), list(TriggerModule::kOutsideList));
    EXPECT_EQ((List{0, 2, 3}), list(TriggerModule::kEnterList));
    EXPECT_TRUE(list(TriggerModule::kExitList).empty());
    ASSERT_TRUE(p.m_UsesTriggerBits);
    EXPECT_TRUE(p.m_TriggerBits[0] && !p.m_TriggerBits[1] && p.m_TriggerBits[2] && p.m_TriggerBits[3]);

    for (size_t i = 0; i < 4; ++i)
        place(i, 5.0f, 0.0f);
    for (auto& events : p.m_TriggerLists)
        events.clear();
    trigger.m_Exit = TriggerModule::kKill;
    trigger.Update(data, p, 0, 4, 0.1f);
    EXPECT_TRUE(list(TriggerModule::kInsideList).empty());
    EXPECT_EQ((List{0, 1, 2, 3}), list(TriggerModule::kOutsideList));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(i == 1 ? 10.0f : 100.0f, p.m_AgePercent[i]) << "exit kills those that were inside, particle " << i;

    // The defaults kill what is inside, and keep no bits.
    trigger.ResetToDefaults();
    trigger.SetEnabled(true);
    place(1, 0.0f, 0.0f);
    trigger.Update(data, p, 0, 4, 0.1f);
    EXPECT_FALSE(p.m_UsesTriggerBits);
    EXPECT_EQ(100.0f, p.m_AgePercent[1]);

    // Without any collider, exit kill kills the particles that were inside at the last test.
    trigger.m_Inside = TriggerModule::kIgnore;
    trigger.m_Exit = TriggerModule::kCallback;
    p.m_AgePercent[1] = 10.0f;
    trigger.Update(data, p, 0, 4, 0.1f); // bits: 1 inside
    trigger.m_Exit = TriggerModule::kKill;
    trigger.m_CollisionShapes[2] = PPtr<Vuzad::Component>();
    place(1, 5.0f, 0.0f);
    trigger.Update(data, p, 0, 4, 0.1f);
    EXPECT_EQ(100.0f, p.m_AgePercent[1]);
    EXPECT_FALSE(p.m_TriggerBits[1]);
}

// The frame's steps: a system that queries physics has its job finished in the Begin step and its
// forces handed to the kit there; the body is pushed.
TEST_F(ParticleWorldCollision, QueryingJobsFinishInTheBeginStepAndTheirForcesReachTheBody)
{
    BoxCollider& box = MakeBox(true);
    ParticleSystem& system = MakeSystem(4);
    system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    system.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 5.0f);
    system.GetModules().collision.m_ColliderForce = 50.0f;
    system.Play(false);
    Fill(system, 4, 0.75f);
    // The next frame advances by the fixed 0.02 s: the particles reach the box's top.
    GetTimeManager().OnPauseChanged();
    GetTimeManager().Update();
    ASSERT_NEAR(0.02f, GetTimeManager().GetDeltaTime(), 1e-6f);
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    manager.BeginUpdateAll();
    EXPECT_NEAR(5.0f, system.GetParticles().m_Velocity[1][0], 1e-3f) << "the job is done when the Begin step returns";
    EXPECT_TRUE(system.GetState().colliderForces.empty()) << "handed over";
    manager.EndUpdateAll();
    SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0.02f);
    EXPECT_GT(0.0f, box.GetGameObject()->QueryComponent<Rigidbody>()->GetVelocity().y) << "pushed down";
}
}
