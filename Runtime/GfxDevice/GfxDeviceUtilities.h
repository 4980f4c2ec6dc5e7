#pragma once
// Small device-layer helpers: the shader level reported to scripts and statistics, the centred
// aspect-keeping rectangle used when the final image is blitted to the screen, and the bytes of a
// texture level as the texture's store lays it out, which the devices' uploads step by and read
// only inside the store.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Index 0 to 7 into the shader levels 20, 25, 30, 35, 40, 45, 46, 50, from the capabilities'
// shader feature bits.
int32_t ShaderLevelIndexFromCaps(uint32_t featureBits);
int32_t GetShaderLevelFromCaps(uint32_t featureBits);

// The largest rectangle of the source's aspect inside the destination, centred (truncating
// divisions); empty for a source of zero width or height.
RectInt FitRectKeepAspect(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth, int32_t destinationHeight);

// How an upload's stored levels follow each other: 2D textures and cubemaps lay each level out by
// its texture format's size, arrays and volumes in whole blocks of the graphics format.
enum class TextureLevelLayout
{
    kTextureFormat,
    kBlocks,
};
// The bytes of one level of the graphics format as the texture's store lays it out: by its texture
// format (PVRTC levels at least two blocks each way) or, for arrays, volumes and formats without a
// texture format, in whole blocks.
uint64_t StoredLevelBytes(TextureLevelLayout layout, uint32_t format, int32_t width, int32_t height, int32_t depth);
// The level of levelBytes bytes at offset in a store of storeBytes bytes at data, or null when the
// store does not hold the whole level (or there is no store). The store's own byte count bounds
// every level an upload reads, whatever sizes the upload is told: a level it does not hold is
// uploaded without pixels, as an upload without data is.
const uint8_t* StoredLevelData(const uint8_t* data, uint64_t storeBytes, uint64_t offset, uint64_t levelBytes);
