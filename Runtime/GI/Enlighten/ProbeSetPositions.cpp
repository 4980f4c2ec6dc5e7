/*
 * Creates, frees and reads the probe positions, pairing placement new with an explicit destructor
 * call because the memory comes from the kit's hook.
 */
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include <new>
#include "Platform/GIKit/GIKit.h"

ProbeSetPositions* ProbeSetPositions::Create()
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(ProbeSetPositions), alignof(ProbeSetPositions), "ProbeSetPositions");
    return memory != nullptr ? new (memory) ProbeSetPositions() : nullptr;
}

void ProbeSetPositions::Destroy(ProbeSetPositions* positions)
{
    if (positions == nullptr)
        return;
    positions->~ProbeSetPositions();
    Geo::GeoAlignedFree(positions, "ProbeSetPositions ptr");
}

bool ProbeSetPositions::Read(ProbeSetPositions& positions, Geo::IGeoStream& stream)
{
    uint32_t count = 0;
    if (stream.Read(&count, sizeof(count), 1) != 1)
        return false;
    // Multiplying in 64 bits matters: 0x10000000 records of 16 bytes are 2^32 bytes, which would
    // wrap to 0 in 32 bits and pass.
    if (uint64_t(count) * sizeof(ProbePosition) > Geo::RemainingBytes(stream))
        return false;
    positions.positions.resize_uninitialized(count);
    return count == 0 || stream.Read(positions.positions.data(), sizeof(ProbePosition), count) == count;
}
