/*
 * Describes the benchmark controller as plain data and hashes its names, so the benchmarks can
 * build it and drive its parameters. Callers must form parameter ids with the same Hash prefix and
 * index used in Description, or their values reach no condition.
 */
#pragma once
// The controller the animation benchmarks play: 2 layers (the second additive), each its own
// state machine of 6 states chained by bool conditions ("next<i>") with a trigger ("restart<l>")
// back to the first state from any state, one of 3 clips per state.
#include <cstdint>
#include <cstdio>
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Runtime/Export/Animation/AnimatorBindings.h"

namespace bench_animator
{
namespace za = zezazor::animation;

constexpr uint32_t kLayerCount = 2;
constexpr uint32_t kStateCount = 6;
// Callers fill the controller's clip list with this many clips, which the states index.
constexpr uint32_t kClipCount = 3;

// The prefix plus up to ten digits must stay under 32 characters, since snprintf returns the
// untruncated length.
inline uint32_t Hash(const char* name, uint32_t index)
{
    char text[32];
    const int length = snprintf(text, sizeof(text), "%s%u", name, index);
    return AnimatorNameHash(text, size_t(length));
}

inline za::ControllerDescription Description()
{
    za::ControllerDescription description;
    // Both layers' machines test these same bools, whereas each layer gets its own restart
    // trigger.
    for (uint32_t i = 0; i < kStateCount; ++i)
        description.parameters.push_back({Hash("next", i), za::kBoolType, 0.0f});
    for (uint32_t layer = 0; layer < kLayerCount; ++layer)
    {
        description.parameters.push_back({Hash("restart", layer), za::kTriggerType, 0.0f});
        za::StateMachineDescription machine;
        for (uint32_t i = 0; i < kStateCount; ++i)
        {
            za::StateDescription state;
            // Numbering runs on across layers to keep names distinct: layer 1, state 0 is
            // "state6".
            state.nameID = Hash("state", layer * kStateCount + i);
            state.fullPathID = state.nameID;
            state.loop = true;
            // Layer 1 is shifted by one clip: its state 2 plays clip 0.
            state.clips = {int32_t((i + layer) % kClipCount)};
            za::TransitionDescription next;
            next.destination = (i + 1) % kStateCount;
            next.duration = 0.25f;
            next.interruptionSource = za::kInterruptionSource;
            next.conditions = {{za::kConditionIf, Hash("next", i), 0.0f}};
            state.transitions = {next};
            machine.states.push_back(state);
        }
        za::TransitionDescription restart;
        restart.destination = 0;
        restart.duration = 0.1f;
        restart.conditions = {{za::kConditionIf, Hash("restart", layer), 0.0f}};
        machine.anyStateTransitions = {restart};
        description.stateMachines.push_back(machine);
        description.layers.push_back({layer, 0, 1.0f, layer == 0 ? za::kLayerBlendingOverride : za::kLayerBlendingAdditive});
    }
    return description;
}

}
