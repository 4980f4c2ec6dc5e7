/*
 * Turns the collision events and trigger lists gathered in a particle system's update into script
 * messages. SendParticleSystemMessages is the entry point: it sends collision messages, then the
 * trigger message, and then empties the trigger lists. Scripts run inside these calls and can
 * change the system, so pointers and module switches are read again after a message instead of
 * being kept.
 */
#include "Modules/ParticleSystem/ParticleCollisionEvents.h"
#include <algorithm>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"

void SortCollisionEvents(ParticleCollisionEventList& events)
{
    // Equal IDs must end up next to each other, because SendCollisionMessages compares an event
    // only with the last receiver it served.
    std::sort(events.begin(), events.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
        return a.receiverInstanceID < b.receiverInstanceID;
    });
}

namespace
{
void SendWithGameObject(GameObject& target, GameObject& parameter)
{
    MessageData data(kOnParticleCollision.parameterType, static_cast<Object*>(&parameter));
    target.SendMessage(kOnParticleCollision, data);
}
}

void SendCollisionMessages(const ParticleCollisionEventList& events, ParticleSystem& system)
{
    int32_t last = 0;
    for (const ParticleCollisionEvent& event : events)
    {
        // Sorted receivers 7, 7, 12 give two pairs of messages, not three.
        if (event.receiverInstanceID == last)
            continue;
        Object* object = FindRegisteredObject(event.receiverInstanceID);
        // The ID may belong to an object that is no component; the type test comes before the
        // cast, and such an event is skipped.
        Vuzad::Component* component = object != nullptr && object->Is<Vuzad::Component>() ? static_cast<Vuzad::Component*>(object) : nullptr;
        GameObject* receiver = component != nullptr ? component->GetGameObject() : nullptr;
        if (receiver == nullptr)
            continue;
        // A script answering the first message may destroy the system's game object.
        if (GameObject* own = system.GetGameObject())
            SendWithGameObject(*own, *receiver);
        if (GameObject* own = system.GetGameObject())
            SendWithGameObject(*receiver, *own);
        last = event.receiverInstanceID;
    }
}

void SendParticleSystemMessages(ParticleSystem& system)
{
    ParticleSystemParticles& particles = system.GetParticles();
    const ParticleSystemModules& modules = system.GetModules();
    const bool collisions = modules.collision.GetEnabled() && modules.collision.m_CollisionMessages && !particles.m_CollisionEvents.empty();
    if (collisions || modules.trigger.GetEnabled())
    {
        // The flag is added to those already set, and the saved value goes back afterwards, so an
        // outer restriction survives.
        const uint32_t saved = SetDisallowedOperations(GetDisallowedOperations() | kDisallowImmediateDestruction);
        if (collisions)
            SendCollisionMessages(particles.m_CollisionEvents, system);
        // Tested again, since a collision script may have switched the module.
        if (modules.trigger.GetEnabled())
            SendTriggerMessage(system, particles);
        SetDisallowedOperations(saved);
    }
    for (ParticleSystemParticles::IntArray& list : particles.m_TriggerLists)
        list.clear();
}

void SendTriggerMessage(ParticleSystem& system, ParticleSystemParticles& particles)
{
    if (GameObject* own = system.GetGameObject())
    {
        MessageData data;
        own->SendMessage(kOnParticleTrigger, data);
    }
    constexpr float kMaxAgePercent = 100.00001f;
    // Fetched after the message, as a script may have made the array move.
    float* age = particles.m_AgePercent.data();
    for (size_t i = 0; i < particles.GetCount(); ++i)
        age[i] = std::min(age[i], kMaxAgePercent);
}
