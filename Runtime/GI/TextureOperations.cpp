/*
 * Shrinks four-channel images whose fourth channel is coverage, after spreading covered colours
 * into uncovered texels. Reduce copies the image into a tightly packed scratch buffer, lets Dilate
 * alternate between two such buffers, then runs Halve in place on the one written last and copies
 * the result out. The passes are templates over a texel type that supplies the channel storage,
 * the conversions to and from float and the mean of four. The half-float form writes its values
 * through FloatToHalfTruncated.
 */
#include "Runtime/GI/TextureOperations.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Math/FloatToHalf.h"

uint16_t FloatToHalfTruncated(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    // Infinity and NaN share this exponent. A NaN gets a mantissa bit set explicitly, since
    // shifting its payload down could leave zero and turn it into infinity.
    if (exponent == 0xFFu)
        return uint16_t(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
    // Moves the exponent from a bias of 127 to one of 15: 1.0 has 127, which becomes 15 and gives
    // 0x3C00.
    const int32_t halfExponent = int32_t(exponent) - 127 + 15;
    // 31 is the half exponent reserved for infinity and NaN. 65504 arrives at 30 and stays finite;
    // 70000 arrives at 31.
    if (halfExponent >= 31)
        return uint16_t(sign | 0x7C00u);
    // Below -10 no bit would survive. The early return there also keeps the shift under 32, as a
    // float zero has a halfExponent of -112.
    if (halfExponent <= 0)
    {
        // Subnormal halves (or zero): the mantissa with its leading one, shifted down.
        if (halfExponent < -10)
            return sign;
        // The leading one is implicit in a normal float but must be stored in a subnormal half.
        // For 2^-24 halfExponent is -9, the shift is 23 and the result is 1.
        const uint32_t full = mantissa | 0x800000u;
        return uint16_t(sign | (full >> uint32_t(14 - halfExponent)));
    }
    // Dropping the low 13 of 23 mantissa bits rounds toward zero.
    return uint16_t(sign | (uint32_t(halfExponent) << 10) | (mantissa >> 13));
}

namespace
{
// Channels map 0..255 to 0..1. Both ways back to a byte truncate: 166.7 is stored as 166, and Mean
// shifts a 32-bit sum, which four bytes cannot overflow.
struct RGBA8Texel
{
    typedef uint8_t Channel;
    static float ToFloat(uint8_t value) { return float(value) / 255.0f; }
    static uint8_t FromFloat(float value) { return uint8_t(value * 255.0f); }
    static uint8_t Mean(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return uint8_t((uint32_t(a) + b + c + d) >> 2); }
};

// Half-float channels are averaged as floats, because their bit patterns cannot be summed like
// integers; the mean is truncated on the way back.
struct RGBAHalfTexel
{
    typedef uint16_t Channel;
    static float ToFloat(uint16_t value) { return HalfToFloat(value); }
    static uint16_t FromFloat(float value) { return FloatToHalfTruncated(value); }
    static uint16_t Mean(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
    {
        return FloatToHalfTruncated((HalfToFloat(a) + HalfToFloat(b) + HalfToFloat(c) + HalfToFloat(d)) * 0.25f);
    }
};

// One pass: covered texels are copied; an uncovered texel takes the coverage-weighted mean colour
// of its covered neighbours (of its own chart when a mask is given) and their mean coverage; an
// uncovered texel without such a neighbour is left as the destination holds it.
template<typename Texel>
void Dilate(const typename Texel::Channel* source, typename Texel::Channel* destination, int32_t width, int32_t height, const ChartMask* mask)
{
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const int64_t index = int64_t(y) * width + x;
            const typename Texel::Channel* texel = source + index * 4;
            // Any coverage other than zero counts as covered, however small, and the texel is
            // copied bit for bit.
            if (texel[3] != 0)
            {
                memcpy(destination + index * 4, texel, 4 * sizeof(typename Texel::Channel));
                continue;
            }
            const int32_t chart = mask != nullptr ? mask->data[index] : 0;
            float sums[3] = {0.0f, 0.0f, 0.0f};
            float coverage = 0.0f;
            int32_t neighbours = 0;
            // Neighbours are read from the source only, so colour spreads by one texel a pass
            // whatever the scan order. The centre is visited too, but its coverage of zero rules
            // it out.
            for (int32_t dy = -1; dy <= 1; ++dy)
            {
                const int32_t ny = y + dy;
                if (ny < 0 || ny >= height)
                    continue;
                for (int32_t dx = -1; dx <= 1; ++dx)
                {
                    const int32_t nx = x + dx;
                    if (nx < 0 || nx >= width)
                        continue;
                    const int64_t neighbourIndex = int64_t(ny) * width + nx;
                    const typename Texel::Channel* neighbour = source + neighbourIndex * 4;
                    if (neighbour[3] == 0 || (mask != nullptr && mask->data[neighbourIndex] != chart))
                        continue;
                    const float weight = Texel::ToFloat(neighbour[3]);
                    for (int k = 0; k < 3; ++k)
                        sums[k] += weight * Texel::ToFloat(neighbour[k]);
                    coverage += weight;
                    ++neighbours;
                }
            }
            // Without a neighbour both divisors below would be zero.
            if (neighbours == 0)
                continue;
            typename Texel::Channel* out = destination + index * 4;
            for (int k = 0; k < 3; ++k)
                out[k] = Texel::FromFloat(sums[k] / coverage);
            out[3] = Texel::FromFloat(coverage / float(neighbours));
        }
    }
}

// Halves in place: the output rows are stored contiguously at the halved row length.
template<typename Texel>
void Halve(typename Texel::Channel* texels, int32_t width, int32_t height)
{
    // An odd last column or row is dropped: a width of 5 gives 2.
    const int32_t halfWidth = width / 2;
    const int32_t halfHeight = height / 2;
    for (int32_t y = 0; y < halfHeight; ++y)
    {
        for (int32_t x = 0; x < halfWidth; ++x)
        {
            const typename Texel::Channel* a = texels + (int64_t(2 * y) * width + 2 * x) * 4;
            const typename Texel::Channel* b = a + 4;
            const typename Texel::Channel* c = a + int64_t(width) * 4;
            const typename Texel::Channel* d = c + 4;
            // The result is gathered in a local first, because the output can overlap the block
            // being read, as it does for the very first block.
            typename Texel::Channel result[4];
            for (int k = 0; k < 4; ++k)
                result[k] = Texel::Mean(a[k], b[k], c[k], d[k]);
            // The write index y x halfWidth + x never passes that of the block's first texel, so
            // later blocks are still intact. At a width of 4, the second block reads texels 2, 3,
            // 6 and 7 and writes texel 1.
            memcpy(texels + (int64_t(y) * halfWidth + x) * 4, result, sizeof(result));
        }
    }
}

template<typename Texel>
void Reduce(const ImageReference& image, int32_t halvings, int32_t dilations, void* output, const ChartMask* mask)
{
    typedef typename Texel::Channel Channel;
    int32_t width = image.GetWidth();
    int32_t height = image.GetHeight();
    // An empty image leaves the output untouched.
    if (width <= 0 || height <= 0 || image.GetImageData() == nullptr)
        return;
    // A chart mask of another size cannot be looked up by texel: dilation then ignores charts.
    if (mask != nullptr && (mask->data == nullptr || mask->width != width || mask->height != height))
        mask = nullptr;
    const size_t texelBytes = 4 * sizeof(Channel);
    const size_t bytes = size_t(width) * size_t(height) * texelBytes;
    constexpr size_t kStackLimit = 2000;
    alignas(16) uint8_t stack[2][kStackLimit];
    uint8_t* buffers[2];
    // Small images avoid the allocator: 22 x 22 texels of 4 bytes take 1936 bytes and stay on the
    // stack, 23 x 23 take 2116 and do not.
    const bool onStack = bytes < kStackLimit;
    for (int i = 0; i < 2; ++i)
    {
        buffers[i] = onStack ? stack[i] : static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
        // Dilate leaves some texels of its destination unwritten, so the second buffer must begin
        // as zeros rather than stale memory.
        if (buffers[i] != nullptr)
            memset(buffers[i], 0, bytes);
    }
    // If either allocation fails, nothing is written to the output.
    if (buffers[0] != nullptr && buffers[1] != nullptr)
    {
        // Going through GetRowPtr row by row removes any padding between rows; the passes expect
        // rows packed at exactly width texels.
        for (int32_t y = 0; y < height; ++y)
            memcpy(buffers[0] + size_t(y) * width * texelBytes, image.GetRowPtr(y), size_t(width) * texelBytes);
        int current = 0;
        // Dilation has to precede halving: the mask is indexed at the full size.
        for (int32_t pass = 0; pass < dilations; ++pass)
        {
            Dilate<Texel>(reinterpret_cast<Channel*>(buffers[current]), reinterpret_cast<Channel*>(buffers[1 - current]), width, height, mask);
            current = 1 - current;
        }
        for (int32_t pass = 0; pass < halvings; ++pass)
        {
            // Each pass packs its rows at the new width, so width and height must shrink before
            // the next pass or the final copy uses them.
            Halve<Texel>(reinterpret_cast<Channel*>(buffers[current]), width, height);
            width /= 2;
            height /= 2;
        }
        memcpy(output, buffers[current], size_t(width) * size_t(height) * texelBytes);
    }
    if (!onStack)
    {
        VZ_FREE(kMemTempAlloc, buffers[0]);
        VZ_FREE(kMemTempAlloc, buffers[1]);
    }
}
}

// The image's format is not consulted: its rows must hold 4-byte texels.
void ReduceRGBA8Image(const ImageReference& image, int32_t halvings, int32_t dilations, void* output, const ChartMask* chartMask)
{
    Reduce<RGBA8Texel>(image, halvings, dilations, output, chartMask);
}

// Likewise, rows are read as 8-byte texels.
void ReduceRGBAHalfImage(const ImageReference& image, int32_t halvings, int32_t dilations, void* output, const ChartMask* chartMask)
{
    Reduce<RGBAHalfTexel>(image, halvings, dilations, output, chartMask);
}
