#pragma once
// The lightmap atlases the GI systems write their output into: per atlas up to three textures
// (irradiance, directionality, and the systems' precomputed RGBX textures) shared by every system
// whose rectangle lies in it, with per-texture dirty and valid flags and a use count, one per
// system output that points into it.
#include <atomic>
#include <cstdint>
#include <map>
#include "Runtime/Utilities/Hash128.h"

class EnlightenSceneMapping;
class Texture2D;
namespace Geo
{
class GeoRGBXTexture;
}

struct GIAtlas
{
    static constexpr int32_t kTextureCount = 3;
    int32_t textures[kTextureCount] = {0, 0, 0};
    // Set by the kit's update thread when it writes output, cleared by the main thread's upload.
    std::atomic<uint8_t> dirty[kTextureCount] = {0, 0, 0};
    std::atomic<uint8_t> valid[kTextureCount] = {0, 0, 0};
    std::atomic<int32_t> useCount{1};
    int32_t secondCount = 0;

    Texture2D* GetTexture(int32_t index) const;
};

// The texture format of an atlas texture: the irradiance format for texture 0, 4 for the others.
int32_t GetAtlasTextureFormat(int32_t textureIndex, int32_t irradianceTextureFormat);

// The atlases of the lightmap settings' scene mapping, by atlas hash (label "GI").
class GIAtlasSet
{
public:
    GIAtlasSet() = default;
    GIAtlasSet(const GIAtlasSet&) = delete;
    GIAtlasSet& operator=(const GIAtlasSet&) = delete;
    ~GIAtlasSet();

    // Bytes per atlas row of output k for the system's atlas; 0 when the system is not mapped.
    static int32_t GetAtlasRowPitch(const Hash128& systemId, int32_t outputIndex, const EnlightenSceneMapping& mapping,
                                    int32_t irradianceTextureFormat);
    // Finds or makes the system's atlas (one more use when it exists) and the output's texture
    // (for directionality also the precomputed texture, with the system's texture copied in at its
    // atlas position), and returns the address of the system's first texel in the output texture's
    // pixels; the atlas goes into systemAtlas. Null (and a null atlas) when the system or its atlas
    // is not mapped.
    uint8_t* AcquireAtlasOutput(const Hash128& systemId, int32_t outputIndex, const EnlightenSceneMapping& mapping, int32_t irradianceTextureFormat,
                                const Geo::GeoRGBXTexture* precomputed, GIAtlas*& systemAtlas);
    // One output fewer points into the atlas.
    static void ReleaseAtlasOutput(GIAtlas* atlas);
    // Destroys the atlas's textures when nothing uses it; otherwise logs an error and keeps them.
    // The caller frees the record in both cases.
    static void ReleaseGIAtlas(GIAtlas& atlas);
    // Releases and frees the atlases that no output uses any more.
    void ReleaseUnusedAtlases();
    // Releases and frees every atlas.
    void ReleaseAll();
    // Uploads every dirty atlas texture (clearing its mark); true when any was dirty.
    bool UploadDirtyTextures();

    GIAtlas* Find(const Hash128& atlasHash) const;
    size_t GetCount() const { return m_Atlases.size(); }

private:
    struct HashLess
    {
        bool operator()(const Hash128& a, const Hash128& b) const { return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1]; }
    };
    std::map<Hash128, GIAtlas*, HashLess> m_Atlases;
};
