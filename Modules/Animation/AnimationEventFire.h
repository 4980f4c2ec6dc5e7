#pragma once
// What the frame update needs of the animation events: the clip event pass's dispatch of the
// Animator (the event's script function on the animated object, handed the firing state's
// information and the firing clip's {instance ID, weight}), as the animation events declare it.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

class AnimationEvent;
class Object;
struct AnimationClipEventRange;

// Two 32-bit words, as the managed AnimatorClipInfo lays them out.
struct AnimatorClipInfo
{
    InstanceID m_ClipInstanceID = 0;
    float m_Weight = 0.0f;
};
static_assert(sizeof(AnimatorClipInfo) == 8, "two words");

// target is the component playing the clip, the range's state and clip information an
// AnimatorStateInfo and an AnimatorClipInfo (or null).
void FireAnimatorAnimationEvent(const AnimationEvent& event, Object* target, const AnimationClipEventRange& range, void* userData);
