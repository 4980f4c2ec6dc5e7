// The job path's continuous solve: the same events as the serial one, with the first test of
// every candidate, the clearing of the continuous marks, the island's position integration and
// its proxy updates as ranged tasks.
#include <atomic>
#include <cmath>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2ImpactCandidates.h"
#include "External/Box2D/Box2D/Dynamics/b2Island.h"
#include "External/Box2D/Box2D/Jobs/b2SolverTasks.h"

namespace
{
// Locks over bodies' sweeps for the search kernels: two contacts of one body may lie in two
// ranges, and each may align the body's sweep. A body maps to one stripe by its address.
constexpr int32_t kSweepLockCount = 64;
// Static, so searches of different worlds share these flags. Two unrelated bodies may fall on the
// same stripe, which costs waiting time but does not change a result.
std::atomic_flag s_SweepLocks[kSweepLockCount] = {};

// Dropping the low six bits puts addresses within one 64-byte block on the same stripe; the
// remainder then picks the flag. Address 0x1040 shifted gives 65, and so stripe 1.
int32_t StripeOf(const b2RigidBody* body)
{
    return int32_t((reinterpret_cast<uintptr_t>(body) >> 6) % uintptr_t(kSweepLockCount));
}

// Holds the stripes of both bodies for the lifetime of the object. The lower index is taken first,
// so two threads that hold the same pair in opposite order cannot block each other for good.
class SweepLock
{
public:
    SweepLock(const b2RigidBody* a, const b2RigidBody* b)
        : m_First(std::min(StripeOf(a), StripeOf(b)))
        , m_Second(std::max(StripeOf(a), StripeOf(b)))
    {
        Lock(m_First);
        // Two bodies can share a stripe. The flag is not recursive, so taking it twice would spin
        // forever.
        if (m_Second != m_First)
            Lock(m_Second);
    }
    ~SweepLock()
    {
        if (m_Second != m_First)
            s_SweepLocks[m_Second].clear(std::memory_order_release);
        s_SweepLocks[m_First].clear(std::memory_order_release);
    }
    SweepLock(const SweepLock&) = delete;
    SweepLock& operator=(const SweepLock&) = delete;

private:
    // Spins without yielding, so the lock suits short work only. The acquire here pairs with the
    // release in the destructor, so the next holder sees the sweep as the previous one left it.
    static void Lock(int32_t stripe)
    {
        while (s_SweepLocks[stripe].test_and_set(std::memory_order_acquire))
        {
        }
    }
    int32_t m_First;
    int32_t m_Second;
};
}

// Keeps a raw pointer to the contact array and its size, so no continuous contact may be added or
// removed between construction and the end of Execute.
b2FindMinimumContactTask::b2FindMinimumContactTask(b2PhysicsWorld* world)
    : b2RangedTask(world, b2GetTuningValues().m_JobOptions.m_FindNearestContactsPerJob)
    , m_Contacts(world->m_Registry.m_ContinuousContacts.data())
    , m_Count(int32_t(world->m_Registry.m_ContinuousContacts.size()))
    , m_Result{nullptr, 1.0f}
{
    for (Result& slot : m_RangeResults)
        slot = Result{nullptr, 1.0f};
}

// Finds the minimum in two stages: each range keeps its best in its own slot, so the kernels share
// no result, and the calling thread then compares the slots. With no contacts the result stays
// null with fraction 1.
void b2FindMinimumContactTask::Execute()
{
    m_Result = Result{nullptr, 1.0f};
    if (ItemCount() <= 0)
        return;
    ScheduleRanges(
        [](void* data, unsigned range) {
            b2FindMinimumContactTask& task = *static_cast<b2FindMinimumContactTask*>(data);
            Result& slot = task.m_RangeResults[range];
            const int32_t first = task.FirstItem(range);
            for (int32_t i = first; i < first + task.RangeItemCount(range); ++i)
            {
                b2Contact* contact = task.m_Contacts[i];
                float fraction;
                if (!b2CandidateFraction<SweepLock>(*contact, fraction))
                    continue;
                // The null check lets a first candidate with a fraction of exactly 1 in, which the
                // comparison with the slot's starting value of 1 would reject.
                if (slot.m_Contact == nullptr || fraction < slot.m_Fraction)
                    slot = Result{contact, fraction};
            }
        },
        true);
    // Ranges are compared in index order and with a strict less-than, so on equal fractions the
    // earlier range wins, whichever thread finished first.
    for (int32_t r = 0; r < m_RangeCount; ++r)
    {
        const Result& slot = m_RangeResults[r];
        if (slot.m_Contact != nullptr && (m_Result.m_Contact == nullptr || slot.m_Fraction < m_Result.m_Fraction))
            m_Result = slot;
    }
}

b2SolveContinuousIslandIntegrationPositionsTask::b2SolveContinuousIslandIntegrationPositionsTask(b2PhysicsWorld* world, b2SerialIsland& island,
                                                                                                 float timeStep)
    : b2RangedTask(world, b2GetTuningValues().m_JobOptions.m_IslandSolverBodiesPerJob)
    , m_Island(&island)
    , m_TimeStep(timeStep)
{
}

int32_t b2SolveContinuousIslandIntegrationPositionsTask::ItemCount() const
{
    return m_Island->m_BodyCount;
}

void b2SolveContinuousIslandIntegrationPositionsTask::Execute()
{
    ScheduleRanges(
        [](void* data, unsigned range) {
            auto& task = *static_cast<b2SolveContinuousIslandIntegrationPositionsTask*>(data);
            b2SerialIsland& island = *task.m_Island;
            const int32_t first = task.FirstItem(range);
            for (int32_t i = first; i < first + task.RangeItemCount(range); ++i)
            {
                // Poses, velocities and bodies are parallel arrays with one index per body. A
                // kernel writes only the entries and bodies of its own range, so no lock is
                // needed.
                b2SerialIsland::IntegratePosition(island.m_Poses[i], island.m_Velocities[i], task.m_TimeStep, nullptr);
                b2RigidBody* body = island.m_Bodies[i];
                body->m_Sweep.m_Centre = island.m_Poses[i].m_Centre;
                body->m_Sweep.m_Angle = island.m_Poses[i].m_Angle;
                body->m_LinearVelocity = island.m_Velocities[i].m_Linear;
                body->m_AngularVelocity = island.m_Velocities[i].m_Angular;
                // Comes last because the pose is derived from the sweep centre and angle written
                // just above.
                body->PoseFromSweep();
            }
        },
        true);
}

b2SynchronizeContinuousFixturesTask::b2SynchronizeContinuousFixturesTask(b2PhysicsWorld* world, b2SerialIsland& island)
    : b2RangedTask(world, b2GetTuningValues().m_JobOptions.m_SyncContinuousFixturesPerJob)
    , m_Bodies(island.m_Bodies)
    , m_Count(island.m_BodyCount)
    , m_Registry(&world->m_Registry)
{
}

// Works in two phases: the ranges compute new bounds and only read the broad phase, collecting the
// proxies that must move; the calling thread then changes the tree alone.
void b2SynchronizeContinuousFixturesTask::Execute()
{
    if (ItemCount() <= 0)
        return;
    ScheduleRanges(
        [](void* data, unsigned range) {
            auto& task = *static_cast<b2SynchronizeContinuousFixturesTask*>(data);
            const b2ProxyBroadPhase& broadPhase = task.m_Registry->m_BroadPhase;
            const int32_t first = task.FirstItem(range);
            const int32_t count = task.RangeItemCount(range);
            for (int32_t i = first; i < first + count; ++i)
            {
                b2RigidBody* body = task.m_Bodies[i];
                // Cleared before the type test, so static and kinematic bodies also become free
                // for the next event's island.
                body->m_Flags &= uint16_t(~b2RigidBody::kIslandFlag);
                if (body->m_Type != b2RigidBody::kDynamic)
                    continue;
                const b2Pose start = body->StartPose();
                const b2Vector displacement = body->m_Pose.p - start.p;
                for (b2BodyShape* attachment = body->m_Attachments; attachment != nullptr; attachment = attachment->m_Next)
                    for (int32_t p = 0; p < attachment->m_ProxyCount; ++p)
                    {
                        b2ShapeProxy& proxy = attachment->m_Proxies[p];
                        b2Bounds startBounds;
                        b2Bounds endBounds;
                        attachment->m_Shape->ComputeBounds(startBounds, start, proxy.m_ChildIndex, true);
                        attachment->m_Shape->ComputeBounds(endBounds, body->m_Pose, proxy.m_ChildIndex, true);
                        // The union covers the path between both poses: a box from 0 to 1 moved by
                        // 3 gives 0 to 4. If the fat box still contains that, the tree entry stays
                        // as it is and no move is recorded.
                        proxy.m_Bounds = b2Union(startBounds, endBounds);
                        if (!broadPhase.GetFatBounds(proxy.m_ProxyId).Contains(proxy.m_Bounds))
                            task.m_Outputs.Append(range, count, b2ProxyMove{&proxy, displacement});
                    }
            }
        },
        true);
    // Two island bodies of different ranges can share a contact: its marks are cleared here, on
    // the calling thread, rather than by the kernels.
    for (int32_t i = 0; i < m_Count; ++i)
    {
        const b2RigidBody* body = m_Bodies[i];
        if (body->m_Type != b2RigidBody::kDynamic)
            continue;
        // The body has moved, so the impact cached for its contacts no longer holds. The lists of
        // other body types are passed over, which keeps the cached results of a wall's contacts
        // with bodies outside the island.
        for (b2ContactLink* link = body->m_Contacts; link != nullptr; link = link->m_Next)
            link->m_Contact->m_Flags &= ~uint32_t(b2Contact::kImpactCachedFlag | b2Contact::kIslandFlag);
    }
    b2ProxyBroadPhase& broadPhase = m_Registry->m_BroadPhase;
    struct Less
    {
        // Proxy ids give an order that does not depend on how the bodies were split into ranges,
        // so with consistency sorting on, the tree receives its changes in the same sequence.
        bool operator()(const b2ProxyMove& a, const b2ProxyMove& b) const { return a.m_Proxy->m_ProxyId < b.m_Proxy->m_ProxyId; }
    };
    b2MergeRangeOutputs(m_Outputs, m_RangeCount, b2GetTuningValues().m_JobOptions.useConsistencySorting, Less(), [&](const b2ProxyMove& move) {
        broadPhase.ShiftProxy(move.m_Proxy->m_ProxyId, move.m_Proxy->m_Bounds, move.m_Displacement);
    });
}

// Solves impacts one at a time, earliest first: take the next impact, solve its small island, move
// the proxies, find new contacts, and retest what the event touched. One island object serves the
// whole loop.
void b2SolveContinuousByJobs(b2PhysicsWorld& world, const b2StepParams& step)
{
    b2ContactRegistry& registry = world.m_Registry;
    b2SerialIsland island(world.m_Scratch, registry.m_Listener, &world, b2_maxImpactIslandBodies, b2_maxImpactIslandContacts, 0);
    world.m_ContinuousEventCount = 0;

    // Marks are cleared only at the start of a fresh step. After a sub-step left m_StepComplete
    // false, the next call keeps them and carries on with the remaining events.
    if (world.m_StepComplete)
    {
        b2ClearContinuousBodyIslandFlagsTask moving(&world, world.m_MovingBodies);
        b2ClearContinuousBodyIslandFlagsTask statics(&world, world.m_StaticBodies);
        b2ClearContinuousContactIslandFlagsTask contacts(&world, registry.m_ContinuousContacts);
        if (!world.m_MovingBodies.empty())
            moving.Execute();
        if (!world.m_StaticBodies.empty())
            statics.Execute();
        if (!registry.m_ContinuousContacts.empty())
            contacts.Execute();
        // The three tasks work on separate arrays and may overlap in time; the code below reads
        // the marks, so it has to wait for them.
        moving.CompleteFence();
        statics.CompleteFence();
        contacts.CompleteFence();
    }

    if (registry.m_ContinuousContacts.empty())
    {
        world.m_StepComplete = true;
        return;
    }
    // Every candidate is tested by the ranged search; after each event the few it may have
    // changed are tested again on this thread, through the queue the serial solve uses.
    {
        b2FindMinimumContactTask search(&world);
        search.Execute();
    }
    // Needs the search to have finished, since it builds the queue from what those tests left in
    // the world.
    b2QueueTestedCandidates(world);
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
            // The event was not solved, so nothing moved and the proxy update is skipped. Its
            // contact is queued for a new test, by array index, before the next impact is chosen.
            world.m_ImpactRetests.push_back(event->m_ArrayIndex);
            b2RetestCandidates(world);
            continue;
        }

        {
            // The proxies have to be shifted before the search for new contacts, which would
            // otherwise look for pairs at the old positions.
            b2SynchronizeContinuousFixturesTask sync(&world, island);
            sync.Execute();
        }
        // Sizes from before the search mark where newly found contacts begin in both arrays, so
        // they can be added to the retests.
        const size_t discreteBefore = registry.m_Contacts.size();
        const size_t continuousBefore = registry.m_ContinuousContacts.size();
        b2FindNewContactsByJobs(world);
        // Sub-stepping ends the call after one solved event and leaves the step marked incomplete,
        // so the retests below are not run in this call.
        if (world.m_SubStepping)
        {
            world.m_StepComplete = false;
            return;
        }
        b2AddEventRetests(world, *event, island, discreteBefore, continuousBefore);
        b2RetestCandidates(world);
    }
}
