/*
 * Keeps registration nodes in an intrusive doubly linked list and runs their callbacks in sorted
 * passes. Constructing a node links it and destroying it unlinks it, while each pass sorts a
 * temporary array of pointers and leaves the links alone. The m_Done flag ties the two passes
 * together: cleanup is called only for nodes that an init pass has marked.
 */
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include <algorithm>
#include <functional>
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Constant-initialised, so registrations from any static constructor find it ready.
constinit StaticInitCleanupList s_GlobalList;

bool RunsBefore(const StaticInitCleanupRegistration* a, const StaticInitCleanupRegistration* b)
{
    if (a->GetOrder() != b->GetOrder())
        return a->GetOrder() < b->GetOrder();
    // std::less gives a total order even for pointers into unrelated objects, which the built-in <
    // doesn't promise and std::sort needs.
    return std::less<const StaticInitCleanupRegistration*>()(a, b);
}

typedef dynamic_array<StaticInitCleanupRegistration*> NodeArray;

// The list's nodes in pass order.
void CollectSorted(StaticInitCleanupRegistration* head, NodeArray& nodes)
{
    for (StaticInitCleanupRegistration* node = head; node != nullptr; node = node->GetNext())
        nodes.push_back(node);
    std::sort(nodes.begin(), nodes.end(), RunsBefore);
}
}

StaticInitCleanupList& StaticInitCleanupList::Global()
{
    return s_GlobalList;
}

void StaticInitCleanupList::ExecuteInitializations()
{
    NodeArray nodes(kMemTempAlloc);
    CollectSorted(m_Head, nodes);
    // The array is a snapshot: a node that a callback registers isn't in it and waits, not done,
    // for the next pass.
    for (StaticInitCleanupRegistration* node : nodes)
    {
        if (node->m_Init != nullptr && !node->m_Done)
            node->m_Init(node->m_UserData);
        // Set even without an init callback, so that a node with only a cleanup still gets it
        // called.
        node->m_Done = true;
    }
}

void StaticInitCleanupList::ExecuteCleanups()
{
    NodeArray nodes(kMemManager);
    CollectSorted(m_Head, nodes);
    // The test compares i before decrementing it, so the unsigned index visits size - 1 down to 0
    // and an empty array is skipped.
    for (size_t i = nodes.size(); i-- > 0;)
    {
        StaticInitCleanupRegistration* node = nodes[i];
        if (node->m_Cleanup != nullptr && node->m_Done)
            node->m_Cleanup(node->m_UserData);
        node->m_Done = false;
    }
}

StaticInitCleanupRegistration::StaticInitCleanupRegistration(Callback init, Callback cleanup, int32_t order, void* userData,
                                                             StaticInitCleanupList& list)
    : m_Order(order)
    , m_UserData(userData)
    , m_Init(init)
    , m_Cleanup(cleanup)
    , m_Next(list.m_Head)
    , m_List(&list)
{
    if (m_Next != nullptr)
        m_Next->m_Prev = this;
    list.m_Head = this;
}

StaticInitCleanupRegistration::~StaticInitCleanupRegistration()
{
    // Without a predecessor the node is the head, so the list's head pointer has to move instead.
    if (m_Prev != nullptr)
        m_Prev->m_Next = m_Next;
    else
        m_List->m_Head = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Prev = m_Prev;
}

void ExecuteStaticInitializations()
{
    StaticInitCleanupList::Global().ExecuteInitializations();
}

void ExecuteStaticCleanups()
{
    StaticInitCleanupList::Global().ExecuteCleanups();
}
