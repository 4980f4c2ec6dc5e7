#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The per-particle random constant of the start speed.
constexpr uint32_t kStartSpeedSalt = 2527743459u;
constexpr float kMaxAgePercent = 100.00001f;
// The class of the 3D rigid body, looked up by id (its module lies above this one).
constexpr ClassID kRigidbodyClassID = 54;

bool RotationModulesEnabled(const ParticleSystemModules& modules)
{
    return modules.rotation.GetEnabled() || modules.rotationBySpeed.GetEnabled();
}

bool TrailsInParticleMode(const ParticleSystemModules& modules)
{
    return modules.trail.GetEnabled() && modules.trail.m_Mode == TrailModule::kParticles;
}

// Module pass 1 of a step over [from, to) with dt per lane of a block, in the fixed order;
// firstPass for the regular step over all particles, not for a block of newly emitted ones.
void ModulePassOne(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t from, size_t to, const float dt[4], bool firstPass)
{
    if (from >= to)
        return;
    ParticleSystemModules& modules = data.system->GetModules();
    const ParticleSystemReadOnlyState& settings = *data.readOnlyState;
    const ParticleSystemState& state = *data.state;
    modules.initial.Update(settings, *data.state, particles, from, to, dt, RotationModulesEnabled(modules));
    if (modules.externalForces.GetEnabled())
        modules.externalForces.Update(data.externalForces, settings, state, particles, from, to, dt);
    const float flip = modules.initial.m_RandomizeRotationDirection;
    if (modules.rotation.GetEnabled())
        modules.rotation.Update(particles, flip, from, to);
    if (modules.velocity.GetEnabled())
        modules.velocity.Update(settings, state, particles, from, to, dt);
    if (modules.noise.GetEnabled())
        modules.noise.Update(settings, particles, from, to, dt, firstPass, state.time);
    if (modules.inheritVelocity.GetEnabled())
        modules.inheritVelocity.Update(settings, state, particles, from, to);
    if (modules.force.GetEnabled())
        modules.force.Update(settings, state, particles, from, to, dt);
    if (modules.clampVelocity.GetEnabled())
        modules.clampVelocity.Update(settings, state, particles, from, to, dt);
    if (modules.rotationBySpeed.GetEnabled())
        modules.rotationBySpeed.Update(particles, flip, from, to);
    if (modules.customData.GetEnabled())
    {
        for (int s = 0; s < CustomDataModule::kStreamCount; ++s)
            if (modules.customData.m_Mode[s] != CustomDataModule::kDisabled && !particles.m_UsesCustomData[s])
                particles.EnableCustomData(s);
        modules.customData.Update(particles, from, to);
    }
}

// The trail step of particle mode; otherwise allocated trails are emptied.
void UpdateTrails(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t from, size_t to, float dt)
{
    ParticleSystemModules& modules = data.system->GetModules();
    if (TrailsInParticleMode(modules))
    {
        if (!particles.m_UsesTrails)
            particles.EnableTrails();
        modules.trail.Update(data, particles, from, std::min(to, particles.GetCount()), dt);
    }
    else if (particles.m_UsesTrails)
        for (uint64_t i = 0; i < particles.m_Trails.m_PointCount.size(); ++i)
            particles.m_Trails.ResetParticle(i);
}

// Whether a module reads current sizes during the steps (the sizes are then evaluated in every
// step instead of once after them).
bool NeedsSizesEveryStep(const ParticleSystemModules& modules)
{
    const ClampVelocityModule& clamp = modules.clampVelocity;
    return (clamp.GetEnabled() && clamp.m_Drag.GetScalar() != 0.0f && clamp.m_MultiplyDragByParticleSize) || modules.collision.GetEnabled() ||
           (modules.trail.GetEnabled() && modules.trail.m_SizeAffectsLifetime) || modules.trigger.GetEnabled();
}

// The size modules into currentSize for [from, to): size over lifetime, size by speed, then the
// noise module's size scaling, each on what the ones before it wrote.
void EvaluateSizes(const ParticleSystemModules& modules, ParticleSystemParticles& particles, size_t from, size_t to)
{
    if (from >= to)
        return;
    bool sizeWritten = false;
    if (modules.size.GetEnabled())
    {
        modules.size.Update(particles, from, to);
        sizeWritten = true;
    }
    if (modules.sizeBySpeed.GetEnabled())
    {
        modules.sizeBySpeed.Update(particles, from, to, sizeWritten);
        sizeWritten = true;
    }
    if (modules.noise.GetEnabled())
        modules.noise.ApplySize(particles, sizeWritten, from, to);
}

// The optional arrays the lifetime modules need, before every update.
void EnsureModuleArrays(ParticleSystem& system)
{
    ParticleSystemParticles& p = system.GetParticles();
    const ParticleSystemModules& m = system.GetModules();
    const bool rotation = m.rotation.GetEnabled(), rotationBySpeed = m.rotationBySpeed.GetEnabled();
    if ((rotation && m.rotation.m_SeparateAxes) || (rotationBySpeed && m.rotationBySpeed.m_SeparateAxes))
        p.Enable3DRotation();
    if (rotation || rotationBySpeed)
        p.EnableRotationalSpeed();
    const bool size = m.size.GetEnabled(), sizeBySpeed = m.sizeBySpeed.GetEnabled();
    if ((size && m.size.m_SeparateAxes) || (sizeBySpeed && m.sizeBySpeed.m_SeparateAxes))
        p.Enable3DSize();
    if (size || sizeBySpeed)
        p.EnableCurrentSize();
    if (m.inheritVelocity.GetEnabled() && m.inheritVelocity.m_Mode == 0)
        p.EnableInitialVelocity();
    if (m.velocity.GetEnabled() && m.velocity.NeedsSpeedModifier())
        p.EnableSpeedModifier();
    if (m.noise.GetEnabled() && m.noise.m_SizeAmount.GetScalar() > 0.0f)
    {
        p.EnableNoiseImpulse();
        p.EnableCurrentSize();
    }
}

void AdvanceTime(ParticleSystemState& state, const ParticleSystemReadOnlyState& settings, float x)
{
    state.time += x;
    if (settings.m_Looping)
    {
        while (state.time >= settings.m_LengthInSec)
        {
            state.time -= settings.m_LengthInSec;
            state.loopCount += 1;
        }
    }
    else
        state.time = std::min(state.time, settings.m_LengthInSec);
}

// Ages, moves and kills the particles of [from, to); to shrinks with the kills.
void AgeAndIntegrate(ParticleSystemUpdateData& data, ParticleSystemParticles& p, size_t from, size_t& to, float dt, uint64_t* counter)
{
    const ParticleSystemReadOnlyState& settings = *data.readOnlyState;
    const int32_t mode = settings.m_RingBufferMode;
    const size_t maxParticles = size_t(std::max(data.system->GetModules().initial.m_MaxNumParticles, 0));
    const float cap = mode == 1 ? 99.99999f : kMaxAgePercent;
    const float loopStart = settings.m_RingBufferLoopRange.x * 100.0f;
    const float loopEnd = settings.m_RingBufferLoopRange.y * 100.0f;
    float* age = p.m_AgePercent.data();
    const float* inverse = p.m_InvStartLifetime.data();
    const float ageStep = dt * 100.0f;
    if (mode == 2)
    {
        for (size_t i = from; i < to; ++i)
        {
            float a = age[i] + ageStep * inverse[i];
            if (i < maxParticles && a >= loopEnd)
                a -= loopEnd - loopStart;
            age[i] = std::min(a, cap);
        }
    }
    else
    {
        for (size_t i = from; i < to; ++i)
            age[i] = std::min(age[i] + ageStep * inverse[i], cap);
    }
    // Dead particles whose trails outlive them stay where they died while their trails fade.
    const TrailModule& trail = data.system->GetModules().trail;
    const bool keepTrails = TrailsInParticleMode(data.system->GetModules()) && !trail.m_DieWithParticles && p.m_UsesTrails;
    if (keepTrails)
        for (size_t i = from; i < to; ++i)
            if (age[i] > 100.0f)
                for (int axis = 0; axis < 3; ++axis)
                {
                    p.m_Velocity[axis][i] = 0.0f;
                    p.m_AnimatedVelocity[axis][i] = 0.0f;
                }
    const float* speedModifier = p.m_UsesSpeedModifier ? p.m_SpeedModifier.data() : nullptr;
    for (int axis = 0; axis < 3; ++axis)
    {
        float* position = p.m_Position[axis].data();
        const float* velocity = p.m_Velocity[axis].data();
        const float* animated = p.m_AnimatedVelocity[axis].data();
        if (speedModifier != nullptr)
            for (size_t i = from; i < to; ++i)
                position[i] += (velocity[i] + animated[i]) * dt * speedModifier[i];
        else
            for (size_t i = from; i < to; ++i)
                position[i] += (velocity[i] + animated[i]) * dt;
    }
    if (mode != 1)
    {
        // From the end down, so that the particle swapped into a hole is tested too.
        for (size_t i = to; i-- > from;)
        {
            if (!(p.m_AgePercent[i] > 100.0f) || (mode == 2 && i < maxParticles))
                continue;
            if (keepTrails && p.m_Trails.m_PointCount[i] > 0)
                continue;
            p.RemoveParticle(i);
            if (counter != nullptr && *counter > 0)
                --*counter;
            to = std::min(to, p.GetCount());
            if (i < to)
                ++i; // the particle moved into i is tested next
        }
    }
    to = std::min(to, p.GetCount());
    if (p.m_UsesRotationalSpeed)
        for (size_t i = from; i < to; ++i)
        {
            p.m_Rotation[2][i] += p.m_RotationalSpeed[2][i] * dt;
            if (p.m_Uses3DRotation)
            {
                p.m_Rotation[0][i] += p.m_RotationalSpeed[0][i] * dt;
                p.m_Rotation[1][i] += p.m_RotationalSpeed[1][i] * dt;
            }
        }
}

// The lights module's step: a copy of the template light on every lit particle of the range.
void PlaceParticleLights(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t from, size_t to)
{
    ParticleSystem& system = *data.system;
    ParticleSystemModules& modules = system.GetModules();
    LightsModulePlacement placement;
    placement.localToWorld = data.state->localToWorld;
    placement.worldSpace = data.readOnlyState->m_MoveWithTransform == 1;
    placement.emitterScale[0] = data.state->emitterScale.x;
    placement.emitterScale[1] = data.state->emitterScale.y;
    placement.emitterScale[2] = data.state->emitterScale.z;
    placement.meshRendering = data.meshRendering;
    placement.color = &modules.color;
    placement.colorBySpeed = &modules.colorBySpeed;
    modules.lights.Update(placement, particles, from, std::min(to, particles.GetCount()));
}

void SimulateStep(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t from, size_t to, uint64_t* counter, float dt)
{
    const float step[4] = {dt, dt, dt, dt};
    ModulePassOne(data, particles, from, to, step, true);
    AgeAndIntegrate(data, particles, from, to, dt, counter);
    const ParticleSystemModules& modules = data.system->GetModules();
    UpdateTrails(data, particles, from, to, dt);
    if (modules.lights.GetEnabled())
        PlaceParticleLights(data, particles, from, to);
    if (NeedsSizesEveryStep(modules))
        EvaluateSizes(modules, particles, from, std::min(to, particles.GetCount()));
}

// Closes the gap before the new particles and applies the ring buffer.
void PackAndRecycle(ParticleSystemUpdateData& data, ParticleSystemParticles& p, size_t start, size_t oldCount, size_t added, size_t maxParticles)
{
    p.CloseEmissionGap(start, oldCount, added);
    const int32_t mode = data.readOnlyState->m_RingBufferMode;
    ParticleSystemState& state = *data.state;
    if (mode == 0 || p.GetCount() <= maxParticles)
        return;
    if (mode == 1)
    {
        if (maxParticles > 0)
        {
            for (size_t i = maxParticles; i < p.GetCount(); ++i)
            {
                p.CopyParticle(size_t(state.ringBufferIndex), i);
                state.ringBufferIndex = int32_t((size_t(state.ringBufferIndex) + 1) % maxParticles);
            }
        }
        else
            state.ringBufferIndex = 0;
        p.Resize(maxParticles);
        return;
    }
    if (maxParticles == 0)
    {
        state.ringBufferIndex = 0;
        return;
    }
    // Each new particle swaps with the one at the ring index, using one spare slot at the end.
    const size_t count = p.GetCount();
    p.Resize(count + 1);
    for (size_t j = oldCount; j < count; ++j)
    {
        const size_t target = size_t(state.ringBufferIndex);
        if (target != j)
        {
            p.CopyParticle(count, target);
            p.CopyParticle(target, j);
            p.CopyParticle(j, count);
        }
        state.ringBufferIndex = int32_t((target + 1) % maxParticles);
    }
    p.Resize(count);
}

// Start values, start speed and the share of the step each new particle already lived.
void InitializeNewParticles(ParticleSystemUpdateData& data, ParticleSystemParticles& p, size_t first, size_t end, uint64_t rateCount, float step,
                            float stepsAfter, float normStart, float normEnd, const Vector3f& emitterVelocity, const Matrix4x4f& emitterMatrix)
{
    ParticleSystem& system = *data.system;
    ParticleSystemModules& modules = system.GetModules();
    const ParticleSystemReadOnlyState& settings = *data.readOnlyState;
    const ParticleSystemEmissionState& emission = data.state->emissionState;
    const auto fractionOf = [&](size_t i) {
        const size_t k = i - first;
        const float f = k < rateCount ? emission.emitInterval * (emission.toEmitAccumulator + float(k)) : 0.0f;
        return std::clamp(f, 0.000001f, 1.0f);
    };
    const size_t blockEnd = RoundUpToMultiple(end, 4);
    for (size_t block = first; block < blockEnd; block += 4)
    {
        float time[4];
        for (size_t lane = 0; lane < 4; ++lane)
            time[lane] = std::clamp(normEnd + fractionOf(block + lane) * (normStart - normEnd), 0.0f, 1.0f);
        modules.initial.Start(p, emitterMatrix, block, time);
        if (block + 4 >= blockEnd)
            break;
    }
    // The shape places the new particles and gives them their unit start directions.
    if (modules.shape.GetEnabled())
        modules.shape.PlaceNewParticles(*data.state, p, emission, emitterMatrix, first, true, end - first);
    // The emitter's velocity at birth, in a simulation space other than local.
    const bool inherit = modules.inheritVelocity.GetEnabled() && settings.m_MoveWithTransform != 0;
    const bool sizesEveryStep = NeedsSizesEveryStep(modules);
    // The speed a step of 0 (script emission) or a stopped speed never moves a particle back.
    const float travelPerStep = settings.m_SimulationSpeed > 0.0f ? step / settings.m_SimulationSpeed : 0.0f;
    for (size_t block = first; block < end; block += 4)
    {
        float age[4];
        for (size_t lane = 0; lane < 4; ++lane)
            age[lane] = step * fractionOf(block + lane);
        const size_t blockTo = std::min(block + 4, end);
        for (size_t i = block; i < blockTo; ++i)
        {
            const float f = fractionOf(i);
            const float normTime = std::clamp(normEnd + f * (normStart - normEnd), 0.0f, 1.0f);
            const float speed = modules.initial.m_StartSpeed.Evaluate(normTime, SeedRandom01(p.m_RandomSeed[i], kStartSpeedSalt));
            for (int axis = 0; axis < 3; ++axis)
                p.m_Velocity[axis][i] *= speed;
        }
        if (inherit)
            modules.inheritVelocity.ApplyAtBirth(p, block, blockTo, emitterVelocity);
        ModulePassOne(data, p, block, blockTo, age, false);
        if (TrailsInParticleMode(modules))
            UpdateTrails(data, p, block, blockTo, 0.0f);
        for (size_t i = block; i < blockTo; ++i)
        {
            const float f = fractionOf(i);
            const float a = age[i - block];
            p.m_AgePercent[i] = std::min(p.m_AgePercent[i] + a * 100.0f * p.m_InvStartLifetime[i], kMaxAgePercent);
            const float speedModifier = p.m_UsesSpeedModifier ? p.m_SpeedModifier[i] : 1.0f;
            for (int axis = 0; axis < 3; ++axis)
            {
                p.m_Position[axis][i] -= (&emitterVelocity.x)[axis] * travelPerStep * (stepsAfter + f);
                p.m_Position[axis][i] += (p.m_Velocity[axis][i] + p.m_AnimatedVelocity[axis][i]) * a * speedModifier;
            }
            if (p.m_UsesRotationalSpeed)
            {
                p.m_Rotation[2][i] += p.m_RotationalSpeed[2][i] * a;
                if (p.m_Uses3DRotation)
                {
                    p.m_Rotation[0][i] += p.m_RotationalSpeed[0][i] * a;
                    p.m_Rotation[1][i] += p.m_RotationalSpeed[1][i] * a;
                }
            }
        }
        if (sizesEveryStep)
            EvaluateSizes(modules, p, block, blockTo);
    }
}

// Velocity times the start speed at the normalised emission time, for [from, to).
void ApplyStartSpeed(ParticleSystem& system, ParticleSystemParticles& p, size_t from, size_t to, float normTime)
{
    const MinMaxCurve& speed = system.GetModules().initial.m_StartSpeed;
    for (size_t i = from; i < to; ++i)
    {
        const float s = speed.Evaluate(normTime, SeedRandom01(p.m_RandomSeed[i], kStartSpeedSalt));
        for (int axis = 0; axis < 3; ++axis)
            p.m_Velocity[axis][i] *= s;
    }
}

// The arrays a script particle needs, from its record.
void EnableArraysFor(ParticleSystem& system, const ParticleSystemParticleRecord& record)
{
    ParticleSystemParticles& p = system.GetParticles();
    ParticleSystemState& state = system.GetState();
    const Vector3f& spin = record.rotationalSpeed;
    if (spin.x != 0.0f || spin.y != 0.0f || spin.z != 0.0f)
        p.EnableRotationalSpeed();
    if ((record.flags & ParticleSystemParticleRecord::kRotation3D) != 0)
    {
        p.Enable3DRotation();
        state.forced3DRotation = true;
    }
    if ((record.flags & ParticleSystemParticleRecord::kSize3D) != 0)
    {
        p.Enable3DSize();
        state.forced3DSize = true;
    }
    if ((record.flags & ParticleSystemParticleRecord::kMeshIndex) != 0)
        p.EnableMeshIndex();
    const Vector3f& axis = record.axisOfRotation;
    if (axis.x != 0.0f || axis.y != 0.0f || axis.z != 0.0f)
        p.EnableAxisOfRotation();
}

void NoteScriptStartSize(ParticleSystemState& state, const ParticleSystemParticleRecord& record)
{
    state.maxScriptStartSize = std::max({state.maxScriptStartSize, record.startSize.x, record.startSize.y, record.startSize.z});
}

void SubStepLoop(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, float step)
{
    ParticleSystem& system = *data.system;
    ParticleSystemState& state = *data.state;
    const ParticleSystemReadOnlyState& settings = *data.readOnlyState;
    const bool fixed = (data.updateFlags & ParticleSystemUpdateData::kFixedTimeStep) != 0;
    const bool coarse = (data.updateFlags & ParticleSystemUpdateData::kNoCoarseSteps) == 0;
    const float t0 = state.time;
    const float limit = fixed ? step : 0.000001f;
    float previous = step;
    float P = state.pendingTime;
    if (P < limit)
        return;
    float currentLimit = limit;
    do
    {
        float h = std::min(P, step);
        if (coarse)
        {
            if (P > 10.0f)
                h = previous > 1.0f ? previous : std::min(settings.m_LengthInSec, 1.0f);
            else if (P > 5.0f)
                h = previous > 0.2f ? previous : std::min(settings.m_LengthInSec, 0.2f);
        }
        previous = h;
        const float windowStart = h < settings.m_LengthInSec ? state.time : state.time + 0.000001f;
        if (state.startDelayRemaining < h)
            AdvanceTime(state, settings, h - state.startDelayRemaining);
        if (!settings.m_Looping && state.time >= settings.m_LengthInSec && !state.stopEmitting)
            system.EndEmission(true); // inside the update: nothing to synchronise
        if (system.GetModules().shape.GetEnabled())
            system.GetModules().shape.Update(settings, state, h);
        SimulateStep(data, particles, 0, particles.GetCount(), nullptr, h);
        if (!state.stopEmitting)
        {
            float e = h;
            if (t0 == 0.0f)
            {
                state.startDelayRemaining -= e;
                e = std::max(-state.startDelayRemaining, 0.0f);
                e = std::min(e, h);
                state.startDelayRemaining = std::max(state.startDelayRemaining, 0.0f);
            }
            if (e > 0.0f && system.GetModules().emission.GetEnabled())
            {
                uint64_t rate = 0;
                const uint64_t total = EmissionModule::EmitOverTime(
                    state.emissionState, rate, system.GetModules().emission.m_Data, windowStart, state.time, settings.m_LengthInSec);
                EmitParticles(data, rate, total, state.time, e, std::max(P / h - 1.0f, 0.0f));
            }
        }
        P = state.pendingTime -= h;
        // The force fields of the next step are selected by the bounds.
        if (P >= h && system.GetModules().externalForces.GetEnabled())
            UpdateBounds(system);
        if (fixed)
            currentLimit = h;
    } while (P >= currentLimit && P > 0.0f);
}
}

void PrepareShape(ParticleSystem& system)
{
    ShapeModule& shape = system.GetModules().shape;
    if (shape.GetEnabled())
        shape.Prepare(&system, system.GetState().worldToLocal);
}

ParticleSystemUpdateData MakeUpdateData(ParticleSystem& system, float deltaTime, int32_t flags)
{
    ParticleSystemUpdateData data;
    data.system = &system;
    data.readOnlyState = &system.GetSettings();
    data.state = &system.GetState();
    data.deltaTime = deltaTime;
    data.updateFlags = flags;
    if (system.GetModules().externalForces.GetEnabled())
        system.GetModules().externalForces.GatherInfluences(data.externalForces);
    if (system.GetModules().lights.GetEnabled())
    {
        system.GetModules().lights.RefreshTemplate();
        RegisterParticleLightCulling();
        const GameObject* gameObject = system.GetGameObject();
        const ParticleSystemRenderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
        data.meshRendering = renderer != nullptr && renderer->GetSettings().renderMode == kParticleRenderMesh;
    }
    return data;
}

float SubStepSize(bool fixedTimeStep, bool useUnscaledTime, float dt)
{
    const TimeManager& time = GetTimeManager();
    if (fixedTimeStep)
        return IsWorldPlaying() ? time.GetFixedDeltaTime() : 0.02f;
    (void)useUnscaledTime;
    const float m = time.GetMaximumParticleTimestep();
    if (dt <= m)
        return dt;
    return dt / std::ceil(dt / m);
}

void EmitParticles(ParticleSystemUpdateData& data, uint64_t rateCount, uint64_t total, float time, float step, float stepsAfter)
{
    if (total == 0)
        return;
    ParticleSystem& system = *data.system;
    ParticleSystemParticles& p = system.GetParticles();
    const ParticleSystemReadOnlyState& settings = *data.readOnlyState;
    const size_t maxParticles = size_t(std::max(system.GetModules().initial.m_MaxNumParticles, 0));
    const ParticleSystemParticles::EmissionRange range = p.ReserveForEmission(size_t(total), maxParticles, settings.m_RingBufferMode);
    if (range.allowed > 0)
    {
        const float normEnd = time / settings.m_LengthInSec;
        const float normStart = (time - step) / settings.m_LengthInSec;
        const bool local = settings.m_MoveWithTransform == 0;
        const Vector3f velocity = local ? Vector3f(0.0f, 0.0f, 0.0f) : data.state->emitterVelocity;
        const Matrix4x4f& matrix = local ? kMatrix4x4Identity : data.state->emitterToSimulation;
        InitializeNewParticles(data, p, range.start, range.start + range.allowed, rateCount, step, stepsAfter, normStart, normEnd, velocity, matrix);
    }
    PackAndRecycle(data, p, range.start, range.oldCount, range.allowed, maxParticles);
    LightsModule& lights = system.GetModules().lights;
    if (lights.GetEnabled() && range.allowed > 0)
        lights.AssignLights(p, p.GetCount() - std::min(p.GetCount(), range.allowed), range.allowed);
    // New particles born dead (a lifetime shorter than their share of the step) go at once.
    for (size_t i = p.GetCount(); i-- > range.oldCount;)
        if (p.m_AgePercent[i] > 100.0f && (settings.m_RingBufferMode == 0 || i >= maxParticles))
            p.RemoveParticle(i);
}

void EmitFromScript(ParticleSystem& system, int32_t count)
{
    if (count <= 0)
        return;
    system.SyncJobs(false);
    system.PlayIfNeeded();
    ParticleSystemState& state = system.GetState();
    // The emitter as it stands now, for this emission only.
    const Matrix4x4f localToWorld = state.localToWorld, worldToLocal = state.worldToLocal, emitterToSimulation = state.emitterToSimulation;
    const Matrix3x3f emitterRotation = state.emitterRotation;
    const Quaternionf emitterWorldRotation = state.emitterWorldRotation;
    const Vector3f emitterScale = state.emitterScale, shapeScale = state.shapeScale;
    UpdateEmitterMatrices(system);
    EnsureModuleArrays(system);
    ParticleSystemUpdateData data = MakeUpdateData(system, 0.0f, 0);
    PrepareShape(system);
    EmitParticles(data, 0, uint64_t(count), state.time, 0.0f, 0.0f);
    system.GetModules().shape.EndUpdate();
    state.localToWorld = localToWorld;
    state.worldToLocal = worldToLocal;
    state.emitterToSimulation = emitterToSimulation;
    state.emitterRotation = emitterRotation;
    state.emitterWorldRotation = emitterWorldRotation;
    state.emitterScale = emitterScale;
    state.shapeScale = shapeScale;
}

void UpdateBody(ParticleSystemUpdateData& data, int32_t collisionRaycastBudget)
{
    ParticleSystem& system = *data.system;
    ParticleSystemState& state = *data.state;
    const ParticleSystemReadOnlyState& settings = *data.readOnlyState;
    ParticleSystemParticles& particles = system.GetParticles();
    state.collisionRaycasts = RoundUpToMultiple(size_t(std::max(collisionRaycastBudget, 0)), 4);
    EnsureModuleArrays(system);
    const Vector3f position = state.emitterToSimulation.GetPosition();
    if (state.firstUpdate)
    {
        state.previousEmitterPosition = position;
        state.firstUpdate = false;
    }
    const float t = data.deltaTime;
    if (t > 0.0001f)
    {
        if (state.useRigidbodyVelocity)
            state.emitterVelocity = ((state.rigidbodyPreviousPosition - state.previousEmitterPosition) - (state.rigidbodyPosition - position)) / t +
                                    state.rigidbodyVelocity;
        else
            state.emitterVelocity = (position - state.previousEmitterPosition) / t;
    }
    const float dt = t * std::max(settings.m_SimulationSpeed, 0.0f);
    const float step = SubStepSize((data.updateFlags & ParticleSystemUpdateData::kFixedTimeStep) != 0, settings.m_UseUnscaledTime, dt);
    if (step < 0.00001f)
        return;
    state.pendingTime += dt;
    const ParticleSystemEmissionData& emission = system.GetModules().emission.m_Data;
    if (!state.stopEmitting && system.GetModules().emission.GetEnabled() && emission.m_RateOverDistance.GetScalar() > 0.0f)
    {
        const float end = state.pendingTime + state.time;
        const float c = settings.m_Looping ? std::fmod(end, settings.m_LengthInSec) : std::min(end, settings.m_LengthInSec);
        const uint64_t n = EmissionModule::EmitOverDistance(state.emissionState, emission, state.emitterVelocity, c, dt, settings.m_LengthInSec);
        EmitParticles(data, n, n, c, dt, 0.0f);
    }
    SubStepLoop(data, particles, step);
    if (!NeedsSizesEveryStep(system.GetModules()))
        EvaluateSizes(system.GetModules(), particles, 0, particles.GetCount());
    UpdateBounds(system);
}

void UpdateRigidbodyVelocity(ParticleSystem& system)
{
    ParticleSystemState& state = system.GetState();
    const bool wasUsed = state.useRigidbodyVelocity;
    state.useRigidbodyVelocity = false;
    IPhysics* physics = GetIPhysics();
    const ClassType* rigidbodyType = FindClassTypeByClassID(kRigidbodyClassID);
    if (!IsWorldPlaying() || !system.GetSettings().m_UseRigidbodyForVelocity || physics == nullptr || rigidbodyType == nullptr)
        return;
    GameObject* object = system.GetGameObject();
    Transform* transform = object != nullptr ? object->QueryTransform() : nullptr;
    Vuzad::Component* body = nullptr;
    for (; transform != nullptr && body == nullptr; transform = transform->GetParent())
        if (GameObject* holder = transform->GetGameObject())
            body = holder->FindComponentOfType(*rigidbodyType);
    if (body == nullptr || physics->GetIsKinematic(*body))
        return;
    Transform* bodyTransform = body->GetGameObject() != nullptr ? body->GetGameObject()->QueryTransform() : nullptr;
    const Vector3f position = bodyTransform != nullptr ? bodyTransform->GetLocalToWorldMatrix().GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    state.rigidbodyVelocity = physics->GetRigidbodyVelocity(*body);
    state.rigidbodyPreviousPosition = wasUsed && !state.firstUpdate ? state.rigidbodyPosition : position;
    state.rigidbodyPosition = position;
    state.useRigidbodyVelocity = true;
}

void UpdateEmitterMatrices(ParticleSystem& system)
{
    ParticleSystemState& state = system.GetState();
    GameObject* object = system.GetGameObject();
    Transform* transform = object != nullptr ? object->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    state.localToWorld = transform->GetLocalToWorldMatrix();
    state.worldToLocal = transform->GetWorldToLocalMatrix();
    state.emitterWorldRotation = transform->GetRotation();
    const bool world = system.GetSettings().m_MoveWithTransform != 0;
    state.emitterToSimulation = world ? state.localToWorld : kMatrix4x4Identity;
}

void UpdateBounds(ParticleSystem& system)
{
    ParticleSystemState& state = system.GetState();
    ParticleSystemParticles& p = system.GetParticles();
    if (p.GetCount() == 0)
    {
        state.boundsMin = state.boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        const float* values = p.m_Position[axis].data();
        const auto [low, high] = std::minmax_element(values, values + p.GetCount());
        (&state.boundsMin.x)[axis] = *low;
        (&state.boundsMax.x)[axis] = *high;
    }
}

void Simulate(ParticleSystem& system, bool restart, float t)
{
    ParticleSystemState& state = system.GetState();
    ParticleSystemReadOnlyState& settings = system.GetSettings();
    float duration = t;
    if (restart)
    {
        system.ResetSeeds();
        state.needRestart = true;
        state.stopEmitting = true;
        state.stopTime = GetTimeManager().GetCurTime();
        system.StopAndClear();
        system.Play(false);
        // The warm-up starts the longest lifetime before the cycle's start.
        const float fixedStep = GetTimeManager().GetFixedDeltaTime();
        const float c = system.GetModules().initial.m_StartLifetime.ValueRange().y;
        const float D = settings.m_LengthInSec;
        const float s = -c + D * std::ceil(c / D);
        const float u = c + s;
        if (!(s + fixedStep > s) || !(u + fixedStep > u))
        {
            ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.",
                              system.GetInstanceID());
            state.needRestart = true;
            state.stopEmitting = true;
            state.stopTime = GetTimeManager().GetCurTime();
            system.StopAndClear();
            return;
        }
        state.time = std::fmod(s, D);
        duration = c / std::max(settings.m_SimulationSpeed, 0.001f);
    }
    state.playState = ParticleSystemState::kPlaying;
    UpdateEmitterMatrices(system);
    ParticleSystemUpdateData data = MakeUpdateData(system, duration, ParticleSystemUpdateData::kFixedTimeStep);
    PrepareShape(system);
    UpdateBody(data, system.m_CollisionRaycastBudget);
    system.GetModules().shape.EndUpdate();
    state.previousEmitterPosition = state.emitterToSimulation.GetPosition();
    state.playState = ParticleSystemState::kPaused;
    state.needRestart = false;
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->Remove(system);
}

void Prewarm(ParticleSystem& system)
{
    const ParticleSystemReadOnlyState& settings = system.GetSettings();
    if (settings.m_Prewarm && settings.m_Looping)
        Simulate(system, true, 0.0f);
}

void EmitParticleExternal(ParticleSystem& system, const ParticleSystemParticleRecord& given)
{
    system.SyncJobs(true);
    ParticleSystemState& state = system.GetState();
    ParticleSystemParticleRecord record = given;
    state.scriptEmitted = true;
    record.remainingLifetime = std::min(record.remainingLifetime, record.startLifetime);
    NoteScriptStartSize(state, record);
    if (!(record.remainingLifetime > 0.0f))
        return;
    system.PlayIfNeeded();
    EnableArraysFor(system, record);
    ParticleSystemParticles& p = system.GetParticles();
    const ParticleSystemReadOnlyState& settings = system.GetSettings();
    const size_t maxParticles = size_t(std::max(system.GetModules().initial.m_MaxNumParticles, 0));
    const ParticleSystemParticles::EmissionRange range = p.ReserveForEmission(1, maxParticles, settings.m_RingBufferMode);
    if (range.allowed == 0)
        return;
    record.initialVelocity = settings.m_MoveWithTransform == 1 ? state.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);
    // Written at the old count and repeated up to the end of its block of four.
    const size_t oldCount = range.oldCount;
    const size_t blockEnd = RoundUpToMultiple(oldCount + 1, 4);
    p.Resize(std::max(blockEnd, p.GetCount()));
    for (size_t i = oldCount; i < blockEnd; ++i)
        WriteScriptParticles(p, &record, 1, i);
    p.Resize(oldCount + 1);
    if (!system.IsPlaying())
        UpdateBounds(system);
}

void EmitParticlesExternal(ParticleSystem& system, const ParticleSystemEmitParams& params, int32_t count)
{
    if (count <= 0)
        return;
    system.SyncJobs(true);
    ParticleSystemState& state = system.GetState();
    const ParticleSystemReadOnlyState& settings = system.GetSettings();
    state.scriptEmitted = true;
    system.PlayIfNeeded();
    UpdateEmitterMatrices(system);
    EnsureModuleArrays(system);
    EnableArraysFor(system, params.particle);
    ParticleSystemParticles& p = system.GetParticles();
    const bool world = settings.m_MoveWithTransform == 1;
    const size_t total = size_t(count);
    dynamic_array<ParticleSystemParticleRecord> records(kMemTempAlloc);
    records.resize_uninitialized(RoundUpToMultiple(total, 4));
    for (ParticleSystemParticleRecord& record : records)
    {
        record = params.particle;
        record.initialVelocity = world ? state.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);
    }
    const Matrix4x4f& emitterMatrix = settings.m_MoveWithTransform == 0 ? kMatrix4x4Identity : state.emitterToSimulation;
    system.GetModules().initial.StartEmitParams(settings, state, p, emitterMatrix, params, records.data(), records.size());
    for (ParticleSystemParticleRecord& record : records)
    {
        record.remainingLifetime = std::min(record.remainingLifetime, record.startLifetime);
        NoteScriptStartSize(state, record);
    }
    const size_t maxParticles = size_t(std::max(system.GetModules().initial.m_MaxNumParticles, 0));
    const ParticleSystemParticles::EmissionRange range = p.ReserveForEmission(total, maxParticles, settings.m_RingBufferMode);
    WriteScriptParticles(p, records.data(), range.allowed, range.start);
    for (size_t i = range.start + range.allowed; i < p.GetCount(); ++i)
        WriteScriptParticles(p, records.data(), 1, i);
    ShapeModule& shape = system.GetModules().shape;
    if ((!params.positionSet || params.applyShapeToPosition) && shape.GetEnabled() && range.allowed > 0)
    {
        // The shape places this emission with generators seeded from the system's seed; the
        // emission time of every particle is the end of the step.
        const RandomGenerator4 kept = shape.GetRandom().state;
        shape.GetRandom().Seed(settings.m_RandomSeed);
        PrepareShape(system);
        shape.PlaceNewParticles(state, p, ParticleSystemEmissionState(), emitterMatrix, range.start, !params.axisOfRotationSet, range.allowed);
        shape.EndUpdate();
        shape.GetRandom().state = kept;
        if (params.velocitySet)
            for (size_t i = range.start; i < range.start + range.allowed; ++i)
                for (int axis = 0; axis < 3; ++axis)
                    p.m_Velocity[axis][i] = (&records[i - range.start].velocity.x)[axis];
    }
    for (size_t i = range.start; i < range.start + range.allowed; ++i)
    {
        if (p.m_UsesTrails)
            p.m_Trails.ResetParticle(i);
        for (int stream = 0; stream < 2; ++stream)
            if (p.m_UsesCustomData[stream])
                for (int c = 0; c < 4; ++c)
                    p.m_CustomData[stream][c][i] = 0.0f;
    }
    if (!params.velocitySet)
        ApplyStartSpeed(system, p, range.start, range.start + range.allowed, state.time / settings.m_LengthInSec);
    if (world && system.GetModules().inheritVelocity.GetEnabled())
        system.GetModules().inheritVelocity.ApplyAtBirth(p, range.start, range.start + range.allowed, state.emitterVelocity);
    ParticleSystemUpdateData data = MakeUpdateData(system, 0.0f, 0);
    PackAndRecycle(data, p, range.start, range.oldCount, range.allowed, maxParticles);
    LightsModule& lights = system.GetModules().lights;
    if (lights.GetEnabled() && range.allowed > 0)
        lights.AssignLights(p, p.GetCount() - std::min(p.GetCount(), range.allowed), range.allowed);
    if (!system.IsPlaying())
        UpdateBounds(system);
}

int32_t EffectiveCullingMode(const ParticleSystem& system)
{
    const ParticleSystemReadOnlyState& settings = system.GetSettings();
    if (settings.m_CullingMode != 0)
        return settings.m_CullingMode;
    if (!settings.m_Looping)
        return 3;
    const ParticleSystemState& state = system.GetState();
    return state.supportsProcedural && !state.scriptEmitted ? 2 : 3;
}

bool IsAliveAt(const ParticleSystem& system, double now)
{
    const ParticleSystemReadOnlyState& settings = system.GetSettings();
    const ParticleSystemState& state = system.GetState();
    const double lifetime = system.GetModules().initial.m_StartLifetime.GetScalar();
    if (!settings.m_Looping && now - state.cullTime + state.time > settings.m_LengthInSec + lifetime)
        return false;
    if (state.stopEmitting && now - state.stopTime > lifetime)
        return false;
    return true;
}

void CullIfNeeded(ParticleSystem& system)
{
    if (!system.GetState().culled && EffectiveCullingMode(system) != 3)
        Cull(system);
}

void Cull(ParticleSystem& system)
{
    if (!IsWorldPlaying())
        return;
    system.SyncJobs(true);
    system.GetState().culled = true;
    system.GetState().cullTime = GetTimeManager().GetCurTime();
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->Remove(system);
}

void Uncull(ParticleSystem& system)
{
    ParticleSystemState& state = system.GetState();
    if (!state.culled)
        return;
    state.culled = false;
    if (!system.IsPlaying())
        return;
    const double now = GetTimeManager().GetCurTime();
    if (!IsAliveAt(system, now))
    {
        state.needRestart = true;
        state.stopEmitting = true;
        state.stopTime = now;
        system.StopAndClear();
        return;
    }
    const bool needRestart = state.needRestart;
    const bool stopEmitting = state.stopEmitting;
    const double stopTime = state.stopTime;
    const ParticleSystemReadOnlyState& settings = system.GetSettings();
    const auto wrapped = [&](double t) { return float(settings.m_Looping ? std::fmod(t, double(settings.m_LengthInSec)) : t); };
    if (EffectiveCullingMode(system) == 1)
    {
        const double missed = now - state.cullTime;
        if (state.cullTime < state.stopTime)
        {
            // Emission stopped while culled: emit up to the stop, then only age.
            const double untilStop = state.stopTime - state.cullTime;
            state.stopEmitting = false;
            Simulate(system, false, wrapped(untilStop));
            state.stopEmitting = true;
            Simulate(system, false, wrapped(missed - untilStop));
        }
        else if (missed > 0.0)
            Simulate(system, false, wrapped(missed));
    }
    state.needRestart = false;
    system.Play(true);
    state.needRestart = needRestart;
    state.stopEmitting = stopEmitting;
    state.stopTime = stopTime;
}
