#pragma once
// Firing a clip's animation events: the named script function is called on every script component
// of the animated object that has it, with the one argument its parameter asks for (the event's
// float, int, string or object parameter, or a script-side copy of the whole event with the state
// and clip that fired it). Main thread only: the frame update collects the events on its workers
// and fires them here afterwards.
#include <cstdint>
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"

class Object;
class AnimationState;
struct AnimatorStateInfo;
struct AnimationClipEventRange;
namespace Vuzad
{
class Component;
}

// The clip that fired an event from an Animator, and the weight it played with: two 32-bit
// words, as the managed AnimatorClipInfo lays them out.
struct AnimatorClipInfo
{
    InstanceID m_ClipInstanceID = 0;
    float m_Weight = 0.0f;
};
static_assert(sizeof(AnimatorClipInfo) == 8, "two words");

// Calls the event's function on the script components of the component's game object, in
// component order, enabled or not; nothing when the game object is inactive. The three sender
// arguments (each may be null) are the event's sender context for the duration of the firing.
void FireAnimationEvent(const AnimationEvent& event, Vuzad::Component& component, AnimationState* stateSender,
                        const AnimatorStateInfo* animatorStateInfo, const AnimatorClipInfo* animatorClipInfo);

// The clip event pass's dispatch of the Animator: target is the component playing the clip, the
// range's state and clip information an AnimatorStateInfo and an AnimatorClipInfo (or null).
// AnimationClip::FireEventsInRange(range, animator, &FireAnimatorAnimationEvent, nullptr).
void FireAnimatorAnimationEvent(const AnimationEvent& event, Object* target, const AnimationClipEventRange& range, void* userData);

// Copies the event into the script-side event object (a new instance of the engine's event
// class): its parameters, the source (1 legacy state, 2 Animator, else 0), the state information
// and the clip information (clip ID 0 when the clip no longer resolves).
void FillScriptAnimationEvent(const AnimationEvent& event, ScriptingObjectPtr scriptEvent);

// The object of the event's object parameter: looked up among the live objects, else loaded.
Object* ResolveEventObjectReference(const AnimationEvent& event);
