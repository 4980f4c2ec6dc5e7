/*
 * Runs the per-frame update of the listed particle systems as jobs. BeginUpdateAll waits for the
 * last frame's geometry jobs, sorts the systems into trees of emitters and sub-emitters, shares
 * out collision raycasts and schedules one job per tree entry, each child behind its parent.
 * EndUpdateAll later completes the jobs and drops finished systems from the list. Each system
 * stores its own list position, which Add and Remove keep in step with the list. Geometry work is
 * tracked apart, by job fences under a lock and one device fence.
 */
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include <algorithm>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Utilities/RandomBytes.h"

namespace
{
ParticleSystemManager* s_Manager = nullptr;
// One job per system, handed to the workers a hundred at a time.
constexpr int32_t kUpdateJobBatchLimit = 100;

// The job owns its data: BeginUpdateAll allocates it and it is deleted here, so nobody may touch
// it after scheduling. The raycast budget is read when the job runs and must be assigned before
// that.
void UpdateJob(void* userData)
{
    ParticleSystemUpdateData* data = static_cast<ParticleSystemUpdateData*>(userData);
    UpdateBody(*data, data->system->m_CollisionRaycastBudget);
    VZ_DELETE(data, kMemParticles);
}
}

ParticleSystemManager::ParticleSystemManager()
    : m_Systems(kMemParticles)
    , m_GeometryFences(kMemParticles)
{
    m_Systems.reserve(32);
    // The fixed seed gives the generator a defined state in case no random bytes can be read;
    // otherwise the four words replace it.
    m_Random.SetSeed(0);
    uint32_t words[4];
    if (ReadRandomBytes(words, sizeof(words)))
    {
        m_Random.x = words[0];
        m_Random.y = words[1];
        m_Random.z = words[2];
        m_Random.w = words[3];
    }
}

// The index in the system doubles as its membership mark, so adding a listed system again does
// nothing.
void ParticleSystemManager::Add(ParticleSystem& system)
{
    if (system.GetManagerIndex() >= 0)
        return;
    system.SetManagerIndex(int32_t(m_Systems.size()));
    m_Systems.push_back(&system);
}

// Removal takes constant time but changes the order: taking B out of A, B, C moves C to index 1.
// Code that walks the list must allow for this.
void ParticleSystemManager::Remove(ParticleSystem& system)
{
    const int32_t index = system.GetManagerIndex();
    if (index < 0)
        return;
    ParticleSystem* last = m_Systems.back();
    m_Systems[size_t(index)] = last;
    last->SetManagerIndex(index);
    m_Systems.pop_back();
    // This comes last because the removed system may itself be the last one, whose index was just
    // written above.
    system.SetManagerIndex(-1);
}

void ParticleSystemManager::SyncAllSystems()
{
    for (ParticleSystem* system : m_Systems)
        system->SyncJobs(false);
}

namespace
{
// The sub-emitter systems one system feeds this update.
std::vector<ParticleSystem*> SubEmitterSystemsOf(const ParticleSystem& system)
{
    std::vector<ParticleSystem*> systems;
    const SubModule& sub = system.GetModules().sub;
    if (!sub.GetEnabled())
        return systems;
    std::vector<SubEmitterTarget> targets;
    int32_t counts[SubEmitterData::kTypeCount];
    sub.GetSubEmitters(targets, counts);
    // A system that feeds itself is left out, and one used by several sub-emitter slots is listed
    // once.
    for (const SubEmitterTarget& target : targets)
        if (target.system != &system && std::find(systems.begin(), systems.end(), target.system) == systems.end())
            systems.push_back(target.system);
    return systems;
}

// Marks the systems a system feeds (and those they feed) as driven by their parent this frame;
// a walk ends at a system already on its path.
void MarkSubEmitters(ParticleSystem& system, std::vector<ParticleSystem*>& path)
{
    path.push_back(&system);
    for (ParticleSystem* child : SubEmitterSystemsOf(system))
    {
        if (std::find(path.begin(), path.end(), child) != path.end())
            continue;
        ParticleSystemState& state = child->GetState();
        state.stopEmitting = true;
        state.scriptEmitted = true;
        state.isSubEmitter = true;
        // Listed children are not followed here, since BeginUpdateAll calls this function for
        // every listed system anyway.
        if (child->GetManagerIndex() < 0)
            MarkSubEmitters(*child, path);
    }
    path.pop_back();
}

// One system in update order; the parent is null for the root and otherwise the system whose job
// must finish first.
struct TreeEntry
{
    ParticleSystem* system;
    ParticleSystem* parent;
    int depth;
};

// The root and the systems it feeds, depth first; a system reached again at a greater depth moves
// there, so that it is updated once, after the deepest of its parents.
void BuildTree(ParticleSystem& system, ParticleSystem* parent, int depth, std::vector<TreeEntry>& tree, std::vector<ParticleSystem*>& path)
{
    const auto found = std::find_if(tree.begin(), tree.end(), [&](const TreeEntry& e) { return e.system == &system; });
    if (found != tree.end())
    {
        if (found->depth >= depth)
            return;
        // Suppose a root feeds B and A, and A also feeds B. B is first entered at depth 1, then
        // reached through A at depth 2; it is erased and appended after A, with A as its new
        // parent.
        tree.erase(found);
    }
    tree.push_back({&system, parent, depth});
    path.push_back(&system);
    for (ParticleSystem* child : SubEmitterSystemsOf(system))
        if (std::find(path.begin(), path.end(), child) == path.end())
            BuildTree(*child, &system, depth + 1, tree, path);
    path.pop_back();
}

// A system that is not playing still gets its job, with a step of zero.
float StepOf(const ParticleSystem& system, float dt, float udt)
{
    return system.IsPlaying() ? (system.GetSettings().m_UseUnscaledTime ? udt : dt) : 0.0f;
}
}

// Must run before EndUpdateAll in a frame. The order inside matters: old jobs end, transforms are
// taken, sub-emitters are marked, roots are picked, budgets are set, and only then are jobs
// scheduled.
void ParticleSystemManager::BeginUpdateAll()
{
    // Last frame's geometry jobs still read particles: they finish before the particles change.
    WaitForGeometryJobs();
    const TimeManager& time = GetTimeManager();
    const float dt = time.GetDeltaTime();
    const float udt = time.GetFrameClock().delta;
    for (ParticleSystem* system : m_Systems)
    {
        system->SyncJobs(false);
        // The mark is cleared on every listed system before any marking starts, so a system that
        // lost its parent becomes a root again.
        system->GetState().isSubEmitter = false;
        // Every listed system takes its emitter's transform of this frame (no renderer reports
        // the transform changes of single systems here).
        UpdateEmitterMatrices(*system);
        UpdateRigidbodyVelocity(*system);
        system->GetState().needsTransformUpdate = false;
    }
    std::vector<ParticleSystem*> path;
    for (ParticleSystem* system : m_Systems)
        MarkSubEmitters(*system, path);
    // Scheduling lists sub-emitters that play now: the roots are taken first.
    std::vector<ParticleSystem*> roots;
    // The roots are collected up front because PlayIfNeeded in the loop below may change m_Systems
    // while it is being used.
    for (ParticleSystem* system : m_Systems)
        if (!system->GetState().isSubEmitter)
            roots.push_back(system);
    // The jobs read their budget as they run, so it has to be in place before the first one is
    // scheduled.
    AssignCollisionRaycastBudgets();
    const int32_t flags = IsWorldPlaying() ? 0 : ParticleSystemUpdateData::kFixedTimeStep;
    JobBatcher batcher(0, kUpdateJobBatchLimit);
    std::vector<JobFence*> physicsQueries;
    for (ParticleSystem* root : roots)
    {
        std::vector<TreeEntry> tree;
        BuildTree(*root, nullptr, 0, tree, path);
        for (size_t i = 0; i < tree.size(); ++i)
        {
            ParticleSystem& system = *tree[i].system;
            if (i > 0)
            {
                system.PlayIfNeeded();
                // Set again after PlayIfNeeded, so that the parent stays in charge of emission
                // whatever starting the system does to its state.
                system.GetState().stopEmitting = true;
                system.GetState().stopTime = time.GetCurTime();
            }
            // A system fed by a root scheduled earlier this frame is scheduled again in this tree.
            for (ParticleSystem* child : SubEmitterSystemsOf(system))
            {
                if (!child->IsJobScheduled())
                    continue;
                ErrorStringObject("Sub-emitters must be children of the system that spawns them", system.GetInstanceID());
                // The earlier job must be finished before the child's particles are used and its
                // fence is taken again by this tree.
                child->CompleteScheduledJob();
            }
            PrepareShape(system);
            // The physics scenes take the moved transforms before the first job queries them.
            if (physicsQueries.empty() && (system.GetModules().trigger.QueriesPhysics() || system.GetModules().collision.QueriesPhysics()))
            {
                // The list of physics queries is empty only until the first querying system is
                // scheduled, so the sync happens at most once per update.
                if (IPhysics* physics = GetIPhysics())
                    physics->AutoSyncTransforms();
                if (IPhysics2D* physics2D = GetIPhysics2D())
                    physics2D->AutoSyncTransforms();
            }
            ParticleSystemUpdateData* data = VZ_NEW(ParticleSystemUpdateData, kMemParticles)(MakeUpdateData(system, StepOf(system, dt, udt), flags));
            BuildSubEmitterTargets(*data);
            // A child starts only after its parent's job; a root gets an empty fence and waits for
            // nothing.
            const JobFence dependency = tree[i].parent != nullptr ? tree[i].parent->GetUpdateFence() : JobFence();
            JobFence& fence = system.GetUpdateFence();
            batcher.ScheduleJob(fence, &UpdateJob, data, dependency);
            system.SetJobScheduled(fence);
            // The pointer refers to the fence stored in the system itself, so the system must
            // outlive the waits below.
            if (system.GetModules().trigger.QueriesPhysics() || system.GetModules().collision.QueriesPhysics())
                physicsQueries.push_back(&fence);
        }
    }
    // Hands over the jobs still held back below the batch limit, before anything waits for them.
    batcher.ScheduleBatchedJobs();
    // The jobs that query physics finish before the frame's physics runs; the others run on.
    for (auto fence = physicsQueries.rbegin(); fence != physicsQueries.rend(); ++fence)
        CompleteJobFence(**fence);
    ApplyColliderForces();
}

void ParticleSystemManager::ApplyColliderForces()
{
    for (ParticleSystem* system : m_Systems)
    {
        ParticleSystemState& state = system->GetState();
        if (state.colliderForces.empty() && state.colliderForces2D.empty())
            continue;
        if (system->GetModules().collision.m_CollisionMode != CollisionModule::kMode3D)
        {
            if (IPhysics2D* physics2D = GetIPhysics2D())
                physics2D->ApplyParticleForces(state.colliderForces2D);
        }
        else if (IRaycast* raycast = GetIRaycast())
            raycast->ApplyParticleForces(state.colliderForces);
        // Both lists are emptied even when no physics interface took them, so old forces do not
        // pile up or get applied in a later frame.
        state.colliderForces.clear();
        state.colliderForces2D.clear();
    }
}

// Every system first gets an equal share, then the rest goes out in list order. With a budget of
// 100 and wishes of 10, 50 and 80 the share is 33, giving 10, 33 and 33; the remaining 24 add 17
// to the second and 7 to the third, ending at 10, 50 and 40.
void SplitRaycastBudget(int32_t budget, const int32_t* wanted, int32_t* given, size_t n)
{
    if (n == 0)
        return;
    int32_t remaining = std::max(budget, 0);
    // With fewer rays than systems the share is 0 and the second pass serves the first systems
    // only.
    const int32_t share = std::max(remaining / int32_t(n), 0);
    for (size_t i = 0; i < n; ++i)
    {
        given[i] = std::min(share, wanted[i]);
        remaining = std::max(remaining - given[i], 0);
    }
    for (size_t i = 0; i < n; ++i)
    {
        const int32_t more = std::min(wanted[i] - given[i], remaining);
        given[i] += more;
        remaining -= more;
    }
}

void ParticleSystemManager::AssignCollisionRaycastBudgets()
{
    std::vector<ParticleSystem*> sharing;
    std::vector<int32_t> wanted;
    for (ParticleSystem* system : m_Systems)
    {
        const CollisionModule& collision = system->GetModules().collision;
        const int32_t quality = collision.m_Quality;
        if (quality != system->m_CollisionQuality)
        {
            system->m_CollisionQuality = quality;
            // Quality 2 casts on every fifth update: the countdown goes 4, 3, 2, 1, 0, and only at
            // 0 does the system get a budget. Other qualities keep it at 0 and may cast each time.
            system->m_CollisionFrameInterval = system->m_CollisionFrameCountdown = quality == 2 ? 4 : 0;
        }
        // The default of zero holds for systems that do not query physics, are counting down, or
        // have no active object.
        system->m_CollisionRaycastBudget = 0;
        GameObject* object = system->GetGameObject();
        if (collision.QueriesPhysics() && system->m_CollisionFrameCountdown == 0 && object != nullptr && object->IsActive())
        {
            const int32_t count = int32_t(system->GetParticleCount());
            // Quality 0 gets one ray per particle and takes nothing from the shared budget.
            if (quality == 0)
                system->m_CollisionRaycastBudget = count;
            else
            {
                sharing.push_back(system);
                wanted.push_back(count);
            }
        }
        system->m_CollisionFrameCountdown =
            system->m_CollisionFrameCountdown > 0 ? system->m_CollisionFrameCountdown - 1 : system->m_CollisionFrameInterval;
    }
    if (sharing.empty())
        return;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings or levels the budget is 0, so the sharing systems get no rays.
    const int32_t budget = quality != nullptr && quality->GetLevelCount() > 0 ? quality->GetCurrent().particleRaycastBudget : 0;
    std::vector<int32_t> given(sharing.size(), 0);
    SplitRaycastBudget(budget, wanted.data(), given.data(), sharing.size());
    for (size_t i = 0; i < sharing.size(); ++i)
        sharing[i]->m_CollisionRaycastBudget = given[i];
}

void ParticleSystemManager::EndUpdateAll()
{
    // The index moves on only if the system stays, because a removed one leaves another system in
    // its slot that still needs its turn.
    for (size_t i = 0; i < m_Systems.size();)
    {
        ParticleSystem* system = m_Systems[i];
        system->SyncJobs(false);
        // The renderer's bounds follow the particles.
        GameObject* object = system->GetGameObject();
        if (ParticleSystemRenderer* renderer = object != nullptr ? object->QueryComponent<ParticleSystemRenderer>() : nullptr)
            GetRendererUpdateManager().MarkDirty(*renderer);
        // A stopped system leaves the list and the last one takes its place.
        if (!system->StopIfFinished())
            ++i;
    }
}

ParticleSystemManager* GetParticleSystemManagerPtr()
{
    return s_Manager;
}

void CreateParticleSystemManager()
{
    if (s_Manager == nullptr)
        s_Manager = VZ_NEW(ParticleSystemManager, kMemParticles)();
}

void DestroyParticleSystemManager()
{
    if (s_Manager == nullptr)
        return;
    // Running jobs still use the systems' data, so they are completed before the manager goes.
    s_Manager->SyncAllSystems();
    VZ_DELETE(s_Manager, kMemParticles);
    s_Manager = nullptr;
}

void ParticleSystemManager::RegisterGeometryFence(const JobFence& fence)
{
    m_GeometryFenceLock.Lock();
    m_GeometryFences.push_back(fence);
    m_GeometryFenceLock.Unlock();
}

void ParticleSystemManager::RegisterGeometryDeviceFence(uint32_t fence)
{
    // Only one device fence is kept: a later call replaces an earlier one that was not yet waited
    // for.
    m_GeometryDeviceFence = fence;
    m_HasGeometryDeviceFence = true;
}

void ParticleSystemManager::CompleteGeometryFences()
{
    // Copied out, not swapped: the list keeps its own storage, which threads that hand over fences
    // grow, while the copy lives in this thread's temporary memory.
    dynamic_array<JobFence> fences(kMemTempAlloc);
    // The lock covers only the copy and the clearing. Waiting happens outside it, so other threads
    // can still register fences meanwhile; those stay in the list for the next call.
    m_GeometryFenceLock.Lock();
    fences.assign(m_GeometryFences.begin(), m_GeometryFences.end());
    m_GeometryFences.clear();
    m_GeometryFenceLock.Unlock();
    for (JobFence& fence : fences)
        CompleteJobFence(fence);
}

// The device fence comes first, so job fences registered before the device reaches it are already
// in the list when that is copied.
void ParticleSystemManager::WaitForGeometryJobs()
{
    if (m_HasGeometryDeviceFence)
    {
        // Cleared before the wait and even without a device, so one fence is waited for at most
        // once.
        m_HasGeometryDeviceFence = false;
        if (GfxDevice* device = GetGfxDevice())
            device->WaitOnCPUFence(m_GeometryDeviceFence);
    }
    CompleteGeometryFences();
}
