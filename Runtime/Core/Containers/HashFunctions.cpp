#include "Runtime/Core/Containers/HashFunctions.h"

// The xxHash library in its header-only form: no link dependency, and XXH32 inlines here.
#define XXH_INLINE_ALL
#include <xxhash.h>

uint32_t HashBytes(const void* data, size_t size)
{
    return XXH32(data, size, kHashBytesSeed);
}
