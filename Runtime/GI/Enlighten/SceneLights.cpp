/*
 * Keeps the light records for GI in step with the scene and hands them out as one sorted list with
 * a hash. Added or changed lights are marked in the transform change dispatch; Update collects the
 * marked ones, asks managed code for their records and passes these to ApplyRecords, which merges
 * them into m_Lights. Changes to that map set m_Dirty, and GetLights rebuilds the list only then.
 * A change therefore shows up in GetLights only after the next Update, while a removal takes
 * effect at once.
 */
#include "Runtime/GI/Enlighten/SceneLights.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/CoreScriptingInvokers.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr uint32_t kChangeKinds = 0x107;

// Null for a light without a game object, which callers have to check.
Transform* TransformOf(Light& light)
{
    GameObject* gameObject = light.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}
}

int32_t LightDataGI::GetInstanceID() const
{
    // The ID is the first four bytes of the record; memcpy reads it without alignment or aliasing
    // trouble.
    int32_t id;
    memcpy(&id, bytes, sizeof(id));
    return id;
}

// Covers bytes 4 to 87 and so leaves out the instance ID: two lights with equal settings hash
// alike, which GetLights uses to merge them.
Hash128 LightDataGI::GetRecordHash() const
{
    return ComputeHash128(bytes + 4, 84);
}

SceneLights::SceneLights(const char* name, bool realtimeOnly)
    : m_RealtimeOnly(realtimeOnly)
{
    const core::string system = core::string(name) + "." + "m_TCSHandle";
    // The other methods take a negative handle to mean there is no registration and skip their
    // dispatch work.
    m_ChangeSystem = GetTransformChangeDispatch().RegisterSystem(system.c_str(), kChangeKinds);
}

SceneLights::~SceneLights()
{
    GetTransformChangeDispatch().UnregisterSystem(m_ChangeSystem);
}

void SceneLights::OnLightAdded(Light& light)
{
    if (Transform* transform = TransformOf(light); transform != nullptr && m_ChangeSystem >= 0)
    {
        const TransformAccess access = transform->GetTransformAccess();
        // Interest has to be set before OnLightChanged below, which returns early for a transform
        // this system does not follow.
        GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), m_ChangeSystem, true);
    }
    OnLightChanged(light);
}

void SceneLights::OnLightRemoved(Light& light)
{
    if (Transform* transform = TransformOf(light); transform != nullptr && m_ChangeSystem >= 0)
    {
        const TransformAccess access = transform->GetTransformAccess();
        GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), m_ChangeSystem, false);
    }
    // The set is dirty only if the light was in it; a light that Keeps had rejected changes
    // nothing.
    if (m_Lights.erase(light.GetInstanceID()) != 0)
        m_Dirty = true;
}

// Only marks the light for the next Update and reads no record here. Lights on inactive objects
// are passed over.
void SceneLights::OnLightChanged(Light& light)
{
    GameObject* gameObject = light.GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive() || m_ChangeSystem < 0)
        return;
    Transform* transform = gameObject->QueryTransform();
    if (transform == nullptr)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const TransformAccess access = transform->GetTransformAccess();
    if (!dispatch.IsSystemInterested(*access.hierarchy, int32_t(access.index), m_ChangeSystem))
        return;
    // The mark goes to every system interested in light data, not just to this one.
    access.hierarchy->MarkChanged(int32_t(access.index), dispatch.GetSystemsInterestedIn(TransformChangeDispatch::kLightData));
    dispatch.QueueHierarchy(*access.hierarchy);
}

// Mode 3 is never kept. With m_RealtimeOnly modes 1 and 2 are dropped and 0 stays; without it 0 is
// dropped and 1 and 2 stay.
bool SceneLights::Keeps(uint8_t mode) const
{
    if (mode == 3)
        return false;
    return m_RealtimeOnly ? mode != 1 && mode != 2 : mode != 0;
}

void SceneLights::Update()
{
    if (m_ChangeSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    if (GetTransformChangeDispatch().GetAndClearChangedTransforms(m_ChangeSystem, changed) == 0)
        return;
    // A transform without a light still gets a null entry, so index i means the same in changed,
    // lights, the managed array and records.
    std::vector<Light*> lights;
    lights.reserve(changed.size());
    for (const TransformAccess& access : changed)
    {
        Transform* transform = access.hierarchy->transformPointers[access.index];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
        lights.push_back(gameObject != nullptr ? gameObject->QueryComponent<Light>() : nullptr);
    }
    ScriptComponentServices* services = GetScriptComponentServices();
    ScriptingClassPtr lightClass = services != nullptr ? services->GetManagedClassOfNativeType(Light::GetClassTypeStatic()) : nullptr;
    if (lightClass == nullptr)
        return;
    const int32_t count = int32_t(lights.size());
    ScriptingExceptionPtr exception = nullptr;
    dynamic_array<LightDataGI> records(kMemTempAlloc);
    // Without the lights' array the request is not made (reported once).
    ScriptingArrayPtr array = NewArrayOrReportOnce("RequestLights", lightClass, sizeof(ScriptingObjectPtr), count);
    if (array != nullptr)
    {
        for (int32_t i = 0; i < count; ++i)
            if (lights[size_t(i)] != nullptr)
                ScriptingArraySetObjectElement(array, i, ScriptingWrapperFor(lights[size_t(i)]));
        records.resize_uninitialized(size_t(count));
        // The resize leaves the memory uninitialized, so it is zeroed before managed code fills it
        // in.
        memset(static_cast<void*>(records.data()), 0, records.size() * sizeof(LightDataGI));
        InvokeScriptingRequestLights(array, records.data(), count, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, kInstanceIDNone, nullptr, false);
    }
    // The changes were already cleared from the dispatch when they were collected, so without
    // marking the lights again they would be lost. No record is applied, not even those written
    // before an exception.
    if (array == nullptr || exception != nullptr)
    {
        // Tried again at the next update.
        for (Light* light : lights)
            if (light != nullptr)
                OnLightChanged(*light);
        return;
    }
    ApplyRecords(records.data(), records.size());
}

void SceneLights::ApplyRecords(const LightDataGI* records, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const LightDataGI& record = records[i];
        const int32_t id = record.GetInstanceID();
        auto found = m_Lights.find(id);
        // A light can leave the set by changing mode: with m_RealtimeOnly, going from 0 to 1
        // erases its stored record.
        if (!Keeps(record.GetMode()))
        {
            if (found != m_Lights.end())
            {
                m_Lights.erase(found);
                m_Dirty = true;
            }
            continue;
        }
        if (found == m_Lights.end())
        {
            m_Lights.emplace(id, record);
            m_Dirty = true;
        }
        else if (!(found->second.GetRecordHash() == record.GetRecordHash()))
        {
            // Reached only when the hashes differ, so a light that merely moved through an update
            // with equal data does not force a rebuild.
            found->second = record;
            m_Dirty = true;
        }
    }
}

// The returned reference is to a member, and a later rebuild changes its contents.
const std::vector<LightDataGI>& SceneLights::GetLights(Hash128& hash, bool realtimeEnabled)
{
    // m_Dirty is left as it is, so pending changes are still picked up once realtime is enabled
    // again.
    if (!realtimeEnabled)
    {
        hash = Hash128();
        return m_NoLights;
    }
    if (m_Dirty)
    {
        struct Keyed
        {
            Hash128 hash;
            const LightDataGI* record;
        };
        // The record pointers refer into m_Lights, which must not change until the records are
        // copied below.
        std::vector<Keyed> keyed;
        keyed.reserve(m_Lights.size());
        for (const auto& entry : m_Lights)
            keyed.push_back(Keyed{entry.second.GetRecordHash(), &entry.second});
        // Sorting by hash makes the list order and the set hash independent of the map's order,
        // and puts equal hashes side by side as std::unique needs.
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            return a.hash.u64[0] != b.hash.u64[0] ? a.hash.u64[0] < b.hash.u64[0] : a.hash.u64[1] < b.hash.u64[1];
        });
        // Lights that differ only in instance ID become one: hashes A, B, A sort to A, A, B and
        // leave A, B.
        keyed.erase(std::unique(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.hash == b.hash; }), keyed.end());
        m_LightSet.clear();
        m_SetHash = Hash128();
        for (const Keyed& entry : keyed)
        {
            m_LightSet.push_back(*entry.record);
            HashBytesInto(&entry.hash, sizeof(entry.hash), m_SetHash);
        }
        // A zero hash is what the disabled case returns. An empty set would also end at zero, so
        // it gets all ones instead and the two can be told apart.
        if (m_SetHash == Hash128())
            m_SetHash = Hash128(~uint64_t(0), ~uint64_t(0));
        m_Dirty = false;
    }
    hash = m_SetHash;
    return m_LightSet;
}
