/*
 * Turns legacy render-texture format numbers into graphics formats through a fixed table, and
 * picks depth-stencil formats by probing the device. The two read/write entry points only decide
 * whether sRGB is wanted, then share one lookup. Results for the default formats and for depth
 * depend on the current global capabilities.
 */
#include "Runtime/Graphics/RenderTextureFormat.h"

#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
constexpr uint32_t kLastRenderTextureFormat = 28;
constexpr uint32_t kDefaultLDRColor = 7;
constexpr uint32_t kDefaultHDRColor = 9;

struct FormatPair
{
    uint32_t linear, sRGB; // sRGB 0: no sRGB variant
};

// Indexed by format number. Slots 7 and 9 are placeholders, since the lookup answers those two
// before it reaches the table.
constexpr FormatPair kRenderTextureFormats[kLastRenderTextureFormat + 1] = {
    {8, 4},  {142, 0}, {48, 0}, {143, 0}, {69, 0}, {67, 0},  {71, 0},  {0, 0},  {75, 0}, {0, 0},  {24, 0}, {52, 0},  {50, 0},  {46, 0}, {49, 0},
    {45, 0}, {5, 0},   {44, 0}, {42, 0},  {41, 0}, {59, 57}, {144, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0},  {86, 85}, {84, 83}, {21, 0},
};
}

uint32_t RenderTextureFormatToGraphicsFormat(uint32_t renderTextureFormat, bool sRGB)
{
    if (renderTextureFormat == kDefaultLDRColor)
        return GetGraphicsCaps().GetDefaultFormat(kDefaultFormatLDR);
    if (renderTextureFormat == kDefaultHDRColor)
        return GetGraphicsCaps().GetDefaultFormat(kDefaultFormatHDR);
    if (renderTextureFormat > kLastRenderTextureFormat)
        return 0;
    const FormatPair& pair = kRenderTextureFormats[renderTextureFormat];
    // Format 0 with sRGB gives 4; format 2 has no sRGB variant and gives 48 either way.
    return sRGB && pair.sRGB != 0 ? pair.sRGB : pair.linear;
}

uint32_t GetRenderTextureGraphicsFormat(uint32_t renderTextureFormat, int32_t readWrite, ColorSpace activeColorSpace)
{
    const bool sRGB = readWrite == kRTReadWriteSRGB || (readWrite == kRTReadWriteDefault && activeColorSpace == kLinearColorSpace);
    return RenderTextureFormatToGraphicsFormat(renderTextureFormat, sRGB);
}

uint32_t GetGraphicsFormatFromRenderTextureFormat(uint32_t renderTextureFormat, bool sRGB)
{
    // In gamma space an sRGB request for format 0 gives 8, whereas kRTReadWriteSRGB above gives 4.
    return RenderTextureFormatToGraphicsFormat(renderTextureFormat, sRGB && GetQueriedActiveColorSpace() == kLinearColorSpace);
}

uint32_t GetDepthStencilGraphicsFormat(int32_t depthKind)
{
    if (depthKind == 0)
        return 0;
    static const uint32_t kKind2[] = {92, 94, 0};
    static const uint32_t kOther[] = {90, 92, 94, 0};
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The first renderable candidate wins, and the closing 0 ends the list.
    for (const uint32_t* candidate = depthKind == 2 ? kKind2 : kOther; *candidate != 0; ++candidate)
        if (caps.IsFormatSupported(*candidate, kFormatUsageRender, 0))
            return *candidate;
    return 0;
}
