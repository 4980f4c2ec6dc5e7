#pragma once
// A scene's run of list entries and the renumbering of lightmap indices when runs are cut out.
#include <cstdint>

// One per loaded scene that contributed data: its scene handle and two runs (A and B).
struct SceneDataRange
{
    int32_t scene = 0;
    int32_t firstA = 0;
    int32_t countA = 0;
    int32_t firstB = 0;
    int32_t countB = 0;
    bool operator==(const SceneDataRange&) const = default;
};

// Indices at or above the first affected index and below 65534 move by the delta; the marker
// values 65534 and 65535 never move. A delta of 0 is no shift.
struct LightmapIndexShift
{
    uint32_t firstAffected = 0xFFFFFFFFu;
    int32_t delta = 0;

    static LightmapIndexShift None() { return LightmapIndexShift(); }
    uint16_t Apply(uint16_t index) const
    {
        if (index >= firstAffected && index < 65534)
            return uint16_t(index + delta);
        return index;
    }
    bool operator==(const LightmapIndexShift&) const = default;
};
