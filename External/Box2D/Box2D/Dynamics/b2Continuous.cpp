// The serial continuous solve: the earliest time of impact among the continuous candidates, the
// two bodies moved back to that moment and a small island around them solved for the rest of
// the step, until no impact remains before the step's end.
#include <cmath>
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2ImpactCandidates.h"
#include "External/Box2D/Box2D/Dynamics/b2Island.h"

namespace
{
// The serial search aligns sweeps without locking.
struct NoSweepGuard
{
    NoSweepGuard(const b2RigidBody*, const b2RigidBody*) {}
};
}

bool b2SerialIsland::SolveImpactEvent(b2PhysicsWorld& world, b2Contact* event, float minFraction, const b2StepParams& step)
{
    b2RigidBody* bodyA = event->BodyA();
    b2RigidBody* bodyB = event->BodyB();
    const b2MotionSweep savedA = bodyA->m_Sweep;
    const b2MotionSweep savedB = bodyB->m_Sweep;
    bodyA->AdvanceSweep(minFraction);
    bodyB->AdvanceSweep(minFraction);
    event->UpdateContact(world.m_Registry.m_Listener);
    event->m_Flags &= ~uint32_t(b2Contact::kImpactCachedFlag);
    ++event->m_ImpactCount;
    if (!event->HasFlag(b2Contact::kEnabledFlag) || !event->IsTouching())
    {
        event->m_Flags &= ~uint32_t(b2Contact::kImpactCachedFlag | b2Contact::kEnabledFlag);
        bodyA->m_Sweep = savedA;
        bodyB->m_Sweep = savedB;
        bodyA->PoseFromSweep();
        bodyB->PoseFromSweep();
        return false;
    }

    bodyA->Wake();
    bodyB->Wake();
    Clear();
    AddBody(bodyA);
    AddBody(bodyB);
    AddContact(event);
    bodyA->m_Flags |= b2RigidBody::kIslandFlag;
    bodyB->m_Flags |= b2RigidBody::kIslandFlag;
    event->m_Flags |= b2Contact::kIslandFlag;

    for (b2RigidBody* body : {bodyA, bodyB})
    {
        if (body->m_Type != b2RigidBody::kDynamic)
            continue;
        for (b2ContactLink* link = body->m_Contacts; link != nullptr; link = link->m_Next)
        {
            if (m_BodyCount == m_BodyCapacity || m_ContactCount == m_ContactCapacity)
                break;
            b2Contact* contact = link->m_Contact;
            b2RigidBody* other = link->m_Other;
            if (contact->HasFlag(b2Contact::kIslandFlag))
                continue;
            if (other->m_Type == b2RigidBody::kDynamic && !body->HasFlag(b2RigidBody::kContinuousFlag) &&
                !other->HasFlag(b2RigidBody::kContinuousFlag))
                continue;
            if (b2HasSensor(*contact))
                continue;
            const b2MotionSweep savedOther = other->m_Sweep;
            if (!other->HasFlag(b2RigidBody::kIslandFlag))
                other->AdvanceSweep(minFraction);
            contact->UpdateContact(world.m_Registry.m_Listener);
            if (!contact->HasFlag(b2Contact::kEnabledFlag) || !contact->IsTouching())
            {
                other->m_Sweep = savedOther;
                other->PoseFromSweep();
                continue;
            }
            contact->m_Flags |= b2Contact::kIslandFlag;
            AddContact(contact);
            if (other->HasFlag(b2RigidBody::kIslandFlag))
                continue;
            other->m_Flags |= b2RigidBody::kIslandFlag;
            if (other->m_Type != b2RigidBody::kStatic)
            {
                other->m_Flags |= b2RigidBody::kAwakeFlag;
                other->m_SleepTime = 0.0f;
            }
            AddBody(other);
        }
    }

    const float remaining = (1.0f - minFraction) * step.m_TimeStep;
    const b2StepParams subStep{remaining, 1.0f / remaining, 1.0f, step.m_VelocityIterations, 20, false};
    const int32_t indexA = bodyA->m_IslandIndex;
    const int32_t indexB = bodyB->m_IslandIndex;
    PrepareIslandIndices();
    SolveImpactIsland(subStep, indexA, indexB);
    ++world.m_ContinuousEventCount;
    return true;
}

void b2SerialIsland::SolveContinuous(b2PhysicsWorld& world, const b2StepParams& step)
{
    b2ContactRegistry& registry = world.m_Registry;
    dynamic_array<b2Contact*>& candidates = registry.m_ContinuousContacts;
    b2SerialIsland island(world.m_Scratch, registry.m_Listener, &world, b2_maxImpactIslandBodies, b2_maxImpactIslandContacts, 0);
    world.m_ContinuousEventCount = 0;

    if (world.m_StepComplete)
    {
        for (b2RigidBody* body = world.m_BodyList; body != nullptr; body = body->m_Next)
        {
            body->m_Flags &= uint16_t(~b2RigidBody::kIslandFlag);
            body->m_Sweep.m_StartFraction = 0.0f;
            body->m_IslandIndex = -1;
        }
        for (b2Contact* contact : candidates)
        {
            contact->m_IslandIndexA = -1;
            contact->m_IslandIndexB = -1;
            contact->m_Flags &= ~uint32_t(b2Contact::kImpactCachedFlag | b2Contact::kIslandFlag);
            contact->m_ImpactCount = 0;
            contact->m_ImpactFraction = 1.0f;
        }
    }

    for (;;)
    {
        if (candidates.empty())
        {
            world.m_StepComplete = true;
            return;
        }
        b2Contact* event = nullptr;
        float minFraction = 1.0f;
        for (b2Contact* contact : candidates)
        {
            float fraction;
            if (!b2CandidateFraction<NoSweepGuard>(*contact, fraction))
                continue;
            if (event == nullptr || fraction < minFraction)
            {
                event = contact;
                minFraction = fraction;
            }
        }
        if (event == nullptr || minFraction > b2_impactCutOff)
        {
            world.m_StepComplete = true;
            return;
        }

        if (!island.SolveImpactEvent(world, event, minFraction, step))
            continue;

        for (int32_t i = 0; i < island.m_BodyCount; ++i)
        {
            b2RigidBody* body = island.m_Bodies[i];
            body->m_Flags &= uint16_t(~b2RigidBody::kIslandFlag);
            if (body->m_Type != b2RigidBody::kDynamic)
                continue;
            body->SyncAttachments();
            for (b2ContactLink* link = body->m_Contacts; link != nullptr; link = link->m_Next)
                link->m_Contact->m_Flags &= ~uint32_t(b2Contact::kImpactCachedFlag | b2Contact::kIslandFlag);
        }
        registry.CollectNewContacts();
        if (world.m_SubStepping)
        {
            world.m_StepComplete = false;
            return;
        }
    }
}
