#pragma once
// What changes while a controller runs: the memory (every state machine's state, the layer
// weights and the parameter values; one blob that can be saved and restored), the workspace
// (scratch reused by every update) and the input (speed and the layers' pending requests), with
// the per-update contract that runs every state machine of the controller in order.
#include <cstdint>
#include "Modules/Animation/zezazor/StateMachine.h"

namespace zezazor
{
namespace animation
{
struct ControllerMemory
{
    BlobArray<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    BlobArray<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    int32_t m_UpdatePhase = 0; // 0 before the first update with time, 1 during it, 2 after
    bool m_Restored = false;

    static constexpr const char* kSerializedTypeName = "ControllerMemory";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_StateMachineMemory, "m_StateMachineMemory");
        TransferBlobArray(transfer, m_LayerWeights, "m_LayerWeights");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_UpdatePhase, "m_UpdatePhase");
        transfer.Transfer(m_Restored, "m_Restored");
    }
};

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspaces = nullptr;
    StateMachineOutput** m_StateMachineOutputs = nullptr;
    bool* m_TriggerResetFlags = nullptr; // one per bool-column entry; null without bools or triggers
    uint32_t m_TriggerResetCount = 0;
    uint32_t m_StateMachineCount = 0;
    float* m_MotionSetTimingWeights = nullptr;
    uint32_t m_MotionSetTimingCount = 0;
    // A missing blend parameter is reported once per controller.
    bool m_MissingParameterReported = false;
};

struct ControllerInput
{
    float m_Speed = 1.0f;
    StateRequest* m_Requests = nullptr; // one per layer
    uint32_t m_LayerCount = 0;
};

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, RuntimeBaseAllocator& allocator);
// A memory made by CopyBlob is one block: its owner frees it with DestroyBlob instead.
void DestroyControllerMemory(ControllerMemory* memory, RuntimeBaseAllocator& allocator);
// controllerName names the controller in the workspace's warnings.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, RuntimeBaseAllocator& allocator,
                                               const char* controllerName = nullptr);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, RuntimeBaseAllocator& allocator);
ControllerInput* CreateControllerInput(uint32_t layerCount, RuntimeBaseAllocator& allocator);
void DestroyControllerInput(ControllerInput* input, RuntimeBaseAllocator& allocator);

// Copies a saved memory block (made by CopyBlob) into block, which has capacity bytes, through
// an in-place allocator; the copy is marked restored. Null when it does not fit.
ControllerMemory* RestoreControllerMemory(const ControllerMemory& saved, void* block, size_t capacity);

// The motion-set timing weights of state machine index from the layers that play it: 1 for the
// owner layer's set 0, the layer weight for a synchronized layer that affects timing, 0 for one
// that does not. Answers the owner layer's index, -1 when no layer owns the state machine.
int32_t FillMotionSetTimingWeights(const ControllerConstant& constant, const ControllerMemory& memory, uint32_t index, float* weights,
                                   uint32_t count);

struct ControllerUpdate
{
    float m_DeltaTime = 0.0f;
    const BlendTreeClipTable* m_Clips = nullptr;
    StateMachineBehaviourSender* m_Sender = nullptr;
};

// One update of every state machine of the controller, in constant order: the trigger-reset
// flags are cleared first, each state machine is evaluated with its owner layer's request and
// timing weights, and at the end every flagged trigger becomes false (so a trigger one layer
// consumed still holds for the layers after it). False when the sender reported the graph
// invalid, which stops the update.
bool UpdateControllerStateMachines(const ControllerConstant& constant, ControllerMemory& memory, ControllerWorkspace& workspace,
                                   ControllerInput& input, const ControllerUpdate& update);
}
}
