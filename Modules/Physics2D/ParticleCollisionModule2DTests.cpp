// The particle collision and trigger modules in 2D mode against the real 2D world: particles
// falling onto a box on a Rigidbody2D bounce, name the collider and its body, and push a dynamic
// body through the frame's force hand-over; a sensor box drives the trigger conditions; an emitter
// without a 3D body inherits the velocity of a Rigidbody2D above it.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Modules/Physics2D/Physics2DTestSupport.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The fixture installs its own 2D physics manager as the IPhysics2D of the process for the length
// of a test, which is how the particle code reaches the 2D world. MakeBox and MakeSystem build the
// two sides of a collision and note their objects for TearDown. Most tests then call a module's
// Update, or UpdateRigidbodyVelocity, directly and read the particle arrays and the system's
// state; one runs a whole frame through the particle manager, followed by a physics step.
StaticInitCleanupRegistration s_ParticleClasses([](void*) { RegisterParticleSystemLibrary(); }, nullptr, 0);

class ParticleCollisionModule2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The job system is made once and not shut down here, so later tests find it running.
        if (!JobSystemExists())
            InitializeJobSystem();
        SetIPhysics2D(&m_Manager);
        m_Manager.Initialize();
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the objects go while the 2D manager is still initialized and
        // installed, since their bodies and colliders belong to its world, and the interface
        // pointer is cleared last.
        SetIsWorldPlaying(m_WasPlaying);
        for (GameObject* object : m_Objects)
            DestroyObjectNow(object);
        m_Manager.Cleanup();
        SetIPhysics2D(nullptr);
    }

    // A unit box at the origin on a Rigidbody2D of the type without gravity.
    TestCollider2D& MakeBox(int32_t bodyType, bool sensor = false)
    {
        const char* names[] = {"Transform", "Rigidbody2D", nullptr};
        GameObject& object = CreateGameObjectWithComponents("Box", names);
        // Boxes go to the front and systems to the back, so TearDown destroys the boxes first.
        m_Objects.insert(m_Objects.begin(), &object);
        object.QueryComponent<Rigidbody2D>()->SetBodyType(bodyType);
        object.QueryComponent<Rigidbody2D>()->SetGravityScale(0.0f);
        const char* collider[] = {"TestCollider2D", nullptr};
        // The collider is added once the body is there and has its type, so it joins an object
        // that already has its Rigidbody2D.
        AddComponents(object, collider);
        TestCollider2D& result = *object.QueryComponent<TestCollider2D>();
        // Half extents: the box reaches from -0.5 to 0.5, so its top is at y = 0.5.
        result.SetBox(0.5f, 0.5f);
        result.SetTrigger(sensor);
        return result;
    }

    // A world-space system colliding with the 2D world; four particles of radius 0.2 above the
    // box at y = y, falling at 5 m/s.
    ParticleSystem& MakeSystem(float y)
    {
        const char* components[] = {"Transform", "ParticleSystem", nullptr};
        GameObject& object = CreateGameObjectWithComponents("Sparks", components);
        m_Objects.push_back(&object);
        ParticleSystem& system = *object.QueryComponent<ParticleSystem>();
        system.GetSettings().m_MoveWithTransform = 1;
        CollisionModule& collision = system.GetModules().collision;
        collision.SetEnabled(true);
        collision.m_Type = CollisionModule::kWorld;
        collision.m_CollisionMode = CollisionModule::kMode2D;
        collision.m_CollisionMessages = true;
        // Must not be zero, or hits on a dynamic body would have no push to hand over.
        collision.m_ColliderForce = 10.0f;
        Fill(system, y);
        return system;
    }

    static void Fill(ParticleSystem& system, float y)
    {
        ParticleSystemParticles& p = system.GetParticles();
        p.Reserve(32);
        p.Resize(4);
        for (size_t i = 0; i < 4; ++i)
        {
            // x is -0.3, -0.1, 0.1 and 0.3, all over the box, so each particle that falls far
            // enough hits its top face.
            p.m_Position[0][i] = -0.3f + 0.2f * float(i);
            p.m_Position[1][i] = y;
            p.m_Position[2][i] = 0.0f;
            // Every velocity is cleared first; the fall is set afterwards and must stay below this
            // loop.
            for (int axis = 0; axis < 3; ++axis)
                p.m_AnimatedVelocity[axis][i] = p.m_Velocity[axis][i] = 0.0f;
            p.m_Velocity[1][i] = -5.0f;
            p.m_StartSize[0][i] = 0.4f;
            // A tenth of a lifetime of one second has passed, so the particles are far from the
            // age of 100 that marks them dead.
            p.m_AgePercent[i] = 10.0f;
            p.m_InvStartLifetime[i] = 1.0f;
            p.m_RandomSeed[i] = uint32_t(i);
        }
    }

    PhysicsManager2D m_Manager{kMemPhysics2D};
    ScopedTestPlayerManagers m_Managers;
    std::vector<GameObject*> m_Objects;
    bool m_WasPlaying = false;
};

// A particle of radius 0.2 touches the top at a centre height of 0.5 + 0.2 = 0.7. Update is given
// positions already moved by the step, so 0.6 stands for a fall from 1.1 through 0.7, and the
// bounce has to put the particle back above 0.7 at its full speed, now upwards.
TEST_F(ParticleCollisionModule2DTest, ParticlesBounceOffABoxOnABodyAndNameTheColliderAndTheBody)
{
    for (int32_t bodyType : {int32_t(Rigidbody2D::kDynamic), int32_t(Rigidbody2D::kKinematic)})
    {
        TestCollider2D& box = MakeBox(bodyType);
        ParticleSystem& system = MakeSystem(0.6f); // from 1.1 in the step of 0.1 s
        ParticleSystemUpdateData data = MakeUpdateData(system, 0.1f, 0);
        const float step[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        system.GetModules().collision.Update(data, system.GetParticles(), 0, 4, step);
        const ParticleSystemParticles& p = system.GetParticles();
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(5.0f, p.m_Velocity[1][i], 1e-3f) << "body type " << bodyType << ", particle " << i;
            EXPECT_LT(0.7f, p.m_Position[1][i]) << "body type " << bodyType << ", particle " << i;
        }
        ASSERT_EQ(4u, p.m_CollisionEvents.size());
        EXPECT_EQ(box.GetInstanceID(), p.m_CollisionEvents[0].colliderInstanceID);
        // The receiver is the body, not the collider, although both are on the same object.
        EXPECT_EQ(box.GetGameObject()->QueryComponent<Rigidbody2D>()->GetInstanceID(), p.m_CollisionEvents[0].receiverInstanceID);
        // Each of the four hits records a force for a dynamic body; a kinematic one cannot be
        // pushed, so none is recorded.
        EXPECT_EQ(bodyType == Rigidbody2D::kDynamic ? 4u : 0u, system.GetState().colliderForces2D.size()) << "body type " << bodyType;
        // The box of this pass must be gone before the next is made at the same place, and the
        // list is emptied so that TearDown does not destroy these objects again.
        for (GameObject* object : m_Objects)
            DestroyObjectNow(object);
        m_Objects.clear();
    }
}

TEST_F(ParticleCollisionModule2DTest, TheFrameHandsTheForcesToTheDynamicBody)
{
    CreateParticleSystemManager();
    TestCollider2D& box = MakeBox(Rigidbody2D::kDynamic);
    // The particles start 0.05 above the contact height of 0.7, which a fall at 5 m/s covers in
    // 0.01 s.
    ParticleSystem& system = MakeSystem(0.75f);
    // No new particles are emitted, so the four filled in by hand are the ones that hit.
    system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    system.GetModules().initial.m_StartLifetime.Reset(kMinMaxConstant, 5.0f);
    system.Play(false);
    // Filled again after Play, so that the frame starts from known particles whatever starting the
    // system did to them.
    Fill(system, 0.75f);
    GetTimeManager().OnPauseChanged();
    GetTimeManager().Update();
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    manager.BeginUpdateAll();
    EXPECT_NEAR(5.0f, system.GetParticles().m_Velocity[1][0], 1e-3f);
    // The bounce has happened, yet the system's own list is already empty: the forces have left it
    // before EndUpdateAll. The body's velocity is checked only after the physics step that
    // follows.
    EXPECT_TRUE(system.GetState().colliderForces2D.empty());
    manager.EndUpdateAll();
    m_Manager.SimulateFixedStep();
    // The body has no gravity, so a downward velocity can come only from the particles.
    EXPECT_GT(0.0f, box.GetGameObject()->QueryComponent<Rigidbody2D>()->GetVelocity().y) << "pushed down";
}

// A sensor box: particles 0 and 2 in it, 1 outside, 3 crossing it in the step; then all leave.
TEST_F(ParticleCollisionModule2DTest, ASensorDrivesTheTriggerConditions)
{
    TestCollider2D& zone = MakeBox(Rigidbody2D::kStatic, true);
    ParticleSystem& system = MakeSystem(0.0f);
    // The collision module is off, so that nothing bounces and the trigger module alone acts on
    // the particles.
    system.GetModules().collision.SetEnabled(false);
    TriggerModule& trigger = system.GetModules().trigger;
    trigger.SetEnabled(true);
    trigger.m_CollisionShapes[0] = PPtr<Vuzad::Component>(&zone);
    trigger.m_Inside = TriggerModule::kIgnore;
    trigger.m_Enter = trigger.m_Exit = TriggerModule::kCallback;
    ParticleSystemParticles& p = system.GetParticles();
    const float x[4] = {0.0f, 3.0f, 0.2f, 3.0f};
    // Particle 3 ends the step at x = 3 having moved 60 * 0.1 = 6, so its path runs from -3 to 3
    // through the box. It must count as entering though neither end is inside.
    const float vx[4] = {0.0f, 0.0f, 0.0f, 60.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        p.m_Position[0][i] = x[i];
        p.m_Velocity[0][i] = vx[i];
        p.m_Velocity[1][i] = 0.0f;
    }
    ParticleSystemUpdateData data = MakeUpdateData(system, 0.1f, 0);
    trigger.Update(data, p, 0, 4, 0.1f);
    using List = std::vector<int32_t>;
    const auto list = [&](int which) { return List(p.m_TriggerLists[which].begin(), p.m_TriggerLists[which].end()); };
    EXPECT_EQ((List{0, 2, 3}), list(TriggerModule::kEnterList));
    EXPECT_TRUE(list(TriggerModule::kExitList).empty());
    // All now rest well outside. Particle 1 was never in the box, so it must be missing from the
    // exit list, while particle 3 leaves although it already ended the last step outside.
    for (size_t i = 0; i < 4; ++i)
        p.m_Position[0][i] = 5.0f, p.m_Velocity[0][i] = 0.0f;
    trigger.Update(data, p, 0, 4, 0.1f);
    EXPECT_EQ((List{0, 2, 3}), list(TriggerModule::kExitList));
    EXPECT_EQ((List{0, 2, 3}), list(TriggerModule::kEnterList)) << "kept until the messages are sent";
    trigger.m_Outside = TriggerModule::kKill;
    // The particles were outside before this step too, so the outside condition applies to all
    // four, particle 1 included.
    trigger.Update(data, p, 0, 4, 0.1f);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(100.0f, p.m_AgePercent[i]) << "outside kills, particle " << i;
}
}

// With no 3D body the emitter takes the velocity of the real Rigidbody2D on its parent (z 0); a
// kinematic one gives none, and a component that is not a 2D body reads as still and not
// kinematic.
TEST_F(ParticleCollisionModule2DTest, AnEmitterWithoutA3DBodyTakesTheVelocityOfARigidbody2DAbove)
{
    const char* bodyNames[] = {"Transform", "Rigidbody2D", nullptr};
    GameObject& holder = CreateGameObjectWithComponents("Body", bodyNames);
    m_Objects.insert(m_Objects.begin(), &holder);
    Rigidbody2D& body = *holder.QueryComponent<Rigidbody2D>();
    body.SetGravityScale(0.0f);
    body.AddForce(Vector2f(3.0f, -2.0f), 1);
    // The force shows in the velocity at once, without a physics step. The value is read back
    // rather than worked out, so the test does not depend on the body's mass.
    const Vector2f velocity = body.GetVelocity();
    // Without these checks a body at rest would let the comparison below pass with a zero
    // velocity.
    ASSERT_GT(velocity.x, 0.0f);
    ASSERT_LT(velocity.y, 0.0f);

    const char* names[] = {"Transform", "ParticleSystem", nullptr};
    GameObject& object = CreateGameObjectWithComponents("Sparks", names);
    // Placed before its parent, so TearDown destroys the child first and the list holds no pointer
    // to an object that went with its parent.
    m_Objects.insert(m_Objects.begin(), &object);
    object.QueryTransform()->SetParent(holder.QueryTransform());
    ParticleSystem& system = *object.QueryComponent<ParticleSystem>();
    system.GetSettings().m_UseRigidbodyForVelocity = true;
    UpdateRigidbodyVelocity(system);
    EXPECT_TRUE(system.GetState().useRigidbodyVelocity);
    EXPECT_EQ(Vector3f(velocity.x, velocity.y, 0.0f), system.GetState().rigidbodyVelocity);

    // With the setting off, the moving body above must be ignored; it is then turned on again, so
    // that the next refusal comes from the kinematic type alone.
    system.GetSettings().m_UseRigidbodyForVelocity = false;
    UpdateRigidbodyVelocity(system);
    EXPECT_FALSE(system.GetState().useRigidbodyVelocity);
    system.GetSettings().m_UseRigidbodyForVelocity = true;
    body.SetBodyType(Rigidbody2D::kKinematic);
    EXPECT_TRUE(m_Manager.IsRigidbodyKinematic(body));
    UpdateRigidbodyVelocity(system);
    EXPECT_FALSE(system.GetState().useRigidbodyVelocity);

    Transform& notABody = *object.QueryTransform();
    EXPECT_EQ(Vector2f(0.0f, 0.0f), m_Manager.GetRigidbodyVelocity(notABody));
    EXPECT_FALSE(m_Manager.IsRigidbodyKinematic(notABody));
}
