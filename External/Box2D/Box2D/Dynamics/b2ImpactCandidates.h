#pragma once
// The continuous solve's candidate test, shared by the serial and the job paths: a contact's
// impact fraction over the rest of the step, cached once computed. SweepGuard is held while the
// two bodies' sweeps are brought to a common start and copied (the job path locks them there, as
// two contacts of one body may be tested at once).
#include <cmath>
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2Island.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"

inline bool b2HasSensor(const b2Contact& contact)
{
    return contact.m_AttachmentA->m_Sensor || contact.m_AttachmentB->m_Sensor;
}

// The contact's impact fraction, or 1 when it does not touch before the end; false when the
// contact takes no part.
template<typename SweepGuard>
bool b2ImpactFraction(b2Contact& contact, float& fraction)
{
    if (b2HasSensor(contact))
        return false;
    b2RigidBody* bodyA = contact.BodyA();
    b2RigidBody* bodyB = contact.BodyB();
    const auto active = [](const b2RigidBody& body) { return body.IsAwake() && body.m_Type != b2RigidBody::kStatic; };
    if (!active(*bodyA) && !active(*bodyB))
        return false;
    if (!bodyA->HasFlag(b2RigidBody::kContinuousFlag) && !bodyB->HasFlag(b2RigidBody::kContinuousFlag))
        return false;
    b2ImpactQuery query;
    float t0;
    {
        const SweepGuard guard(bodyA, bodyB);
        t0 = bodyA->m_Sweep.m_StartFraction;
        if (bodyA->m_Sweep.m_StartFraction < bodyB->m_Sweep.m_StartFraction)
        {
            t0 = bodyB->m_Sweep.m_StartFraction;
            bodyA->m_Sweep.AdvanceTo(t0);
        }
        else if (bodyB->m_Sweep.m_StartFraction < bodyA->m_Sweep.m_StartFraction)
        {
            t0 = bodyA->m_Sweep.m_StartFraction;
            bodyB->m_Sweep.AdvanceTo(t0);
        }
        query.m_SweepA = bodyA->m_Sweep;
        query.m_SweepB = bodyB->m_Sweep;
    }
    SetFromShape(query.m_ProxyA, *contact.m_AttachmentA->m_Shape, contact.m_ChildA);
    SetFromShape(query.m_ProxyB, *contact.m_AttachmentB->m_Shape, contact.m_ChildB);
    query.m_ProxyA.m_Radius = contact.m_RadiusA;
    query.m_ProxyB.m_Radius = contact.m_RadiusB;
    query.m_MaxFraction = 1.0f;
    b2ImpactResult result;
    b2SweepImpactTime(result, query);
    fraction = result.m_State == b2ImpactResult::kTouching ? std::fmin(t0 + (1.0f - t0) * result.m_Fraction, 1.0f) : 1.0f;
    return true;
}

// A candidate of the earliest-impact search: its island indices reset; its fraction, cached or
// computed and cached; false when it is disabled, past its impacts or takes no part.
template<typename SweepGuard>
bool b2CandidateFraction(b2Contact& contact, float& fraction)
{
    contact.m_IslandIndexA = -1;
    contact.m_IslandIndexB = -1;
    if (!contact.HasFlag(b2Contact::kEnabledFlag) || contact.m_ImpactCount > b2_maxImpactsPerContact)
        return false;
    if (contact.HasFlag(b2Contact::kImpactCachedFlag))
    {
        fraction = contact.m_ImpactFraction;
        return true;
    }
    if (!b2ImpactFraction<SweepGuard>(contact, fraction))
        return false;
    contact.m_ImpactFraction = fraction;
    contact.m_Flags |= b2Contact::kImpactCachedFlag;
    return true;
}

// The earliest-impact queue of the continuous solve (the world's), shared by the serial and the
// job paths. Every candidate is tested once; after each event only those it may have changed are
// tested again, so the queue's earliest current entry is the candidate a full scan in list order
// would find (the earliest fraction, the first in the list among equal ones).
// Queues every candidate that a full test left with a cached fraction.
void b2QueueTestedCandidates(b2PhysicsWorld& world);
// Tests the candidates at the world's retest indices, in list order (a test may align the two
// bodies' sweeps, so the order is that of a full scan), queues those that take part, and clears
// the indices.
void b2RetestCandidates(b2PhysicsWorld& world);
// The earliest queued candidate still at its queued fraction, taken off the queue; false when
// none is left before the cut-off.
bool b2NextImpact(b2PhysicsWorld& world, b2Contact*& event, float& fraction);
// After an event: the event, the candidates of the island's moving bodies (their sweeps moved,
// their caches were cleared, they may have woken) and those of the bodies of the contacts made
// since the given array sizes (which may have woken them, and are new) are to be tested again.
void b2AddEventRetests(b2PhysicsWorld& world, const b2Contact& event, const b2SerialIsland& island, size_t discreteBefore, size_t continuousBefore);
// After an event's island was solved: its bodies leave the island, the moving ones' shapes follow
// them and their contacts lose their island marks and cached fractions.
void b2ReleaseImpactIsland(b2SerialIsland& island);
