/*
 * Once per player loop step, orders the evaluable constraints by dependency and applies them to
 * their transforms. Update gives each collected constraint an integer key, built from its place on
 * its game object, the constraints below it and the constraints that depend on it, and sorts by
 * descending key. Constraints with equal keys form one batch that is gathered, evaluated in
 * parallel and written back before the next batch starts, so later batches read the results of
 * earlier ones. Write-back runs serially on the calling thread and reports to the hierarchy what
 * changed.
 */
#include "Modules/Animation/Constraints/ConstraintManager.h"
#include <algorithm>
#include "Modules/Animation/Constraints/ConstraintEvaluation.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Containers/hash_set.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformPose.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<ConstraintManager> s_ConstraintManager(kMemAnimation, 16, "", "", true, 0);

void ConstraintManagerStep()
{
    // The step does nothing while no manager exists, and it does not create one.
    if (ConstraintManager* manager = s_ConstraintManager.GetIfCreated())
        manager->Update();
}

PlayerLoopStepFunction& StepSlot()
{
    return GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("PreLateUpdate/ConstraintManagerUpdate")];
}

struct KeyedConstraint
{
    // A larger key runs earlier; equal keys run in the same batch.
    int32_t key;
    ConstraintComponent* constraint;
};

ConstraintComponent* AsConstraint(Vuzad::Component& component)
{
    if (!component.IsDerivedFrom(ConstraintComponent::GetClassTypeStatic()))
        return nullptr;
    return static_cast<ConstraintComponent*>(&component);
}

// Only the length of the source list counts here: a list whose entries all fail to resolve still
// passes, and gives a record without sources.
bool IsEvaluable(const ConstraintComponent& constraint)
{
    return constraint.IsEvaluated() && !constraint.GetSources().empty();
}

// Calls add with every evaluable constraint of the game object.
template<typename Add>
void ForEachEvaluableConstraint(GameObject& gameObject, Add add)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (ConstraintComponent* constraint = AsConstraint(gameObject.GetComponentAtIndex(i)))
            if (IsEvaluable(*constraint))
                add(*constraint);
}

typedef hash_set<ConstraintComponent*> ConstraintSet;

// The number of constraints on the game objects below the transform; a game object inactive in
// the hierarchy contributes none of its own, but its children are still visited. The walk meets
// every game object once, so no constraint is counted twice.
int32_t CountConstraintsBelow(const Transform& transform)
{
    int32_t count = 0;
    for (Transform* child : transform.GetChildren())
    {
        GameObject* gameObject = child->GetGameObject();
        if (gameObject != nullptr && gameObject->IsActive())
            ForEachEvaluableConstraint(*gameObject, [&](ConstraintComponent&) { ++count; });
        count += CountConstraintsBelow(*child);
    }
    return count;
}

// The constraints a constraint depends on: those on its sources' game objects and their active
// ancestors, and recursively those the found ones depend on.
void CollectDependencies(ConstraintComponent& start, ConstraintSet& out, dynamic_array<ConstraintComponent*>& pending)
{
    // The buffer belongs to the caller and is reused between calls, so it is emptied first.
    pending.clear();
    pending.push_back(&start);
    while (!pending.empty())
    {
        ConstraintComponent* constraint = pending.back();
        pending.pop_back();
        for (const ConstraintSource& source : constraint->GetSources())
        {
            // The ancestors matter as much as the source itself, since a constraint that moves an
            // ancestor moves the source with it.
            for (Transform* level = source.sourceTransform.Get(); level != nullptr; level = level->GetParent())
            {
                GameObject* gameObject = level->GetGameObject();
                // An inactive level adds nothing, but the walk still goes on to its parent.
                if (gameObject == nullptr || !gameObject->IsActive())
                    continue;
                ForEachEvaluableConstraint(*gameObject, [&](ConstraintComponent& c) {
                    // Only a first insertion is queued, which ends the walk when constraints
                    // depend on each other in a circle. In such a circle the start constraint can
                    // land in its own set.
                    if (out.insert(&c).second)
                        pending.push_back(&c);
                });
            }
        }
    }
}

void EvaluateRange(void* batch, unsigned rangeIndex)
{
    EvaluateConstraintsJob(static_cast<ConstraintJobBatch*>(batch), rangeIndex);
}

// Exact comparison without a tolerance: 0 and -0 count as the same, while a NaN counts as a change
// even against itself.
bool SameComponents(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}
}

ConstraintManager::ConstraintManager()
{
    StepSlot() = &ConstraintManagerStep;
}

ConstraintManager::~ConstraintManager()
{
    // Waits for a job that is still running before the manager goes away, then takes the step
    // function out of the player loop.
    CompleteJobFenceIfSet(m_Fence);
    StepSlot() = nullptr;
}

void ConstraintManager::Update()
{
    MergeAddedLists();

    dynamic_array<KeyedConstraint> collected(kMemTempAlloc);
    WalkBehaviours(
        [](Behaviour& behaviour, void* userData) {
            ConstraintComponent* constraint = AsConstraint(behaviour);
            if (constraint != nullptr && IsEvaluable(*constraint))
                static_cast<dynamic_array<KeyedConstraint>*>(userData)->push_back({0, constraint});
        },
        &collected);
    if (collected.empty())
        return;
    const size_t count = collected.size();

    // Same-object count: the last constraint of a game object 1, the one before it 2, ...
    {
        hash_map<GameObject*, int32_t> counters(kMemTempAlloc);
        counters.reserve(count);
        // Walking backwards gives three constraints on one object, in collected order, the keys 3,
        // 2 and 1, so the first of them runs first.
        for (size_t i = count; i-- > 0;)
            collected[i].key = ++counters[collected[i].constraint->GetGameObject()];
    }

    // Maps a constraint back to its place in collected. Dependencies are found through game
    // objects and may include constraints that were not collected.
    hash_map<ConstraintComponent*, size_t> indexOf(kMemTempAlloc);
    indexOf.reserve(count);
    for (size_t i = 0; i < count; ++i)
        indexOf[collected[i].constraint] = i;

    // Descendant count: a constraint runs before every constraint below its game object.
    dynamic_array<int32_t> baseKeys(kMemTempAlloc);
    baseKeys.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        // If an object holds one constraint and two more sit below it, its key is 1 + 2 = 3, which
        // is above the key of either one below.
        collected[i].key += CountConstraintsBelow(*collected[i].constraint->GetGameObject()->QueryTransform());
        // The next step adds these saved values and not the growing keys, so its sums do not
        // depend on the order of the loop.
        baseKeys[i] = collected[i].key;
    }

    // Dependents: whatever a constraint depends on runs before it. Each constraint's set starts
    // empty and grows with what it holds: sized for every collected constraint, making and
    // clearing it once per constraint would cost the square of their number.
    {
        dynamic_array<ConstraintComponent*> pending(kMemTempAlloc);
        for (size_t i = 0; i < count; ++i)
        {
            ConstraintSet dependencies(kMemTempAlloc);
            CollectDependencies(*collected[i].constraint, dependencies, pending);
            for (ConstraintComponent* member : dependencies)
            {
                auto found = indexOf.find(member);
                // With base keys a, b and c, where C depends on B and B on A, A ends at a + b + c,
                // B at b + c and C at c. Base keys are at least 1, so the order is strict unless
                // there is a circle. A walk that reaches an object also reaches its active
                // ancestors, so parents stay ahead of their children.
                if (found != indexOf.end())
                    collected[found->second].key += baseKeys[i];
            }
        }
    }

    // The sort is not stable, so the order within a group of equal keys is unspecified and nothing
    // may rely on it.
    std::sort(collected.begin(), collected.end(), [](const KeyedConstraint& a, const KeyedConstraint& b) { return a.key > b.key; });

    // Groups of equal keys, in descending key order (the sort put equal keys together).
    ConstraintJobBatch batch;
    ConstraintJobData gathered;
    // Keys 5, 3, 3, 1 give three batches of one, two and one constraints.
    for (size_t first = 0; first < count;)
    {
        size_t end = first + 1;
        while (end < count && collected[end].key == collected[first].key)
            ++end;
        batch.records.clear();
        batch.records.reserve(end - first);
        for (size_t i = first; i < end; ++i)
            if (GatherConstraint(gathered, *collected[i].constraint))
                batch.records.push_back(gathered);
        // Returns only after the results are in the hierarchies, which the next group's job reads.
        EvaluateBatch(batch);
        first = end;
    }
}

void ConstraintManager::EvaluateBatch(ConstraintJobBatch& batch)
{
    // Has to run before scheduling, as it sets rangeCount and sizes the arrays the job writes
    // into.
    batch.PrepareOutputs();
    if (batch.rangeCount > 0)
    {
        ScheduleParallelForJob(m_Fence, &EvaluateRange, &batch, batch.rangeCount, nullptr, 0);
        ++m_ScheduledJobCount;
        // The job holds a pointer to the caller's batch and fills its results, so it must finish
        // before the write-back below and before this method returns.
        CompleteJobFence(m_Fence);
        m_Fence.Clear();
    }
    for (size_t i = 0; i < batch.records.size(); ++i)
        WriteBackConstraintResult(batch, i);
}

// Works on the record, result and mask that share one index. The current local values are the
// starting point, so a part whose mask bit is clear keeps its value.
void WriteBackConstraintResult(const ConstraintJobBatch& batch, size_t index)
{
    const ConstraintJobData& record = batch.records[index];
    const ConstraintResult& result = batch.localResults[index];
    const int32_t mask = batch.writeMasks[index];
    TransformHierarchy& hierarchy = *record.target.hierarchy;
    const int32_t slot = int32_t(record.target.index);
    TransformTRS& trs = hierarchy.localTRS[slot];

    float position[4] = {trs.position[0], trs.position[1], trs.position[2], trs.position[3]};
    Quaternionf rotation = trs.rotation;
    float scale[4] = {trs.scale[0], trs.scale[1], trs.scale[2], trs.scale[3]};
    if (mask & kConstraintWritePosition)
    {
        const float p[4] = {result.position.x, result.position.y, result.position.z, result.position.w};
        std::copy(p, p + 4, position);
    }
    if (mask & kConstraintWriteRotation)
        rotation = Quaternionf(result.rotation.x, result.rotation.y, result.rotation.z, result.rotation.w);
    if (mask & kConstraintWriteScale)
    {
        const float s[4] = {result.scale.x, result.scale.y, result.scale.z, result.scale.w};
        std::copy(s, s + 4, scale);
    }
    // Runs even if the rotation bit is clear, so a stored rotation that normalisation alters is
    // also written and reported as changed.
    rotation = NormalizeTransformRotation(rotation);

    // The comparisons must come before the copies, which overwrite the old values.
    const bool positionChanged = !SameComponents(position, trs.position);
    const bool rotationChanged = !SameComponents(&rotation.x, &trs.rotation.x);
    const bool scaleChanged = !SameComponents(scale, trs.scale);
    std::copy(position, position + 4, trs.position);
    trs.rotation = rotation;
    std::copy(scale, scale + 4, trs.scale);
    if (!positionChanged && !rotationChanged && !scaleChanged)
        return;
    if (scaleChanged)
        hierarchy.UpdateTransformType(slot);

    // The transform itself reports only the parts whose local values changed.
    const uint64_t own = (positionChanged ? hierarchy.translationSystems : 0) | (rotationChanged ? hierarchy.rotationSystems : 0) |
                         (scaleChanged ? hierarchy.scaleSystems : 0);
    // Descendants can be affected in more ways. A rotation also moves them, so it adds the
    // translation systems; a scale change adds both translation and rotation systems; a position
    // change adds nothing further.
    const uint64_t below =
        own | (rotationChanged || scaleChanged ? hierarchy.translationSystems : 0) | (scaleChanged ? hierarchy.rotationSystems : 0);
    // The direct-change systems are added for this transform only, not for the ones below it.
    hierarchy.MarkSubtreeChanged(slot, own | hierarchy.directChangeSystems, below);
    GetTransformChangeDispatch().QueueTransformAccess(record.target);
}

void RegisterConstraintManager()
{
    // Referring to the static is enough: the start-up list creates the manager.
    (void)s_ConstraintManager.GetIfCreated();
}

ConstraintManager& GetConstraintManager()
{
    return *s_ConstraintManager.Get();
}

ConstraintManager* GetConstraintManagerIfCreated()
{
    return s_ConstraintManager.GetIfCreated();
}
