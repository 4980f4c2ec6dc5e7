#pragma once
// The web request manager: it knows every live request (holding no references), becomes active
// when the module starts, checks its pending main-thread items once per frame in the player-loop
// step "EarlyUpdate/VuzadWebRequestUpdate", and aborts the requests still running when the
// module shuts down. The module's registration binds "VuzadWebRequest" in the module list.
#include <cstddef>
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class VuzadWebRequest;

// Work that waits on the main thread until it has finished.
class WebRequestPendingItem
{
public:
    virtual bool IsFinished() = 0;

protected:
    ~WebRequestPendingItem() = default;
};

class VuzadWebRequestManager
{
public:
    VuzadWebRequestManager();
    VuzadWebRequestManager(const VuzadWebRequestManager&) = delete;
    VuzadWebRequestManager& operator=(const VuzadWebRequestManager&) = delete;

    // From the request's constructor and destructor (any thread). A request made while the
    // manager is inactive is not registered: the error "Cannot create web request without
    // initializing the system" is logged and the request still works.
    void Register(VuzadWebRequest* request);
    void Unregister(VuzadWebRequest* request);
    size_t GetRequestCount();

    void AddPendingItem(WebRequestPendingItem* item);
    size_t GetPendingItemCount();
    // Main thread, once per frame: drops the pending items that have finished.
    void Update();

    void Activate() { m_Active = true; }
    bool IsActive() const { return m_Active; }
    // Aborts every registered request in progress, then becomes inactive.
    void Shutdown();

private:
    dynamic_array<WebRequestPendingItem*> m_PendingItems;
    Mutex m_PendingLock;
    bool m_Active = false;
    dynamic_array<VuzadWebRequest*> m_Requests;
    Mutex m_RequestsLock;
};

VuzadWebRequestManager& GetVuzadWebRequestManager();

// The module's start and cleanup, as the module registry calls them (userData: unused).
void InitializeVuzadWebRequestModule(void* userData);
void CleanupVuzadWebRequestModule(void* userData);
bool IsVuzadWebRequestModuleInitialized();
