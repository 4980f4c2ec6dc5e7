#pragma once
// The networking module's random source: one xorshift128 state per process, seeded at engine
// start from the engine's seed source and freed at exit.
#include <cstdint>

struct DEVURandomState
{
    uint32_t x, y, z, w;
};

// The next number of the process's source (0 before start and after exit).
uint32_t DEVURandom();
// One xorshift128 step of a state.
uint32_t DEVURandomNext(DEVURandomState& state);
