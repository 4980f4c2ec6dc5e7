#pragma once
// The per-frame lists through which the player loop reaches behaviours: one manager for the
// update step, one for the fixed-update step and one for the late-update step. Each keeps, per
// signed queue index (ascending), a main list walked by the pass and an added list of the
// behaviours registered since the last pass. Registering (amortised) and unlinking are O(1) on
// nodes embedded in the behaviours, and the lists may change while a pass walks them. Main thread
// only.
//
// A queue index keeps its behaviours in one array of slots in registration order, so that the pass
// reads them like a plain array. A registered node and its slot point at each other (the node's
// prev and next both name the slot, the slot's prev and next name the node); unlinking the node
// from anywhere therefore turns the slot into a self-link, which the pass steps over and a later
// compaction drops.
#include <cstdint>
#include <map>
#include <memory>
#include "Runtime/BaseClasses/Behaviour.h"

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    // Unlinks every node still in a list (clearing its behaviour's registered flag), then frees
    // the slot arrays.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // Appends the node to the added list of queueIndex (unlinking it first from any list); it is
    // first walked in the pass after the next MergeAddedLists.
    void Register(ManagerListNode& node, int32_t queueIndex);
    // Moves every added list, in ascending queue index, to the end of its main list.
    void MergeAddedLists();
    // One pass over all behaviours.
    virtual void Update() = 0;

protected:
    typedef void (Behaviour::*BehaviourOperation)();
    // The pass the concrete managers run with their operation: merges the added lists, then walks
    // each queue index safely, calling Operation on every behaviour, inside a temporary-memory
    // scope. A template, so that each pass makes a plain virtual call.
    template<BehaviourOperation Operation>
    void RunPass();
    // The same walk for a manager that does more with each behaviour than one call: visit gets
    // every behaviour of the main lists, in ascending queue index (without merging first).
    typedef void (*BehaviourVisitor)(Behaviour& behaviour, void* userData);
    void WalkBehaviours(BehaviourVisitor visit, void* userData);

private:
    // A node's place in its queue, with the node's behaviour at hand for the pass.
    struct Slot : ManagerListLinks
    {
        Behaviour* behaviour = nullptr;
    };
    // The slots of one queue index: [0, merged) is the main list, [merged, size) the added list.
    struct Queue
    {
        std::unique_ptr<Slot[]> slots;
        uint32_t size = 0;
        uint32_t capacity = 0;
        uint32_t merged = 0;
    };
    class SafeListWalk;
    template<typename Call>
    void WalkAll(Call call);

    // Room for one more slot in a full array: unlinked slots are dropped first when no pass is
    // walking (slot indices must stay put while one is); the array doubles when that leaves it
    // over half full.
    void MakeRoom(Queue& queue);
    // Moves the slots into an array of the given capacity (the same one when it does not change),
    // dropping the unlinked ones when compact is set, and points every linked node at its new slot.
    static void Repack(Queue& queue, uint32_t capacity, bool compact);
    // Joins a node and a slot both ways.
    static void Bind(Slot& slot, ManagerListNode& node);

    // Map nodes and slot arrays come from the global new operator; entries stay until destruction.
    std::map<int32_t, Queue> m_Queues;
    // Passes running on this manager (a pass may be started from inside one).
    int32_t m_PassDepth = 0;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    // Calls Update on every registered behaviour.
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    // Calls FixedUpdate on every registered behaviour.
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    // Calls LateUpdate on every registered behaviour.
    void Update() override;
};

// The process-wide managers, living from the Behaviour class's initialisation to its clean-up.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
// False outside that span (the player-loop steps then skip the script passes).
bool HasBehaviourManagers();

// Creation and deletion by the Behaviour class hooks.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
