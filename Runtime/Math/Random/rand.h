#pragma once
// The engine's global random generator, for the main thread (it has no lock). It exists from the
// static-initialisation pass to the clean-up pass and is seeded from operating-system randomness,
// or, without it, from a hash of time, process and device data.
#include "Runtime/Math/Random/Random.h"

// Null before the initialisation pass and after the clean-up pass.
RandomGenerator* GetGlobalRandomGenerator();

// The fallback seed: the SpookyHash of wall-clock time, the tick counter, the engine version text,
// a process-wide counter, the process id and the device's vendor identifier.
void SeedFromFallback(RandomGenerator& generator);
