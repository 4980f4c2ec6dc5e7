/*
 * Translates engine graphics formats to Metal pixel formats and back, derives Metal vertex formats
 * and value sizes, and fills the usage table of the capabilities record. Both pixel format
 * directions rest on one constant table built on first use; graphics format 78 is kept out of it
 * because its answer depends on the system version. That version is shared by the whole process,
 * so it has to be set before formats are looked up or capabilities filled. The depth format choice
 * asks the capabilities record, which therefore has to be filled first.
 */
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include <algorithm>
#include <atomic>
#include <initializer_list>
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
// Relaxed order is enough for this value: it stands alone, and no other data is published through
// it.
std::atomic<int32_t> s_OSVersion{0};

struct PixelFormatTable
{
    MetalPixelFormatMapping entries[kGraphicsFormatCount];

    PixelFormatTable()
    {
        // Each format starts unmapped and stored as itself, so the ones not set below, such as 77
        // and 100, answer Metal format 0.
        for (uint32_t g = 0; g < kGraphicsFormatCount; ++g)
            entries[g] = {0, g};
        // Four formats of one channel kind: one, two, three channels (stored as four) and four.
        auto quad = [&](uint32_t first, uint32_t r, uint32_t rg, uint32_t rgba) {
            // For example, quad(5, 10, 30, 70) maps 5 to 10, 6 to 30, and both 7 and 8 to 70.
            // Format 7 also names 8 as its stored format, which tells the uploader to widen three
            // channels to four.
            entries[first] = {r, first};
            entries[first + 1] = {rg, first + 1};
            entries[first + 2] = {rgba, first + 3};
            entries[first + 3] = {rgba, first + 3};
        };
        quad(1, 11, 31, 71);
        quad(5, 10, 30, 70);
        quad(9, 12, 32, 72);
        quad(13, 13, 33, 73);
        quad(17, 14, 34, 74);
        quad(21, 20, 60, 110);
        quad(25, 22, 62, 112);
        quad(29, 23, 63, 113);
        quad(33, 24, 64, 114);
        quad(37, 53, 103, 123);
        quad(41, 54, 104, 124);
        quad(45, 25, 65, 115);
        quad(49, 55, 105, 125);
        // A stored argument of 0 means the format itself, so set({60, 61}, 72, 12) stores both
        // formats as 12 while set({57}, 81) leaves 57 stored as 57.
        auto set = [&](std::initializer_list<uint32_t> formats, uint32_t metal, uint32_t stored = 0) {
            for (uint32_t g : formats)
                entries[g] = {metal, stored != 0 ? stored : g};
        };
        set({53}, 10);
        set({54}, 1);
        set({55}, 20);
        set({56}, 71, 4);
        set({57}, 81);
        set({58}, 70, 8);
        set({59}, 80);
        set({60, 61}, 72, 12);
        set({62, 63}, 73, 16);
        set({64, 65}, 74, 20);
        set({66}, 42);
        set({67}, 42, 66);
        set({68, 69}, 40);
        set({70}, 41);
        set({71}, 41, 70);
        set({72}, 43);
        set({73}, 93);
        set({74}, 92);
        set({75}, 90);
        set({76}, 91);
        set({81}, 555, 83);
        set({82}, 554, 84);
        set({83}, 555);
        set({84}, 554);
        set({85}, 553);
        set({86}, 552);
        set({87}, 71, 4);
        set({88}, 70, 8);
        set({89}, 125);
        set({93, 143}, 252);
        set({94, 142}, 260);
        set({95}, 253);
        set({110}, 161);
        set({111}, 160);
        set({112}, 163);
        set({113}, 162);
        set({114}, 165);
        set({115}, 164);
        set({116}, 167);
        set({117}, 166);
        set({118, 120}, 180);
        set({119}, 181);
        set({121}, 183);
        set({122}, 182);
        set({123}, 179);
        set({124}, 178);
        set({125}, 170);
        set({126}, 172);
        set({127}, 174);
        set({128}, 176);
        const uint32_t astcSRGB[] = {186, 188, 190, 194, 198, 200};
        const uint32_t astcLDR[] = {204, 206, 208, 212, 216, 218};
        // Formats 129 to 140 alternate between the two lists: i = 0 sets 129 to 186 and 130 to
        // 204, i = 5 sets 139 to 200 and 140 to 218. The Metal numbers are spelled out because
        // their steps are uneven.
        for (uint32_t i = 0; i < 6; ++i)
        {
            set({129 + 2 * i}, astcSRGB[i]);
            set({130 + 2 * i}, astcLDR[i]);
        }
        set({141, 144}, 240);
    }
};

const PixelFormatTable& Table()
{
    // The language runs this construction once, even when several threads arrive together; after
    // that the table is only read.
    static const PixelFormatTable s_Table;
    return s_Table;
}

bool In(uint32_t value, std::initializer_list<uint32_t> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// As bits, 0x433 is 0, 1, 4, 5 and 10, 0x413 is the same without bit 5, and 3 is bits 0 and 1. The
// sample count bits 11 to 13 depend on the device and are added in FillMetalFormatCaps.
constexpr uint32_t kUsageFull = 0x433;
constexpr uint32_t kUsageNoBlend = 0x413;
constexpr uint32_t kUsageSample = 3;
}

void SetMetalOSVersion(int32_t version)
{
    s_OSVersion.store(version, std::memory_order_relaxed);
}

int32_t GetMetalOSVersion()
{
    return s_OSVersion.load(std::memory_order_relaxed);
}

bool IsMetalOSVersionAtLeast(int32_t major, int32_t minor, int32_t patch)
{
    // Version 10.3.0 is held as 100300 and so fails a test for 11.0.0, which is 110000. Minor and
    // patch must stay below 100, or they would carry into the next part.
    return GetMetalOSVersion() >= major * 10000 + minor * 100 + patch;
}

MetalPixelFormatMapping GetMetalPixelFormat(uint32_t graphicsFormat)
{
    // A number past the table gets the same answer as an unmapped format, so callers need no range
    // check of their own.
    if (graphicsFormat >= kGraphicsFormatCount)
        return {0, graphicsFormat};
    // Decided on each call, not in the table, which is built once and would freeze the version of
    // that moment.
    if (graphicsFormat == 78)
        return {IsMetalOSVersionAtLeast(11, 0, 0) ? 94u : 0u, 78};
    return Table().entries[graphicsFormat];
}

uint32_t GetGraphicsFormatForMetalPixelFormat(uint32_t metalFormat)
{
    // Without this return the search below would match an unmapped format, 77 being the first that
    // holds Metal format 0 and stores itself.
    if (metalFormat == 0)
        return 0;
    // Where two formats map to the Metal format and are stored as themselves.
    switch (metalFormat)
    {
        // Table order alone would pick 68 for 40 and 118 for 180; the switch settles on 69 and
        // 120. Metal format 94 has to be answered here because the table holds no entry for it.
        case 10: return 5;
        case 20: return 21;
        case 40: return 69;
        case 125: return 52;
        case 180: return 120;
        case 240: return 141;
        case 252: return 93;
        case 260: return 94;
        case 94: return IsMetalOSVersionAtLeast(11, 0, 0) ? 78 : 0;
        default: break;
    }
    const PixelFormatTable& table = Table();
    // The stored format test passes over formats whose data is converted first: for 71, format 3
    // maps to it but is stored as 4, so the search goes on to 4. It starts at 1 because 0 is the
    // answer for none.
    for (uint32_t g = 1; g < kGraphicsFormatCount; ++g)
        if (table.entries[g].metalFormat == metalFormat && table.entries[g].storedFormat == g)
            return g;
    return 0;
}

uint32_t GetMetalFormatBlockBytes(uint32_t f)
{
    if (f == 1 || (f >= 10 && f <= 14) || f == 253)
        return 1;
    if (f == 20 || (f >= 22 && f <= 25) || (f >= 30 && f <= 34) || (f >= 40 && f <= 42))
        return 2;
    if (f == 180 || f == 181)
        return 3;
    if ((f >= 53 && f <= 55) || f == 60 || (f >= 62 && f <= 65) || (f >= 70 && f <= 74) || f == 80 || f == 81 || (f >= 90 && f <= 94) ||
        In(f, {170, 172, 178, 179, 182, 183, 252, 554, 555}))
        return 4;
    if ((f >= 103 && f <= 105) || f == 110 || (f >= 112 && f <= 115) || (f >= 160 && f <= 167) || In(f, {174, 176, 260, 552, 553}))
        return 8;
    // An ASTC block takes 16 bytes whatever its extent: 186 and 216 both answer 16, with extents
    // of 4 and 10.
    if ((f >= 123 && f <= 125) || IsASTCMetalFormat(f))
        return 16;
    // Mapped formats can end up here too, such as 240, so a caller has to expect 0 before dividing
    // by the result.
    return 0;
}

uint32_t GetMetalFormatBlockExtent(uint32_t f)
{
    if (In(f, {160, 161, 164, 165}))
        return 16;
    if (In(f, {162, 163, 166, 167}))
        return 8;
    if (f >= 170 && f <= 183)
        return 4;
    static const uint32_t kASTC[][2] = {
        {186, 4}, {188, 5}, {190, 6}, {194, 8}, {198, 10}, {200, 12}, {204, 4}, {206, 5}, {208, 6}, {212, 8}, {216, 10}, {218, 12}};
    for (const auto& entry : kASTC)
        if (entry[0] == f)
            return entry[1];
    // Uncompressed and unknown formats get 1, never 0.
    return 1;
}

bool IsColorRenderableMetalFormat(uint32_t f)
{
    return In(f, {10, 11, 20, 25, 30, 31, 40, 41, 42, 53, 55, 60, 65, 70, 71, 80, 81, 90, 92, 93, 103, 105, 110, 115, 123, 125, 552, 553, 554, 555});
}

// The colour-renderable set less 53, 103, 123 and 125; a format added here belongs in that set as
// well.
bool IsBlendableMetalFormat(uint32_t f)
{
    return In(f, {10, 11, 20, 25, 30, 31, 40, 41, 42, 55, 60, 65, 70, 71, 80, 81, 90, 92, 93, 105, 110, 115, 552, 553, 554, 555});
}

bool IsStencilMetalFormat(uint32_t f)
{
    return f == 253 || f == 260 || f == 261;
}

bool IsASTCMetalFormat(uint32_t f)
{
    // A list and not a range, because the numbers between, such as 187, must answer false.
    return In(f, {186, 188, 190, 194, 198, 200, 204, 206, 208, 212, 216, 218});
}

bool IsPVRTCMetalFormat(uint32_t f)
{
    return f >= 160 && f <= 167;
}

uint32_t GetMetalVertexFormat(uint32_t channelFormat, uint32_t dimension)
{
    // The column is the component count minus one, and 0 marks a combination without a format. A
    // single half is 0 here, although GetVertexFormatForMetalDataType answers 53 for it.
    static const uint8_t kTable[12][4] = {
        {28, 29, 30, 31}, // float
        {0, 25, 26, 27},  // half
        {0, 7, 8, 9},     // unorm8
        {0, 10, 11, 12},  // snorm8
        {0, 19, 20, 21},  // unorm16
        {0, 22, 23, 24},  // snorm16
        {0, 1, 2, 3},     // uint8
        {0, 4, 5, 6},     // sint8
        {0, 13, 14, 15},  // uint16
        {0, 16, 17, 18},  // sint16
        {36, 37, 38, 39}, // uint32
        {32, 33, 34, 35}, // sint32
    };
    // The higher bits are dropped, so 0x13 counts as 3. The range test has to come before the
    // lookup, as a count of 0 would wrap around in count - 1.
    const uint32_t count = dimension & 0xF;
    if (channelFormat >= 12 || count < 1 || count > 4)
        return 0;
    return kTable[channelFormat][count - 1];
}

// Within each range both numberings rise by one per component, so the offset carries over: type 18
// gives 25 + 1 = 26. Single Half (16), UShort (41) and UChar (49) fall outside the ranges and
// answer 0, as do the Short and Char types.
uint32_t GetMetalVertexFormatForDataType(uint32_t t)
{
    if (t >= 3 && t <= 6)
        return 28 + (t - 3); // Float .. Float4
    if (t >= 17 && t <= 19)
        return 25 + (t - 17); // Half2 .. Half4
    if (t >= 29 && t <= 32)
        return 32 + (t - 29); // Int .. Int4
    if (t >= 33 && t <= 36)
        return 36 + (t - 33); // UInt .. UInt4
    if (t >= 42 && t <= 44)
        return 13 + (t - 42); // UShort2 .. UShort4
    if (t >= 50 && t <= 52)
        return 1 + (t - 50); // UChar2 .. UChar4
    return 0;
}

uint32_t GetVertexFormatForMetalDataType(uint32_t t, uint32_t* vertexFormat)
{
    // Stays 255 for a type found nowhere below, which the rounding turns into 256.
    uint32_t size = 255;
    uint32_t format = 0;
    // Scalars and vectors: (first type, component size, vertex formats of 1-4 components).
    struct Vector
    {
        uint32_t first, componentSize, formats[4];
    };
    static const Vector kVectors[] = {
        {3, 4, {28, 29, 30, 31}},  // Float
        {16, 2, {53, 25, 26, 27}}, // Half
        {29, 4, {32, 33, 34, 35}}, // Int
        {33, 4, {36, 37, 38, 39}}, // UInt
        {37, 2, {50, 16, 17, 18}}, // Short
        {41, 2, {49, 13, 14, 15}}, // UShort
        {45, 1, {46, 4, 5, 6}},    // Char
        {49, 1, {45, 1, 2, 3}},    // UChar
        {53, 1, {0, 0, 0, 0}},     // Bool
    };
    bool known = false;
    for (const Vector& v : kVectors)
        if (t >= v.first && t < v.first + 4)
        {
            // Type 5 is the third of the group starting at 3: 4 * 3 = 12 bytes, later rounded to
            // 16, and vertex format 30.
            size = v.componentSize * (t - v.first + 1);
            format = v.formats[t - v.first];
            known = true;
        }
    // Matrices: Float2x2 (7) .. Float4x4 (15) and Half2x2 (20) .. Half4x4 (28), columns x rows.
    if (!known && ((t >= 7 && t <= 15) || (t >= 20 && t <= 28)))
    {
        // The row count varies fastest. Type 28 has index 8, so four columns by four rows of 2
        // bytes give 32. Columns of three are counted without padding: type 11 gives 3 * 3 * 4 =
        // 36, rounded to 64.
        const uint32_t index = t >= 20 ? t - 20 : t - 7;
        const uint32_t columns = 2 + index / 3, rows = 2 + index % 3;
        size = columns * rows * (t >= 20 ? 2 : 4);
    }
    uint32_t rounded = 1;
    while (rounded < size)
        rounded <<= 1;
    if (vertexFormat != nullptr)
        *vertexFormat = format;
    return rounded;
}

uint32_t GetDepthStencilMetalPixelFormat(int32_t kind, const GraphicsCaps& caps)
{
    uint32_t format = 0;
    // FillMetalFormatCaps gives 90 and 92 no usage, so with a record it filled the choice falls to
    // 93 and 94, which map to 252 and 260.
    if (kind == 1)
        format = caps.IsFormatSupported(90, kFormatUsageRender, 0) ? 90 : 93;
    else if (kind == 2)
        format = caps.IsFormatSupported(92, kFormatUsageRender, 0) ? 92 : 94;
    else
        return 0;
    return GetMetalPixelFormat(format).metalFormat;
}

void FillMetalFormatCaps(GraphicsCaps& caps, const MetalFormatFacts& facts)
{
    // Starting from zero lets a record be filled again under other facts without keeping old bits.
    for (uint32_t& usage : caps.formatCaps)
        usage = 0;
    // With two and four samples this is 0x1800, making the full usage 0x1C33.
    const uint32_t m = (facts.samples2 ? 1u << 11 : 0) | (facts.samples4 ? 1u << 12 : 0) | (facts.samples8 ? 1u << 13 : 0);
    // Assigns instead of adding bits, so a format listed twice would keep the later usage.
    auto give = [&](std::initializer_list<uint32_t> formats, uint32_t usage) {
        for (uint32_t f : formats)
            caps.formatCaps[f] = usage;
    };
    give({1, 5, 9, 2, 6, 10, 4, 8, 12, 57, 59, 21, 25, 22, 26, 24, 28, 45, 46, 48, 49, 74, 75, 53, 55, 87, 88, 89, 73, 66, 67, 68, 69, 70, 71, 72},
         kUsageFull | m);
    give({13, 17, 14, 18, 29, 33, 16, 20, 30, 34, 32, 36, 76}, kUsageNoBlend | m);
    // Leaving out m here means that these formats report no sample count, whatever the device
    // offers.
    give({37, 38, 40, 41, 42, 44, 52}, kUsageNoBlend);
    give({50}, kUsageFull);
    give({54, 141}, kUsageSample);
    give({142, 143, 144}, kUsageFull | m);
    for (uint32_t f = 110; f <= 128; ++f)
        caps.formatCaps[f] = kUsageSample;
    if (facts.hasASTC)
        for (uint32_t f = 129; f <= 140; ++f)
            caps.formatCaps[f] = kUsageSample;
    if (facts.hasExtendedRange)
        give({83, 84, 85, 86}, kUsageFull | m);
    if (IsMetalOSVersionAtLeast(11, 0, 0))
        give({78}, kUsageFull | m);
    give({93, 94, 95}, kUsageFull | m);
    // Has to run last, because it builds on the usage given above. A format that cannot be sampled
    // gains none of the pixel access bits, and reading pixels also requires the render bit.
    for (uint32_t f = 0; f < kGraphicsFormatCount; ++f)
    {
        uint32_t& usage = caps.formatCaps[f];
        if ((usage & (1u << kFormatUsageBitSample)) == 0)
            continue;
        if (GraphicsCaps::IsGetPixelsFormat(f))
            usage |= 1u << kFormatUsageBitGetPixels;
        if (GraphicsCaps::IsSetPixelsFormat(f))
            usage |= 1u << kFormatUsageBitSetPixels;
        if (GraphicsCaps::IsDirectColor32Format(f))
            usage |= 1u << kFormatUsageBitSetPixels32;
        if ((usage & (1u << kFormatUsageRender)) != 0 && caps.IsReadPixelsFormat(f))
            usage |= 1u << kFormatUsageBitReadPixels;
    }
}
