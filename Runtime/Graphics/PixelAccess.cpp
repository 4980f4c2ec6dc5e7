/*
 * Converts texels between stored bytes and colours, for single texels, bilinear samples and whole
 * rectangles. A format number picks the byte layout in four switches, one for each direction and
 * colour type. The byte and float switches hand some formats to each other, and this ends because
 * each forwarded format has its own case on the other side. Compressed formats can only be read:
 * ReadRect decodes them into a temporary scratch and copies out the texels asked for. The inner
 * readers and writers answer false for an unknown format, and the public functions turn that into
 * a logged error.
 */
#include "Runtime/Graphics/PixelAccess.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorRGB9e5.h"
#include "Runtime/Math/FloatToHalf.h"

namespace
{
// Assembles the value from single bytes, low byte first, so neither the host's byte order nor the
// pointer's alignment matters.
uint32_t Load16(const uint8_t* p)
{
    return uint32_t(p[0] | (p[1] << 8));
}
void Store16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}
float LoadFloat(const uint8_t* p)
{
    float v;
    // Texel pointers need not be aligned for a float, so the bytes are copied and not read through
    // a cast.
    std::memcpy(&v, p, 4);
    return v;
}
void StoreFloat(uint8_t* p, float v)
{
    std::memcpy(p, &v, 4);
}
float LoadHalf(const uint8_t* p)
{
    return HalfToFloat(uint16_t(Load16(p)));
}
void StoreHalf(uint8_t* p, float v)
{
    Store16(p, FloatToHalf(v));
}
// Repeats the top bits in the low ones so that the ends of the range map exactly: 0 gives 0, 31
// gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
uint8_t Expand5(uint32_t x)
{
    return uint8_t((x << 3) | (x >> 2));
}
// The same for six bits: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130.
uint8_t Expand6(uint32_t x)
{
    return uint8_t((x << 2) | (x >> 4));
}
float Saturate(float v)
{
    // NaN fails the first comparison and so becomes 0, which keeps the integer conversion in
    // Quantize defined.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}
// A clamped float channel in a field of the given maximum: times the maximum plus 0.5, truncated.
uint32_t Quantize(float v, float maximum)
{
    // For example 0.5 in a 5-bit field is 15.5 + 0.5 = 16, and 1 gives exactly the maximum, so a
    // field can't spill into its neighbour.
    return uint32_t(Saturate(v) * maximum + 0.5f);
}

void ReportUnsupported(const char* operation, uint32_t format)
{
    VZ_REPORT(kModeError, "Unsupported TextureFormat(%d) for %s operations.", int32_t(format), operation);
}

// The formats that Read32 and Write32 have no case for and pass to the float functions. A format
// added here needs a case in both ReadFloat and WriteFloat; otherwise the float side refuses it.
bool IsFloatRead(uint32_t f)
{
    return f == 6 || (f >= 15 && f <= 20) || f == 22 || f == 23;
}

// Reads a texel as floats; false for formats outside the table.
bool ReadFloat(const uint8_t* p, uint32_t f, ColorRGBAf& c)
{
    // Channels that a format doesn't store read as 1, so a red-only texel has green, blue and
    // alpha 1. On false, c keeps the value the caller gave it.
    switch (f)
    {
        // Alpha is stored first here: bytes 0-3 are alpha, and red starts at byte 4.
        case 6: c = ColorRGBAf(LoadFloat(p + 4), LoadFloat(p + 8), LoadFloat(p + 12), LoadFloat(p)); return true;
        case 15: c = ColorRGBAf(LoadHalf(p), 1, 1, 1); return true;
        case 16: c = ColorRGBAf(LoadHalf(p), LoadHalf(p + 2), 1, 1); return true;
        case 17: c = ColorRGBAf(LoadHalf(p), LoadHalf(p + 2), LoadHalf(p + 4), LoadHalf(p + 6)); return true;
        case 18: c = ColorRGBAf(LoadFloat(p), 1, 1, 1); return true;
        case 19: c = ColorRGBAf(LoadFloat(p), LoadFloat(p + 4), 1, 1); return true;
        case 20: c = ColorRGBAf(LoadFloat(p), LoadFloat(p + 4), LoadFloat(p + 8), LoadFloat(p + 12)); return true;
        case 22:
        {
            uint32_t w;
            std::memcpy(&w, p, 4);
            c = DecodeRGB9e5(w);
            return true;
        }
        case 23: c = ColorRGBAf(LoadFloat(p), LoadFloat(p + 4), LoadFloat(p + 8), 1); return true;
        case 1: c = ColorRGBAf(1, 1, 1, p[0] / 255.0f); return true;
        case 2:
        {
            const uint32_t w = Load16(p);
            // Alpha sits in the top four bits: 0x8F00 reads as alpha 8/15, red 1, green and blue
            // 0. Format 13 reads the same word as red 8/15 and green 1.
            c = ColorRGBAf(((w >> 8) & 0xF) / 15.0f, ((w >> 4) & 0xF) / 15.0f, (w & 0xF) / 15.0f, (w >> 12) / 15.0f);
            return true;
        }
        case 13:
        {
            const uint32_t w = Load16(p);
            c = ColorRGBAf((w >> 12) / 15.0f, ((w >> 8) & 0xF) / 15.0f, ((w >> 4) & 0xF) / 15.0f, (w & 0xF) / 15.0f);
            return true;
        }
        case 7:
        {
            const uint32_t w = Load16(p);
            // The fields are divided by their own maximum, with no step through bytes: 16 of 31
            // gives 0.516.
            c = ColorRGBAf((w >> 11) / 31.0f, ((w >> 5) & 0x3F) / 63.0f, (w & 0x1F) / 31.0f, 1);
            return true;
        }
        case 9: c = ColorRGBAf(Load16(p) / 65535.0f, 1, 1, 1); return true;
        case 3: c = ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1); return true;
        case 8: c = ColorRGBAf(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, 1); return true;
        case 62: c = ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, 1, 1); return true;
        case 63: c = ColorRGBAf(p[0] / 255.0f, 1, 1, 1); return true;
        case 1001: c = ColorRGBAf(p[0] / 255.0f, p[0] / 255.0f, p[0] / 255.0f, 1); return true;
        case 4:
        case 5:
        case 14:
        case 1000:
        case 1002:
        {
            // These formats are read as bytes first. For 1002 this means its 5-bit fields are
            // widened before the division, so 16 becomes 132 / 255 = 0.518.
            const ColorRGBA32 b = GetPixel32FromFormat(p, f);
            c = ColorRGBAf(b.r / 255.0f, b.g / 255.0f, b.b / 255.0f, b.a / 255.0f);
            return true;
        }
        default: return false;
    }
}

bool Read32(const uint8_t* p, uint32_t f, ColorRGBA32& c)
{
    switch (f)
    {
        case 1: c = ColorRGBA32(255, 255, 255, p[0]); return true;
        case 2:
        {
            const uint32_t w = Load16(p);
            // Times 17 repeats the four bits in both halves of the byte: 8 becomes 136 (0x88) and
            // 15 becomes 255.
            c = ColorRGBA32(uint8_t(((w >> 8) & 0xF) * 17), uint8_t(((w >> 4) & 0xF) * 17), uint8_t((w & 0xF) * 17), uint8_t((w >> 12) * 17));
            return true;
        }
        case 13:
        {
            const uint32_t w = Load16(p);
            c = ColorRGBA32(uint8_t((w >> 12) * 17), uint8_t(((w >> 8) & 0xF) * 17), uint8_t(((w >> 4) & 0xF) * 17), uint8_t((w & 0xF) * 17));
            return true;
        }
        case 3: c = ColorRGBA32(p[0], p[1], p[2], 255); return true;
        case 4: c = ColorRGBA32(p[0], p[1], p[2], p[3]); return true;
        case 5: c = ColorRGBA32(p[1], p[2], p[3], p[0]); return true;
        case 7:
        {
            const uint32_t w = Load16(p);
            c = ColorRGBA32(Expand5(w >> 11), Expand6((w >> 5) & 0x3F), Expand5(w & 0x1F), 255);
            return true;
        }
        case 8: c = ColorRGBA32(p[2], p[1], p[0], 255); return true;
        // Keeps only the high byte of the 16-bit red value, which is stored second: 0x80FF reads
        // as 128.
        case 9: c = ColorRGBA32(p[1], 255, 255, 255); return true;
        case 14: c = ColorRGBA32(p[2], p[1], p[0], p[3]); return true;
        case 62: c = ColorRGBA32(p[0], p[1], 255, 255); return true;
        case 63: c = ColorRGBA32(p[0], 255, 255, 255); return true;
        case 1000: c = ColorRGBA32(p[3], p[2], p[1], p[0]); return true;
        case 1001: c = ColorRGBA32(p[0], p[0], p[0], 255); return true;
        case 1002:
        {
            const uint32_t w = Load16(p);
            // Alpha is a single bit, so it reads as either 0 or 255.
            c = ColorRGBA32(Expand5((w >> 10) & 0x1F), Expand5((w >> 5) & 0x1F), Expand5(w & 0x1F), (w & 0x8000) ? 255 : 0);
            return true;
        }
        default: break;
    }
    ColorRGBAf f32;
    // Reached only by formats without a case above. Testing IsFloatRead first keeps this fallback
    // to the float formats.
    if (IsFloatRead(f) && ReadFloat(p, f, f32))
    {
        c = ColorRGBA32(f32);
        return true;
    }
    return false;
}

bool Write32(uint8_t* p, const ColorRGBA32& c, uint32_t f)
{
    switch (f)
    {
        case 1: p[0] = c.a; return true;
        // Narrow fields drop the low bits and don't round: a byte of 30 is stored as 1 in four
        // bits, while WriteFloat stores 30 / 255 as 2.
        case 2: Store16(p, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4)); return true;
        case 13: Store16(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4)); return true;
        case 3: p[0] = c.r, p[1] = c.g, p[2] = c.b; return true;
        case 4: p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a; return true;
        case 5: p[0] = c.a, p[1] = c.r, p[2] = c.g, p[3] = c.b; return true;
        case 7: Store16(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); return true;
        case 8: p[0] = c.b, p[1] = c.g, p[2] = c.r; return true;
        // The byte goes in the high half with a zero low half, so Read32 returns exactly the value
        // written.
        case 9: Store16(p, uint32_t(c.r) * 256); return true;
        case 14: p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a; return true;
        case 62: p[0] = c.r, p[1] = c.g; return true;
        case 63: p[0] = c.r; return true;
        case 1000: p[0] = c.a, p[1] = c.b, p[2] = c.g, p[3] = c.r; return true;
        case 1001: p[0] = uint8_t(0.299f * c.r + 0.587f * c.g + 0.114f * c.b); return true;
        // Alpha's top bit decides: 128 and above is stored as 1, anything lower as 0.
        case 1002: Store16(p, ((c.a >> 7) << 15) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3)); return true;
        default: break;
    }
    if (!IsFloatRead(f))
        return false;
    // Only formats that WriteFloat stores itself get here, so it can't forward them back to this
    // function.
    SetPixelFloatToFormat(p, ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f), f);
    return true;
}

bool WriteFloat(uint8_t* p, const ColorRGBAf& c, uint32_t f)
{
    switch (f)
    {
        case 3:
        case 4:
        case 5:
        case 8:
        case 14:
        case 62:
        case 63:
        // Formats whose stored channels are whole bytes go through the byte colour, so both
        // writers share one definition of their byte order.
        case 1000: return Write32(p, ColorRGBA32(c), f);
        case 1: p[0] = uint8_t(Quantize(c.a, 255)); return true;
        case 2: Store16(p, (Quantize(c.a, 15) << 12) | (Quantize(c.r, 15) << 8) | (Quantize(c.g, 15) << 4) | Quantize(c.b, 15)); return true;
        case 13: Store16(p, (Quantize(c.r, 15) << 12) | (Quantize(c.g, 15) << 8) | (Quantize(c.b, 15) << 4) | Quantize(c.a, 15)); return true;
        case 7: Store16(p, (Quantize(c.r, 31) << 11) | (Quantize(c.g, 63) << 5) | Quantize(c.b, 31)); return true;
        case 9: Store16(p, Quantize(c.r, 65535)); return true;
        // The weighted sum is clamped, not each channel: a red of 2 alone counts as 0.598 and is
        // stored as 152.
        case 1001: p[0] = uint8_t(Quantize(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 255)); return true;
        case 1002:
            // The alpha bit is set from 0.5 upwards, whereas the colour fields are rounded to the
            // nearest of 32 steps.
            Store16(p, ((Saturate(c.a) >= 0.5f ? 1u : 0u) << 15) | (Quantize(c.r, 31) << 10) | (Quantize(c.g, 31) << 5) | Quantize(c.b, 31));
            return true;
        // The float and half formats from here on are stored without clamping, so values below 0
        // or above 1 are kept.
        case 6: StoreFloat(p, c.a), StoreFloat(p + 4, c.r), StoreFloat(p + 8, c.g), StoreFloat(p + 12, c.b); return true;
        case 15: StoreHalf(p, c.r); return true;
        case 16: StoreHalf(p, c.r), StoreHalf(p + 2, c.g); return true;
        case 17: StoreHalf(p, c.r), StoreHalf(p + 2, c.g), StoreHalf(p + 4, c.b), StoreHalf(p + 6, c.a); return true;
        case 18: StoreFloat(p, c.r); return true;
        case 19: StoreFloat(p, c.r), StoreFloat(p + 4, c.g); return true;
        case 20: StoreFloat(p, c.r), StoreFloat(p + 4, c.g), StoreFloat(p + 8, c.b), StoreFloat(p + 12, c.a); return true;
        case 22:
        {
            // Red, green and blue share one exponent in a 32-bit word. Alpha has no place in it
            // and reads back as 1.
            const uint32_t w = EncodeRGB9e5(c);
            std::memcpy(p, &w, 4);
            return true;
        }
        case 23: StoreFloat(p, c.r), StoreFloat(p + 4, c.g), StoreFloat(p + 8, c.b); return true;
        default: return false;
    }
}

// Block-compressed formats whose blocks can be decoded texel by texel region.
bool IsPartiallyDecodable(uint32_t f)
{
    return f == 34 || (f >= 41 && f <= 53) || (f >= 64 && f <= 71);
}

// Formats decoded into a scratch of four floats per texel (format 20, 16 bytes) in place of four
// bytes, as bytes could not hold values above 1. DecodeBlock and ReadRect both ask here, so the
// scratch size and its contents agree.
bool IsHighRangeScratch(uint32_t f)
{
    return f == 24 || (f >= 66 && f <= 71);
}

// Bytes of one block of a partially decodable format.
uint32_t BlockBytes(uint32_t f)
{
    // DecodeBlock multiplies the block index by this, so a wrong size would make it read from the
    // middle of other blocks.
    return (f == 34 || f == 41 || f == 42 || f == 45 || f == 46) ? 8 : 16;
}

// Decodes block (bx, by) into a block-sized scratch of format 4 or 20 (zeros where no decoder is).
void DecodeBlock(const uint8_t* data, int32_t width, uint32_t format, int32_t bx, int32_t by, uint8_t* scratch)
{
    const int32_t edge = GetTextureFormatBlockSize(format);
    const uint32_t scratchFormat = IsHighRangeScratch(format) ? 20 : 4;
    // The caller reuses one scratch for every block, so without clearing it the previous block's
    // texels would show through where nothing is decoded.
    std::memset(scratch, 0, size_t(edge) * edge * GetBytesFromTextureFormat(scratchFormat));
    // Nothing is decoded for these two formats, so their texels come out as zeros, alpha included.
    if (format >= 64 && format <= 65)
        return;
    // Partial blocks at the right edge are stored whole, hence the rounding up: a width of 10 with
    // blocks of 4 has 3 per row, so block (1, 2) is number 7 and starts at byte 112 with 16-byte
    // blocks.
    const int32_t blocksX = (width + edge - 1) / edge;
    DecompressNativeTextureFormat(format, scratchFormat, edge, edge, data + size_t(by * blocksX + bx) * BlockBytes(format), edge, edge, scratch);
}

// Brings a coordinate into 0 to size - 1, by holding it at the edge or by repeating the image. A
// size below 1 gives 0, which also spares std::clamp an upper bound below its lower one.
int32_t Wrap(int32_t c, int32_t size, bool clamp)
{
    if (c >= 0 && c < size)
        return c;
    if (clamp)
        return size < 1 ? 0 : std::clamp(c, 0, size - 1);
    if (size < 1)
        return 0;
    // The remainder of a negative number is negative in C++, so the coordinate is first raised
    // above zero: -5 with size 4 becomes -5 + 2 * 4 = 3, and -4 becomes 4, whose remainder is 0.
    if (c < 0)
        c = c + (1 - c / size) * size;
    return c % size;
}

// The byte offsets of red, green, blue and alpha in a texel of RGBA32 (4) or ARGB32 (5), the
// four-byte formats whose whole rows GetPixels and SetPixels convert without the per-texel
// format switch; null for any other format.
const uint8_t* ByteChannelOffsets(uint32_t f)
{
    static const uint8_t kRGBA[4] = {0, 1, 2, 3}, kARGB[4] = {1, 2, 3, 0};
    return f == 4 ? kRGBA : f == 5 ? kARGB : nullptr;
}

// Each byte value over 255, the quotient ReadFloat makes of it.
const float* ByteQuotients()
{
    // Built once on first use; C++ makes the initialisation of a local static safe between
    // threads. The division matches the one in ReadFloat, so rows read through the table equal
    // texels read one by one.
    static const std::array<float, 256> kQuotients = [] {
        std::array<float, 256> quotients{};
        for (int i = 0; i < 256; ++i)
            quotients[size_t(i)] = float(i) / 255.0f;
        return quotients;
    }();
    return kQuotients.data();
}

// Writes the float colours of the first texels of a row of RGBA32 (or ARGB32) four at a time,
// each channel as FloatChannelToByte makes it: clamped to [0, 1] with NaN as 0 (the maximum with
// 0 gives 0 for NaN, the minimum with 1 then keeps it), times 255, plus 0.5, truncated. Answers
// how many texels it wrote (a multiple of four; none without SSE2).
int32_t WriteByteTexelsAtOnce(uint8_t* p, const ColorRGBAf* colors, int32_t count, bool alphaFirst)
{
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    auto channels = [&](const ColorRGBAf& c) {
        // Loads red, green, blue and alpha at once, which relies on the colour being four
        // consecutive floats in that order.
        __m128 v = _mm_loadu_ps(&c.r);
        // Moves alpha to the front and shifts the others up, giving alpha, red, green, blue.
        if (alphaFirst)
            v = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 1, 0, 3));
        // The operand order matters: the SSE maximum returns its second operand when either is
        // NaN, so zero has to come second.
        const __m128 clamped = _mm_min_ps(_mm_max_ps(v, zero), one);
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, scale), half));
    };
    int32_t done = 0;
    // Only full groups of four are taken: a row of 10 writes 8 here and leaves 2 to the caller.
    for (; done + 4 <= count; done += 4)
    {
        // Two packing steps narrow 32 bits to 16 and then to 8. The values already lie in 0 to
        // 255, so the saturation in either step changes nothing.
        const __m128i first = _mm_packs_epi32(channels(colors[done]), channels(colors[done + 1]));
        const __m128i second = _mm_packs_epi32(channels(colors[done + 2]), channels(colors[done + 3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + size_t(done) * 4), _mm_packus_epi16(first, second));
    }
    return done;
#else
    (void)p, (void)colors, (void)count, (void)alphaFirst;
    // With 0 texels done, the caller's scalar loop converts the entire row.
    return 0;
#endif
}

// Reads a rectangle into out, row by row without gaps, so out must hold bw * bh colours.
// Uncompressed formats are read in place, PVRTC is decoded as a whole level, and other block
// formats are decoded one block at a time. Whenever it answers false, out has not been written.
template<typename Color>
bool ReadRect(const uint8_t* data, int32_t width, int32_t height, uint32_t format, int32_t x, int32_t y, int32_t bw, int32_t bh, Color* out)
{
    if (bw <= 0 || bh <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Each failed check below overwrites the message, so when several fail only the last one is
    // logged.
    char message[256] = {};
    if (x < 0)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d < 0)", y);
    // The sum is taken in 64 bits, since a large x plus the width could overflow 32 bits and pass
    // the check.
    if (int64_t(x) + bw > width)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d + %d > %d)", x, bw, width);
    if (int64_t(y) + bh > height)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d + %d > %d)", y, bh, height);
    if (message[0] != 0)
    {
        ErrorString(message);
        return false;
    }
    if (data == nullptr)
        return false;
    constexpr bool kFloat = std::is_same_v<Color, ColorRGBAf>;
    // A shorter list than the one ReadFloat knows: formats 2 and 13, for example, can be read as
    // single texels but are reported as unsupported for rectangles.
    switch (format)
    {
        case 1:
        case 3:
        case 4:
        case 5:
        case 7:
        case 9:
        case 14:
        case 15:
        case 17:
        case 18:
        case 20:
        case 22:
        case 63:
        {
            const size_t bytes = GetBytesFromTextureFormat(format), rowBytes = size_t(width) * bytes;
            // The table path serves float colours only; byte colours go through Read32 for each
            // texel.
            const uint8_t* channels = kFloat ? ByteChannelOffsets(format) : nullptr;
            for (int32_t row = 0; row < bh; ++row)
            {
                const uint8_t* p = data + size_t(y + row) * rowBytes + size_t(x) * bytes;
                if constexpr (kFloat)
                    if (channels != nullptr)
                    {
                        const float* quotient = ByteQuotients();
                        const uint8_t r = channels[0], g = channels[1], b = channels[2], a = channels[3];
                        Color* line = out + size_t(row) * size_t(bw);
                        for (int32_t column = 0; column < bw; ++column, p += 4)
                            line[column] = ColorRGBAf(quotient[p[r]], quotient[p[g]], quotient[p[b]], quotient[p[a]]);
                        continue;
                    }
                for (int32_t column = 0; column < bw; ++column, p += bytes)
                {
                    // The result needs no check, as each format in the list above has a case in
                    // ReadFloat and is handled by Read32.
                    if constexpr (kFloat)
                        ReadFloat(p, format, out[row * bw + column]);
                    else
                        Read32(p, format, out[row * bw + column]);
                }
            }
            return true;
        }
        default: break;
    }
    const bool wholeLevel = x == 0 && y == 0 && bw == width && bh == height;
    const bool pvrtc = format >= 30 && format <= 33;
    // Checked before the partial decoding test so that an unlisted plain format gets the
    // unsupported report and not the message about compression.
    if (!IsAnyCompressedTextureFormat(int32_t(format)))
    {
        ReportUnsupported("GetPixel", format);
        return false;
    }
    if (!IsPartiallyDecodable(format) && !(pvrtc && wholeLevel))
    {
        ErrorString("Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).");
        return false;
    }
    const bool floatScratch = IsHighRangeScratch(format);
    const uint32_t scratchBytes = floatScratch ? 16 : 4;
    // Turns one scratch texel into the requested colour type. The scratch holds either four floats
    // or four bytes per texel, and floatScratch must match what the decoder wrote.
    auto copyTexel = [&](const uint8_t* texel, Color& target) {
        if (floatScratch)
        {
            ColorRGBAf c;
            std::memcpy(&c, texel, 16);
            if constexpr (kFloat)
                target = c;
            else
                target = ColorRGBA32(c);
        }
        else
        {
            if constexpr (kFloat)
                target = ColorRGBAf(texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f);
            else
                target = ColorRGBA32(texel[0], texel[1], texel[2], texel[3]);
        }
    };
    if (pvrtc)
    {
        // Whole PVRTC levels only: their blocks are not stored row by row.
        uint8_t* scratch = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(kMemTempAlloc, size_t(width) * height * scratchBytes, 16));
        std::memset(scratch, 0, size_t(width) * height * scratchBytes);
        // The target is format 4, four bytes per texel, which agrees with scratchBytes because
        // formats 30 to 33 are not high range.
        const bool decoded = DecompressNativeTextureFormat(format, 4, width, height, data, width, height, scratch);
        if (decoded)
            for (int32_t i = 0; i < width * height; ++i)
                copyTexel(scratch + size_t(i) * scratchBytes, out[i]);
        // Freed before the outcome is examined, so success and failure both release the scratch.
        VZ_FREE(kMemTempAlloc, scratch);
        if (!decoded)
            ReportUnsupported("GetPixel", format);
        return decoded;
    }
    const int32_t edge = GetTextureFormatBlockSize(format);
    uint8_t* scratch = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(kMemTempAlloc, size_t(edge) * edge * scratchBytes, 16));
    // Visits the blocks the rectangle touches, the last one included: with blocks of 4, x = 3 and
    // a width of 2 cover texels 3 and 4, so bx runs from 0 to (3 + 2 - 1) / 4 = 1.
    for (int32_t by = y / edge; by <= (y + bh - 1) / edge; ++by)
        for (int32_t bx = x / edge; bx <= (x + bw - 1) / edge; ++bx)
        {
            DecodeBlock(data, width, format, bx, by, scratch);
            // Limits the copy to the overlap of block and rectangle. In that example block 1 gives
            // only texel 4, from column 0 of the scratch to column 1 of the output.
            for (int32_t ty = std::max(by * edge, y); ty < std::min((by + 1) * edge, y + bh); ++ty)
                for (int32_t tx = std::max(bx * edge, x); tx < std::min((bx + 1) * edge, x + bw); ++tx)
                    copyTexel(scratch + size_t((ty - by * edge) * edge + (tx - bx * edge)) * scratchBytes, out[(ty - y) * bw + (tx - x)]);
        }
    VZ_FREE(kMemTempAlloc, scratch);
    return true;
}
}

// Writes one texel at the given address with no bounds check; the caller must provide room for the
// format's bytes. An unsupported format is logged and the bytes stay as they were.
void SetPixel32ToFormat(uint8_t* destination, const ColorRGBA32& color, uint32_t format)
{
    if (!Write32(destination, color, format))
        ReportUnsupported("SetPixel", format);
}

void SetPixelFloatToFormat(uint8_t* destination, const ColorRGBAf& color, uint32_t format)
{
    if (!WriteFloat(destination, color, format))
        ReportUnsupported("SetPixel", format);
}

ColorRGBA32 GetPixel32FromFormat(const uint8_t* source, uint32_t format)
{
    // Opaque white is what an unsupported format returns, after the error is logged.
    ColorRGBA32 c(255, 255, 255, 255);
    if (!Read32(source, format, c))
        ReportUnsupported("GetPixel", format);
    return c;
}

ColorRGBAf GetPixelFloatFromFormat(const uint8_t* source, uint32_t format)
{
    ColorRGBAf c(1, 1, 1, 1);
    if (!ReadFloat(source, format, c))
        ReportUnsupported("GetPixel", format);
    return c;
}

// Reads one texel after wrapping or clamping its coordinates, so any position is accepted. Missing
// data or an empty image gives white without an error; a format that can't be read gives white and
// logs one.
ColorRGBAf GetImagePixel(const uint8_t* data, int32_t width, int32_t height, uint32_t format, bool clampU, bool clampV, int32_t x, int32_t y)
{
    const ColorRGBAf white(1, 1, 1, 1);
    if (data == nullptr || width <= 0 || height <= 0)
        return white;
    // Must follow the check for an empty image: Wrap returns 0 for a zero size, which would still
    // point at a texel that doesn't exist.
    x = Wrap(x, width, clampU);
    y = Wrap(y, height, clampV);
    if (!IsAnyCompressedTextureFormat(int32_t(format)))
    {
        ColorRGBAf c = white;
        if (!ReadFloat(data + (size_t(y) * width + x) * GetBytesFromTextureFormat(format), format, c))
            ReportUnsupported("GetPixel", format);
        return c;
    }
    // PVRTC ends here even though ReadRect can decode it, because that works only for a whole
    // level.
    if (!IsPartiallyDecodable(format))
    {
        ReportUnsupported("GetPixel", format);
        return white;
    }
    ColorRGBAf c = white;
    // The wrapped coordinates are inside the image, so the rectangle checks pass. Should the read
    // still fail, c stays white.
    ReadRect(data, width, height, format, x, y, 1, 1, &c);
    return c;
}

// Blends the four texels around (u, v), where 0 to 1 spans the image. Texel i lies at u = i /
// width with no half-texel shift: u = 0.5 over a width of 4 gives exactly texel 2.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int32_t width, int32_t height, uint32_t format, bool clampU, bool clampV, float u, float v)
{
    const ColorRGBAf white(1, 1, 1, 1);
    if (data == nullptr || width <= 0 || height <= 0)
        return white;
    const bool compressed = IsAnyCompressedTextureFormat(int32_t(format));
    ColorRGBAf probe;
    // Reads the first texel only to learn whether the format is supported, so a bad format is
    // reported once and not by each of the four reads below.
    if ((compressed && !IsPartiallyDecodable(format)) || (!compressed && !ReadFloat(data, format, probe)))
    {
        ReportUnsupported("GetPixel", format);
        return white;
    }
    const float fxAll = u * float(width), fyAll = v * float(height);
    // Rounding down, not towards zero, keeps the fraction between 0 and 1 for negative positions:
    // -0.5 gives texel -1 and fraction 0.5, where a plain cast would give texel 0 and fraction
    // -0.5.
    const float x0f = std::floor(fxAll), y0f = std::floor(fyAll);
    const float fx = fxAll - x0f, fy = fyAll - y0f;
    const int32_t x0 = int32_t(x0f), y0 = int32_t(y0f);
    ColorRGBAf c[4];
    // When all four texels lie inside the image, one 2 x 2 read decodes each block they share once
    // and not up to four times. At the edges each texel has to be wrapped or clamped by itself.
    if (compressed && x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
    {
        ColorRGBAf quad[4];
        ReadRect(data, width, height, format, x0, y0, 2, 2, quad);
        c[0] = quad[0], c[1] = quad[1], c[2] = quad[2], c[3] = quad[3];
    }
    else
    {
        c[0] = GetImagePixel(data, width, height, format, clampU, clampV, x0, y0);
        c[1] = GetImagePixel(data, width, height, format, clampU, clampV, x0 + 1, y0);
        c[2] = GetImagePixel(data, width, height, format, clampU, clampV, x0, y0 + 1);
        c[3] = GetImagePixel(data, width, height, format, clampU, clampV, x0 + 1, y0 + 1);
    }
    // Blends along x in both rows, then along y. With fx = 0.25 and fy = 0.5 the weights are
    // 0.375, 0.125, 0.375 and 0.125, which add up to 1.
    return (c[0] * (1 - fx) + c[1] * fx) * (1 - fy) + (c[2] * (1 - fx) + c[3] * fx) * fy;
}

bool GetImagePixels(const uint8_t* data, int32_t width, int32_t height, uint32_t format, int32_t x, int32_t y, int32_t blockWidth,
                    int32_t blockHeight, ColorRGBAf* colors)
{
    return ReadRect(data, width, height, format, x, y, blockWidth, blockHeight, colors);
}

bool GetImagePixels32(const uint8_t* data, int32_t width, int32_t height, uint32_t format, int32_t x, int32_t y, int32_t blockWidth,
                      int32_t blockHeight, ColorRGBA32* colors)
{
    return ReadRect(data, width, height, format, x, y, blockWidth, blockHeight, colors);
}

// Writes a rectangle of colours, given row by row without gaps. All arguments are checked before
// the first byte is written, so a false answer leaves the image unchanged, and the first failed
// check is the one reported.
bool SetImagePixels(uint8_t* data, int32_t width, int32_t height, uint32_t format, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                    int32_t arraySize, const ColorRGBAf* colors)
{
    if (IsAnyCompressedTextureFormat(int32_t(format)))
    {
        ReportUnsupported("SetPixel", format);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The product is taken in 64 bits, as two large sides could overflow 32 bits and make a short
    // array look long enough.
    if (int64_t(arraySize) < int64_t(blockWidth) * blockHeight)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // Narrower than what WriteFloat can store: 2, 6 and 8, for example, can be written texel by
    // texel but are refused here.
    static constexpr uint32_t kWritable[] = {1, 3, 4, 5, 7, 9, 13, 15, 16, 17, 18, 19, 20, 22, 62, 63};
    if (std::find(std::begin(kWritable), std::end(kWritable), format) == std::end(kWritable))
    {
        ReportUnsupported("SetPixel", format);
        return false;
    }
    // Missing data fails without a message, and only after the arguments have been checked and any
    // error in them logged.
    if (data == nullptr)
        return false;
    const size_t bytes = GetBytesFromTextureFormat(format), rowBytes = size_t(width) * bytes;
    const uint8_t* channels = ByteChannelOffsets(format);
    for (int32_t row = 0; row < blockHeight; ++row)
    {
        uint8_t* p = data + size_t(y + row) * rowBytes + size_t(x) * bytes;
        const ColorRGBAf* line = colors + size_t(row) * size_t(blockWidth);
        if (channels != nullptr)
        {
            const uint8_t r = channels[0], g = channels[1], b = channels[2], a = channels[3];
            // Format 5 stores alpha first, the same order that its channel offsets give the scalar
            // loop below.
            const int32_t done = WriteByteTexelsAtOnce(p, line, blockWidth, format == 5);
            p += size_t(done) * 4;
            // Finishes the up to three texels left over, or the full row without SSE2. It has to
            // round as the grouped path does, or equal colours would differ by their column.
            for (int32_t column = done; column < blockWidth; ++column, p += 4)
            {
                const ColorRGBAf& c = line[column];
                p[r] = FloatChannelToByte(c.r), p[g] = FloatChannelToByte(c.g), p[b] = FloatChannelToByte(c.b), p[a] = FloatChannelToByte(c.a);
            }
            continue;
        }
        // Each format in kWritable has a case in WriteFloat, so its answer is not checked here.
        for (int32_t column = 0; column < blockWidth; ++column, p += bytes)
            WriteFloat(p, line[column], format);
    }
    return true;
}
