/*
 * Decides which particles are inside the module's colliders and applies the inside, outside, enter
 * and exit actions. Update gathers the colliders, packs each particle's movement over the step
 * into records of four, and lets 3D and 2D physics mark the lanes that touch. Those marks become
 * one word per particle, which the action passes compare with the trigger bits kept from the
 * previous step. The order of the passes matters: the bits may be overwritten only after the enter
 * and exit passes have read them. A kill only sets the particle's age, so indices stay valid
 * throughout.
 */
#include "Modules/ParticleSystem/Modules/TriggerModule.h"
#include <algorithm>
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Interfaces/IPhysics2D.h"

namespace
{
// Killed particles are removed at the end of the step.
constexpr float kKilledAgePercent = 100.0f;

// The shape slots' colliders: for each slot that names a registered component on a game object,
// the first 3D or 2D collider of that game object (the classes live in the physics modules).
void CollectColliders(const PPtr<Vuzad::Component> (&slots)[TriggerModule::kShapeCount], dynamic_array<Collider*>& colliders3D,
                      dynamic_array<void*>& colliders2D)
{
    // Either lookup may give null, in which case colliders of that kind are skipped.
    const ClassType* collider3D = GetTypeManager().FindByName("Collider");
    const ClassType* collider2D = GetTypeManager().FindByName("Collider2D");
    for (const PPtr<Vuzad::Component>& slot : slots)
    {
        Object* object = FindRegisteredObject(slot.GetInstanceID());
        if (object == nullptr || !object->Is<Vuzad::Component>())
            continue;
        GameObject* holder = static_cast<Vuzad::Component*>(object)->GetGameObject();
        if (holder == nullptr)
            continue;
        // Component order decides which collider is taken, and the search stops at the first
        // match, so a slot adds at most one collider. Two slots on the same game object add the
        // same collider twice.
        for (int32_t c = 0; c < holder->GetComponentCount(); ++c)
        {
            Vuzad::Component& component = holder->GetComponentAtIndex(c);
            if (collider3D != nullptr && component.IsDerivedFrom(*collider3D))
            {
                colliders3D.push_back(reinterpret_cast<Collider*>(&component));
                break;
            }
            if (collider2D != nullptr && component.IsDerivedFrom(*collider2D))
            {
                colliders2D.push_back(&component);
                break;
            }
        }
    }
}

// The particle's size as a diameter; for 3D sizes the largest axis counts, so the sphere built
// from it spans the longest side.
float SizeOf(const ParticleSystemParticles& p, size_t i)
{
    const ParticleSystemParticles::FloatArray* size = p.GetSizes();
    float s = size[0][i];
    if (p.m_Uses3DSize)
        s = std::max(s, std::max(size[1][i], size[2][i]));
    return s;
}
}

void TriggerModule::ResetToDefaults()
{
    m_Enabled = false;
    m_Inside = kKill;
    m_Outside = kIgnore;
    m_Enter = kIgnore;
    m_Exit = kIgnore;
    m_RadiusScale = 1.0f;
}

void TriggerModule::RecordEvent(ParticleSystemParticles::IntArray* list, size_t index, ParticleSystemUpdateData& data,
                                const ParticleSystemParticles& p) const
{
    // Kills pass no list: they trigger the sub-emitters but leave no index for a callback.
    if (list != nullptr)
        list->push_back(int32_t(index));
    TriggerEventSubEmitters(data, p, SubEmitterData::kTrigger, index, 0.0f);
}

void TriggerModule::Update(ParticleSystemUpdateData& data, ParticleSystemParticles& p, size_t from, size_t to, float deltaTime)
{
    // These two lists describe the latest call alone, so they are emptied even when the range is
    // empty or all four actions are ignored.
    p.m_TriggerLists[kInsideList].clear();
    p.m_TriggerLists[kOutsideList].clear();
    if (from >= to || (m_Inside == kIgnore && m_Outside == kIgnore && m_Enter == kIgnore && m_Exit == kIgnore))
        return;
    // Last step's state is needed only to detect a change. Killing on enter does without it,
    // because a particle that enters is inside, and the inside kill pass below covers it.
    const bool keepBits = m_Enter == kCallback || m_Exit == kKill || m_Exit == kCallback;
    if (keepBits != p.m_UsesTriggerBits)
        p.SetUsesTriggerBits(keepBits);

    dynamic_array<Collider*> colliders3D(kMemTempAlloc);
    dynamic_array<void*> colliders2D(kMemTempAlloc);
    CollectColliders(m_CollisionShapes, colliders3D, colliders2D);
    // Without colliders nothing can be inside, so a particle whose bit is set has just left and
    // gets the exit action. The bits are then cleared so that it does not leave again next step.
    // The outside action is not applied here.
    if (colliders3D.empty() && colliders2D.empty())
    {
        if (p.m_UsesTriggerBits)
        {
            for (size_t i = from; i < to; ++i)
            {
                if (!p.m_TriggerBits[i])
                    continue;
                if (m_Exit == kKill)
                    p.m_AgePercent[i] = kKilledAgePercent;
                else if (m_Exit == kCallback)
                    p.m_TriggerLists[kExitList].push_back(int32_t(i));
            }
            p.m_TriggerBits.reset();
        }
        return;
    }

    // The particles' swept spheres, four to a record, in world space.
    const bool world = data.readOnlyState->m_MoveWithTransform == 1;
    const Matrix4x4f& localToWorld = data.state->localToWorld;
    // Rounds up: 5 particles need (5 + 3) / 4 = 2 records, the second with one particle and three
    // spare lanes.
    const size_t blockCount = (to - from + 3) / 4;
    dynamic_array<ParticleOverlapPacket> packets(kMemTempAlloc);
    packets.resize_uninitialized(blockCount);
    for (size_t b = 0; b < blockCount; ++b)
    {
        ParticleOverlapPacket& packet = packets[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = from + b * 4 + size_t(lane);
            // The records start uninitialized, so touches must be zeroed here; it is read later
            // even if no physics query runs.
            packet.touches[lane] = 0;
            // Lane 0 of a record always holds a real particle, because the record count is rounded
            // up from the range, so it is filled before a spare lane repeats it. The results below
            // never read spare lanes.
            if (i >= to)
            {
                packet.RepeatFirstLane(lane, int32_t(to));
                continue;
            }
            Vector3f current(p.m_Position[0][i], p.m_Position[1][i], p.m_Position[2][i]);
            // Steps back along the total velocity to find where the particle was, so that one
            // crossing a thin collider within the step can still be found.
            Vector3f previous = current - Vector3f(p.m_Velocity[0][i] + p.m_AnimatedVelocity[0][i],
                                                   p.m_Velocity[1][i] + p.m_AnimatedVelocity[1][i],
                                                   p.m_Velocity[2][i] + p.m_AnimatedVelocity[2][i]) *
                                              deltaTime;
            // Both ends are converted, since the sweep is tested in world space.
            if (!world)
            {
                current = localToWorld.MultiplyPoint3(current);
                previous = localToWorld.MultiplyPoint3(previous);
            }
            packet.particleIndex[lane] = int32_t(i);
            packet.startX[lane] = previous.x, packet.startY[lane] = previous.y, packet.startZ[lane] = previous.z;
            packet.endX[lane] = current.x, packet.endY[lane] = current.y, packet.endZ[lane] = current.z;
            // Size is a diameter, hence the half: size 2 with a radius scale of 1 gives radius 1.
            packet.radius[lane] = m_RadiusScale * 0.5f * SizeOf(p, i);
        }
    }
    // If the physics interface is absent, touches stays 0 and the particles count as outside. The
    // 2D branch behaves the same way.
    if (!colliders3D.empty())
        if (IRaycast* raycast = GetIRaycast())
            raycast->TestParticlesAgainstColliders(packets.data(), packets.size(), colliders3D.data(), colliders3D.size());
    if (!colliders2D.empty())
        if (IPhysics2D* physics2D = GetIPhysics2D())
        {
            // The 2D query takes its own record layout, so the sweeps are copied lane by lane,
            // with the start depth as z.
            dynamic_array<ParticleTriggerBlock2D> blocks(kMemTempAlloc);
            blocks.resize_uninitialized(blockCount);
            for (size_t b = 0; b < blockCount; ++b)
            {
                const ParticleOverlapPacket& packet = packets[b];
                ParticleTriggerBlock2D& block = blocks[b];
                for (int lane = 0; lane < 4; ++lane)
                {
                    block.particles.indices[lane] = packet.particleIndex[lane];
                    block.particles.startX[lane] = packet.startX[lane];
                    block.particles.startY[lane] = packet.startY[lane];
                    block.particles.z[lane] = packet.startZ[lane];
                    block.particles.endX[lane] = packet.endX[lane];
                    block.particles.endY[lane] = packet.endY[lane];
                    block.particles.unused[lane] = packet.endZ[lane];
                    block.particles.radius[lane] = packet.radius[lane];
                    block.inside[lane] = 0;
                }
            }
            physics2D->MarkParticlesInsideColliders(blocks.data(), int32_t(blocks.size()), colliders2D.data(), int32_t(colliders2D.size()));
            // Combined with OR so that a 2D miss does not erase a 3D hit: touching a collider of
            // either kind is enough.
            for (size_t b = 0; b < blockCount; ++b)
                for (int lane = 0; lane < 4; ++lane)
                    packets[b].touches[lane] |= blocks[b].inside[lane];
        }

    // One word per particle: index * 2 + inside.
    dynamic_array<uint32_t> results(kMemTempAlloc);
    // Particle 5 gives 11 when inside and 10 when outside. Entries are offset by from, so the
    // lambdas below subtract it before indexing.
    results.resize_uninitialized(to - from);
    for (size_t i = from; i < to; ++i)
        results[i - from] = uint32_t(i) * 2u + uint32_t(packets[(i - from) / 4].touches[(i - from) % 4] & 1);
    const auto inside = [&](size_t i) { return (results[i - from] & 1u) != 0; };
    // When no bits are kept, every particle counts as having been outside, and the bit array is
    // not read.
    const auto wasInside = [&](size_t i) { return p.m_UsesTriggerBits && p.m_TriggerBits[i]; };
    const auto record = [&](List list, size_t i) { RecordEvent(&p.m_TriggerLists[list], i, data, p); };
    // Uses the same age as the end of a natural life, so removal is left to the end of the step
    // and the passes can go on using indices.
    const auto kill = [&](size_t i) {
        p.m_AgePercent[i] = kKilledAgePercent;
        RecordEvent(nullptr, i, data, p);
    };

    if (m_Inside == kCallback)
        for (size_t i = from; i < to; ++i)
            if (inside(i))
                record(kInsideList, i);
    if (m_Outside == kCallback)
        for (size_t i = from; i < to; ++i)
            if (!inside(i))
                record(kOutsideList, i);
    if (m_Enter == kCallback)
        for (size_t i = from; i < to; ++i)
            if (inside(i) && !wasInside(i))
                record(kEnterList, i);
    // The current state is outside and the stored bit says inside: that pair is what makes an
    // exit. Enter is the reverse.
    if (m_Exit == kCallback)
        for (size_t i = from; i < to; ++i)
            if (!inside(i) && wasInside(i))
                record(kExitList, i);
    if (m_Exit == kKill)
        for (size_t i = from; i < to; ++i)
            if (!inside(i) && wasInside(i))
                kill(i);
    // Must follow the enter and exit passes. Written earlier, the bits would equal the current
    // state, and neither an enter nor an exit would ever be seen.
    if (keepBits)
        for (size_t i = from; i < to; ++i)
            p.m_TriggerBits[i] = inside(i);
    // One pass serves both settings, so a particle is not killed twice here when inside and enter
    // are both set to kill.
    if (m_Inside == kKill || m_Enter == kKill)
        for (size_t i = from; i < to; ++i)
            if (inside(i))
                kill(i);
    // Looks only at the current state, so particles that have never been inside are killed too.
    if (m_Outside == kKill)
        for (size_t i = from; i < to; ++i)
            if (!inside(i))
                kill(i);
}
