#pragma once
// The content's animation clips: authored by their curve fields in a scene's "assets" list (laid
// over the clip's defaults like any object), then compiled here so that the player loads clips
// whose muscle clip is built. Every float and object-reference curve must bind something: a
// registered class whose component (or the curve's script) animates the attribute.
#include <rapidjson/fwd.h>
#include "Runtime/Core/Containers/String.h"

class AnimationClip;
class AnimatorController;
class AuthoredReferenceResolver;

// Lays the authored clip settings (null: none) over the clip's settings, by their serialized
// names ({"m_StopTime": 0.5, "m_LoopTime": true}; fields left out keep their defaults), checks
// the clip's float and object-reference curves, then builds its muscle clip unless it is legacy.
// False with the field path of the first setting the settings refuse ("clipSettings.m_StopTime")
// or of the first curve that binds nothing ("m_FloatCurves[1].attribute") and the reason; the
// clip is then left uncompiled.
bool BuildAnimationClip(AnimationClip& clip, const rapidjson::Value* settings, AuthoredReferenceResolver& resolver, core::string& field,
                        core::string& error);

// Compiles an animator controller's "controller" description into its constant, its table of
// strings, its clip list and its state machine behaviours:
//
//   {"parameters": [{"name", "type": "Float" | "Int" | "Bool" | "Trigger", "default"}],
//    "layers": [{"name", "weight", "blending": "Override" | "Additive",
//                "states": [{"name", "clip": clip id, "speed", "loop", "behaviours": [script object ids]}],
//                "defaultState": state name (the first state when absent),
//                "transitions": [{"from": state name or "Any", "to": state name, "duration", "offset",
//                                 "fixedDuration", "exitTime" (none: no exit time), "interruption":
//                                 "None" | "Source" | "Destination" | "SourceThenDestination" |
//                                 "DestinationThenSource", "orderedInterruption", "canTransitionToSelf",
//                                 "conditions": [{"parameter", "mode": "If" | "IfNot" | "Greater" |
//                                                 "Less" | "Equals" | "NotEqual", "threshold"}]}]},
//               {"name", "weight", "blending", "synchronizedLayer": index of an earlier layer,
//                "affectsTiming", "states": [{"name": a state of that layer, "clip"}]}]}
//
// Names hash as the Animator's name hashing does; a state's path is "<layer>.<state>". False with
// the field path ("controller.layers[0].transitions[1].conditions[0].parameter") and the reason.
bool BuildAnimatorController(AnimatorController& controller, const rapidjson::Value& description, AuthoredReferenceResolver& resolver,
                             core::string& field, core::string& error);
