// Fuzz target of the ETC, EAC and PVRTC block decoders, which read levels from data files: the
// input picks a source format, an output format and a size, then gives the level's bytes. The
// level is copied into a buffer of exactly its stored size and decoded into a destination of
// exactly the texels asked for, so that any read or write past either is caught.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// A source format with its two output formats and the bytes each output texel takes.
struct Decoding
{
    uint32_t source;
    uint32_t outputs[2];
    uint32_t bytes[2];
};

constexpr Decoding kDecodings[] = {
    {34, {7, 4}, {2, 4}},
    {45, {7, 4}, {2, 4}},
    {46, {13, 4}, {2, 4}},
    {47, {13, 4}, {2, 4}},
    {41, {63, 4}, {1, 4}},
    {43, {62, 4}, {2, 4}},
    {30, {4, 4}, {4, 4}},
    {31, {4, 4}, {4, 4}},
    {32, {4, 4}, {4, 4}},
    {33, {4, 4}, {4, 4}},
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    if (size < 5)
        return 0;
    const Decoding& decoding = kDecodings[data[0] % (sizeof kDecodings / sizeof kDecodings[0])];
    const int output = (data[1] >> 7) & 1;
    const int32_t width = 1 + data[2] % 64, height = 1 + data[3] % 64;
    // The destination may be wider or taller than the level (rounded up to whole blocks).
    const int32_t destinationWidth = width + (data[4] & 3), destinationHeight = height + ((data[4] >> 2) & 3);

    const int32_t stored = CalculateImageSize(width, height, decoding.source);
    VZ_FUZZ_CHECK(stored > 0);
    std::vector<uint8_t> level(size_t(stored), 0);
    std::memcpy(level.data(), data + 5, std::min(size - 5, level.size()));
    std::vector<uint8_t> texels(size_t(destinationWidth) * size_t(destinationHeight) * decoding.bytes[output], 0xCD);
    VZ_FUZZ_CHECK(DecompressNativeTextureFormat(
        decoding.source, decoding.outputs[output], width, height, level.data(), destinationWidth, destinationHeight, texels.data()));
    return 0;
}
