#include "Runtime/GameCode/BehaviourManager.h"
#include <utility>
#include "Runtime/Allocator/ManagedTempMemScope.h"

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;

// The slots a queue index starts with.
constexpr uint32_t kFirstCapacity = 16;

// A slot holds a node while its prev names the node; unlinking the node makes it a self-link.
bool HoldsNode(const ManagerListLinks& slot)
{
    return slot.prev != &slot;
}

// A slot the pass calls: its next names the node too, which Bind leaves out for a node without a
// behaviour.
bool IsCallable(const ManagerListLinks& slot)
{
    return slot.next != &slot;
}

ManagerListNode& NodeOf(const ManagerListLinks& slot)
{
    return *static_cast<ManagerListNode*>(slot.prev);
}
}

inline void BaseBehaviourManager::Bind(Slot& slot, ManagerListNode& node)
{
    slot.prev = &node;
    slot.next = node.data != nullptr ? static_cast<ManagerListLinks*>(&node) : &slot;
    slot.behaviour = node.data;
    node.prev = &slot;
    node.next = &slot;
}

// Walks the main list of one queue index while it changes. The main list's length is read once at
// the start and the slots are visited in order: a node unlinked before its turn has left its slot
// and is not called; one registered meanwhile has a new slot in the added list behind that length.
class BaseBehaviourManager::SafeListWalk
{
public:
    explicit SafeListWalk(Queue& queue)
        : m_Queue(queue)
        , m_End(queue.merged)
    {
    }
    SafeListWalk(const SafeListWalk&) = delete;
    SafeListWalk& operator=(const SafeListWalk&) = delete;

    // Calls call with the behaviour of every callable slot of the main list, in order.
    template<typename Call>
    void CallAll(Call call)
    {
        for (uint32_t i = 0; i < m_End; ++i)
        {
            // The array is read afresh each time: a registration made by a call may have moved it.
            const Slot& slot = m_Queue.slots[i];
            if (IsCallable(slot)) [[likely]]
                call(*slot.behaviour);
            else
                ++m_Skipped;
        }
    }

    // After the walk: whether most of the slots walked were skipped (mostly unlinked ones).
    bool MostlySkipped() const { return m_Skipped * 2 > m_End; }

private:
    Queue& m_Queue;
    const uint32_t m_End;
    uint32_t m_Skipped = 0;
};

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Nodes left pointing at freed slots would make a later unlink write into freed memory.
    for (auto& entry : m_Queues)
    {
        Queue& queue = entry.second;
        for (uint32_t i = 0; i < queue.size; ++i)
        {
            if (!HoldsNode(queue.slots[i]))
                continue;
            ManagerListNode& node = NodeOf(queue.slots[i]);
            node.prev = nullptr;
            node.next = nullptr;
            if (node.data != nullptr)
                node.data->m_Registered = 0;
        }
    }
}

void BaseBehaviourManager::Register(ManagerListNode& node, int32_t queueIndex)
{
    Queue& queue = m_Queues[queueIndex];
    node.Unlink();
    if (queue.size == queue.capacity)
        MakeRoom(queue);
    Bind(queue.slots[queue.size++], node);
}

void BaseBehaviourManager::MakeRoom(Queue& queue)
{
    const bool compact = m_PassDepth == 0;
    if (compact && queue.capacity != 0)
    {
        Repack(queue, queue.capacity, true);
        if (queue.size * 2 <= queue.capacity)
            return;
    }
    Repack(queue, queue.capacity == 0 ? kFirstCapacity : queue.capacity * 2, compact);
}

void BaseBehaviourManager::Repack(Queue& queue, uint32_t capacity, bool compact)
{
    std::unique_ptr<Slot[]> grown;
    if (capacity != queue.capacity)
        grown.reset(new Slot[capacity]);
    Slot* target = grown != nullptr ? grown.get() : queue.slots.get();
    uint32_t count = 0;
    uint32_t merged = 0;
    for (uint32_t i = 0; i < queue.size; ++i)
    {
        if (i == queue.merged)
            merged = count;
        Slot& slot = queue.slots[i];
        if (HoldsNode(slot))
        {
            Bind(target[count++], NodeOf(slot));
        }
        else if (!compact)
        {
            target[count].prev = &target[count];
            target[count].next = &target[count];
            ++count;
        }
    }
    queue.merged = queue.merged >= queue.size ? count : merged;
    queue.size = count;
    if (grown != nullptr)
    {
        queue.slots = std::move(grown);
        queue.capacity = capacity;
    }
}

void BaseBehaviourManager::MergeAddedLists()
{
    for (auto& entry : m_Queues)
        entry.second.merged = entry.second.size;
}

template<typename Call>
void BaseBehaviourManager::WalkAll(Call call)
{
    ++m_PassDepth;
    // Entries inserted during the pass are visited too; their main lists stay empty until the
    // next merge.
    for (auto& entry : m_Queues)
    {
        SafeListWalk walk(entry.second);
        walk.CallAll(call);
        // Nothing else walks this queue now, so its unlinked slots may go.
        if (m_PassDepth == 1 && walk.MostlySkipped())
            Repack(entry.second, entry.second.capacity, true);
    }
    --m_PassDepth;
}

template<BaseBehaviourManager::BehaviourOperation Operation>
void BaseBehaviourManager::RunPass()
{
    ManagedTempMemScope scope;
    MergeAddedLists();
    WalkAll([](Behaviour& behaviour) { (behaviour.*Operation)(); });
}

void BaseBehaviourManager::WalkBehaviours(BehaviourVisitor visit, void* userData)
{
    WalkAll([visit, userData](Behaviour& behaviour) { visit(behaviour, userData); });
}

void BehaviourManager::Update()
{
    RunPass<&Behaviour::Update>();
}

void FixedBehaviourManager::Update()
{
    RunPass<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Update()
{
    RunPass<&Behaviour::LateUpdate>();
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

bool HasBehaviourManagers()
{
    return s_BehaviourManager != nullptr;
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
