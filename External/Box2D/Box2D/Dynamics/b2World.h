#pragma once
// The root of the 2D engine: every body, joint and contact of one 2D physics scene, the broad
// phase (inside the contact registry), the small-block pool and scratch stack for all of the
// world's memory, gravity, and the installed filter and listener. One thread at a time.
#include <cstdint>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2ContactRegistry.h"
#include "Runtime/Utilities/dynamic_array.h"

class b2BodyShape;
struct b2ShapeProxy;

// World query callbacks: true (or, for rays, a positive new maximum fraction) to go on.
class b2QueryCallback
{
public:
    virtual ~b2QueryCallback() = default;
    virtual bool ReportAttachment(b2BodyShape* attachment) = 0;
};

class b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() = default;
    virtual bool ReportProxy(b2ShapeProxy* proxy) = 0;
};

class b2RayCastCallback
{
public:
    virtual ~b2RayCastCallback() = default;
    // 0 stops the cast, below 0 ignores the hit, above 0 becomes the maximum fraction.
    virtual float ReportRayHit(b2BodyShape* attachment, const b2Vector& point, const b2Vector& normal, float fraction) = 0;
};

// Told before a joint or an attachment disappears with its body.
class b2RemovalListener
{
public:
    virtual ~b2RemovalListener() = default;
    virtual void JointRemoved(b2JointRecord& joint) {}
    virtual void AttachmentRemoved(b2BodyShape& attachment) {}
};

// One step's parameters.
struct b2StepParams
{
    float m_TimeStep;
    // 1 / step when the step is positive, else 0.
    float m_InverseTimeStep;
    // The previous inverse step times this step (0 on the first).
    float m_StepRatio;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    bool m_WarmStarting;
};

// A continuous candidate's impact fraction and its index among the candidates.
struct b2ImpactEntry
{
    float m_Fraction;
    int32_t m_Index;
};

class b2PhysicsWorld
{
public:
    enum Flags : uint32_t
    {
        kNewAttachmentsFlag = 1,
        kLockedFlag = 2,
        kClearForcesFlag = 4
    };

    explicit b2PhysicsWorld(const b2Vector& gravity);
    // Destroys every attachment and returns all memory with the pool; calls no listener.
    ~b2PhysicsWorld();
    b2PhysicsWorld(const b2PhysicsWorld&) = delete;
    b2PhysicsWorld& operator=(const b2PhysicsWorld&) = delete;

    void InstallContactFilter(b2ContactFilter* filter) { m_Registry.m_Filter = filter; }
    void InstallContactListener(b2ContactListener* listener) { m_Registry.m_Listener = listener; }
    // Null while the world is locked.
    b2RigidBody* AddBody(const b2BodySetup& setup);
    // Nothing while the world is locked.
    void RemoveBody(b2RigidBody* body);
    void RemoveJoint(b2JointRecord* joint);
    // Destroys the attachment's contacts and proxies, takes it off its body (whose mass is
    // recomputed) and returns its memory. Nothing while the world is locked.
    void RemoveAttachment(b2BodyShape* attachment);
    // One step: new contacts, collide, the discrete and continuous solves, clearing forces and the
    // trigger contacts, with the world locked throughout.
    void StepWorld(int32_t velocityIterations, int32_t positionIterations, float timeStep);

    // The attachments, or proxies, whose fat boxes overlap the box (touching counts), in tree order.
    void QueryAttachments(b2QueryCallback* callback, const b2Bounds& bounds) const;
    void QueryProxies(b2QueryProxyCallback* callback, const b2Bounds& bounds) const;
    // The shapes the ray from start to end hits, in tree order.
    void CastWorldRay(b2RayCastCallback* callback, const b2Vector& start, const b2Vector& end) const;

    bool IsLocked() const { return (m_Flags & kLockedFlag) != 0; }
    // The per-type array the body belongs to.
    dynamic_array<b2RigidBody*>& BodiesOfType(int32_t type) { return type == b2RigidBody::kStatic ? m_StaticBodies : m_MovingBodies; }
    // Appends to and removes from a per-type array, keeping the stored indices.
    void InsertIntoArray(b2RigidBody* body);
    void RemoveFromArray(b2RigidBody* body);
    // Destroys every contact of the body and clears its contact list.
    void DestroyContactsOf(b2RigidBody& body);

    // The tracked bodies are those the serial step visits: every body outside them is asleep (or
    // static), not held asleep, with its island marks (and its contacts' and joints'), no contact
    // to refilter, island index, sweep fraction and forces at rest. Whatever changes one of these
    // on a body tracks it first; the list is unordered.
    void TrackBody(b2RigidBody* body);
    // The tracked bodies; every body after job phases ran (their workers track nothing).
    dynamic_array<b2RigidBody*>& TrackedBodies();
    // Job phases are about to run: tracking waits until the serial step lists every body again.
    void SuspendTracking() { m_TrackingSuspended = true; }
    // The tracked moving bodies with all of the flags, in the order of the moving-body array.
    const dynamic_array<b2RigidBody*>& TrackedMovingBodiesInOrder(uint16_t flags);
    // Stops tracking the bodies that satisfy everything an untracked body must.
    void UntrackRestingBodies();

    b2SmallBlockPool m_Pool;
    b2ScratchStack m_Scratch;
    uint32_t m_Flags;
    b2ContactRegistry m_Registry;
    b2RigidBody* m_BodyList;
    b2JointRecord* m_JointList;
    int32_t m_BodyCount;
    int32_t m_JointCount;
    dynamic_array<b2RigidBody*> m_MovingBodies;
    dynamic_array<b2RigidBody*> m_StaticBodies;
    b2Vector m_Gravity;
    bool m_AllowSleep;
    b2RemovalListener* m_RemovalListener;
    float m_PreviousInverseStep;
    bool m_WarmStarting;
    bool m_ContinuousCollision;
    bool m_SubStepping;
    bool m_StepComplete;
    int32_t m_IslandCount;
    int32_t m_ContinuousEventCount;
    // The serial continuous solve's earliest-impact queue and its candidates to test again, kept
    // for their capacity.
    dynamic_array<b2ImpactEntry> m_ImpactQueue;
    dynamic_array<int32_t> m_ImpactRetests;
    dynamic_array<b2RigidBody*> m_TrackedBodies;
    dynamic_array<b2RigidBody*> m_TrackedOrder;
    bool m_TrackingSuspended;

private:
    void Untrack(b2RigidBody* body);
};
