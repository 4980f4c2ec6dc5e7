#pragma once
// What the Animator hands the animation event call of a clip it plays: the firing state's
// information and the firing clip's {instance ID, weight}. The call itself belongs to the
// animation events (FireAnimationEvent: the event's script function on the component's game object).
#include <cstdint>

class AnimationEvent;
struct AnimatorStateInfo;
namespace Vuzad
{
class Component;
}

struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID = 0;
    float m_Weight = 0.0f;
};

// stateSender is the legacy animation state firing the event (null for an Animator).
void FireAnimationEvent(const AnimationEvent& event, Vuzad::Component& component, const void* stateSender, const AnimatorStateInfo* stateInfo,
                        const AnimatorClipInfo* clipInfo);
