/*
 * Builds and frees a controller's lasting memory, its scratch workspace and its input, and
 * advances its state machines by one update. Constant, memory and workspace hold parallel arrays
 * indexed by state machine, while layers refer to a machine by index.
 * UpdateControllerStateMachines derives each machine's timing weights and owning layer, evaluates
 * the machine against the shared parameter values, and resets the flagged triggers once all have
 * run. Each object must be destroyed with the allocator that created it.
 */
#include "Modules/Animation/zezazor/ControllerMemory.h"
#include <algorithm>
#include <cstring>
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/Skeleton.h"

namespace zezazor
{
namespace animation
{
namespace
{
template<typename T>
T* AllocateZeroed(RuntimeBaseAllocator& allocator, uint32_t count, size_t alignment = alignof(T))
{
    return skeleton::NewBlobElements<T>(count, alignment, allocator);
}

uint32_t LayerCount(const ControllerConstant& constant)
{
    return constant.m_LayerArray.m_Count;
}
}

// Null is returned only when the record itself cannot be allocated. A part that fails is left null
// inside the record, which is why the loops below test the data pointers as well as the counts.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, RuntimeBaseAllocator& allocator)
{
    ControllerMemory* memory = NewBlobRecord<ControllerMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    const uint32_t machines = constant.m_StateMachineArray.m_Count;
    const uint32_t layers = LayerCount(constant);
    memory->m_StateMachineMemory.m_Count = machines;
    memory->m_StateMachineMemory.m_Data.Set(AllocateOffsetPtrArray<StateMachineMemory>(allocator, machines));
    memory->m_LayerWeights.m_Count = layers;
    memory->m_LayerWeights.m_Data.Set(AllocateZeroed<float>(allocator, layers));
    // A controller without parameters still gets a value array, built from this empty description,
    // so creation follows one path for both cases.
    static const ValueArrayConstant kNoParameters;
    const ValueArrayConstant& parameters = constant.m_Values.IsNull() ? kNoParameters : *constant.m_Values;
    ValueArray* values = CreateValueArray(parameters, allocator);
    if (values != nullptr && !constant.m_DefaultValues.IsNull())
        ValueArrayCopy(*constant.m_DefaultValues, *values);
    memory->m_Values.Set(values);
    for (uint32_t i = 0; i < layers && !memory->m_LayerWeights.m_Data.IsNull(); ++i)
        memory->m_LayerWeights[i] = constant.m_LayerArray[i]->m_DefaultWeight;
    for (uint32_t i = 0; i < machines && !memory->m_StateMachineMemory.m_Data.IsNull(); ++i)
        memory->m_StateMachineMemory[i].Set(CreateStateMachineMemory(*constant.m_StateMachineArray[i], allocator));
    // The phase stays 0 until an update with a nonzero delta time, is 1 while that update
    // evaluates the machines, and is 2 from then on.
    memory->m_UpdatePhase = 0;
    memory->m_Restored = false;
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, RuntimeBaseAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // Children go first: the pointers to them are stored in the arrays released below, and those
    // arrays are reached through the record, which therefore goes last.
    for (uint32_t i = 0; i < memory->m_StateMachineMemory.m_Count && !memory->m_StateMachineMemory.m_Data.IsNull(); ++i)
        DestroyStateMachineMemory(memory->m_StateMachineMemory[i].Get(), allocator);
    DestroyBlob(memory->m_Values.Get(), allocator);
    DestroyBlob(memory->m_LayerWeights.data(), allocator);
    DestroyBlob(memory->m_StateMachineMemory.data(), allocator);
    DestroyBlob(memory, allocator);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, RuntimeBaseAllocator& allocator, const char* controllerName)
{
    ControllerWorkspace* workspace = NewBlobRecord<ControllerWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t machines = constant.m_StateMachineArray.m_Count;
    workspace->m_StateMachineOutputs = AllocateZeroed<StateMachineOutput*>(allocator, machines);
    workspace->m_StateMachineWorkspaces = AllocateZeroed<StateMachineWorkspace*>(allocator, machines);
    // The count is nonzero only if both arrays exist, so loops bounded by it may index either one
    // without a null test.
    workspace->m_StateMachineCount = workspace->m_StateMachineOutputs != nullptr && workspace->m_StateMachineWorkspaces != nullptr ? machines : 0;
    // One timing buffer serves all machines, since they are evaluated one after another. It is
    // sized for the largest: machines with 1 and 3 synchronized layers need 3 floats.
    uint32_t timing = 0;
    for (uint32_t i = 0; i < machines; ++i)
        timing = std::max(timing, constant.m_StateMachineArray[i]->m_SynchronizedLayerCount);
    workspace->m_MotionSetTimingWeights = AllocateZeroed<float>(allocator, timing);
    workspace->m_MotionSetTimingCount = workspace->m_MotionSetTimingWeights != nullptr ? timing : 0;
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        workspace->m_StateMachineOutputs[i] = CreateStateMachineOutput(allocator);
        StateMachineWorkspace* machineWorkspace = CreateStateMachineWorkspace(machine, GetStateMachineLeafCount(machine), allocator);
        if (machineWorkspace != nullptr)
        {
            // The machines share one reported flag that lives in this workspace, so the workspace
            // must stay at its address for as long as the machine workspaces use it.
            machineWorkspace->m_MissingParameterReported = &workspace->m_MissingParameterReported;
            machineWorkspace->m_ControllerName = controllerName;
        }
        workspace->m_StateMachineWorkspaces[i] = machineWorkspace;
    }
    // Bools and triggers share the bool values, so each of either kind takes a flag, and a flag's
    // index is the index of its bool value. Parameters of type float, bool, trigger and int give 2
    // flags.
    uint32_t bools = 0;
    if (!constant.m_Values.IsNull())
        for (uint32_t i = 0; i < constant.m_Values->m_ValueArray.m_Count; ++i)
        {
            const uint32_t type = constant.m_Values->m_ValueArray[i].m_Type;
            bools += type == kBoolType || type == kTriggerType ? 1 : 0;
        }
    workspace->m_TriggerResetFlags = AllocateZeroed<bool>(allocator, bools, 1);
    workspace->m_TriggerResetCount = workspace->m_TriggerResetFlags != nullptr ? bools : 0;
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    // When either array failed to allocate, the count is 0 and this loop never touches the missing
    // one.
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->m_StateMachineOutputs[i], allocator);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspaces[i], allocator);
    }
    DestroyBlob(workspace->m_MotionSetTimingWeights, allocator);
    DestroyBlob(workspace->m_TriggerResetFlags, allocator);
    DestroyBlob(workspace->m_StateMachineOutputs, allocator);
    DestroyBlob(workspace->m_StateMachineWorkspaces, allocator);
    DestroyBlob(workspace, allocator);
}

ControllerInput* CreateControllerInput(uint32_t layerCount, RuntimeBaseAllocator& allocator)
{
    ControllerInput* input = NewBlobRecord<ControllerInput>(allocator);
    if (input == nullptr)
        return nullptr;
    input->m_Speed = 1.0f;
    input->m_Requests = AllocateZeroed<StateRequest>(allocator, layerCount, 4);
    // If the requests could not be allocated, the count of 0 makes the update pass a null request
    // to each machine instead of indexing a null array.
    input->m_LayerCount = input->m_Requests != nullptr ? layerCount : 0;
    return input;
}

void DestroyControllerInput(ControllerInput* input, RuntimeBaseAllocator& allocator)
{
    if (input == nullptr)
        return;
    DestroyBlob(input->m_Requests, allocator);
    DestroyBlob(input, allocator);
}

// The copy is placed in the caller's block, so it lives only as long as that block. Null is
// returned when the copy fails; otherwise m_Restored tells the result apart from freshly created
// memory, where it is false.
ControllerMemory* RestoreControllerMemory(const ControllerMemory& saved, void* block, size_t capacity)
{
    memory::InPlaceAllocator allocator(block, capacity);
    size_t size = 0;
    ControllerMemory* copy = CopyBlob(const_cast<ControllerMemory&>(saved), allocator, size);
    if (copy != nullptr)
        copy->m_Restored = true;
    return copy;
}

// Returns the layer that owns the machine, the one with synchronized index 0, or -1 if there is
// none. Suppose layer 0 owns the machine and layer 2 follows it at index 1 with weight 0.4 and
// affects timing: the weights are 1 and 0.4 and the result is 0. If several layers have index 0,
// the last one is returned.
int32_t FillMotionSetTimingWeights(const ControllerConstant& constant, const ControllerMemory& memory, uint32_t index, float* weights, uint32_t count)
{
    // The buffer is reused from machine to machine, so weights left by the previous one must be
    // cleared; slots that no layer claims stay 0.
    std::fill(weights, weights + count, 0.0f);
    int32_t owner = -1;
    for (uint32_t l = 0; l < constant.m_LayerArray.m_Count; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        if (layer.m_StateMachineIndex != index)
            continue;
        const uint32_t k = layer.m_StateMachineSynchronizedLayerIndex;
        if (k == 0)
        {
            owner = static_cast<int32_t>(l);
            // The owner counts fully towards timing, whatever its current layer weight is.
            if (count > 0)
                weights[0] = 1.0f;
        }
        else if (k < count)
            weights[k] = layer.m_SyncedLayerAffectsTiming && l < memory.m_LayerWeights.m_Count ? memory.m_LayerWeights[l] : 0.0f;
    }
    return owner;
}

bool UpdateControllerStateMachines(const ControllerConstant& constant, ControllerMemory& memory, ControllerWorkspace& workspace,
                                   ControllerInput& input, const ControllerUpdate& update)
{
    if (memory.m_UpdatePhase == 0 && update.m_DeltaTime != 0.0f)
        memory.m_UpdatePhase = 1;
    // Flags are cleared once per update, not per machine, so those raised by different machines
    // add up until the reset at the end.
    if (workspace.m_TriggerResetFlags != nullptr)
        std::fill(workspace.m_TriggerResetFlags, workspace.m_TriggerResetFlags + workspace.m_TriggerResetCount, false);
    bool valid = true;
    const uint32_t machines = std::min(workspace.m_StateMachineCount, memory.m_StateMachineMemory.m_Count);
    for (uint32_t i = 0; i < machines && valid; ++i)
    {
        const int32_t owner = FillMotionSetTimingWeights(constant, memory, i, workspace.m_MotionSetTimingWeights, workspace.m_MotionSetTimingCount);
        StateMachineWorkspace* machineWorkspace = workspace.m_StateMachineWorkspaces[i];
        StateMachineMemory* machineMemory = memory.m_StateMachineMemory[i].Get();
        // A machine that no layer owns is not evaluated, and neither is one whose workspace or
        // memory could not be created.
        if (owner < 0 || machineWorkspace == nullptr || machineMemory == nullptr)
            continue;
        StateMachineInput machineInput;
        machineInput.m_DeltaTime = update.m_DeltaTime;
        machineInput.m_Clips = update.m_Clips;
        machineInput.m_Speed = input.m_Speed;
        machineInput.m_Parameters = memory.m_Values.Get();
        machineInput.m_MotionSetTimingWeights = workspace.m_MotionSetTimingWeights;
        // Only the owning layer's request reaches the machine; requests stored for layers
        // synchronized to it are not read here.
        machineInput.m_Request = static_cast<uint32_t>(owner) < input.m_LayerCount ? &input.m_Requests[owner] : nullptr;
        machineInput.m_UpdatePhase = memory.m_UpdatePhase;
        machineInput.m_Sender = update.m_Sender;
        machineInput.m_LayerIndex = owner;
        machineWorkspace->m_Values = constant.m_Values.Get();
        machineWorkspace->m_TriggerResetFlags = workspace.m_TriggerResetFlags;
        EvaluateStateMachine(*constant.m_StateMachineArray[i], machineInput, *workspace.m_StateMachineOutputs[i], *machineMemory, *machineWorkspace);
        machineMemory->m_RebuildPlayables = false;
        // Without a sender there is no graph to check, so the update counts as valid. An invalid
        // graph ends the loop before the next machine.
        valid = update.m_Sender == nullptr || update.m_Sender->IsGraphValid();
    }
    // A graph made invalid by a behaviour may have lost this memory: nothing more is touched.
    if (!valid)
        return false;
    // Triggers are reset only after the last machine, so each machine in this update can still see
    // a trigger that an earlier one has used. The index is bounded by both counts because the
    // flags and the values are separate allocations.
    if (ValueArray* values = memory.m_Values.Get(); values != nullptr && workspace.m_TriggerResetFlags != nullptr)
        for (uint32_t b = 0; b < workspace.m_TriggerResetCount && b < values->m_BoolValues.m_Count; ++b)
            if (workspace.m_TriggerResetFlags[b])
                values->m_BoolValues[b] = false;
    if (memory.m_UpdatePhase == 1)
        memory.m_UpdatePhase = 2;
    return valid;
}
}
}
