#pragma once
// The particle system component: its main settings, runtime state, module block and particles;
// play, stop and pause with the stop actions run when the last particle of a stopped system dies;
// and its stored form (the main settings, then the modules by name). Main thread; the system's
// update job (run by the manager) touches state and particles only between its scheduling and
// SyncJobs.
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

class ParticleSystem : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(ParticleSystem, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    enum StopAction : int32_t
    {
        kStopActionNone = 0,
        kStopActionDisable = 1,
        kStopActionDestroy = 2,
        kStopActionCallback = 3,
    };

    explicit ParticleSystem(MemLabelId label);
    ~ParticleSystem() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int32_t deactivateKind) override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Starts a new cycle when one is due (new seeds, start delay) and lists the system.
    void Play(bool allowPrewarm);
    // Plays without starting emission (script emission, sub-emitters).
    void PlayIfNeeded();
    // Ends emission; the system lives on until its particles die unless keepParticles is false.
    void StopEmitting(bool keepParticles);
    // StopEmitting without synchronising: for the system's own update.
    void EndEmission(bool keepParticles);
    // Clears the particles; a system whose emission ended is stopped.
    void StopAndClear();
    // Completes the update job in flight and runs its post-update.
    void SyncJobs(bool waitForFrame);
    // New seeds for a new cycle (a fresh one from the global generator with "autoRandomSeed").
    void ResetSeeds();
    // Stops a system whose emission ended and whose particles are gone, then runs its stop
    // action; called by the manager's end step. True when the system stopped.
    bool StopIfFinished();
    // The start delay's constant (animated): the curve's fast form rebuilt and the remaining
    // delay evaluated again.
    void SetStartDelayConstant(float delay);
    // Whether the settings allow the closed-form simulation.
    bool IsProcedural() const;
    // Reserves particle room for the expected maximum.
    void EstimateCapacity();

    bool IsPlaying() const { return m_State->playState == ParticleSystemState::kPlaying; }
    bool IsStopped() const { return m_State->playState == ParticleSystemState::kStopped; }
    bool IsPaused() const { return m_State->playState == ParticleSystemState::kPaused; }
    size_t GetParticleCount() const { return m_Particles->GetCount(); }
    bool IsActiveObject() const;

    ParticleSystemReadOnlyState& GetSettings() { return *m_ReadOnlyState; }
    const ParticleSystemReadOnlyState& GetSettings() const { return *m_ReadOnlyState; }
    ParticleSystemState& GetState() { return *m_State; }
    const ParticleSystemState& GetState() const { return *m_State; }
    ParticleSystemModules& GetModules() { return *m_Modules; }
    const ParticleSystemModules& GetModules() const { return *m_Modules; }
    ParticleSystemParticles& GetParticles() { return *m_Particles; }

    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int32_t index) { m_ManagerIndex = index; }
    bool IsJobScheduled() const { return m_JobScheduled; }
    void SetJobScheduled(JobFence fence)
    {
        m_UpdateFence = fence;
        m_JobScheduled = true;
    }
    JobFence& GetUpdateFence() { return m_UpdateFence; }
    // Completes the scheduled job without its post-update (it is scheduled again this frame).
    void CompleteScheduledJob()
    {
        m_JobScheduled = false;
        CompleteJobFence(m_UpdateFence);
    }

    int32_t m_CollisionQuality = 0;
    int32_t m_CollisionFrameInterval = 0;
    int32_t m_CollisionFrameCountdown = 0;
    int32_t m_CollisionRaycastBudget = 0;

private:
    // The main settings a read may change that the runtime state follows.
    struct SettingsBeforeRead
    {
        int32_t cullingMode;
        int32_t moveWithTransform;
        int32_t scalingMode;
    };
    // After a read of the settings: no procedural mode until the next restart, a transform update
    // when the space or scaling changed, data older than version 6 culled by whether it could be
    // simulated in closed form, and a culled system unculled when its culling became "always
    // simulate".
    void AfterSettingsRead(const SettingsBeforeRead& before, bool olderThanCullingChoice);

    void RunStopAction();
    void PostUpdate();
    void ResetStartDelay();

    ParticleSystemParticles* m_Particles = nullptr;
    ParticleSystemReadOnlyState* m_ReadOnlyState = nullptr;
    ParticleSystemState* m_State = nullptr;
    ParticleSystemModules* m_Modules = nullptr;
    int32_t m_ManagerIndex = -1;
    bool m_JobScheduled = false;
    JobFence m_UpdateFence;
};

// ---------------------------------------------------------------------------------------------

template<typename TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kParticleSystemSerializedVersion);
    const SettingsBeforeRead before{m_ReadOnlyState->m_CullingMode, m_ReadOnlyState->m_MoveWithTransform, m_ReadOnlyState->m_ScalingMode};
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        ReportParticleSettingsReadProblem(ReadParticleSystemSettings(transfer, *m_ReadOnlyState, *m_Modules), GetName(), GetInstanceID());
        AfterSettingsRead(before, transfer.IsVersionAtMost(5));
    }
    else
    {
        TransferParticleSystemSettings(transfer, *m_ReadOnlyState, *m_Modules);
        if constexpr (TransferFunction::IsReading())
            AfterSettingsRead(before, false);
    }
}
