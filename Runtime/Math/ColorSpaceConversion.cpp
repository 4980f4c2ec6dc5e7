/*
 * Converts a single channel by range: a straight line near black, a power curve up to 1, and
 * another above it.
 */
#include "Runtime/Math/ColorSpaceConversion.h"

#include <cmath>

float GammaToLinearSpace(float value)
{
    // Negative values take this line too and stay negative, whereas LinearToGammaSpace returns 0
    // for them.
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}
