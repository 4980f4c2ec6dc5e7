#pragma once
// The sub-emitters module: the list of systems a parent system's particles start when they are
// born (for as long as they live), collide, die, meet a trigger or are told to by script, each
// with the values the child particles take over and the chance that one event emits; its stored
// form with the conversion of the older six references; and the ordering of the list into the
// per-type targets of an update. Main thread.
#include <algorithm>
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

class ParticleSystem;
class ParticleSystemParticles;
struct ParticleSystemUpdateData;

struct SubEmitterData
{
    enum Type : int32_t
    {
        kBirth = 0,
        kCollision = 1,
        kDeath = 2,
        kTrigger = 3,
        kManual = 4,
        kTypeCount = 5,
    };
    // Bits of properties: what the child particles take over from the parent particle.
    enum Inherit : int32_t
    {
        kInheritColor = 1,
        kInheritSize = 2,
        kInheritRotation = 4,
        kInheritLifetime = 8,
        kInheritDuration = 16,
    };
    static constexpr const char* kSerializedTypeName = "SubEmitterData";
    static constexpr int32_t kSerializedVersion = 3;

    PPtr<ParticleSystem> emitter;
    int32_t type = kBirth;
    int32_t properties = 0;
    float emitProbability = 1.0f;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void Clamp();
};

// One target of an update: the resolved system and what it takes over.
struct SubEmitterTarget
{
    ParticleSystem* system = nullptr;
    int32_t properties = 0;
    float emitProbability = 1.0f;
};

class SubModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "SubModule";
    static constexpr int32_t kSerializedVersion = 2;

    explicit SubModule(MemLabelId) { ResetToDefaults(); }
    void ResetToDefaults() override
    {
        m_Enabled = false;
        m_SubEmitters.clear();
    }

    // The targets in type order (birth, collision, death, trigger, manual), within a type by the
    // emitter's instance ID, one per emitter and type; entries whose emitter resolves to no system
    // on an active game object are skipped. counts receives the targets of each type. A disabled
    // module has none. resolve(InstanceID) gives the system or null.
    template<typename Resolve>
    size_t GetSubEmitters(Resolve resolve, std::vector<SubEmitterTarget>& targets, int32_t counts[SubEmitterData::kTypeCount]) const;
    // The same with the engine's objects.
    size_t GetSubEmitters(std::vector<SubEmitterTarget>& targets, int32_t counts[SubEmitterData::kTypeCount]) const;
    // The entry count, except that a single entry whose emitter does not resolve counts as none.
    size_t GetSubEmittersCount() const;
    // Inside the update job: every living parent particle of [fromIndex, toIndex) whose place in
    // a birth target's life (after that target's start delay, within its cycle unless it loops)
    // has begun emits into the target for the window of the last dt (per lane of a block).
    void UpdateBirth(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, const float dt[4]) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::vector<SubEmitterData> m_SubEmitters;

private:
    // Version 1 kept six references, two per event kind.
    void ReadSixReferences(SafeBinaryRead& transfer);
};

// ---------------------------------------------------------------------------------------------

template<typename TransferFunction>
void SubEmitterData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(emitter, "emitter");
    transfer.Transfer(type, "type");
    transfer.Transfer(properties, "properties");
    transfer.Transfer(emitProbability, "emitProbability");
    Clamp();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Bits that older entries did not have.
        if (transfer.IsVersionAtMost(1))
            properties &= ~kInheritLifetime;
        if (transfer.IsVersionAtMost(2))
            properties &= ~kInheritDuration;
    }
}

inline void SubEmitterData::Clamp()
{
    type = type < kBirth ? kBirth : (type > kManual ? kManual : type);
    if (emitProbability < 0.0f)
        emitProbability = 0.0f;
    else if (emitProbability > 1.0f)
        emitProbability = 1.0f;
}

template<typename TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    TransferEnabled(transfer);
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (transfer.IsVersionAtMost(1))
        {
            ReadSixReferences(transfer);
            return;
        }
    }
    transfer.Transfer(m_SubEmitters, "subEmitters");
    transfer.Align();
}

template<typename Resolve>
size_t SubModule::GetSubEmitters(Resolve resolve, std::vector<SubEmitterTarget>& targets, int32_t counts[SubEmitterData::kTypeCount]) const
{
    for (int32_t t = 0; t < SubEmitterData::kTypeCount; ++t)
        counts[t] = 0;
    targets.clear();
    if (!m_Enabled)
        return 0;
    struct Kept
    {
        const SubEmitterData* entry;
        ParticleSystem* system;
    };
    std::vector<Kept> kept;
    for (const SubEmitterData& entry : m_SubEmitters)
        if (ParticleSystem* system = resolve(entry.emitter.GetInstanceID()))
            kept.push_back({&entry, system});
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.entry->type != b.entry->type)
            return a.entry->type < b.entry->type;
        return a.entry->emitter.GetInstanceID() < b.entry->emitter.GetInstanceID();
    });
    for (size_t i = 0; i < kept.size(); ++i)
    {
        const SubEmitterData& entry = *kept[i].entry;
        if (i > 0 && kept[i - 1].entry->type == entry.type && kept[i - 1].entry->emitter.GetInstanceID() == entry.emitter.GetInstanceID())
            continue;
        targets.push_back({kept[i].system, entry.properties, entry.emitProbability});
        ++counts[entry.type];
    }
    return targets.size();
}
