#pragma once
// One event of an animation clip: at its m_Time the animation code sends the function name as a
// message, with one of the parameters, to the animated object. The sender context is set by that
// code just before each send and is not serialized.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"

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
    // Who sends the event (state, clip and animator of the sending animation code).
    void* m_StateSender;
    void* m_ClipSender;
    void* m_AnimatorSender;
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
