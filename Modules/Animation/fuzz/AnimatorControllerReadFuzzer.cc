// Fuzz target of the animator controller's stored form: the stored-object support reads the
// input in binary or tolerantly (its first byte's lowest bit; a tolerant input edits one version
// of the controller's stored tree, so that the upgrades of older state and node data are
// reached). A controller whose constant the load accepts is run as an Animator runs it: its
// memory, workspace and input built, every state machine stepped through several updates with
// every bool and trigger set, then cleared, so that an index the checks let through is caught; it
// must then write and read back to the same bytes.
#include <cstdint>
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/zezazor/ControllerMemory.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
using namespace zezazor::animation;

void Walk(AnimatorController& controller)
{
    const ControllerConstant* constant = controller.GetAsset();
    if (constant == nullptr)
        return;
    zezazor::memory::HeapAllocator heap(kMemTempAlloc);
    ControllerMemory* memory = CreateControllerMemory(*constant, heap);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, heap, "Fuzz");
    ControllerInput* input = CreateControllerInput(constant->m_LayerArray.m_Count, heap);
    const float lengths[] = {1.0f, 0.0f, 2.5f};
    const BlendTreeClipTable clips{lengths, 3};
    BehaviourlessSender sender;
    ControllerUpdate update;
    update.m_Clips = &clips;
    update.m_Sender = &sender;
    for (const float deltaTime : {0.0f, 0.25f, 0.5f, 1.5f, -0.25f})
    {
        ValueArray& values = *memory->m_Values;
        for (uint32_t b = 0; b < values.m_BoolValues.m_Count; ++b)
            values.m_BoolValues[b] = deltaTime > 0.3f;
        for (uint32_t f = 0; f < values.m_FloatValues.m_Count; ++f)
            values.m_FloatValues[f] = deltaTime * 3.0f - 1.0f;
        update.m_DeltaTime = deltaTime;
        UpdateControllerStateMachines(*constant, *memory, *workspace, *input, update);
    }
    DestroyControllerInput(input, heap);
    DestroyControllerWorkspace(workspace, heap);
    DestroyControllerMemory(memory, heap);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterAnimationLibrary);
    fuzz_support::CheckStoredFormOfEitherKind<AnimatorController>(data, size, Walk);
    return 0;
}
