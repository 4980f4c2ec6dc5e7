#pragma once
// Records the device receives for textures: the sampler parameters of one texture, and the
// parameter record of a native plug-in's texture update.
#include <cstdint>

// The sampling settings of one texture: dimension, filter (0 point, 1 bilinear, 2 trilinear),
// wrap modes (0 repeat, 1 clamp, 2 mirror, 3 mirror once), anisotropy, mip bias, whether it has
// mips, colour space (1 sampled as sRGB) and sampling mode.
struct GfxTextureParams
{
    int32_t dimension = 2;
    int32_t filter = 1;
    int32_t wrapU = 0, wrapV = 0, wrapW = 0;
    int32_t anisotropy = 1;
    float mipBias = 0.0f;
    bool hasMipmaps = false;
    int32_t colorSpace = 0;
    int32_t samplingMode = 0;
};
static_assert(sizeof(GfxTextureParams) == 40, "the command stream carries texture parameters in 40 bytes");

// A native plug-in's texture update: a layout byte (0 the first layout, else the second), then the
// block the plug-in receives. The device fills the block's format, size and bytes per pixel and
// reads the data pointer the plug-in sets. Offsets per layout are the device's.
struct GfxTextureUpdateParams
{
    uint8_t layout = 0;
    uint8_t reserved[7] = {};
    uint8_t block[40] = {};
};
static_assert(sizeof(GfxTextureUpdateParams) == 48, "the command stream carries the update record in 48 bytes");
