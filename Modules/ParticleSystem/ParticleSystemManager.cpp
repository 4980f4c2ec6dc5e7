#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include <algorithm>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Utilities/RandomBytes.h"

namespace
{
ParticleSystemManager* s_Manager = nullptr;
// One job per system, handed to the workers a hundred at a time.
constexpr int32_t kUpdateJobBatchLimit = 100;

void UpdateJob(void* userData)
{
    ParticleSystemUpdateData* data = static_cast<ParticleSystemUpdateData*>(userData);
    UpdateBody(*data, data->system->m_CollisionRaycastBudget);
    VZ_DELETE(data, kMemParticles);
}
}

ParticleSystemManager::ParticleSystemManager()
    : m_Systems(kMemParticles)
{
    m_Systems.reserve(32);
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

void ParticleSystemManager::Add(ParticleSystem& system)
{
    if (system.GetManagerIndex() >= 0)
        return;
    system.SetManagerIndex(int32_t(m_Systems.size()));
    m_Systems.push_back(&system);
}

void ParticleSystemManager::Remove(ParticleSystem& system)
{
    const int32_t index = system.GetManagerIndex();
    if (index < 0)
        return;
    ParticleSystem* last = m_Systems.back();
    m_Systems[size_t(index)] = last;
    last->SetManagerIndex(index);
    m_Systems.pop_back();
    system.SetManagerIndex(-1);
}

void ParticleSystemManager::SyncAllSystems()
{
    for (ParticleSystem* system : m_Systems)
        system->SyncJobs(false);
}

void ParticleSystemManager::BeginUpdateAll()
{
    const TimeManager& time = GetTimeManager();
    const float dt = time.GetDeltaTime();
    const float udt = time.GetFrameClock().delta;
    for (ParticleSystem* system : m_Systems)
    {
        system->SyncJobs(false);
        system->GetState().isSubEmitter = false;
        // Every listed system takes its emitter's transform of this frame (no renderer reports
        // the transform changes of single systems here).
        UpdateEmitterMatrices(*system);
        system->GetState().needsTransformUpdate = false;
    }
    const int32_t flags = IsWorldPlaying() ? 0 : ParticleSystemUpdateData::kFixedTimeStep;
    JobBatcher batcher(0, kUpdateJobBatchLimit);
    for (ParticleSystem* system : m_Systems)
    {
        const float step = system->IsPlaying() ? (system->GetSettings().m_UseUnscaledTime ? udt : dt) : 0.0f;
        ParticleSystemUpdateData* data = VZ_NEW(ParticleSystemUpdateData, kMemParticles)(MakeUpdateData(*system, step, flags));
        JobFence& fence = system->GetUpdateFence();
        batcher.ScheduleJob(fence, &UpdateJob, data, JobFence());
        system->SetJobScheduled(fence);
    }
    batcher.ScheduleBatchedJobs();
}

void ParticleSystemManager::EndUpdateAll()
{
    for (size_t i = 0; i < m_Systems.size();)
    {
        ParticleSystem* system = m_Systems[i];
        system->SyncJobs(false);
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
    s_Manager->SyncAllSystems();
    VZ_DELETE(s_Manager, kMemParticles);
    s_Manager = nullptr;
}
