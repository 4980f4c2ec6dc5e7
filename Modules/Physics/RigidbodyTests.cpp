// Rigid bodies: their clamps, the kinematic and continuous-collision rules, the inertia and
// rotation checks, teleports and the stored forms.
#include "Modules/Physics/Rigidbody.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Modules/Physics/PhysicsTestSupport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Transform/Transform.h"

using physics_test::EnsureKit;
using physics_test::LogCapture;

namespace
{
// NaN compares false with everything, so a limit written as a plain "below the minimum" test would
// let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A root game object with a Transform and an awake body in the default scene.
class BodyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureKit();
        const char* const components[] = {"Transform", "Rigidbody", nullptr};
        m_GameObject = &CreateGameObjectWithComponents("Body", components);
        body = m_GameObject->QueryComponent<Rigidbody>();
        // A fatal failure in SetUp keeps the test itself from running, so the tests use the body
        // and its actor without checking them again.
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->GetActor(), nullptr);
    }
    // The body belongs to the game object and goes with it; the raw pointers must not be used
    // after this.
    void TearDown() override { DestroyObjectNow(m_GameObject); }
    Transform& GetTransform() { return *m_GameObject->QueryComponent<Transform>(); }

    GameObject* m_GameObject = nullptr;
    Rigidbody* body = nullptr;
};

// Produces a bare body that is attached to nothing and never woken, so it has no actor and only
// its stored settings can be tested. The caller must destroy it with DestroySingleObject.
Rigidbody* MakeBodyWithoutGameObject()
{
    return static_cast<Rigidbody*>(Object::Produce(nullptr, &Rigidbody::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
}

// The first layout of a stored body, with or without its rotation switch.
struct StoredVersion1Body
{
    bool withFreeze = true;
    bool freeze = true;
    float mass = 2.0f;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the record as version 1, which sends Rigidbody::Transfer into its upgrade branch
        // instead of reading "m_Constraints".
        transfer.SetVersion(1);
        transfer.Transfer(mass, "m_Mass");
        // When left out, the field is missing from the stored layout altogether, so the reader
        // keeps its initial value of false.
        if (withFreeze)
            transfer.Transfer(freeze, "m_FreezeRotation");
    }
};
} // namespace

TEST_F(BodyTest, MassAndSolverIterationsAreClamped)
{
    struct Case
    {
        float mass, stored;
    };
    // 1e-45 is a tiny value that is still above zero, so a test against zero alone would not catch
    // it; it must be raised to 1e-7 like zero, negatives and NaN. Infinity ends at the upper
    // limit.
    for (const Case& c :
         {Case{0.0f, 1e-7f}, Case{-5.0f, 1e-7f}, Case{kNaN, 1e-7f}, Case{1e-45f, 1e-7f}, Case{2e9f, 1e9f}, Case{kInfinity, 1e9f}, Case{3.0f, 3.0f}})
    {
        body->SetMass(c.mass);
        EXPECT_FLOAT_EQ(body->GetMass(), c.stored) << c.mass;
        // The actor is checked as well as the field, since the setter has to push the clamped
        // value, not the one asked for.
        EXPECT_FLOAT_EQ(body->GetActor()->getMass(), c.stored) << c.mass;
    }
    struct Iterations
    {
        int32_t asked;
        physx::PxU32 applied;
    };
    // The kit accepts counts from 1 to 255, so 0 is raised to 1 and 1000 lowered to 255.
    for (const Iterations& c : {Iterations{0, 1}, Iterations{1000, 255}, Iterations{7, 7}})
    {
        body->SetSolverIterations(c.asked);
        // The kit sets both counts in one call, so each setter has to carry the other count over.
        // Reading them only after both calls would show a setter that overwrote its neighbour.
        body->SetSolverVelocityIterations(c.asked);
        physx::PxU32 position = 0, velocity = 0;
        body->GetActor()->getSolverIterationCounts(position, velocity);
        EXPECT_EQ(position, c.applied) << c.asked;
        EXPECT_EQ(velocity, c.applied) << c.asked;
    }
}

TEST_F(BodyTest, AKinematicBodyTakesOnlySpeculativeContinuousCollision)
{
    const std::string warning = "Kinematic body only supports Speculative Continuous collision detection";
    using physx::PxRigidBodyFlag;
    {
        // dynamic mode 2, then kinematic: one warning, speculative in place of swept
        LogCapture capture;
        // The body is still dynamic here, so swept mode is accepted and its flag set; the switch
        // to kinematic below then has something to replace.
        body->SetCollisionDetectionMode(Rigidbody::kContinuousDynamic);
        EXPECT_TRUE(body->GetActor()->getRigidBodyFlags() & PxRigidBodyFlag::eENABLE_CCD);
        body->SetIsKinematic(true);
        EXPECT_EQ(capture.Count(warning), 1u);
        EXPECT_TRUE(body->GetIsKinematic());
        EXPECT_TRUE(body->GetActor()->getRigidBodyFlags() & PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD);
        EXPECT_FALSE(body->GetActor()->getRigidBodyFlags() & PxRigidBodyFlag::eENABLE_CCD);
    }
    for (int32_t mode : {Rigidbody::kContinuous, Rigidbody::kContinuousDynamic})
    {
        // The body is still kinematic from the block above. Going back to discrete first makes the
        // next call a real change of mode, and doing it before the capture keeps its log out of
        // the count.
        body->SetCollisionDetectionMode(Rigidbody::kDiscrete);
        LogCapture capture;
        body->SetCollisionDetectionMode(mode);
        EXPECT_EQ(capture.Count(warning), 1u) << mode;
        // The replacement is stored, not just applied: asking for 1 or 2 reads back as 3.
        EXPECT_EQ(body->GetCollisionDetectionMode(), Rigidbody::kContinuousSpeculative) << mode;
        EXPECT_EQ(body->GetAppliedCollisionDetectionMode(), Rigidbody::kContinuousSpeculative) << mode;
    }
}

TEST_F(BodyTest, AFlatInertiaTensorIsRefusedButNoLongerComesFromTheShapes)
{
    // A valid tensor goes in first, giving the refused calls below a known value to leave
    // untouched.
    body->SetInertiaTensor(Vector3f(2, 3, 4));
    ASSERT_EQ(body->GetActor()->getMassSpaceInertiaTensor(), physx::PxVec3(2, 3, 4));
    LogCapture capture;
    // Each has one bad component: a zero, 1e-8, which is under the limit of 2^-23 (about 1.2e-7),
    // and a NaN.
    for (const Vector3f& flat : {Vector3f(1, 0, 1), Vector3f(1, 1, 1e-8f), Vector3f(kNaN, 1, 1)})
        body->SetInertiaTensor(flat);
    EXPECT_EQ(capture.Count("Inertia tensor must be larger then zero in all coordinates."), 3u);
    EXPECT_EQ(body->GetActor()->getMassSpaceInertiaTensor(), physx::PxVec3(2, 3, 4));
    // The accepted tensor had already switched this off; the refused ones must not switch it back
    // on.
    EXPECT_FALSE(body->HasImplicitInertiaTensor());
    // a mass change keeps a tensor set by scripts
    body->SetMass(5.0f);
    EXPECT_EQ(body->GetActor()->getMassSpaceInertiaTensor(), physx::PxVec3(2, 3, 4));
}

TEST_F(BodyTest, RotationsMustBeUnitWithinOneHundredth)
{
    // With s in both y and w the quaternion is a quarter turn about y of length 1, and multiplying
    // both by c.length changes only the length.
    const float s = std::sqrt(0.5f);
    struct Case
    {
        float length;
        bool accepted;
    };
    // The tolerance applies to the length, not its square: 1.005 is 0.005 off and passes, while
    // its square, 1.010025, would already be more than 0.01 off. 1.02 and 0.98 are both 0.02 off
    // and fail.
    for (const Case& c : {Case{1.02f, false}, Case{1.005f, true}, Case{0.98f, false}, Case{1.0f, true}})
    {
        // Back to identity, so an accepted turn from an earlier case cannot pass for this one's
        // result.
        body->SetRotation(Quaternionf(0, 0, 0, 1), true, false);
        const Quaternionf turned(0, s * c.length, 0, s * c.length);
        LogCapture capture;
        body->SetRotation(turned, true, false);
        body->MoveRotation(turned);
        // SetRotation and MoveRotation each check the quaternion, hence two messages for a refused
        // one.
        EXPECT_EQ(capture.Count("Rotation quaternions must be unit length."), c.accepted ? 0u : 2u) << c.length;
        // Identity has w = 1 and the quarter turn about 0.707, so w stays exactly 1 only if
        // neither call moved the body.
        EXPECT_EQ(body->GetActor()->getGlobalPose().q.w == 1.0f, !c.accepted) << c.length;
    }
    LogCapture capture;
    body->SetRotation(Quaternionf(kNaN, 0, 0, 1), true, false);
    EXPECT_EQ(capture.Count("Rotation quaternions must be unit length."), 1u);
}

TEST_F(BodyTest, TeleportsSetKinematicTargetsOrResetInterpolation)
{
    body->SetInterpolation(1);
    ASSERT_NE(body->GetInterpolationNode(), nullptr);
    // Cleared by hand so that the 1 expected below can only come from the teleport.
    body->GetInterpolationNode()->reset = 0;
    body->SetPosition(Vector3f(1, 2, 3), false, true);
    EXPECT_EQ(body->GetInterpolationNode()->reset, 1) << "a teleported dynamic body is not interpolated";
    EXPECT_EQ(body->GetActor()->getGlobalPose().p, physx::PxVec3(0, 0, 0)) << "not applied now";
    body->SetPosition(Vector3f(1, 2, 3), true, true);
    EXPECT_EQ(body->GetActor()->getGlobalPose().p, physx::PxVec3(1, 2, 3));

    body->SetIsKinematic(true);
    body->SetPosition(Vector3f(4, 5, 6), false, true);
    physx::PxTransform target;
    // The kit returns false while no target is set, so this must hold before the target is read.
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_EQ(target.p, physx::PxVec3(4, 5, 6));
    EXPECT_TRUE(body->IsKinematicTargetPending());
    body->MovePosition(Vector3f(7, 8, 9));
    // A move sets a target too but leaves it unmarked, which clears the mark left by the teleport.
    EXPECT_FALSE(body->IsKinematicTargetPending());
    // the Transform's pose, taken only where it differs
    GetTransform().SetPosition(Vector3f(7, 8, 9));
    body->SetPoseFromTransform(true);
    // No step has run, so the actor has not yet reached its target of (7, 8, 9). The target's
    // value alone would prove nothing here, as MovePosition had set the same one; the pending mark
    // coming back shows that the Transform's pose was taken as a teleport.
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_EQ(target.p, physx::PxVec3(7, 8, 9));
    EXPECT_TRUE(body->IsKinematicTargetPending());
    body->SetInterpolation(0);
    EXPECT_EQ(body->GetInterpolationNode(), nullptr);
}

TEST_F(BodyTest, FrozenAxesKeepTheirVelocitiesAtZero)
{
    // 4 | 64 = 68 freezes y movement and z rotation. The bits are set before the velocities, so
    // the setters themselves have to drop the frozen parts: (1, 2, 3) becomes (1, 0, 3).
    body->SetConstraints(Rigidbody::kFreezePositionY | Rigidbody::kFreezeRotationZ);
    body->SetVelocity(Vector3f(1, 2, 3));
    body->SetAngularVelocity(Vector3f(4, 5, 6));
    EXPECT_EQ(body->GetVelocity(), Vector3f(1, 0, 3));
    EXPECT_EQ(body->GetAngularVelocity(), Vector3f(4, 5, 0));
}

TEST(Rigidbody, ABodyWithoutAnActorHasNoVelocity)
{
    Rigidbody* body = MakeBodyWithoutGameObject();
    EXPECT_EQ(body->GetActor(), nullptr);
    EXPECT_EQ(body->GetVelocity(), Vector3f(0, 0, 0));
    // Without an actor the setter still clamps and stores the value.
    body->SetMass(-1.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), 1e-7f);
    DestroySingleObject(body);
}

TEST(Rigidbody, StoredBodiesLoadWithinTheirClampsAndTheFirstLayoutsRotationSwitch)
{
    EnsureKit();
    struct Case
    {
        bool withFreeze, freeze;
        int32_t constraints;
    };
    // a first-layout record without the switch froze nothing (not all rotation)
    for (const Case& c : {Case{true, true, 112}, Case{true, false, 0}, Case{false, false, 0}})
    {
        Rigidbody* body = MakeBodyWithoutGameObject();
        StoredVersion1Body stored;
        stored.withFreeze = c.withFreeze;
        stored.freeze = c.freeze;
        serialize_test::ReadObjectTolerantly(serialize_test::Store(stored), *body);
        // 112 is 16 + 32 + 64, the three rotation bits; no position bit may appear.
        EXPECT_EQ(body->GetConstraints(), c.constraints) << c.withFreeze << c.freeze;
        EXPECT_FLOAT_EQ(body->GetMass(), 2.0f);
        DestroySingleObject(body);
    }
    // NaN and infinite masses, and every cut of a stored body
    Rigidbody* original = MakeBodyWithoutGameObject();
    // Both values differ from the defaults of 0, so a field lost on the way would show. The body
    // is dynamic, so mode 1 is kept as asked.
    original->SetConstraints(Rigidbody::kFreezePositionX);
    original->SetCollisionDetectionMode(Rigidbody::kContinuous);
    const serialize_test::StoredForm form = serialize_test::StoreObject(*original);
    {
        Rigidbody* read = MakeBodyWithoutGameObject();
        serialize_test::ReadObjectTolerantly(form, *read);
        EXPECT_EQ(read->GetConstraints(), Rigidbody::kFreezePositionX);
        EXPECT_EQ(read->GetCollisionDetectionMode(), Rigidbody::kContinuous);
        DestroySingleObject(read);
    }
    for (float mass : {kNaN, kInfinity, -kInfinity})
    {
        // Gives the mass a known bit pattern to search for in the stored bytes.
        original->SetMass(1.0f);
        Rigidbody* read = MakeBodyWithoutGameObject();
        serialize_test::StoredForm bad = serialize_test::StoreObject(*original);
        // the mass is the first float after the component's own fields: find it by its bits
        const float one = 1.0f;
        // Tries every byte offset, so the field's alignment does not matter, and stops at the
        // first match, so later fields stay as they are.
        for (size_t i = 0; i + 4 <= bad.bytes.size(); ++i)
            if (std::memcmp(&bad.bytes[i], &one, 4) == 0)
            {
                // Writing into the bytes gets past the clamp in SetMass, which would never let
                // such a value be stored.
                std::memcpy(&bad.bytes[i], &mass, 4);
                break;
            }
        serialize_test::ReadObjectTolerantly(bad, *read);
        // This call does the clamping: NaN and minus infinity are not above 1e-7 and become 1e-7,
        // plus infinity becomes 1e9.
        read->CheckConsistency();
        // NaN would fail both comparisons, so this also proves that the mass is a number.
        EXPECT_TRUE(read->GetMass() >= 1e-7f && read->GetMass() <= 1e9f) << mass;
        DestroySingleObject(read);
    }
    // Cuts the record at every length from empty to one byte short. Each cut is read into a new
    // body, so values from a longer or shorter read cannot hide a bad one.
    for (size_t size = 0; size < form.bytes.size(); ++size)
    {
        Rigidbody* read = MakeBodyWithoutGameObject();
        bool outOfBounds = false;
        serialize_test::ReadTolerantly(
            form.tree, form.bytes, [&](SafeBinaryRead& t) { read->VirtualRedirectTransfer(t); }, kNoTransferInstructionFlags, &outOfBounds, size);
        read->CheckConsistency();
        EXPECT_TRUE(read->GetMass() >= 1e-7f && read->GetMass() <= 1e9f) << size;
        DestroySingleObject(read);
    }
    // Destroyed only here because the mass loop stores it anew on each pass.
    DestroySingleObject(original);
}
