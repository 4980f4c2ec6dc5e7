#pragma once
// The blit library's whole-image operations between two image views (source first): copy,
// convert, crop, place at an offset, flip while copying, point and bilinear scaling; and in place,
// clearing chosen channels to a colour and reversing the row order.
#include <cstdint>
#include "Runtime/Graphics/ImageReference.h"

struct ColorRGBA32;

namespace Blitter
{
// Modes 1 and 2 scale to the destination's size; any other mode converts the common region.
void Blit(const ImageReference& source, const ImageReference& destination, int32_t mode);
void BlitFlipped(const ImageReference& source, const ImageReference& destination, int32_t mode);
void BlitAt(const ImageReference& source, const ImageReference& destination, int32_t x, int32_t y);
void BlitAtFlipped(const ImageReference& source, const ImageReference& destination, int32_t x, int32_t y);
// Channel bit 0 selects the colour channels, bit 1 the alpha channel.
void Clear(const ImageReference& image, const ColorRGBA32& color, uint32_t channels);
void FlipVertical(const ImageReference& image);

void Remap(const ImageReference& source, const ImageReference& destination);
void Scale(const ImageReference& source, const ImageReference& destination, int32_t mode);
void ScaleFloat(const ImageReference& source, const ImageReference& destination, int32_t mode);
void ScaleBilinearFloat(const ImageReference& source, const ImageReference& destination);
}
