#pragma once
// The per-frame lists through which the player loop reaches behaviours: one manager for the
// update step, one for the fixed-update step and one for the late-update step. Each keeps, per
// signed queue index (ascending), a main list walked by the pass and an added list of the
// behaviours registered since the last pass. Registering and unlinking are O(1) on nodes embedded
// in the behaviours, and the lists may change while a pass walks them. Main thread only.
#include <cstdint>
#include <map>
#include "Runtime/BaseClasses/Behaviour.h"

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    // Unlinks every node still in a list (clearing its behaviour's registered flag), then frees
    // the list heads.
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
    // each queue index safely, calling operation on every behaviour, inside a temporary-memory scope.
    void RunPass(BehaviourOperation operation);

private:
    struct Lists
    {
        Lists();
        ManagerListLinks main;
        ManagerListLinks added;
    };

    // Map nodes and list heads come from the global new operator; entries stay until destruction.
    std::map<int32_t, Lists*> m_Lists;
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

// Creation and deletion by the Behaviour class hooks.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
