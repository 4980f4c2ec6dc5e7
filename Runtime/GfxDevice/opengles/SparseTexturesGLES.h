#pragma once
// Sparse textures: the tile layout of each sparse texture by engine texture ID, and the commitment
// and upload of single tiles. Used only by the thread that owns the GL context.
#include <cstdint>

struct SparseTileSizeGLES
{
    int32_t width, height;
};

// Makes the texture's storage sparse; the tile size, or 1 by 1 (nothing stored) when the device
// refuses the size.
SparseTileSizeGLES CreateSparseTextureGLES(uint32_t textureID, int32_t width, int32_t height, uint32_t graphicsFormat, int32_t mipCount);
void DestroySparseTextureGLES(uint32_t textureID);
// Commits the tile and uploads the data, or decommits it without data; the upload is clamped to
// the level's size. Unknown IDs do nothing.
void UpdateSparseTextureTileGLES(uint32_t textureID, int32_t tileX, int32_t tileY, int32_t mipLevel, const void* data);
