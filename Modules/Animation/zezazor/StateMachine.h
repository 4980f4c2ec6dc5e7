#pragma once
// The state machine of a controller layer: per update the current state's time advances,
// pending play and cross-fade requests are taken, transition lists are tested in a fixed order
// (conditions, exit times, interruption sources), a running transition advances and completes,
// and the weights of the current and next state go to the state machine's mixers, one per
// motion set. A synchronized layer plays its own motion set of every state with the owner's
// timing.
#include <cstdint>
#include "Modules/Animation/ControllerConstant.h"
#include "Modules/Animation/zezazor/BlendTree.h"

namespace zezazor
{
namespace animation
{
// Behaviour message bits; 128 is no message.
enum StateMachineMessage : int32_t
{
    kMessageEnter = 1,
    kMessageExit = 2,
    kMessageUpdate = 4,
    kMessageMove = 8,
    kMessageIK = 16,
    kMessageStateMachineEnter = 32,
    kMessageStateMachineExit = 64,
    kMessageNone = 128,
    kMaskEntered = kMessageEnter | kMessageMove | kMessageIK,
    kMaskExited = kMessageExit | kMessageMove | kMessageIK,
    kMaskUpdated = kMessageUpdate | kMessageMove | kMessageIK,
};

// A layer's play or cross-fade request, or the start of a fired transition (state id 0).
struct StateRequest
{
    uint32_t m_StateID = 0;
    float m_NormalizedOffset = 0.0f;
    float m_FixedOffset = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    bool m_FixedTime = false;
};

struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_SynchronizedLayerAutoWeightArray;
    uint32_t m_CurrentState = 0;
    uint32_t m_NextState = 0;
    uint32_t m_PreviousState = 0;
    uint32_t m_NextStateAtUpdateStart = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionList = -1; // -1 the any-state list, else the index of the state owning it
    int32_t m_StateMachineEvent = 1;
    float m_CurrentTime = 0.0f;
    float m_NextTime = 0.0f;
    float m_NextTimeAtUpdateStart = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_CurrentDuration = 0.0f;
    float m_NextDuration = 0.0f;
    float m_LastRawDuration = 0.0f;
    float m_PreviousDuration = 0.0f;
    float m_NextDurationAtUpdateStart = 0.0f;
    float m_CurrentSpeedFactor = 0.0f;
    float m_NextSpeedFactor = 0.0f;
    float m_PreviousSpeedFactor = 0.0f;
    float m_NextSpeedFactorAtUpdateStart = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionProgress = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_Frozen = false;
    bool m_InTransition = false;
    bool m_RequestedTransition = false;
    bool m_PendingStart = false;
    bool m_FixedDuration = false;
    bool m_ResetMixers = false;
    bool m_RebuildPlayables = false;

    static constexpr const char* kSerializedTypeName = "StateMachineMemory";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_MotionSetCount, m_SynchronizedLayerAutoWeightArray, "m_SynchronizedLayerAutoWeightArray");
        uint32_t* const words[] = {&m_CurrentState, &m_NextState, &m_PreviousState, &m_NextStateAtUpdateStart};
        for (uint32_t* word : words)
            transfer.Transfer(*word, "data");
        transfer.Transfer(m_TransitionIndex, "m_TransitionIndex");
        transfer.Transfer(m_TransitionList, "m_TransitionList");
        transfer.Transfer(m_StateMachineEvent, "m_StateMachineEvent");
        float* const floats[] = {&m_CurrentTime,
                                 &m_NextTime,
                                 &m_NextTimeAtUpdateStart,
                                 &m_PreviousTime,
                                 &m_CurrentDuration,
                                 &m_NextDuration,
                                 &m_LastRawDuration,
                                 &m_PreviousDuration,
                                 &m_NextDurationAtUpdateStart,
                                 &m_CurrentSpeedFactor,
                                 &m_NextSpeedFactor,
                                 &m_PreviousSpeedFactor,
                                 &m_NextSpeedFactorAtUpdateStart,
                                 &m_TransitionStartTime,
                                 &m_TransitionProgress,
                                 &m_TransitionDuration,
                                 &m_TransitionOffset};
        for (float* value : floats)
            transfer.Transfer(*value, "data");
        bool* const flags[] = {
            &m_Frozen, &m_InTransition, &m_RequestedTransition, &m_PendingStart, &m_FixedDuration, &m_ResetMixers, &m_RebuildPlayables};
        for (bool* flag : flags)
            transfer.Transfer(*flag, "data");
    }
};

// The time step one state's motion playable of a motion set receives.
struct StateMotionStep
{
    const StateMachineMemory* m_Memory = nullptr;
    const BlendTreeOutput* m_Leaves = nullptr; // the motion set's evaluated blend tree; null without one
    float m_Duration = 0.0f;
    float m_SpeedFactor = 1.0f;
    bool m_TimeIsParameter = false;
    float m_Time = 0.0f; // the state's new time, or the value of its time parameter
    float m_NewTime = 0.0f;
    float m_PreviousTime = 0.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

enum StateSide : int32_t
{
    kCurrentSide = 0,
    kNextSide = 1,
};

// The operations of one motion set's state machine mixer playable that the update drives: the
// weights of its current (0) and next (1) inputs, binding a state's motion to a side, moving the
// next state into the current slot, freezing the current pose of an interrupted transition.
class StateMachineMixer
{
public:
    virtual void SetInputWeight(StateSide side, float weight) = 0;
    virtual void SetupStatePlayables(StateSide side, uint32_t state) = 0;
    virtual void ResetStateMixers() = 0;
    virtual void FreezeCurrentPose(bool ikOnFeet, bool currentHadWeightedInput) = 0;
    virtual void MarkCurrentInterrupted() = 0;
    virtual bool IsFrozenPoseEmpty() const = 0;
    // Hands a side's motion playable its leaves and time step; answers the playable's flag.
    virtual bool StepStateMotion(StateSide side, const StateMotionStep& step) = 0;

protected:
    ~StateMachineMixer() = default;
};

// The behaviour-message sender of a controller's update: whether the graph is still valid and
// the selector messages for the state machine behaviours.
class StateMachineBehaviourSender
{
public:
    virtual bool IsGraphValid() const { return true; }
    virtual bool HasStateMachineBehaviours() const { return false; }
    virtual void SendStateMachineMessage(StateMachineMessage message, uint32_t fullPathID, int32_t layerIndex) {}

protected:
    ~StateMachineBehaviourSender() = default;
};

// The sender of a valid graph whose controller has no state machine behaviours.
class BehaviourlessSender final : public StateMachineBehaviourSender
{
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    const BlendTreeClipTable* m_Clips = nullptr;
    float m_Speed = 1.0f;
    ValueArray* m_Parameters = nullptr;
    const float* m_MotionSetTimingWeights = nullptr;
    StateRequest* m_Request = nullptr;
    int32_t m_UpdatePhase = 0;
    StateMachineBehaviourSender* m_Sender = nullptr;
    int32_t m_LayerIndex = 0;
};

struct StateMachineOutput
{
    int32_t m_CurrentMessages = kMessageNone;
    int32_t m_NextMessages = kMessageNone;
    int32_t m_PreviousMessages = kMessageNone;
    StateMachineMixer** m_Mixers = nullptr; // one per motion set, or null
    bool m_IKOnFeet = false;
    bool m_StateFlag = false;
    bool m_Interrupted = false;
    bool m_TransitionCompleted = false;
};

struct StateMachineWorkspace
{
    BlendTreeWorkspaceSet* m_BlendTrees = nullptr;
    const ValueArrayConstant* m_Values = nullptr;
    bool* m_TriggerResetFlags = nullptr;
    uint32_t m_LeafCount = 0;
    uint32_t m_MotionSetCount = 0;
    // Per side and motion set, the inputs of the state's motion playable with weight.
    uint32_t* m_WeightedInputs = nullptr;
    bool* m_MissingParameterReported = nullptr;
    const char* m_ControllerName = nullptr;
};

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, RuntimeBaseAllocator& allocator);
// The largest leaf and node counts of the blend trees of any state in any motion set.
uint32_t GetStateMachineLeafCount(const StateMachineConstant& constant);
uint32_t GetStateMachineNodeCount(const StateMachineConstant& constant);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t leafCount, RuntimeBaseAllocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, RuntimeBaseAllocator& allocator);
StateMachineOutput* CreateStateMachineOutput(RuntimeBaseAllocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, RuntimeBaseAllocator& allocator);

// One condition against the parameters; a missing parameter makes it false.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* table, const ValueArray& parameters);
// Whether the transition fires in the time window from p to c of a state whose speed factor is
// d; overshoot receives how far past the exit time the window ends.
bool TestTransition(const TransitionConstant& transition, const ValueArrayConstant* table, const ValueArray& parameters, float p, float c, float d,
                    float& overshoot);

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace);
// When the controller playable (re)builds its graph: binds and evaluates the current state.
void EvaluateStateMachineInitial(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                                 StateMachineMemory& memory, StateMachineWorkspace& workspace);
}
}
