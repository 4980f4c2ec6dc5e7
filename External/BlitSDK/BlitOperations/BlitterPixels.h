/*
 * Turns one pixel at a time into four channels and back, with the format number as a template
 * argument. The primary template has no body, so using a format without a specialisation fails to
 * compile instead of misreading memory. IsFloatLike tells which interface a format offers: LoadF
 * and StoreF when it is true, Load8 and Store8 otherwise. Loading through one specialisation and
 * storing through another, with the four-element array between them, converts a pixel. There is no
 * shared state, and each call touches just the bytes of its own pixel.
 */
#pragma once
// Per-format pixel reading and writing of the blit library, at compile time: integer formats as
// four 8-bit channels R, G, B, A (fields widened by bit replication, narrowed to their top bits),
// float-like formats as four floats R, G, B, A (missing channels read as 1).
#include <cstdint>
#include <cstring>
#include "Runtime/Math/ColorRGB9e5.h"
#include "Runtime/Math/FloatToHalf.h"

namespace blit
{
// Must agree with the specialisations below: each number listed here has LoadF and StoreF, and the
// other formats have Load8 and Store8. A new float-like format needs both the entry and the
// specialisation.
constexpr bool IsFloatLike(uint32_t f)
{
    return f == 15 || f == 16 || f == 17 || f == 6 || f == 18 || f == 19 || f == 20 || f == 23 || f == 22;
}

// Assembled byte by byte, low byte first, so p needs no alignment and the result doesn't depend on
// the byte order of the host.
inline uint16_t Load16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline void Store16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// Copying the bytes avoids the alignment and aliasing trouble of casting p to a float pointer.
inline float LoadFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StoreFloat(uint8_t* p, float v)
{
    std::memcpy(p, &v, 4);
}
inline float LoadHalf(const uint8_t* p)
{
    return HalfToFloat(Load16(p));
}
inline void StoreHalf(uint8_t* p, float v)
{
    Store16(p, FloatToHalf(v));
}

// Multiplying by 17 repeats the nibble: 0x8 gives 0x88, and 0xF gives exactly 255.
constexpr uint8_t Expand4(uint32_t x)
{
    return uint8_t(x * 17);
}
// The top bits of the field refill the low bits, so 31 reaches 255 and not 248. Shifting the
// result right by 3 returns the original field.
constexpr uint8_t Expand5(uint32_t x)
{
    return uint8_t((x << 3) | (x >> 2));
}
// 32 gives 128 | 2 = 130 and 63 gives 255; shifting right by 2 restores the field.
constexpr uint8_t Expand6(uint32_t x)
{
    return uint8_t((x << 2) | (x >> 4));
}

// Float or half to a byte: below 0 and NaN give 0, above 1 gives 1; value * 255 + 0.5 truncated.
inline uint8_t FloatToByte(float v)
{
    // The comparison v > 0 must come first and in this form: it is false for NaN, which therefore
    // ends as 0 and never reaches the integer cast. Infinity fails v < 1 and becomes 1. For 0.5
    // the next line computes 128.0, giving 128.
    const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return uint8_t(c * 255.0f + 0.5f);
}
// About 1 / 255, so a byte becomes a float by multiplication.
constexpr float kByteToFloat = 0.003921569f;

uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b);

// Integer formats: Load8 gives R, G, B, A; Store8 writes them.
template<uint32_t F>
struct Pixel;

// Memory order is A, R, G, B. As in the other reordering formats, p and c must not overlap: Load8
// overwrites c[0] before it reads p[0] for the alpha.
template<>
struct Pixel<5>
{
    static void Load8(const uint8_t* p, uint8_t c[4]) { c[0] = p[1], c[1] = p[2], c[2] = p[3], c[3] = p[0]; }
    static void Store8(uint8_t* p, const uint8_t c[4]) { p[0] = c[3], p[1] = c[0], p[2] = c[1], p[3] = c[2]; }
};
// Memory order is A, B, G, R, the exact reverse of the channel array.
template<>
struct Pixel<1000>
{
    static void Load8(const uint8_t* p, uint8_t c[4]) { c[0] = p[3], c[1] = p[2], c[2] = p[1], c[3] = p[0]; }
    static void Store8(uint8_t* p, const uint8_t c[4]) { p[0] = c[3], p[1] = c[2], p[2] = c[1], p[3] = c[0]; }
};
// Memory order is B, G, R, A; green and alpha keep their places.
template<>
struct Pixel<14>
{
    static void Load8(const uint8_t* p, uint8_t c[4]) { c[0] = p[2], c[1] = p[1], c[2] = p[0], c[3] = p[3]; }
    static void Store8(uint8_t* p, const uint8_t c[4]) { p[0] = c[2], p[1] = c[1], p[2] = c[0], p[3] = c[3]; }
};
template<>
struct Pixel<4>
{
    static void Load8(const uint8_t* p, uint8_t c[4]) { c[0] = p[0], c[1] = p[1], c[2] = p[2], c[3] = p[3]; }
    static void Store8(uint8_t* p, const uint8_t c[4]) { p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = c[3]; }
};
// Alpha is lost on writing and reads back as opaque. Exactly three bytes are written, so the first
// byte of the next pixel stays intact.
template<>
struct Pixel<3>
{
    static void Load8(const uint8_t* p, uint8_t c[4]) { c[0] = p[0], c[1] = p[1], c[2] = p[2], c[3] = 255; }
    static void Store8(uint8_t* p, const uint8_t c[4]) { p[0] = c[0], p[1] = c[1], p[2] = c[2]; }
};
template<>
struct Pixel<8>
{
    static void Load8(const uint8_t* p, uint8_t c[4]) { c[0] = p[2], c[1] = p[1], c[2] = p[0], c[3] = 255; }
    static void Store8(uint8_t* p, const uint8_t c[4]) { p[0] = c[2], p[1] = c[1], p[2] = c[0]; }
};
template<>
struct Pixel<1>
{
    // Alpha8 has no colour: it reads as black, not as the maximum.
    static void Load8(const uint8_t* p, uint8_t c[4]) { c[0] = c[1] = c[2] = 0, c[3] = p[0]; }
    static void Store8(uint8_t* p, const uint8_t c[4]) { p[0] = c[3]; }
};
// Reading spreads the grey value over the colour channels, and writing reduces colour to one
// brightness, so the original colour can't be recovered.
template<>
struct Pixel<1001>
{
    static void Load8(const uint8_t* p, uint8_t c[4]) { c[0] = c[1] = c[2] = p[0], c[3] = 255; }
    static void Store8(uint8_t* p, const uint8_t c[4]) { p[0] = Luminance(c[0], c[1], c[2]); }
};
// Keeps red alone. Unlike format 1001, the missing green and blue read as 255, not as copies of
// the stored byte.
template<>
struct Pixel<63>
{
    static void Load8(const uint8_t* p, uint8_t c[4]) { c[0] = p[0], c[1] = c[2] = c[3] = 255; }
    static void Store8(uint8_t* p, const uint8_t c[4]) { p[0] = c[0]; }
};
template<>
struct Pixel<62>
{
    static void Load8(const uint8_t* p, uint8_t c[4]) { c[0] = p[0], c[1] = p[1], c[2] = c[3] = 255; }
    static void Store8(uint8_t* p, const uint8_t c[4]) { p[0] = c[0], p[1] = c[1]; }
};
template<>
struct Pixel<7>
{
    static void Load8(const uint8_t* p, uint8_t c[4])
    {
        const uint32_t w = Load16(p);
        // For 0x0841 the fields are 1, 2 and 1, and each of them widens to 8.
        c[0] = Expand5(w >> 11), c[1] = Expand6((w >> 5) & 0x3F), c[2] = Expand5(w & 0x1F), c[3] = 255;
    }
    // Dropping the low bits exactly undoes the widening of Load8, so a load followed by a store
    // keeps the word.
    static void Store8(uint8_t* p, const uint8_t c[4]) { Store16(p, ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3)); }
};
template<>
struct Pixel<1002>
{
    static void Load8(const uint8_t* p, uint8_t c[4])
    {
        const uint32_t w = Load16(p);
        // The single alpha bit becomes fully transparent or fully opaque, with nothing between.
        c[0] = Expand5((w >> 10) & 0x1F), c[1] = Expand5((w >> 5) & 0x1F), c[2] = Expand5(w & 0x1F), c[3] = (w & 0x8000) ? 255 : 0;
    }
    // Alpha is cut at half: 127 stores 0 and 128 stores 1.
    static void Store8(uint8_t* p, const uint8_t c[4]) { Store16(p, ((c[3] >> 7) << 15) | ((c[0] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[2] >> 3)); }
};
template<>
struct Pixel<2>
{
    static void Load8(const uint8_t* p, uint8_t c[4])
    {
        const uint32_t w = Load16(p);
        c[0] = Expand4((w >> 8) & 0xF), c[1] = Expand4((w >> 4) & 0xF), c[2] = Expand4(w & 0xF), c[3] = Expand4(w >> 12);
    }
    static void Store8(uint8_t* p, const uint8_t c[4]) { Store16(p, ((c[3] >> 4) << 12) | ((c[0] >> 4) << 8) | ((c[1] >> 4) << 4) | (c[2] >> 4)); }
};
// Alpha sits in the lowest nibble here, whereas format 2 has it in the highest: 0x1234 loads as
// 0x11, 0x22, 0x33, 0x44.
template<>
struct Pixel<13>
{
    static void Load8(const uint8_t* p, uint8_t c[4])
    {
        const uint32_t w = Load16(p);
        c[0] = Expand4(w >> 12), c[1] = Expand4((w >> 8) & 0xF), c[2] = Expand4((w >> 4) & 0xF), c[3] = Expand4(w & 0xF);
    }
    static void Store8(uint8_t* p, const uint8_t c[4]) { Store16(p, ((c[0] >> 4) << 12) | ((c[1] >> 4) << 8) | ((c[2] >> 4) << 4) | (c[3] >> 4)); }
};
template<>
struct Pixel<9>
{
    // The high byte stands for every colour channel.
    static void Load8(const uint8_t* p, uint8_t c[4]) { c[0] = c[1] = c[2] = p[1], c[3] = 255; }
    // Multiplying by 257 puts red into both bytes: 0x80 gives 0x8080 and 255 gives 65535. Load8
    // reads the high byte, so red survives a round trip; green, blue and alpha are dropped.
    static void Store8(uint8_t* p, const uint8_t c[4]) { Store16(p, uint32_t(c[0]) * 257); }
};

// Float-like formats: LoadF gives R, G, B, A; StoreF writes the stored components.
template<>
struct Pixel<18>
{
    static void LoadF(const uint8_t* p, float c[4]) { c[0] = LoadFloat(p), c[1] = c[2] = c[3] = 1.0f; }
    static void StoreF(uint8_t* p, const float c[4]) { StoreFloat(p, c[0]); }
};
template<>
struct Pixel<19>
{
    static void LoadF(const uint8_t* p, float c[4]) { c[0] = LoadFloat(p), c[1] = LoadFloat(p + 4), c[2] = c[3] = 1.0f; }
    static void StoreF(uint8_t* p, const float c[4]) { StoreFloat(p, c[0]), StoreFloat(p + 4, c[1]); }
};
template<>
struct Pixel<23>
{
    static void LoadF(const uint8_t* p, float c[4]) { c[0] = LoadFloat(p), c[1] = LoadFloat(p + 4), c[2] = LoadFloat(p + 8), c[3] = 1.0f; }
    static void StoreF(uint8_t* p, const float c[4]) { StoreFloat(p, c[0]), StoreFloat(p + 4, c[1]), StoreFloat(p + 8, c[2]); }
};
template<>
struct Pixel<20>
{
    // The stored order equals the channel order, so the sixteen bytes are copied whole and NaN bit
    // patterns survive.
    static void LoadF(const uint8_t* p, float c[4]) { std::memcpy(c, p, 16); }
    static void StoreF(uint8_t* p, const float c[4]) { std::memcpy(p, c, 16); }
};
template<>
struct Pixel<6>
{
    static void LoadF(const uint8_t* p, float c[4])
    {
        // Alpha comes first in memory but last in the array, hence the rotated indices. StoreF
        // rotates them back.
        c[3] = LoadFloat(p), c[0] = LoadFloat(p + 4), c[1] = LoadFloat(p + 8), c[2] = LoadFloat(p + 12);
    }
    static void StoreF(uint8_t* p, const float c[4])
    {
        StoreFloat(p, c[3]), StoreFloat(p + 4, c[0]), StoreFloat(p + 8, c[1]), StoreFloat(p + 12, c[2]);
    }
};
template<>
struct Pixel<15>
{
    static void LoadF(const uint8_t* p, float c[4]) { c[0] = LoadHalf(p), c[1] = c[2] = c[3] = 1.0f; }
    static void StoreF(uint8_t* p, const float c[4]) { StoreHalf(p, c[0]); }
};
template<>
struct Pixel<16>
{
    static void LoadF(const uint8_t* p, float c[4]) { c[0] = LoadHalf(p), c[1] = LoadHalf(p + 2), c[2] = c[3] = 1.0f; }
    static void StoreF(uint8_t* p, const float c[4]) { StoreHalf(p, c[0]), StoreHalf(p + 2, c[1]); }
};
template<>
struct Pixel<17>
{
    static void LoadF(const uint8_t* p, float c[4]) { c[0] = LoadHalf(p), c[1] = LoadHalf(p + 2), c[2] = LoadHalf(p + 4), c[3] = LoadHalf(p + 6); }
    static void StoreF(uint8_t* p, const float c[4]) { StoreHalf(p, c[0]), StoreHalf(p + 2, c[1]), StoreHalf(p + 4, c[2]), StoreHalf(p + 6, c[3]); }
};
template<>
struct Pixel<22>
{
    static void LoadF(const uint8_t* p, float c[4])
    {
        uint32_t w;
        std::memcpy(&w, p, 4);
        const ColorRGBAf v = DecodeRGB9e5(w);
        c[0] = v.r, c[1] = v.g, c[2] = v.b, c[3] = 1.0f;
    }
    static void StoreF(uint8_t* p, const float c[4])
    {
        // The packed word has no room for alpha, so c[3] is ignored and a fixed 1 fills the
        // argument.
        const uint32_t w = EncodeRGB9e5(ColorRGBAf(c[0], c[1], c[2], 1.0f));
        std::memcpy(p, &w, 4);
    }
};
}
