// Bulk conversion kernels: four pixels per step with 16-byte loads and stores, byte shuffles and
// four-wide float arithmetic. Each produces exactly what its scalar kernel produces; the split
// invoker keeps their reads and writes past a chunk (the over-access) inside the row.
#include <immintrin.h>
#include <array>
#include "External/BlitSDK/BlitOperations/BlitterKernels.h"

namespace
{
// Byte position of R, G, B, A in a pixel of each 8-bit format; -1 when the channel is absent
// (read as 255, except Alpha8's colour, read as 0).
struct Layout
{
    uint32_t format;
    int bytes;
    int position[4];
};
constexpr Layout kLayouts[] = {
    {5, 4, {1, 2, 3, 0}},
    {1000, 4, {3, 2, 1, 0}},
    {14, 4, {2, 1, 0, 3}},
    {4, 4, {0, 1, 2, 3}},
    {3, 3, {0, 1, 2, -1}},
    {8, 3, {2, 1, 0, -1}},
    {1, 1, {-1, -1, -1, 0}},
    {63, 1, {0, -1, -1, -1}},
    {1001, 1, {0, 0, 0, -1}},
};

constexpr const Layout* FindLayout(uint32_t format)
{
    for (const Layout& layout : kLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

// The shuffle that turns four source pixels (16 bytes at most) into four destination pixels, and
// the bytes to set to 0xFF afterwards (channels the source lacks).
struct Shuffle
{
    std::array<int8_t, 16> control;
    std::array<uint8_t, 16> fill;
};

constexpr Shuffle MakeShuffle(uint32_t source, uint32_t destination)
{
    const Layout& s = *FindLayout(source);
    const Layout& d = *FindLayout(destination);
    Shuffle shuffle{};
    for (int i = 0; i < 16; ++i)
        shuffle.control[i] = -128, shuffle.fill[i] = 0;
    for (int pixel = 0; pixel < 4; ++pixel)
        for (int channel = 0; channel < 4; ++channel)
        {
            const int at = d.position[channel];
            if (at < 0 || (destination == 1001 && channel != 0))
                continue;
            const int index = pixel * d.bytes + at;
            if (s.position[channel] >= 0)
                shuffle.control[index] = int8_t(pixel * s.bytes + s.position[channel]);
            else if (!(source == 1 && channel < 3))
                shuffle.fill[index] = 0xFF;
        }
    return shuffle;
}

template<uint32_t S, uint32_t D>
void ShuffleRow(const BlitRow& row)
{
    static constexpr Shuffle kShuffle = MakeShuffle(S, D);
    constexpr int sourceBytes = FindLayout(S)->bytes, destinationBytes = FindLayout(D)->bytes;
    const __m128i control = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffle.control.data()));
    const __m128i fill = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffle.fill.data()));
    const uint8_t* s = row.source;
    uint8_t* d = row.destination;
    for (uint64_t i = 0; i < row.count; i += 4, s += 4 * sourceBytes, d += 4 * destinationBytes)
    {
        __m128i in;
        if constexpr (sourceBytes == 1)
            in = _mm_cvtsi32_si128(*reinterpret_cast<const int32_t*>(s));
        else
            in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); // 3-byte sources read 4 bytes past the chunk
        const __m128i out = _mm_or_si128(_mm_shuffle_epi8(in, control), fill);
        if constexpr (destinationBytes == 1)
            *reinterpret_cast<int32_t*>(d) = _mm_cvtsi128_si32(out);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out); // 3-byte destinations write 4 bytes past it
    }
}

// Four 8-bit pixels to four float pixels; the destination order of R, G, B, A given by its indexes.
template<uint32_t S, int R, int G, int B, int A>
void BytesToFloatRow(const BlitRow& row)
{
    static constexpr Shuffle kToRGBA = MakeShuffle(S, 4);
    const __m128i control = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kToRGBA.control.data()));
    const __m128 scale = _mm_set1_ps(0.003921569f);
    const uint8_t* s = row.source;
    float* d = reinterpret_cast<float*>(row.destination);
    for (uint64_t i = 0; i < row.count; i += 4, s += 16, d += 16)
    {
        const __m128i rgba = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), control);
        // The shuffle's selector must be a constant: each pixel's four bytes moved to the bottom.
        const __m128i pixels[4] = {_mm_cvtepu8_epi32(rgba),
                                   _mm_cvtepu8_epi32(_mm_shuffle_epi32(rgba, 0x55)),
                                   _mm_cvtepu8_epi32(_mm_shuffle_epi32(rgba, 0xAA)),
                                   _mm_cvtepu8_epi32(_mm_shuffle_epi32(rgba, 0xFF))};
        for (int p = 0; p < 4; ++p)
        {
            const __m128 v = _mm_mul_ps(_mm_cvtepi32_ps(pixels[p]), scale);
            alignas(16) float f[4];
            _mm_store_ps(f, v);
            d[p * 4 + R] = f[0], d[p * 4 + G] = f[1], d[p * 4 + B] = f[2], d[p * 4 + A] = f[3];
        }
    }
}

// Clamps four floats to [0, 1] (NaN to 0), times 255 plus 0.5, truncated.
inline __m128i FloatsToInts(__m128 v)
{
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// Float RGBA to format 5 (A, R, G, B bytes).
void RGBAFloatToARGBRow(const BlitRow& row)
{
    const __m128i toARGB = _mm_setr_epi8(3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14);
    const float* s = reinterpret_cast<const float*>(row.source);
    uint8_t* d = row.destination;
    for (uint64_t i = 0; i < row.count; i += 4, s += 16, d += 16)
    {
        const __m128i p0 = FloatsToInts(_mm_loadu_ps(s)), p1 = FloatsToInts(_mm_loadu_ps(s + 4));
        const __m128i p2 = FloatsToInts(_mm_loadu_ps(s + 8)), p3 = FloatsToInts(_mm_loadu_ps(s + 12));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(bytes, toARGB));
    }
}

// Float R to format 5: (255, R, 255, 255).
void RFloatToARGBRow(const BlitRow& row)
{
    const __m128i toARGB = _mm_setr_epi8(-128, 0, -128, -128, -128, 4, -128, -128, -128, 8, -128, -128, -128, 12, -128, -128);
    const __m128i fill = _mm_set1_epi32(int32_t(0xFFFF00FFu));
    const float* s = reinterpret_cast<const float*>(row.source);
    uint8_t* d = row.destination;
    for (uint64_t i = 0; i < row.count; i += 4, s += 4, d += 16)
    {
        const __m128i r = FloatsToInts(_mm_loadu_ps(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_shuffle_epi8(r, toARGB), fill));
    }
}
}

BlitRowKernel blit::FindBulkKernel(uint32_t s, uint32_t d)
{
    struct Entry
    {
        uint32_t source, destination;
        BlitRowKernel kernel;
    };
    static constexpr Entry kEntries[] = {
        {5, 1, &ShuffleRow<5, 1>},
        {5, 3, &ShuffleRow<5, 3>},
        {5, 8, &ShuffleRow<5, 8>},
        {5, 1000, &ShuffleRow<5, 1000>},
        {5, 14, &ShuffleRow<5, 14>},
        {5, 4, &ShuffleRow<5, 4>},
        {5, 63, &ShuffleRow<5, 63>},
        {5, 20, &BytesToFloatRow<5, 0, 1, 2, 3>},
        {5, 6, &BytesToFloatRow<5, 1, 2, 3, 0>},
        {1001, 5, &ShuffleRow<1001, 5>},
        {1001, 3, &ShuffleRow<1001, 3>},
        {3, 5, &ShuffleRow<3, 5>},
        {8, 5, &ShuffleRow<8, 5>},
        {1000, 5, &ShuffleRow<1000, 5>},
        {14, 5, &ShuffleRow<14, 5>},
        {14, 1000, &ShuffleRow<14, 1000>},
        {14, 4, &ShuffleRow<14, 4>},
        {4, 5, &ShuffleRow<4, 5>},
        {4, 1000, &ShuffleRow<4, 1000>},
        {63, 5, &ShuffleRow<63, 5>},
        {18, 5, &RFloatToARGBRow},
        {20, 5, &RGBAFloatToARGBRow},
    };
    for (const Entry& entry : kEntries)
        if (entry.source == s && entry.destination == d)
            return entry.kernel;
    return nullptr;
}
