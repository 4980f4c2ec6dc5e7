#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Allocator/ManagedTempMemScope.h"

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;

void MakeEmpty(ManagerListLinks& head)
{
    head.prev = &head;
    head.next = &head;
}

bool IsEmpty(const ManagerListLinks& head)
{
    return head.next == &head;
}

void Append(ManagerListLinks& head, ManagerListLinks& node)
{
    node.prev = head.prev;
    node.next = &head;
    head.prev->next = &node;
    head.prev = &node;
}

// Moves every node of source, in order, to the end of target; source is left empty.
void SpliceToEnd(ManagerListLinks& target, ManagerListLinks& source)
{
    if (IsEmpty(source))
        return;
    ManagerListLinks* first = source.next;
    ManagerListLinks* last = source.prev;
    first->prev = target.prev;
    target.prev->next = first;
    last->next = &target;
    target.prev = last;
    MakeEmpty(source);
}

// Walks a main list while it changes: the nodes are first moved to a local list, and each node
// is put back at the end of the main list just before it is returned. A node unlinked before its
// turn has left the local list and is not returned; one registered meanwhile went to an added list.
class SafeListWalk
{
public:
    explicit SafeListWalk(ManagerListLinks& list)
        : m_List(list)
    {
        MakeEmpty(m_Pending);
        SpliceToEnd(m_Pending, m_List);
    }
    SafeListWalk(const SafeListWalk&) = delete;
    SafeListWalk& operator=(const SafeListWalk&) = delete;

    ManagerListNode* Next()
    {
        if (IsEmpty(m_Pending))
        {
            m_Current = nullptr;
            return nullptr;
        }
        m_Current = static_cast<ManagerListNode*>(m_Pending.next);
        m_Current->Unlink();
        Append(m_List, *m_Current);
        return m_Current;
    }

private:
    ManagerListLinks m_Pending;
    ManagerListLinks& m_List;
    ManagerListNode* m_Current = nullptr;
};

// Unlinks every node of the list and clears its behaviour's registered flag.
void DetachAll(ManagerListLinks& head, void (*clearRegistered)(Behaviour&))
{
    while (!IsEmpty(head))
    {
        ManagerListNode* node = static_cast<ManagerListNode*>(head.next);
        node->Unlink();
        if (node->data != nullptr)
            clearRegistered(*node->data);
    }
}
}

BaseBehaviourManager::Lists::Lists()
{
    MakeEmpty(main);
    MakeEmpty(added);
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Nodes left linked to freed heads would make a later unlink write into freed memory.
    const auto clearRegistered = [](Behaviour& behaviour) { behaviour.m_Registered = 0; };
    for (auto& entry : m_Lists)
    {
        DetachAll(entry.second->main, clearRegistered);
        DetachAll(entry.second->added, clearRegistered);
        delete entry.second;
    }
}

void BaseBehaviourManager::Register(ManagerListNode& node, int32_t queueIndex)
{
    Lists*& lists = m_Lists[queueIndex];
    if (lists == nullptr)
        lists = new Lists();
    node.Unlink();
    Append(lists->added, node);
}

void BaseBehaviourManager::MergeAddedLists()
{
    for (auto& entry : m_Lists)
        SpliceToEnd(entry.second->main, entry.second->added);
}

void BaseBehaviourManager::RunPass(BehaviourOperation operation)
{
    ManagedTempMemScope scope;
    MergeAddedLists();
    // Entries inserted during the pass are visited too; their main lists stay empty until the
    // next merge.
    for (auto& entry : m_Lists)
    {
        SafeListWalk walk(entry.second->main);
        while (ManagerListNode* node = walk.Next())
            (node->data->*operation)();
    }
}

void BehaviourManager::Update()
{
    RunPass(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    RunPass(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    RunPass(&Behaviour::LateUpdate);
}

BehaviourManager& GetBehaviourManager()
{
    return *s_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *s_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *s_LateBehaviourManager;
}

void CreateBehaviourManagers()
{
    s_BehaviourManager = new BehaviourManager();
    s_FixedBehaviourManager = new FixedBehaviourManager();
    s_LateBehaviourManager = new LateBehaviourManager();
}

void DestroyBehaviourManagers()
{
    delete s_BehaviourManager;
    s_BehaviourManager = nullptr;
    delete s_FixedBehaviourManager;
    s_FixedBehaviourManager = nullptr;
    delete s_LateBehaviourManager;
    s_LateBehaviourManager = nullptr;
}
