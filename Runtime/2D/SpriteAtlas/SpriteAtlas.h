#pragma once
// The sprite atlas asset: where each of its sprites was packed. Every entry, stored under the
// sprite's render-data key, holds the atlas page and the sprite's placement on it; a sprite bound
// to the atlas copies its entry into its render data. Sprites find atlases by tag through the
// sprite-atlas manager.
#include <cstdint>
#include <utility>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/dynamic_array.h"

class Sprite;
class Texture2D;

struct SpriteAtlasData
{
    static constexpr const char* kSerializedTypeName = "SpriteAtlasData";
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{0, 0, 0, 0};
    Vector2f textureRectOffset{0, 0};
    Vector2f atlasRectOffset{0, 0};
    Vector4f uvTransform{0, 0, 0, 0};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A sprite's render-data key: its GUID and 64-bit number.
typedef std::pair<GUID, int64_t> SpriteRenderDataKey;

// SpookyHash V2 (128 bits, seeds 0) of the key's 24 bytes, its four words folded by exclusive or.
struct SpriteRenderDataKeyHash
{
    uint32_t operator()(const SpriteRenderDataKey& key) const;
};

typedef hash_map<SpriteRenderDataKey, SpriteAtlasData, SpriteRenderDataKeyHash> SpriteAtlasDataMap;

template<>
struct SerializeAssociative<SpriteAtlasDataMap>
{
    typedef std::pair<SpriteRenderDataKey, SpriteAtlasData> value_type;
};

// Stored as a "map" of pairs. The reference remapping visits every entry's texture references in
// place (keys hold none).
template<>
struct SerializeTraits<SpriteAtlasDataMap> : serialize_detail::ArrayTraitsBase<std::pair<SpriteRenderDataKey, SpriteAtlasData>>
{
    static const char* GetTypeString() { return kCommonString.map; }
    template<typename TransferFunction>
    static void Transfer(SpriteAtlasDataMap& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            for (auto& entry : data)
            {
                transfer.Transfer(entry.second.texture, "texture");
                transfer.Transfer(entry.second.alphaTexture, "alphaTexture");
            }
        }
        else
            transfer.TransferSTLStyleMap(data);
    }
};

class SpriteAtlas : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(SpriteAtlas, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    explicit SpriteAtlas(MemLabelId label);
    ~SpriteAtlas() override;

    // The entry stored under the sprite's render-data key, or null (also for no sprite).
    const SpriteAtlasData* GetAtlasData(const Sprite* sprite) const;
    bool CanBindTo(const Sprite* sprite) const { return GetAtlasData(sprite) != nullptr; }

    const core::string& GetTag() const { return m_Tag; }
    void SetTag(const char* tag) { m_Tag.assign(tag); }
    SpriteAtlasDataMap& GetRenderDataMap() { return m_RenderDataMap; }
    const SpriteAtlasDataMap& GetRenderDataMap() const { return m_RenderDataMap; }
    dynamic_array<PPtr<Sprite>>& GetPackedSprites() { return m_PackedSprites; }
    dynamic_array<core::string>& GetPackedSpriteNames() { return m_PackedSpriteNamesToIndex; }
    bool IsVariant() const { return m_IsVariant; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    SpriteAtlasDataMap m_RenderDataMap;
    dynamic_array<PPtr<Sprite>> m_PackedSprites{kMemDynamicArray};
    dynamic_array<core::string> m_PackedSpriteNamesToIndex{kMemDynamicArray};
    core::string m_Tag;
    bool m_IsVariant = false;
};
