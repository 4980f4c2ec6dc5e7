/*
 * Decides how many top mip levels an upload leaves out and moves the data offset and dimensions
 * past them. The count comes from the request, the texture's size, the length of its chain and the
 * device's size limit. The upload helper applies that count level by level. A separate function
 * picks the fallback format from the device's sampling support.
 */
#include "Runtime/GfxDevice/TextureMipLimits.h"
#include <algorithm>
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureDataSize.h"

int32_t ComputeMipsToSkip(int32_t requestedSkip, int32_t mipCount, int32_t width, int32_t height, bool reduceByOne)
{
    const int32_t maxSize = GetGraphicsCaps().maxTextureSize;
    int32_t skip = requestedSkip;
    // Takes back skips until both sides have at least 8 texels: 16 x 16 with a request of 2 would
    // give 4 x 4, so 1 remains.
    while (skip > 0 && !((width >> skip) > 7 && (height >> skip) > 7))
        --skip;
    const int32_t level = skip;
    if (skip > 0 && reduceByOne)
        --skip;
    // The last level is always kept, however large the request.
    int32_t result = std::min(skip, mipCount - 1);
    if (skip < mipCount - 1)
    {
        int32_t w = std::max(width >> level, 1);
        int32_t h = std::max(height >> level, 1);
        // With a limit of 4096, a 16384 square and a request of 1 start at 8192, so one more level
        // is skipped and the result is 2.
        while ((w > maxSize || h > maxSize) && result < mipCount - 1)
        {
            ++result;
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }
    }
    return result;
}

// The dimensions must be those of the top level on entry. They and the offset are changed even
// when the result is false.
bool SkipMipsForUpload(int32_t requestedSkip, uint32_t textureFormat, int32_t mipCount, uint64_t& byteOffset, int32_t& width, int32_t& height,
                       int32_t& outSkipped, bool reduceByOne)
{
    outSkipped = ComputeMipsToSkip(requestedSkip, mipCount, width, height, reduceByOne);
    for (int32_t level = 0; level < outSkipped; ++level)
    {
        byteOffset += uint64_t(CalculateImageSize(width, height, textureFormat));
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    const int32_t maxSize = GetGraphicsCaps().maxTextureSize;
    return width <= maxSize && height <= maxSize;
}

uint32_t GetDecompressedTextureFormat(uint32_t textureFormat)
{
    // Texture format 24 keeps half floats (17) and 66 to 71 full floats (22) where the device
    // samples the matching graphics format; everything else becomes 8-bit RGBA (4).
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (textureFormat == 24)
        return caps.HasUsage(48, kFormatUsageBitSample) ? 17 : 4;
    if (textureFormat >= 66 && textureFormat <= 71)
        return caps.HasUsage(73, kFormatUsageBitSample) ? 22 : 4;
    return 4;
}
