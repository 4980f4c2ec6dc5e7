#pragma once
// One event of an animation clip: at its m_Time the animation code calls the named script
// function, with one of the parameters, on the animated object. The sender context is set only
// for the duration of one firing and is not serialized.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"

class AnimationState;
struct AnimatorStateInfo;
struct AnimatorClipInfo;

class AnimationEvent
{
public:
    static constexpr const char* kSerializedTypeName = "AnimationEvent";

    // Time 0, empty strings, no object, all numbers 0, no sender context.
    AnimationEvent();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    float m_Time;
    core::string m_FunctionName;
    core::string m_StringParameter;
    PPtr<Object> m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    // Who fires the event, set while one firing runs (a clip's events are fired from the clip's
    // own read-only list, hence mutable): the legacy state, or the Animator's state and clip.
    mutable AnimationState* m_StateSender;
    mutable const AnimatorStateInfo* m_AnimatorStateInfo;
    mutable const AnimatorClipInfo* m_AnimatorClipInfo;
};

template<typename TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Time, "time");
    transfer.Transfer(m_FunctionName, "functionName");
    transfer.Transfer(m_StringParameter, "data");
    transfer.Transfer(m_ObjectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(m_FloatParameter, "floatParameter");
    transfer.Transfer(m_IntParameter, "intParameter");
    transfer.Transfer(m_MessageOptions, "messageOptions");
}
