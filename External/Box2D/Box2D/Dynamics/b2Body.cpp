/*
 * Keeps a rigid body's pose, sweep, mass and flags consistent with one another and passes changes
 * on to its world. The sweep tracks the centre of mass while the pose tracks the body's origin, so
 * code that changes one rebuilds the other through the local centre. Mass data comes from the
 * attached shapes and the body's mass settings, and is recomputed when the type or the rotation
 * freeze changes. Changes that affect collision go to the world's broad phase through the
 * attachments' proxies, and contacts are destroyed when the body changes type or stops being
 * simulated. Several setters do nothing without a world, and some also refuse while it is locked.
 */
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"

// Nothing is announced to the world here: the awake and stay-asleep flags are written directly,
// without the TrackBody call their setters make. A dynamic body starts with mass 1 and no inertia
// until RecomputeMass runs.
b2RigidBody::b2RigidBody(const b2BodySetup& setup, b2PhysicsWorld* world)
    : m_Type(setup.m_Type)
    , m_Flags(0)
    , m_IslandIndex(-1)
    , m_LinearVelocity(setup.m_LinearVelocity)
    , m_AngularVelocity(setup.m_AngularVelocity)
    , m_Force(0.0f, 0.0f)
    , m_Torque(0.0f)
    , m_World(world)
    , m_Previous(nullptr)
    , m_Next(nullptr)
    , m_Attachments(nullptr)
    , m_AttachmentCount(0)
    , m_Joints(nullptr)
    , m_Contacts(nullptr)
    , m_Mass(setup.m_Type == kDynamic ? 1.0f : 0.0f)
    , m_InverseMass(setup.m_Type == kDynamic ? 1.0f : 0.0f)
    , m_AxisFactors{setup.m_XFrozen ? 0.0f : 1.0f, setup.m_YFrozen ? 0.0f : 1.0f}
    , m_Inertia(0.0f)
    , m_InverseInertia(0.0f)
    , m_LinearDamping(setup.m_LinearDamping)
    , m_AngularDamping(setup.m_AngularDamping)
    , m_GravityScale(setup.m_GravityScale)
    , m_SleepTime(0.0f)
    , m_ArrayIndex(-1)
    , m_TrackedIndex(-1)
    , m_UserData(setup.m_UserData)
    , m_MassSettings(setup.m_MassSettings)
{
    if (setup.m_Simulated)
        m_Flags |= kSimulatedFlag;
    if (setup.m_Continuous)
        m_Flags |= kContinuousFlag;
    if (setup.m_RotationFrozen)
        m_Flags |= kRotationFrozenFlag;
    if (setup.m_AllowSleep)
        m_Flags |= kAutoSleepFlag;
    m_Flags |= setup.m_Awake ? kAwakeFlag : kStayAsleepFlag;
    if (setup.m_XFrozen)
        m_Flags |= kXFrozenFlag;
    if (setup.m_YFrozen)
        m_Flags |= kYFrozenFlag;
    // With a local centre of zero, the centre of mass and the origin coincide. Start and end
    // values are equal, so the body begins with no motion to sweep.
    m_Pose = b2Pose(setup.m_Position, b2Rotation::FromAngle(setup.m_Angle));
    m_Sweep.m_LocalCentre = b2Vector(0.0f, 0.0f);
    m_Sweep.m_StartCentre = setup.m_Position;
    m_Sweep.m_Centre = setup.m_Position;
    m_Sweep.m_StartAngle = setup.m_Angle;
    m_Sweep.m_Angle = setup.m_Angle;
    m_Sweep.m_StartFraction = 0.0f;
}

// For a static body this does the reverse: it clears the awake flag and drops velocity and forces,
// so callers need not test the type first. Kinematic bodies do wake.
void b2RigidBody::Wake()
{
    if (m_Type != kStatic)
    {
        SetAwakeFlag(true);
        m_SleepTime = 0.0f;
        return;
    }
    SetAwakeFlag(false);
    m_SleepTime = 0.0f;
    m_LinearVelocity = b2Vector(0.0f, 0.0f);
    m_AngularVelocity = 0.0f;
    m_Force = b2Vector(0.0f, 0.0f);
    m_Torque = 0.0f;
}

// Setting the flag tracks the body even if it was already awake; clearing it tells the world
// nothing. The sleep time is left to the caller, as Wake does.
void b2RigidBody::SetAwakeFlag(bool awake)
{
    if (!awake)
    {
        m_Flags &= uint16_t(~kAwakeFlag);
        return;
    }
    m_Flags |= kAwakeFlag;
    if (m_World != nullptr)
        m_World->TrackBody(this);
}

// Independent of the awake flag, which is not changed here. As there, only setting it tracks the
// body.
void b2RigidBody::SetStayAsleepFlag(bool stayAsleep)
{
    if (!stayAsleep)
    {
        m_Flags &= uint16_t(~kStayAsleepFlag);
        return;
    }
    m_Flags |= kStayAsleepFlag;
    if (m_World != nullptr)
        m_World->TrackBody(this);
}

// The origin is found by going back from the centre of mass along the rotated local centre. With
// start centre (5, 5), local centre (1, 0) and a quarter turn, the offset becomes (0, 1) and the
// origin (5, 4).
b2Pose b2RigidBody::StartPose() const
{
    const b2Rotation q = b2Rotation::FromAngle(m_Sweep.m_StartAngle);
    return b2Pose(m_Sweep.m_StartCentre - b2Mul(q, m_Sweep.m_LocalCentre), q);
}

// To be called after the sweep's end values change. The rotation comes first because the position
// is computed from it.
void b2RigidBody::PoseFromSweep()
{
    m_Pose.q = b2Rotation::FromAngle(m_Sweep.m_Angle);
    m_Pose.p = m_Sweep.m_Centre - b2Mul(m_Pose.q, m_Sweep.m_LocalCentre);
}

void b2RigidBody::ChangeType(int32_t type)
{
    if (m_World == nullptr || m_World->IsLocked() || type == m_Type)
        return;
    // The body leaves its array while m_Type is still the old type and is inserted below once the
    // new one is set. A change between dynamic and kinematic touches no array.
    if (m_Type == kStatic || type == kStatic)
        m_World->RemoveFromArray(this);
    const bool wasStatic = m_Type == kStatic;
    m_Type = type;
    RecomputeMass();
    if (type == kStatic)
    {
        m_LinearVelocity = b2Vector(0.0f, 0.0f);
        m_AngularVelocity = 0.0f;
        // Drops what is left of the step's motion, so that the proxies are placed for the resting
        // pose only.
        m_Sweep.m_StartAngle = m_Sweep.m_Angle;
        m_Sweep.m_StartCentre = m_Sweep.m_Centre;
        SyncAttachments();
    }
    if (wasStatic || type == kStatic)
        m_World->InsertIntoArray(this);
    // If the new type is static, this call clears the awake flag instead of setting it.
    Wake();
    m_Force = b2Vector(0.0f, 0.0f);
    m_Torque = 0.0f;
    // Existing contacts were made under the old type, and CanCollideWith depends on type. Every
    // proxy is then marked moved, even where its box has not changed.
    m_World->DestroyContactsOf(*this);
    b2ProxyBroadPhase& broadPhase = m_World->m_Registry.m_BroadPhase;
    for (b2BodyShape* attachment = m_Attachments; attachment != nullptr; attachment = attachment->m_Next)
        for (int32_t i = 0; i < attachment->m_ProxyCount; ++i)
            broadPhase.MarkMoved(attachment->m_Proxies[i].m_ProxyId);
}

// Rebuilds mass, inertia and local centre from the attachments, then moves the sweep's centre to
// match. The pose stays fixed; only the point the sweep follows shifts.
void b2RigidBody::RecomputeMass()
{
    m_Mass = 0.0f;
    m_InverseMass = 0.0f;
    m_Inertia = 0.0f;
    m_InverseInertia = 0.0f;
    m_Sweep.m_LocalCentre = b2Vector(0.0f, 0.0f);
    // Static and kinematic bodies keep zero mass and inverse mass, and their centre is the body's
    // origin.
    if (m_Type != kDynamic)
    {
        m_Sweep.m_StartCentre = m_Pose.p;
        m_Sweep.m_Centre = m_Pose.p;
        m_Sweep.m_StartAngle = m_Sweep.m_Angle;
        return;
    }

    float summedMass = 0.0f;
    float inertia = 0.0f;
    b2Vector centre(0.0f, 0.0f);
    for (b2BodyShape* attachment = m_Attachments; attachment != nullptr; attachment = attachment->m_Next)
    {
        if (attachment->m_Density == 0.0f || attachment->m_Sensor)
            continue;
        attachment->m_Shape->ComputeMassData(attachment->m_MassData, attachment->m_Density);
        summedMass += attachment->m_MassData.m_Mass;
        // Centres are weighted by mass and divided by the sum later: masses 2 at x = 0 and 6 at x
        // = 4 add up to 24, and 24 / 8 puts the centre at 3.
        centre += attachment->m_MassData.m_Mass * attachment->m_MassData.m_Centre;
        inertia += attachment->m_MassData.m_Inertia;
    }
    if (summedMass > 0.0f)
    {
        m_Mass = summedMass;
        m_InverseMass = 1.0f / summedMass;
        centre *= m_InverseMass;
    }
    else
    {
        // With no shape contributing mass, a dynamic body still gets mass 1, so the divisions
        // below have a non-zero summed mass.
        m_Mass = 1.0f;
        m_InverseMass = 1.0f;
        summedMass = 1.0f;
    }

    b2BodyMassSettings& settings = MassSettings();
    // The clamped automatic mass is written into the settings, so from here on settings.m_Mass is
    // the body's mass in both modes. It is divided by below and must not be zero.
    if (settings.m_UseAutoMass)
        settings.m_Mass = m_Mass < kMinAutoMass ? kMinAutoMass : (m_Mass > kMaxAutoMass ? kMaxAutoMass : m_Mass);

    if (HasFlag(kRotationFrozenFlag))
    {
        m_Mass = settings.m_Mass;
        m_InverseMass = 1.0f / settings.m_Mass;
        // A zero inverse inertia means that no torque or impulse can turn the body.
        m_Inertia = 0.0f;
        m_InverseInertia = 0.0f;
    }
    else
    {
        if (inertia > 0.0f)
        {
            // The sum is taken about the body's origin and is moved to the centre of mass by
            // subtracting mass times distance squared: 100 − 8 · 9 = 28. Rounding could bring this
            // to zero or below, hence the floor before the inverse is taken.
            float moved = inertia - summedMass * b2Dot(centre, centre);
            if (moved < b2_epsilon)
                moved = b2_epsilon;
            // Scales to the mass actually used while keeping its distribution: 28 with a summed
            // mass of 8 and a set mass of 4 gives 14.
            m_Inertia = moved * (settings.m_Mass / summedMass);
        }
        else
        {
            m_Inertia = 1.0f;
        }
        m_Mass = settings.m_Mass;
        m_InverseInertia = 1.0f / m_Inertia;
        m_InverseMass = 1.0f / m_Mass;
    }

    m_Sweep.m_LocalCentre = centre;
    // Start and end centre are set alike, so the shift of the centre is not mistaken for movement
    // within the step.
    m_Sweep.m_Centre = b2Mul(m_Pose, centre);
    m_Sweep.m_StartCentre = m_Sweep.m_Centre;
}

// Passes both the pose at the sweep's start and the current one, so m_Pose must already match the
// sweep's end values.
void b2RigidBody::SyncAttachments()
{
    if (m_World == nullptr)
        return;
    const b2Pose start = StartPose();
    b2ProxyBroadPhase& broadPhase = m_World->m_Registry.m_BroadPhase;
    for (b2BodyShape* attachment = m_Attachments; attachment != nullptr; attachment = attachment->m_Next)
        attachment->MoveProxies(broadPhase, start, m_Pose);
}

// Cuts the step short at alpha: the end values are overwritten with the advanced start values, and
// the rest of the motion is discarded. AdvanceTo needs the old end values, so it has to run first.
void b2RigidBody::AdvanceSweep(float alpha)
{
    m_Sweep.AdvanceTo(alpha);
    m_Sweep.m_Centre = m_Sweep.m_StartCentre;
    m_Sweep.m_Angle = m_Sweep.m_StartAngle;
    PoseFromSweep();
}

// Places the body without sweeping it: start and end become equal, and the proxies get the same
// pose twice, so they do not stretch across the jump. Velocities and the awake state stay as they
// were. Without a world the pose is still set.
void b2RigidBody::SetPose(const b2Vector& position, float angle)
{
    if (m_World != nullptr && m_World->IsLocked())
        return;
    m_Pose = b2Pose(position, b2Rotation::FromAngle(angle));
    m_Sweep.m_Centre = b2Mul(m_Pose, m_Sweep.m_LocalCentre);
    m_Sweep.m_Angle = angle;
    m_Sweep.m_StartCentre = m_Sweep.m_Centre;
    m_Sweep.m_StartAngle = angle;
    if (m_World == nullptr)
        return;
    b2ProxyBroadPhase& broadPhase = m_World->m_Registry.m_BroadPhase;
    for (b2BodyShape* attachment = m_Attachments; attachment != nullptr; attachment = attachment->m_Next)
        attachment->MoveProxies(broadPhase, m_Pose, m_Pose);
}

void b2RigidBody::SetSimulated(bool simulated)
{
    if (simulated == HasFlag(kSimulatedFlag) || m_World == nullptr)
        return;
    b2ProxyBroadPhase& broadPhase = m_World->m_Registry.m_BroadPhase;
    if (simulated)
    {
        m_Flags |= kSimulatedFlag;
        // The proxies are created at the current pose, so a pose set while the body was not
        // simulated is respected.
        for (b2BodyShape* attachment = m_Attachments; attachment != nullptr; attachment = attachment->m_Next)
            attachment->InsertProxies(broadPhase, m_Pose);
        return;
    }
    m_Flags &= uint16_t(~kSimulatedFlag);
    // The contacts go first: the registry finds them by their proxies.
    m_World->DestroyContactsOf(*this);
    for (b2BodyShape* attachment = m_Attachments; attachment != nullptr; attachment = attachment->m_Next)
        attachment->RemoveProxies(broadPhase);
}

void b2RigidBody::SetRotationFrozen(bool frozen)
{
    if (frozen == HasFlag(kRotationFrozenFlag))
        return;
    if (frozen)
        m_Flags |= kRotationFrozenFlag;
    else
        m_Flags &= uint16_t(~kRotationFrozenFlag);
    // Cleared in both directions, so an unfrozen body starts without spin. The mass data is
    // rebuilt because the inertia depends on this flag.
    m_AngularVelocity = 0.0f;
    RecomputeMass();
}

// Keeps flag and factor in step, 0 for frozen and 1 for free, as the constructor sets them.
// Freezing also stops motion along the axis; unfreezing does not bring the old velocity back. Mass
// is not affected.
void b2RigidBody::SetAxisFrozen(Axis axis, bool frozen)
{
    const uint16_t flag = axis == kAxisX ? kXFrozenFlag : kYFrozenFlag;
    if (frozen == HasFlag(flag))
        return;
    float& factor = axis == kAxisX ? m_AxisFactors.x : m_AxisFactors.y;
    if (frozen)
    {
        m_Flags |= flag;
        (axis == kAxisX ? m_LinearVelocity.x : m_LinearVelocity.y) = 0.0f;
        factor = 0.0f;
    }
    else
    {
        m_Flags &= uint16_t(~flag);
        factor = 1.0f;
    }
}

// A single joint that forbids collision is enough, even if another between the same two bodies
// allows it. Only this body's joint list is searched. Two kinematic bodies pass the type test.
bool b2RigidBody::CanCollideWith(const b2RigidBody& other) const
{
    if (m_Type == kStatic && other.m_Type == kStatic)
        return false;
    for (const b2JointLink* link = m_Joints; link != nullptr; link = link->m_Next)
        if (link->m_Other == &other && !link->m_Joint->m_CollideConnected)
            return false;
    return true;
}
