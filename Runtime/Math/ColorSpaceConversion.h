#pragma once
// Per-channel conversions between the sRGB (gamma) and linear colour spaces; values above 1 use a
// plain 2.2 power.

float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
