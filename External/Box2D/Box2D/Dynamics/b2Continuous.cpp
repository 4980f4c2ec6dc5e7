// The serial continuous solve: the earliest time of impact among the continuous candidates, the
// two bodies moved back to that moment and a small island around them solved for the rest of
// the step, until no impact remains before the step's end.
#include <algorithm>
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
    // Takes the two bodies because the shared test constructs its guard from them, and does
    // nothing with them since this path runs on one thread.
    NoSweepGuard(const b2RigidBody*, const b2RigidBody*) {}
};

// The queue's heap order: the earliest fraction on top, the lower index among equal ones.
bool Later(const b2ImpactEntry& a, const b2ImpactEntry& b)
{
    // The standard heap functions keep the greatest element in front, so ordering by "later" puts
    // the earliest there. Entries (0.25, 7), (0.5, 1) and (0.25, 3) come off as 3, 7, 1. Without
    // the index rule, equal fractions would come off in an order that depends on the pushes.
    return a.m_Fraction > b.m_Fraction || (a.m_Fraction == b.m_Fraction && a.m_Index > b.m_Index);
}

// Enabled, within its impacts and with a cached fraction: what a test would answer true for.
bool HasFraction(const b2Contact& contact)
{
    // The count may equal the maximum here, just as the candidate test rejects a contact when its
    // count is greater. The two conditions have to agree, or valid queue entries would be dropped.
    return contact.HasFlag(b2Contact::kEnabledFlag) && contact.m_ImpactCount <= b2_maxImpactsPerContact &&
           contact.HasFlag(b2Contact::kImpactCachedFlag);
}

void Queue(dynamic_array<b2ImpactEntry>& queue, float fraction, int32_t index)
{
    queue.push_back(b2ImpactEntry{fraction, index});
    std::push_heap(queue.begin(), queue.end(), Later);
}

// The candidates among a moving body's contacts.
void AddRetests(const b2RigidBody& body, dynamic_array<int32_t>& indices)
{
    // A static body did not move, so its contacts are not affected through it. Contacts of a
    // moving body with it are reached from the moving body's own list.
    if (body.m_Type == b2RigidBody::kStatic)
        return;
    // The indices refer to the continuous array, so a contact without this flag must not add its
    // own. The same index may be added several times; b2RetestCandidates removes the repeats.
    for (const b2ContactLink* link = body.m_Contacts; link != nullptr; link = link->m_Next)
        if (link->m_Contact->HasFlag(b2Contact::kContinuousFlag))
            indices.push_back(link->m_Contact->m_ArrayIndex);
}
}

// Rebuilds the queue from cached fractions without testing anything. The position in the candidate
// list becomes the entry's index, and b2NextImpact later uses it to find the contact again.
void b2QueueTestedCandidates(b2PhysicsWorld& world)
{
    const dynamic_array<b2Contact*>& candidates = world.m_Registry.m_ContinuousContacts;
    world.m_ImpactQueue.clear();
    world.m_ImpactRetests.clear();
    for (int32_t i = 0; i < int32_t(candidates.size()); ++i)
        if (HasFraction(*candidates[size_t(i)]))
            Queue(world.m_ImpactQueue, candidates[size_t(i)]->m_ImpactFraction, i);
}

void b2RetestCandidates(b2PhysicsWorld& world)
{
    const dynamic_array<b2Contact*>& candidates = world.m_Registry.m_ContinuousContacts;
    dynamic_array<int32_t>& indices = world.m_ImpactRetests;
    // Sorting gives list order and lets the repeats be removed as neighbours: 5, 2, 5 becomes 2,
    // 5, and each candidate is tested once.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (int32_t index : indices)
    {
        float fraction;
        // A fraction that is still cached is queued again without being recomputed, so whoever
        // moves a body must clear the cache of its contacts first. Older entries of the same
        // candidate stay in the queue and are sorted out when they are taken off.
        if (b2CandidateFraction<NoSweepGuard>(*candidates[size_t(index)], fraction))
            Queue(world.m_ImpactQueue, fraction, index);
    }
    indices.clear();
}

// Leaves event and fraction untouched when it returns false. Outdated entries are discarded as
// they surface: a candidate queued at 0.3 and tested again at 0.6 loses the 0.3 entry here and is
// found later at 0.6. The exact comparison works because the entry holds a copy of the cached
// value.
bool b2NextImpact(b2PhysicsWorld& world, b2Contact*& event, float& fraction)
{
    const dynamic_array<b2Contact*>& candidates = world.m_Registry.m_ContinuousContacts;
    dynamic_array<b2ImpactEntry>& queue = world.m_ImpactQueue;
    while (!queue.empty())
    {
        const b2ImpactEntry entry = queue.front();
        std::pop_heap(queue.begin(), queue.end(), Later);
        queue.pop_back();
        b2Contact* contact = candidates[size_t(entry.m_Index)];
        // Entries of candidates tested again since are out of date.
        if (!HasFraction(*contact) || contact->m_ImpactFraction != entry.m_Fraction)
            continue;
        // The heap yields fractions in rising order, so once a current entry lies past the
        // cut-off, the remaining ones do too and the search can end.
        if (entry.m_Fraction > b2_impactCutOff)
            return false;
        event = contact;
        fraction = entry.m_Fraction;
        return true;
    }
    return false;
}

void b2ReleaseImpactIsland(b2SerialIsland& island)
{
    for (int32_t i = 0; i < island.m_BodyCount; ++i)
    {
        b2RigidBody* body = island.m_Bodies[i];
        body->m_Flags &= uint16_t(~b2RigidBody::kIslandFlag);
        // Static and kinematic bodies just lose their island mark; the shapes and contact caches
        // are refreshed for dynamic bodies.
        if (body->m_Type != b2RigidBody::kDynamic)
            continue;
        body->SyncAttachments();
        // This covers contacts outside the island as well, because a fraction cached for the old
        // sweep is wrong as soon as one of its two bodies has moved.
        for (b2ContactLink* link = body->m_Contacts; link != nullptr; link = link->m_Next)
            link->m_Contact->m_Flags &= ~uint32_t(b2Contact::kImpactCachedFlag | b2Contact::kIslandFlag);
    }
}

void b2AddEventRetests(b2PhysicsWorld& world, const b2Contact& event, const b2SerialIsland& island, size_t discreteBefore, size_t continuousBefore)
{
    const b2ContactRegistry& registry = world.m_Registry;
    dynamic_array<int32_t>& indices = world.m_ImpactRetests;
    indices.push_back(event.m_ArrayIndex);
    for (int32_t i = 0; i < island.m_BodyCount; ++i)
        AddRetests(*island.m_Bodies[i], indices);
    // New contacts are appended, so those from the old size onwards are new. With 10 before and 12
    // now, contacts 10 and 11 are visited, and both of their bodies contribute candidates.
    for (const auto& [contacts, before] :
         {std::pair{&registry.m_Contacts, discreteBefore}, std::pair{&registry.m_ContinuousContacts, continuousBefore}})
        for (size_t i = before; i < contacts->size(); ++i)
        {
            AddRetests(*(*contacts)[i]->BodyA(), indices);
            AddRetests(*(*contacts)[i]->BodyB(), indices);
        }
}

// Moves the event's two bodies to the impact, gathers their direct neighbours and solves this
// small island for the time left. Returns false, with both sweeps restored, if the contact turns
// out disabled or not touching there.
bool b2SerialIsland::SolveImpactEvent(b2PhysicsWorld& world, b2Contact* event, float minFraction, const b2StepParams& step)
{
    b2RigidBody* bodyA = event->BodyA();
    b2RigidBody* bodyB = event->BodyB();
    const b2MotionSweep savedA = bodyA->m_Sweep;
    const b2MotionSweep savedB = bodyB->m_Sweep;
    world.TrackBody(bodyA);
    world.TrackBody(bodyB);
    bodyA->AdvanceSweep(minFraction);
    bodyB->AdvanceSweep(minFraction);
    event->UpdateContact(world.m_Registry.m_Listener);
    event->m_Flags &= ~uint32_t(b2Contact::kImpactCachedFlag);
    // Counted even when the event is rejected below, so a contact cannot be tried without end
    // within one step.
    ++event->m_ImpactCount;
    if (!event->HasFlag(b2Contact::kEnabledFlag) || !event->IsTouching())
    {
        // Clearing the enabled flag makes the next candidate test refuse this contact. Otherwise
        // the restored sweeps would produce the same impact again and the search would not
        // advance.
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

    // The neighbours' own contacts are not followed, so the island reaches one contact beyond the
    // two bodies.
    for (b2RigidBody* body : {bodyA, bodyB})
    {
        if (body->m_Type != b2RigidBody::kDynamic)
            continue;
        for (b2ContactLink* link = body->m_Contacts; link != nullptr; link = link->m_Next)
        {
            // The arrays have a fixed capacity. When either is full, the remaining contacts are
            // left out and the island is solved with what it has.
            if (m_BodyCount == m_BodyCapacity || m_ContactCount == m_ContactCapacity)
                break;
            b2Contact* contact = link->m_Contact;
            b2RigidBody* other = link->m_Other;
            if (contact->HasFlag(b2Contact::kIslandFlag))
                continue;
            // Two dynamic bodies without the continuous flag are left to the discrete solve. A
            // static or kinematic neighbour passes this test in any case.
            if (other->m_Type == b2RigidBody::kDynamic && !body->HasFlag(b2RigidBody::kContinuousFlag) &&
                !other->HasFlag(b2RigidBody::kContinuousFlag))
                continue;
            if (b2HasSensor(*contact))
                continue;
            const b2MotionSweep savedOther = other->m_Sweep;
            world.TrackBody(other);
            // A body already in the island stands at the impact time, so it is not advanced a
            // second time. The copy taken above undoes the move if the contact is rejected.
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
                other->SetAwakeFlag(true);
                other->m_SleepTime = 0.0f;
            }
            AddBody(other);
        }
    }

    // An impact at 0.25 of a 1/60 s step leaves 0.0125 s, with an inverse of 80. The fraction must
    // stay below 1 or the inverse would divide by zero; b2NextImpact passes on none above its
    // cut-off.
    const float remaining = (1.0f - minFraction) * step.m_TimeStep;
    const b2StepParams subStep{remaining, 1.0f / remaining, 1.0f, step.m_VelocityIterations, 20, false};
    // Read before PrepareIslandIndices, which hands the indices to the contacts and sets those of
    // the bodies to −1.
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

    // Per-step state is reset just when the previous step was finished. After a sub-step, the
    // start fractions and impact counts must carry on from where the last call stopped.
    if (world.m_StepComplete)
    {
        for (b2RigidBody* body : world.TrackedBodies())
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

    if (candidates.empty())
    {
        world.m_StepComplete = true;
        return;
    }
    world.m_ImpactQueue.clear();
    world.m_ImpactRetests.clear();
    for (int32_t i = 0; i < int32_t(candidates.size()); ++i)
        world.m_ImpactRetests.push_back(i);
    b2RetestCandidates(world);
    for (;;)
    {
        b2Contact* event = nullptr;
        float minFraction = 1.0f;
        if (!b2NextImpact(world, event, minFraction))
        {
            world.m_StepComplete = true;
            return;
        }
        if (!island.SolveImpactEvent(world, event, minFraction, step))
        {
            // The event's cache was cleared, so it has to be tested again. Both sweeps are back
            // where they were, so the other cached fractions still hold.
            world.m_ImpactRetests.push_back(event->m_ArrayIndex);
            b2RetestCandidates(world);
            continue;
        }

        // The release comes before new contacts are collected, so that the shapes are already in
        // their new places. The array sizes are read in between, since candidates refers to the
        // live array and grows with it.
        b2ReleaseImpactIsland(island);
        const size_t discreteBefore = registry.m_Contacts.size();
        const size_t continuousBefore = candidates.size();
        registry.CollectNewContacts();
        // Sub-stepping handles one event per call. The incomplete mark makes the next call skip
        // the reset, and that call queues all candidates afresh, including the new contacts.
        if (world.m_SubStepping)
        {
            world.m_StepComplete = false;
            return;
        }
        b2AddEventRetests(world, *event, island, discreteBefore, continuousBefore);
        b2RetestCandidates(world);
    }
}
