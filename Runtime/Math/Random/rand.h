#pragma once
// The engine's global random generator, for the main thread (it has no lock). It exists from the
// static-initialisation pass to the clean-up pass and is seeded from operating-system randomness.
#include "Runtime/Math/Random/Random.h"

// Null before the initialisation pass and after the clean-up pass.
RandomGenerator* GetGlobalRandomGenerator();
