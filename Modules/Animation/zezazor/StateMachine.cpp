/*
 * Advances an animation state machine by one update: it moves the current state's time, tests
 * transitions and blends towards a next state through mixers. The constant is read without being
 * changed; what lasts between updates lives in the memory record, scratch data in the workspace,
 * and results for the caller in the output. The current state is evaluated first, because
 * transition tests need the window from its old to its new time; then a request or a firing
 * transition picks the next state, which is evaluated and weighted last. A finished transition is
 * committed to memory at once, while the mixers follow at the start of the next update. Memory and
 * workspace should be created from the same constant, so that their motion set counts agree.
 */
#include "Modules/Animation/zezazor/StateMachine.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/Animation/zezazor/Skeleton.h"

namespace zezazor
{
namespace animation
{
namespace
{
// Stands for the duration of a state with speed zero. Dividing a fixed offset by it gives 0, so
// such a state starts at its normalized offset.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The result points into the table's own array, so it lives as long as the table; an unknown id
// gives null.
const ValueConstant* FindEntry(const ValueArrayConstant* table, uint32_t id)
{
    const int32_t index = FindValueIndex(table, id);
    return index < 0 ? nullptr : &table->m_ValueArray[static_cast<uint32_t>(index)];
}

// Does no range check: the index must be below the state count. The evaluation functions return
// early when there are no states.
const StateConstant& StateAt(const StateMachineConstant& constant, uint32_t index)
{
    return *constant.m_StateConstantArray[index];
}

// Both sides share one flat array, side after side. With 3 motion sets, side 1 and motion set 2
// lie at 1 * 3 + 2 = 5. A motion set at or above the count would reach into the other side or past
// the end.
uint32_t& WeightedInputs(StateMachineWorkspace& workspace, StateSide side, uint32_t motionSet)
{
    return workspace.m_WeightedInputs[side * workspace.m_MotionSetCount + motionSet];
}

// The inputs with weight of a side's motion playable; the frozen current side counts as one.
uint32_t CountWeightedInputs(StateMachineWorkspace& workspace, const StateMachineMemory& memory, uint32_t motionSet, StateSide side)
{
    // Tested before the range check, so a frozen current side answers 1 for whichever motion set
    // is asked.
    if (side == kCurrentSide && memory.m_Frozen)
        return 1;
    // Callers also loop over the memory's motion set count, which is larger than the workspace's
    // when the workspace failed to get its count array.
    if (motionSet >= workspace.m_MotionSetCount)
        return 0;
    return WeightedInputs(workspace, side, motionSet);
}

// Skips null entries as well as a missing mixer table. The table must hold at least count entries;
// the operation gets the mixer and its motion set index.
template<typename Operation>
void ForEachMixer(const StateMachineOutput& output, uint32_t count, Operation operation)
{
    if (output.m_Mixers == nullptr)
        return;
    for (uint32_t k = 0; k < count; ++k)
        if (output.m_Mixers[k] != nullptr)
            operation(*output.m_Mixers[k], k);
}

// The counts are zeroed because they describe the state played before. EvaluateStateMotions fills
// them again, so it has to run after this.
void SetupStatePlayables(const StateMachineOutput& output, StateMachineWorkspace& workspace, StateSide side, uint32_t state)
{
    for (uint32_t k = 0; k < workspace.m_MotionSetCount; ++k)
        WeightedInputs(workspace, side, k) = 0;
    ForEachMixer(output, workspace.m_MotionSetCount, [&](StateMachineMixer& mixer, uint32_t) { mixer.SetupStatePlayables(side, state); });
}

// Id 0 means that no parameter is assigned. A failed lookup returns the fallback, whatever the
// lookup left in value.
float FloatParameter(const StateMachineWorkspace& workspace, const StateMachineInput& input, uint32_t id, float fallback, bool* found = nullptr)
{
    float value = fallback;
    const bool has = id != 0 && input.m_Parameters != nullptr && GetFloatParameter(workspace.m_Values, *input.m_Parameters, id, value);
    if (found != nullptr)
        *found = has;
    return has ? value : fallback;
}

// The state's speed; the factor (its speed parameter, 1 without one) goes to factor.
float GetStateSpeed(const StateConstant& state, const StateMachineInput& input, const StateMachineWorkspace& workspace, float& factor)
{
    factor = FloatParameter(workspace, input, state.m_SpeedParamID, 1.0f);
    // Just the state's own speed loses its sign: -2 with an input speed of 1 and a factor of 1
    // gives 2. The result is negative when exactly one of the input speed and the factor is.
    return input.m_Speed * factor * std::fabs(state.m_Speed);
}

// The motions of every motion set of the state, weighted into the state's raw duration.
float EvaluateStateMotions(const StateConstant& state, StateSide side, const StateMachineInput& input, StateMachineWorkspace& workspace,
                           StateMotionStep& step)
{
    step.m_Mirror = state.m_Mirror;
    if (state.m_MirrorParamID != 0 && input.m_Parameters != nullptr)
        GetBoolParameter(workspace.m_Values, *input.m_Parameters, state.m_MirrorParamID, step.m_Mirror);
    // Clamped, not wrapped: an offset of 1.3 becomes 1.0 and not 0.3.
    step.m_CycleOffset = std::clamp(FloatParameter(workspace, input, state.m_CycleOffsetParamID, state.m_CycleOffset), 0.0f, 1.0f);
    const uint32_t sets = std::min(state.m_BlendTreeConstantIndexArray.m_Count, workspace.m_MotionSetCount);
    float raw = 0.0f;
    float later = 1.0f; // the product of (1 - W) over the later sets with a blend tree
    // Runs from the last set down, so that each set gets the share the later ones leave over. With
    // weights 1 and 0.25 and durations 2 and 4, set 1 adds 4 * 0.25 = 1, later becomes 0.75, and
    // set 0 adds 2 * 0.75 = 1.5, giving 2.5.
    for (uint32_t n = sets; n-- > 0;)
    {
        WeightedInputs(workspace, side, n) = 0;
        const BlendTreeConstant* tree = state.GetBlendTree(n);
        // A set without a tree leaves later unchanged, so it takes no share from the sets before
        // it. Its input count is already zero.
        if (tree == nullptr || workspace.m_BlendTrees == nullptr)
            continue;
        BlendTreeInput& treeInput = *workspace.m_BlendTrees->m_Inputs[n];
        BlendTreeOutput& treeOutput = *workspace.m_BlendTrees->m_Outputs[n];
        treeInput.m_Values = workspace.m_Values;
        treeInput.m_Parameters = input.m_Parameters;
        treeInput.m_MissingParameterReported = workspace.m_MissingParameterReported;
        treeInput.m_ControllerName = workspace.m_ControllerName;
        // Stands in for missing clips, so that the evaluation has a table to refer to.
        static const BlendTreeClipTable kNoClips;
        EvaluateBlendTree(
            *tree, treeInput, treeOutput, *workspace.m_BlendTrees->m_Workspaces[n], input.m_Clips != nullptr ? *input.m_Clips : kNoClips);
        // Counting stops at the first leaf without a clip, so the leaves in use have to lie at the
        // front of the array.
        uint32_t weighted = 0;
        while (weighted < treeOutput.m_LeafCount && treeOutput.m_Leaves[weighted].m_ClipIndex != kNoIndex)
            ++weighted;
        WeightedInputs(workspace, side, n) = weighted;
        // Without timing weights the first set alone decides the duration.
        const float w = input.m_MotionSetTimingWeights != nullptr ? input.m_MotionSetTimingWeights[n] : (n == 0 ? 1.0f : 0.0f);
        raw += treeOutput.m_Duration * w * later;
        later *= 1.0f - w;
    }
    return raw;
}

// The current or the next state's motions and time for this update.
void EvaluateState(const StateMachineConstant& constant, StateSide side, const StateMachineInput& input, StateMachineOutput& output,
                   StateMachineMemory& memory, StateMachineWorkspace& workspace, bool requestedFirstUpdate)
{
    const bool next = side == kNextSide;
    const uint32_t index = next ? memory.m_NextState : memory.m_CurrentState;
    const StateConstant& state = StateAt(constant, index);
    StateMotionStep step;
    step.m_Memory = &memory;
    float raw = EvaluateStateMotions(state, side, input, workspace, step);
    // A state without motion, or with timing weights of zero, has no length. Taking 1 keeps the
    // divisions below defined and lets its time advance.
    if (raw == 0.0f)
        raw = 1.0f;
    // Kept for the frozen branch of EvaluateStateMachine, which evaluates no motion that could
    // give it a length.
    if (next)
        memory.m_LastRawDuration = raw;
    float factor = 1.0f;
    const float speed = GetStateSpeed(state, input, workspace, factor);
    // The duration stays positive and the direction goes into delta. A raw length of 2 at speed
    // -0.5 gives a duration of 4, and a delta time of 0.1 moves the normalized time by -0.025.
    const float duration = speed == 0.0f ? kInfinity : raw / std::fabs(speed);
    const float delta = speed * input.m_DeltaTime / raw;
    float& time = next ? memory.m_NextTime : memory.m_CurrentTime;
    float newTime = time + delta;
    StateRequest* request = input.m_Request;
    // State id 0 marks a start made by TestTransitionList rather than a request for a state by id.
    // The time is placed from the request's offsets instead of being advanced: offset 0.25 plus a
    // fixed 0.1 at duration 2 gives 0.3.
    if (memory.m_PendingStart && request != nullptr && request->m_StateID == 0)
    {
        // A state played backwards has to be moved backwards by the fixed offset too.
        const float fixed = speed < 0.0f ? -request->m_FixedOffset : request->m_FixedOffset;
        newTime = request->m_NormalizedOffset + fixed / duration;
        memory.m_PendingStart = false;
        request->m_FixedOffset = 0.0f;
        // Puts the old time one step before the start, so that the mixers get a previous and a new
        // time that span a normal step.
        time = newTime - delta;
    }
    else if (requestedFirstUpdate && request != nullptr)
    {
        // Step 8 of EvaluateStateMachine has already stored the normalized offset in m_NextTime,
        // so just the fixed part is added. It is cleared afterwards so that it isn't applied
        // twice.
        newTime = memory.m_NextTime + request->m_FixedOffset / duration;
        request->m_FixedOffset = 0.0f;
        time = newTime - delta;
    }
    bool timeIsParameter = false;
    // A time parameter replaces just the time handed to the mixers. The stored time goes on
    // running with newTime, and exit times are tested against that.
    const float handed = FloatParameter(workspace, input, state.m_TimeParamID, newTime, &timeIsParameter);
    step.m_Duration = duration;
    step.m_SpeedFactor = factor;
    step.m_TimeIsParameter = timeIsParameter;
    step.m_Time = handed;
    step.m_NewTime = newTime;
    step.m_PreviousTime = time;
    for (uint32_t k = 0; k < workspace.m_MotionSetCount; ++k)
    {
        StateMachineMixer* mixer = output.m_Mixers != nullptr ? output.m_Mixers[k] : nullptr;
        if (mixer == nullptr)
            continue;
        // Both sides share one output per motion set, so evaluating the other side overwrites
        // these leaves. A mixer has to take what it needs during the call.
        step.m_Leaves = state.GetBlendTree(k) != nullptr && workspace.m_BlendTrees != nullptr ? workspace.m_BlendTrees->m_Outputs[k] : nullptr;
        const bool answer = mixer->StepStateMotion(side, step);
        output.m_StateFlag = !answer && !state.m_WriteDefaultValues;
    }
    int32_t& mask = next ? output.m_NextMessages : output.m_CurrentMessages;
    // An entered mask set earlier in this update by a request or a firing transition must survive,
    // so the mask is filled in just when it is still empty.
    if (mask == kMessageNone)
        mask = input.m_UpdatePhase == 1 ? kMaskEntered : kMaskUpdated;
    // Written after the mixers have run: they can reach the memory through the step, and until
    // here it holds the time before this step.
    time = newTime;
    if (next)
    {
        memory.m_NextDuration = duration;
        memory.m_NextSpeedFactor = factor;
    }
    else
    {
        memory.m_CurrentDuration = duration;
        memory.m_CurrentSpeedFactor = factor;
    }
    // Gathered over both sides, so one state that asks for it is enough during a transition.
    output.m_IKOnFeet = output.m_IKOnFeet || state.m_IKOnFeet;
}

// Raises flags without touching the parameter values, so conditions tested later in the same
// update still see the trigger as set. The flags are indexed like the bool values.
void MarkConsumedTriggers(const BlobArray<OffsetPtr<ConditionConstant>>& conditions, const StateMachineWorkspace& workspace)
{
    if (workspace.m_TriggerResetFlags == nullptr)
        return;
    for (uint32_t i = 0; i < conditions.m_Count; ++i)
    {
        const ConditionConstant& condition = *conditions[i];
        // Other modes don't use up a trigger, so they leave it alone.
        if (condition.m_ConditionMode != kConditionIf)
            continue;
        const ValueConstant* entry = FindEntry(workspace.m_Values, condition.m_EventID);
        if (entry != nullptr && entry->m_Type == kTriggerType)
            workspace.m_TriggerResetFlags[entry->m_Index] = true;
    }
}

// Without a sender the graph counts as valid. The check is repeated after a message was sent,
// because the code that receives it may have invalidated the graph.
bool GraphInvalid(const StateMachineInput& input)
{
    return input.m_Sender != nullptr && !input.m_Sender->IsGraphValid();
}

// An empty list holds, which lets a selector transition without conditions serve as the default.
// TestTransition treats an empty list differently.
bool ConditionsHold(const BlobArray<OffsetPtr<ConditionConstant>>& conditions, const StateMachineWorkspace& workspace, const ValueArray& parameters)
{
    for (uint32_t i = 0; i < conditions.m_Count; ++i)
        if (!EvaluateCondition(*conditions[i], workspace.m_Values, parameters))
            return false;
    return true;
}

// The state a destination leads to through the selector states. A chain of selectors longer
// than their count can only be a loop; it ends on state 0 like an unresolvable destination.
uint32_t ResolveDestination(const StateMachineConstant& constant, uint32_t destination, const StateMachineInput& input, StateMachineMemory& memory,
                            const StateMachineWorkspace& workspace, bool& stopped)
{
    // The bound includes one extra pass: with 2 selectors, passes 0 and 1 can go through both of
    // them and pass 2 returns the state reached.
    const uint32_t selectors = constant.m_SelectorStateConstantArray.m_Count;
    for (uint32_t steps = 0; steps <= selectors; ++steps)
    {
        if (GraphInvalid(input))
        {
            stopped = true;
            return 0;
        }
        if (destination == kNoIndex)
            return 0;
        // Smaller values are plain state indices. From kSelectorStateEncoding upwards the value is
        // that base plus a selector index, so base + 3 means selector 3.
        if (destination < kSelectorStateEncoding)
            return destination;
        const SelectorStateConstant& selector = *constant.m_SelectorStateConstantArray[destination - kSelectorStateEncoding];
        // The bits add up along the chain. TestTransitionList starts with 1, so passing an entry
        // and an exit selector ends with 1 | 2 | 4 = 7.
        memory.m_StateMachineEvent |= selector.m_IsEntry ? 2 : 4;
        if (input.m_Sender != nullptr && input.m_Sender->HasStateMachineBehaviours())
        {
            input.m_Sender->SendStateMachineMessage(
                selector.m_IsEntry ? kMessageStateMachineEnter : kMessageStateMachineExit, selector.m_FullPathID, input.m_LayerIndex);
            if (GraphInvalid(input))
            {
                stopped = true;
                return 0;
            }
        }
        const SelectorTransitionConstant* taken = nullptr;
        // Array order is priority: the search ends at the first transition whose conditions hold.
        // Without parameters none is taken, and the chain ends on state 0.
        for (uint32_t i = 0; i < selector.m_TransitionConstantArray.m_Count && taken == nullptr; ++i)
        {
            const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[i];
            if (input.m_Parameters != nullptr && ConditionsHold(transition.m_ConditionConstantArray, workspace, *input.m_Parameters))
                taken = &transition;
        }
        if (taken == nullptr)
            return 0;
        // A trigger tested on the way through a selector is used up like one on the transition
        // itself.
        MarkConsumedTriggers(taken->m_ConditionConstantArray, workspace);
        destination = taken->m_Destination;
    }
    return 0;
}

// A transition list under test: its transitions, its owner (-1 the any-state list) and the
// number of its transitions that may fire.
struct TransitionList
{
    const BlobArray<OffsetPtr<TransitionConstant>>* transitions = nullptr;
    int32_t owner = -1;
    // May be cut below the transition count, so that just the transitions ahead of the running one
    // can interrupt it.
    uint32_t limit = 0;
    // True for the next state's list, whose window is built from the next state's time and speed
    // factor.
    bool destination = false;
};

// Tests the list in the window; the first transition that fires is started. Fired receives
// whether one did and overshoot its overshoot; stopped whether the graph became invalid.
bool TestTransitionList(const StateMachineConstant& constant, const TransitionList& list, float p, float c, float d, const StateMachineInput& input,
                        StateMachineMemory& memory, StateMachineWorkspace& workspace, StateMachineOutput& output, float& overshoot, bool& stopped)
{
    // List order is priority. p and c are the state's normalized time before and after the step,
    // and the sign of d tells the direction of play.
    for (uint32_t i = 0; i < list.limit; ++i)
    {
        const TransitionConstant& transition = *(*list.transitions)[i];
        float over = 0.0f;
        if (!TestTransition(transition, workspace.m_Values, *input.m_Parameters, p, c, d, over))
            continue;
        // The ban on entering the current state again applies while no transition runs. During
        // one, a transition back to the current state may fire.
        if (!transition.m_CanTransitionToSelf && !memory.m_InTransition && transition.m_DestinationState == memory.m_CurrentState)
            continue;
        // Comes after both tests, so a transition that was skipped doesn't use up its triggers.
        MarkConsumedTriggers(transition.m_ConditionConstantArray, workspace);
        memory.m_InTransition = true;
        // Has to be set before ResolveDestination, which adds its own bits to this value.
        memory.m_StateMachineEvent = 1;
        memory.m_NextState = ResolveDestination(constant, transition.m_DestinationState, input, memory, workspace, stopped);
        if (stopped)
            return false;
        memory.m_TransitionIndex = static_cast<int32_t>(i);
        memory.m_TransitionList = list.owner;
        memory.m_TransitionDuration = transition.m_TransitionDuration;
        memory.m_TransitionOffset = transition.m_TransitionOffset;
        memory.m_TransitionProgress = 0.0f;
        // With an exit time the transition counts from that moment, even though the step ended
        // somewhat later.
        memory.m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : c;
        memory.m_PendingStart = true;
        memory.m_FixedDuration = transition.m_HasFixedDuration;
        if (input.m_Request != nullptr)
        {
            // Id 0 tells EvaluateState to start the next state from these offsets, and keeps the
            // start from being looked up as a requested state.
            input.m_Request->m_StateID = 0;
            input.m_Request->m_NormalizedOffset = transition.m_TransitionOffset;
            // Turns the overshoot from normalized time into time: 0.05 of a state lasting 2 is
            // 0.1. The next state is moved on by that much. An infinite duration is handled apart,
            // since 0 times infinity is not a number.
            input.m_Request->m_FixedOffset = std::isinf(memory.m_CurrentDuration) ? 0.0f : over * memory.m_CurrentDuration;
        }
        output.m_NextMessages = kMaskEntered;
        overshoot = over;
        return true;
    }
    return false;
}

// A negative owner selects the any-state list, matching the -1 stored in TransitionList and in the
// memory.
const BlobArray<OffsetPtr<TransitionConstant>>& ListOf(const StateMachineConstant& constant, int32_t owner)
{
    return owner < 0 ? constant.m_AnyStateTransitionConstantArray : StateAt(constant, static_cast<uint32_t>(owner)).m_TransitionConstantArray;
}

// The position of the running transition's own list among the lists its interruption source
// tests; -1 when the pairing restricts nothing.
int32_t GetInterruptionPriority(int32_t source, bool ownIsAnyState, bool ownIsSource, bool ownIsDestination)
{
    // These positions mirror the order in which EvaluateStateMachine adds the lists: any-state
    // first, then source and destination as the interruption source orders them. For
    // destination-then-source the current state's list is therefore at 2. Change both places
    // together.
    if (ownIsAnyState)
        return 0;
    if (ownIsSource)
    {
        if (source == kInterruptionSource || source == kInterruptionSourceThenDestination)
            return 1;
        if (source == kInterruptionDestinationThenSource)
            return 2;
    }
    if (ownIsDestination)
    {
        if (source == kInterruptionDestination || source == kInterruptionDestinationThenSource)
            return 1;
        if (source == kInterruptionSourceThenDestination)
            return 2;
    }
    return -1;
}
}

// Returns null when the record can't be allocated. The evaluation also copes with a missing weight
// array, in which case it writes no automatic weights.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, RuntimeBaseAllocator& allocator)
{
    StateMachineMemory* memory = NewBlobRecord<StateMachineMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    memory->m_MotionSetCount = constant.m_SynchronizedLayerCount;
    memory->m_SynchronizedLayerAutoWeightArray.Set(skeleton::NewBlobElements<float>(memory->m_MotionSetCount, alignof(float), allocator));
    memory->m_CurrentState = constant.m_DefaultState;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, RuntimeBaseAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // The array has to go first, because the pointer to it is stored in the record.
    DestroyBlob(memory->m_SynchronizedLayerAutoWeightArray.Get(), allocator);
    DestroyBlob(memory, allocator);
}

namespace
{
// The maximum is enough and no sum is needed, since each motion set has its own workspace and
// evaluates one tree at a time. Trees counting 3, 7 and 5 give 7; no trees give 0.
template<typename Count>
uint32_t LargestOverTrees(const StateMachineConstant& constant, Count count)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < constant.m_StateConstantArray.m_Count; ++s)
    {
        const StateConstant& state = StateAt(constant, s);
        for (uint32_t k = 0; k < state.m_BlendTreeConstantIndexArray.m_Count; ++k)
            if (const BlendTreeConstant* tree = state.GetBlendTree(k))
                largest = std::max(largest, count(*tree));
    }
    return largest;
}
}

uint32_t GetStateMachineLeafCount(const StateMachineConstant& constant)
{
    return LargestOverTrees(constant, GetBlendTreeLeafCount);
}

uint32_t GetStateMachineNodeCount(const StateMachineConstant& constant)
{
    return LargestOverTrees(constant, GetBlendTreeNodeCount);
}

// The leaf count comes from the caller, while the node count is worked out here. Both have to
// cover the largest tree that any state can play.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t leafCount, RuntimeBaseAllocator& allocator)
{
    StateMachineWorkspace* workspace = NewBlobRecord<StateMachineWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t sets = constant.m_SynchronizedLayerCount;
    workspace->m_LeafCount = leafCount;
    workspace->m_MotionSetCount = sets;
    workspace->m_BlendTrees = CreateBlendTreeWorkspaceSet(sets, leafCount, GetStateMachineNodeCount(constant), allocator);
    workspace->m_WeightedInputs = skeleton::NewBlobElements<uint32_t>(2 * sets, alignof(uint32_t), allocator);
    // A motion set count of zero keeps the loops and CountWeightedInputs away from the missing
    // array, so the workspace stays usable without motions.
    if (workspace->m_WeightedInputs == nullptr)
        workspace->m_MotionSetCount = 0;
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    // The set was made by its own create function and has to be released by the matching one,
    // before the record that points to it.
    DestroyBlendTreeWorkspaceSet(workspace->m_BlendTrees, allocator);
    DestroyBlob(workspace->m_WeightedInputs, allocator);
    DestroyBlob(workspace, allocator);
}

StateMachineOutput* CreateStateMachineOutput(RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<StateMachineOutput>(allocator);
}

// Releases just the record. The mixers it points to stay with whoever provided them.
void DestroyStateMachineOutput(StateMachineOutput* output, RuntimeBaseAllocator& allocator)
{
    DestroyBlob(output, allocator);
}

// An unknown parameter, an index past the values or a mode that doesn't suit the type makes the
// condition false, so the transition doesn't fire.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* table, const ValueArray& parameters)
{
    const ValueConstant* entry = FindEntry(table, condition.m_EventID);
    if (entry == nullptr)
        return false;
    const float threshold = condition.m_EventThreshold;
    switch (entry->m_Type)
    {
        case kBoolType:
        case kTriggerType:
        {
            if (entry->m_Index >= parameters.m_BoolValues.m_Count)
                return false;
            const bool value = parameters.m_BoolValues[entry->m_Index];
            if (condition.m_ConditionMode == kConditionIf)
                return value;
            // Just bools can be tested for being off; a trigger that isn't set doesn't satisfy
            // this mode.
            return condition.m_ConditionMode == kConditionIfNot && entry->m_Type == kBoolType && !value;
        }
        case kFloatType:
        case kIntType:
        {
            const bool isInt = entry->m_Type == kIntType;
            const uint32_t count = isInt ? parameters.m_IntValues.m_Count : parameters.m_FloatValues.m_Count;
            if (entry->m_Index >= count)
                return false;
            // Ints are compared as floats, which hold whole numbers exactly up to 16777216.
            const float value = isInt ? static_cast<float>(parameters.m_IntValues[entry->m_Index]) : parameters.m_FloatValues[entry->m_Index];
            switch (condition.m_ConditionMode)
            {
                case kConditionGreater: return value > threshold;
                case kConditionLess: return value < threshold;
                // Equality modes are for ints. With a float parameter both this and the not-equal
                // mode answer false, even for matching values.
                case kConditionEquals: return isInt && value == threshold;
                case kConditionNotEqual: return isInt && value != threshold;
                default: return false;
            }
        }
        default: return false;
    }
}

// Fires on the exit time, on conditions, or on both together. The overshoot is how far the
// normalized time went past the exit time, so it is zero or negative when playing backwards. It
// may be set although the result is false, and counts just when the transition fires.
bool TestTransition(const TransitionConstant& transition, const ValueArrayConstant* table, const ValueArray& parameters, float p, float c, float d,
                    float& overshoot)
{
    const uint32_t conditions = transition.m_ConditionConstantArray.m_Count;
    // Without an exit time a transition needs at least one condition; otherwise it would fire on
    // every update.
    bool fired = conditions > 0;
    overshoot = 0.0f;
    if (transition.m_HasExitTime)
    {
        fired = false;
        const float e = transition.m_ExitTime;
        const bool forward = d >= 0.0f;
        // A window [from, to) of the state's time shifted by whole loops holds the exit time.
        auto crosses = [&](float shift) {
            // The window leaves out its start and takes in its end, so an exit time that falls
            // exactly on a step's end fires once: 0.9 lies in the step from 0.8 to 0.9 but not in
            // the one from 0.9 to 1.0.
            const float from = p - shift;
            const float to = c - shift;
            const bool holds = forward ? (from < e && e <= to) : (from > e && e >= to);
            if (holds)
                overshoot = to - e;
            return holds;
        };
        // Above 1 the exit time counts loops from the state's start and is crossed once: 2.5 is
        // halfway through the third loop. Values up to 1 come round again in each loop.
        if (e > 1.0f)
            fired = crosses(0.0f);
        else
        {
            const float ip = std::trunc(p);
            const float ic = std::trunc(c);
            // A step over a loop boundary is tested against the loop it left and the loop it
            // reached. From 1.95 to 2.05, an exit time of 0.98 is found with shift 1, and one of
            // 0.02 with shift 2, where the window runs from -0.05 to 0.05 and the overshoot is
            // 0.03.
            fired = crosses(ip) || (ic != ip && crosses(ic));
        }
        if (!fired)
            return false;
    }
    else if (conditions == 0)
        return false;
    // Conditions have to hold in the very update that crosses the exit time. If they fail then, an
    // exit time up to 1 gets its next chance a loop later.
    for (uint32_t i = 0; i < conditions && fired; ++i)
        fired = EvaluateCondition(*transition.m_ConditionConstantArray[i], table, parameters);
    return fired;
}

// Evaluates just the current state and tests no transitions. The playables are set up first
// because that clears the input counts which the evaluation fills and the automatic weights read.
void EvaluateStateMachineInitial(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                                 StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    if (constant.m_StateConstantArray.m_Count == 0)
        return;
    SetupStatePlayables(output, workspace, kCurrentSide, memory.m_CurrentState);
    EvaluateState(constant, kCurrentSide, input, output, memory, workspace, false);
    float* autoWeights = memory.m_SynchronizedLayerAutoWeightArray.Get();
    for (uint32_t k = 0; k < memory.m_MotionSetCount && autoWeights != nullptr; ++k)
        autoWeights[k] = CountWeightedInputs(workspace, memory, k, kCurrentSide) > 0 ? 1.0f : 0.0f;
}

// The numbered steps depend on each other's results, so their order matters. Without a sender the
// update ends after step 9: a running transition then doesn't progress and the next state isn't
// evaluated.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    float* autoWeights = memory.m_SynchronizedLayerAutoWeightArray.Get();
    const uint32_t sets = workspace.m_MotionSetCount;
    const uint32_t autoCount = autoWeights != nullptr ? memory.m_MotionSetCount : 0;
    // 1-2.
    output.m_Interrupted = false;
    if (constant.m_StateConstantArray.m_Count == 0)
    {
        for (uint32_t k = 0; k < autoCount; ++k)
            autoWeights[k] = 0.0f;
        return;
    }
    output.m_TransitionCompleted = false;
    output.m_CurrentMessages = kMessageNone;
    output.m_NextMessages = kMessageNone;
    output.m_PreviousMessages = kMessageNone;
    // 3.
    if (memory.m_ResetMixers)
    {
        // The last update completed a transition, so memory already names the former next state as
        // current. The mixers and input counts are now brought in line with that.
        ForEachMixer(output, sets, [](StateMachineMixer& mixer, uint32_t) { mixer.ResetStateMixers(); });
        for (uint32_t k = 0; k < sets; ++k)
            WeightedInputs(workspace, kCurrentSide, k) = WeightedInputs(workspace, kNextSide, k);
        memory.m_ResetMixers = false;
        // The current side plays a real state again, so its counts are read from the array once
        // more.
        memory.m_Frozen = false;
    }
    // 4-5.
    if (CountWeightedInputs(workspace, memory, 0, kCurrentSide) == 0 || (memory.m_RebuildPlayables && !memory.m_Frozen))
        SetupStatePlayables(output, workspace, kCurrentSide, memory.m_CurrentState);
    // Default weights for an update without a transition; step 14 overwrites them when one is
    // running.
    ForEachMixer(output, sets, [](StateMachineMixer& mixer, uint32_t) {
        mixer.SetInputWeight(kCurrentSide, 1.0f);
        mixer.SetInputWeight(kNextSide, 0.0f);
    });
    // 6.
    const float t0 = memory.m_CurrentTime;
    // A frozen pose plays no motion and its time stands still, so no exit time can be crossed in
    // the current state. Just the duration is refreshed, because the transition's progress is
    // measured with it.
    if (memory.m_Frozen)
    {
        float factor = 1.0f;
        const float speed = GetStateSpeed(StateAt(constant, memory.m_CurrentState), input, workspace, factor);
        memory.m_CurrentDuration = speed == 0.0f ? kInfinity : memory.m_LastRawDuration / std::fabs(speed);
        output.m_CurrentMessages = kMaskUpdated;
    }
    else
        EvaluateState(constant, kCurrentSide, input, output, memory, workspace, false);
    // 7.
    const bool wasInTransition = memory.m_InTransition;
    // A requested transition has no constant behind it, so running stays null for it.
    const bool runningFromList = memory.m_InTransition && !memory.m_RequestedTransition && memory.m_TransitionIndex >= 0;
    const TransitionConstant* running =
        runningFromList ? ListOf(constant, memory.m_TransitionList)[static_cast<uint32_t>(memory.m_TransitionIndex)].Get() : nullptr;
    // Taken before a request or an interruption below can replace the next state, so that the
    // values from the start of the update remain available.
    if (memory.m_InTransition)
    {
        memory.m_NextStateAtUpdateStart = memory.m_NextState;
        memory.m_NextTimeAtUpdateStart = memory.m_NextTime;
        memory.m_NextDurationAtUpdateStart = memory.m_NextDuration;
        memory.m_NextSpeedFactorAtUpdateStart = memory.m_NextSpeedFactor;
    }
    for (uint32_t k = 0; k < autoCount; ++k)
        autoWeights[k] = CountWeightedInputs(workspace, memory, k, kCurrentSide) > 0 ? 1.0f : 0.0f;
    // 8.
    bool requestTaken = false;
    StateRequest* request = input.m_Request;
    // An id that isn't found leaves the start pending and the running state untouched.
    if (memory.m_PendingStart && request != nullptr)
    {
        const int32_t found = FindStateIndex(constant, request->m_StateID);
        if (found >= 0)
        {
            requestTaken = true;
            memory.m_PendingStart = false;
            memory.m_InTransition = true;
            memory.m_RequestedTransition = true;
            memory.m_NextState = static_cast<uint32_t>(found);
            memory.m_TransitionIndex = -1;
            memory.m_TransitionList = -1;
            memory.m_TransitionDuration = request->m_TransitionDuration;
            memory.m_TransitionOffset = request->m_NormalizedOffset;
            memory.m_FixedDuration = request->m_FixedTime;
            // A request may begin partway through the blend, so progress doesn't have to start at
            // zero.
            memory.m_TransitionProgress = request->m_TransitionTime;
            memory.m_TransitionStartTime = memory.m_CurrentTime;
            memory.m_NextTime = request->m_NormalizedOffset;
            output.m_Interrupted = wasInTransition;
            output.m_NextMessages = kMaskEntered;
        }
    }
    // 9.
    if (input.m_Sender == nullptr)
        return;
    // 10-12.
    bool fired = false;
    float overshoot = 0.0f;
    // The lists aren't tested while a requested transition runs, which lasts until it completes
    // and clears the flag. Another request can still replace it.
    if (!memory.m_RequestedTransition && !requestTaken && input.m_Parameters != nullptr)
    {
        TransitionList lists[3];
        uint32_t listCount = 0;
        const int32_t current = static_cast<int32_t>(memory.m_CurrentState);
        const int32_t destination = static_cast<int32_t>(memory.m_NextState);
        auto add = [&](int32_t owner, bool isDestination) {
            TransitionList& list = lists[listCount++];
            list.transitions = &ListOf(constant, owner);
            list.owner = owner;
            list.limit = list.transitions->m_Count;
            list.destination = isDestination;
        };
        int32_t source = kInterruptionNone;
        // With no transition running, the any-state list goes first and so wins over the current
        // state's own transitions.
        if (running == nullptr)
        {
            add(-1, false);
            add(current, false);
        }
        else
        {
            // Each source value adds its own lists. One that matches none of them leaves the count
            // at zero, and the transition can't be interrupted from a list.
            source = running->m_InterruptionSource;
            if (source >= kInterruptionSource && source <= kInterruptionDestinationThenSource)
                add(-1, false);
            if (source == kInterruptionSource || source == kInterruptionSourceThenDestination)
                add(current, false);
            if (source == kInterruptionDestination || source == kInterruptionSourceThenDestination || source == kInterruptionDestinationThenSource)
                add(destination, true);
            if (source == kInterruptionDestinationThenSource)
                add(current, false);
        }
        // 11.
        if (running != nullptr && running->m_OrderedInterruption)
        {
            const int32_t own = memory.m_TransitionList;
            const int32_t position = GetInterruptionPriority(source, own < 0, own >= 0 && own == current, own >= 0 && own == destination);
            if (position >= 0 && static_cast<uint32_t>(position) < listCount)
            {
                // Drops the lists behind the running transition's own. That list is cut at its
                // index, so index 2 leaves 0 and 1 able to interrupt; a destination list stays
                // whole.
                listCount = static_cast<uint32_t>(position) + 1;
                TransitionList& at = lists[position];
                if (!at.destination)
                    at.limit = std::min(at.limit, static_cast<uint32_t>(memory.m_TransitionIndex));
            }
        }
        // 12.
        for (uint32_t l = 0; l < listCount && !fired; ++l)
        {
            const TransitionList& list = lists[l];
            float p = t0;
            float c = memory.m_CurrentTime;
            float d = memory.m_CurrentSpeedFactor;
            if (list.destination)
            {
                c = memory.m_NextTime;
                // The next state isn't evaluated until later, so its time is still that of the
                // last update and the window's start is worked out backwards. Time 0.6 with delta
                // time 0.1, speed 1 and duration 2 gives a start of 0.55.
                p = memory.m_NextTime - input.m_DeltaTime * input.m_Speed / memory.m_NextDuration;
                d = memory.m_NextSpeedFactor;
            }
            bool stopped = false;
            fired = TestTransitionList(constant, list, p, c, d, input, memory, workspace, output, overshoot, stopped);
            // The graph became invalid while a message was handled, so the mixers must not be used
            // any more in this update.
            if (stopped)
                return;
        }
    }
    // 13.
    const bool interrupted = (wasInTransition && fired) || (requestTaken && wasInTransition);
    output.m_Interrupted = output.m_Interrupted || interrupted;
    if (interrupted)
    {
        output.m_PreviousMessages = kMaskExited;
        // A second interruption keeps the pose frozen by the first one, since the current side
        // plays nothing that could be captured anew.
        if (!memory.m_Frozen)
        {
            const bool ik = output.m_IKOnFeet;
            ForEachMixer(output, sets, [&](StateMachineMixer& mixer, uint32_t k) {
                mixer.FreezeCurrentPose(ik, CountWeightedInputs(workspace, memory, k, kCurrentSide) > 0);
            });
            // Set after the loop: once frozen, CountWeightedInputs answers 1 for the current side
            // and the mixers would no longer learn whether there was motion to freeze.
            memory.m_Frozen = true;
        }
        ForEachMixer(output, sets, [](StateMachineMixer& mixer, uint32_t) { mixer.MarkCurrentInterrupted(); });
    }
    // 14.
    if (!memory.m_InTransition)
        return;
    // The next side is rebuilt when its state was chosen in this update; an ongoing transition
    // keeps its playables.
    if (fired || requestTaken || memory.m_RebuildPlayables)
        SetupStatePlayables(output, workspace, kNextSide, memory.m_NextState);
    // A fixed duration is measured in time, otherwise in shares of the current state's duration.
    const bool fixed = memory.m_FixedDuration || (running != nullptr && running->m_HasFixedDuration);
    const float currentDuration = memory.m_CurrentDuration;
    // A transition that fired just now has no full step behind it and takes the overshoot instead.
    // For delta time 0.1, speed 1, a state duration of 2 and a transition duration of 0.25, the
    // relative step is 0.05 and progress grows by 0.2; with a fixed duration it grows by 0.4.
    const float step = fired ? 0.0f : input.m_DeltaTime * input.m_Speed / (fixed ? 1.0f : (currentDuration == 0.0f ? 1.0f : currentDuration));
    const float overshootTerm = fired ? overshoot * (fixed ? (std::isinf(currentDuration) ? 1.0f : currentDuration) : 1.0f) : 0.0f;
    // Avoids a division by zero and brings an instant transition to its end in this update.
    if (memory.m_TransitionDuration == 0.0f)
        memory.m_TransitionProgress += 1.0f;
    else
        memory.m_TransitionProgress += (step + overshootTerm) / memory.m_TransitionDuration;
    EvaluateState(constant, kNextSide, input, output, memory, workspace, requestTaken);
    const float w = std::clamp(memory.m_TransitionProgress, 0.0f, 1.0f);
    // Covers the larger of both counts, so that automatic weights beyond the workspace's motion
    // sets are still written, without a mixer.
    for (uint32_t k = 0; k < std::max(sets, autoCount); ++k)
    {
        StateMachineMixer* mixer = output.m_Mixers != nullptr && k < sets ? output.m_Mixers[k] : nullptr;
        // A frozen side counts as one input even when its pose holds nothing, so an empty pose has
        // to be ruled out separately.
        const bool currentHas = (mixer == nullptr || !mixer->IsFrozenPoseEmpty()) && CountWeightedInputs(workspace, memory, k, kCurrentSide) > 0;
        const bool nextHas = CountWeightedInputs(workspace, memory, k, kNextSide) > 0;
        float weights[2] = {1.0f - w, w};
        float autoWeight = k < autoCount ? autoWeights[k] : 0.0f;
        // With motion on one side alone, that side plays at full weight and the fade moves to the
        // motion set's automatic weight. At w = 0.3, motion just on the current side gives 1, 0
        // and 0.7; just on the next side it gives 0, 1 and 0.3.
        if (currentHas && !nextHas)
        {
            weights[0] = 1.0f;
            weights[1] = 0.0f;
            autoWeight = 1.0f - w;
        }
        else if (!currentHas && nextHas)
        {
            weights[0] = 0.0f;
            weights[1] = 1.0f;
            autoWeight = w;
        }
        else if (!currentHas && !nextHas)
            autoWeight = 0.0f;
        if (mixer != nullptr)
        {
            mixer->SetInputWeight(kCurrentSide, weights[0]);
            mixer->SetInputWeight(kNextSide, weights[1]);
        }
        if (k < autoCount)
            autoWeights[k] = autoWeight;
    }
    if (memory.m_TransitionProgress < 1.0f)
        return;
    output.m_TransitionCompleted = true;
    // The state being left is saved before the next state's values overwrite the current ones
    // below.
    memory.m_PreviousState = memory.m_CurrentState;
    memory.m_PreviousTime = memory.m_CurrentTime;
    memory.m_PreviousDuration = memory.m_CurrentDuration;
    memory.m_PreviousSpeedFactor = memory.m_CurrentSpeedFactor;
    output.m_CurrentMessages = kMaskExited;
    memory.m_InTransition = false;
    memory.m_RequestedTransition = false;
    memory.m_TransitionProgress = 0.0f;
    memory.m_TransitionIndex = -1;
    memory.m_TransitionList = -1;
    memory.m_TransitionOffset = 0.0f;
    memory.m_CurrentState = memory.m_NextState;
    memory.m_CurrentTime = memory.m_NextTime;
    memory.m_CurrentDuration = memory.m_NextDuration;
    memory.m_CurrentSpeedFactor = memory.m_NextSpeedFactor;
    // The mixers still hold the new current state on the next side, with this update's weights.
    // Moving it over waits for step 3 of the next update.
    memory.m_ResetMixers = true;
}
}
}
