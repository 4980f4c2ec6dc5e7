#pragma once
// Colour spaces as the player settings store them; uninitialised while no settings exist yet.
#include <cstdint>

enum ColorSpace : int32_t
{
    kUninitializedColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};
