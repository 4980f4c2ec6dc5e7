#pragma once
// The content's animation clips: authored by their curve fields in a scene's "assets" list (laid
// over the clip's defaults like any object), then compiled here so that the player loads clips
// whose muscle clip is built. Every float and object-reference curve must bind something: a
// registered class whose component (or the curve's script) animates the attribute.
#include "Runtime/Core/Containers/String.h"

class AnimationClip;

// Checks the clip's float and object-reference curves, then builds its muscle clip unless it is
// legacy. False with the field path of the first curve that binds nothing ("m_FloatCurves[1].
// attribute") and the reason; the clip is then left uncompiled.
bool BuildAnimationClip(AnimationClip& clip, core::string& field, core::string& error);
