/*
 * Resolves the listed sub-emitters to live systems, reads the older stored form, and lets living
 * parent particles emit into their birth targets. UpdateBirth works from the targets, counts and
 * start offsets already laid out in the update data, so these must be filled before it runs. For
 * each target and particle it finds the stretch of the child's life covered by the last step and
 * hands it to TriggerSubEmitters, carrying the fraction of a particle still owed from one step to
 * the next.
 */
#include "Modules/ParticleSystem/Modules/SubModule.h"
#include <cmath>
#include <limits>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
// The per-particle random constant of a birth target's start delay.
constexpr uint32_t kStartDelaySalt = 884974490u;

// The system of an instance ID when it is alive on a game object whose own flag is active.
ParticleSystem* ResolveOnActiveObject(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    Object* object = FindRegisteredObject(id);
    ParticleSystem* system = object != nullptr && object->Is<ParticleSystem>() ? static_cast<ParticleSystem*>(object) : nullptr;
    // The type is checked before the cast above, and a system without a game object counts as
    // unresolved, just like an inactive one.
    if (system == nullptr || system->GetGameObject() == nullptr || !system->GetGameObject()->IsSelfActive())
        return nullptr;
    return system;
}
}

size_t SubModule::GetSubEmitters(std::vector<SubEmitterTarget>& targets, int32_t counts[SubEmitterData::kTypeCount]) const
{
    return GetSubEmitters(&ResolveOnActiveObject, targets, counts);
}

size_t SubModule::GetSubEmittersCount() const
{
    // Only a lone entry is resolved; longer lists are counted as they stand, so two unresolved
    // entries still give 2. The enabled flag plays no part.
    if (m_SubEmitters.size() == 1 && ResolveOnActiveObject(m_SubEmitters[0].emitter.GetInstanceID()) == nullptr)
        return 0;
    return m_SubEmitters.size();
}

void SubModule::ReadSixReferences(SafeBinaryRead& transfer)
{
    static const struct
    {
        const char* name;
        int32_t type;
    } kReferences[] = {
        {"subEmitterBirth", SubEmitterData::kBirth},
        {"subEmitterBirth1", SubEmitterData::kBirth},
        {"subEmitterCollision", SubEmitterData::kCollision},
        {"subEmitterCollision1", SubEmitterData::kCollision},
        {"subEmitterDeath", SubEmitterData::kDeath},
        {"subEmitterDeath1", SubEmitterData::kDeath},
    };
    m_SubEmitters.clear();
    for (const auto& reference : kReferences)
    {
        PPtr<ParticleSystem> emitter;
        transfer.Transfer(emitter, reference.name);
        // Empty references are read but add no entry. Those kept have only emitter and type set,
        // so they inherit nothing and emit with probability 1.
        if (emitter.GetInstanceID() == kInstanceIDNone)
            continue;
        SubEmitterData entry;
        entry.emitter = emitter;
        entry.type = reference.type;
        m_SubEmitters.push_back(entry);
    }
    // With no reference set, the list still ends with one default entry, which GetSubEmittersCount
    // leaves out as long as its emitter does not resolve.
    if (m_SubEmitters.empty())
        m_SubEmitters.push_back(SubEmitterData());
}

void SubModule::UpdateBirth(ParticleSystemUpdateData& data, ParticleSystemParticles& p, size_t fromIndex, size_t toIndex, const float dt[4]) const
{
    const int32_t births = data.subEmitterCounts[SubEmitterData::kBirth];
    const ParticleSystemState& parent = *data.state;
    for (int32_t target = 0; target < births; ++target)
    {
        const SubEmitterTarget& entry = data.subEmitterTargets[data.subEmitterStart[SubEmitterData::kBirth] + size_t(target)];
        const ParticleSystemReadOnlyState& child = entry.system->GetSettings();
        const ParticleSystemEmissionData& childEmission = entry.system->GetModules().emission.m_Data;
        // A looping child has no end, so its limit is the largest float; otherwise emission stops
        // once the child's own length has passed.
        const float limit = child.m_Looping ? std::numeric_limits<float>::max() : child.m_LengthInSec;
        for (size_t block = fromIndex; block < toIndex; block += 4)
        {
            // The second condition stops inside a partial last block: for 0 to 6, the second block
            // handles lanes 0 and 1 only.
            for (size_t lane = 0; lane < 4 && block + lane < toIndex; ++lane)
            {
                const size_t i = block + lane;
                const float delay = child.m_StartDelay.Evaluate(0.0f, SeedRandom01(p.m_RandomSeed[i], kStartDelaySalt));
                const float h = p.m_InvStartLifetime[i];
                // This is the parent's age past the delay, as a fraction of its life; dividing by
                // h turns it into seconds. With a lifetime of 4 (h = 0.25), an age of 50 percent
                // and a delay of 1, c is 0.5 - 0.25 = 0.25, one second into the child's life.
                const float c = p.m_AgePercent[i] * 0.01f - h * delay;
                // Written as a negated test so that a NaN is skipped too, as when c and h are both
                // 0.
                if (!(c >= 0.0f && c < 1.0f && c / h < limit))
                    continue;
                // The same fraction one step earlier. It is below zero in the step where the delay
                // runs out, and is passed on that way.
                const float previous = (p.m_AgePercent[i] - 100.0f * dt[lane] * h) * 0.01f - h * delay;
                float accumulator = 0.0f;
                // Particles store accumulators for the first two birth targets only. For later
                // ones the fraction is rebuilt from the time so far at the current rates: 1.25
                // seconds at 3 per second, plus speed 2 times 0.25 per unit, gives 4.375, so 0.375
                // is carried.
                if (target < 2)
                    accumulator = p.m_EmitAccumulator[target][i];
                else
                {
                    const float vx = p.m_Velocity[0][i] + p.m_AnimatedVelocity[0][i];
                    const float vy = p.m_Velocity[1][i] + p.m_AnimatedVelocity[1][i];
                    const float vz = p.m_Velocity[2][i] + p.m_AnimatedVelocity[2][i];
                    const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
                    const float amount = (c / h) * (childEmission.m_RateOverTime.GetScalar() + speed * childEmission.m_RateOverDistance.GetScalar());
                    accumulator = amount - std::floor(amount);
                }
                ParticleSystemEmissionState emission;
                // The emission state lives for this one particle and step. Adding the particle's
                // seed gives parents with different seeds different random sequences.
                emission.Reset(parent.emissionState.generator.x + p.m_RandomSeed[i]);
                emission.toEmitAccumulator = accumulator;
                TriggerSubEmitters(emission, data, p, SubEmitterData::kBirth, size_t(target), i, previous / h, c / h, previous, c, limit);
                // Stores what is left after emitting, so the next step continues from it; without
                // this, low rates would lose their fractions.
                if (target < 2)
                    p.m_EmitAccumulator[target][i] = emission.toEmitAccumulator;
            }
        }
    }
}
