/*
 * Turns a ControllerDescription into a tree of records taken from the caller's allocator.
 * BuildControllerConstant makes the root, then walks the state machines, the layers and the
 * parameters. Records sizes an array of pointers, makes one record per description and hands both
 * to a lambda, and nested calls do the same for states, transitions and conditions. A failed
 * allocation does not stop the walk: it sets a flag in Builder, the part concerned is skipped, and
 * the flag is read once at the end to choose between the constant and null.
 */
#include "Modules/Animation/ControllerConstantBuilder.h"
#include <cmath>
#include "Modules/Animation/zezazor/Skeleton.h"

namespace zezazor
{
namespace animation
{
namespace
{
// Serves a single build: the failure flag is never cleared, so one failed allocation makes the
// whole result null, whatever succeeds later.
class Builder
{
public:
    explicit Builder(RuntimeBaseAllocator& allocator)
        : m_Allocator(allocator)
    {
    }

    bool Failed() const { return m_Failed; }

    template<typename T>
    T* New()
    {
        // Callers may simply skip a null record, because the failure is already noted here.
        T* record = NewBlobRecord<T>(m_Allocator);
        m_Failed = m_Failed || record == nullptr;
        return record;
    }

    // count elements, default-constructed.
    template<typename T>
    bool Resize(BlobArray<T>& array, size_t count)
    {
        // Emptied before the allocation, so that a failure or a count of zero leaves an array
        // without elements instead of a count with nothing behind it. Zero counts as success and
        // allocates nothing.
        array.m_Count = 0;
        array.m_Data.Set(nullptr);
        if (count == 0)
            return true;
        T* elements = skeleton::NewBlobElements<T>(static_cast<uint32_t>(count), alignof(T), m_Allocator);
        if (elements == nullptr)
        {
            m_Failed = true;
            return false;
        }
        array.m_Count = static_cast<uint32_t>(count);
        array.m_Data.Set(elements);
        return true;
    }

    // One record per description, each filled by fill.
    template<typename T, typename Description, typename Fill>
    void Records(BlobArray<OffsetPtr<T>>& array, const std::vector<Description>& descriptions, Fill fill)
    {
        if (!Resize(array, descriptions.size()))
            return;
        for (size_t i = 0; i < descriptions.size(); ++i)
            if (T* record = New<T>())
            {
                // A record that could not be made leaves its slot as Resize constructed it, and
                // the loop goes on to the next description.
                array[i].Set(record);
                fill(*record, descriptions[i]);
            }
    }

    void Conditions(BlobArray<OffsetPtr<ConditionConstant>>& array, const std::vector<ConditionDescription>& conditions)
    {
        Records(array, conditions, [](ConditionConstant& condition, const ConditionDescription& description) {
            condition.m_ConditionMode = description.mode;
            condition.m_EventID = description.parameter;
            condition.m_EventThreshold = description.threshold;
        });
    }

    void Transitions(BlobArray<OffsetPtr<TransitionConstant>>& array, const std::vector<TransitionDescription>& transitions)
    {
        // Captures this because each transition builds its own condition array through the same
        // Builder.
        Records(array, transitions, [this](TransitionConstant& transition, const TransitionDescription& description) {
            Conditions(transition.m_ConditionConstantArray, description.conditions);
            transition.m_DestinationState = description.destination;
            transition.m_TransitionDuration = description.duration;
            transition.m_TransitionOffset = description.offset;
            transition.m_ExitTime = description.exitTime;
            transition.m_HasExitTime = description.hasExitTime;
            transition.m_HasFixedDuration = description.fixedDuration;
            transition.m_InterruptionSource = description.interruptionSource;
            transition.m_OrderedInterruption = description.orderedInterruption;
            transition.m_CanTransitionToSelf = description.canTransitionToSelf;
        });
    }

    // A clip is a blend tree of one leaf playing at its own speed.
    BlendTreeConstant* ClipTree(int32_t clip)
    {
        BlendTreeConstant* tree = New<BlendTreeConstant>();
        BlendTreeNodeConstant* leaf = New<BlendTreeNodeConstant>();
        // Both records are requested before the test; whichever request failed has already set the
        // flag, so returning null loses no information.
        if (tree == nullptr || leaf == nullptr || !Resize(tree->m_NodeArray, 1))
            return nullptr;
        // The cast keeps the value because State calls this only for clips of 0 or more.
        leaf->m_ClipID = static_cast<uint32_t>(clip);
        leaf->m_Duration = 1.0f;
        tree->m_NodeArray[0].Set(leaf);
        return tree;
    }

    void State(StateConstant& state, const StateDescription& description, uint32_t motionSets)
    {
        Transitions(state.m_TransitionConstantArray, description.transitions);
        state.m_NameID = description.nameID;
        state.m_PathID = description.pathID;
        state.m_FullPathID = description.fullPathID;
        state.m_Speed = description.speed;
        state.m_Loop = description.loop;
        // Counts the trees first, since Resize fixes the array's length. Clips {1, -1} with two
        // motion sets give one tree and the index array {0, -1}; clips {0, 2} give two trees and
        // {0, 1}.
        uint32_t trees = 0;
        for (uint32_t k = 0; k < motionSets && k < description.clips.size(); ++k)
            trees += description.clips[k] >= 0 ? 1 : 0;
        if (!Resize(state.m_BlendTreeConstantIndexArray, motionSets) || !Resize(state.m_BlendTreeConstantArray, trees))
            return;
        uint32_t tree = 0;
        for (uint32_t k = 0; k < motionSets; ++k)
        {
            // A clip list shorter than the motion sets reads as no motion for the rest, and
            // surplus clips are ignored, here as in the count above. The two loops must agree, or
            // tree would run past the array.
            const int32_t clip = k < description.clips.size() ? description.clips[k] : -1;
            state.m_BlendTreeConstantIndexArray[k] = clip >= 0 ? static_cast<int32_t>(tree) : -1;
            if (clip >= 0)
                state.m_BlendTreeConstantArray[tree++].Set(ClipTree(clip));
        }
    }

    void Parameters(ControllerConstant& constant, const std::vector<ParameterDescription>& parameters)
    {
        ValueArrayConstant* table = New<ValueArrayConstant>();
        if (table == nullptr || !Resize(table->m_ValueArray, parameters.size()))
            return;
        constant.m_Values.Set(table);
        ValueCounts counts;
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            ValueConstant& entry = table->m_ValueArray[i];
            entry.m_ID = parameters[i].id;
            entry.m_Type = parameters[i].type;
            // An index counts within the column of its type, not within the table. Types bool,
            // trigger, float, int get 0, 1, 0, 0, as whatever is neither float nor int shares the
            // bool column.
            uint32_t& column = parameters[i].type == kFloatType ? counts.floats : parameters[i].type == kIntType ? counts.ints : counts.bools;
            entry.m_Index = column++;
        }
        // Needs the finished table, which is its only account of the types and indices.
        ValueArray* defaults = CreateValueArray(*table, m_Allocator);
        if (defaults == nullptr)
        {
            m_Failed = true;
            return;
        }
        constant.m_DefaultValues.Set(defaults);
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            const ValueConstant& entry = table->m_ValueArray[i];
            const float value = parameters[i].value;
            if (entry.m_Type == kFloatType)
                defaults->m_FloatValues[entry.m_Index] = value;
            else if (entry.m_Type == kIntType)
                defaults->m_IntValues[entry.m_Index] = static_cast<int32_t>(std::lround(value));
            else
                defaults->m_BoolValues[entry.m_Index] = value != 0.0f;
        }
    }

private:
    RuntimeBaseAllocator& m_Allocator;
    bool m_Failed = false;
};
}

ControllerConstant* BuildControllerConstant(const ControllerDescription& description, RuntimeBaseAllocator& allocator)
{
    Builder builder(allocator);
    ControllerConstant* constant = builder.New<ControllerConstant>();
    if (constant == nullptr)
        return nullptr;
    builder.Records(
        constant->m_StateMachineArray, description.stateMachines, [&](StateMachineConstant& machine, const StateMachineDescription& source) {
            machine.m_DefaultState = source.defaultState;
            machine.m_SynchronizedLayerCount = source.motionSetCount;
            builder.Records(machine.m_StateConstantArray, source.states, [&](StateConstant& state, const StateDescription& stateSource) {
                // The motion set count belongs to the machine, so that its states get index arrays
                // of equal length.
                builder.State(state, stateSource, source.motionSetCount);
            });
            builder.Transitions(machine.m_AnyStateTransitionConstantArray, source.anyStateTransitions);
        });
    builder.Records(constant->m_LayerArray, description.layers, [](LayerConstant& layer, const LayerDescription& source) {
        layer.m_StateMachineIndex = source.stateMachine;
        layer.m_StateMachineSynchronizedLayerIndex = source.motionSet;
        layer.m_DefaultWeight = source.defaultWeight;
        layer.m_LayerBlendingMode = source.blendingMode;
        layer.m_SyncedLayerAffectsTiming = source.syncedLayerAffectsTiming;
        // The description carries no mask, so each layer starts with the full one.
        layer.m_BodyMask = human::FullHumanPoseMask();
    });
    builder.Parameters(*constant, description.parameters);
    // On failure the records made so far stay with the allocator; nothing is released here.
    return builder.Failed() ? nullptr : constant;
}
}
}
