/*
 * Drives the life of a particle system component: it owns the state, settings, modules and
 * particles, starts and stops play, and finishes the update job. Play, PlayIfNeeded and
 * AwakeFromLoad put the system on the manager's update list; Deactivate, StopIfFinished and the
 * destructor take it off. Two player loop hooks let the manager begin and end the updates. Play,
 * StopEmitting and Deactivate first call SyncJobs, which waits for the job and then sends script
 * messages. Those scripts can call back into the system, so the order of flag changes and calls
 * matters.
 */
#include "Modules/ParticleSystem/ParticleSystem.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleCollisionEvents.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_DEFINE_OBJECT_CLASS(ParticleSystem)
VZ_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)

namespace
{
// The load mode of objects loaded off the main thread: nothing is started for them here.
constexpr int32_t kAwakeFromLoadThreadedMode = 16;
// Stopped systems are destroyed at the next processing of the delayed-destroy queue.
constexpr float kStopActionDestroyDelay = -100.0f;

// The game time; 0 where no time manager runs (the data builder's binding probe adds and removes
// systems without the player's managers).
double Now()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

void ListForUpdate(ParticleSystem& system)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->Add(system);
}

void Unlist(ParticleSystem& system)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->Remove(system);
}

// The sibling renderer is in the renderer scene only while its system is being rendered.
void SetRendererActive(ParticleSystem& system, bool on)
{
    GameObject* object = system.GetGameObject();
    // A system without a game object or without a sibling renderer is valid; the call then does
    // nothing.
    if (ParticleSystemRenderer* renderer = object != nullptr ? object->QueryComponent<ParticleSystemRenderer>() : nullptr)
        renderer->SetRendererActiveForSystem(on);
}

// Every playing system is updated by one job between these two steps.
constexpr const char* kBeginUpdateStep = "PreLateUpdate/ParticleSystemBeginUpdateAll";
constexpr const char* kEndUpdateStep = "PostLateUpdate/ParticleSystemEndUpdateAll";

PlayerLoopStepFunction& StepSlot(const char* name)
{
    // Returns a reference into the callback table, so assigning to the result installs a hook and
    // assigning null removes it.
    return GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(name)];
}

void BeginUpdateAllHook()
{
    // Last frame's rendering is done with the light copies it was handed.
    ReleaseParticleLightsHeldByCulling();
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->BeginUpdateAll();
}

void EndUpdateAllHook()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->EndUpdateAll();
}

// The shape module's mesh tells its users of edits and of its deletion.
void OnShapeMeshChanged(Object* receiver, int32_t, MessageData&)
{
    // The cast relies on InitializeClass registering this callback for the ParticleSystem class
    // type.
    static_cast<ParticleSystem*>(receiver)->GetModules().shape.BuildMeshCache();
}

void OnShapeMeshDeleted(Object* receiver, int32_t, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->GetModules().shape.ForgetMesh();
}

uint32_t NextGlobalRandom()
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    // Without a manager the result is 0, so a system reset at that time gets seed 0.
    return manager != nullptr ? manager->NextRandom() : 0u;
}
}

// All four parts are created here and stay until the destructor, which is why the methods use them
// without null tests.
ParticleSystem::ParticleSystem(MemLabelId label)
    : Vuzad::Component(label)
{
    m_State = VZ_NEW(ParticleSystemState, label)();
    m_ReadOnlyState = VZ_NEW(ParticleSystemReadOnlyState, label)(label);
    m_Modules = VZ_NEW(ParticleSystemModules, label)(label);
    m_Particles = VZ_NEW(ParticleSystemParticles, label)(label);
}

ParticleSystem::~ParticleSystem()
{
    // The order matters: the system leaves the update list first, then the running job is waited
    // for, and only then are the shape's update data and the state that the job may be reading
    // taken down.
    Unlist(*this);
    CompleteJobFenceIfSet(m_UpdateFence);
    m_Modules->shape.EndUpdate();
    m_Modules->shape.RemoveFromMeshUsers();
    VZ_DELETE(m_State, GetMemoryLabel());
    VZ_DELETE(m_ReadOnlyState, GetMemoryLabel());
    // The renderer's geometry work may still hold the particles: the last holder frees them.
    if (m_Particles->Release())
    {
        VZ_DELETE(m_Particles, GetMemoryLabel());
        VZ_DELETE(m_Modules, GetMemoryLabel());
    }
}

void ParticleSystem::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<ParticleSystem>(row, false);
    registration.initializeClass = &ParticleSystem::InitializeClass;
    registration.cleanupClass = &ParticleSystem::CleanupClass;
    RegisterClassType(registration);
}

void ParticleSystem::InitializeClass()
{
    CreateParticleSystemManager();
    MessageHandler& messages = GetMessageHandler();
    messages.RegisterMessageCallback(GetClassTypeStatic(), kDidModifyMesh, &OnShapeMeshChanged, kDidModifyMesh.parameterType);
    messages.RegisterMessageCallback(GetClassTypeStatic(), kDidModifyMeshDelete, &OnShapeMeshDeleted, kDidModifyMeshDelete.parameterType);
    StepSlot(kBeginUpdateStep) = &BeginUpdateAllHook;
    StepSlot(kEndUpdateStep) = &EndUpdateAllHook;
    InitializeParticleSystemAnimationBinding();
}

void ParticleSystem::CleanupClass()
{
    // The hooks go first, so the player loop can't enter them while the manager is being
    // destroyed.
    StepSlot(kBeginUpdateStep) = nullptr;
    StepSlot(kEndUpdateStep) = nullptr;
    CleanupParticleSystemAnimationBinding();
    UnregisterParticleLightCulling();
    DestroyParticleSystemManager();
}

bool ParticleSystem::IsActiveObject() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

void ParticleSystem::Reset()
{
    Super::Reset();
    if (m_GameObject != nullptr)
    {
        // The renderer class is looked up by name at run time, and the exact type query keeps a
        // second renderer from being added when one is already there.
        const ClassType* renderer = GetTypeManager().FindByName("ParticleSystemRenderer");
        // Without the renderer class (a build without particle rendering) there is nothing to add.
        if (renderer != nullptr && m_GameObject->QueryComponentByExactType(*renderer) == nullptr)
        {
            core::string message;
            if (AddComponent(*m_GameObject, *renderer, nullptr, &message) == nullptr && !message.empty())
                ReportFormatted(VZ_REPORT_UNIT, __LINE__, kModeLog, GetInstanceID(), "%s", message.c_str());
        }
    }
    m_ReadOnlyState->ResetToDefaults();
    // Drawn after the defaults are set, so that the new seed is the one that stays.
    m_ReadOnlyState->m_RandomSeed = NextGlobalRandom();
    m_Modules->ResetToDefaults();
}

void ParticleSystem::CheckConsistency()
{
    Super::CheckConsistency();
    m_ReadOnlyState->ResolvePrewarm();
    EmissionModule::CheckConsistency(m_Modules->emission, m_ReadOnlyState->m_LengthInSec);
    m_Modules->shape.CheckConsistency();
    m_Modules->uv.CheckConsistency();
}

void ParticleSystem::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode != kAwakeFromLoadThreadedMode)
        m_Modules->shape.AwakeFromLoad(this, *m_ReadOnlyState);
    // The shape module has been woken by now even on an inactive object. Seeding and starting need
    // an active game object and a mode that is neither the threaded nor the default one.
    if (mode == kAwakeFromLoadThreadedMode || mode == kAwakeFromLoadDefault || m_GameObject == nullptr || !m_GameObject->IsActive())
        return;
    m_Modules->initial.ResetSeed(*m_ReadOnlyState);
    m_Modules->force.SeedRandom(*m_ReadOnlyState);
    m_Modules->collision.SeedRandom(m_ReadOnlyState->m_RandomSeed);
    m_Modules->noise.ResetScroll();
    m_Modules->lights.Reseed(m_ReadOnlyState->m_RandomSeed);
    m_State->maxScriptStartSize = 0.0f;
    m_State->scriptEmitted = m_State->forced3DRotation = m_State->forced3DSize = false;
    if (IsWorldPlaying() && m_ReadOnlyState->m_PlayOnAwake)
        Play(true);
    // Covers more than the play-on-awake case: a system that still has particles must be updated
    // even if nothing started it here.
    if (GetParticleCount() > 0 || IsPlaying())
        ListForUpdate(*this);
}

void ParticleSystem::AfterSettingsRead(const SettingsBeforeRead& before, bool olderThanCullingChoice)
{
    ParticleSystemState& state = *m_State;
    ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    state.supportsProcedural = IsProcedural();
    state.scriptEmitted = true;
    if (settings.m_ScalingMode != before.scalingMode || settings.m_MoveWithTransform != before.moveWithTransform)
        state.needsTransformUpdate = true;
    // Data from before the culling choice gets its mode from the procedural test: 1 when the
    // system is procedural, otherwise 3. This has to come before the comparison below, which looks
    // at the final mode.
    if (olderThanCullingChoice)
        settings.m_CullingMode = state.supportsProcedural ? 1 : 3;
    // A system already culled under another mode would stay culled after changing to mode 3, so it
    // is released here.
    if (before.cullingMode != 3 && settings.m_CullingMode == 3 && state.culled)
        Uncull(*this);
}

void ParticleSystem::ResetStartDelay()
{
    const MinMaxCurve& delay = m_ReadOnlyState->m_StartDelay;
    // A local generator seeded from the system's seed makes the delay repeatable and leaves the
    // modules' random sequences untouched. A negative delay, such as -0.5, becomes 0.
    RandomGenerator generator;
    generator.SetSeed(m_ReadOnlyState->m_RandomSeed);
    const float r = RandomBitsToUnitFloat(generator.NextUInt());
    m_State->startDelayRemaining = std::max(delay.Evaluate(0.0f, r), 0.0f);
}

void ParticleSystem::SetStartDelayConstant(float delay)
{
    m_ReadOnlyState->m_StartDelay.SetScalar(delay);
    // The countdown starts over at once with the new value, even when the system is already
    // playing.
    ResetStartDelay();
}

void ParticleSystem::ResetSeeds()
{
    // The new seed must be stored before the resets below, since they all read it. With automatic
    // seeding off, the stored seed is used again and each restart repeats the same random
    // sequences.
    if (m_ReadOnlyState->m_AutoRandomSeed)
        m_ReadOnlyState->m_RandomSeed = NextGlobalRandom();
    m_State->emissionState.Reset(m_ReadOnlyState->m_RandomSeed);
    m_Modules->initial.ResetSeed(*m_ReadOnlyState);
    m_Modules->shape.ResetSeed(*m_ReadOnlyState);
    m_Modules->force.SeedRandom(*m_ReadOnlyState);
    m_Modules->collision.SeedRandom(m_ReadOnlyState->m_RandomSeed);
    m_Modules->lights.Reseed(m_ReadOnlyState->m_RandomSeed);
}

void ParticleSystem::Play(bool allowPrewarm)
{
    if (!IsActiveObject())
        return;
    // The job must be finished before EstimateCapacity, because Reserve may move the particle
    // arrays the job works on.
    SyncJobs(false);
    EstimateCapacity();
    ParticleSystemState& state = *m_State;
    // A sub-emitter is only marked as playing and listed; its clock, seeds, prewarm and start
    // delay are not touched. Playing it again while it plays changes nothing.
    if (state.isSubEmitter)
    {
        if (IsPlaying())
            return;
        state.playState = ParticleSystemState::kPlaying;
        state.needRestart = true;
        state.needsTransformUpdate = true;
        SetRendererActive(*this, true);
        ListForUpdate(*this);
        return;
    }
    // Only a restart rewinds the clock and draws seeds. Without needRestart, Play continues from
    // the current time, loop count and random state.
    if (state.needRestart)
    {
        state.playState = ParticleSystemState::kPlaying;
        state.time = 0.0f;
        state.loopCount = 0;
        state.scriptEmitted = state.forced3DRotation = state.forced3DSize = false;
        state.supportsProcedural = IsProcedural();
        state.pendingTime = 0.0f;
        ResetSeeds();
        m_Modules->noise.ResetScroll();
        // A prewarmed system has no start delay, even when the caller did not allow the prewarm
        // itself. Otherwise the delay is evaluated after ResetSeeds, so it follows the new seed.
        if (m_ReadOnlyState->m_Prewarm)
        {
            if (allowPrewarm)
                Prewarm(*this);
            state.startDelayRemaining = 0.0f;
        }
        else
            ResetStartDelay();
    }
    // Tested a second time because scripts run by SyncJobs may have deactivated the game object
    // since the first test.
    if (IsActiveObject())
    {
        state.playState = ParticleSystemState::kPlaying;
        state.stopEmitting = false;
        state.firstUpdate = true;
        UpdateEmitterMatrices(*this);
        SetRendererActive(*this, true);
    }
    // A culled system is not put on the update list here; the time is noted instead, as the start
    // of its culled period.
    if (state.culled)
        state.cullTime = Now();
    else
        ListForUpdate(*this);
}

// Keeps a system running for the particles it has without starting its emission. As stopEmitting
// is set, StopIfFinished can end it once the last particle is gone. Clock, loop count and
// needRestart are left alone, so this is not a substitute for Play.
void ParticleSystem::PlayIfNeeded()
{
    if (!IsActiveObject() || IsPlaying())
        return;
    ParticleSystemState& state = *m_State;
    state.playState = ParticleSystemState::kPlaying;
    state.stopEmitting = true;
    state.firstUpdate = true;
    if (!state.isSubEmitter && state.needRestart)
        ResetSeeds();
    state.supportsProcedural = IsProcedural();
    SetRendererActive(*this, true);
    ListForUpdate(*this);
}

void ParticleSystem::StopEmitting(bool keepParticles)
{
    SyncJobs(true);
    EndEmission(keepParticles);
}

// Does not wait for the job, so it may only run when no update job is using the particles;
// StopEmitting is the variant that synchronizes first.
void ParticleSystem::EndEmission(bool keepParticles)
{
    ParticleSystemState& state = *m_State;
    state.needRestart = true;
    state.stopEmitting = true;
    state.stopTime = Now();
    // With particles kept, the system stays in its playing state until StopIfFinished sees the
    // last one die. Procedural emissions count as well, since they can be pending while the
    // particle count is still 0.
    if (!keepParticles || (GetParticleCount() == 0 && state.proceduralEmissions.empty()))
        StopAndClear();
}

void ParticleSystem::StopAndClear()
{
    ParticleSystemState& state = *m_State;
    m_Particles->Clear();
    m_Modules->lights.RecycleLights();
    state.proceduralEmissions.clear();
    // This also overwrites the stop time that EndEmission or Deactivate has just set, so a stop
    // time remains only where particles were left to die out.
    state.cullTime = state.stopTime = 0.0;
    state.ringBufferIndex = 0;
    // When emission has not been stopped, the call only removes the particles and the system goes
    // on playing.
    if (state.stopEmitting && state.playState != ParticleSystemState::kStopped)
    {
        state.playState = ParticleSystemState::kStopped;
        SetRendererActive(*this, false);
    }
    state.supportsProcedural = IsProcedural();
    UpdateBounds(*this);
}

void ParticleSystem::Deactivate(int32_t deactivateKind)
{
    Super::Deactivate(deactivateKind);
    // Completes the job before the particles are cleared. Its messages may run scripts that start
    // the system again, so the stop flags are set after it, and leaving the update list comes
    // last.
    SyncJobs(true);
    ParticleSystemState& state = *m_State;
    state.needRestart = true;
    state.stopEmitting = true;
    state.stopTime = Now();
    StopAndClear();
    Unlist(*this);
}

void ParticleSystem::SyncJobs(bool waitForFrame)
{
    (void)waitForFrame; // no particle geometry work holds frame fences in this build
    if (!m_JobScheduled)
        return;
    // Cleared before anything else: a script answering the messages below may call Play or
    // StopEmitting, and that nested SyncJobs must return at once instead of finishing the same job
    // twice.
    m_JobScheduled = false;
    CompleteJobFence(m_UpdateFence);
    m_Modules->shape.EndUpdate();
    // Sent only after the fence is complete and the shape has ended its update, because scripts
    // may read or change the particles.
    SendParticleSystemMessages(*this);
    const TimeManager& time = GetTimeManager();
    const float dt = m_ReadOnlyState->m_UseUnscaledTime ? time.GetFrameClock().delta : time.GetDeltaTime();
    // In a frame without elapsed time, as when the game is paused, the previous emitter position
    // is kept.
    if (dt != 0.0f)
        PostUpdate();
}

void ParticleSystem::PostUpdate()
{
    // Stores where the emitter was in this update, as the starting point for measuring its
    // movement in the next one.
    m_State->previousEmitterPosition = m_State->emitterToSimulation.GetPosition();
}

bool ParticleSystem::StopIfFinished()
{
    ParticleSystemState& state = *m_State;
    // Both conditions are needed: a system that may still emit is not finished just because it is
    // empty at the moment.
    if (GetParticleCount() > 0 || !state.stopEmitting)
        return false;
    state.playState = ParticleSystemState::kStopped;
    SetRendererActive(*this, false);
    m_Modules->lights.RecycleLights();
    Unlist(*this);
    // Comes last on purpose. The stop callback may call Play, and if the state and list changes
    // above ran after it, they would undo that restart.
    if (m_ReadOnlyState->m_StopAction != kStopActionNone && !state.isSubEmitter && IsWorldPlaying())
        RunStopAction();
    return true;
}

void ParticleSystem::RunStopAction()
{
    switch (m_ReadOnlyState->m_StopAction)
    {
        case kStopActionDisable:
            if (m_GameObject != nullptr)
                m_GameObject->SetActive(false);
            break;
        case kStopActionDestroy:
            // The object is queued and not destroyed here, so this system still exists when
            // StopIfFinished returns to its caller.
            if (m_GameObject != nullptr)
                DestroyObjectDelayed(m_GameObject, kStopActionDestroyDelay);
            break;
        case kStopActionCallback:
            if (m_GameObject != nullptr)
            {
                MessageData data;
                m_GameObject->SendMessage(kOnParticleSystemStopped, data);
            }
            break;
        default: ErrorStringObject("Unexpected ParticleSystemStopAction", GetInstanceID()); break;
    }
}

namespace
{
// A value the closed forms can integrate: constants, or curves without looping or ping-pong wraps
// of at most eight segments.
bool IsPolynomialCompatible(const MinMaxCurve& value)
{
    const uint16_t mode = value.GetMode();
    if (mode == kMinMaxConstant || mode == kMinMaxTwoConstants)
        return true;
    // Nine keys bound eight segments, so a tenth key makes a curve unfit. A missing curve passes.
    // The minimum curve is checked only in two-curve mode, where it is used.
    const auto fits = [](const AnimationCurve* curve) {
        return curve == nullptr ||
               (curve->GetKeyCount() <= 9 && curve->GetPreInfinity() == kCurveWrapClamp && curve->GetPostInfinity() == kCurveWrapClamp);
    };
    return fits(value.GetMaxCurve()) && (mode != kMinMaxTwoCurves || fits(value.GetMinCurve()));
}

// Strict on purpose of the mode: two constants that are both 0, or a curve that is flat at 0, do
// not pass.
bool IsZeroConstant(const MinMaxCurve& value)
{
    return value.GetMode() == kMinMaxConstant && value.GetScalar() == 0.0f;
}
}

// True when a particle's state can be computed from its age alone, with no need to step through
// earlier frames. Anything that depends on the path, on other objects or on per-frame randomness
// rules it out. The answer is stored in supportsProcedural, so Play, PlayIfNeeded, StopAndClear
// and AfterSettingsRead evaluate it again.
bool ParticleSystem::IsProcedural() const
{
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    const ParticleSystemModules& m = *m_Modules;
    if (settings.m_MoveWithTransform != 0 || settings.m_StopAction != kStopActionNone)
        return false;
    if (m.emission.m_Data.m_RateOverDistance.GetScalar() != 0.0f)
        return false;
    if (m.externalForces.GetEnabled() || m.clampVelocity.GetEnabled() || m.rotationBySpeed.GetEnabled() || m.collision.GetEnabled() ||
        m.trigger.GetEnabled() || m.sub.GetEnabled() || m.noise.GetEnabled())
        return false;
    if (m.trail.GetEnabled() && m.trail.m_Mode != TrailModule::kRibbon)
        return false;
    if (m.rotation.GetEnabled() &&
        (!IsPolynomialCompatible(m.rotation.m_Curve) ||
         (m.rotation.m_SeparateAxes && (!IsPolynomialCompatible(m.rotation.m_X) || !IsPolynomialCompatible(m.rotation.m_Y)))))
        return false;
    const VelocityModule& velocity = m.velocity;
    // The linear axes can be integrated as polynomials. Orbital and radial velocity depend on
    // where the particle currently is, so they must be constant zero.
    if (velocity.GetEnabled() && (!IsPolynomialCompatible(velocity.m_X) || !IsPolynomialCompatible(velocity.m_Y) ||
                                  !IsPolynomialCompatible(velocity.m_Z) || !IsZeroConstant(velocity.m_OrbitalX) ||
                                  !IsZeroConstant(velocity.m_OrbitalY) || !IsZeroConstant(velocity.m_OrbitalZ) || !IsZeroConstant(velocity.m_Radial)))
        return false;
    if (m.force.GetEnabled() && (m.force.m_RandomizePerFrame || !IsPolynomialCompatible(m.force.m_X) || !IsPolynomialCompatible(m.force.m_Y) ||
                                 !IsPolynomialCompatible(m.force.m_Z)))
        return false;
    // Gravity must be a single constant, and an infinite lifetime is refused because age could not
    // be expressed as a share of it.
    if (m.initial.GetEnabled() && (m.initial.m_GravityModifier.GetMode() != kMinMaxConstant || !std::isfinite(m.initial.m_StartLifetime.GetScalar())))
        return false;
    // Arcs and edge radii placed in order depend on the emission history, not on age alone.
    if (m.shape.GetEnabled())
    {
        const int32_t type = m.shape.type;
        if ((type == kShapeCone || type == kShapeConeVolume || type == kShapeCircle || type == kShapeDonut) && m.shape.arc.mode != kMultiModeRandom)
            return false;
        if (type == kShapeEdge && m.shape.radius.mode != kMultiModeRandom)
            return false;
    }
    return true;
}

// Reserves room for the expected peak. Lifetime 5 with 10 particles per second gives 50. Bursts of
// 20 at times 0, 3 and 6 add 40, because only two of them fit into any span of 5. The sum of 90 is
// rounded up to 96.
void ParticleSystem::EstimateCapacity()
{
    const ParticleSystemModules& m = *m_Modules;
    const float lifetime = m.initial.m_StartLifetime.ValueRange().y;
    const ParticleSystemEmissionData& data = m.emission.m_Data;
    const float rates = std::max(data.m_RateOverTime.ValueRange().y, 0.0f) + std::max(data.m_RateOverDistance.ValueRange().y, 0.0f);
    double estimate = std::ceil(double(std::max(lifetime, 0.0f)) * rates);
    // The largest sum of burst counts whose times fall within one lifetime after a burst.
    double bursts = 0.0;
    for (int32_t i = 0; i < data.m_BurstCount; ++i)
    {
        double sum = 0.0;
        for (int32_t j = 0; j < data.m_BurstCount; ++j)
        {
            const float dt = data.m_Bursts[j].m_Time - data.m_Bursts[i].m_Time;
            // Both ends count: a burst includes itself at a difference of 0, and one exactly a
            // lifetime later is still added.
            if (dt >= 0.0f && dt <= lifetime)
                sum += std::max(data.m_Bursts[j].m_CountCurve.ValueRange().y, 0.0f);
        }
        bursts = std::max(bursts, sum);
    }
    estimate = std::min(estimate + bursts, 50000.0);
    // The particle maximum limits the estimate only when the ring buffer is off; the bound of
    // 50000 applies in every mode.
    if (m_ReadOnlyState->m_RingBufferMode == 0)
        estimate = std::min(estimate, double(m.initial.m_MaxNumParticles));
    const size_t capacity = RoundUpToMultiple(size_t(std::max(estimate, 0.0)), 32);
    // Capacity only grows here, so a smaller estimate never drops existing particles.
    if (capacity > m_Particles->GetCapacity())
        m_Particles->Reserve(capacity);
}
