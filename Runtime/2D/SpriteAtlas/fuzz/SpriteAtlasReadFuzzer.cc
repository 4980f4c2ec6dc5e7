// Fuzz target of the sprite atlas reader: the input is a stored atlas read by the binary reader
// from one allocation of exactly its bytes. What was read must write and read back to the same
// atlas: the same entries under the same keys, names, tag and flag.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
struct AtlasDeleter
{
    void operator()(SpriteAtlas* atlas) const { VZ_DELETE(atlas, kMemTempAlloc); }
};
typedef std::unique_ptr<SpriteAtlas, AtlasDeleter> AtlasPointer;

AtlasPointer Read(const uint8_t* data, size_t size)
{
    AtlasPointer atlas(VZ_NEW(SpriteAtlas, kMemTempAlloc)(kMemTempAlloc));
    std::unique_ptr<char[]> block(new char[size == 0 ? 1 : size]);
    std::copy(data, data + size, block.get());
    char* blocks[1] = {block.get()};
    MemoryCacherReadBlocks source(blocks, size, size == 0 ? 1 : size);
    BinaryReadTransfer transfer(kNoTransferInstructionFlags, kMemTempAlloc);
    transfer.GetCachedReader().Open(&source, 0, size);
    atlas->VirtualRedirectTransfer(transfer);
    transfer.GetCachedReader().Close();
    return atlas;
}

std::vector<uint8_t> Write(SpriteAtlas& atlas)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { atlas.VirtualRedirectTransfer(t); });
}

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
    AtlasPointer atlas = Read(data, size);
    const std::vector<uint8_t> written = Write(*atlas);
    AtlasPointer again = Read(written.data(), written.size());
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
