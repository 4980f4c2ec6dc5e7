#pragma once
// Colour helpers: a colour temperature as a colour, and HTML colour strings ("#RGB", "#RGBA",
// "#RRGGBB", "#RRGGBBAA" or one of the named colours).
#include "Runtime/Core/Containers/StringRef.h"
#include "Runtime/Math/Color.h"

// Colour of a black body at the temperature in kelvin (1000 to 40000 after clamping), alpha 1.
ColorRGBAf ColorTemperatureToRGB(float kelvin);

// Writes the parsed colour and returns true; malformed text returns false and leaves opaque white.
bool ParseHtmlColor(core::string_ref text, ColorRGBA32& color);
