/*
 * Advances particle systems: stepping, emission, sub-emitters, bounds, script emission, warm-up
 * and culling. UpdateBody derives the emitter velocity, adds the scaled time to a pending amount
 * and lets SubStepLoop consume it; each step moves the living particles before it emits new ones.
 * New particles are reserved behind the old ones, initialised in blocks of four and then packed
 * down onto the old count. Systems in procedural mode store emission records instead and rebuild
 * their particles from them after the loop. The emitter matrices have to be current before the
 * update data and the shape are prepared.
 */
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
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The per-particle random constant of the start speed.
constexpr uint32_t kStartSpeedSalt = 2527743459u;
// Just above 100, so a finished particle passes the tests for more than 100 while its age stops
// growing.
constexpr float kMaxAgePercent = 100.00001f;
// The classes of the 3D and 2D rigid bodies, looked up by id (their modules lie above this one).
constexpr ClassID kRigidbodyClassID = 54;
constexpr ClassID kRigidbody2DClassID = 50;

bool RotationModulesEnabled(const ParticleSystemModules& modules)
{
    return modules.rotation.GetEnabled() || modules.rotationBySpeed.GetEnabled();
}

// Ribbons are drawn from the current positions, so only particle mode needs a history per
// particle.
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
    // The order of the modules is part of the result. The clamp follows the force and velocity
    // modules, and rotation by speed follows the clamp, so each works on the velocities left by
    // those before it.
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
        // A stream may have been switched on since the last step, so its arrays are created before
        // the module writes into them.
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
        // The history is allocated on first use, which covers a module switched on while the
        // system runs.
        if (!particles.m_UsesTrails)
            particles.EnableTrails();
        // Kills may have shrunk the system since the caller chose its range, so the end is cut at
        // the current count.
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
    // SimulateStep, InitializeNewParticles, UpdateBody and EmitFromSubEmitter ask the same
    // question, so the sizes are evaluated either inside the steps or after them. A new module
    // that reads sizes during a step has to be added here, or it sees stale values.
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
    // Tells the next module whether the current sizes already hold a result of this evaluation
    // that it should build on.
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
    // Arrays are switched on here but not off. Sub-emitter children pass through here too, before
    // a parent writes particles into them.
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
    // Mode 0 is the one that needs the velocity at birth kept per particle.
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
    // With a length of 5, a time of 4.9 and a step of 0.3, a looping system ends at 0.2 with one
    // more loop counted. The loop needs a positive length. Without looping the time stops exactly
    // at the length, which the end test in SubStepLoop relies on.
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
    // In mode 1 the age stops just below 100, so particles do not die of age there; PackAndRecycle
    // replaces them when new ones need the room.
    const float cap = mode == 1 ? 99.99999f : kMaxAgePercent;
    const float loopStart = settings.m_RingBufferLoopRange.x * 100.0f;
    const float loopEnd = settings.m_RingBufferLoopRange.y * 100.0f;
    float* age = p.m_AgePercent.data();
    const float* inverse = p.m_InvStartLifetime.data();
    // Ages are percentages of the lifetime: a step of 0.02 with an inverse lifetime of 0.5 adds 1
    // percent.
    const float ageStep = dt * 100.0f;
    if (mode == 2)
    {
        for (size_t i = from; i < to; ++i)
        {
            float a = age[i] + ageStep * inverse[i];
            // With a loop range of 0.2 to 0.8, an age of 81 goes back to 21. Slots from
            // maxParticles on hold surplus particles, which age past the range and die normally.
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
    // Such a particle keeps its slot after its end until the trail module has emptied its history.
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
    // Mode 1 is left out because its age cap stays below the limit tested here.
    if (mode != 1)
    {
        // From the end down, so that the particle swapped into a hole is tested too.
        for (size_t i = to; i-- > from;)
        {
            // In mode 2 the slots below the maximum loop instead of dying, so only surplus
            // particles can go.
            if (!(p.m_AgePercent[i] > 100.0f) || (mode == 2 && i < maxParticles))
                continue;
            if (keepTrails && p.m_Trails.m_PointCount[i] > 0)
                continue;
            // Has to come before the removal, since the sub-emitters read the dying particle from
            // slot i.
            if (data.subEmitterCounts[SubEmitterData::kDeath] > 0)
                TriggerDeathSubEmitters(data, p, i);
            p.RemoveParticle(i);
            // The counter belongs to EmitFromSubEmitter, which uses it to know how many of its new
            // particles are left.
            if (counter != nullptr && *counter > 0)
                --*counter;
            // The end follows the smaller count. If the removed particle was the last one, i
            // equals the new end and nothing needs testing again; otherwise the extra increment
            // cancels the loop's decrement.
            to = std::min(to, p.GetCount());
            if (i < to)
                ++i; // the particle moved into i is tested next
        }
    }
    to = std::min(to, p.GetCount());
    // Comes after the kills, so only the survivors turn. Without 3D rotation the z angle alone is
    // used.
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
    // Gathers what the lights module needs to place, scale and colour the lights. Whether the
    // system renders meshes was looked up in MakeUpdateData, so nothing is searched here during a
    // step.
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

// The velocities are settled first, then ageing and movement follow, and then the modules that
// react to the new positions. Collision, triggers and trails run before the sizes are evaluated,
// so they work with the sizes of the previous evaluation.
void SimulateStep(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t from, size_t to, uint64_t* counter, float dt)
{
    // The modules take one time per lane of a block, because new particles have lived different
    // shares of a step. In a regular step the four are equal.
    const float step[4] = {dt, dt, dt, dt};
    ModulePassOne(data, particles, from, to, step, true);
    // This call may lower to, and the later calls cut their ranges at the live count again, as the
    // modules between them may change it.
    AgeAndIntegrate(data, particles, from, to, dt, counter);
    ParticleSystemModules& modules = data.system->GetModules();
    if (modules.collision.GetEnabled())
        modules.collision.Update(data, particles, from, std::min(to, particles.GetCount()), step);
    if (modules.trigger.GetEnabled())
        modules.trigger.Update(data, particles, from, std::min(to, particles.GetCount()), dt);
    UpdateTrails(data, particles, from, to, dt);
    if (modules.lights.GetEnabled())
        PlaceParticleLights(data, particles, from, to);
    if (NeedsSizesEveryStep(modules))
        EvaluateSizes(modules, particles, from, std::min(to, particles.GetCount()));
    if (modules.sub.GetEnabled())
        modules.sub.UpdateBirth(data, particles, from, std::min(to, particles.GetCount()), step);
}

// Closes the gap before the new particles and applies the ring buffer.
void PackAndRecycle(ParticleSystemUpdateData& data, ParticleSystemParticles& p, size_t start, size_t oldCount, size_t added, size_t maxParticles)
{
    // The reserved range may begin behind the old count. Afterwards the new particles lie directly
    // at oldCount, which the code below relies on.
    p.CloseEmissionGap(start, oldCount, added);
    const int32_t mode = data.readOnlyState->m_RingBufferMode;
    ParticleSystemState& state = *data.state;
    if (mode == 0 || p.GetCount() <= maxParticles)
        return;
    if (mode == 1)
    {
        if (maxParticles > 0)
        {
            // Each surplus particle overwrites the slot at the ring index. With a maximum of 4, an
            // index of 3 and 6 particles, particle 4 goes to slot 3 and particle 5 to slot 0, the
            // index ends at 1 and the count returns to 4.
            for (size_t i = maxParticles; i < p.GetCount(); ++i)
            {
                // The overwritten particle ends here without having aged out, so its death
                // sub-emitters have to fire before the copy destroys it.
                if (data.subEmitterCounts[SubEmitterData::kDeath] > 0)
                    TriggerDeathSubEmitters(data, p, size_t(state.ringBufferIndex));
                p.CopyParticle(size_t(state.ringBufferIndex), i);
                state.ringBufferIndex = int32_t((size_t(state.ringBufferIndex) + 1) % maxParticles);
            }
        }
        else
        {
            // Without any room all particles go, and each one's death is reported before the
            // resize below drops them.
            if (data.subEmitterCounts[SubEmitterData::kDeath] > 0)
                for (size_t i = 0; i < p.GetCount(); ++i)
                    TriggerDeathSubEmitters(data, p, i);
            state.ringBufferIndex = 0;
        }
        p.Resize(maxParticles);
        return;
    }
    // Mode 2 keeps its particles here; with a maximum of zero none of them loops, so they die of
    // age. The early return also avoids a modulo by zero below.
    if (maxParticles == 0)
    {
        state.ringBufferIndex = 0;
        return;
    }
    // Each new particle swaps with the one at the ring index, using one spare slot at the end.
    const size_t count = p.GetCount();
    // The extra slot is the temporary of the swaps and is dropped again at the end. Both resizes
    // belong together.
    p.Resize(count + 1);
    for (size_t j = oldCount; j < count; ++j)
    {
        const size_t target = size_t(state.ringBufferIndex);
        // An old particle swapped out lands in the new one's place. If that lies at or past the
        // maximum, it no longer loops and dies of age: with a maximum of 4, four old particles and
        // ring index 0, new particle 4 takes slot 0 and old particle 0 ages out in slot 4.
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
void InitializeNewParticles(ParticleSystemUpdateData& data, const ParticleSystemEmissionState& emission, ParticleSystemParticles& p, size_t first,
                            size_t end, uint64_t rateCount, float step, float stepsAfter, float normStart, float normEnd,
                            const Vector3f& emitterVelocity, const Matrix4x4f& emitterMatrix, bool shapeFlag)
{
    // The steps build on each other: start values, then position and unit direction from the
    // shape, then the start speed, the emitter's velocity and the modules. Last, each particle is
    // moved over the share of the step it has already lived.
    ParticleSystem& system = *data.system;
    ParticleSystemModules& modules = system.GetModules();
    const ParticleSystemReadOnlyState& settings = *data.readOnlyState;
    // The share of the step that particle i has lived. With an interval of 0.25 and an accumulator
    // of 0.4, the rate particles get 0.1, 0.35, 0.6 and 0.85. Burst particles lie behind the rate
    // particles and get the smallest share, which is just above zero.
    const auto fractionOf = [&](size_t i) {
        const size_t k = i - first;
        const float f = k < rateCount ? emission.emitInterval * (emission.toEmitAccumulator + float(k)) : 0.0f;
        return std::clamp(f, 0.000001f, 1.0f);
    };
    // Every new particle's start values once, the curves taken at the end of the step.
    const float time[4] = {normEnd, normEnd, normEnd, normEnd};
    modules.initial.Start(p, emitterMatrix, first, time);
    // The shape places the new particles and gives them their unit start directions.
    if (modules.shape.GetEnabled())
        modules.shape.PlaceNewParticles(*data.state, p, emission, emitterMatrix, first, shapeFlag, end - first);
    // The emitter's velocity at birth, in a simulation space other than local.
    const bool inherit = modules.inheritVelocity.GetEnabled() && settings.m_MoveWithTransform != 0;
    const bool sizesEveryStep = NeedsSizesEveryStep(modules);
    // The speed a step of 0 (script emission) or a stopped speed never moves a particle back.
    const float travelPerStep = settings.m_SimulationSpeed > 0.0f ? step / settings.m_SimulationSpeed : 0.0f;
    for (size_t block = first; block < end; block += 4)
    {
        // One age per lane, relative to the block's first particle. All four lanes are filled even
        // when the last block holds fewer particles, since the modules receive the whole array.
        float age[4];
        for (size_t lane = 0; lane < 4; ++lane)
            age[lane] = step * fractionOf(block + lane);
        const size_t blockTo = std::min(block + 4, end);
        for (size_t i = block; i < blockTo; ++i)
        {
            const float f = fractionOf(i);
            // A share of 0 means born at the end of the step, a share of 1 at its start. The start
            // can be negative after the cycle wrapped, hence the clamp.
            const float normTime = std::clamp(normEnd + f * (normStart - normEnd), 0.0f, 1.0f);
            const float speed = modules.initial.m_StartSpeed.Evaluate(normTime, SeedRandom01(p.m_RandomSeed[i], kStartSpeedSalt));
            // The velocity holds a unit direction up to this point, so the product has the start
            // speed as its length.
            for (int axis = 0; axis < 3; ++axis)
                p.m_Velocity[axis][i] *= speed;
        }
        // Follows the scaling, so the start speed does not multiply the emitter's velocity.
        if (inherit)
            modules.inheritVelocity.ApplyAtBirth(p, block, blockTo, emitterVelocity);
        // Each lane is given its own age as the time step, so a particle feels the modules only
        // for the time it has lived.
        ModulePassOne(data, p, block, blockTo, age, false);
        if (TrailsInParticleMode(modules))
            UpdateTrails(data, p, block, blockTo, 0.0f);
        for (size_t i = block; i < blockTo; ++i)
        {
            const float f = fractionOf(i);
            const float a = age[i - block];
            // Ages the particle by its share; the cap lies above 100, so one that is already over
            // is recognised by RemoveBornDead.
            p.m_AgePercent[i] = std::min(p.m_AgePercent[i] + a * 100.0f * p.m_InvStartLifetime[i], kMaxAgePercent);
            const float speedModifier = p.m_UsesSpeedModifier ? p.m_SpeedModifier[i] : 1.0f;
            for (int axis = 0; axis < 3; ++axis)
            {
                // The matrix describes the emitter at the end of the update, so the particle is
                // set back to where the emitter was at its birth. With velocity 10, travel 0.1 per
                // step, 2 steps still pending and a share of 0.5, it moves back by 10 x 0.1 x 2.5
                // = 2.5.
                p.m_Position[axis][i] -= (&emitterVelocity.x)[axis] * travelPerStep * (stepsAfter + f);
                p.m_Position[axis][i] += (p.m_Velocity[axis][i] + p.m_AnimatedVelocity[axis][i]) * a * speedModifier;
            }
            // The same turn as in AgeAndIntegrate, but with each particle's own time.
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
        if (modules.collision.GetEnabled())
            modules.collision.Update(data, p, block, blockTo, age);
        if (sizesEveryStep)
            EvaluateSizes(modules, p, block, blockTo);
        // New particles can feed birth sub-emitters in the step they are born in, again over their
        // own ages.
        if (modules.sub.GetEnabled())
            modules.sub.UpdateBirth(data, p, block, blockTo, age);
    }
}

// New particles born dead (a lifetime shorter than their share of the step) go at once.
void RemoveBornDead(const ParticleSystemReadOnlyState& settings, ParticleSystemParticles& p, size_t oldCount, size_t maxParticles)
{
    // Runs downwards, because a removal fills the hole with the last particle, which has been
    // tested by then. With a ring buffer only the surplus particles are removed, as the slots
    // below the maximum belong to the ring.
    for (size_t i = p.GetCount(); i-- > oldCount;)
        if (p.m_AgePercent[i] > 100.0f && (settings.m_RingBufferMode == 0 || i >= maxParticles))
            p.RemoveParticle(i);
}

// Velocity times the start speed at the normalised emission time, for [from, to).
void ApplyStartSpeed(ParticleSystem& system, ParticleSystemParticles& p, size_t from, size_t to, float normTime)
{
    // Uses the same salt as the regular emission and RegenerateProcedural, so a given seed draws
    // the same random number on all three paths.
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
    // The state remembers that a script record asked for the extra axes, since the module settings
    // do not show it.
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
    // The size curves know nothing of sizes given by scripts, so UpdateBounds takes this maximum
    // into account. It only grows here.
    state.maxScriptStartSize = std::max({state.maxScriptStartSize, record.startSize.x, record.startSize.y, record.startSize.z});
}

void SubStepLoop(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, float step)
{
    ParticleSystem& system = *data.system;
    ParticleSystemState& state = *data.state;
    const ParticleSystemReadOnlyState& settings = *data.readOnlyState;
    const bool fixed = (data.updateFlags & ParticleSystemUpdateData::kFixedTimeStep) != 0;
    // The flag forbids coarse steps, so the test is inverted.
    const bool coarse = (data.updateFlags & ParticleSystemUpdateData::kNoCoarseSteps) == 0;
    const bool procedural = (data.updateFlags & ParticleSystemUpdateData::kProceduralMode) != 0;
    // Taken before the loop, so the start delay runs down during the whole update in which the
    // system's time began at zero.
    const float t0 = state.time;
    // With fixed steps a remainder waits for the next update: 0.05 pending at a step of 0.02 makes
    // two steps and leaves 0.01. Otherwise the pending time is used up to a tiny rest.
    const float limit = fixed ? step : 0.000001f;
    float previous = step;
    float P = state.pendingTime;
    if (P < limit)
        return;
    float currentLimit = limit;
    do
    {
        float h = std::min(P, step);
        // Long backlogs are worked off in larger steps, and a step once enlarged is kept until 5
        // seconds remain. With 12 pending, a length of 5 and a step of 0.02, the steps are 1 long
        // down to 5 and then 0.02. A backlog of 8 starts with steps of 0.2.
        if (coarse)
        {
            if (P > 10.0f)
                h = previous > 1.0f ? previous : std::min(settings.m_LengthInSec, 1.0f);
            else if (P > 5.0f)
                h = previous > 0.2f ? previous : std::min(settings.m_LengthInSec, 0.2f);
        }
        previous = h;
        // A step of one whole cycle brings the time back to where it was, so the emission window
        // would start and end at the same value; the small offset keeps them apart.
        const float windowStart = h < settings.m_LengthInSec ? state.time : state.time + 0.000001f;
        // Only the part of the step after the start delay counts as system time. The delay itself
        // is reduced further down, so both places see the same value.
        if (state.startDelayRemaining < h)
            AdvanceTime(state, settings, h - state.startDelayRemaining);
        if (!settings.m_Looping && state.time >= settings.m_LengthInSec && !state.stopEmitting)
            system.EndEmission(true); // inside the update: nothing to synchronise
        if (system.GetModules().shape.GetEnabled())
            system.GetModules().shape.Update(settings, state, h);
        // A procedural system just ages its records here; the particles follow from them after the
        // loop.
        if (procedural)
            for (ParticleSystemProceduralEmission& record : state.proceduralEmissions)
                record.age += h;
        else
            SimulateStep(data, particles, 0, particles.GetCount(), nullptr, h);
        // Emission comes after the simulation, because new particles are moved over their own
        // share of this step and must not be stepped again.
        if (!state.stopEmitting)
        {
            float e = h;
            // A delay of 0.01 in a step of 0.02 leaves 0.01 for emission and a delay of 0. A delay
            // of 0.05 leaves nothing and goes on with 0.03.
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
                // The last argument of EmitParticles is the number of steps still to come after
                // this one: 0.06 pending with a step of 0.02 gives 2. The particles are set back
                // along the emitter's path by that much.
                if (procedural)
                    AddProceduralEmission(system, rate, total, state.time, e);
                else
                    EmitParticles(data, rate, total, state.time, e, std::max(P / h - 1.0f, 0.0f));
            }
        }
        // Reduced only after the step, because sub-emitters triggered during it read the pending
        // time as the age their particles have to catch up.
        P = state.pendingTime -= h;
        // The force fields of the next step are selected by the bounds.
        if (!procedural && P >= h && system.GetModules().externalForces.GetEnabled())
            UpdateBounds(system);
        if (fixed)
            currentLimit = h;
    } while (P >= currentLimit && P > 0.0f);
}
}

// Needs a current worldToLocal, so the emitter matrices have to be updated before. The callers
// release the shape again with EndUpdate after emitting.
void PrepareShape(ParticleSystem& system)
{
    ShapeModule& shape = system.GetModules().shape;
    if (shape.GetEnabled())
        shape.Prepare(&system, system.GetState().worldToLocal);
}

// Collects what the steps need from outside the system, such as force influences, collision planes
// and the light template. Sub-emitter targets are not gathered here; BuildSubEmitterTargets does
// that in a separate call.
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
    if (system.GetModules().collision.GetEnabled())
    {
        // The planes have to be prepared before they can be carried into simulation space.
        system.GetModules().collision.PrepareCollisionData(data);
        system.GetModules().collision.TransformPlanesToSimulationSpace(data);
    }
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
    // Outside play mode the time manager is not asked and the step is 0.02.
    if (fixedTimeStep)
        return IsWorldPlaying() ? time.GetFixedDeltaTime() : 0.02f;
    (void)useUnscaledTime;
    const float m = time.GetMaximumParticleTimestep();
    if (dt <= m)
        return dt;
    // Splits dt into equal steps no longer than the maximum: 0.1 with a maximum of 0.03 gives 4
    // steps of 0.025 and no short one at the end.
    return dt / std::ceil(dt / m);
}

// Reserves the slots, initialises them, closes the gap to the old particles, assigns lights and
// removes what was born dead, in this order. The caller supplies the count, so this function does
// not draw from the emission module.
void EmitParticles(ParticleSystemUpdateData& data, uint64_t rateCount, uint64_t total, float time, float step, float stepsAfter)
{
    if (total == 0)
        return;
    ParticleSystem& system = *data.system;
    ParticleSystemParticles& p = system.GetParticles();
    const ParticleSystemReadOnlyState& settings = *data.readOnlyState;
    const size_t maxParticles = size_t(std::max(system.GetModules().initial.m_MaxNumParticles, 0));
    // The maximum may allow fewer particles than asked for, so everything below works with allowed
    // and not with total.
    const ParticleSystemParticles::EmissionRange range = p.ReserveForEmission(size_t(total), maxParticles, settings.m_RingBufferMode);
    if (range.allowed > 0)
    {
        const float normEnd = time / settings.m_LengthInSec;
        const float normStart = (time - step) / settings.m_LengthInSec;
        // In local space the particles start in the emitter's own frame, so the matrix is the
        // identity and there is no travel to undo.
        const bool local = settings.m_MoveWithTransform == 0;
        const Vector3f velocity = local ? Vector3f(0.0f, 0.0f, 0.0f) : data.state->emitterVelocity;
        const Matrix4x4f& matrix = local ? kMatrix4x4Identity : data.state->emitterToSimulation;
        InitializeNewParticles(data,
                               data.state->emissionState,
                               p,
                               range.start,
                               range.start + range.allowed,
                               rateCount,
                               step,
                               stepsAfter,
                               normStart,
                               normEnd,
                               velocity,
                               matrix,
                               true);
    }
    PackAndRecycle(data, p, range.start, range.oldCount, range.allowed, maxParticles);
    LightsModule& lights = system.GetModules().lights;
    // Counts back from the end of the packed particles, which works only before RemoveBornDead
    // changes the count.
    if (lights.GetEnabled() && range.allowed > 0)
        lights.AssignLights(p, p.GetCount() - std::min(p.GetCount(), range.allowed), range.allowed);
    RemoveBornDead(settings, p, range.oldCount, maxParticles);
}

void EmitFromScript(ParticleSystem& system, int32_t count)
{
    if (count <= 0)
        return;
    // The running job has to finish first, since the particle arrays may grow below.
    system.SyncJobs(false);
    system.PlayIfNeeded();
    ParticleSystemState& state = system.GetState();
    // The emitter as it stands now, for this emission only.
    const Matrix4x4f localToWorld = state.localToWorld, worldToLocal = state.worldToLocal, emitterToSimulation = state.emitterToSimulation;
    const Matrix3x3f emitterRotation = state.emitterRotation;
    const Quaternionf emitterWorldRotation = state.emitterWorldRotation;
    const Vector3f emitterScale = state.emitterScale, shapeScale = state.shapeScale;
    // Everything UpdateEmitterMatrices overwrites was copied above and is put back at the end. A
    // field added to that function has to be added to both lists.
    UpdateEmitterMatrices(system);
    EnsureModuleArrays(system);
    ParticleSystemUpdateData data = MakeUpdateData(system, 0.0f, 0);
    PrepareShape(system);
    // With a step of 0 and no rate particles, the new particles have age 0 and are not set back
    // along the emitter's path.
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
    // A negative budget counts as none, and the rest is rounded up to whole blocks of four, so 10
    // becomes 12.
    state.collisionRaycasts = RoundUpToMultiple(size_t(std::max(collisionRaycastBudget, 0)), 4);
    particles.m_CollisionEvents.clear();
    EnsureModuleArrays(system);
    const Vector3f position = state.emitterToSimulation.GetPosition();
    // Without a previous position the difference would be a jump from an arbitrary place; taking
    // the current one makes the first velocity zero.
    if (state.firstUpdate)
    {
        state.previousEmitterPosition = position;
        state.firstUpdate = false;
    }
    const float t = data.deltaTime;
    // A very short frame keeps the last velocity, as dividing by it would blow up small movements.
    if (t > 0.0001f)
    {
        // The body's own velocity plus the change of the emitter's offset to the body per second.
        // If both moved by the same distance the offset term is zero and the body's velocity
        // remains.
        if (state.useRigidbodyVelocity)
            state.emitterVelocity = ((state.rigidbodyPreviousPosition - state.previousEmitterPosition) - (state.rigidbodyPosition - position)) / t +
                                    state.rigidbodyVelocity;
        else
            state.emitterVelocity = (position - state.previousEmitterPosition) / t;
    }
    // The simulation speed scales the simulated time but not the emitter velocity above, which
    // stays per unscaled second.
    const float dt = t * std::max(settings.m_SimulationSpeed, 0.0f);
    const float step = SubStepSize((data.updateFlags & ParticleSystemUpdateData::kFixedTimeStep) != 0, settings.m_UseUnscaledTime, dt);
    // At speed 0 the update ends here, before the pending time grows and before the bounds are
    // touched.
    if (step < 0.00001f)
        return;
    // Adds to what earlier fixed steps left over.
    state.pendingTime += dt;
    const ParticleSystemEmissionData& emission = system.GetModules().emission.m_Data;
    // Emission over distance happens once per update for the whole dt, not per step, because the
    // emitter velocity is a single value for the update.
    if (!state.stopEmitting && system.GetModules().emission.GetEnabled() && emission.m_RateOverDistance.GetScalar() > 0.0f)
    {
        const float end = state.pendingTime + state.time;
        // The system time at the end of this update: a time of 4.9 with 0.3 pending and a length
        // of 5 gives 0.2 when looping and 5 otherwise.
        const float c = settings.m_Looping ? std::fmod(end, settings.m_LengthInSec) : std::min(end, settings.m_LengthInSec);
        const uint64_t n = EmissionModule::EmitOverDistance(state.emissionState, emission, state.emitterVelocity, c, dt, settings.m_LengthInSec);
        EmitParticles(data, n, n, c, dt, 0.0f);
    }
    SubStepLoop(data, particles, step);
    // If no module reads sizes during the steps, evaluating them once on the final state is
    // enough.
    if (!NeedsSizesEveryStep(system.GetModules()))
        EvaluateSizes(system.GetModules(), particles, 0, particles.GetCount());
    // Has to follow the loop, which aged the records, and precede the bounds.
    if ((data.updateFlags & ParticleSystemUpdateData::kProceduralMode) != 0)
        RegenerateProcedural(data, particles);
    UpdateBounds(system);
}

namespace
{
// The first component of the class on the transform's game object or its parents.
Vuzad::Component* FindInParents(Transform* transform, const ClassType& type)
{
    for (; transform != nullptr; transform = transform->GetParent())
        if (GameObject* holder = transform->GetGameObject())
            if (Vuzad::Component* found = holder->FindComponentOfType(type))
                return found;
    return nullptr;
}
}

void UpdateRigidbodyVelocity(ParticleSystem& system)
{
    ParticleSystemState& state = system.GetState();
    // Remembered before the flag is cleared, as it tells whether the stored body position is from
    // the previous call. With the flag cleared first, each early return below falls back to the
    // plain position difference.
    const bool wasUsed = state.useRigidbodyVelocity;
    state.useRigidbodyVelocity = false;
    if (!IsWorldPlaying() || !system.GetSettings().m_UseRigidbodyForVelocity)
        return;
    GameObject* object = system.GetGameObject();
    Transform* transform = object != nullptr ? object->QueryTransform() : nullptr;
    // A 3D body first; without one a 2D body (its velocity in the x-y plane).
    Vuzad::Component* body = nullptr;
    bool kinematic = false;
    Vector3f velocity(0.0f, 0.0f, 0.0f);
    IPhysics* physics = GetIPhysics();
    const ClassType* rigidbodyType = FindClassTypeByClassID(kRigidbodyClassID);
    // The assignment inside the condition leaves body null when nothing is found. A 3D body that
    // is found ends the search even if it is kinematic; the 2D lookup is then not made.
    if (physics != nullptr && rigidbodyType != nullptr && (body = FindInParents(transform, *rigidbodyType)) != nullptr)
    {
        kinematic = physics->GetIsKinematic(*body);
        velocity = physics->GetRigidbodyVelocity(*body);
    }
    else
    {
        IPhysics2D* physics2D = GetIPhysics2D();
        const ClassType* rigidbody2DType = FindClassTypeByClassID(kRigidbody2DClassID);
        if (physics2D != nullptr && rigidbody2DType != nullptr && (body = FindInParents(transform, *rigidbody2DType)) != nullptr)
        {
            kinematic = physics2D->IsRigidbodyKinematic(*body);
            const Vector2f planar = physics2D->GetRigidbodyVelocity(*body);
            velocity = Vector3f(planar.x, planar.y, 0.0f);
        }
    }
    // The velocity of a kinematic body is not used; the emitter's own movement counts instead.
    if (body == nullptr || kinematic)
        return;
    Transform* bodyTransform = body->GetGameObject() != nullptr ? body->GetGameObject()->QueryTransform() : nullptr;
    const Vector3f position = bodyTransform != nullptr ? bodyTransform->GetLocalToWorldMatrix().GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    state.rigidbodyVelocity = velocity;
    // On first use the previous position equals the current one, so the body seems not to have
    // moved and the emitter velocity gets no false jump.
    state.rigidbodyPreviousPosition = wasUsed && !state.firstUpdate ? state.rigidbodyPosition : position;
    state.rigidbodyPosition = position;
    state.useRigidbodyVelocity = true;
}

// Returns 0 for the system's own transform, 1 for the renderer its shape emits from and 2 for a
// custom simulation space. The kind is returned even if the object cannot be found; source is then
// the own transform. A renderer shape takes precedence over a custom space.
int32_t GetTransformSource(ParticleSystem& system, Transform** source)
{
    GameObject* object = system.GetGameObject();
    Transform* transform = object != nullptr ? object->QueryTransform() : nullptr;
    const ShapeModule& shape = system.GetModules().shape;
    int32_t kind = 0;
    if (shape.GetEnabled() && (shape.type == kShapeMeshRenderer || shape.type == kShapeSkinnedMeshRenderer || shape.type == kShapeSpriteRenderer))
    {
        kind = 1;
        const InstanceID rendererID = shape.type == kShapeMeshRenderer          ? shape.m_MeshRenderer.GetInstanceID()
                                      : shape.type == kShapeSkinnedMeshRenderer ? shape.m_SkinnedMeshRenderer.GetInstanceID()
                                                                                : shape.m_SpriteRenderer.GetInstanceID();
        // Goes through the registered ids, so a renderer that no longer exists gives null instead
        // of a dangling pointer.
        Object* renderer = rendererID != kInstanceIDNone ? FindRegisteredObject(rendererID) : nullptr;
        GameObject* holder =
            renderer != nullptr && renderer->Is<Vuzad::Component>() ? static_cast<Vuzad::Component*>(renderer)->GetGameObject() : nullptr;
        if (Transform* rendererTransform = holder != nullptr ? holder->QueryTransform() : nullptr)
            transform = rendererTransform;
    }
    else if (system.GetSettings().m_MoveWithTransform == 2)
    {
        kind = 2;
        const InstanceID customID = system.GetSettings().m_MoveWithCustomTransform.GetInstanceID();
        Object* custom = customID != kInstanceIDNone ? FindRegisteredObject(customID) : nullptr;
        if (custom != nullptr && custom->Is<Transform>())
            transform = static_cast<Transform*>(custom);
    }
    if (source != nullptr)
        *source = transform;
    return kind;
}

void UpdateEmitterMatrices(ParticleSystem& system)
{
    ParticleSystemState& state = system.GetState();
    GameObject* object = system.GetGameObject();
    Transform* own = object != nullptr ? object->QueryTransform() : nullptr;
    // Without a transform the matrices keep their last values.
    if (own == nullptr)
        return;
    Transform* source = own;
    const int32_t kind = GetTransformSource(system, &source);
    // A shape's renderer replaces the emitter itself, while a custom space only changes the frame
    // the particles live in, further below.
    Transform& emitter = kind == 1 ? *source : *own;
    const int32_t scalingMode = kind == 1 ? 0 : system.GetSettings().m_ScalingMode;
    const Vector3f lossyScale = emitter.GetWorldScaleLossy();
    // Mode 0 takes the scale of the whole hierarchy. Mode 1 takes the transform's local scale
    // alone, and any other mode leaves the particles unscaled and hands the full scale to the
    // shape.
    if (scalingMode == 0)
    {
        state.localToWorld = emitter.GetLocalToWorldMatrix();
        state.emitterScale = lossyScale;
        state.shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
    }
    else
    {
        // Parent scales move the emitter but only their signs (mirroring) turn it.
        Vector3f mirror(1.0f, 1.0f, 1.0f);
        for (Transform* parent = emitter.GetParent(); parent != nullptr; parent = parent->GetParent())
        {
            const Vector3f scale = parent->GetLocalScale();
            // Two mirrored parents on the same axis cancel each other out.
            for (int axis = 0; axis < 3; ++axis)
                if ((&scale.x)[axis] < 0.0f)
                    (&mirror.x)[axis] = -(&mirror.x)[axis];
        }
        const Vector3f localScale = emitter.GetLocalScale();
        // In mode 1 a local scale of 3 under a parent of scale 2 stays 3, and becomes -3 if the
        // parent is mirrored on that axis.
        const Vector3f scale = scalingMode == 1 ? Vector3f(mirror.x * localScale.x, mirror.y * localScale.y, mirror.z * localScale.z) : mirror;
        state.localToWorld.SetTranslationRotationScale(emitter.GetPosition(), emitter.GetRotation(), scale);
        state.emitterScale = scalingMode == 1 ? localScale : Vector3f(1.0f, 1.0f, 1.0f);
        state.shapeScale = scalingMode == 1 ? Vector3f(1.0f, 1.0f, 1.0f) : lossyScale;
    }
    const Quaternionf worldRotation = emitter.GetRotation();
    const float length = std::sqrt(worldRotation.x * worldRotation.x + worldRotation.y * worldRotation.y + worldRotation.z * worldRotation.z +
                                   worldRotation.w * worldRotation.w);
    // Normalised here because the lengths can drift; a rotation of length zero becomes the
    // identity instead of dividing by zero.
    state.emitterWorldRotation =
        length > 1e-30f ? Quaternionf(worldRotation.x / length, worldRotation.y / length, worldRotation.z / length, worldRotation.w / length)
                        : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    state.emitterToSimulation = state.localToWorld;
    // The emitter's matrix is multiplied by the inverse of the custom one before localToWorld is
    // overwritten. Afterwards localToWorld means custom space to world and no longer describes the
    // emitter.
    if (kind == 2)
    {
        // Particles live in the custom space; the emitter is seen from it.
        const Matrix4x4f custom = source->GetLocalToWorldMatrix();
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(custom, inverse);
        Matrix4x4f seen;
        MultiplyMatrices3x4(inverse, state.localToWorld, seen);
        state.emitterToSimulation = seen;
        state.localToWorld = custom;
    }
    const Quaternionf localRotation = emitter.GetLocalRotation();
    const float localLength = std::sqrt(localRotation.x * localRotation.x + localRotation.y * localRotation.y + localRotation.z * localRotation.z +
                                        localRotation.w * localRotation.w);
    if (localLength > 1e-30f)
        QuaternionToMatrix3x3(
            Quaternionf(localRotation.x / localLength, localRotation.y / localLength, localRotation.z / localLength, localRotation.w / localLength),
            state.emitterRotation);
    else
        state.emitterRotation = kMatrix3x3Identity;
    // All zero when the matrix cannot be inverted.
    Matrix4x4f::InvertAffine(state.localToWorld, state.worldToLocal);
}

namespace
{
// Adds a signed displacement range: its negative part widens the minimum, its positive part the
// maximum.
void AddDisplacement(Vector3f& lo, Vector3f& hi, const Vector3f& low, const Vector3f& high)
{
    // A range from 1 to 3 raises the maximum by 3 and leaves the minimum alone, since particles
    // that have just started are not displaced yet.
    for (int axis = 0; axis < 3; ++axis)
    {
        (&lo.x)[axis] += std::min((&low.x)[axis], 0.0f);
        (&hi.x)[axis] += std::max((&high.x)[axis], 0.0f);
    }
}

// The box every particle of a procedural system stays in, from its settings alone (no particle
// is read): travel at the start speeds over the longest lifetime, the shape's volume and start
// directions, gravity, the displacement ranges of the velocity and force modules, and the tails
// of stretched particles.
void ClosedFormBounds(const ParticleSystem& system, Vector3f& lo, Vector3f& hi)
{
    const ParticleSystemState& state = system.GetState();
    const ParticleSystemReadOnlyState& settings = system.GetSettings();
    const ParticleSystemModules& modules = system.GetModules();
    const InitialModule& main = modules.initial;
    const bool world = settings.m_MoveWithTransform == 1;
    // The upper end of the lifetime range, since a particle that lives longer travels further.
    const float lifetime = main.m_StartLifetime.ValueRange().y;
    const Vector2f speed = main.m_StartSpeed.ValueRange();
    // Travel along the start direction. Speeds from -1 to 3 over a lifetime of 2 give -2 and 6,
    // and the box below also includes 0, where the particles start.
    float nearDistance = lifetime * speed.x, farDistance = lifetime * speed.y;
    MinMaxAABB box(Vector3f(0.0f, 0.0f, std::min({0.0f, nearDistance, farDistance})),
                   Vector3f(0.0f, 0.0f, std::max({0.0f, nearDistance, farDistance})));
    if (modules.shape.GetEnabled())
        modules.shape.CalculateBounds(box, state.shapeScale, nearDistance, farDistance);
    lo = box.GetMin();
    hi = box.GetMax();
    // The fall over the whole lifetime, half of gravity times time squared: 9.81 over 2 seconds
    // gives 19.62.
    const Vector3f gravityWorld = main.GetGravity(settings, state) * (0.5f * lifetime * lifetime * main.m_GravityModifier.GetScalar());
    const Vector3f gravity = world ? gravityWorld : state.worldToLocal.MultiplyVector3(gravityWorld);
    // The same vector serves as both ends, as each of its components widens only the side its sign
    // points to.
    AddDisplacement(lo, hi, gravity, gravity);
    if (modules.velocity.GetEnabled())
    {
        MinMaxAABB range;
        modules.velocity.GetDisplacementBounds(range, state.worldToLocal, lifetime);
        AddDisplacement(lo, hi, range.GetMin(), range.GetMax());
    }
    if (modules.force.GetEnabled())
    {
        MinMaxAABB range;
        modules.force.DisplacementBounds(range, state.worldToLocal, lifetime);
        AddDisplacement(lo, hi, range.GetMin(), range.GetMax());
    }
    const GameObject* gameObject = system.GetGameObject();
    const ParticleSystemRenderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
    if (renderer != nullptr && renderer->GetSettings().renderMode == kParticleRenderStretched)
    {
        const ParticleRendererSettings& stretch = renderer->GetSettings();
        // Stretching with speed uses the fastest start speed, and the length factor below adds the
        // largest start size.
        float grow = speed.y * std::fabs(stretch.velocityScale);
        if (speed.y > 0.000001f)
        {
            const MinMaxCurve* startSizes[3] = {&main.m_StartSize, &main.m_StartSizeY, &main.m_StartSizeZ};
            float size = 0.0f;
            for (int axis = 0; axis < (main.m_Size3D ? 3 : 1); ++axis)
                size = std::max(size, startSizes[axis]->ValueRange().y);
            grow += std::fabs(stretch.lengthScale) * size;
        }
        // Grows in all directions, because the settings do not tell which way a particle will
        // point.
        lo -= Vector3f(grow, grow, grow);
        hi += Vector3f(grow, grow, grow);
    }
}
}

void UpdateBounds(ParticleSystem& system)
{
    ParticleSystemState& state = system.GetState();
    ParticleSystemParticles& p = system.GetParticles();
    const ParticleSystemReadOnlyState& settings = system.GetSettings();
    const ParticleSystemModules& modules = system.GetModules();
    const bool world = settings.m_MoveWithTransform == 1;
    p.PadToBlock();
    // The closed form describes just the particles the settings produce. Once a script has
    // emitted, the positions have to be read.
    if (state.supportsProcedural && !state.scriptEmitted)
        ClosedFormBounds(system, state.boundsMin, state.boundsMax);
    else if (p.GetCount() == 0)
    {
        // A tiny box at the emitter (world space) or at the origin of the emitter's space.
        const Vector3f at = world ? state.localToWorld.GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        // Not quite empty, so the box keeps a positive extent. The return skips the particle size
        // below, as there is nothing to enclose.
        state.boundsMin = at - Vector3f(0.00001f, 0.00001f, 0.00001f);
        state.boundsMax = at + Vector3f(0.00001f, 0.00001f, 0.00001f);
        return;
    }
    else
        for (int axis = 0; axis < 3; ++axis)
        {
            // minmax_element gives valid iterators to read only for a range that is not empty,
            // which the branch above ensures.
            const float* values = p.m_Position[axis].data();
            const auto [low, high] = std::minmax_element(values, values + p.GetCount());
            (&state.boundsMin.x)[axis] = *low;
            (&state.boundsMax.x)[axis] = *high;
        }
    // The particles' own extent: the largest start size of the used axes, times the largest
    // values of the size modules.
    const InitialModule& main = modules.initial;
    const MinMaxCurve* startSizes[3] = {&main.m_StartSize, &main.m_StartSizeY, &main.m_StartSizeZ};
    const int axes = main.m_Size3D ? 3 : 1;
    float size = 0.0f;
    for (int axis = 0; axis < axes; ++axis)
    {
        // The largest possible start size of the axis, multiplied by the largest value each
        // enabled size module can give.
        float s = startSizes[axis]->ValueRange().y;
        if (modules.size.GetEnabled())
            s *= modules.size.CurveOfAxis(axis).ValueRange().y;
        if (modules.sizeBySpeed.GetEnabled())
            s *= modules.sizeBySpeed.CurveOfAxis(axis).ValueRange().y;
        size = std::max(size, s);
    }
    // A largest size of 2 widens the box by 1.42 on each side.
    size = std::max(size, state.maxScriptStartSize) * 0.71f;
    // A world-space box is used as it is, so the emitter's scale is applied here. Other boxes get
    // it in GetBounds through localToWorld.
    if (world)
        size *= std::max({state.emitterScale.x, state.emitterScale.y, state.emitterScale.z});
    state.boundsMin -= Vector3f(size, size, size);
    state.boundsMax += Vector3f(size, size, size);
}

void GetBounds(const ParticleSystem& system, Vector3f& center, Vector3f& extents)
{
    const ParticleSystemState& state = system.GetState();
    center = (state.boundsMin + state.boundsMax) * 0.5f;
    extents = (state.boundsMax - state.boundsMin) * 0.5f;
    // The bounds of world-space systems are already in world space.
    if (system.GetSettings().m_MoveWithTransform == 1)
        return;
    // The box carried into world space: each extent axis the sum of the absolute matrix terms.
    const Matrix4x4f& m = state.localToWorld;
    // A copy, because the loop overwrites extents row by row while each row still needs all three
    // old values.
    const Vector3f local = extents;
    center = m.MultiplyPoint3(center);
    // The absolute values keep the box around any rotation: extents of (2, 1, 0) turned by 90
    // degrees about z become (1, 2, 0).
    for (int row = 0; row < 3; ++row)
        (&extents.x)[row] = std::fabs(m.Get(row, 0)) * local.x + std::fabs(m.Get(row, 1)) * local.y + std::fabs(m.Get(row, 2)) * local.z;
}

namespace
{
// Walks the sub-emitters depth first and returns the longest sum of lifetimes. With a base of 2, a
// child of lifetime 3 and its own child of 1, the result is 6; without sub-emitters it is 0.
float ChainLifetime(const ParticleSystem& system, float base, std::vector<const ParticleSystem*>& path)
{
    float result = 0.0f;
    std::vector<SubEmitterTarget> targets;
    int32_t counts[SubEmitterData::kTypeCount];
    system.GetModules().sub.GetSubEmitters(targets, counts);
    path.push_back(&system);
    for (const SubEmitterTarget& target : targets)
    {
        // A walk ends at a system already on its path (a cycle of sub-emitters).
        if (std::find(path.begin(), path.end(), target.system) != path.end())
            continue;
        const float h = base + target.system->GetModules().initial.m_StartLifetime.ValueRange().y;
        result = std::max({result, h, ChainLifetime(*target.system, h, path)});
    }
    // Takes the system off the path again, so it can still be reached through another branch.
    path.pop_back();
    return result;
}
}

float SubEmitterChainLifetime(const ParticleSystem& system, float base)
{
    std::vector<const ParticleSystem*> path;
    return ChainLifetime(system, base, path);
}

// With restart the system is warmed up from scratch and t is ignored; otherwise t seconds are
// added to the present state. Either way the system ends paused and outside the manager, so a
// caller that wants it running has to play it afterwards.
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
        const float lifetime = system.GetModules().initial.m_StartLifetime.ValueRange().y;
        // Children can outlive the system's own particles, so the warm-up covers the longest chain
        // of lifetimes.
        const float c = system.GetModules().sub.GetEnabled() ? std::max(lifetime, SubEmitterChainLifetime(system, lifetime)) : lifetime;
        const float D = settings.m_LengthInSec;
        // Chooses the start so that the warm-up ends on a cycle boundary: a lifetime of 7 with a
        // cycle of 5 gives s = 3, and 3 + 7 = 10.
        const float s = -c + D * std::ceil(c / D);
        const float u = c + s;
        // With very large values adding one fixed step no longer changes the float, so the time
        // would stand still in the step loop.
        if (!(s + fixedStep > s) || !(u + fixedStep > u))
        {
            ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.",
                              system.GetInstanceID());
            // Puts the system back into the stopped state, since Play has already been called
            // above.
            state.needRestart = true;
            state.stopEmitting = true;
            state.stopTime = GetTimeManager().GetCurTime();
            system.StopAndClear();
            return;
        }
        state.time = std::fmod(s, D);
        // UpdateBody multiplies by the simulation speed, so the duration is divided by it here.
        // The lower limit prevents a division by zero.
        duration = c / std::max(settings.m_SimulationSpeed, 0.001f);
    }
    state.playState = ParticleSystemState::kPlaying;
    UpdateEmitterMatrices(system);
    int32_t flags = ParticleSystemUpdateData::kFixedTimeStep;
    // Only a restart may run on emission records, because they replace the particles completely
    // and would discard ones simulated before.
    if (restart && state.supportsProcedural && !state.scriptEmitted)
        flags |= ParticleSystemUpdateData::kProceduralMode;
    ParticleSystemUpdateData data = MakeUpdateData(system, duration, flags);
    BuildSubEmitterTargets(data);
    PrepareShape(system);
    UpdateBody(data, system.m_CollisionRaycastBudget);
    // The sub-emitters this simulation fed: their shapes released, their bounds brought up to date.
    for (const SubEmitterTarget& target : data.subEmitterTargets)
        if (target.system != &system && !target.system->IsJobScheduled())
        {
            // Children with a scheduled job are left alone, as that job works on the same data.
            target.system->GetModules().shape.EndUpdate();
            UpdateBounds(*target.system);
        }
    system.GetModules().shape.EndUpdate();
    // The next update measures the emitter's movement from here and not from before the
    // simulation.
    state.previousEmitterPosition = state.emitterToSimulation.GetPosition();
    state.playState = ParticleSystemState::kPaused;
    state.needRestart = false;
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->Remove(system);
}

void Prewarm(ParticleSystem& system)
{
    // Without looping there is no earlier cycle the particles could come from, so nothing happens.
    const ParticleSystemReadOnlyState& settings = system.GetSettings();
    if (settings.m_Prewarm && settings.m_Looping)
        Simulate(system, true, 0.0f);
}

void EmitParticleExternal(ParticleSystem& system, const ParticleSystemParticleRecord& given)
{
    system.SyncJobs(true);
    ParticleSystemState& state = system.GetState();
    ParticleSystemParticleRecord record = given;
    // Set before the early returns, so even a rejected particle switches the system off the
    // closed-form bounds and the procedural mode.
    state.scriptEmitted = true;
    // Keeps the particle's age from being negative.
    record.remainingLifetime = std::min(record.remainingLifetime, record.startLifetime);
    NoteScriptStartSize(state, record);
    // Written as a negation so that NaN is refused too.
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
    // Only world-space particles are given the emitter's velocity at birth; in the other spaces it
    // is zero.
    record.initialVelocity = settings.m_MoveWithTransform == 1 ? state.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);
    // Written at the old count and repeated up to the end of its block of four.
    const size_t oldCount = range.oldCount;
    const size_t blockEnd = RoundUpToMultiple(oldCount + 1, 4);
    // An old count of 5 gives a block end of 8, so the record goes to the slots 5, 6 and 7 before
    // the count is set to 6. The resize makes those slots exist first.
    p.Resize(std::max(blockEnd, p.GetCount()));
    for (size_t i = oldCount; i < blockEnd; ++i)
        WriteScriptParticles(p, &record, 1, i);
    p.Resize(oldCount + 1);
    // A playing system has its bounds renewed by its next update.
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
    // The arrays the record needs have to exist before any slot is written.
    EnableArraysFor(system, params.particle);
    ParticleSystemParticles& p = system.GetParticles();
    const bool world = settings.m_MoveWithTransform == 1;
    const size_t total = size_t(count);
    dynamic_array<ParticleSystemParticleRecord> records(kMemTempAlloc);
    // Rounded up to whole blocks of four, so 5 particles use 8 records; the additional ones are
    // filled in as well but not emitted.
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
        // Done after StartEmitParams, which may draw the lifetimes and sizes that these two lines
        // work on.
        record.remainingLifetime = std::min(record.remainingLifetime, record.startLifetime);
        NoteScriptStartSize(state, record);
    }
    const size_t maxParticles = size_t(std::max(system.GetModules().initial.m_MaxNumParticles, 0));
    const ParticleSystemParticles::EmissionRange range = p.ReserveForEmission(total, maxParticles, settings.m_RingBufferMode);
    WriteScriptParticles(p, records.data(), range.allowed, range.start);
    // Slots behind the emitted ones are filled with the first record, so no block is left with
    // undefined values.
    for (size_t i = range.start + range.allowed; i < p.GetCount(); ++i)
        WriteScriptParticles(p, records.data(), 1, i);
    ShapeModule& shape = system.GetModules().shape;
    // A position given by the script is final unless it asks for the shape on top.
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
        // The shape writes its own directions into the velocities, so a velocity given by the
        // script is restored.
        if (params.velocitySet)
            for (size_t i = range.start; i < range.start + range.allowed; ++i)
                for (int axis = 0; axis < 3; ++axis)
                    p.m_Velocity[axis][i] = (&records[i - range.start].velocity.x)[axis];
    }
    // The slots may have belonged to earlier particles, whose trail points and custom data would
    // otherwise show up on the new ones.
    for (size_t i = range.start; i < range.start + range.allowed; ++i)
    {
        if (p.m_UsesTrails)
            p.m_Trails.ResetParticle(i);
        for (int stream = 0; stream < 2; ++stream)
            if (p.m_UsesCustomData[stream])
                for (int c = 0; c < 4; ++c)
                    p.m_CustomData[stream][c][i] = 0.0f;
    }
    // Without a given velocity the particles hold only a direction at this point, which the start
    // speed scales.
    if (!params.velocitySet)
        ApplyStartSpeed(system, p, range.start, range.start + range.allowed, state.time / settings.m_LengthInSec);
    if (world && system.GetModules().inheritVelocity.GetEnabled())
        system.GetModules().inheritVelocity.ApplyAtBirth(p, range.start, range.start + range.allowed, state.emitterVelocity);
    // PackAndRecycle needs the settings and the state through this structure.
    ParticleSystemUpdateData data = MakeUpdateData(system, 0.0f, 0);
    PackAndRecycle(data, p, range.start, range.oldCount, range.allowed, maxParticles);
    LightsModule& lights = system.GetModules().lights;
    if (lights.GetEnabled() && range.allowed > 0)
        lights.AssignLights(p, p.GetCount() - std::min(p.GetCount(), range.allowed), range.allowed);
    if (!system.IsPlaying())
        UpdateBounds(system);
}

// Resolves mode 0 into a real one: 2 for looping systems in procedural form, 3 for the others.
// CullIfNeeded does not cull mode 3, Uncull simulates the missed time in mode 1, and mode 2 simply
// resumes.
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
    // With a length of 5, a lifetime of 2 and a time of 4 when culled, the system counts as
    // finished after more than 3 seconds. A looping system does not end this way.
    if (!settings.m_Looping && now - state.cullTime + state.time > settings.m_LengthInSec + lifetime)
        return false;
    // After a stop the last particles live for at most one lifetime more.
    if (state.stopEmitting && now - state.stopTime > lifetime)
        return false;
    return true;
}

void CullIfNeeded(ParticleSystem& system)
{
    if (!system.GetState().culled && EffectiveCullingMode(system) != 3)
        Cull(system);
}

// Leaves the particles as they are and takes the system out of the manager's updates. The job has
// to finish first, and the stored time lets Uncull work out how much was missed.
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
    // A system that is not playing only needs the flag cleared.
    if (!system.IsPlaying())
        return;
    const double now = GetTimeManager().GetCurTime();
    // If all particles would have died in the meantime, the system is stopped and cleared instead
    // of being caught up.
    if (!IsAliveAt(system, now))
    {
        state.needRestart = true;
        state.stopEmitting = true;
        state.stopTime = now;
        system.StopAndClear();
        return;
    }
    // Simulate and Play may change these three, so they are kept here and restored at the end.
    const bool needRestart = state.needRestart;
    const bool stopEmitting = state.stopEmitting;
    const double stopTime = state.stopTime;
    const ParticleSystemReadOnlyState& settings = system.GetSettings();
    // For a looping system only the part of the missed time beyond whole cycles is simulated: 23
    // seconds with a length of 5 become 3.
    const auto wrapped = [&](double t) { return float(settings.m_Looping ? std::fmod(t, double(settings.m_LengthInSec)) : t); };
    if (EffectiveCullingMode(system) == 1)
    {
        const double missed = now - state.cullTime;
        if (state.cullTime < state.stopTime)
        {
            // Emission stopped while culled: emit up to the stop, then only age.
            const double untilStop = state.stopTime - state.cullTime;
            // If emission stopped 2 seconds after culling and 6 were missed, 2 seconds run with
            // emission and 4 without, so the particles have the right ages.
            state.stopEmitting = false;
            Simulate(system, false, wrapped(untilStop));
            state.stopEmitting = true;
            Simulate(system, false, wrapped(missed - untilStop));
        }
        else if (missed > 0.0)
            Simulate(system, false, wrapped(missed));
    }
    // Cleared so that Play resumes the state at hand instead of starting again.
    state.needRestart = false;
    system.Play(true);
    state.needRestart = needRestart;
    state.stopEmitting = stopEmitting;
    state.stopTime = stopTime;
}

namespace
{
// The per-particle random constant of the sub-emitter probability.
constexpr uint32_t kSubEmitterProbabilitySalt = 1520730008u;

// A parent particle's counting state: no spacing, the given accumulator, a generator seeded from
// the parent's own generator and the particle's seed.
ParticleSystemEmissionState ParticleEmissionState(const ParticleSystemState& parent, uint32_t particleSeed, float accumulator)
{
    // Depends only on the parent's generator and the particle's seed, so the same particle counts
    // its emissions in the same random order whatever other particles do. The parent's generator
    // is read but not advanced.
    ParticleSystemEmissionState emission;
    emission.Reset(parent.emissionState.generator.x + particleSeed);
    emission.toEmitAccumulator = accumulator;
    return emission;
}

// The values a child takes over from a parent particle, by the target's property bits.
void ApplyInheritance(InheritedStartValues& values, int32_t flags, const ParticleSystemParticleRecord& particle, const ParticleSystem& parent,
                      float normalizedEnd)
{
    const ParticleSystemModules& modules = parent.GetModules();
    if ((flags & SubEmitterData::kInheritColor) != 0)
    {
        // Starts from the start colour and applies the colour modules, so the child takes the
        // colour the particle has now.
        ColorRGBA32 color = particle.startColor;
        if (modules.color.GetEnabled())
            modules.color.EvaluateParticleColor(particle, color);
        if (modules.colorBySpeed.GetEnabled())
            modules.colorBySpeed.UpdateOneParticle(particle, color);
        values.color = color;
    }
    if ((flags & SubEmitterData::kInheritSize) != 0)
    {
        // Without 3D sizes the x size stands for all three axes, before the modules and again in
        // the result.
        const bool allAxes = modules.initial.m_Size3D;
        float size[3] = {
            particle.startSize.x, allAxes ? particle.startSize.y : particle.startSize.x, allAxes ? particle.startSize.z : particle.startSize.x};
        if (modules.size.GetEnabled())
            modules.size.EvaluateSingle(particle, allAxes, size);
        if (modules.sizeBySpeed.GetEnabled())
            modules.sizeBySpeed.ApplyToParticle(particle, allAxes, size);
        values.size = allAxes ? Vector3f(size[0], size[1], size[2]) : Vector3f(size[0], size[0], size[0]);
    }
    if ((flags & SubEmitterData::kInheritRotation) != 0)
    {
        values.rotation = particle.rotation;
        values.axisOfRotation = particle.axisOfRotation;
    }
    // The child gets what is left of the parent's lifetime and not the full one, so it ends when
    // the parent does.
    if ((flags & SubEmitterData::kInheritLifetime) != 0)
        values.lifetime = particle.remainingLifetime;
    if ((flags & SubEmitterData::kInheritDuration) != 0)
        values.normalizedTime = normalizedEnd;
}
}

void BuildSubEmitterTargets(ParticleSystemUpdateData& data)
{
    data.subEmitterTargets.clear();
    for (int32_t t = 0; t < SubEmitterData::kTypeCount; ++t)
    {
        // Reset before the test for the module, so a disabled module leaves no targets from an
        // earlier update.
        data.subEmitterStart[t] = 0;
        data.subEmitterCounts[t] = 0;
    }
    ParticleSystem& system = *data.system;
    const SubModule& sub = system.GetModules().sub;
    if (!sub.GetEnabled())
        return;
    std::vector<SubEmitterTarget> targets;
    int32_t counts[SubEmitterData::kTypeCount];
    sub.GetSubEmitters(targets, counts);
    // A system never feeds itself: its particles would be written while it walks over them.
    size_t index = 0;
    // GetSubEmitters returns the targets grouped by type, so one running index over the counts is
    // enough. The index also moves past a target that is left out.
    for (int32_t t = 0; t < SubEmitterData::kTypeCount; ++t)
        for (int32_t k = 0; k < counts[t]; ++k, ++index)
            if (targets[index].system != &system)
            {
                data.subEmitterTargets.push_back(targets[index]);
                ++data.subEmitterCounts[t];
            }
    size_t start = 0;
    for (int32_t t = 0; t < SubEmitterData::kTypeCount; ++t)
    {
        // Running sums of the counts: 2, 0 and 1 targets give the starts 0, 2 and 2.
        // TriggerSubEmitters adds its own index to them.
        data.subEmitterStart[t] = start;
        start += size_t(data.subEmitterCounts[t]);
    }
    for (const SubEmitterTarget& target : data.subEmitterTargets)
    {
        ParticleSystem& child = *target.system;
        EnsureModuleArrays(child);
        ParticleSystemState& childState = child.GetState();
        // A child emits only when a parent tells it to. Marking it as emitted by script keeps it
        // off the procedural path, which could not reproduce these particles.
        childState.stopEmitting = true;
        childState.scriptEmitted = true;
        childState.isSubEmitter = true;
        PrepareShape(child);
    }
    const int32_t births = data.subEmitterCounts[SubEmitterData::kBirth];
    if (births > 0)
    {
        // At most two counters per particle are kept, however many birth targets there are, and
        // the number only grows here.
        ParticleSystemParticles& p = system.GetParticles();
        if (p.m_NumEmitAccumulators < std::min(births, 2))
            p.SetNumEmitAccumulators(std::min(births, 2));
    }
}

void TriggerSubEmitters(ParticleSystemEmissionState& emission, ParticleSystemUpdateData& data, const ParticleSystemParticles& p, int32_t type,
                        size_t targetIndex, size_t particleIndex, float fromTime, float toTime, float normalizedStart, float normalizedEnd,
                        float duration)
{
    const SubEmitterTarget& target = data.subEmitterTargets[data.subEmitterStart[type] + targetIndex];
    const float probability = target.emitProbability;
    // Drawn from the particle's seed, so a particle gets the same answer in each step and does not
    // switch its sub-emitter on and off. The test for 0 is separate, because the random number can
    // be 0 as well.
    if (probability == 0.0f || probability < SeedRandom01(p.m_RandomSeed[particleIndex], kSubEmitterProbabilitySalt))
        return;
    ParticleSystemParticleRecord record{};
    ExportParticleRecords(p, &record, 1, particleIndex);
    const ParticleSystemReadOnlyState& settings = *data.readOnlyState;
    const ParticleSystemState& state = *data.state;
    Vector3f position = record.position;
    Vector3f velocity = record.velocity + record.animatedVelocity;
    // The request is passed on in world space, since the child may simulate in a different space
    // than its parent.
    if (settings.m_MoveWithTransform != 1)
    {
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
    ParticleSystem& child = *target.system;
    const ParticleSystemEmissionData& childEmission = child.GetModules().emission.m_Data;
    // Counting works on a copy, so the caller's state is replaced only when the counting is done
    // and still describes the start of the step for the first request.
    ParticleSystemEmissionState counting = emission;
    uint64_t distanceCount = 0;
    uint64_t timeCount = 0;
    uint64_t rateCount = 0;
    if (type == SubEmitterData::kBirth)
    {
        distanceCount = EmissionModule::EmitOverDistance(counting, childEmission, velocity, toTime, toTime - fromTime, duration);
        // The time request has to start from the state after the distance count, or both would use
        // the same accumulator.
        const ParticleSystemEmissionState afterDistance = counting;
        timeCount = EmissionModule::EmitOverTime(counting, rateCount, childEmission, fromTime, toTime, duration);
        SubEmitterRequest request;
        request.position = position;
        request.velocity = velocity;
        request.step = toTime - fromTime;
        request.normalizedStart = normalizedStart;
        request.normalizedEnd = normalizedEnd;
        request.age = state.pendingTime;
        // Inherited values are worked out once for both requests, and only if a particle results.
        if (distanceCount != 0 || timeCount != 0)
        {
            // Children of one parent particle share its seed as their ribbon id, so they can be
            // joined into a ribbon of their own.
            request.inherited.ribbonId = int32_t(record.randomSeed);
            if (target.properties != 0)
                ApplyInheritance(request.inherited, target.properties, record, *data.system, normalizedEnd);
        }
        if (distanceCount != 0)
        {
            request.emission = emission;
            // Particles emitted over distance are all spaced along the way, so the whole count is
            // the rate count.
            request.count = request.rateCount = distanceCount;
            EmitFromSubEmitter(child, request);
        }
        if (timeCount != 0)
        {
            request.emission = afterDistance;
            request.count = timeCount;
            request.rateCount = rateCount;
            EmitFromSubEmitter(child, request);
        }
        emission = counting;
        return;
    }
    // Types other than birth have no duration to spread over: they use the child's first burst and
    // ignore its rates.
    if (childEmission.m_BurstCount <= 0)
        return;
    const int32_t burst = EmissionModule::BurstParticleCount(counting, childEmission.m_Bursts[0], normalizedEnd);
    if (burst <= 0)
        return;
    SubEmitterRequest request;
    request.emission = counting;
    request.position = position;
    request.velocity = velocity;
    request.inherited.ribbonId = int32_t(record.randomSeed);
    if (target.properties != 0)
        ApplyInheritance(request.inherited, target.properties, record, *data.system, normalizedEnd);
    request.count = uint64_t(burst);
    request.step = toTime - fromTime;
    request.normalizedStart = normalizedStart;
    request.normalizedEnd = normalizedEnd;
    request.age = state.pendingTime;
    // Stored before the emission, so the state already counts this burst when the child runs.
    emission = counting;
    EmitFromSubEmitter(child, request);
}

void TriggerDeathSubEmitters(ParticleSystemUpdateData& data, const ParticleSystemParticles& p, size_t particleIndex)
{
    for (int32_t i = 0; i < data.subEmitterCounts[SubEmitterData::kDeath]; ++i)
    {
        // Each target starts with a fresh state, so one sub-emitter does not change what the next
        // one draws.
        ParticleSystemEmissionState emission = ParticleEmissionState(*data.state, p.m_RandomSeed[particleIndex], 0.0f);
        // A death happens at one moment, so the time range is empty and the normalised time is the
        // end of the life.
        TriggerSubEmitters(emission, data, p, SubEmitterData::kDeath, size_t(i), particleIndex, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    }
}

void TriggerEventSubEmitters(ParticleSystemUpdateData& data, const ParticleSystemParticles& p, int32_t type, size_t particleIndex, float duration)
{
    const int32_t count = data.subEmitterCounts[type];
    if (count <= 0)
        return;
    // The normalised age is used for the curves and age is the same in seconds: half of a lifetime
    // of 2 seconds gives 1.
    const float a = std::clamp(p.m_AgePercent[particleIndex] * 0.01f, 0.0f, 1.0f);
    const float age = a / p.m_InvStartLifetime[particleIndex];
    for (int32_t i = 0; i < count; ++i)
    {
        ParticleSystemEmissionState emission = ParticleEmissionState(*data.state, p.m_RandomSeed[particleIndex], 0.0f);
        TriggerSubEmitters(emission, data, p, type, size_t(i), particleIndex, 0.0f, age, a, a, duration);
    }
}

// The z axis points along the velocity. A velocity near zero gives a zero direction, for which the
// identity is used when no rotation can be built.
Matrix4x4f SubEmitterMatrix(const Vector3f& position, const Vector3f& velocity)
{
    const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    const Vector3f forward = length > 0.00001f ? velocity / length : Vector3f(0.0f, 0.0f, 0.0f);
    // The up vector changes from z to y the more the direction turns towards z. Flying along y it
    // is z, flying along z it is y, so it is not parallel to the direction.
    const float o = std::fabs(forward.z);
    const Vector3f up = Vector3f(0.0f, 1.0f, 0.0f) * o + Vector3f(0.0f, 0.0f, 1.0f) * (1.0f - o);
    Matrix3x3f rotation;
    if (!LookRotationToMatrix(forward, up, rotation))
        rotation = kMatrix3x3Identity;
    Matrix4x4f matrix;
    matrix.FromMatrix3x3(rotation);
    matrix.m_Data[12] = position.x;
    matrix.m_Data[13] = position.y;
    matrix.m_Data[14] = position.z;
    return matrix;
}

void EmitFromSubEmitter(ParticleSystem& system, const SubEmitterRequest& request)
{
    if (request.count == 0)
        return;
    ParticleSystemModules& modules = system.GetModules();
    // During play, particles that would be past their lifetime before the catch-up ends are not
    // created at all.
    if (IsWorldPlaying() && request.age >= modules.initial.m_StartLifetime.GetScalar())
        return;
    ParticleSystemState& state = system.GetState();
    const ParticleSystemReadOnlyState& settings = system.GetSettings();
    ParticleSystemUpdateData data;
    data.system = &system;
    data.readOnlyState = &system.GetSettings();
    data.state = &state;
    data.deltaTime = request.step;
    Matrix4x4f matrix = SubEmitterMatrix(request.position, request.velocity);
    Vector3f velocity = request.velocity;
    // Position, direction and velocity arrive in world space and are carried into the child's own
    // space unless it simulates in the world.
    if (settings.m_MoveWithTransform != 1)
    {
        Matrix4x4f local;
        MultiplyMatrices3x4(state.worldToLocal, matrix, local);
        matrix = local;
        velocity = state.worldToLocal.MultiplyVector3(velocity);
    }
    matrix.Scale(state.emitterScale);
    float age = request.age;
    // The new particles have to catch up by the request's age; this is the step for it. Long ages
    // use coarser steps: an age of 12 with a step of 0.02 and a length of 5 uses steps of 1, an
    // age of 8 uses 0.2.
    float w = SubStepSize(true, settings.m_UseUnscaledTime, age);
    if (age > 10.0f && w <= 1.0f)
        w = std::min(settings.m_LengthInSec, 1.0f);
    else if (age > 5.0f && w <= 0.2f)
        w = std::min(settings.m_LengthInSec, 0.2f);
    ParticleSystemParticles& p = system.GetParticles();
    const size_t maxParticles = size_t(std::max(modules.initial.m_MaxNumParticles, 0));
    // The inherited values sit in the child's module only for this emission and are cleared below.
    // Left in place, they would affect later emissions as well.
    modules.initial.SetInheritedStartValues(request.inherited);
    const ParticleSystemParticles::EmissionRange range = p.ReserveForEmission(size_t(request.count), maxParticles, settings.m_RingBufferMode);
    if (range.allowed > 0)
    {
        // With practically no velocity the matrix has no direction of its own, which the last
        // argument passes on to the shape.
        const float lengthSquared =
            request.velocity.x * request.velocity.x + request.velocity.y * request.velocity.y + request.velocity.z * request.velocity.z;
        InitializeNewParticles(data,
                               request.emission,
                               p,
                               range.start,
                               range.start + range.allowed,
                               request.rateCount,
                               request.step,
                               0.0f,
                               request.normalizedStart,
                               request.normalizedEnd,
                               velocity,
                               matrix,
                               lengthSquared < 0.00001f * 0.00001f);
    }
    modules.initial.SetInheritedStartValues(InheritedStartValues());
    // The new particles follow the old ones before they are moved on by the request's age.
    p.CloseEmissionGap(range.start, range.oldCount, range.allowed);
    // Counts the new particles that are still alive; AgeAndIntegrate lowers it with each kill, so
    // the range below shrinks with it.
    uint64_t remaining = range.allowed;
    if (w > 0.0001f)
    {
        // An age of 0.05 with a step of 0.02 makes two steps, and the rest of 0.01 is not
        // simulated. The loop ends early when the new particles have all died.
        while (age >= w && p.GetCount() > 0 && remaining > 0)
        {
            SimulateStep(data, p, range.oldCount, range.oldCount + size_t(remaining), &remaining, w);
            age -= w;
        }
        if (!NeedsSizesEveryStep(modules))
            EvaluateSizes(modules, p, range.oldCount, range.oldCount + size_t(remaining));
    }
    // The gap is closed already, so start and old count are the same here and only the ring buffer
    // is left to apply.
    PackAndRecycle(data, p, range.oldCount, range.oldCount, size_t(remaining), maxParticles);
    RemoveBornDead(settings, p, range.oldCount, maxParticles);
}

void AddProceduralEmission(ParticleSystem& system, uint64_t rateCount, uint64_t total, float time, float step)
{
    if (total == 0)
        return;
    ParticleSystemState& state = system.GetState();
    uint64_t allowed = total;
    // Without a ring buffer the records together may not hold more than the maximum: with 90 held,
    // a maximum of 100 and 15 asked for, 10 are allowed.
    if (system.GetSettings().m_RingBufferMode == 0)
    {
        uint64_t held = 0;
        for (const ParticleSystemProceduralEmission& record : state.proceduralEmissions)
            held += uint64_t(std::max(record.count, 0));
        const uint64_t maxParticles = uint64_t(std::max(system.GetModules().initial.m_MaxNumParticles, 0));
        allowed = held >= maxParticles ? 0 : std::min(total, maxParticles - held);
    }
    // The burst particles first, then as many of the spaced rate particles as the cap leaves.
    const uint64_t unspaced = std::min(total - std::min(rateCount, total), allowed);
    // Of 15 particles with 12 from the rate and 10 allowed, the 3 burst particles are kept and 7
    // of the spaced ones.
    const uint64_t spaced = std::min(std::min(rateCount, total), allowed - unspaced);
    ParticleSystemProceduralEmission record;
    record.emissionTime = time;
    record.firstOffset = state.emissionState.toEmitAccumulator;
    // The interval is a share of the step, so multiplying by the step gives the distance between
    // two births in time.
    record.spacing = state.emissionState.emitInterval * step;
    if (unspaced > 0)
    {
        record.age = step;
        record.count = int32_t(unspaced);
        record.spacedCount = 0;
        state.proceduralEmissions.push_back(record);
    }
    if (spaced > 0)
    {
        record.age = 0.0f;
        record.count = int32_t(spaced);
        record.spacedCount = spaced;
        state.proceduralEmissions.push_back(record);
    }
}

// Rebuilds the whole system from its records. No particle is carried over, so each particle's
// state has to follow from its seed, its age and the settings alone.
void RegenerateProcedural(ParticleSystemUpdateData& data, ParticleSystemParticles& p)
{
    ParticleSystem& system = *data.system;
    ParticleSystemState& state = *data.state;
    const ParticleSystemReadOnlyState& settings = *data.readOnlyState;
    dynamic_array<ParticleSystemProceduralEmission>& records = state.proceduralEmissions;
    if (records.empty())
        return;
    ParticleSystemModules& modules = system.GetModules();
    const bool world = settings.m_MoveWithTransform == 1;
    const Vector3f gravityWorld = modules.initial.GetGravity(settings, state) * modules.initial.m_GravityModifier.GetScalar();
    const Vector3f g = world ? gravityWorld : state.worldToLocal.MultiplyVector3(gravityWorld);
    size_t total = 0;
    for (const ParticleSystemProceduralEmission& record : records)
        total += size_t(std::max(record.count, 0));
    // Room for every record's blocks of four past the last particle.
    p.Resize(0);
    // Four more than the sum of the counts, then rounded: a total of 30 reserves 64 and sets the
    // count to 36 while the records are written.
    p.Reserve(RoundUpToMultiple(total + 4, 32));
    p.Resize(RoundUpToMultiple(total + 4, 4));
    // Outside world space the particles are built in the emitter's own frame.
    const Matrix4x4f& emitterMatrix = world ? state.emitterToSimulation : kMatrix4x4Identity;
    const Vector3f emitterVelocity = world ? state.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);
    size_t count = 0;
    std::vector<size_t> firsts;
    firsts.reserve(records.size());
    for (const ParticleSystemProceduralEmission& record : records)
    {
        // Where this record's particles begin; StartCatchUp moves count on by the number it kept.
        firsts.push_back(count);
        modules.initial.StartCatchUp(settings, p, emitterMatrix, emitterVelocity, record, count);
    }
    p.Resize(count);
    ShapeModule& shape = modules.shape;
    if (shape.GetEnabled() && count > 0)
    {
        // The generator starts from the same seed on each rebuild and gets its state back
        // afterwards, so the system's regular random sequence is not used up.
        const RandomGenerator4 kept = shape.GetRandom().state;
        shape.GetRandom().Seed(settings.m_RandomSeed);
        shape.PlaceNewParticles(state, p, ParticleSystemEmissionState(), emitterMatrix, 0, true, count);
        shape.GetRandom().state = kept;
    }
    const MinMaxCurve& startSpeed = modules.initial.m_StartSpeed;
    for (size_t r = 0; r < records.size(); ++r)
    {
        const ParticleSystemProceduralEmission& record = records[r];
        const size_t first = firsts[r];
        // A record's particles end where the next record's begin, and the last one's end at the
        // total count.
        const size_t end = r + 1 < records.size() ? firsts[r + 1] : count;
        const float normTime = record.emissionTime / settings.m_LengthInSec;
        // The particles a record kept are its living ones in order; their ages follow from the
        // lifetime each was drawn with.
        for (size_t i = first; i < end; ++i)
        {
            const float lifetime = 1.0f / p.m_InvStartLifetime[i];
            // From percent to seconds: an age of 25 with a lifetime of 4 is 1 second.
            const float a = p.m_AgePercent[i] * 0.01f * lifetime;
            const float speed = startSpeed.Evaluate(normTime, SeedRandom01(p.m_RandomSeed[i], kStartSpeedSalt));
            for (int axis = 0; axis < 3; ++axis)
            {
                const float v = p.m_Velocity[axis][i];
                // Start speed and gravity in closed form: speed 5 along an axis with gravity -10
                // on it gives 10 - 20 = -10 after 2 seconds. It has to use the unit direction in
                // v, before the next line stores the final velocity.
                p.m_Position[axis][i] += v * speed * a + (&g.x)[axis] * a * a * 0.5f;
                p.m_Velocity[axis][i] = v * speed + (&g.x)[axis] * a;
            }
        }
    }
    // Records that yield no particle are dropped.
    for (size_t r = records.size(); r-- > 0;)
    {
        // Runs from the back, so the record moved into the hole has been examined already. The
        // start positions are not moved along, and the tests for lower records still read the
        // original ones.
        const size_t end = r + 1 < records.size() ? firsts[r + 1] : count;
        if (firsts[r] == end)
        {
            records[r] = records.back();
            records.pop_back();
        }
    }
    // Comes after the records were checked, because a removal changes the positions that the
    // starts refer to.
    for (size_t i = p.GetCount(); i-- > 0;)
        if (p.m_AgePercent[i] > 100.0f)
            p.RemoveParticle(i);
    // These modules work out their effect directly from each particle's age, as there were no
    // steps in which it could add up.
    if (modules.rotation.GetEnabled())
        modules.rotation.UpdateProcedural(p, modules.initial.m_RandomizeRotationDirection);
    if (modules.velocity.GetEnabled())
        modules.velocity.UpdateProcedural(settings, state, p);
    if (modules.force.GetEnabled())
        modules.force.ApplyClosedForm(settings, state, p);
    EvaluateSizes(modules, p, 0, p.GetCount());
}
