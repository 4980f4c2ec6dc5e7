/*
 * Solves one group of islands for a step by copying body state into pose and velocity arrays,
 * working on those through per-contact records, and writing the result back to the bodies near the
 * end of the chain. The constructor allocates the records and the stage objects, Run chains the
 * stages by passing each one's fence to the next, and Complete waits for the last. The stages hold
 * a pointer to the group and share its arrays without locks, so their order and their disjoint
 * ranges are what keep the accesses apart. Reports and sleep decisions may be read only after
 * Complete and before the group is destroyed.
 */
#include "External/Box2D/Box2D/Jobs/b2IslandDiscreteSolver.h"
#include <cfloat>
#include <cmath>
#include <new>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2Island.h"
#include "Runtime/Jobs/Internal/JobQueue.h"

b2BatchTask::b2BatchTask(b2IslandDiscreteSolver* group)
    : m_Batcher(&group->m_Batcher)
    , m_World(group->m_World)
    , m_Group(group)
{
}

// ShouldRun is asked while the chain is being scheduled, not when the job starts, so it may depend
// on counts and step settings but not on anything an earlier stage computes. A skipped stage hands
// on the dependency, which keeps the next stage waiting for the last one that does run.
JobFence b2BatchTask::Execute(const JobFence& dependency)
{
    if (!ShouldRun())
        return dependency;
    m_Fence.Clear();
    if (!JobQueueExists())
    {
        // Without a job queue the earlier stages have already run inside their own Execute calls,
        // so the dependency needs no wait, and the cleared fence tells the next stage the same.
        Run();
        return m_Fence;
    }
    m_Batcher->ScheduleJob(
        m_Fence, [](void* data) { static_cast<b2BatchTask*>(data)->Run(); }, this, dependency);
    return m_Fence;
}

b2BatchRangedTask::b2BatchRangedTask(b2IslandDiscreteSolver* group, int32_t itemsPerJob)
    : m_Batcher(&group->m_Batcher)
    , m_World(group->m_World)
    , m_ItemsPerJob(itemsPerJob)
    , m_Group(group)
{
}

// Splits the stage's items into ranges and runs one kernel call per range. The ranges live in the
// task itself, so the task must outlive its jobs and must not be executed again while they run.
JobFence b2BatchRangedTask::Execute(const JobFence& dependency)
{
    const int32_t count = ItemCount();
    if (count < 1)
        return dependency;
    m_Fence.Clear();
    m_RangeCount = SplitWorkIntoJobRanges(m_Ranges, count, m_ItemsPerJob);
    // The kernel captures nothing, so it can be passed as a plain function with the task as its
    // data; the same kernel serves the inline loop and the parallel job. The relaxed load suffices
    // because the ranges are filled before scheduling and the kernel only reads them.
    const auto kernel = [](void* data, unsigned range) {
        b2BatchRangedTask& task = *static_cast<b2BatchRangedTask*>(data);
        task.RunRange(int32_t(task.m_Ranges[range].firstItem), int32_t(task.m_Ranges[range].itemCount.load(std::memory_order_relaxed)));
    };
    if (!JobQueueExists())
    {
        for (int32_t r = 0; r < m_RangeCount; ++r)
            kernel(this, unsigned(r));
        return m_Fence;
    }
    m_Batcher->ScheduleParallelForJob(m_Fence, kernel, this, m_RangeCount, nullptr, dependency);
    return m_Fence;
}

namespace
{
// ---- Stage tasks, in chain order ----

class BodyStage : public b2BatchRangedTask
{
public:
    // The job size is read from the tuning values once, when the group is constructed; a later
    // change affects only groups built afterwards.
    explicit BodyStage(b2IslandDiscreteSolver* group)
        : b2BatchRangedTask(group, b2GetTuningValues().m_JobOptions.m_IslandSolverBodiesPerJob)
    {
    }
    int32_t ItemCount() const override { return m_Group->m_BodyCount; }
};

// Ranges of contacts may run at the same time, so a stage of this kind may write only to the
// records and reports of its own contacts, never to a body's shared velocity or pose.
class ContactStage : public b2BatchRangedTask
{
public:
    explicit ContactStage(b2IslandDiscreteSolver* group)
        : b2BatchRangedTask(group, b2GetTuningValues().m_JobOptions.m_IslandSolverContactsPerJob)
    {
    }
    int32_t ItemCount() const override { return m_Group->m_ContactCount; }
};
}

// Loads each body's pose and velocity into the group's arrays and applies forces and damping. The
// body's own velocity stays as it was until the write stage, so stages in between must use the
// arrays.
class b2SolveDiscreteIslandVelocitiesTask : public BodyStage
{
public:
    using BodyStage::BodyStage;
    void RunRange(int32_t first, int32_t count) override
    {
        b2IslandDiscreteSolver& group = *m_Group;
        const float h = group.m_Step.m_TimeStep;
        const b2Vector gravity = *group.m_Gravity;
        for (int32_t i = first; i < first + count; ++i)
        {
            b2RigidBody* body = group.m_Bodies[i];
            group.m_Poses[i] = b2SolverPose{body->m_Sweep.m_Centre, body->m_Sweep.m_Angle};
            b2Vector v = body->m_LinearVelocity;
            float w = body->m_AngularVelocity;
            // Static bodies get array entries so that contacts can index them, but no stage writes
            // to their sweep, velocity or sleep time. Kinematic bodies pass this test and skip the
            // next one: they move, but forces and damping leave their velocity alone.
            if (body->m_Type != b2RigidBody::kStatic)
            {
                // The start of the sweep has to be saved here, because the write stage later
                // overwrites the centre and angle with the end of the step.
                body->m_Sweep.m_StartCentre = body->m_Sweep.m_Centre;
                body->m_Sweep.m_StartAngle = body->m_Sweep.m_Angle;
            }
            if (body->m_Type == b2RigidBody::kDynamic)
            {
                // Dividing by 1 + h * damping keeps the factor between 0 and 1 for any damping
                // from zero up. With h = 1/60 and damping 120 it is 1/3, where 1 - h * damping
                // would give -1 and reverse the motion.
                v = (v + h * (body->m_GravityScale * gravity + body->m_InverseMass * body->m_Force)) * (1.0f / (1.0f + h * body->m_LinearDamping));
                w = (w + h * body->m_InverseInertia * body->m_Torque) * (1.0f / (1.0f + h * body->m_AngularDamping));
            }
            group.m_Velocities[i] = b2SolverVelocity{body->m_AxisFactors * v, w};
        }
    }
};

// Depends on the island indices that Run has copied into the contacts. The second argument of the
// solver's range calls is an exclusive end, not a count: first 64 with count 32 covers contacts 64
// to 95.
class b2InitializeContactSolverTask : public ContactStage
{
public:
    using ContactStage::ContactStage;
    void RunRange(int32_t first, int32_t count) override { m_Group->Solver().SetUpRecords(first, first + count); }
};

// Kept apart from the set-up stage by a fence, so every record of the group is filled before any
// range starts here.
class b2InitializeVelocityConstraintsTask : public ContactStage
{
public:
    using ContactStage::ContactStage;
    void RunRange(int32_t first, int32_t count) override { m_Group->Solver().InitializeVelocityConstraints(first, first + count); }
};

// One job rather than ranges, since contacts that share a body add their impulses to the same
// velocity entry.
class b2WarmStartContactSolverTask : public b2BatchTask
{
public:
    using b2BatchTask::b2BatchTask;
    bool ShouldRun() const override { return m_Group->m_Step.m_WarmStarting && m_Group->m_ContactCount > 0; }
    void Run() override { m_Group->Solver().WarmStart(); }
};

class b2InitializeVelocityJointConstraintsTask : public b2BatchTask
{
public:
    using b2BatchTask::b2BatchTask;
    // Always true, so this stage is listed among the scheduled ones even though its job does no
    // work.
    bool ShouldRun() const override { return true; }
    // No joint kind is built: the group's joints have nothing to prepare.
    void Run() override {}
};

// Sequential by nature: each contact corrects the velocities left by the one before it, so the
// order of contacts affects the result. The passes go over the whole group at once, with a fixed
// number of iterations and no early exit, unlike the position stage.
class b2SolveVelocityConstraintsTask : public b2BatchTask
{
public:
    using b2BatchTask::b2BatchTask;
    bool ShouldRun() const override { return true; }
    void Run() override
    {
        b2ContactConstraintSolver solver = m_Group->Solver();
        for (int32_t i = 0; i < m_Group->m_Step.m_VelocityIterations; ++i)
            solver.SolveVelocityConstraints();
    }
};

// Must follow the last velocity iteration, as the impulses in the records change until then.
class b2StoreConstraintImpulsesTask : public ContactStage
{
public:
    using ContactStage::ContactStage;
    void RunRange(int32_t first, int32_t count) override { m_Group->Solver().StoreConstraintImpulses(first, first + count); }
};

// Moves the poses in the array with the solved velocities; from the bodies it reads only the axis
// factors. The position stage then corrects these moved poses before anything reaches a body.
class b2SolveDiscreteIslandIntegratePosesTask : public b2BatchTask
{
public:
    using b2BatchTask::b2BatchTask;
    bool ShouldRun() const override { return m_Group->m_BodyCount > 0; }
    void Run() override
    {
        b2IslandDiscreteSolver& group = *m_Group;
        for (int32_t i = 0; i < group.m_BodyCount; ++i)
            b2SerialIsland::IntegratePosition(group.m_Poses[i], group.m_Velocities[i], group.m_Step.m_TimeStep, &group.m_Bodies[i]->m_AxisFactors);
    }
};

class b2SolvePositionConstraintsTask : public b2BatchTask
{
public:
    using b2BatchTask::b2BatchTask;
    bool ShouldRun() const override { return true; }
    void Run() override
    {
        // Each island iterates until its own contacts are solved, as the serial solve does; the
        // group is solved when all of its islands are. No joint kind is built, so joints never
        // hold an island back.
        b2IslandDiscreteSolver& group = *m_Group;
        b2ContactConstraintSolver solver = group.Solver();
        bool all = true;
        for (int32_t k = 0; k < group.m_IslandCount; ++k)
        {
            b2IslandSpan& island = group.m_Islands[k];
            island.m_PositionSolved = false;
            // The loop stops at the first pass that reports success: with 3 iterations allowed, an
            // island solved on its second pass gets no third. With 0 iterations the flag stays
            // false, and the island cannot fall asleep in this step.
            for (int32_t i = 0; i < group.m_Step.m_PositionIterations; ++i)
                if (solver.SolvePositionConstraints(island.m_FirstContact, island.m_FirstContact + island.m_ContactCount))
                {
                    island.m_PositionSolved = true;
                    break;
                }
            all = all && island.m_PositionSolved;
        }
        group.m_PositionSolved = all;
    }
};

// Publishes the arrays to the bodies. It has to come after the position stage and before the sleep
// stage, which reads the velocities from the bodies and may zero them.
class b2SolveDiscreteIslandWritePosesTask : public BodyStage
{
public:
    using BodyStage::BodyStage;
    void RunRange(int32_t first, int32_t count) override
    {
        b2IslandDiscreteSolver& group = *m_Group;
        for (int32_t i = first; i < first + count; ++i)
        {
            b2RigidBody* body = group.m_Bodies[i];
            if (body->m_Type == b2RigidBody::kStatic)
                continue;
            body->m_Sweep.m_Centre = group.m_Poses[i].m_Centre;
            body->m_Sweep.m_Angle = group.m_Poses[i].m_Angle;
            body->m_LinearVelocity = group.m_Velocities[i].m_Linear;
            body->m_AngularVelocity = group.m_Velocities[i].m_Angular;
            // Derives the body's pose from the sweep, so the centre and angle must be set first.
            body->PoseFromSweep();
        }
    }
};

// Report i belongs to contact i whichever job fills it, so the order of reports does not depend on
// scheduling.
class b2ReportPostSolveTask : public ContactStage
{
public:
    using ContactStage::ContactStage;
    void RunRange(int32_t first, int32_t count) override
    {
        b2IslandDiscreteSolver& group = *m_Group;
        for (int32_t i = first; i < first + count; ++i)
        {
            const b2ContactVelocityRecord& record = group.m_VelocityRecords[i];
            b2ImpulseReport& report = group.m_Reports[i];
            report.m_Contact = group.m_Contacts[i];
            // The reports lie in raw scratch memory; resetting the impulses first gives the
            // entries beyond the point count defined values.
            report.m_Impulses = b2ContactImpulses{};
            report.m_Impulses.m_Count = record.m_PointCount;
            for (int32_t j = 0; j < record.m_PointCount; ++j)
            {
                report.m_Impulses.m_NormalImpulses[j] = record.m_Points[j].m_NormalImpulse;
                report.m_Impulses.m_TangentImpulses[j] = record.m_Points[j].m_TangentImpulse;
            }
        }
    }
};

class b2SolveDiscreteIslandBodySleepTask : public b2BatchRangedTask
{
public:
    // The items are the group's islands: each decides for its own bodies, as in the serial solve.
    explicit b2SolveDiscreteIslandBodySleepTask(b2IslandDiscreteSolver* group)
        : b2BatchRangedTask(group, 1)
    {
    }
    // One item per island and one island per job. A group without bodies has nothing to decide, so
    // the stage is skipped and the islands' m_Sleeps is left unwritten.
    int32_t ItemCount() const override { return m_Group->m_BodyCount > 0 ? m_Group->m_IslandCount : 0; }
    void RunRange(int32_t first, int32_t count) override
    {
        b2IslandDiscreteSolver& group = *m_Group;
        const b2TuningValues& tuning = b2GetTuningValues();
        const float h = group.m_Step.m_TimeStep;
        // Squared so that the speeds can be compared without a square root: a tolerance of 0.01
        // becomes 0.0001, and a speed of 0.02, squared to 0.0004, counts as moving.
        const float linearTolerance = tuning.m_LinearSleepTolerance * tuning.m_LinearSleepTolerance;
        const float angularTolerance = tuning.m_AngularSleepTolerance * tuning.m_AngularSleepTolerance;
        for (int32_t k = first; k < first + count; ++k)
        {
            b2IslandSpan& island = group.m_Islands[k];
            float minSleepTime = FLT_MAX;
            for (int32_t i = island.m_FirstBody; i < island.m_FirstBody + island.m_BodyCount; ++i)
            {
                b2RigidBody* body = group.m_Bodies[i];
                if (body->m_Type == b2RigidBody::kStatic)
                    continue;
                if (!body->HasFlag(b2RigidBody::kAutoSleepFlag) || body->m_AngularVelocity * body->m_AngularVelocity > angularTolerance ||
                    body->m_LinearVelocity.LengthSquared() > linearTolerance)
                {
                    // One moving body, or one that may not sleep, brings the minimum to zero and
                    // so keeps the whole island awake for any positive time to sleep.
                    body->m_SleepTime = 0.0f;
                    minSleepTime = 0.0f;
                }
                else
                {
                    body->m_SleepTime += h;
                    minSleepTime = std::fmin(minSleepTime, body->m_SleepTime);
                }
            }
            // The body that has rested for the shortest time decides: with 0.5 s to sleep, rest
            // times of 0.6 and 0.2 keep the island awake. An island with only static bodies keeps
            // FLT_MAX, so the position result alone decides.
            island.m_Sleeps = minSleepTime >= tuning.m_TimeToSleep && island.m_PositionSolved;
            if (!island.m_Sleeps)
                continue;
            // The awake flags are cleared by the calling thread once every group has finished:
            // its island search reads them meanwhile.
            for (int32_t i = island.m_FirstBody; i < island.m_FirstBody + island.m_BodyCount; ++i)
            {
                b2RigidBody* body = group.m_Bodies[i];
                if (body->m_Type == b2RigidBody::kStatic)
                    continue;
                body->m_SleepTime = 0.0f;
                body->m_LinearVelocity = b2Vector(0.0f, 0.0f);
                body->m_AngularVelocity = 0.0f;
                body->m_Force = b2Vector(0.0f, 0.0f);
                body->m_Torque = 0.0f;
            }
        }
    }
};

namespace
{
template<typename Task>
Task* NewStage(b2IslandDiscreteSolver* group)
{
    // The memory comes from the engine's allocator and the object is built in place, so it must be
    // ended by DeleteStage, which uses the same label, and not by delete.
    return new (b2EngineAlloc(sizeof(Task), kMemTempJobAlloc)) Task(group);
}

// Called with base class pointers; the virtual destructor reaches the actual stage. Null is
// expected, as each stage index is filled in just one of the two arrays.
template<typename Task>
void DeleteStage(Task* task)
{
    if (task == nullptr)
        return;
    task->~Task();
    b2EngineFree(task, kMemTempJobAlloc);
}

// Preparation tasks: the group's contacts get their bodies' group indices, then the bodies' indices
// are freed for the next island.
class PrepareTask : public b2RangedTask
{
public:
    PrepareTask(b2PhysicsWorld* world, int32_t count)
        : b2RangedTask(world, b2GetTuningValues().m_JobOptions.m_ClearFlagsPerJob)
        , m_Count(count)
    {
    }
    int32_t ItemCount() const override { return m_Count; }
    int32_t m_Count;
};
}

class b2PrepareDiscreteIslandContactIndexTask : public PrepareTask
{
public:
    b2PrepareDiscreteIslandContactIndexTask(b2PhysicsWorld* world, b2Contact** contacts, int32_t count)
        : PrepareTask(world, count)
        , m_Contacts(contacts)
    {
    }
    void Execute() override
    {
        ScheduleRanges(
            [](void* data, unsigned range) {
                auto& task = *static_cast<b2PrepareDiscreteIslandContactIndexTask*>(data);
                const int32_t first = task.FirstItem(range);
                for (int32_t i = first; i < first + task.RangeItemCount(range); ++i)
                {
                    b2Contact* contact = task.m_Contacts[i];
                    // Copied because a body has only one index, which is reset once the contacts
                    // have theirs; from then on the contact carries its bodies' positions in the
                    // group's arrays.
                    contact->m_IslandIndexA = contact->BodyA()->m_IslandIndex;
                    contact->m_IslandIndexB = contact->BodyB()->m_IslandIndex;
                }
            },
            false);
    }
    b2Contact** m_Contacts;
};

class b2PrepareDiscreteIslandJointIndexTask : public PrepareTask
{
public:
    b2PrepareDiscreteIslandJointIndexTask(b2PhysicsWorld* world, b2JointRecord** joints, int32_t count)
        : PrepareTask(world, count)
        , m_Joints(joints)
    {
    }
    // No joint kind is built: the records keep no solver indices.
    void Execute() override {}
    b2JointRecord** m_Joints;
};

class b2PrepareDiscreteIslandBodyIndexTask : public PrepareTask
{
public:
    b2PrepareDiscreteIslandBodyIndexTask(b2PhysicsWorld* world, b2RigidBody** bodies, int32_t count)
        : PrepareTask(world, count)
        , m_Bodies(bodies)
    {
    }
    void Execute() override
    {
        ScheduleRanges(
            [](void* data, unsigned range) {
                auto& task = *static_cast<b2PrepareDiscreteIslandBodyIndexTask*>(data);
                const int32_t first = task.FirstItem(range);
                for (int32_t i = first; i < first + task.RangeItemCount(range); ++i)
                    task.m_Bodies[i]->m_IslandIndex = -1;
            },
            true);
    }
    b2RigidBody** m_Bodies;
};

b2IslandDiscreteSolver::b2IslandDiscreteSolver(int32_t bodyCount, int32_t contactCount, int32_t jointCount, b2RigidBody** bodies,
                                               b2Contact** contacts, b2JointRecord** joints, b2SolverPose* poses, b2SolverVelocity* velocities,
                                               b2IslandSpan* islands, int32_t islandCount, const b2StepParams& step, b2PhysicsWorld* world)
    : m_Gravity(&world->m_Gravity)
    , m_PositionSolved(false)
    , m_Bodies(bodies)
    , m_Contacts(contacts)
    , m_Joints(joints)
    , m_Step(step)
    , m_Poses(poses)
    , m_Velocities(velocities)
    , m_BodyCount(bodyCount)
    , m_JointCount(jointCount)
    , m_ContactCount(contactCount)
    , m_Islands(islands)
    , m_IslandCount(islandCount)
    , m_Scratch(kMemTempJobAlloc)
    , m_World(world)
    , m_Batcher(0, JobBatcher::kNoBatchLimit)
    , m_ScheduledCount(0)
{
    // Raw memory with one entry per contact, not constructed here: the stages fill it before
    // reading it.
    m_PositionRecords = static_cast<b2ContactPositionRecord*>(m_Scratch.Push(int32_t(sizeof(b2ContactPositionRecord)) * contactCount));
    m_VelocityRecords = static_cast<b2ContactVelocityRecord*>(m_Scratch.Push(int32_t(sizeof(b2ContactVelocityRecord)) * contactCount));
    m_Reports = static_cast<b2ImpulseReport*>(m_Scratch.Push(int32_t(sizeof(b2ImpulseReport)) * contactCount));
    for (int32_t i = 0; i < kStageCount; ++i)
    {
        m_RangedStages[i] = nullptr;
        m_SingleStages[i] = nullptr;
    }
    // The position in the arrays is the place in the chain, and each index is set in exactly one
    // array, which is how Run picks the kind. The stages are created in the constructor's body
    // because they copy m_World and read the counts through the group.
    m_RangedStages[0] = NewStage<b2SolveDiscreteIslandVelocitiesTask>(this);
    m_RangedStages[1] = NewStage<b2InitializeContactSolverTask>(this);
    m_RangedStages[2] = NewStage<b2InitializeVelocityConstraintsTask>(this);
    m_SingleStages[3] = NewStage<b2WarmStartContactSolverTask>(this);
    m_SingleStages[4] = NewStage<b2InitializeVelocityJointConstraintsTask>(this);
    m_SingleStages[5] = NewStage<b2SolveVelocityConstraintsTask>(this);
    m_RangedStages[6] = NewStage<b2StoreConstraintImpulsesTask>(this);
    m_SingleStages[7] = NewStage<b2SolveDiscreteIslandIntegratePosesTask>(this);
    m_SingleStages[8] = NewStage<b2SolvePositionConstraintsTask>(this);
    m_RangedStages[9] = NewStage<b2SolveDiscreteIslandWritePosesTask>(this);
    m_RangedStages[10] = NewStage<b2ReportPostSolveTask>(this);
    m_RangedStages[11] = NewStage<b2SolveDiscreteIslandBodySleepTask>(this);
}

b2IslandDiscreteSolver::~b2IslandDiscreteSolver()
{
    // Running jobs still use the stages and records, so the wait must come before anything is
    // freed.
    Complete();
    for (int32_t i = 0; i < kStageCount; ++i)
    {
        DeleteStage(m_RangedStages[i]);
        DeleteStage(m_SingleStages[i]);
    }
    // Released in the reverse of the order in which they were pushed, as a stack requires.
    m_Scratch.Release(m_Reports);
    m_Scratch.Release(m_VelocityRecords);
    m_Scratch.Release(m_PositionRecords);
}

// Builds a new solver object on each call, so parallel ranges do not share one. Whatever must last
// from one stage to the next has to be in the records or the pose and velocity arrays, not in the
// solver.
b2ContactConstraintSolver b2IslandDiscreteSolver::Solver()
{
    return b2ContactConstraintSolver(
        b2SolverSetup{m_World, m_Step, m_Contacts, m_ContactCount, m_Poses, m_Velocities, nullptr}, m_PositionRecords, m_VelocityRecords);
}

void b2IslandDiscreteSolver::Run()
{
    b2PrepareDiscreteIslandContactIndexTask contactIndices(m_World, m_Contacts, m_ContactCount);
    b2PrepareDiscreteIslandJointIndexTask jointIndices(m_World, m_Joints, m_JointCount);
    contactIndices.Execute();
    jointIndices.Execute();
    // Both waits must end before the body indices are reset; otherwise a contact could copy -1
    // instead of its body's index.
    contactIndices.CompleteFence();
    jointIndices.CompleteFence();
    b2PrepareDiscreteIslandBodyIndexTask bodyIndices(m_World, m_Bodies, m_BodyCount);
    bodyIndices.Execute();

    JobFence fence;
    m_ScheduledCount = 0;
    for (int32_t i = 0; i < kStageCount; ++i)
    {
        // The sleep stage runs only where the world lets bodies sleep.
        if (i == kStageCount - 1 && !m_World->m_AllowSleep)
            break;
        bool scheduled;
        if (m_RangedStages[i] != nullptr)
        {
            // Asked separately because the fence returned by Execute does not tell whether the
            // stage was skipped. ItemCount must therefore give the same answer both times.
            scheduled = m_RangedStages[i]->ItemCount() >= 1;
            fence = m_RangedStages[i]->Execute(fence);
        }
        else
        {
            scheduled = m_SingleStages[i]->ShouldRun();
            fence = m_SingleStages[i]->Execute(fence);
        }
        // Stored counting from 1. A group with bodies and islands but no contacts, in a world that
        // allows sleep, records 1, 5, 6, 8, 9, 10 and 12.
        if (scheduled)
            m_Scheduled[m_ScheduledCount++] = i + 1;
    }
    m_FinalFence = fence;
    if (JobQueueExists())
        m_Batcher.ScheduleBatchedJobs();
}

void b2IslandDiscreteSolver::Complete()
{
    if (!m_FinalFence.IsEmpty())
        CompleteJobFence(m_FinalFence);
    // Clearing the fence makes a second call harmless, which matters because the destructor calls
    // Complete again. After an inline run the fence is already empty and there is no wait.
    m_FinalFence.Clear();
}
