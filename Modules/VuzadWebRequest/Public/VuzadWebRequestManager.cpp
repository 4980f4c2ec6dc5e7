/*
 * Keeps one process-wide list of live requests and one of pending items, both as raw pointers and
 * each under its own mutex. Module start activates the manager and installs a player-loop step,
 * and each run of that step drops the finished items. Cleanup aborts the requests in progress,
 * deactivates the manager and clears the step. Register adds a request only between these two
 * points.
 */
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestManager.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequest.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"

namespace
{
constexpr char kUpdateStep[] = "EarlyUpdate/VuzadWebRequestUpdate";
bool s_ModuleInitialized = false;

// Removes element i by moving the last element into its place.
template<typename T>
void RemoveSwappingLast(dynamic_array<T>& array, size_t i)
{
    // Order is not kept. For the last element this is a self-assignment, and the pop alone removes
    // it.
    array[i] = array.back();
    array.pop_back();
}

void UpdateStep()
{
    GetVuzadWebRequestManager().Update();
}
}

VuzadWebRequestManager::VuzadWebRequestManager()
    : m_PendingItems(kMemWebRequest)
    , m_Requests(kMemWebRequest)
{
}

VuzadWebRequestManager& GetVuzadWebRequestManager()
{
    static VuzadWebRequestManager s_Manager;
    return s_Manager;
}

void VuzadWebRequestManager::Register(VuzadWebRequest* request)
{
    if (!m_Active)
    {
        VZ_REPORT(kModeError, "Cannot create web request without initializing the system");
        return;
    }
    MutexAutoLock lock(m_RequestsLock);
    m_Requests.push_back(request);
}

void VuzadWebRequestManager::Unregister(VuzadWebRequest* request)
{
    MutexAutoLock lock(m_RequestsLock);
    // A request that Register turned away is not in the list, so the loop ends without changing
    // anything.
    for (size_t i = 0; i < m_Requests.size(); ++i)
        if (m_Requests[i] == request)
        {
            RemoveSwappingLast(m_Requests, i);
            return;
        }
}

size_t VuzadWebRequestManager::GetRequestCount()
{
    MutexAutoLock lock(m_RequestsLock);
    return m_Requests.size();
}

void VuzadWebRequestManager::AddPendingItem(WebRequestPendingItem* item)
{
    MutexAutoLock lock(m_PendingLock);
    m_PendingItems.push_back(item);
}

size_t VuzadWebRequestManager::GetPendingItemCount()
{
    MutexAutoLock lock(m_PendingLock);
    return m_PendingItems.size();
}

void VuzadWebRequestManager::Update()
{
    MutexAutoLock lock(m_PendingLock);
    // A moved element is examined again in its new place.
    for (size_t i = 0; i < m_PendingItems.size();)
    {
        // IsFinished runs with m_PendingLock held, once per item in a pass.
        if (m_PendingItems[i]->IsFinished())
            RemoveSwappingLast(m_PendingItems, i);
        else
            ++i;
    }
}

void VuzadWebRequestManager::Shutdown()
{
    {
        // Holding the lock across the Abort calls keeps Unregister from changing the list during
        // the loop. Aborted requests stay listed until they unregister themselves.
        MutexAutoLock lock(m_RequestsLock);
        for (VuzadWebRequest* request : m_Requests)
            if (request->GetState() == VuzadWebRequest::kStateInProgress)
                request->Abort();
    }
    m_Active = false;
}

void InitializeVuzadWebRequestModule(void*)
{
    // A repeated start changes nothing; after a cleanup the flag is false again and the start runs
    // in full.
    if (s_ModuleInitialized)
        return;
    s_ModuleInitialized = true;
    GetVuzadWebRequestManager().Activate();
    GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(kUpdateStep)] = &UpdateStep;
}

void CleanupVuzadWebRequestModule(void*)
{
    if (!s_ModuleInitialized)
        return;
    s_ModuleInitialized = false;
    GetVuzadWebRequestManager().Shutdown();
    GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(kUpdateStep)] = nullptr;
}

bool IsVuzadWebRequestModuleInitialized()
{
    return s_ModuleInitialized;
}

void RegisterModule_VuzadWebRequest()
{
    GetModuleRegistry().RegisterModule(
        GetVuzadWebRequestComponentRequirements(), &ModuleEarlyNothing, &InitializeVuzadWebRequestModule, &CleanupVuzadWebRequestModule, nullptr);
}
