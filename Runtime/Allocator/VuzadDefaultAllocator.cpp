/*
 * Instantiates the heap template once, matching the header's extern declaration.
 */
#include "Runtime/Allocator/VuzadDefaultAllocator.h"

template class VuzadDefaultAllocator<LowLevelAllocator>;
