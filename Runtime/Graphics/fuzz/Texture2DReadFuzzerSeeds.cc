// Writes the seed corpus of the 2D texture reader's fuzz target, each read in binary and
// tolerantly: a stored texture with a mip chain, and the same with the damaged headers that once
// hung the reader (a side above 2^30 with a mip chain, rounded up to a power of two), shifted its
// sizes past 32 bits (a mip count of 40), had its pixels read past the stored data (a width the
// stored image size does not hold) or reserved 2 GiB for 64 bytes (an image size of 2^31 - 1).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Graphics/GraphicsLibrary.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// Width, height, image size, format and mip count follow the empty name and the fallback fields.
constexpr size_t kWidthOffset = 12;
constexpr size_t kImageSizeOffset = kWidthOffset + 8;
constexpr size_t kMipCountOffset = kWidthOffset + 16;

std::vector<uint8_t> WithField(std::vector<uint8_t> bytes, size_t offset, int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterTextureClasses);
    Texture2D texture(kMemTempAlloc);
    if (!texture.InitTexture(4, 4, 4, Texture2D::kMipChain, 1, -1))
        return 1;
    const std::vector<uint8_t> stored = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { texture.VirtualRedirectTransfer(t); });
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {{"mip-chain", stored},
                                                                  {"side-above-2-30", WithField(stored, kWidthOffset, (1 << 30) + 1)},
                                                                  {"mip-count-40", WithField(stored, kMipCountOffset, 40)},
                                                                  {"wider-than-its-data", WithField(stored, kWidthOffset, 7168)},
                                                                  {"image-size-2-31", WithField(stored, kImageSizeOffset, INT32_MAX)}};
    for (const auto& [name, bytes] : seeds)
        if (!fuzz_support::WriteSeedsOfEitherKind(argv[1], name, bytes, {1}))
            return 1;
    return 0;
}
