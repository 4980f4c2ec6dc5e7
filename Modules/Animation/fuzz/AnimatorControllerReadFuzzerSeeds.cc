// Writes the seed corpus of the animator controller reader's fuzz target: a controller of two
// layers sharing one state machine (a synchronized layer), with conditions of every kind, an
// any-state transition and a table of strings, read in binary, tolerantly (as stored today and
// with its root as version 4).
#include <vector>
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
using namespace zezazor::animation;

ControllerDescription Seed()
{
    ControllerDescription description;
    description.parameters = {{1, kBoolType, 1.0f}, {2, kTriggerType, 0.0f}, {3, kFloatType, 0.5f}, {4, kIntType, 2.0f}};
    StateMachineDescription machine;
    machine.motionSetCount = 2;
    for (uint32_t i = 0; i < 3; ++i)
    {
        StateDescription state;
        state.nameID = 100 + i;
        state.clips = {static_cast<int32_t>(i), i == 1 ? -1 : 2};
        TransitionDescription next;
        next.destination = (i + 1) % 3;
        next.duration = 0.25f * static_cast<float>(i);
        next.hasExitTime = i == 2;
        next.interruptionSource = static_cast<int32_t>(i);
        next.conditions = {{kConditionIf, 1, 0.0f}, {kConditionGreater, 3, 0.25f}, {kConditionNotEqual, 4, 1.0f}};
        state.transitions = {next};
        machine.states.push_back(state);
    }
    TransitionDescription any;
    any.destination = 0;
    any.conditions = {{kConditionIf, 2, 0.0f}};
    machine.anyStateTransitions = {any};
    description.stateMachines = {machine};
    description.layers = {{0, 0, 1.0f}, {0, 1, 0.5f, kLayerBlendingAdditive, true}};
    return description;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterAnimationLibrary);
    fuzz_support::TemporaryObject<AnimatorController> controller(VZ_NEW(AnimatorController, kMemTempAlloc)(kMemTempAlloc));
    controller->SetController(BuildControllerConstant(Seed(), controller->GetAllocator()), 4096);
    controller->GetTableOfStrings() = {{1, "open"}, {2, "kick"}, {100, "Idle"}};
    const bool written = fuzz_support::WriteSeedsOfEitherKind(argv[1], "synchronized", fuzz_support::WriteStored(*controller), {4});
    return written ? 0 : 1;
}
