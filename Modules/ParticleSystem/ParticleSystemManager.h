#pragma once
// The list of particle systems that must be updated this frame (playing, or holding particles)
// and the frame's two steps over it: the begin step schedules one update job per system, the end
// step completes them and stops the systems whose particles are gone, running their stop
// actions. Also the global generator of fresh seeds. Main thread only.
#include <cstddef>
#include <cstdint>
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleSystem;

class ParticleSystemManager
{
public:
    ParticleSystemManager();

    // Listed once; a listed system keeps its index in the system.
    void Add(ParticleSystem& system);
    // The last listed system takes the freed place.
    void Remove(ParticleSystem& system);
    const dynamic_array<ParticleSystem*>& GetSystems() const { return m_Systems; }

    // The next output of the global generator (fresh seeds).
    uint32_t NextRandom() { return m_Random.NextUInt(); }

    // SyncJobs of every listed system.
    void SyncAllSystems();
    // The player-loop steps.
    void BeginUpdateAll();
    void EndUpdateAll();
    // The forces the systems' particles exerted on rigid bodies, handed to the 2D or 3D physics
    // by each system's collision mode, and emptied (main thread, after the jobs that made them).
    void ApplyColliderForces();
    // Each listed system's collision raycasts for this frame: world collision at quality 0 casts
    // for every particle, at quality 1 and 2 (2 only one frame out of five) the systems share the
    // quality level's "particleRaycastBudget".
    void AssignCollisionRaycastBudgets();

    // The fences of geometry jobs that read particles or write pool memory: completed before
    // either changes again. A threaded device schedules the jobs on its render thread, which
    // hands their fences over there; the device fence inserted after them (main thread) says
    // when that has happened.
    void RegisterGeometryFence(const JobFence& fence);
    void RegisterGeometryDeviceFence(uint32_t fence);
    void CompleteGeometryFences();
    // Main thread: waits for the device fence, then completes the job fences.
    void WaitForGeometryJobs();

private:
    dynamic_array<ParticleSystem*> m_Systems;
    dynamic_array<JobFence> m_GeometryFences;
    Mutex m_GeometryFenceLock;
    uint32_t m_GeometryDeviceFence = 0;
    bool m_HasGeometryDeviceFence = false;
    RandomGenerator m_Random;
};

// Shares budget between n systems asking for wanted[i] raycasts: each first gets an equal share
// of the budget up to what it wants, then in list order what remains up to what it wants.
void SplitRaycastBudget(int32_t budget, const int32_t* wanted, int32_t* given, size_t n);

// The manager between the class's initialisation and clean-up; null outside.
ParticleSystemManager* GetParticleSystemManagerPtr();
void CreateParticleSystemManager();
void DestroyParticleSystemManager();
