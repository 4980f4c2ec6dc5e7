/*
 * Maps GI systems onto shared atlas textures and hands out raw pixel addresses inside them. A
 * system's id leads through the scene mapping to an atlas hash, which keys one record per atlas;
 * records and their textures are made on first request. Each acquired output holds a use on its
 * record until it is given back, and records without uses stay cached until a release pass removes
 * them. Pixel changes reach the textures separately: dirty flags collect them and the upload pass
 * consumes them.
 */
#include "Runtime/GI/Enlighten/GIAtlas.h"
#include <cstring>
#include "Platform/GIKit/GIKit.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/GI/GIHelpers.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObjects.h"

namespace
{
struct MappedSystem
{
    const EnlightenSystemInformation* system;
    const EnlightenSystemAtlasInformation* atlas;
};

MappedSystem FindMappedSystem(const Hash128& systemId, const EnlightenSceneMapping& mapping)
{
    const EnlightenSystemInformation* system = mapping.FindSystem(systemId);
    // Both pointers must be non-null before use: a known system can still lack an atlas, and an
    // unknown one skips the atlas lookup.
    return {system, system != nullptr ? mapping.GetSystemAtlas(system) : nullptr};
}

// The texture's pixels and format (the texture's format when it has no image; 5 when unknown).
uint8_t* WritablePixels(Texture2D& texture, uint32_t& format)
{
    texture.UnshareTextureData();
    ImageReference image;
    if (!texture.GetWritableImageReference(image, 0, 0) || image.GetImageData() == nullptr)
    {
        format = uint32_t(texture.GetStoredTextureFormat());
        return nullptr;
    }
    format = image.GetFormat();
    return image.GetImageData();
}
}

Texture2D* GIAtlas::GetTexture(int32_t index) const
{
    if (index < 0 || index >= kTextureCount || textures[index] == 0)
        return nullptr;
    // An id that no longer resolves to a Texture2D gives null, just like an empty slot, so
    // AcquireAtlasOutput builds a replacement.
    return dynamic_cast<Texture2D*>(PPtrBase::Resolve(textures[index]));
}

int32_t GetAtlasTextureFormat(int32_t textureIndex, int32_t irradianceTextureFormat)
{
    return textureIndex == 0 ? irradianceTextureFormat : 4;
}

GIAtlasSet::~GIAtlasSet()
{
    // Frees only the records; destroying the textures is the work of ReleaseAll, which also
    // empties the map.
    for (auto& entry : m_Atlases)
        VZ_DELETE(entry.second, kMemGI);
}

int32_t GIAtlasSet::GetAtlasRowPitch(const Hash128& systemId, int32_t outputIndex, const EnlightenSceneMapping& mapping,
                                     int32_t irradianceTextureFormat)
{
    const MappedSystem mapped = FindMappedSystem(systemId, mapping);
    if (mapped.system == nullptr || mapped.atlas == nullptr)
        return 0;
    // Needs only the mapping, so the pitch can be asked for before the atlas record or its
    // textures exist.
    return int32_t(GetRowBytesFromWidthAndFormat(mapped.atlas->atlasSize, uint32_t(GetAtlasTextureFormat(outputIndex, irradianceTextureFormat))));
}

uint8_t* GIAtlasSet::AcquireAtlasOutput(const Hash128& systemId, int32_t outputIndex, const EnlightenSceneMapping& mapping,
                                        int32_t irradianceTextureFormat, const Geo::GeoRGBXTexture* precomputed, GIAtlas*& systemAtlas)
{
    const MappedSystem mapped = FindMappedSystem(systemId, mapping);
    if (mapped.system == nullptr || mapped.atlas == nullptr)
    {
        systemAtlas = nullptr;
        return nullptr;
    }
    const int32_t resolution = mapped.atlas->atlasSize;
    // A new hash gets a null entry here, filled through the reference. A fresh record starts with
    // useCount 1, which already counts this output, so only the reuse path adds one.
    GIAtlas*& slot = m_Atlases[mapped.atlas->atlasHash];
    if (slot == nullptr)
        slot = VZ_NEW(GIAtlas, kMemGI)();
    else
        slot->useCount.fetch_add(1);
    GIAtlas& atlas = *slot;
    const int32_t k = outputIndex == 1 ? 1 : 0;
    if (atlas.GetTexture(k) == nullptr)
    {
        Texture2D* texture = BuildSystemTexture(resolution, resolution, k == 0 ? kGITextureIrradiance : kGITextureDirectionality);
        atlas.textures[k] = texture != nullptr ? texture->GetInstanceID() : 0;
        // The new texture is due for upload, but is not valid as it holds no output yet.
        atlas.dirty[k] = 1;
        atlas.valid[k] = 0;
    }
    if (outputIndex == 1)
    {
        if (atlas.GetTexture(2) == nullptr)
        {
            Texture2D* texture = BuildSystemTexture(resolution, resolution, kGITextureDirectionality);
            atlas.textures[2] = texture != nullptr ? texture->GetInstanceID() : 0;
        }
        Texture2D* precomputedTarget = atlas.GetTexture(2);
        ImageReference image;
        if (precomputedTarget == nullptr || !precomputedTarget->GetWritableImageReference(image, 0, 0) || image.GetImageData() == nullptr)
            return nullptr;
        if (precomputed != nullptr && precomputed->GetTexels() != nullptr)
        {
            const int32_t width = precomputed->GetWidth();
            const int32_t height = precomputed->GetHeight();
            const uint32_t sourceRowBytes = GetRowBytesFromWidthAndFormat(width, image.GetFormat());
            // The source is described with the atlas image's format because memcpy converts
            // nothing.
            ImageReference source(width, height, int32_t(sourceRowBytes), image.GetFormat(), const_cast<uint32_t*>(precomputed->GetTexels()));
            // Only the part of the system's texture that lies inside the atlas is copied.
            const int32_t x0 = mapped.system->atlasOffsetX;
            const int32_t y0 = mapped.system->atlasOffsetY;
            const uint32_t texelBytes = GetBytesFromTextureFormat(image.GetFormat());
            // With a 512-texel atlas, offsets of 500 and a 32x32 source, rows 0 to 11 pass this
            // test and each copies min(32, 12) = 12 texels.
            for (int32_t y = 0; y < height && y0 + y < image.GetHeight(); ++y)
            {
                // Rows above the atlas are skipped one by one, since later rows may lie inside; a
                // negative x offset skips the whole source instead of clipping it.
                if (y0 + y < 0 || x0 < 0 || x0 >= image.GetWidth())
                    continue;
                const int32_t copied = std::min(width, image.GetWidth() - x0);
                memcpy(image.GetRowPtr(y0 + y) + size_t(x0) * texelBytes, source.GetRowPtr(y), size_t(copied) * texelBytes);
            }
        }
        atlas.dirty[2] = 1;
        atlas.valid[2] = 1;
    }
    Texture2D* texture = atlas.GetTexture(k);
    if (texture == nullptr)
    {
        // The atlas is still reported, so the caller can return the use taken above through
        // ReleaseAtlasOutput.
        systemAtlas = &atlas;
        return nullptr;
    }
    uint32_t format = 0;
    uint8_t* pixels = WritablePixels(*texture, format);
    systemAtlas = &atlas;
    if (pixels == nullptr)
        return nullptr;
    // Uses the format the texture really has. At 4 bytes per texel, a 256-texel atlas with offsets
    // x 8 and y 2 gives 2 * 1024 + 8 * 4 = 2080 bytes.
    return pixels + size_t(mapped.system->atlasOffsetY) * GetRowBytesFromWidthAndFormat(resolution, format) +
           size_t(mapped.system->atlasOffsetX) * GetBytesFromTextureFormat(format);
}

void GIAtlasSet::ReleaseAtlasOutput(GIAtlas* atlas)
{
    // Dropping to zero frees nothing here, so a later acquire can reuse the atlas with its
    // textures.
    if (atlas != nullptr)
        atlas->useCount.fetch_sub(1);
}

void GIAtlasSet::ReleaseGIAtlas(GIAtlas& atlas)
{
    if (atlas.useCount.load() >= 1)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return;
    }
    for (int32_t i = 0; i < GIAtlas::kTextureCount; ++i)
    {
        if (Texture2D* texture = atlas.GetTexture(i))
            DestroySingleObject(texture);
        atlas.textures[i] = 0;
    }
}

void GIAtlasSet::ReleaseUnusedAtlases()
{
    for (auto it = m_Atlases.begin(); it != m_Atlases.end();)
    {
        GIAtlas* atlas = it->second;
        // Both counts must be clear before the record may go.
        if (atlas->useCount.load() < 1 && atlas->secondCount == 0)
        {
            ReleaseGIAtlas(*atlas);
            VZ_DELETE(atlas, kMemGI);
            // erase returns the following entry, which keeps the loop valid after the removal.
            it = m_Atlases.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void GIAtlasSet::ReleaseAll()
{
    for (auto& entry : m_Atlases)
    {
        ReleaseGIAtlas(*entry.second);
        VZ_DELETE(entry.second, kMemGI);
    }
    // Without this the destructor would delete the same records again.
    m_Atlases.clear();
}

bool GIAtlasSet::UploadDirtyTextures()
{
    bool changed = false;
    for (auto& entry : m_Atlases)
    {
        GIAtlas& atlas = *entry.second;
        for (int32_t index = 0; index < GIAtlas::kTextureCount; ++index)
        {
            if (atlas.dirty[index] == 0)
                continue;
            // Cleared before the upload, so a mark set by another thread meanwhile survives for
            // the next call.
            atlas.dirty[index] = 0;
            if (Texture2D* texture = atlas.GetTexture(index))
                texture->UpdateImageDataDontTouchMipmap();
            changed = true;
        }
    }
    return changed;
}

GIAtlas* GIAtlasSet::Find(const Hash128& atlasHash) const
{
    // Neither adds an entry nor takes a use, so the returned pointer lasts only until the record
    // is released.
    auto it = m_Atlases.find(atlasHash);
    return it != m_Atlases.end() ? it->second : nullptr;
}
