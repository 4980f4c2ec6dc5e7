#pragma once
// Lays out a controller constant from a plain description: parameters, state machines with their
// states (one clip per motion set, or none), state and any-state transitions with conditions,
// and the layers that play the state machines. The content builder compiles the authored
// controllers through it; the player only ever reads constants.
#include <cstdint>
#include <vector>
#include "Modules/Animation/ControllerConstant.h"

namespace zezazor
{
namespace animation
{
struct ConditionDescription
{
    uint32_t mode = kConditionIf;
    uint32_t parameter = 0; // the parameter's identifier
    float threshold = 0.0f;
};

struct TransitionDescription
{
    uint32_t destination = 0; // a state reference
    float duration = 0.0f;
    float offset = 0.0f;
    float exitTime = 0.9f;
    bool hasExitTime = false;
    bool fixedDuration = false;
    int32_t interruptionSource = kInterruptionNone;
    bool orderedInterruption = true;
    bool canTransitionToSelf = false;
    std::vector<ConditionDescription> conditions;
};

struct StateDescription
{
    uint32_t nameID = 0;
    uint32_t pathID = 0;
    uint32_t fullPathID = 0;
    float speed = 1.0f;
    bool loop = false;
    std::vector<int32_t> clips; // per motion set, the clip index or -1 for no motion
    std::vector<TransitionDescription> transitions;
};

struct StateMachineDescription
{
    uint32_t defaultState = 0;
    uint32_t motionSetCount = 1;
    std::vector<StateDescription> states;
    std::vector<TransitionDescription> anyStateTransitions;
};

struct LayerDescription
{
    uint32_t stateMachine = 0;
    uint32_t motionSet = 0; // 0 for the layer owning the state machine
    float defaultWeight = 0.0f;
    int32_t blendingMode = kLayerBlendingOverride;
    bool syncedLayerAffectsTiming = false;
};

struct ParameterDescription
{
    uint32_t id = 0;
    uint32_t type = kFloatType; // float, int, bool or trigger
    float value = 0.0f;         // the default, converted to the parameter's type
};

struct ControllerDescription
{
    std::vector<ParameterDescription> parameters;
    std::vector<StateMachineDescription> stateMachines;
    std::vector<LayerDescription> layers;
};

// The constant in allocator; null when the allocator runs out.
ControllerConstant* BuildControllerConstant(const ControllerDescription& description, RuntimeBaseAllocator& allocator);
}
}
