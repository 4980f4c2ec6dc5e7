#pragma once
// One rigid body of the 2D engine: its kind of motion, pose and motion sweep, velocities,
// accumulated force, mass properties, switches, and its lists of shape attachments, joints and
// contacts. Bodies are made and removed only through the world.
#include <cstdint>
#include "External/Box2D/Box2D/Collision/b2TimeOfImpact.h"

class b2PhysicsWorld;
class b2RigidBody;
class b2BodyShape;
class b2Contact;
struct b2JointRecord;

// Per axis 1, or 0 when that axis of motion is frozen.
struct AxisFactor
{
    float x;
    float y;
};

inline b2Vector operator*(const AxisFactor& factor, const b2Vector& v)
{
    return b2Vector(factor.x * v.x, factor.y * v.y);
}

// An entry of a body's contact or joint list: the other body and the contact or joint.
struct b2ContactLink
{
    b2RigidBody* m_Other;
    b2Contact* m_Contact;
    b2ContactLink* m_Previous;
    b2ContactLink* m_Next;
};

struct b2JointLink
{
    b2RigidBody* m_Other;
    b2JointRecord* m_Joint;
    b2JointLink* m_Previous;
    b2JointLink* m_Next;
};

// The bookkeeping of a joint between two bodies; no joint kind is built, the world and its bodies
// keep only this.
struct b2JointRecord
{
    int32_t m_Kind;
    b2JointRecord* m_Previous;
    b2JointRecord* m_Next;
    b2JointLink m_LinkA;
    b2JointLink m_LinkB;
    b2RigidBody* m_BodyA;
    b2RigidBody* m_BodyB;
    bool m_IslandMark;
    // When false the two bodies' shapes never get contacts.
    bool m_CollideConnected;
};

// The mass settings of the body's owner: with automatic mass the shapes' summed mass is written
// into m_Mass (clamped); m_Mass always governs the body's mass.
struct b2BodyMassSettings
{
    bool m_UseAutoMass = true;
    float m_Mass = 1.0f;
};

struct b2BodySetup
{
    int32_t m_Type = 0;
    b2Vector m_Position = b2Vector(0.0f, 0.0f);
    float m_Angle = 0.0f;
    b2Vector m_LinearVelocity = b2Vector(0.0f, 0.0f);
    float m_AngularVelocity = 0.0f;
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.0f;
    bool m_AllowSleep = true;
    bool m_Awake = true;
    bool m_RotationFrozen = false;
    bool m_XFrozen = false;
    bool m_YFrozen = false;
    bool m_Continuous = false;
    bool m_Simulated = true;
    void* m_UserData = nullptr;
    float m_GravityScale = 1.0f;
    // The owner's mass settings; null keeps them in the body itself (automatic mass).
    b2BodyMassSettings* m_MassSettings = nullptr;
};

class b2RigidBody
{
public:
    enum Type : int32_t
    {
        kStatic = 0,
        kKinematic = 1,
        kDynamic = 2
    };
    enum Flags : uint16_t
    {
        kIslandFlag = 1,
        kAwakeFlag = 2,
        kAutoSleepFlag = 4,
        kContinuousFlag = 8,
        kRotationFrozenFlag = 16,
        kSimulatedFlag = 32,
        kStayAsleepFlag = 256,
        kXFrozenFlag = 512,
        kYFrozenFlag = 1024
    };
    enum Axis
    {
        kAxisX,
        kAxisY
    };
    static constexpr float kMinAutoMass = 0.0001f;
    static constexpr float kMaxAutoMass = 1000000.0f;

    b2RigidBody(const b2BodySetup& setup, b2PhysicsWorld* world);

    // A moving body: awake, sleep time 0. A static body: asleep and settled.
    void Wake();
    // Sets or clears the awake flag alone; a body set awake joins the world's tracked bodies.
    void SetAwakeFlag(bool awake);
    // Sets or clears the flag that keeps the body asleep until the next discrete solve.
    void SetStayAsleepFlag(bool stayAsleep);
    void ChangeType(int32_t type);
    void RecomputeMass();
    // Moves every attachment's proxies from the step's start pose to the current pose.
    void SyncAttachments();
    void AdvanceSweep(float alpha);
    void SetPose(const b2Vector& position, float angle);
    void SetSimulated(bool simulated);
    void SetRotationFrozen(bool frozen);
    void SetAxisFrozen(Axis axis, bool frozen);
    bool CanCollideWith(const b2RigidBody& other) const;

    // Its pose, sweep and velocities are finite (a shape too large for float sums, a huge speed
    // can make them infinite or NaN).
    bool IsStateFinite() const
    {
        return m_Pose.IsFinite() && std::isfinite(m_Sweep.m_LocalCentre.x) && std::isfinite(m_Sweep.m_LocalCentre.y) &&
               std::isfinite(m_Sweep.m_Centre.x) && std::isfinite(m_Sweep.m_Centre.y) && std::isfinite(m_Sweep.m_StartCentre.x) &&
               std::isfinite(m_Sweep.m_StartCentre.y) && std::isfinite(m_Sweep.m_Angle) && std::isfinite(m_Sweep.m_StartAngle) &&
               std::isfinite(m_LinearVelocity.x) && std::isfinite(m_LinearVelocity.y) && std::isfinite(m_AngularVelocity);
    }
    bool IsAwake() const { return (m_Flags & kAwakeFlag) != 0; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    b2BodyMassSettings& MassSettings() { return m_MassSettings != nullptr ? *m_MassSettings : m_OwnMassSettings; }
    // The pose at the start of the step, from the sweep.
    b2Pose StartPose() const;
    // Rebuilds the pose from the sweep's centre and angle.
    void PoseFromSweep();

    int32_t m_Type;
    uint16_t m_Flags;
    int32_t m_IslandIndex;
    b2Pose m_Pose;
    b2MotionSweep m_Sweep;
    b2Vector m_LinearVelocity;
    float m_AngularVelocity;
    b2Vector m_Force;
    float m_Torque;
    b2PhysicsWorld* m_World;
    b2RigidBody* m_Previous;
    b2RigidBody* m_Next;
    b2BodyShape* m_Attachments;
    int32_t m_AttachmentCount;
    b2JointLink* m_Joints;
    b2ContactLink* m_Contacts;
    float m_Mass;
    float m_InverseMass;
    AxisFactor m_AxisFactors;
    float m_Inertia;
    float m_InverseInertia;
    float m_LinearDamping;
    float m_AngularDamping;
    float m_GravityScale;
    float m_SleepTime;
    int32_t m_ArrayIndex;
    // The body's slot among the world's tracked bodies, or -1.
    int32_t m_TrackedIndex;
    void* m_UserData;

private:
    b2BodyMassSettings* m_MassSettings;
    b2BodyMassSettings m_OwnMassSettings;
};
