/*
 * Creates sparse 2D textures, remembers the tile layout of each and commits, fills or frees single
 * tiles. Creation stores a layout under the engine texture ID only once the API has accepted the
 * size, and tile updates look it up there. Everything but the erase works through
 * gActiveDeviceStateGLES, which must be set beforehand.
 */
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include <algorithm>
#include <map>
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"

namespace
{
struct SparseTexture
{
    // Width and height are those of level 0, in texels like the tile size. Levels from
    // sparseLevels on are not committed tile by tile.
    int32_t width, height, tileWidth, tileHeight, sparseLevels;
    uint32_t graphicsFormat;
};

std::map<uint32_t, SparseTexture>& SparseTextures()
{
    static std::map<uint32_t, SparseTexture> textures;
    return textures;
}

// Binds the texture on unit 0 through the device state, keeping the unit's sampler.
GLESTexture* BindSparseTexture(uint32_t textureID)
{
    DeviceStateGLES& state = *gActiveDeviceStateGLES;
    GLESTexture* texture = TextureIdMapGLES::GetOrCreate(*state.api, GL_TEXTURE_2D, textureID);
    if (texture != nullptr)
        state.SetTexture(texture->name, GL_TEXTURE_2D, 0, state.textureUnits[0].samplerKey);
    return texture;
}
}

SparseTileSizeGLES CreateSparseTextureGLES(uint32_t textureID, int32_t width, int32_t height, uint32_t graphicsFormat, int32_t mipCount)
{
    // An earlier layout under this ID goes first, so a refused creation leaves no stale entry for
    // tile updates to find.
    DestroySparseTextureGLES(textureID);
    GLESTexture* texture = BindSparseTexture(textureID);
    if (texture == nullptr)
        return SparseTileSizeGLES{1, 1};
    texture->graphicsFormat = static_cast<int32_t>(graphicsFormat);
    texture->width = width;
    texture->height = height;
    texture->depth = 1;
    texture->mipCount = mipCount;
    GLint tileWidth = 0, tileHeight = 0, sparseLevels = 0;
    if (!gActiveDeviceStateGLES->api->CreateSparseTexture(
            texture->name, GL_TEXTURE_2D, graphicsFormat, mipCount, width, height, tileWidth, tileHeight, sparseLevels))
        return SparseTileSizeGLES{1, 1};
    SparseTextures()[textureID] = SparseTexture{width, height, tileWidth, tileHeight, sparseLevels, graphicsFormat};
    return SparseTileSizeGLES{tileWidth, tileHeight};
}

void DestroySparseTextureGLES(uint32_t textureID)
{
    SparseTextures().erase(textureID);
}

void UpdateSparseTextureTileGLES(uint32_t textureID, int32_t tileX, int32_t tileY, int32_t mipLevel, const void* data)
{
    const auto found = SparseTextures().find(textureID);
    if (found == SparseTextures().end())
        return;
    const SparseTexture& sparse = found->second;
    GLESTexture* texture = BindSparseTexture(textureID);
    if (texture == nullptr)
        return;
    ApiGLES& api = *gActiveDeviceStateGLES->api;
    // Tile indices become texel offsets: with tiles of 128 by 128, tile (2, 1) starts at (256,
    // 128).
    const GLint x = tileX * sparse.tileWidth;
    const GLint y = tileY * sparse.tileHeight;
    // Commitment comes before the upload because texels written to an uncommitted region are not
    // kept. Null data passes false, which frees the tile.
    if (mipLevel < sparse.sparseLevels)
        api.TexPageCommitment(GL_TEXTURE_2D, mipLevel, x, y, 0, sparse.tileWidth, sparse.tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    // Each level halves the size, down to 1. A texture 1024 wide is 64 wide at level 4, so a
    // 128-wide tile uploads 64 columns there.
    const GLsizei levelWidth = std::max(sparse.width >> mipLevel, 1);
    const GLsizei levelHeight = std::max(sparse.height >> mipLevel, 1);
    const GLRegion region{x, y, 0, std::min<GLsizei>(sparse.tileWidth, levelWidth), std::min<GLsizei>(sparse.tileHeight, levelHeight), 1};
    api.UploadTextureSubImage(texture->name, GL_TEXTURE_2D, sparse.graphicsFormat, mipLevel, region, data);
}
