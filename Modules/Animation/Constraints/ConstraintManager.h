#pragma once
// The constraint manager: once per frame, in the player-loop step
// "PreLateUpdate/ConstraintManagerUpdate", it collects the due constraints of its lists, orders
// them so that a constraint runs after every constraint it depends on, evaluates each group of
// independent constraints in one parallel job and writes the results into the transform
// hierarchies with the change notifications other systems rely on. Constraint components join
// its lists through Register with their manager node. Main thread only.
#include <cstdint>
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Jobs/Jobs.h"

struct ConstraintJobBatch;

class ConstraintManager : public BaseBehaviourManager
{
public:
    // Stores the manager's step function into the step's player-loop slot.
    ConstraintManager();
    // Clears the slot, then the lists.
    ~ConstraintManager() override;

    void Update() override;

    // Batch jobs scheduled since the manager was made (one per evaluated group).
    uint64_t GetScheduledJobCount() const { return m_ScheduledJobCount; }

private:
    void EvaluateBatch(ConstraintJobBatch& batch);

    JobFence m_Fence;
    uint64_t m_ScheduledJobCount = 0;
};

// The animation library's registration calls it: it links the manager, which the start-up list
// makes, into the program.
void RegisterConstraintManager();

// The process's manager (label "Animation", made by the start-up list, order 0).
ConstraintManager& GetConstraintManager();
ConstraintManager* GetConstraintManagerIfCreated();

// Writes one evaluated record into its target's hierarchy: the changed values, the change bits of
// the target and its descendants, and the hierarchy's place in the change queue.
void WriteBackConstraintResult(const ConstraintJobBatch& batch, size_t index);
