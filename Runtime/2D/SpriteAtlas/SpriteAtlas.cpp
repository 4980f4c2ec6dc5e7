/*
 * Finds a sprite's placement in an atlas and serializes the atlas. Lookups hash the sprite's
 * render-data key to reach its entry in m_RenderDataMap. The two Transfer templates define the
 * stored layout, one for the asset and one for the value of each map entry, so the order of their
 * calls is part of the data format.
 */
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"

#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/SpookyV2.h"

VZ_DEFINE_OBJECT_CLASS(SpriteAtlas)
VZ_IMPLEMENT_OBJECT_SERIALIZE(SpriteAtlas)

uint32_t SpriteRenderDataKeyHash::operator()(const SpriteRenderDataKey& key) const
{
    uint8_t bytes[24];
    std::memcpy(bytes, key.first.data, 16);
    std::memcpy(bytes + 16, &key.second, 8);
    // Hash128 reads both words as seeds before overwriting them with the result, so they must be
    // set for equal keys to hash alike.
    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(bytes, sizeof(bytes), &h1, &h2);
    return uint32_t(h1) ^ uint32_t(h1 >> 32) ^ uint32_t(h2) ^ uint32_t(h2 >> 32);
}

template<typename TransferFunction>
void SpriteAtlasData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(atlasRectOffset, "atlasRectOffset");
    transfer.Transfer(uvTransform, "uvTransform");
    transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
    transfer.Transfer(settingsRaw, "settingsRaw");
}

SpriteAtlas::SpriteAtlas(MemLabelId label)
    : NamedObject(label)
    , m_RenderDataMap(label)
{
}

SpriteAtlas::~SpriteAtlas() = default;

void SpriteAtlas::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<SpriteAtlas>(row, false));
}

const SpriteAtlasData* SpriteAtlas::GetAtlasData(const Sprite* sprite) const
{
    if (sprite == nullptr)
        return nullptr;
    // The result points into the map, so it must not be kept across changes to the map.
    const auto found = m_RenderDataMap.find(sprite->GetRenderDataKey());
    return found != m_RenderDataMap.end() ? &found->second : nullptr;
}

template<typename TransferFunction>
void SpriteAtlas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackedSprites, "m_PackedSprites");
    transfer.Align();
    transfer.Transfer(m_PackedSpriteNamesToIndex, "m_PackedSpriteNamesToIndex");
    transfer.Align();
    // Needs no Align after it: an entry is 24 key bytes plus 80 value bytes, 104 in all, which
    // keeps four-byte alignment.
    transfer.Transfer(m_RenderDataMap, "m_RenderDataMap");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Align();
    transfer.Transfer(m_IsVariant, "m_IsVariant");
    // Pads the one-byte flag with three more bytes.
    transfer.Align();
}
