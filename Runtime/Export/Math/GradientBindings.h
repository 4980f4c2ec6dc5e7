#pragma once
// The native side of the managed Gradient: a heap gradient per managed object, its equality and its
// colour keys as a managed array.
#include "Runtime/BaseClasses/ScriptingTypes.h"

class Gradient;

namespace Gradient_Bindings
{
// A new default gradient (white colour and alpha keys at times 0 and 1, blend mode).
Gradient* Init();
// Null does nothing.
void Cleanup(Gradient* gradient);
// True for the same pointer; false when either is null; otherwise equal modes, key counts, key
// times and the keys in use, byte for byte.
bool Internal_Equals(const Gradient* a, const Gradient* b);
// The colour keys as a managed GradientColorKey[]: red, green, blue, alpha 1, time in [0, 1].
ScriptingArrayPtr GetColorKeys(const Gradient& gradient);
}

void AddGradientBindings();
