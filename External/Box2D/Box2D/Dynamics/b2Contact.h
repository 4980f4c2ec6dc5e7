#pragma once
// A contact between two shape children whose broad-phase boxes overlap and that passed the
// filters: the pair, its manifold, the mixed material values and the flags the solvers read. One
// class per pair of shape kinds that can touch, differing only in how the manifold is computed.
#include <cstdint>
#include "External/Box2D/Box2D/Collision/b2Manifolds.h"
#include "External/Box2D/Box2D/Dynamics/b2Body.h"

class b2BodyShape;
class b2ContactListener;
class b2SmallBlockPool;

class b2Contact
{
public:
    enum Flags : uint32_t
    {
        kIslandFlag = 1,
        kTouchingFlag = 2,
        kEnabledFlag = 4,
        kFilterFlag = 8,
        // Waiting in the contact pass's queue.
        kQueuedFlag = 16,
        kImpactCachedFlag = 32,
        kKeptDisabledFlag = 64,
        kContinuousFlag = 128,
        // Counted among the registry's sensor contacts.
        kSensorFlag = 256
    };

    virtual void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) = 0;
    virtual ~b2Contact() = default;

    // The contact of the two children, in the class table's order; null for kinds that never touch.
    static b2Contact* CreateContact(b2BodyShape* attachmentA, int32_t childA, b2BodyShape* attachmentB, int32_t childB, b2SmallBlockPool& pool);
    // Wakes both bodies when the manifold had points between non-sensors, then returns the block.
    static void ReleaseContact(b2Contact* contact, b2SmallBlockPool& pool);
    // What an update asks for beyond the contact itself (bits): both bodies woken (a non-sensor
    // contact that began or stopped touching) and the listener's calls.
    enum UpdateEvents : uint32_t
    {
        kWakeEvent = 1,
        kStartedEvent = 2,
        kBeforeSolveEvent = 4,
        kEndedEvent = 8
    };
    // Recomputes touching and the manifold (warm-started by feature keys), changing nothing but the
    // contact, so that contacts can be updated side by side: the events the update asks for, the
    // listener's only when `listening`.
    uint32_t UpdateManifold(bool listening);
    // Wakes the bodies, then tells the listener, as the update's events ask.
    void ApplyUpdateEvents(uint32_t events, b2ContactListener* listener);
    // Both in one.
    void UpdateContact(b2ContactListener* listener) { ApplyUpdateEvents(UpdateManifold(listener != nullptr), listener); }

    b2RigidBody* BodyA() const;
    b2RigidBody* BodyB() const;
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    bool IsTouching() const { return HasFlag(kTouchingFlag); }

    uint32_t m_Flags;
    b2Contact* m_Previous;
    b2Contact* m_Next;
    b2ContactLink m_LinkA;
    b2ContactLink m_LinkB;
    b2BodyShape* m_AttachmentA;
    b2BodyShape* m_AttachmentB;
    int32_t m_ChildA;
    int32_t m_ChildB;
    int32_t m_IslandIndexA;
    int32_t m_IslandIndexB;
    b2ContactManifold m_Manifold;
    float m_RadiusA;
    float m_RadiusB;
    b2ContactManifold m_PreviousManifold;
    float m_PreviousRadiusA;
    float m_PreviousRadiusB;
    int32_t m_ImpactCount;
    float m_ImpactFraction;
    float m_Friction;
    float m_Restitution;
    float m_TangentSpeed;
    int32_t m_ArrayIndex;
    // Grows with each contact linked: the contact list runs from the highest to the lowest.
    uint64_t m_ListSequence;
    int32_t m_ModuleSlot;
    void* m_ModuleRecord;

    // The base values of a new contact; the classes are made only through CreateContact.
    b2Contact(b2BodyShape* attachmentA, int32_t childA, b2BodyShape* attachmentB, int32_t childB);
};
