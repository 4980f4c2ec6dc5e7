#pragma once
// The ordered list of global services' init/cleanup pairs. Every translation unit that owns a
// global service defines one registration node as a static; the engine runs the pending inits
// in order once memory exists (ExecuteStaticInitializations) and the cleanups in the opposite
// order at shutdown (ExecuteStaticCleanups). Lower orders initialise earlier and clean up later;
// equal orders go by node address, so the order never depends on the order of registration.
#include <cstdint>

class StaticInitCleanupRegistration;

// A doubly linked list with one head pointer and no lock: registration, unregistration and the
// passes run on the main thread while no other thread touches it. The process has one (Global);
// tests build their own so that their passes leave the process's services alone.
class StaticInitCleanupList
{
public:
    constexpr StaticInitCleanupList() = default;
    StaticInitCleanupList(const StaticInitCleanupList&) = delete;
    StaticInitCleanupList& operator=(const StaticInitCleanupList&) = delete;

    static StaticInitCleanupList& Global();

    // Calls init of every node not yet done, in order; every node is done afterwards. A second
    // pass therefore runs only nodes registered since the first.
    void ExecuteInitializations();
    // Calls cleanup of every done node in reverse order; every node is not done afterwards.
    void ExecuteCleanups();

    StaticInitCleanupRegistration* GetHead() const { return m_Head; }

private:
    friend class StaticInitCleanupRegistration;
    StaticInitCleanupRegistration* m_Head = nullptr;
};

class StaticInitCleanupRegistration
{
public:
    typedef void (*Callback)(void* userData);

    // Links the node as the new head of the list (the process's list unless another is given).
    StaticInitCleanupRegistration(Callback init, Callback cleanup, int32_t order, void* userData = nullptr,
                                  StaticInitCleanupList& list = StaticInitCleanupList::Global());
    // Unlinks the node. Nodes are statics, so this runs at process exit; it calls no callback.
    ~StaticInitCleanupRegistration();
    StaticInitCleanupRegistration(const StaticInitCleanupRegistration&) = delete;
    StaticInitCleanupRegistration& operator=(const StaticInitCleanupRegistration&) = delete;

    int32_t GetOrder() const { return m_Order; }
    bool IsDone() const { return m_Done; }
    StaticInitCleanupRegistration* GetNext() const { return m_Next; }

private:
    friend class StaticInitCleanupList;

    int32_t m_Order;
    void* m_UserData;
    Callback m_Init;
    Callback m_Cleanup;
    bool m_Done = false;
    StaticInitCleanupRegistration* m_Next;
    StaticInitCleanupRegistration* m_Prev = nullptr;
    StaticInitCleanupList* m_List;
};

// The init and cleanup passes over the process's list.
void ExecuteStaticInitializations();
void ExecuteStaticCleanups();
