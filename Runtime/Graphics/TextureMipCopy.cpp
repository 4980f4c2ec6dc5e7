// Mip-level copies between texture stores: raw compressed blocks when both sides keep the block
// layout, otherwise through an extracted, converted and blitted image.
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Formats that are not listed get 16, uncompressed ones included, so the answer means something
// for block-compressed formats only.
int32_t BlockBytes(uint32_t format)
{
    switch (format)
    {
        case 10:
        case 26:
        case 34:
        case 41:
        case 42:
        case 45:
        case 46: return 8;
        default: return 16;
    }
}

// Rounds up for positive values: 10 texels in blocks of 4 give 13 / 4 = 3 blocks.
int32_t DivideUp(int32_t value, int32_t n)
{
    return (value + n - 1) / n;
}

// The smallest power of two that reaches the value: 100 gives 7, since 2^7 is 128, and 1 gives 0.
int32_t CeilLog2(int32_t value)
{
    int32_t log = 0;
    while ((1 << log) < value)
        ++log;
    return log;
}

bool IsPVRTCTextureFormat(uint32_t format)
{
    return format >= 30 && format <= 33;
}

// The source level whose size best matches width x height, never beyond the last level.
int32_t NearestLevel(const SharedTextureData& source, int32_t width, int32_t height)
{
    // The side that needs more halvings decides. A 256 x 64 source asked for 64 x 64 gives max(8 -
    // 6, 6 - 6, 0) = 2, which is the 64 x 16 level. The 0 keeps a request larger than the source
    // at level 0.
    const int32_t level = std::max({CeilLog2(source.GetWidth()) - CeilLog2(width), CeilLog2(source.GetHeight()) - CeilLog2(height), 0});
    return std::min(level, std::max(source.GetMipCount() - 1, 0));
}

// The decoded format of a block-compressed level: half RGBA for BC6H and float RGBA for the HDR
// ASTC formats when the device samples them, else RGBA32.
uint32_t DecompressedFormat(uint32_t format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (format == 24 && caps.IsFormatSupported(48, 0, 0))
        return 17;
    if (format >= 66 && format <= 71 && caps.IsFormatSupported(73, 0, 0))
        return 22;
    return kTexFormatRGBA32;
}
}

// Works in whole blocks and does no clipping, so the destination must be at least as many blocks
// wide and high as the source. Rows are copied one at a time because the two strides differ. One 4
// x 4 block of format 10 into 8 x 8 copies 8 bytes, zeroes the other 8 of that row, then zeroes
// the second row of 16.
void CopyCompressedBlocksPadded(uint32_t format, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                                int32_t destinationWidth, int32_t destinationHeight, bool zeroFill)
{
    const int32_t n = GetTextureFormatBlockSize(format);
    const int32_t blockBytes = BlockBytes(format);
    const int32_t sourceRows = DivideUp(sourceHeight, n);
    const int32_t sourceRowBytes = DivideUp(sourceWidth, n) * blockBytes;
    const int32_t destinationRowBytes = DivideUp(destinationWidth, n) * blockBytes;
    for (int32_t row = 0; row < sourceRows; ++row)
    {
        uint8_t* target = destination + row * destinationRowBytes;
        std::memcpy(target, source + row * sourceRowBytes, static_cast<size_t>(sourceRowBytes));
        if (zeroFill)
            std::memset(target + sourceRowBytes, 0, static_cast<size_t>(destinationRowBytes - sourceRowBytes));
    }
    if (zeroFill)
    {
        const int32_t extraRows = DivideUp(destinationHeight, n) - sourceRows;
        if (extraRows > 0)
            std::memset(destination + sourceRows * destinationRowBytes, 0, static_cast<size_t>(extraRows * destinationRowBytes));
    }
}

void SharedTextureData::CopyCompressedMipBlocks(const SharedTextureData& source, uint8_t* destination, int32_t width, int32_t height, int32_t image)
{
    const int32_t level = NearestLevel(source, width, height);
    // Shifting can reach 0 on the short side, so each side is held at 1: level 3 of 4 x 16 is 1 x
    // 2.
    const int32_t levelWidth = std::max(source.GetWidth() >> level, 1);
    const int32_t levelHeight = std::max(source.GetHeight() >> level, 1);
    const uint8_t* levelData = source.GetImageData(image) + CalculateMipMapOffset(source.GetWidth(), source.GetHeight(), source.GetFormat(), level);
    CopyCompressedBlocksPadded(source.GetFormat(), levelData, levelWidth, levelHeight, destination, width, height, true);
}

// Takes one of three paths: PVRTC bytes as they are, other compressed blocks with zero padding, or
// a decode and blit. The two raw paths do no conversion, so they need source and destination to
// share a format.
void SharedTextureData::CopyMip(const SharedTextureData& source, SharedTextureData& destination, int32_t image, int32_t level, bool rawBlocks,
                                bool bilinear)
{
    // An empty source has no level to read, and the destination keeps the bytes it had.
    if (source.GetWidth() == 0 || source.GetHeight() == 0)
        return;
    const int32_t width = std::max(destination.GetWidth() >> level, 1);
    const int32_t height = std::max(destination.GetHeight() >> level, 1);
    const uint32_t format = destination.GetFormat();
    uint8_t* levelData = destination.GetImageData(image) + CalculateMipMapOffset(destination.GetWidth(), destination.GetHeight(), format, level);
    if (rawBlocks && IsAnyCompressedTextureFormat(static_cast<int32_t>(format)))
    {
        // PVRTC keeps its blocks in Morton order: only a level of the same size copies as bytes.
        if (IsPVRTCTextureFormat(format))
        {
            const int32_t sourceLevel = NearestLevel(source, width, height);
            // Without a level of exactly this size nothing is copied, and the return below still
            // ends the call, so PVRTC does not fall through to the padded block copy.
            if (std::max(source.GetWidth() >> sourceLevel, 1) == width && std::max(source.GetHeight() >> sourceLevel, 1) == height)
                std::memcpy(levelData,
                            source.GetImageData(image) + CalculateMipMapOffset(source.GetWidth(), source.GetHeight(), format, sourceLevel),
                            static_cast<size_t>(CalculateImageSize(width, height, format)));
            return;
        }
        CopyCompressedMipBlocks(source, levelData, width, height, image);
        return;
    }
    ImageReference target;
    // The view refers to the destination's own level, so the blit made through it fills that level
    // in place.
    if (!destination.GetImageReference(target, image, level))
        return;
    ExtractMipImage(source, target, bilinear ? BLIT_BILINEAR_SCALE : BLIT_COPY, true, image);
}

// Goes from Crunch data to a plain store, then to one level, then to a view of pixels, then into
// the target. Each stage leaves an input the next can treat alike. False means that decompression
// failed and the target was not drawn to.
bool ExtractMipImage(const SharedTextureData& source, ImageReference& target, int32_t blitMode, bool pickNearest, int32_t image)
{
    const SharedTextureData* data = &source;
    SharedTextureData* decrunched = nullptr;
    if (IsCrunchTextureFormat(source.GetFormat()))
    {
        uint32_t size = static_cast<uint32_t>(source.GetDataSize());
        uint32_t format = source.GetFormat();
        // Size and format are in-out arguments: after the call they describe the decompressed
        // bytes, and the new store is created from them.
        uint8_t* bytes = DecompressCrunchTexture(
            source.GetData(), size, format, source.GetMipCount(), source.GetWidth(), source.GetHeight(), source.GetImageCount(), kMemTempAlloc, 0);
        if (bytes == nullptr)
        {
            ErrorString("Decrunching failed.");
            return false;
        }
        // Create takes the bytes of one image, so the total is divided by the image count; the max
        // avoids a division by 0.
        decrunched = SharedTextureData::Create(kMemTempAlloc,
                                               source.GetWidth(),
                                               source.GetHeight(),
                                               format,
                                               size / std::max(source.GetImageCount(), 1),
                                               source.GetImageCount(),
                                               source.GetMipCount(),
                                               true,
                                               false);
        std::memcpy(decrunched->GetData(), bytes, size);
        VZ_FREE(kMemTempAlloc, bytes);
        data = decrunched;
    }
    // Without pickNearest, level 0 is read whatever the target's size.
    const int32_t level = pickNearest ? NearestLevel(*data, target.GetWidth(), target.GetHeight()) : 0;
    const int32_t width = std::max(data->GetWidth() >> level, 1);
    const int32_t height = std::max(data->GetHeight() >> level, 1);
    const uint32_t format = data->GetFormat();
    const uint8_t* levelData = data->GetImageData(image) + CalculateMipMapOffset(data->GetWidth(), data->GetHeight(), format, level);

    bool ok = true;
    Image decoded(kMemTempAlloc);
    ImageReference view;
    if (!IsAnyCompressedTextureFormat(static_cast<int32_t>(format)))
    {
        // The view borrows the level without copying it. The cast is needed for the constructor,
        // and the pixels serve only as the blit's source.
        view = ImageReference(
            width, height, static_cast<int32_t>(GetRowBytesFromWidthAndFormat(width, format)), format, const_cast<uint8_t*>(levelData));
    }
    else
    {
        // Decoding writes whole blocks, so the sides are rounded up to multiples of 4: a 10 x 6
        // level decodes into 12 x 8.
        const int32_t roundedWidth = DivideUp(width, 4) * 4;
        const int32_t roundedHeight = DivideUp(height, 4) * 4;
        decoded.SetImage(roundedWidth, roundedHeight, DecompressedFormat(format), true);
        ok =
            DecompressNativeTextureFormat(format, decoded.GetFormat(), width, height, levelData, roundedWidth, roundedHeight, decoded.GetImageData());
        // Shows only the real level size but keeps the stride of the rounded image. At 4 bytes a
        // texel, a 10 wide level decoded 12 wide has rows 48 bytes apart, not 40.
        view = ImageReference(width, height, decoded.GetRowBytes(), decoded.GetFormat(), decoded.GetImageData());
    }
    if (ok)
    {
        target.BlitImage(view, static_cast<BlitMode>(blitMode));
        // A plain copy does not scale, so a target larger than the level has texels the copy did
        // not reach; the smaller of the two sizes marks where the padding starts.
        if (blitMode == BLIT_COPY)
            target.PadImageEdges(std::min(width, target.GetWidth()), std::min(height, target.GetHeight()));
    }
    // Released only after the blit, because the view may point straight into this store.
    if (decrunched != nullptr)
        decrunched->Release();
    return ok;
}
