/*
 * Keeps the enabled lights in a circular list threaded through the lights themselves, so adding
 * and removing need no allocation and no search. Each listed light's transform is marked for one
 * transform-change system; UpdateChangedLights collects what that system reports and lets the
 * affected lights recompute their matrices. Listeners are told of additions, removals and changes
 * directly, in the order they were added. The manager and its system are created and destroyed by
 * the static start-up registration.
 */
#include "Runtime/Camera/Lighting/LightManager.h"
#include <algorithm>
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
LightManager* s_LightManager = nullptr;
// Negative until the system is registered; the functions below test for that before using it as a
// bit number.
int32_t s_TransformSystem = -1;

constexpr uint32_t kTransformKinds = TransformChangeDispatch::kTranslation | TransformChangeDispatch::kRotation | TransformChangeDispatch::kScale;

void CreateLightManager(void*)
{
    s_LightManager = new LightManager();
    s_TransformSystem = GetTransformChangeDispatch().RegisterSystem("LightManager::kSystemTRS", kTransformKinds);
}

void DestroyLightManager(void*)
{
    delete s_LightManager;
    s_LightManager = nullptr;
    GetTransformChangeDispatch().UnregisterSystem(s_TransformSystem);
}

StaticInitCleanupRegistration s_LightManagerRegistration(&CreateLightManager, &DestroyLightManager, -1);

void SetTransformInterest(Light& light, bool interested)
{
    // A light without a game object or transform has nothing that can move, so it is skipped.
    Transform* transform = light.GetGameObject() != nullptr ? light.GetGameObject()->QueryTransform() : nullptr;
    if (transform == nullptr || s_TransformSystem < 0)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), s_TransformSystem, interested);
}
}

void ListElement::Unlink()
{
    // A null prev marks an unlisted element, which makes a second Unlink do nothing. Both links
    // are cleared below to restore that state.
    if (prev == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

// The element must not be linked already. With the head as position, position.prev is the last
// element; in an empty list it is the head itself, so no special case is needed.
void ListElement::InsertBefore(ManagerListLinks& position)
{
    prev = position.prev;
    next = &position;
    position.prev->next = this;
    position.prev = this;
}

LightManager::LightManager()
{
    // An empty list is a head that points to itself, so walks and insertions never meet a null
    // link.
    m_Lights.prev = m_Lights.next = &m_Lights;
}

LightManager::~LightManager()
{
    // Lights still listed forget the list that goes away.
    while (m_Lights.next != &m_Lights)
        static_cast<ListElement&>(LightOf(*m_Lights.next)).Unlink();
}

Light& LightManager::LightOf(const ManagerListLinks& node)
{
    // Goes through ListElement because that base does not lie at the start of a Light; a direct
    // reinterpretation would give a wrong address. Never pass the list head, which belongs to no
    // light.
    return static_cast<Light&>(static_cast<ListElement&>(const_cast<ManagerListLinks&>(node)));
}

void LightManager::AddLight(Light& light)
{
    ListElement& element = light;
    // Lets a light that is already listed be added again: it moves to the end, and the listeners
    // hear of it once more.
    element.Unlink();
    element.InsertBefore(m_Lights);
    SetTransformInterest(light, true);
    // A listener must not add or remove listeners from its callback, since the array is being
    // walked.
    for (LightListener* listener : m_Listeners)
        listener->OnLightAdded(light);
}

void LightManager::RemoveLight(Light& light)
{
    static_cast<ListElement&>(light).Unlink();
    SetTransformInterest(light, false);
    for (LightListener* listener : m_Listeners)
        listener->OnLightRemoved(light);
}

void LightManager::NotifyLightChanged(Light& light)
{
    for (LightListener* listener : m_Listeners)
        listener->OnLightChanged(light);
}

void LightManager::AddListener(LightListener* listener)
{
    if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) != m_Listeners.end())
        return;
    m_Listeners.push_back(listener);
    ForEachLight([&](Light& light) { listener->OnLightAdded(light); });
}

void LightManager::RemoveListener(LightListener* listener)
{
    auto found = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (found == m_Listeners.end())
        return;
    // Only the departing listener hears these removals; the lights themselves stay listed.
    ForEachLight([&](Light& light) { listener->OnLightRemoved(light); });
    m_Listeners.erase(found);
}

bool LightManager::IsLightUpToDate(const Light& light) const
{
    if (!static_cast<const ListElement&>(light).IsInList())
        return false;
    Transform* transform = light.GetGameObject() != nullptr ? light.GetGameObject()->QueryTransform() : nullptr;
    // Without a transform no change can be pending.
    if (transform == nullptr || s_TransformSystem < 0)
        return true;
    const TransformAccess access = transform->GetTransformAccessNoSync();
    // Each system owns one bit of the transform's 64-bit change word; system 5, for example, tests
    // the mask 32.
    return (access.hierarchy->systemChanged[access.index] & (uint64_t(1) << s_TransformSystem)) == 0;
}

void LightManager::UpdateChangedLights()
{
    if (s_TransformSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    // Fetching also clears the change marks, so a second call without new movement finds nothing
    // to do.
    GetTransformChangeDispatch().GetAndClearChangedTransforms(s_TransformSystem, changed);
    for (const TransformAccess& access : changed)
    {
        Transform* transform = GetTransformFromAccess(access);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (Light* light = gameObject != nullptr ? gameObject->QueryComponent<Light>() : nullptr)
            light->OnTransformChanged();
    }
}

int32_t LightManager::GetLightCount() const
{
    int32_t count = 0;
    ForEachLight([&](Light&) { ++count; });
    return count;
}

int32_t LightManager::GetTransformSystem()
{
    return s_TransformSystem;
}

LightManager& GetLightManager()
{
    // Dereferences without a check; code that may run outside the manager's lifetime should use
    // GetLightManagerPtr.
    return *s_LightManager;
}

LightManager* GetLightManagerPtr()
{
    return s_LightManager;
}
