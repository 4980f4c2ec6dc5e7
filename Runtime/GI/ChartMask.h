#pragma once
// The chart mask of a GI system: for every texel of the system's texture the identifier of the
// chart it belongs to, row by row. Loaded from the system's "ecm" file.
#include <cstdint>

namespace Geo
{
class IGeoStream;
}

struct alignas(16) ChartMask
{
    int32_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    // A mask with width x height values when that is positive, else without data; null when the
    // record cannot be allocated.
    static ChartMask* Create(int32_t width, int32_t height);
    // Frees the values, then the record (null is ignored).
    static void Destroy(ChartMask* mask);
    // Reads width, height and the values. Width x height below 1 succeeds without data; two
    // negative dimensions, or more values than the stream holds, fail before anything is
    // allocated.
    static bool Read(ChartMask& mask, Geo::IGeoStream& stream);
};
