#pragma once
// Seed bytes for random generators.
#include <cstddef>

// Fills size bytes with seed material: operating-system randomness when it can be read, otherwise
// the fallback seed (repeated over the buffer, each 16 bytes hashed afresh).
void GenerateRandomSeed(void* buffer, size_t size);
// The fallback seed: 16 bytes, the SpookyHash of wall-clock time, the tick counter, the engine
// version text, a process-wide counter, the process id and the device's vendor identifier.
void GenerateFallbackRandomSeed(void* buffer16);
