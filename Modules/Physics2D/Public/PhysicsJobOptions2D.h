/*
 * Holds the tunable numbers of the job-based step with their defaults, and hands them out in two
 * ways: by name through Transfer for serialization, and as a plain run of integers through
 * Integers(). Both depend on the declaration order, which the assertions at the end partly pin
 * down.
 */
#pragma once
// The options of the 2D engine's job-based step: which phases run as jobs and how many items each
// job takes. Stored inside the 2D physics settings and copied whole into the engine's tuning
// values. Its layout (two bools, padding, fifteen int32) is the managed struct's.
#include <cstddef>
#include <cstdint>

struct PhysicsJobOptions2D
{
    static constexpr const char* kSerializedTypeName = "PhysicsJobOptions2D";
    // Counts the int32 fields below by hand, so a field added or removed means changing this
    // number, Transfer and both assertions together.
    static constexpr int32_t kIntegerCount = 15;

    // The two flags sit at offsets 0 and 1, and two padding bytes bring the first integer to
    // offset 4.
    bool useMultithreading = false;
    bool useConsistencySorting = false;
    // Integers() returns the address of this field, so index 0 is this one and index 14 is
    // m_IslandSolverContactsPerJob. A field of another type or size placed in between would shift
    // the later indices.
    int32_t m_InterpolationPosesPerJob = 100;
    int32_t m_NewContactsPerJob = 30;
    int32_t m_CollideContactsPerJob = 100;
    int32_t m_ClearFlagsPerJob = 200;
    int32_t m_ClearBodyForcesPerJob = 200;
    int32_t m_SyncDiscreteFixturesPerJob = 50;
    int32_t m_SyncContinuousFixturesPerJob = 50;
    int32_t m_FindNearestContactsPerJob = 100;
    int32_t m_UpdateTriggerContactsPerJob = 100;
    int32_t m_IslandSolverCostThreshold = 100;
    int32_t m_IslandSolverBodyCostScale = 1;
    int32_t m_IslandSolverContactCostScale = 10;
    int32_t m_IslandSolverJointCostScale = 10;
    int32_t m_IslandSolverBodiesPerJob = 50;
    int32_t m_IslandSolverContactsPerJob = 50;

    // The fifteen integers in declaration order.
    int32_t* Integers() { return &m_InterpolationPosesPerJob; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(useMultithreading, "useMultithreading");
        transfer.Transfer(useConsistencySorting, "useConsistencySorting");
        // The flags are single bytes, so the stream is aligned here before the four-byte integers
        // start.
        transfer.Align();
        transfer.Transfer(m_InterpolationPosesPerJob, "m_InterpolationPosesPerJob");
        transfer.Transfer(m_NewContactsPerJob, "m_NewContactsPerJob");
        transfer.Transfer(m_CollideContactsPerJob, "m_CollideContactsPerJob");
        transfer.Transfer(m_ClearFlagsPerJob, "m_ClearFlagsPerJob");
        transfer.Transfer(m_ClearBodyForcesPerJob, "m_ClearBodyForcesPerJob");
        transfer.Transfer(m_SyncDiscreteFixturesPerJob, "m_SyncDiscreteFixturesPerJob");
        transfer.Transfer(m_SyncContinuousFixturesPerJob, "m_SyncContinuousFixturesPerJob");
        transfer.Transfer(m_FindNearestContactsPerJob, "m_FindNearestContactsPerJob");
        transfer.Transfer(m_UpdateTriggerContactsPerJob, "m_UpdateTriggerContactsPerJob");
        transfer.Transfer(m_IslandSolverCostThreshold, "m_IslandSolverCostThreshold");
        transfer.Transfer(m_IslandSolverBodyCostScale, "m_IslandSolverBodyCostScale");
        transfer.Transfer(m_IslandSolverContactCostScale, "m_IslandSolverContactCostScale");
        transfer.Transfer(m_IslandSolverJointCostScale, "m_IslandSolverJointCostScale");
        transfer.Transfer(m_IslandSolverBodiesPerJob, "m_IslandSolverBodiesPerJob");
        transfer.Transfer(m_IslandSolverContactsPerJob, "m_IslandSolverContactsPerJob");
    }
};

// 4 bytes of flags and padding plus 15 * 4 bytes of integers make 64; static members add nothing.
static_assert(sizeof(PhysicsJobOptions2D) == 64, "the managed struct's size");
// The last integer starts at 4 + 14 * 4 = 60, which also catches a gap opened among the integers.
static_assert(offsetof(PhysicsJobOptions2D, m_IslandSolverContactsPerJob) == 60, "fifteen int32 after two bools and padding");
