/*
 * Keeps a behaviour's place in its managers in step with its enabled byte and its game object's
 * active state. Loading and SetEnabled both end in SyncManagerRegistration, which calls
 * AddToManager or RemoveFromManager only when the registered flag has to change; Deactivate goes
 * straight to removal. The class record carries the hooks that create and destroy the managers.
 */
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_DEFINE_OBJECT_CLASS(Behaviour)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

void Behaviour::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Behaviour>(row, true);
    registration.initializeClass = &Behaviour::InitializeClass;
    registration.cleanupClass = &Behaviour::CleanupClass;
    RegisterClassType(registration);
}

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

bool Behaviour::IsGameObjectActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SyncManagerRegistration(IsGameObjectActive());
}

void Behaviour::Deactivate(int32_t)
{
    if (m_Registered == 0)
        return;
    m_Registered = 0;
    RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    if (GetEnabled() == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    SyncManagerRegistration(IsGameObjectActive());
}

void Behaviour::SyncManagerRegistration(bool active)
{
    // The flag is always written before the manager operation runs.
    if (active)
    {
        // Equal flags leave nothing to do. Enabled 0 with registered 1 goes on to the removal
        // branch, enabled 1 with registered 0 to the adding one.
        if ((m_Enabled != 0) == (m_Registered != 0))
            return;
        if (m_Enabled != 0)
        {
            m_Registered = 1;
            AddToManager();
        }
        else
        {
            m_Registered = 0;
            RemoveFromManager();
        }
        return;
    }
    if (m_Registered == 0)
        return;
    m_Registered = 0;
    RemoveFromManager();
}
