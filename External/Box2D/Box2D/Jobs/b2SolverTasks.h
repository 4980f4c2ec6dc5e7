#pragma once
// The job form of the 2D step's phases. A ranged task lives on the calling thread's stack for one
// phase: it splits its items into at most 16 contiguous ranges, runs one kernel per range as a
// parallel-for job, and the calling thread merges what the ranges produced, range by range (or,
// with consistency sorting, in key order), so that the outcome does not depend on the split.
// Without a job queue every range runs on the calling thread. A batch task is one stage of an
// island group's chain, scheduled on the group's own batcher after the stage before it.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include "External/Box2D/Box2D/Collision/b2BroadPhase.h"
#include "External/Box2D/Box2D/Common/b2Math.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/dynamic_array.h"

class b2PhysicsWorld;
class b2RigidBody;
class b2Contact;
class b2ContactRegistry;
class b2IslandDiscreteSolver;
struct b2ShapeProxy;
struct b2StepParams;

inline constexpr int32_t b2_maxTaskRanges = 16;

// The job options the step reads at each phase.
bool b2UseMultithreading();

class b2Task
{
public:
    virtual ~b2Task() = default;
    virtual void Execute() = 0;
    virtual int32_t ItemCount() const = 0;
};

class b2RangedTask : public b2Task
{
public:
    b2RangedTask(b2PhysicsWorld* world, int32_t itemsPerJob)
        : m_World(world)
        , m_ItemsPerJob(itemsPerJob)
    {
        s_BuiltCount.fetch_add(1, std::memory_order_relaxed);
    }

    // Ranged tasks built since the process started: how a caller sees whether the job path ran.
    static inline std::atomic<int64_t> s_BuiltCount{0};

    // Splits the items into ranges and runs kernel(this, range) over them; with wait the calling
    // thread completes the job before it returns.
    void ScheduleRanges(JobForEachFunc kernel, bool wait);
    // Waits for the outstanding job, if any, and empties the fence.
    void CompleteFence();
    int32_t FirstItem(unsigned range) const { return int32_t(m_Ranges[range].firstItem); }
    int32_t RangeItemCount(unsigned range) const { return int32_t(m_Ranges[range].itemCount.load(std::memory_order_relaxed)); }

    JobFence m_Fence;
    b2PhysicsWorld* m_World;
    int32_t m_ItemsPerJob;
    int32_t m_RangeCount = 0;
    JobRange m_Ranges[b2_maxTaskRanges];

    ~b2RangedTask() override { CompleteFence(); }
};

// One output per range, empty and under the general array label until its kernel's first append.
template<typename Record>
struct b2RangeOutputs
{
    dynamic_array<Record> m_Outputs[b2_maxTaskRanges];

    b2RangeOutputs()
    {
        for (dynamic_array<Record>& output : m_Outputs)
            output.set_memory_label(kMemDynamicArray);
    }
    // The range's output, emptied, under the temporary job label and reserved for the capacity.
    dynamic_array<Record>& Begin(unsigned range, int32_t capacity)
    {
        m_Begun[range] = true;
        dynamic_array<Record>& output = m_Outputs[range];
        output.clear();
        if (output.get_memory_label().identifier != kMemTempJobAlloc.identifier)
            output.set_memory_label(kMemTempJobAlloc);
        if (output.capacity() < size_t(capacity))
            output.reserve(size_t(capacity));
        return output;
    }
    // Appends, beginning the output at its first record: a range that has nothing to say
    // allocates nothing.
    void Append(unsigned range, int32_t capacity, const Record& record)
    {
        if (!m_Begun[range])
            Begin(range, capacity);
        m_Outputs[range].push_back(record);
    }

    bool m_Begun[b2_maxTaskRanges] = {};
};

// Sorts the records as one job (the calling thread completes it at once).
void b2SortAsJob(void* first, size_t count, void (*sort)(void*, size_t));

// The merge of range outputs: range by range in append order, or, with consistency sorting, all
// records gathered into the first output and visited in ascending key order.
template<typename Record, typename Less, typename Visit>
void b2MergeRangeOutputs(b2RangeOutputs<Record>& outputs, int32_t rangeCount, bool consistencySorting, Less less, Visit&& visit)
{
    if (!consistencySorting)
    {
        for (int32_t r = 0; r < rangeCount; ++r)
            for (const Record& record : outputs.m_Outputs[r])
                visit(record);
        return;
    }
    size_t total = 0;
    for (int32_t r = 0; r < rangeCount; ++r)
        total += outputs.m_Outputs[r].size();
    if (total == 0)
        return;
    dynamic_array<Record>& all = outputs.m_Outputs[0];
    all.reserve(total);
    for (int32_t r = 1; r < rangeCount; ++r)
        all.insert(all.end(), outputs.m_Outputs[r].begin(), outputs.m_Outputs[r].end());
    struct Sorter
    {
        static void Sort(void* first, size_t count)
        {
            Record* records = static_cast<Record*>(first);
            std::sort(records, records + count, Less());
        }
    };
    b2SortAsJob(all.data(), all.size(), &Sorter::Sort);
    for (const Record& record : all)
        visit(record);
}

// A proxy whose bounds left its fat box, and its body's displacement over the step.
struct b2ProxyMove
{
    b2ShapeProxy* m_Proxy;
    b2Vector m_Displacement;
};

struct b2NewPair
{
    b2ShapeProxy* m_ProxyA;
    b2ShapeProxy* m_ProxyB;
};

// ---- Force and mark clearing ----

class b2ClearBodyForcesTask : public b2RangedTask
{
public:
    b2ClearBodyForcesTask(b2PhysicsWorld* world, dynamic_array<b2RigidBody*>& bodies);
    void Execute() override;
    int32_t ItemCount() const override { return int32_t(m_Bodies->size()); }
    dynamic_array<b2RigidBody*>* m_Bodies;
};

class b2ClearFlagsTask : public b2RangedTask
{
public:
    using b2RangedTask::b2RangedTask;
};

class b2ClearBodyIslandFlagsTask : public b2ClearFlagsTask
{
public:
    b2ClearBodyIslandFlagsTask(b2PhysicsWorld* world, dynamic_array<b2RigidBody*>& bodies);
    void Execute() override;
    int32_t ItemCount() const override { return int32_t(m_Bodies->size()); }
    dynamic_array<b2RigidBody*>* m_Bodies;
};

class b2ClearContactIslandFlagsTask : public b2ClearFlagsTask
{
public:
    b2ClearContactIslandFlagsTask(b2PhysicsWorld* world, dynamic_array<b2Contact*>& contacts);
    void Execute() override;
    int32_t ItemCount() const override { return int32_t(m_Contacts->size()); }
    dynamic_array<b2Contact*>* m_Contacts;
};

class b2ClearContinuousFlagsTask : public b2RangedTask
{
public:
    using b2RangedTask::b2RangedTask;
};

class b2ClearContinuousBodyIslandFlagsTask : public b2ClearContinuousFlagsTask
{
public:
    b2ClearContinuousBodyIslandFlagsTask(b2PhysicsWorld* world, dynamic_array<b2RigidBody*>& bodies);
    void Execute() override;
    int32_t ItemCount() const override { return int32_t(m_Bodies->size()); }
    dynamic_array<b2RigidBody*>* m_Bodies;
};

class b2ClearContinuousContactIslandFlagsTask : public b2ClearContinuousFlagsTask
{
public:
    b2ClearContinuousContactIslandFlagsTask(b2PhysicsWorld* world, dynamic_array<b2Contact*>& contacts);
    void Execute() override;
    int32_t ItemCount() const override { return int32_t(m_Contacts->size()); }
    dynamic_array<b2Contact*>* m_Contacts;
};

// ---- Contact collision and trigger contacts ----

class b2ContactsCollideTask : public b2RangedTask
{
public:
    // Deferred events, set by the kernel and cleared by the merge: the contact's destruction, and
    // above it the events of its update (b2Contact::UpdateEvents, shifted by kUpdateEventShift).
    static constexpr uint32_t kUpdateEventShift = 17;
    enum DeferredFlags : uint32_t
    {
        kDestroyFlag = 65536,
        kUpdateEventFlags = (b2Contact::kWakeEvent | b2Contact::kStartedEvent | b2Contact::kBeforeSolveEvent | b2Contact::kEndedEvent)
                            << kUpdateEventShift,
        kAllDeferredFlags = kDestroyFlag | kUpdateEventFlags
    };

    b2ContactsCollideTask(b2PhysicsWorld* world, dynamic_array<b2Contact*>& contacts);
    void Execute() override;
    int32_t ItemCount() const override { return m_Count; }
    // Applies the deferred events on the calling thread, in the order of the serial pass.
    void Merge();
    // Clears the contact's deferred flags and does what they asked for.
    void ApplyEvents(b2Contact* contact);

    b2ContactRegistry* m_Registry;
    dynamic_array<b2Contact*>* m_Array;
    b2Contact** m_Contacts;
    int32_t m_Count;
    b2RangeOutputs<b2Contact*> m_Outputs;
};

class b2UpdateTriggerContactsTask : public b2RangedTask
{
public:
    b2UpdateTriggerContactsTask(b2PhysicsWorld* world, dynamic_array<b2Contact*>& contacts);
    void Execute() override;
    int32_t ItemCount() const override { return m_Count; }
    void Merge();

    b2ContactRegistry* m_Registry;
    b2Contact** m_Contacts;
    int32_t m_Count;
    b2RangeOutputs<b2Contact*> m_Outputs;
};

// ---- Proxy synchronisation and new contacts ----

class b2SynchronizeFixturesTask : public b2RangedTask
{
public:
    explicit b2SynchronizeFixturesTask(b2PhysicsWorld* world);
    void Execute() override;
    int32_t ItemCount() const override { return m_Count; }

    b2RigidBody** m_Bodies;
    int32_t m_Count;
    b2RangeOutputs<b2ProxyMove> m_Outputs;
    b2ContactRegistry* m_Registry;
};

class b2FindNewContactsTask : public b2RangedTask
{
public:
    explicit b2FindNewContactsTask(b2PhysicsWorld* world);
    void Execute() override;
    int32_t ItemCount() const override;
    // Makes the contacts of the ranges' pairs, or runs the serial pass when it would have handed
    // its pairs over in more than one batch.
    void Merge();
    bool PassesBatch() const;

    b2ContactRegistry* m_Registry;
    b2RangeOutputs<b2ProxyPair> m_Candidates;
    b2RangeOutputs<b2NewPair> m_NewPairs;
    // The candidates of all ranges so far, and whether they passed the serial pass's batch.
    std::atomic<size_t> m_CandidateCount{0};
    std::atomic<bool> m_Overflowed{false};
    // Per range: the candidates of its last proxy, −1 without one.
    int64_t m_LastFound[b2_maxTaskRanges] = {};
};

// ---- Continuous collision ----

class b2FindMinimumContactTask : public b2RangedTask
{
public:
    struct Result
    {
        b2Contact* m_Contact;
        float m_Fraction;
    };

    explicit b2FindMinimumContactTask(b2PhysicsWorld* world);
    void Execute() override;
    int32_t ItemCount() const override { return m_Count; }

    b2Contact** m_Contacts;
    int32_t m_Count;
    Result m_RangeResults[b2_maxTaskRanges];
    Result m_Result;
};

class b2SerialIsland;

class b2SolveContinuousIslandIntegrationPositionsTask : public b2RangedTask
{
public:
    b2SolveContinuousIslandIntegrationPositionsTask(b2PhysicsWorld* world, b2SerialIsland& island, float timeStep);
    void Execute() override;
    int32_t ItemCount() const override;

    b2SerialIsland* m_Island;
    float m_TimeStep;
};

class b2SynchronizeContinuousFixturesTask : public b2RangedTask
{
public:
    b2SynchronizeContinuousFixturesTask(b2PhysicsWorld* world, b2SerialIsland& island);
    void Execute() override;
    int32_t ItemCount() const override { return m_Count; }

    b2RigidBody** m_Bodies;
    int32_t m_Count;
    b2RangeOutputs<b2ProxyMove> m_Outputs;
    b2ContactRegistry* m_Registry;
};

// ---- Phases of the step ----

// Both contact arrays collided as jobs, then merged (first array first).
void b2CollideContactsByJobs(b2PhysicsWorld& world);
// Sensor contacts of moving bodies updated again after the solve.
void b2UpdateTriggerContactsByJobs(b2PhysicsWorld& world);
// Forces and torques of every body set to 0.
void b2ClearForcesByJobs(b2PhysicsWorld& world);
// Proxies of the bodies solved this step follow them into the broad phase.
void b2SynchronizeFixturesByJobs(b2PhysicsWorld& world);
// Pairs of the moved proxies become contacts; the move buffer is emptied.
void b2FindNewContactsByJobs(b2PhysicsWorld& world);
// The discrete solve by island groups.
void b2SolveDiscreteIslandTask(b2PhysicsWorld& world, const b2StepParams& step);
// The continuous solve with its search, clearing and proxy updates as jobs.
void b2SolveContinuousByJobs(b2PhysicsWorld& world, const b2StepParams& step);
