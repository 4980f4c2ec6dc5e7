// Writes the seed corpus of the volume and array readers' fuzz target: one stored texture of each
// kind with a mip chain, behind the byte that picks its kind, and inputs that once failed.
#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
constexpr uint32_t kRGBA8 = 8;
// A volume whose stacked slices of one level are taller than an image may be.
const uint8_t kTallLevels[] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0xec, 0x00, 0x00, 0x00, 0xfd, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x3b, 0x00, 0x4c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0b, 0x06, 0x00,
    0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0xfd, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
};

template<typename T>
std::vector<uint8_t> Stored(uint8_t kind, T& texture)
{
    std::vector<uint8_t> bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { texture.VirtualRedirectTransfer(t); });
    bytes.insert(bytes.begin(), kind);
    return bytes;
}

// The stored form with the mip count after the given size fields replaced by another count.
std::vector<uint8_t> WithMipCount(std::vector<uint8_t> bytes, std::vector<int32_t> fields, int32_t count)
{
    const size_t span = fields.size() * 4;
    for (size_t at = 1; at + span + 4 <= bytes.size(); at += 4)
        if (std::memcmp(bytes.data() + at, fields.data(), span) == 0)
        {
            std::memcpy(bytes.data() + at + span, &count, 4);
            break;
        }
    return bytes;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    Texture3D volume(kMemTempAlloc);
    volume.InitTexture(4, 2, 2, kRGBA8, 1, -1);
    Texture2DArray array(kMemTempAlloc);
    array.InitTexture(4, 4, 3, kRGBA8, 1, -1);
    CubemapArray cubes(kMemTempAlloc);
    cubes.InitTexture(2, 2, 1, kRGBA8, 1, -1);
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
        {"volume", Stored(0, volume)},
        {"array", Stored(1, array)},
        {"cubearray", Stored(2, cubes)},
        {"tall-levels", std::vector<uint8_t>(std::begin(kTallLevels), std::end(kTallLevels))},
        // A mip count of 2^31 - 1 levels for a 4 x 2 x 2 volume.
        {"volume-mip-count-past-its-chain", WithMipCount(Stored(0, volume), {4, 2, 2}, INT32_MAX)}};
    for (const auto& [name, bytes] : seeds)
        if (!fuzz_support::WriteSeed(argv[1], name, bytes))
            return 1;
    return 0;
}
