/*
 * Draws 32-bit numbers from one process-wide xorshift state, which a registered pair of functions
 * allocates and seeds at start and frees at cleanup.
 */
#include "Modules/DEVU/DEVUUtility.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/RandomSeed.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
DEVURandomState* s_State = nullptr;

void InitializeRandom(void*)
{
    s_State = static_cast<DEVURandomState*>(AllocateWithLabel(sizeof(DEVURandomState), 16, kMemDevu, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__));
    GenerateRandomSeed(s_State, sizeof(DEVURandomState));
}

void CleanupRandom(void*)
{
    FreeWithLabel(s_State, kMemDevu);
    s_State = nullptr;
}

StaticInitCleanupRegistration s_RandomRegistration(&InitializeRandom, &CleanupRandom, 0);
}

uint32_t DEVURandomNext(DEVURandomState& s)
{
    // From {1, 2, 3, 4}: t = 1 ^ 2048 = 2049, and the new w = 4 ^ 0 ^ 2049 ^ 8 = 2061.
    const uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

uint32_t DEVURandom()
{
    // Gives 0 while no state exists, before initialization or after cleanup.
    return s_State != nullptr ? DEVURandomNext(*s_State) : 0;
}
