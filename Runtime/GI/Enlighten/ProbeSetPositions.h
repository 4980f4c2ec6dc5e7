#pragma once
// The probe positions of a GI probe set: 16-byte records read from the probe set's "pos" file.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

namespace Geo
{
class IGeoStream;
}

struct ProbePosition
{
    float x;
    float y;
    float z;
    float w;
};
static_assert(sizeof(ProbePosition) == 16, "a probe position record is 16 bytes");

struct ProbeSetPositions
{
    dynamic_array<ProbePosition> positions{kMemDynamicArray};

    // Made and freed through the kit's allocation hook ("ProbeSetPositions", "ProbeSetPositions ptr").
    static ProbeSetPositions* Create();
    static void Destroy(ProbeSetPositions* positions);
    // Reads a uint32 count and that many records. A count whose records would not fit in the
    // stream fails before anything is allocated.
    static bool Read(ProbeSetPositions& positions, Geo::IGeoStream& stream);
};
