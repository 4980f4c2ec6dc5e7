/*
 * Runs the phases of a physics step as jobs over ranges of bodies, contacts or moved proxies.
 * Kernels read the registry and the broad phase and write only to their own items and their own
 * range's output, apart from two atomics in the search for new contacts. Whatever changes shared
 * structures or calls the contact listener (creating and destroying contacts, shifting proxies,
 * update events) waits for a merge on the calling thread. The order is therefore fixed: build the
 * task, Execute, complete the fence, then merge. The arrays a task was built on must stay
 * unchanged until its fence is complete.
 */
#include "External/Box2D/Box2D/Jobs/b2SolverTasks.h"
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Internal/JobQueue.h"

namespace
{
// A static body never counts as active, even when awake, so a contact between a static body and a
// sleeping one is skipped by the kernels that ask this of both sides.
bool IsActive(const b2RigidBody& body)
{
    return body.IsAwake() && body.m_Type != b2RigidBody::kStatic;
}

bool HasSensor(const b2Contact& contact)
{
    return contact.m_AttachmentA->m_Sensor || contact.m_AttachmentB->m_Sensor;
}

// The record of the one sort job: the records, their count and the sort over them.
struct SortJobRecord
{
    void* first;
    size_t count;
    void (*sort)(void*, size_t);
};

// Takes ownership of the record and frees it after the sort, so the scheduling side must not touch
// the record once it is handed over.
void SortJob(void* userData)
{
    SortJobRecord* record = static_cast<SortJobRecord*>(userData);
    record->sort(record->first, record->count);
    b2EngineFree(record, kMemTempJobAlloc);
}

// The bounds of every proxy of the body over its sweep, and a move record for each proxy whose
// bounds left its fat box.
void CollectProxyMoves(const b2RigidBody& body, const b2ProxyBroadPhase& broadPhase, b2RangeOutputs<b2ProxyMove>& outputs, unsigned range,
                       int32_t capacity)
{
    // Only the two end poses of the step are looked at: the bounds are computed at the start pose
    // and at the current pose and then joined.
    const b2Pose start = body.StartPose();
    const b2Vector displacement = body.m_Pose.p - start.p;
    for (b2BodyShape* attachment = body.m_Attachments; attachment != nullptr; attachment = attachment->m_Next)
        for (int32_t i = 0; i < attachment->m_ProxyCount; ++i)
        {
            b2ShapeProxy& proxy = attachment->m_Proxies[i];
            b2Bounds first;
            b2Bounds second;
            attachment->m_Shape->ComputeBounds(first, start, proxy.m_ChildIndex, true);
            attachment->m_Shape->ComputeBounds(second, body.m_Pose, proxy.m_ChildIndex, true);
            // A box spanning 0 to 1 in x that moved by 3 has end bounds 0 to 1 and 3 to 4, so the
            // proxy gets 0 to 4 and also meets what lies between.
            proxy.m_Bounds = b2Union(first, second);
            // While the proxy stays within its fat box the tree needs no change and nothing is
            // recorded. The capacity passed on is the range's body count and only sizes the first
            // reservation; bodies with several proxies can append more records than that.
            if (!broadPhase.GetFatBounds(proxy.m_ProxyId).Contains(proxy.m_Bounds))
                outputs.Append(range, capacity, b2ProxyMove{&proxy, displacement});
        }
}

struct ProxyMoveLess
{
    // Ordering by broad-phase id makes the shifts reach the tree in the same order however the
    // bodies were split into ranges.
    bool operator()(const b2ProxyMove& a, const b2ProxyMove& b) const { return a.m_Proxy->m_ProxyId < b.m_Proxy->m_ProxyId; }
};

// Changes the tree that the kernels read for fat boxes, so it may run only after they have all
// finished. The new bounds come from the proxy, where the kernel stored them; the record carries
// just the displacement.
void ShiftMovedProxies(b2RangeOutputs<b2ProxyMove>& outputs, int32_t rangeCount, b2ProxyBroadPhase& broadPhase)
{
    b2MergeRangeOutputs(outputs, rangeCount, b2GetTuningValues().m_JobOptions.useConsistencySorting, ProxyMoveLess(), [&](const b2ProxyMove& move) {
        broadPhase.ShiftProxy(move.m_Proxy->m_ProxyId, move.m_Proxy->m_Bounds, move.m_Displacement);
    });
}
}

bool b2UseMultithreading()
{
    return b2GetTuningValues().m_JobOptions.useMultithreading;
}

// The records are sorted by the time this returns, with or without a job queue. The sort is passed
// as a plain function pointer over untyped memory, so the caller must pair it with the matching
// record type.
void b2SortAsJob(void* first, size_t count, void (*sort)(void*, size_t))
{
    SortJobRecord* record = static_cast<SortJobRecord*>(b2EngineAlloc(sizeof(SortJobRecord), kMemTempJobAlloc));
    *record = SortJobRecord{first, count, sort};
    // Without a queue the same function runs in place, so the record is freed on this path too.
    if (!JobQueueExists())
    {
        SortJob(record);
        return;
    }
    JobFence fence;
    // The empty fence as dependency means the sort waits for no other job.
    ScheduleSingleJobAfter(fence, &SortJob, record, JobFence(), kJobScheduleQueued);
    CompleteJobFence(fence);
}

// The kernel receives this object as a b2RangedTask pointer and casts it straight to its own
// class, so a task class must keep b2RangedTask at the start of its layout. Without wait, the
// outputs may be read only after CompleteFence.
void b2RangedTask::ScheduleRanges(JobForEachFunc kernel, bool wait)
{
    const int32_t count = ItemCount();
    // With no items m_RangeCount keeps its initial 0, so a merge that follows loops over no
    // ranges.
    if (count <= 0)
        return;
    // The count is stored before any kernel starts and outlives the job: merges walk the outputs
    // by it and do not ask for the item count again.
    m_RangeCount = SplitWorkIntoJobRanges(m_Ranges, count, m_ItemsPerJob);
    if (!JobQueueExists() || m_RangeCount == 1)
    {
        // No workers, or one range (handing it to a worker and waiting for it would only add the
        // hand-over): the calling thread runs the ranges in order.
        for (int32_t r = 0; r < m_RangeCount; ++r)
            kernel(this, unsigned(r));
        // The fence was never set on this path, so a later CompleteFence finds it empty and does
        // not wait.
        return;
    }
    ScheduleParallelForJob(m_Fence, kernel, this, m_RangeCount, nullptr, kJobScheduleNow);
    if (wait)
        CompleteFence();
}

// Can be called repeatedly, or on a task that scheduled nothing. The base destructor calls it as
// well, but by then the members of the derived task, such as its outputs, are already destroyed;
// the phase functions therefore complete their tasks explicitly.
void b2RangedTask::CompleteFence()
{
    if (!m_Fence.IsEmpty())
        CompleteJobFence(m_Fence);
    m_Fence.Clear();
}

// ---- Force and mark clearing ----

b2ClearBodyForcesTask::b2ClearBodyForcesTask(b2PhysicsWorld* world, dynamic_array<b2RigidBody*>& bodies)
    : b2RangedTask(world, b2GetTuningValues().m_JobOptions.m_ClearBodyForcesPerJob)
    , m_Bodies(&bodies)
{
}

// Returns without waiting, so that the tasks for moving and static bodies can overlap. The array
// is read through the pointer while the kernels run.
void b2ClearBodyForcesTask::Execute()
{
    ScheduleRanges(
        [](void* data, unsigned range) {
            b2ClearBodyForcesTask& task = *static_cast<b2ClearBodyForcesTask*>(data);
            const int32_t first = task.FirstItem(range);
            for (int32_t i = first; i < first + task.RangeItemCount(range); ++i)
            {
                b2RigidBody* body = (*task.m_Bodies)[size_t(i)];
                body->m_Force = b2Vector(0.0f, 0.0f);
                body->m_Torque = 0.0f;
            }
        },
        false);
}

b2ClearBodyIslandFlagsTask::b2ClearBodyIslandFlagsTask(b2PhysicsWorld* world, dynamic_array<b2RigidBody*>& bodies)
    : b2ClearFlagsTask(world, b2GetTuningValues().m_JobOptions.m_ClearFlagsPerJob)
    , m_Bodies(&bodies)
{
}

// The flags are changed with a plain read and write, not atomically. That holds because each array
// slot belongs to one range; no other thread may write any bit of the same body's flags meanwhile.
void b2ClearBodyIslandFlagsTask::Execute()
{
    ScheduleRanges(
        [](void* data, unsigned range) {
            b2ClearBodyIslandFlagsTask& task = *static_cast<b2ClearBodyIslandFlagsTask*>(data);
            const int32_t first = task.FirstItem(range);
            // The complement is computed as an int, hence the cast back to the 16 bits of the
            // body's flags.
            for (int32_t i = first; i < first + task.RangeItemCount(range); ++i)
                (*task.m_Bodies)[size_t(i)]->m_Flags &= uint16_t(~(b2RigidBody::kIslandFlag | b2RigidBody::kStayAsleepFlag));
        },
        false);
}

b2ClearContactIslandFlagsTask::b2ClearContactIslandFlagsTask(b2PhysicsWorld* world, dynamic_array<b2Contact*>& contacts)
    : b2ClearFlagsTask(world, b2GetTuningValues().m_JobOptions.m_ClearFlagsPerJob)
    , m_Contacts(&contacts)
{
}

void b2ClearContactIslandFlagsTask::Execute()
{
    ScheduleRanges(
        [](void* data, unsigned range) {
            b2ClearContactIslandFlagsTask& task = *static_cast<b2ClearContactIslandFlagsTask*>(data);
            const int32_t first = task.FirstItem(range);
            for (int32_t i = first; i < first + task.RangeItemCount(range); ++i)
                (*task.m_Contacts)[size_t(i)]->m_Flags &= ~uint32_t(b2Contact::kIslandFlag);
        },
        false);
}

b2ClearContinuousBodyIslandFlagsTask::b2ClearContinuousBodyIslandFlagsTask(b2PhysicsWorld* world, dynamic_array<b2RigidBody*>& bodies)
    : b2ClearContinuousFlagsTask(world, b2GetTuningValues().m_JobOptions.m_ClearFlagsPerJob)
    , m_Bodies(&bodies)
{
}

// Besides the marks, this resets what continuous solving keeps per body, so that no value from an
// earlier pass is carried over.
void b2ClearContinuousBodyIslandFlagsTask::Execute()
{
    ScheduleRanges(
        [](void* data, unsigned range) {
            b2ClearContinuousBodyIslandFlagsTask& task = *static_cast<b2ClearContinuousBodyIslandFlagsTask*>(data);
            const int32_t first = task.FirstItem(range);
            for (int32_t i = first; i < first + task.RangeItemCount(range); ++i)
            {
                b2RigidBody* body = (*task.m_Bodies)[size_t(i)];
                body->m_Flags &= uint16_t(~(b2RigidBody::kIslandFlag | b2RigidBody::kStayAsleepFlag));
                body->m_Sweep.m_StartFraction = 0.0f;
                // The index is set to -1 for a body in no island, since 0 could be a real index.
                body->m_IslandIndex = -1;
            }
        },
        false);
}

b2ClearContinuousContactIslandFlagsTask::b2ClearContinuousContactIslandFlagsTask(b2PhysicsWorld* world, dynamic_array<b2Contact*>& contacts)
    : b2ClearContinuousFlagsTask(world, b2GetTuningValues().m_JobOptions.m_ClearFlagsPerJob)
    , m_Contacts(&contacts)
{
}

void b2ClearContinuousContactIslandFlagsTask::Execute()
{
    ScheduleRanges(
        [](void* data, unsigned range) {
            b2ClearContinuousContactIslandFlagsTask& task = *static_cast<b2ClearContinuousContactIslandFlagsTask*>(data);
            const int32_t first = task.FirstItem(range);
            for (int32_t i = first; i < first + task.RangeItemCount(range); ++i)
            {
                b2Contact* contact = (*task.m_Contacts)[size_t(i)];
                contact->m_IslandIndexA = -1;
                contact->m_IslandIndexB = -1;
                // The cached-impact flag goes together with the count and the fraction below; left
                // set, it would present an old impact as current.
                contact->m_Flags &= ~uint32_t(b2Contact::kIslandFlag | b2Contact::kImpactCachedFlag);
                contact->m_ImpactCount = 0;
                // A fraction of 1 is the end of the step, which stands for no impact found within
                // it.
                contact->m_ImpactFraction = 1.0f;
            }
        },
        false);
}

// Both tasks are started before either is waited for. A task skipped because its array is empty
// has an empty fence, so completing it costs nothing.
void b2ClearForcesByJobs(b2PhysicsWorld& world)
{
    b2ClearBodyForcesTask moving(&world, world.m_MovingBodies);
    b2ClearBodyForcesTask statics(&world, world.m_StaticBodies);
    if (!world.m_MovingBodies.empty())
        moving.Execute();
    if (!world.m_StaticBodies.empty())
        statics.Execute();
    moving.CompleteFence();
    statics.CompleteFence();
}

// ---- Contact collision and trigger contacts ----

b2ContactsCollideTask::b2ContactsCollideTask(b2PhysicsWorld* world, dynamic_array<b2Contact*>& contacts)
    : b2RangedTask(world, b2GetTuningValues().m_JobOptions.m_CollideContactsPerJob)
    , m_Registry(&world->m_Registry)
    , m_Array(&contacts)
    , m_Contacts(contacts.data())
    , m_Count(int32_t(contacts.size()))
{
}

// The kernel makes the decisions for each contact but does not act on them: it sets deferred flags
// on the contact and lists it for Merge. The contact filter is called from worker threads and must
// bear concurrent calls, while the listener is only tested for null and called later.
void b2ContactsCollideTask::Execute()
{
    ScheduleRanges(
        [](void* data, unsigned range) {
            b2ContactsCollideTask& task = *static_cast<b2ContactsCollideTask*>(data);
            const b2ContactRegistry& registry = *task.m_Registry;
            const b2ProxyBroadPhase& broadPhase = registry.m_BroadPhase;
            dynamic_array<b2Contact*>* output = nullptr;
            const int32_t first = task.FirstItem(range);
            const int32_t count = task.RangeItemCount(range);
            // A contact is appended at most once, since both destroying paths continue with the
            // next contact, so the reservation of the range's item count is enough. The output is
            // begun only at the first append, and a range without events allocates nothing.
            const auto append = [&](b2Contact* contact) {
                if (output == nullptr)
                    output = &task.m_Outputs.Begin(range, count);
                output->push_back(contact);
            };
            // Begin empties the output only when something is appended; without this clear, a
            // range that finds nothing could leave old records for Merge.
            if (count > 0)
                task.m_Outputs.m_Outputs[range].clear();
            for (int32_t i = first; i < first + count; ++i)
            {
                b2Contact* contact = task.m_Contacts[i];
                b2BodyShape* attachmentA = contact->m_AttachmentA;
                b2BodyShape* attachmentB = contact->m_AttachmentB;
                b2RigidBody* bodyA = attachmentA->m_Body;
                b2RigidBody* bodyB = attachmentB->m_Body;
                // The flag asks for the pair to be judged again. The test comes before the
                // activity check, so a contact that is no longer allowed is destroyed even when
                // both bodies sleep; one that passes loses the flag and is not asked again until
                // it is set anew.
                if (contact->HasFlag(b2Contact::kFilterFlag))
                {
                    if (!bodyB->CanCollideWith(*bodyA) ||
                        (registry.m_Filter != nullptr && !registry.m_Filter->AcceptPair(*attachmentA, *attachmentB)))
                    {
                        contact->m_Flags |= kDestroyFlag;
                        append(contact);
                        continue;
                    }
                    contact->m_Flags &= ~uint32_t(b2Contact::kFilterFlag);
                }
                if (!IsActive(*bodyA) && !IsActive(*bodyB))
                    continue;
                const int32_t proxyA = attachmentA->m_Proxies[contact->m_ChildA].m_ProxyId;
                const int32_t proxyB = attachmentB->m_Proxies[contact->m_ChildB].m_ProxyId;
                // Fat boxes are compared because new contacts are also found by querying with fat
                // boxes. Using the tight bounds would drop contacts whose pair the broad phase
                // still regards as overlapping.
                if (!b2Overlap(broadPhase.GetFatBounds(proxyA), broadPhase.GetFatBounds(proxyB)))
                {
                    contact->m_Flags |= kDestroyFlag;
                    append(contact);
                    continue;
                }

                // the serial update's, its wakes and the listener's calls deferred to the merge
                const uint32_t events = contact->UpdateManifold(registry.m_Listener != nullptr);
                if (events != 0)
                {
                    // The destroy flag 65536 is bit 16, and the events start at bit 17: an event
                    // mask of 1 becomes 131072 and a mask of 2 becomes 262144, so the two kinds
                    // never overlap.
                    contact->m_Flags |= events << kUpdateEventShift;
                    append(contact);
                }
            }
        },
        false);
}

// The flags are copied and then cleared before anything else, because the contact must not be
// touched after DestroyContact and a surviving one must not carry deferred bits into the next
// pass.
void b2ContactsCollideTask::ApplyEvents(b2Contact* contact)
{
    const uint32_t flags = contact->m_Flags;
    contact->m_Flags &= ~uint32_t(kAllDeferredFlags);
    if ((flags & kDestroyFlag) != 0)
    {
        // Destruction excludes update events: the kernel moves on to the next contact as soon as
        // it sets the destroy flag.
        m_Registry->DestroyContact(contact);
        return;
    }
    contact->ApplyUpdateEvents((flags & kUpdateEventFlags) >> kUpdateEventShift, m_Registry->m_Listener);
}

// Must run after the fence is complete. One destruction anywhere changes how the whole array has
// to be walked, so the outputs are first searched for a destroy flag.
void b2ContactsCollideTask::Merge()
{
    bool destroys = false;
    for (int32_t r = 0; r < m_RangeCount && !destroys; ++r)
        for (const b2Contact* contact : m_Outputs.m_Outputs[r])
            if (contact->HasFlag(kDestroyFlag))
            {
                destroys = true;
                break;
            }
    if (!destroys)
    {
        // No contact leaves the array: the records, range by range, are in array order.
        for (int32_t r = 0; r < m_RangeCount; ++r)
            for (b2Contact* contact : m_Outputs.m_Outputs[r])
                ApplyEvents(contact);
    }
    else
    {
        // A destroyed contact's slot takes the array's last contact, which the serial pass looks
        // at next: the array is walked the same way, so that it ends in the same order and the
        // events come in the same order.
        dynamic_array<b2Contact*>& contacts = *m_Array;
        // With contacts A, B, C, D and B destroyed, D moves into slot 1, the index stays at 1 and
        // D is handled before C, leaving A, D, C. The size is read again on each turn because
        // destruction shrinks the array.
        size_t i = 0;
        while (i < contacts.size())
        {
            b2Contact* contact = contacts[i];
            // Read before ApplyEvents, which clears the flag and may destroy the contact.
            const bool destroyed = contact->HasFlag(kDestroyFlag);
            if ((contact->m_Flags & kAllDeferredFlags) != 0)
                ApplyEvents(contact);
            if (!destroyed)
                ++i;
        }
    }
    for (int32_t r = 0; r < m_RangeCount; ++r)
        m_Outputs.m_Outputs[r].clear();
}

void b2CollideContactsByJobs(b2PhysicsWorld& world)
{
    b2ContactRegistry& registry = world.m_Registry;
    if (registry.m_Contacts.empty() && registry.m_ContinuousContacts.empty())
        return;
    // Each task captures its array's data pointer and size when it is built, so neither array may
    // grow or shrink until the kernels are done.
    b2ContactsCollideTask ordinary(&world, registry.m_Contacts);
    b2ContactsCollideTask continuous(&world, registry.m_ContinuousContacts);
    if (ordinary.m_Count > 0)
        ordinary.Execute();
    if (continuous.m_Count > 0)
        continuous.Execute();
    // Both before either merge: a merge wakes bodies that the other task's kernels read.
    ordinary.CompleteFence();
    continuous.CompleteFence();
    ordinary.Merge();
    continuous.Merge();
}

b2UpdateTriggerContactsTask::b2UpdateTriggerContactsTask(b2PhysicsWorld* world, dynamic_array<b2Contact*>& contacts)
    : b2RangedTask(world, b2GetTuningValues().m_JobOptions.m_UpdateTriggerContactsPerJob)
    , m_Registry(&world->m_Registry)
    , m_Contacts(contacts.data())
    , m_Count(int32_t(contacts.size()))
{
}

// The kernel only selects the contacts: enabled, with a sensor on either side and at least one
// active body. The update itself calls the listener and is left to Merge.
void b2UpdateTriggerContactsTask::Execute()
{
    ScheduleRanges(
        [](void* data, unsigned range) {
            b2UpdateTriggerContactsTask& task = *static_cast<b2UpdateTriggerContactsTask*>(data);
            dynamic_array<b2Contact*>* output = nullptr;
            const int32_t first = task.FirstItem(range);
            const int32_t count = task.RangeItemCount(range);
            if (count > 0)
                task.m_Outputs.m_Outputs[range].clear();
            for (int32_t i = first; i < first + count; ++i)
            {
                b2Contact* contact = task.m_Contacts[i];
                if (!contact->HasFlag(b2Contact::kEnabledFlag) || !HasSensor(*contact))
                    continue;
                if (!IsActive(*contact->BodyA()) && !IsActive(*contact->BodyB()))
                    continue;
                if (output == nullptr)
                    output = &task.m_Outputs.Begin(range, count);
                output->push_back(contact);
            }
        },
        false);
}

// Ranges are contiguous and visited in order, so the updates come in array order whatever the
// split.
void b2UpdateTriggerContactsTask::Merge()
{
    for (int32_t r = 0; r < m_RangeCount; ++r)
    {
        for (b2Contact* contact : m_Outputs.m_Outputs[r])
            contact->UpdateContact(m_Registry->m_Listener);
        m_Outputs.m_Outputs[r].clear();
    }
}

void b2UpdateTriggerContactsByJobs(b2PhysicsWorld& world)
{
    b2ContactRegistry& registry = world.m_Registry;
    // Without sensor contacts neither array is scanned and no task is built.
    if (registry.m_SensorContactCount == 0)
        return;
    b2UpdateTriggerContactsTask ordinary(&world, registry.m_Contacts);
    b2UpdateTriggerContactsTask continuous(&world, registry.m_ContinuousContacts);
    if (ordinary.m_Count > 0)
        ordinary.Execute();
    if (continuous.m_Count > 0)
        continuous.Execute();
    ordinary.CompleteFence();
    ordinary.Merge();
    continuous.CompleteFence();
    continuous.Merge();
}

// ---- Proxy synchronisation and new contacts ----

b2SynchronizeFixturesTask::b2SynchronizeFixturesTask(b2PhysicsWorld* world)
    : b2RangedTask(world, b2GetTuningValues().m_JobOptions.m_SyncDiscreteFixturesPerJob)
    , m_Bodies(world->m_MovingBodies.data())
    , m_Count(int32_t(world->m_MovingBodies.size()))
    , m_Registry(&world->m_Registry)
{
}

// Waits for the kernels, then shifts the recorded proxies on the calling thread, so the tree does
// not change while a kernel reads it.
void b2SynchronizeFixturesTask::Execute()
{
    if (ItemCount() <= 0)
        return;
    ScheduleRanges(
        [](void* data, unsigned range) {
            b2SynchronizeFixturesTask& task = *static_cast<b2SynchronizeFixturesTask*>(data);
            const int32_t first = task.FirstItem(range);
            const int32_t count = task.RangeItemCount(range);
            for (int32_t i = first; i < first + count; ++i)
            {
                const b2RigidBody* body = task.m_Bodies[i];
                // Only bodies that still carry the island mark are followed, so the marks must not
                // be cleared between the solve and this phase.
                if (body->HasFlag(b2RigidBody::kIslandFlag))
                    CollectProxyMoves(*body, task.m_Registry->m_BroadPhase, task.m_Outputs, range, count);
            }
        },
        true);
    ShiftMovedProxies(m_Outputs, m_RangeCount, m_Registry->m_BroadPhase);
}

void b2SynchronizeFixturesByJobs(b2PhysicsWorld& world)
{
    if (world.m_MovingBodies.empty())
        return;
    b2SynchronizeFixturesTask task(&world);
    task.Execute();
}

b2FindNewContactsTask::b2FindNewContactsTask(b2PhysicsWorld* world)
    : b2RangedTask(world, b2GetTuningValues().m_JobOptions.m_NewContactsPerJob)
    , m_Registry(&world->m_Registry)
{
}

// Reads the live move buffer, so the answer drops to 0 once Merge has emptied it; Merge relies on
// m_RangeCount instead.
int32_t b2FindNewContactsTask::ItemCount() const
{
    return int32_t(m_Registry->m_BroadPhase.GetMoveBuffer().size());
}

// Each range works in two passes: it queries the tree around its moved proxies for candidate
// pairs, then sorts them, drops duplicates and filters the rest into new pairs. The tree, the move
// buffer and the pair keys are only read, and contacts are made later in Merge.
void b2FindNewContactsTask::Execute()
{
    if (ItemCount() <= 0)
        return;
    ScheduleRanges(
        [](void* data, unsigned range) {
            b2FindNewContactsTask& task = *static_cast<b2FindNewContactsTask*>(data);
            const b2ContactRegistry& registry = *task.m_Registry;
            const b2ProxyBroadPhase& broadPhase = registry.m_BroadPhase;
            const b2AabbTree& tree = broadPhase.GetTree();
            const dynamic_array<int32_t>& moved = broadPhase.GetMoveBuffer();
            const int32_t first = task.FirstItem(range);
            const int32_t count = task.RangeItemCount(range);

            // Each proxy's candidates join the shared count when the range's next proxy starts, so
            // the count never holds those of the pass's last proxy: once it reaches the serial
            // pass's batch, the serial pass hands over in batches and runs in place of this one.
            size_t found = 0;
            bool started = false;
            for (int32_t i = first; i < first + count; ++i)
            {
                const int32_t id = moved[size_t(i)];
                // Null entries hold no proxy and do not set started, so a range of nothing else
                // reports -1 as its last count.
                if (id == b2AabbTree::kNullNode)
                    continue;
                // fetch_add returns the value before the addition, hence the second found. With a
                // capacity of 15 and one range whose proxies find 10, 5 and 3, the start of the
                // third proxy gives 10 + 5 = 15 and overflows; with 16 it does not, and the final
                // 3 are never added.
                if (started && task.m_CandidateCount.fetch_add(found, std::memory_order_relaxed) + found >= size_t(broadPhase.m_PairBatchCapacity))
                {
                    task.m_Overflowed.store(true, std::memory_order_relaxed);
                    // Leaves this range's results incomplete, which is acceptable because Merge
                    // discards all of them once the overflow flag is set. Other ranges stop only
                    // when they reach their own next check.
                    return;
                }
                started = true;
                found = 0;
                tree.Query(
                    tree.GetFatBounds(id),
                    [&](int32_t leaf) {
                        // A proxy's query also meets its own leaf. Returning true keeps the query
                        // going.
                        if (leaf == id)
                            return true;
                        // When both proxies moved, the pair is found from either side; the
                        // duplicate tests further on need Make to give the same pair for (3, 7)
                        // and (7, 3).
                        const b2ProxyPair pair = b2ProxyPair::Make(leaf, id);
                        // Known pairs are left out before they are counted, so the batch limit
                        // concerns new candidates only.
                        if (!registry.m_PairKeys.contains(pair.m_Key))
                        {
                            task.m_Candidates.Append(range, count, pair);
                            ++found;
                        }
                        return true;
                    },
                    kMemTempJobAlloc);
            }
            task.m_LastFound[range] = started ? int64_t(found) : -1;
            dynamic_array<b2ProxyPair>& candidates = task.m_Candidates.m_Outputs[range];
            if (candidates.empty())
                return;
            // Sorting puts equal pairs side by side, so comparing with the previous candidate is
            // enough to find duplicates within the range.
            std::sort(candidates.begin(), candidates.end());

            dynamic_array<b2NewPair>& pairs = task.m_NewPairs.Begin(range, int32_t(candidates.size()));
            for (size_t c = 0; c < candidates.size(); ++c)
            {
                if (c > 0 && candidates[c] == candidates[c - 1])
                    continue;
                b2ShapeProxy* proxyA = static_cast<b2ShapeProxy*>(tree.GetUserData(candidates[c].ProxyA()));
                b2ShapeProxy* proxyB = static_cast<b2ShapeProxy*>(tree.GetUserData(candidates[c].ProxyB()));
                const b2BodyShape* attachmentA = proxyA->m_Attachment;
                const b2BodyShape* attachmentB = proxyB->m_Attachment;
                const b2RigidBody* bodyA = attachmentA->m_Body;
                const b2RigidBody* bodyB = attachmentB->m_Body;
                // Shapes of one body never form a contact with each other. This test and the
                // filter follow the argument order of the collision kernel, so both phases judge a
                // pair alike.
                if (bodyA == bodyB || !bodyB->CanCollideWith(*bodyA))
                    continue;
                if (registry.m_Filter != nullptr && !registry.m_Filter->AcceptPair(*attachmentA, *attachmentB))
                    continue;
                pairs.push_back(b2NewPair{proxyA, proxyB});
            }
        },
        true);
}

// Decides exactly what the running count could only detect in part, since that count leaves out
// the last proxy of each range rather than of the whole pass. An overflow is answered first,
// because the candidate lists are then incomplete and their sum means nothing.
bool b2FindNewContactsTask::PassesBatch() const
{
    if (m_Overflowed.load(std::memory_order_relaxed))
        return true;
    // The serial pass hands over early when the candidates of every proxy but its last fill a
    // batch.
    size_t total = 0;
    // Ends as the count of the last range that had a proxy. With a capacity of 16 and ranges of 10
    // and 9 candidates, a last proxy with 4 gives 19 - 4 = 15 and stays within the batch; one with
    // 3 gives 16 and passes it. Its candidates are part of the total, so the subtraction cannot go
    // below 0.
    int64_t last = 0;
    for (int32_t r = 0; r < m_RangeCount; ++r)
    {
        total += m_Candidates.m_Outputs[r].size();
        if (m_LastFound[r] >= 0)
            last = m_LastFound[r];
    }
    return total - size_t(last) >= size_t(m_Registry->m_BroadPhase.m_PairBatchCapacity);
}

void b2FindNewContactsTask::Merge()
{
    b2ContactRegistry& registry = *m_Registry;
    if (PassesBatch())
    {
        // More candidates than one batch: the serial pass hands them over batch by batch.
        for (int32_t r = 0; r < m_RangeCount; ++r)
        {
            m_Candidates.m_Outputs[r].clear();
            m_NewPairs.m_Outputs[r].clear();
        }
        // The kernels only read the move buffer, so the serial pass still finds every moved proxy
        // in it.
        registry.CollectNewContacts();
        return;
    }
    // as the serial pass, none after the first pair left out at the bound
    bool atBound = false;
    // Once MakeContact has refused a pair, atBound stays true and the short-circuit keeps it from
    // being called again.
    const auto create = [&](const b2NewPair& pair) { atBound = atBound || !registry.MakeContact(pair.m_ProxyA, pair.m_ProxyB); };
    if (b2GetTuningValues().m_JobOptions.useConsistencySorting)
    {
        struct PairLess
        {
            bool operator()(const b2NewPair& a, const b2NewPair& b) const
            {
                // Comparing both ids makes duplicates from different ranges neighbours after the
                // sort, which the check against the last pair depends on.
                if (a.m_ProxyA->m_ProxyId != b.m_ProxyA->m_ProxyId)
                    return a.m_ProxyA->m_ProxyId < b.m_ProxyA->m_ProxyId;
                return a.m_ProxyB->m_ProxyId < b.m_ProxyB->m_ProxyId;
            }
        };
        bool any = false;
        b2NewPair last{};
        b2MergeRangeOutputs(m_NewPairs, m_RangeCount, true, PairLess(), [&](const b2NewPair& pair) {
            // The merge helper cannot be stopped early, so after the bound the remaining pairs are
            // visited and ignored. The any flag keeps the first pair from being compared with the
            // empty initial value.
            if (atBound || (any && last.m_ProxyA == pair.m_ProxyA && last.m_ProxyB == pair.m_ProxyB))
                return;
            any = true;
            last = pair;
            create(pair);
        });
    }
    else
    {
        // A pair found by two ranges (both of its proxies moved) is taken the first time only: the
        // contact made then is already listed.
        for (int32_t r = 0; r < m_RangeCount && !atBound; ++r)
            for (size_t i = 0; i < m_NewPairs.m_Outputs[r].size() && !atBound; ++i)
            {
                const b2NewPair& pair = m_NewPairs.m_Outputs[r][i];
                // Range 0 has no earlier range and has already dropped its own duplicates, so it
                // can skip the lookup.
                if (r == 0 || !registry.HasContact(*pair.m_ProxyA, *pair.m_ProxyB))
                    create(pair);
            }
    }
    for (int32_t r = 0; r < m_RangeCount; ++r)
    {
        m_Candidates.m_Outputs[r].clear();
        m_NewPairs.m_Outputs[r].clear();
    }
    registry.m_BroadPhase.ClearMoveBuffer();
}

// Needs no test for an empty move buffer: the task then has no ranges and Merge has nothing to
// create. Execute waits for its job, so no separate fence completion is needed before Merge.
void b2FindNewContactsByJobs(b2PhysicsWorld& world)
{
    b2FindNewContactsTask task(&world);
    task.Execute();
    task.Merge();
}
