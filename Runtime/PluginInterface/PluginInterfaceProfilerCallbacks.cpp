#include "Runtime/PluginInterface/PluginInterfaceProfilerCallbacks.h"

#include <utility>
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr int32_t kOk = 0;
constexpr int32_t kFailed = -1;
constexpr int32_t kMaxCreationCallbacks = 4;

template<typename Callback>
struct CallbackSlot
{
    Callback callback = nullptr;
    void* userData = nullptr;
};

struct ProfilerCallbacksState
{
    explicit ProfilerCallbacksState(MemLabelId label);
    ~ProfilerCallbacksState();

    ReadWriteSpinLock categoryLock;
    CallbackSlot<VuzadProfilerCreateCategoryCallback> categories[kMaxCreationCallbacks];
    ReadWriteSpinLock markerCreationLock;
    dynamic_array<CallbackSlot<VuzadProfilerCreateMarkerCallback>> markerCreation{kMemProfiler};
    ReadWriteLock markerEventLock;
    dynamic_array<std::pair<ProfilerMarker*, ProfilerMarkerCallback*>> markerEvents{kMemProfiler};
    Mutex retireMutex;
    dynamic_array<ProfilerMarkerCallback*> retired[2] = {dynamic_array<ProfilerMarkerCallback*>(kMemDynamicArray),
                                                         dynamic_array<ProfilerMarkerCallback*>(kMemDynamicArray)};
    int32_t filling = 0;
};

RuntimeStatic<ProfilerCallbacksState> s_State(kMemProfiler, 64, nullptr, nullptr, true, -9);

void ForwardCategory(uint16_t category, void* userData)
{
    const auto* slot = static_cast<const CallbackSlot<VuzadProfilerCreateCategoryCallback>*>(userData);
    const VuzadProfilerCategoryDesc desc{category, 0, GetProfilerCategoryColorValue(category), GetProfilerCategoryName(category)};
    if (slot->callback != nullptr)
        slot->callback(&desc, slot->userData);
}

void ForwardMarker(const ProfilerMarker* marker, void* userData)
{
    const auto* slot = static_cast<const CallbackSlot<VuzadProfilerCreateMarkerCallback>*>(userData);
    const VuzadProfilerMarkerDesc desc{marker, marker->GetId(), marker->GetFlags(), marker->GetCategory(), marker->GetName()};
    slot->callback(&desc, slot->userData);
}

ProfilerCallbacksState::ProfilerCallbacksState(MemLabelId)
{
    markerCreation.reserve(kMaxCreationCallbacks);
    if (ProfilerManager* manager = GetProfilerManagerPtr())
        manager->RegisterFrameCallback(&ProfilerCallbacksOnFrame, nullptr);
}

ProfilerCallbacksState::~ProfilerCallbacksState()
{
    ProfilerManager* manager = GetProfilerManagerPtr();
    if (manager != nullptr)
    {
        manager->UnregisterFrameCallback(&ProfilerCallbacksOnFrame, nullptr);
        for (auto& slot : categories)
            if (slot.callback != nullptr)
                manager->UnregisterNewCategoryCallback(&ForwardCategory, &slot);
        for (auto& slot : markerCreation)
            manager->UnregisterNewMarkerCallback(&ForwardMarker, &slot);
    }
    for (auto& registration : markerEvents)
    {
        if (manager != nullptr)
            manager->RemoveMarkerCallback(registration.second, &registration.first->GetCallbackChain());
        delete registration.second;
    }
    for (auto& list : retired)
        for (ProfilerMarkerCallback* record : list)
            delete record;
}

ProfilerCallbacksState* State()
{
    return GetProfilerManagerPtr() != nullptr ? s_State.GetIfCreated() : nullptr;
}

int32_t RegisterCreateCategoryCallback(VuzadProfilerCreateCategoryCallback callback, void* userData)
{
    ProfilerCallbacksState* state = State();
    if (state == nullptr || callback == nullptr)
        return kFailed;
    CallbackSlot<VuzadProfilerCreateCategoryCallback>* slot = nullptr;
    state->categoryLock.WriteLock();
    for (auto& candidate : state->categories)
        if (candidate.callback == nullptr)
        {
            candidate = {callback, userData};
            slot = &candidate;
            break;
        }
    state->categoryLock.WriteUnlock();
    if (slot == nullptr)
        return kFailed;
    GetProfilerManagerPtr()->RegisterNewCategoryCallback(&ForwardCategory, slot);
    return kOk;
}

int32_t UnregisterCreateCategoryCallback(VuzadProfilerCreateCategoryCallback callback, void* userData)
{
    ProfilerCallbacksState* state = State();
    if (state == nullptr)
        return kFailed;
    CallbackSlot<VuzadProfilerCreateCategoryCallback>* slot = nullptr;
    state->categoryLock.WriteLock();
    for (auto& candidate : state->categories)
        if (candidate.callback == callback && candidate.userData == userData && callback != nullptr)
        {
            slot = &candidate;
            break;
        }
    state->categoryLock.WriteUnlock();
    if (slot == nullptr)
        return kFailed;
    GetProfilerManagerPtr()->UnregisterNewCategoryCallback(&ForwardCategory, slot);
    state->categoryLock.WriteLock();
    *slot = {};
    state->categoryLock.WriteUnlock();
    return kOk;
}

int32_t RegisterCreateMarkerCallback(VuzadProfilerCreateMarkerCallback callback, void* userData)
{
    ProfilerCallbacksState* state = State();
    if (state == nullptr || callback == nullptr)
        return kFailed;
    state->markerCreationLock.WriteLock();
    const bool full = state->markerCreation.size() >= static_cast<size_t>(kMaxCreationCallbacks);
    // Reserved for all four: the slots never move while the manager holds their addresses.
    CallbackSlot<VuzadProfilerCreateMarkerCallback>* slot = full ? nullptr : &state->markerCreation.emplace_back();
    if (slot != nullptr)
        *slot = {callback, userData};
    state->markerCreationLock.WriteUnlock();
    if (slot == nullptr)
        return kFailed;
    GetProfilerManagerPtr()->RegisterNewMarkerCallback(&ForwardMarker, slot);
    return kOk;
}

int32_t UnregisterCreateMarkerCallback(VuzadProfilerCreateMarkerCallback callback, void* userData)
{
    ProfilerCallbacksState* state = State();
    if (state == nullptr)
        return kFailed;
    ProfilerManager* manager = GetProfilerManagerPtr();
    state->markerCreationLock.WriteLock();
    auto& slots = state->markerCreation;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (slots[i].callback != callback || slots[i].userData != userData)
            continue;
        // The slots after it move down: re-register them at their new addresses.
        for (size_t j = i; j < slots.size(); ++j)
            manager->UnregisterNewMarkerCallback(&ForwardMarker, &slots[j]);
        slots.erase(slots.begin() + i);
        for (size_t j = i; j < slots.size(); ++j)
            manager->RegisterNewMarkerCallback(&ForwardMarker, &slots[j]);
        break;
    }
    state->markerCreationLock.WriteUnlock();
    // A pair that is not registered still answers success.
    return kOk;
}

int32_t RegisterMarkerEventCallback(ProfilerMarker* marker, VuzadProfilerMarkerEventCallback callback, void* userData)
{
    ProfilerCallbacksState* state = State();
    if (state == nullptr || marker == nullptr || callback == nullptr)
        return kFailed;
    ProfilerMarkerCallback* record = new ProfilerMarkerCallback();
    record->callback = callback;
    record->userData = userData;
    state->markerEventLock.WriteLock();
    state->markerEvents.emplace_back(marker, record);
    state->markerEventLock.WriteUnlock();
    GetProfilerManagerPtr()->AddMarkerCallback(record, &marker->GetCallbackChain());
    return kOk;
}

int32_t UnregisterMarkerEventCallback(ProfilerMarker* marker, VuzadProfilerMarkerEventCallback callback, void* userData)
{
    ProfilerCallbacksState* state = State();
    if (state == nullptr)
        return kFailed;
    ProfilerManager* manager = GetProfilerManagerPtr();
    dynamic_array<std::pair<ProfilerMarker*, ProfilerMarkerCallback*>> removed(kMemTempAlloc);
    state->markerEventLock.WriteLock();
    auto& registrations = state->markerEvents;
    for (size_t i = 0; i < registrations.size();)
    {
        const auto& entry = registrations[i];
        const bool matches = entry.second->callback == callback && (userData == nullptr || entry.second->userData == userData) &&
                             (marker == nullptr || entry.first == marker);
        if (!matches)
        {
            ++i;
            continue;
        }
        removed.push_back(entry);
        registrations[i] = registrations.back();
        registrations.pop_back();
        if (marker != nullptr)
            break;
    }
    for (auto& entry : removed)
        manager->RemoveMarkerCallback(entry.second, &entry.first->GetCallbackChain());
    state->markerEventLock.WriteUnlock();
    if (removed.empty())
        return kFailed;
    MutexAutoLock lock(state->retireMutex);
    for (auto& entry : removed)
        state->retired[state->filling].push_back(entry.second);
    return kOk;
}

int32_t RegisterFrameCallback(VuzadProfilerFrameCallback callback, void* userData)
{
    ProfilerManager* manager = GetProfilerManagerPtr();
    if (manager == nullptr || callback == nullptr)
        return kFailed;
    manager->RegisterFrameCallback(callback, userData);
    return kOk;
}

int32_t UnregisterFrameCallback(VuzadProfilerFrameCallback callback, void* userData)
{
    ProfilerManager* manager = GetProfilerManagerPtr();
    if (manager == nullptr)
        return kFailed;
    manager->UnregisterFrameCallback(callback, userData);
    return kOk;
}

int32_t RegisterCreateThreadCallback(VuzadProfilerThreadCallback callback, void* userData)
{
    return GetProfilerManagerPtr() != nullptr && RegisterNewThreadCallback(callback, userData) ? kOk : kFailed;
}

int32_t UnregisterCreateThreadCallback(VuzadProfilerThreadCallback callback, void* userData)
{
    return GetProfilerManagerPtr() != nullptr && UnregisterNewThreadCallback(callback, userData) ? kOk : kFailed;
}

int32_t DoNothing()
{
    return kOk;
}

IVuzadProfilerCallbacksV2 s_Interface = {
    {&RegisterCreateCategoryCallback,
     &UnregisterCreateCategoryCallback,
     &RegisterCreateMarkerCallback,
     &UnregisterCreateMarkerCallback,
     &RegisterMarkerEventCallback,
     &UnregisterMarkerEventCallback,
     &RegisterFrameCallback,
     &UnregisterFrameCallback,
     &RegisterCreateThreadCallback,
     &UnregisterCreateThreadCallback},
    &DoNothing,
    &DoNothing,
};
}

IVuzadProfilerCallbacks& GetProfilerCallbacksInterface()
{
    return s_Interface;
}

IVuzadProfilerCallbacksV2& GetProfilerCallbacksInterfaceV2()
{
    return s_Interface;
}

void ProfilerCallbacksOnFrame(void*)
{
    ProfilerCallbacksState* state = s_State.GetIfCreated();
    if (state == nullptr)
        return;
    MutexAutoLock lock(state->retireMutex);
    if (state->retired[0].empty() && state->retired[1].empty())
        return;
    // A profiler thread may still walk a chain: free only what was unlinked before the last frame.
    const int32_t other = 1 - state->filling;
    for (ProfilerMarkerCallback* record : state->retired[other])
        delete record;
    state->retired[other].clear();
    state->filling = other;
}

size_t GetRetiredProfilerMarkerRecordCount()
{
    ProfilerCallbacksState* state = s_State.GetIfCreated();
    if (state == nullptr)
        return 0;
    MutexAutoLock lock(state->retireMutex);
    return state->retired[0].size() + state->retired[1].size();
}
