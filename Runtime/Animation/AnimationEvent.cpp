/*
 * Builds an empty event: both strings get the kMemString label, while the object reference relies
 * on PPtr's default constructor.
 */
#include "Runtime/Animation/AnimationEvent.h"

AnimationEvent::AnimationEvent()
    : m_Time(0.0f)
    , m_FunctionName(kMemString)
    , m_StringParameter(kMemString)
    , m_FloatParameter(0.0f)
    , m_IntParameter(0)
    , m_MessageOptions(0)
    , m_StateSender(nullptr)
    , m_AnimatorStateInfo(nullptr)
    , m_AnimatorClipInfo(nullptr)
{
}
