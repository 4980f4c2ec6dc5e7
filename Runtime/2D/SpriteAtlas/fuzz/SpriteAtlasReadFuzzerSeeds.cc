// Writes the seed corpus of the sprite atlas reader's fuzz target: an empty atlas, and atlases
// with packed sprites, their names, a tag and several entries.
#include <string>
#include <vector>
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// Stores the atlas through the same transfer entry the serializer calls, with every entry left at
// defaults except its rectangle and raw settings.
std::vector<uint8_t> Stored(int32_t entries)
{
    SpriteAtlas atlas(kMemTempAlloc);
    atlas.SetName("atlas");
    atlas.SetTag(entries > 0 ? "faces" : "");
    for (int32_t i = 0; i < entries; ++i)
    {
        GUID guid;
        // Both halves of the key depend on i, so no insert meets a duplicate and the map ends with
        // exactly entries items. For i = 4 the key is GUID word 5 with 4 << 40, a value that needs
        // more than 32 bits.
        guid.data[0] = uint32_t(i + 1);
        SpriteAtlasData data;
        data.textureRect = Rectf(float(i), 0, 8, 8);
        data.settingsRaw = uint32_t(i);
        atlas.GetRenderDataMap().insert({SpriteRenderDataKey(guid, int64_t(i) << 40), data});
        atlas.GetPackedSprites().push_back(PPtr<Sprite>());
        atlas.GetPackedSpriteNames().push_back(core::string("sprite"));
    }
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { atlas.VirtualRedirectTransfer(t); });
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {{"empty", Stored(0)}, {"one", Stored(1)}, {"several", Stored(5)}};
    // Stops at the first seed that can't be written and exits with 1, leaving earlier seeds in
    // place.
    for (const auto& [name, bytes] : seeds)
        if (!fuzz_support::WriteSeed(argv[1], name, bytes))
            return 1;
    return 0;
}
