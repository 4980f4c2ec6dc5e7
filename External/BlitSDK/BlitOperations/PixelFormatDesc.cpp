/*
 * Packs a table of channel masks into format descriptions at compile time and looks one up by
 * format number. MakeDesc turns each record into the slot of the same index in a second table, so
 * a match in the records also finds its description. The lookup returns a reference to constant
 * data that lives as long as the program, so it needs no set-up call.
 */
#include "External/BlitSDK/BlitOperations/PixelFormatDesc.h"

namespace
{
// ORed into word 0 unshifted, so each value must stay a single bit below bit 3, where the byte
// count starts.
enum Class : uint32_t
{
    kInteger = 1,
    kFloat = 2,
    kHalf = 4,
};

struct FormatRecord
{
    uint32_t format, channelClass, bytes, alpha, red, green, blue;
};

// Alpha8 first: it stands for every format without a record of its own.
constexpr FormatRecord kRecords[] = {
    {1, kInteger, 1, 0xFF, 0, 0, 0},
    {63, kInteger, 1, 0, 0xFF, 0, 0},
    {21, kInteger, 2, 0, 0, 0, 0},
    {62, kInteger, 2, 0, 0xFF, 0xFF00, 0},
    {7, kInteger, 2, 0, 0xF800, 0x7E0, 0x1F},
    {1002, kInteger, 2, 0x8000, 0x7C00, 0x3E0, 0x1F},
    {13, kInteger, 2, 0xF, 0xF000, 0xF00, 0xF0},
    {2, kInteger, 2, 0xF000, 0xF00, 0xF0, 0xF},
    {3, kInteger, 3, 0, 0xFF, 0xFF00, 0xFF0000},
    {8, kInteger, 3, 0, 0xFF0000, 0xFF00, 0xFF},
    {4, kInteger, 4, 0xFF000000, 0xFF, 0xFF00, 0xFF0000},
    {1000, kInteger, 4, 0xFF, 0xFF000000, 0xFF0000, 0xFF00},
    {5, kInteger, 4, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {14, kInteger, 4, 0xFF000000, 0xFF0000, 0xFF00, 0xFF},
    {15, kHalf, 2, 0, 1, 0, 0},
    {16, kHalf, 4, 0, 1, 2, 0},
    {17, kHalf, 8, 8, 1, 2, 4},
    {18, kFloat, 4, 0, 1, 0, 0},
    {19, kFloat, 8, 0, 1, 2, 0},
    {23, kFloat, 12, 0, 1, 2, 4},
    {20, kFloat, 16, 8, 1, 2, 4},
    {6, kFloat, 16, 1, 2, 4, 8},
    {22, kInteger, 4, 0, 0x1FF, 0x3FE00, 0x7FC0000},
    {9, kInteger, 2, 0, 0xFFFF, 0, 0},
};
constexpr int kRecordCount = sizeof(kRecords) / sizeof(kRecords[0]);
static_assert(kRecordCount == 24, "one record per described format");

// An integer mask gives the channel's width, 0x7E0 giving 6. A float or half mask has one bit set,
// so a channel that is present counts as 1, whatever its real width.
constexpr uint32_t BitCount(uint32_t mask)
{
    return uint32_t(__builtin_popcount(mask));
}

// Zero is handled apart because __builtin_ctz is undefined for it.
constexpr uint32_t Shift(uint32_t mask)
{
    // Float and half masks are 1 shifted by the component index: the shift is that index.
    return mask == 0 ? 0 : uint32_t(__builtin_ctz(mask));
}

constexpr PixelFormatDesc MakeDesc(const FormatRecord& r)
{
    PixelFormatDesc d{};
    // Red 0xF800, green 0x7E0 and 2 bytes give 1 | 2 << 3 | 5 << 18 | 6 << 23 = 0x3140011.
    d.word0 = r.channelClass | (r.bytes << 3) | (BitCount(r.alpha) << 13) | (BitCount(r.red) << 18) | (BitCount(r.green) << 23);
    d.word1 = BitCount(r.blue) | (Shift(r.alpha) << 10) | (Shift(r.red) << 15) | (Shift(r.green) << 20) | (Shift(r.blue) << 25);
    d.luminanceMask = 0;
    d.alphaMask = r.alpha;
    d.redMask = r.red;
    d.greenMask = r.green;
    d.blueMask = r.blue;
    return d;
}

struct DescTable
{
    PixelFormatDesc descs[kRecordCount];
    constexpr DescTable()
        : descs{}
    {
        for (int i = 0; i < kRecordCount; ++i)
            descs[i] = MakeDesc(kRecords[i]);
    }
};
constexpr DescTable kDescTable;
}

const PixelFormatDesc& GetPixelFormatDesc(uint32_t textureFormat)
{
    // Record 0 is skipped because it is also the fallback: its own format number reaches it by
    // matching nothing else.
    for (int i = 1; i < kRecordCount; ++i)
        if (kRecords[i].format == textureFormat)
            return kDescTable.descs[i];
    return kDescTable.descs[0];
}
