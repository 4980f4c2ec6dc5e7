#pragma once
// One island group of the job path's discrete solve: its solver indices prepared with ranged
// tasks, then twelve stages chained by fences on the group's own batcher and submitted at once.
// The stages do the serial island solve's arithmetic, split into ranges of bodies or contacts
// where the work is independent and single jobs where it is sequential. Each island of the group
// runs its own position iterations and its own sleep decision, so that a group gives the same
// poses as solving its islands one by one.
#include <cstdint>
#include "External/Box2D/Box2D/Dynamics/b2ContactSolver.h"
#include "External/Box2D/Box2D/Jobs/b2SolverTasks.h"

// One island inside a group: its slices of the group's bodies and contacts, and what its stages
// decided.
struct b2IslandSpan
{
    int32_t m_FirstBody;
    int32_t m_BodyCount;
    int32_t m_FirstContact;
    int32_t m_ContactCount;
    bool m_PositionSolved;
    bool m_Sleeps;
};

struct b2ImpulseReport
{
    b2Contact* m_Contact;
    b2ContactImpulses m_Impulses;
};

// Told about every group on the calling thread once its stages have finished, before it is
// destroyed; null normally. How the solve's grouping can be inspected.
class b2IslandDiscreteSolver;

class b2IslandGroupObserver
{
public:
    virtual ~b2IslandGroupObserver() = default;
    virtual void GroupSolved(const b2IslandDiscreteSolver& group) = 0;
};

class b2BatchTask
{
public:
    b2BatchTask(b2IslandDiscreteSolver* group);
    virtual ~b2BatchTask() = default;
    // Schedules the stage after the dependency and returns its fence, or returns the dependency
    // when the stage has nothing to do.
    virtual JobFence Execute(const JobFence& dependency);
    // Whether the stage runs, and its work.
    virtual bool ShouldRun() const = 0;
    virtual void Run() = 0;

    JobBatcher* m_Batcher;
    JobFence m_Fence;
    b2PhysicsWorld* m_World;
    b2IslandDiscreteSolver* m_Group;
};

class b2BatchRangedTask
{
public:
    b2BatchRangedTask(b2IslandDiscreteSolver* group, int32_t itemsPerJob);
    virtual ~b2BatchRangedTask() = default;
    virtual JobFence Execute(const JobFence& dependency);
    virtual int32_t ItemCount() const = 0;
    virtual void RunRange(int32_t first, int32_t count) = 0;

    JobBatcher* m_Batcher;
    JobFence m_Fence;
    b2PhysicsWorld* m_World;
    int32_t m_ItemsPerJob;
    int32_t m_RangeCount = 0;
    JobRange m_Ranges[b2_maxTaskRanges];
    b2IslandDiscreteSolver* m_Group;
};

class b2IslandDiscreteSolver
{
public:
    static constexpr int32_t kStageCount = 12;
    static inline b2IslandGroupObserver* s_Observer = nullptr;

    b2IslandDiscreteSolver(int32_t bodyCount, int32_t contactCount, int32_t jointCount, b2RigidBody** bodies, b2Contact** contacts,
                           b2JointRecord** joints, b2SolverPose* poses, b2SolverVelocity* velocities, b2IslandSpan* islands, int32_t islandCount,
                           const b2StepParams& step, b2PhysicsWorld* world);
    ~b2IslandDiscreteSolver();
    b2IslandDiscreteSolver(const b2IslandDiscreteSolver&) = delete;
    b2IslandDiscreteSolver& operator=(const b2IslandDiscreteSolver&) = delete;

    // Prepares the indices (waiting for that), schedules the stage chain and submits it.
    void Run();
    // Waits for the last stage.
    void Complete();
    // A solver over the group's records (filled by the set-up stage).
    b2ContactConstraintSolver Solver();
    // The stages scheduled by the last Run, in chain order (1 to 12).
    const int32_t* ScheduledStages(int32_t& count) const
    {
        count = m_ScheduledCount;
        return m_Scheduled;
    }

    const b2Vector* m_Gravity;
    bool m_PositionSolved;
    b2RigidBody** m_Bodies;
    b2Contact** m_Contacts;
    b2JointRecord** m_Joints;
    b2StepParams m_Step;
    b2SolverPose* m_Poses;
    b2SolverVelocity* m_Velocities;
    b2ContactPositionRecord* m_PositionRecords;
    b2ContactVelocityRecord* m_VelocityRecords;
    b2ImpulseReport* m_Reports;
    int32_t m_BodyCount;
    int32_t m_JointCount;
    int32_t m_ContactCount;
    b2IslandSpan* m_Islands;
    int32_t m_IslandCount;
    b2ScratchStack m_Scratch;
    b2PhysicsWorld* m_World;
    JobBatcher m_Batcher;
    JobFence m_FinalFence;
    b2BatchRangedTask* m_RangedStages[kStageCount];
    b2BatchTask* m_SingleStages[kStageCount];
    int32_t m_Scheduled[kStageCount];
    int32_t m_ScheduledCount;
};
