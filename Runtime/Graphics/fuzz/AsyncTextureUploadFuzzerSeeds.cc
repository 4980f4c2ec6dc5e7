// Writes the seed corpus of the asynchronous texture upload's fuzz target: a padded 2D texture
// with mips, a full-chain cube whose top levels are skipped and a 2D array, each stored with its
// range in a resource file and followed by that file's bytes.
#include <string>
#include <vector>
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
constexpr uint32_t kRGBA8 = 8;

template<typename T>
std::vector<uint8_t> Seed(uint8_t kind, uint8_t skip, T& texture, size_t pixelBytes)
{
    StreamingInfo stream;
    stream.path = "textures.resS";
    stream.size = uint32_t(pixelBytes);
    texture.SetStreamData(stream);
    const std::vector<uint8_t> stored = fuzz_support::WriteStored(texture);
    std::vector<uint8_t> bytes = {
        kind, skip, uint8_t(stored.size()), uint8_t(stored.size() >> 8), uint8_t(stored.size() >> 16), uint8_t(stored.size() >> 24)};
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    for (size_t i = 0; i < pixelBytes; ++i)
        bytes.push_back(uint8_t(i * 13));
    return bytes;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    Texture2D padded(kMemTempAlloc);
    padded.InitTexture(12, 10, kTexFormatRGBA32, Texture2D::kMipChain, 1, -1);
    Cubemap cube(kMemTempAlloc);
    cube.InitTexture(16, 16, kRGBA8, Texture2D::kMipChain, -1);
    Texture2DArray array(kMemTempAlloc);
    array.InitTexture(4, 4, 3, kRGBA8, 1, -1);
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {{"padded-2d", Seed(0, 0, padded, size_t(padded.GetImageDataSize()))},
                                                                  {"cube-skip-2", Seed(1, 2, cube, size_t(cube.GetImageDataSize()) * 6)},
                                                                  {"array", Seed(2, 0, array, size_t(array.GetDataSize()))}};
    for (const auto& [name, bytes] : seeds)
        if (!fuzz_support::WriteSeed(argv[1], name, bytes))
            return 1;
    return 0;
}
