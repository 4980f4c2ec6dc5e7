// Clearing chosen channels of every pixel to a colour, and reversing the order of the rows.
#include <algorithm>
#include "External/BlitSDK/BlitOperations/Blitter.h"
#include "External/BlitSDK/BlitOperations/BlitterConversion.h"
#include "External/BlitSDK/BlitOperations/PixelFormatDesc.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"

namespace
{
// The 8-bit value with its top bit on the mask's top bit, cut to the mask.
uint32_t Place(uint8_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = (31 - __builtin_clz(mask)) - 7;
    const uint32_t placed = shift >= 0 ? uint32_t(value) << shift : uint32_t(value) >> -shift;
    return placed & mask;
}

template<int Bytes>
void ClearRow(uint8_t* p, int32_t width, uint32_t value, uint32_t keep)
{
    for (int32_t i = 0; i < width; ++i, p += Bytes)
    {
        uint32_t pixel = 0;
        for (int b = 0; b < Bytes; ++b)
            pixel |= uint32_t(p[b]) << (8 * b);
        pixel = value | (pixel & keep);
        for (int b = 0; b < Bytes; ++b)
            p[b] = uint8_t(pixel >> (8 * b));
    }
}
}

void Blitter::Clear(const ImageReference& image, const ColorRGBA32& color, uint32_t channels)
{
    if (IsFloatLikeBlitFormat(image.GetFormat()))
    {
        DebugStringToFile("Clearing float images not supported in player", "External/BlitSDK/BlitOperations/BlitterClear", 202, kModeError);
        return;
    }
    if (image.GetImageData() == nullptr)
        return;
    const PixelFormatDesc& desc = GetPixelFormatDesc(image.GetFormat());
    const uint32_t mask = ((channels & 1) ? (desc.redMask | desc.greenMask | desc.blueMask) : 0) | ((channels & 2) ? desc.alphaMask : 0);
    const uint32_t value =
        (Place(color.r, desc.redMask) | Place(color.g, desc.greenMask) | Place(color.b, desc.blueMask) | Place(color.a, desc.alphaMask)) & mask;
    const uint32_t keep = ~mask;
    void (*row)(uint8_t*, int32_t, uint32_t, uint32_t) = nullptr;
    switch (desc.BytesPerPixel())
    {
        case 1: row = &ClearRow<1>; break;
        case 2: row = &ClearRow<2>; break;
        case 3: row = &ClearRow<3>; break;
        case 4: row = &ClearRow<4>; break;
        default: return;
    }
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        row(image.GetRowPtr(y), image.GetWidth(), value, keep);
}

void Blitter::FlipVertical(const ImageReference& image)
{
    if (image.GetWidth() == 0 || image.GetHeight() < 2 || image.GetImageData() == nullptr)
        return;
    const PixelFormatDesc& desc = GetPixelFormatDesc(image.GetFormat());
    const uint32_t bytes = desc.BytesPerPixel();
    // Half formats swap 16-bit units, float formats 32-bit units, others whole 1- to 4-byte pixels:
    // in every case the row's pixel bytes, and nothing beyond them.
    if (!desc.IsHalf() && !desc.IsFloat() && (bytes < 1 || bytes > 4))
        return;
    const size_t rowBytes = size_t(image.GetWidth()) * bytes;
    uint8_t* top = image.GetRowPtr(0);
    uint8_t* bottom = image.GetRowPtr(image.GetHeight() - 1);
    while (top < bottom)
    {
        std::swap_ranges(top, top + rowBytes, bottom);
        top += image.GetRowBytes();
        bottom -= image.GetRowBytes();
    }
}
