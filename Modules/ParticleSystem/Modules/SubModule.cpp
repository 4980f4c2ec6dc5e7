#include "Modules/ParticleSystem/Modules/SubModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
// The system of an instance ID when it is alive on a game object whose own flag is active.
ParticleSystem* ResolveOnActiveObject(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    Object* object = FindRegisteredObject(id);
    ParticleSystem* system = object != nullptr && object->Is<ParticleSystem>() ? static_cast<ParticleSystem*>(object) : nullptr;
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
        if (emitter.GetInstanceID() == kInstanceIDNone)
            continue;
        SubEmitterData entry;
        entry.emitter = emitter;
        entry.type = reference.type;
        m_SubEmitters.push_back(entry);
    }
    if (m_SubEmitters.empty())
        m_SubEmitters.push_back(SubEmitterData());
}
