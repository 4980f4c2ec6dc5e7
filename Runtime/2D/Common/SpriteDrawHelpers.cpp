/*
 * Turns renderer settings into values the device can use: stencil states for mask interaction,
 * packed vertex colours and whole-pixel texture bounds. A mask state works only together with the
 * reference value 1 that is set when it is made current, because its comparison is chosen for that
 * number.
 */
#include "Runtime/2D/Common/SpriteDrawHelpers.h"
#include <algorithm>
#include <cmath>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/ColorSpaceConversion.h"

namespace
{
constexpr uint8_t kCompareLessEqual = 4;
constexpr uint8_t kCompareGreater = 5;
constexpr uint8_t kCompareAlways = 8;
constexpr uint8_t kOperationKeep = 0;
}

bool GetMaskInteractionStencilDesc(int32_t maskInteraction, StencilStateDesc& desc)
{
    // A rejected value leaves desc untouched.
    if (maskInteraction < 0 || maskInteraction > 2)
        return false;
    // The device caches state objects by content: every byte is set, the padding too.
    desc = StencilStateDesc();
    desc.pad = 0;
    desc.enabled = maskInteraction != 0 ? 1 : 0;
    desc.readMask = 255;
    desc.writeMask = maskInteraction != 0 ? 0 : 255;
    // The reference 1 is compared with the stored stencil value: less-or-equal passes where the
    // stencil is 1 or more, greater passes where it is 0.
    const uint8_t compare = maskInteraction == 0 ? kCompareAlways : (maskInteraction == 1 ? kCompareLessEqual : kCompareGreater);
    for (StencilStateDesc::Face* face : {&desc.front, &desc.back})
    {
        face->func = compare;
        face->pass = face->fail = face->depthFail = kOperationKeep;
    }
    return true;
}

const DeviceStencilState* CreateMaskInteractionStencilState(int32_t maskInteraction)
{
    StencilStateDesc desc;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !GetMaskInteractionStencilDesc(maskInteraction, desc))
        return nullptr;
    return device->CreateStencilState(desc);
}

void SetMaskInteractionStencilState(GfxDevice& device, const DeviceStencilState* state)
{
    device.SetStencilState(state, 1);
}

ColorRGBA32 ConvertToActiveColorSpaceRGBA32(const ColorRGBAf& color)
{
    // An uninitialized colour space also packs the colour unconverted.
    if (GetQueriedActiveColorSpace() != kLinearColorSpace)
        return ColorRGBA32(color);
    return ColorRGBA32(ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a));
}

bool GetTextureRectPixelBounds(int32_t textureWidth, int32_t textureHeight, float x, float y, float width, float height, int32_t& xMin, int32_t& yMin,
                               int32_t& xMax, int32_t& yMax)
{
    // Floor, unlike a plain cast, takes -0.5 to -1, so a slightly negative edge counts as outside.
    xMin = int32_t(std::floor(x));
    yMin = int32_t(std::floor(y));
    xMax = int32_t(std::ceil(x + width));
    yMax = int32_t(std::ceil(y + height));
    // Decided before the far edges are limited, since afterwards they could never exceed the
    // texture. On a 16-pixel texture a far edge of 16.5 rounds up to 17 and is accepted, while
    // 17.5 gives 18 and is outside.
    const bool outside = xMin < 0 || yMin < 0 || yMax > textureHeight + 1 || xMax > textureWidth + 1;
    xMax = std::min(xMax, textureWidth);
    yMax = std::min(yMax, textureHeight);
    return outside;
}
