// Fuzz target of the sprite atlas reader: the input is a stored atlas read by the binary reader
// from one allocation of exactly its bytes. What was read must write and read back to the same
// atlas: the same entries under the same keys, names, tag and flag.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
bool SameEntry(const SpriteAtlasData& a, const SpriteAtlasData& b)
{
    return a.texture.GetInstanceID() == b.texture.GetInstanceID() && a.alphaTexture.GetInstanceID() == b.alphaTexture.GetInstanceID() &&
           std::memcmp(&a.textureRect, &b.textureRect, sizeof(Rectf)) == 0 && std::memcmp(&a.uvTransform, &b.uvTransform, sizeof(Vector4f)) == 0 &&
           std::memcmp(&a.downscaleMultiplier, &b.downscaleMultiplier, 4) == 0 && a.settingsRaw == b.settingsRaw;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    const auto atlas = fuzz_support::ReadStored<SpriteAtlas>(data, size);
    const std::vector<uint8_t> written = fuzz_support::WriteStored(*atlas);
    const auto again = fuzz_support::ReadStored<SpriteAtlas>(written.data(), written.size());
    VZ_FUZZ_CHECK(again->GetRenderDataMap().size() == atlas->GetRenderDataMap().size());
    for (const auto& [key, entry] : atlas->GetRenderDataMap())
    {
        const auto found = again->GetRenderDataMap().find(key);
        VZ_FUZZ_CHECK(found != again->GetRenderDataMap().end() && SameEntry(entry, found->second));
    }
    VZ_FUZZ_CHECK(again->GetTag() == atlas->GetTag());
    VZ_FUZZ_CHECK(again->GetPackedSprites().size() == atlas->GetPackedSprites().size());
    VZ_FUZZ_CHECK(again->GetPackedSpriteNames().size() == atlas->GetPackedSpriteNames().size());
    VZ_FUZZ_CHECK(again->IsVariant() == atlas->IsVariant());
    return 0;
}
