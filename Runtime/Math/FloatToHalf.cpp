#include "Runtime/Math/FloatToHalf.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

uint32_t g_FloatToHalfTable[256];

void InitializeFloatToHalfTable()
{
    for (uint32_t e = 0; e < 256; ++e)
    {
        uint32_t base, shift;
        if (e <= 101) // below half the smallest subnormal: zero
        {
            base = 0;
            shift = 24;
        }
        else if (e <= 112) // subnormal halves
        {
            base = 0x400u >> (112 - e);
            shift = 125 - e;
        }
        else if (e <= 142) // normal halves
        {
            base = (e - 112) << 11;
            shift = 12;
        }
        else if (e <= 254) // overflow to infinity
        {
            base = 0xF800;
            shift = 24;
        }
        else // infinity and NaN keep the top mantissa bits
        {
            base = 0xF800;
            shift = 12;
        }
        g_FloatToHalfTable[e] = base | (shift << 16);
    }
}

namespace
{
StaticInitCleanupRegistration s_FloatToHalfTableRegistration([](void*) { InitializeFloatToHalfTable(); }, nullptr, 0);
}
