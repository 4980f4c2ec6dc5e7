/*
 * Turns a temperature into a colour with ratios of polynomials, and text into a colour by name
 * lookup or hex digits. ParseHtmlColor decides by the first character: without a '#' the text must
 * match a whole entry of kNamedColors, with one it must have 3, 4, 6 or 8 hex digits. The output
 * is set to opaque white first, so each failing return leaves that value.
 */
#include "Runtime/Math/ColorUtility.h"
#include <algorithm>
#include <cstddef>
#include "Runtime/Utilities/AsciiCase.h"

namespace
{
float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Tried in this order; the first match wins.
const NamedColor kNamedColors[] = {
    {"red", ColorRGBA32(255, 0, 0, 255)},       {"cyan", ColorRGBA32(0, 255, 255, 255)},        {"blue", ColorRGBA32(0, 0, 255, 255)},
    {"darkblue", ColorRGBA32(0, 0, 160, 255)},  {"lightblue", ColorRGBA32(173, 216, 230, 255)}, {"purple", ColorRGBA32(128, 0, 128, 255)},
    {"yellow", ColorRGBA32(255, 255, 0, 255)},  {"lime", ColorRGBA32(0, 255, 0, 255)},          {"fuchsia", ColorRGBA32(255, 0, 255, 255)},
    {"white", ColorRGBA32(255, 255, 255, 255)}, {"silver", ColorRGBA32(192, 192, 192, 255)},    {"grey", ColorRGBA32(128, 128, 128, 255)},
    {"black", ColorRGBA32(0, 0, 0, 255)},       {"orange", ColorRGBA32(255, 165, 0, 255)},      {"brown", ColorRGBA32(165, 42, 42, 255)},
    {"maroon", ColorRGBA32(128, 0, 0, 255)},    {"green", ColorRGBA32(0, 128, 0, 255)},         {"olive", ColorRGBA32(128, 128, 0, 255)},
    {"navy", ColorRGBA32(0, 0, 128, 255)},      {"teal", ColorRGBA32(0, 128, 128, 255)},        {"aqua", ColorRGBA32(0, 255, 255, 255)},
    {"magenta", ColorRGBA32(255, 0, 255, 255)}, {"transparent", ColorRGBA32(0, 0, 0, 0)},
};

// lowerName must be lower case, as only text is folded. The '\0' test stops "reds" against "red"
// before the index passes the name's end, and the final test rejects "re", which runs out first.
bool EqualsIgnoreCaseAscii(core::string_ref text, const char* lowerName)
{
    size_t i = 0;
    for (; i < text.size(); ++i)
        if (lowerName[i] == '\0' || ToLowerAscii(text[i]) != lowerName[i])
            return false;
    return lowerName[i] == '\0';
}

// Value of a hex digit, or -1.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}

ColorRGBAf ColorTemperatureToRGB(float kelvin)
{
    // t is in thousands of kelvin and lies between 1 and 40 for the formulas below.
    const float t = kelvin < 1000.0f ? 1.0f : std::min(kelvin, 40000.0f) / 1000.0f;
    const float t2 = t * t;
    float red, green;
    // Below 6.57 red is full and blue is computed; above it the roles swap. At exactly 6.57 both
    // are computed, since neither shortcut includes it.
    if (t < 6.57f)
    {
        red = 1.0f;
        green = Clamp01((414.270996f * t - 399.80899f + 111.542999f * t2) / (164.143005f * t + 2779.23999f + 84.7356033f * t2));
    }
    else
    {
        red = Clamp01((0.216422006f * t + 1.35651004f + 0.000633715012f * t2) / (0.918711007f * t - 3.24222994f));
        green = Clamp01((734.616028f * t + 1370.38f + 0.689954996f * t2) / (1699.87f * t - 4625.68994f));
    }
    const float blue =
        t > 6.57f ? 1.0f : Clamp01((-523.530029f * t + 348.963013f + 183.619995f * t2) / (-214.520004f * t + 2848.82007f + 78.8613968f * t2));
    return ColorRGBAf(red, green, blue, 1.0f);
}

bool ParseHtmlColor(core::string_ref text, ColorRGBA32& color)
{
    color = ColorRGBA32(255, 255, 255, 255);
    if (text.empty() || text[0] != '#')
    {
        for (const NamedColor& named : kNamedColors)
            if (EqualsIgnoreCaseAscii(text, named.name))
            {
                color = named.color;
                return true;
            }
        return false;
    }

    const size_t length = text.size();
    // Must come before the digit loop: with at most 8 digits after the '#', the writes stay inside
    // digits.
    if (length > 9)
        return false;
    const size_t digitCount = length - 1;
    int digits[8];
    for (size_t i = 0; i < digitCount; ++i)
        if ((digits[i] = HexDigitValue(text[i + 1])) < 0)
            return false;

    // Short forms ("#rgb", "#rgba") double every digit; long forms ("#rrggbb", "#rrggbbaa") pair them.
    const bool shortForm = digitCount == 3 || digitCount == 4;
    // Catches the counts 0, 1, 2, 5 and 7; a lone "#" gets this far because the loop above does
    // not run.
    if (!shortForm && digitCount != 6 && digitCount != 8)
        return false;
    const size_t channelCount = shortForm ? digitCount : digitCount / 2;
    uint8_t channels[4] = {255, 255, 255, 255};
    for (size_t i = 0; i < channelCount; ++i)
    {
        // In the short form one digit fills both nibbles: the last digit of "#F008" gives 8 * 16 +
        // 8 = 136. "#FF000080" pairs 8 and 0 into 128.
        const int high = shortForm ? digits[i] : digits[2 * i];
        const int low = shortForm ? digits[i] : digits[2 * i + 1];
        channels[i] = static_cast<uint8_t>(high * 16 + low);
    }
    color = ColorRGBA32(channels[0], channels[1], channels[2], channels[3]);
    return true;
}
