// Point and bilinear scaling of integer formats through a working format, with the row kernels.
#include <algorithm>
#include <memory>
#include "External/BlitSDK/BlitOperations/Blitter.h"
#include "External/BlitSDK/BlitOperations/BlitterKernels.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Nearest-pixel kernel. Pixels are copied as opaque bytes, so it needs their size but not their
// format, and it ignores source2 and the fraction.
template<int Bytes>
void PointRow(const BlitRow& row)
{
    // Needs a source at least one pixel wide: the value is unsigned, so zero would wrap round.
    // Blit returns early for empty images.
    const uint64_t last = row.sourceWidth - 1;
    uint32_t x = row.x;
    uint8_t* d = row.destination;
    for (uint64_t i = 0; i < row.count; ++i, x += row.step, d += Bytes)
    {
        // x is 16.16 fixed point, so the shift leaves the pixel index. The clamp keeps the read
        // inside the row.
        const uint8_t* s = row.source + std::min<uint64_t>(x >> 16, last) * Bytes;
        for (int b = 0; b < Bytes; ++b)
            d[b] = s[b];
    }
}

// Channel layout of each integer bilinear kernel: up to four fields, their weight precision.
struct ByteChannels
{
    // kShift reduces a 16-bit fraction to the weight precision, and kMax is the weight that stands
    // for 1. The two belong together: kMax must equal 65536 >> kShift, here 256.
    static constexpr uint32_t kShift = 8, kMax = 256;
};

// Bytes are blended independently, so channel order is irrelevant, and formats that differ in
// nothing but that order can share one instance.
template<int Bytes>
struct Bytes8 : ByteChannels
{
    static constexpr int kBytes = Bytes, kChannels = Bytes;
    static void Unpack(const uint8_t* p, uint32_t c[4])
    {
        for (int i = 0; i < Bytes; ++i)
            c[i] = p[i];
    }
    static void Pack(uint8_t* p, const uint32_t c[4])
    {
        for (int i = 0; i < Bytes; ++i)
            p[i] = uint8_t(c[i]);
    }
};

inline uint32_t Word16(const uint8_t* p)
{
    return uint32_t(p[0] | (p[1] << 8));
}
inline void SetWord16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}

// Fields are blended at their stored width with 5-bit weights. A blend never exceeds the larger of
// its inputs, so Pack can shift and combine the fields without masking.
struct RGB565
{
    static constexpr int kBytes = 2, kChannels = 3;
    static constexpr uint32_t kShift = 11, kMax = 32;
    static void Unpack(const uint8_t* p, uint32_t c[4])
    {
        const uint32_t w = Word16(p);
        c[0] = w >> 11, c[1] = (w >> 5) & 0x3F, c[2] = w & 0x1F;
    }
    static void Pack(uint8_t* p, const uint32_t c[4]) { SetWord16(p, (c[0] << 11) | (c[1] << 5) | c[2]); }
};

// Fields are numbered from the lowest nibble up, whatever channel they hold, so one layout serves
// formats 2 and 13.
struct Nibbles
{
    static constexpr int kBytes = 2, kChannels = 4;
    static constexpr uint32_t kShift = 12, kMax = 16;
    static void Unpack(const uint8_t* p, uint32_t c[4])
    {
        const uint32_t w = Word16(p);
        c[0] = w & 0xF, c[1] = (w >> 4) & 0xF, c[2] = (w >> 8) & 0xF, c[3] = w >> 12;
    }
    static void Pack(uint8_t* p, const uint32_t c[4]) { SetWord16(p, c[0] | (c[1] << 4) | (c[2] << 8) | (c[3] << 12)); }
};

// Redeclares both constants to hide the inherited ones, so two-byte pixels are blended with the
// full 16-bit fraction.
struct TwoBytesFine : Bytes8<2>
{
    static constexpr uint32_t kShift = 0, kMax = 65536;
};

struct Short16
{
    static constexpr int kBytes = 2, kChannels = 1;
    static constexpr uint32_t kShift = 0, kMax = 65536;
    static void Unpack(const uint8_t* p, uint32_t c[4]) { c[0] = Word16(p); }
    static void Pack(uint8_t* p, const uint32_t c[4]) { SetWord16(p, c[0]); }
};

template<typename L>
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t w)
{
    // The two weights add up to kMax, so equal inputs come back unchanged. The division truncates:
    // 10 and 21 at half weight give 15, not 16.
    return uint32_t((uint64_t(a) * (L::kMax - w) + uint64_t(b) * w) / L::kMax);
}

// Blends four neighbours for each output pixel: two from source, the upper row, and two from
// source2, the lower one. Both pointers must be valid, even when they name the same row.
template<typename L>
void BilinearRow(const BlitRow& row)
{
    const uint64_t last = row.sourceWidth - 1;
    const uint32_t vertical = (row.fraction & 0xFFFFu) >> L::kShift;
    uint32_t x = row.x;
    uint8_t* d = row.destination;
    for (uint64_t i = 0; i < row.count; ++i, x += row.step, d += L::kBytes)
    {
        const uint64_t h = std::min<uint64_t>(x >> 16, last);
        // At the right edge both neighbours are the last pixel, so the edge colour is blended with
        // itself instead of reading past the row.
        const uint64_t h1 = row.sourceWidth < 2 ? h : std::min<uint64_t>(h + 1, last);
        const uint32_t w = (x >> L::kShift) & (L::kMax - 1);
        uint32_t a0[4], b0[4], a1[4], b1[4], out[4];
        L::Unpack(row.source + h * L::kBytes, a0);
        L::Unpack(row.source + h1 * L::kBytes, b0);
        L::Unpack(row.source2 + h * L::kBytes, a1);
        L::Unpack(row.source2 + h1 * L::kBytes, b1);
        // Horizontal blends come first and then the vertical one, each truncating. Changing the
        // order can change results by rounding.
        for (int c = 0; c < L::kChannels; ++c)
            out[c] = Blend<L>(Blend<L>(a0[c], b0[c], w), Blend<L>(a1[c], b1[c], w), vertical);
        L::Pack(d, out);
    }
}

using blit::Axis;
using blit::BilinearAxis;

// Starting half a step in samples near the middle of the area each output pixel covers. For 4 to 2
// the step is 131072 and the start 65536, which picks pixels 1 and 3.
Axis PointAxis(int64_t source, int64_t destination)
{
    const int64_t step = (source * 65536) / destination;
    return Axis{uint32_t(step / 2), uint32_t(step)};
}

// The integer working formats of bilinear scaling, in order of preference.
constexpr uint32_t kBilinearPreference[] = {5, 1000, 14, 4, 3, 8, 7, 2, 13, 1, 62, 1001};
}

blit::Axis blit::BilinearAxis(int64_t source, int64_t destination)
{
    // Shrinking aligns pixel centres. For 3 to 2 the step is 98304 and the start 49152 - 32768 =
    // 16384, so the samples lie at 0.25 and 1.75. The step is at least 65536 in this branch, so
    // the start can't become negative.
    if (destination < source)
    {
        const int64_t step = (source * 65536) / destination;
        return Axis{uint32_t(step / 2 - 32768), uint32_t(step)};
    }
    // Enlarging aligns the ends instead: the first output pixel is the first source pixel, and the
    // last one reaches the last. For 2 to 5 the step is 65536 / 4 = 16384. An equal length gives a
    // step of exactly 65536, so that axis isn't blurred. A single output pixel would divide by
    // zero, hence the 1.
    const int64_t divisor = destination == 1 ? 1 : destination - 1;
    return Axis{0, uint32_t((source * 65536 - 65536) / divisor)};
}

BlitRowKernel blit::GetPointRowKernel(uint32_t bytesPerPixel)
{
    switch (bytesPerPixel)
    {
        case 1: return &PointRow<1>;
        case 2: return &PointRow<2>;
        case 3: return &PointRow<3>;
        case 4: return &PointRow<4>;
        default: return nullptr;
    }
}

// Defined with the float-like kernels.
BlitRowKernel GetFloatBilinearRowKernel(uint32_t format);

// Formats are grouped by field layout, not by channel order. What isn't listed falls through to
// the float lookup, which returns null for a format it doesn't know either, such as 1002.
BlitRowKernel blit::GetBilinearRowKernel(uint32_t format)
{
    switch (format)
    {
        case 5:
        case 1000:
        case 14:
        case 4: return &BilinearRow<Bytes8<4>>;
        case 1001:
        case 1:
        case 63: return &BilinearRow<Bytes8<1>>;
        case 3:
        case 8: return &BilinearRow<Bytes8<3>>;
        case 7: return &BilinearRow<RGB565>;
        case 2:
        case 13: return &BilinearRow<Nibbles>;
        case 62: return &BilinearRow<TwoBytesFine>;
        case 9: return &BilinearRow<Short16>;
        default: return GetFloatBilinearRowKernel(format);
    }
}

// Works one output row at a time: convert the needed source rows to the working format, run the
// kernel, convert the result. Conversions to or from the working format are skipped where the
// formats already agree.
void Blitter::Scale(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    const uint32_t sourceFormat = source.GetFormat(), destinationFormat = destination.GetFormat();
    const int32_t sw = source.GetWidth(), sh = source.GetHeight(), dw = destination.GetWidth(), dh = destination.GetHeight();
    // Zero means nothing chosen yet. Mode 1 picks the side that makes the conversion run on the
    // narrower rows: after scaling when the width shrinks, before it otherwise. Mode 2 takes the
    // first preferred format that is one of the two.
    uint32_t working = 0;
    if (sourceFormat == destinationFormat)
        working = sourceFormat;
    else if (mode == 1)
        working = sw > dw ? sourceFormat : destinationFormat;
    else
        for (uint32_t candidate : kBilinearPreference)
            if (candidate == sourceFormat || candidate == destinationFormat)
            {
                working = candidate;
                break;
            }
    BlitKernel kernel = working != 0 ? FindKernel(working, working, mode) : BlitKernel();
    // Format 5 is the fallback when neither format is a preferred one, as for 9 to 63, or when the
    // chosen format has no kernel, as for 1002 in mode 2. It may then need a conversion on both
    // sides.
    if (!kernel)
    {
        working = 5;
        kernel = FindKernel(working, working, mode);
    }
    const bool convertSource = working != sourceFormat, convertDestination = working != destinationFormat;
    FormatConverter toWorking, fromWorking;
    // A converter is requested just for a side that needs it, and before output starts, so a
    // failure leaves the destination as it was.
    if ((convertSource && !MakeConverter(sourceFormat, working, toWorking)) ||
        (convertDestination && !MakeConverter(working, destinationFormat, fromWorking)))
    {
        // Neither converter may be missing: the same report as a remap between the two formats.
        ReportFormatted("External/BlitSDK/BlitOperations/BlitterRemap",
                        420,
                        kModeError,
                        0,
                        "Remapping between formats %d -> %d is not supported",
                        int32_t(sourceFormat),
                        int32_t(destinationFormat));
        return;
    }
    const Axis horizontal = mode == 2 ? BilinearAxis(sw, dw) : PointAxis(sw, dw);
    const Axis vertical = mode == 2 ? BilinearAxis(sh, dh) : PointAxis(sh, dh);
    const uint32_t workingBytes = GetBytesFromTextureFormat(working);
    const uint32_t sourceBytes = GetBytesFromTextureFormat(sourceFormat), destinationBytes = GetBytesFromTextureFormat(destinationFormat);

    const size_t widest = size_t(std::max(convertSource ? sw : 0, convertDestination ? dw : 0));
    // Bilinear scaling holds two converted source rows and point scaling one; an output row is
    // added if the result needs converting. They share one block with equal spacing. Scaling 9 to
    // 63 from 2 to 3 pixels in mode 2 takes 3 rows of 3 pixels of 4 bytes, 36 bytes.
    const size_t rowsHeld = (convertSource ? (mode == 2 ? 2 : 1) : 0) + (convertDestination ? 1 : 0);
    std::unique_ptr<uint8_t[]> buffer(rowsHeld != 0 ? new uint8_t[workingBytes * widest * rowsHeld] : nullptr);
    uint8_t* rowA = buffer.get();
    uint8_t* rowB = mode == 2 ? rowA + workingBytes * widest : rowA;
    // The output row lies behind the source rows, so swapping those two never involves it.
    uint8_t* destinationRow = buffer.get() + workingBytes * widest * (convertSource ? (mode == 2 ? 2 : 1) : 0);
    // No source row has index -1, so the first pass converts what it needs.
    int32_t heldA = -1, heldB = -1;

    BlitRow convert{};
    // Converts the full source width, since the horizontal sampling can reach the whole row.
    auto convertSourceRow = [&](int32_t y, uint8_t* into) {
        convert.source = source.GetRowPtr(y);
        convert.destination = into;
        convert.sourceBytesPerPixel = uint8_t(sourceBytes);
        convert.destinationBytesPerPixel = uint8_t(workingBytes);
        convert.count = uint64_t(sw);
        convert.sourceWidth = uint64_t(sw);
        RunConverter(toWorking, convert);
    };

    uint32_t y = vertical.start;
    for (int32_t row = 0; row < dh; ++row, y += vertical.step)
    {
        const int32_t y0 = std::min<int32_t>(int32_t(y >> 16), sh - 1);
        // Below the last row there is nothing to blend with, so it is paired with itself.
        const int32_t y1 = y0 + 1 < sh ? y0 + 1 : y0;
        const uint8_t* first = source.GetRowPtr(y0);
        const uint8_t* second = source.GetRowPtr(y1);
        if (convertSource)
        {
            // Reuses converted rows, because y never moves back within the image. Going from rows
            // 0 and 1 to rows 1 and 2 swaps the buffers and converts row 2 alone; while enlarging,
            // repeated rows cost no conversion. The held indices must change together with the
            // buffers, or stale pixels would be blended.
            if (heldA != y0)
            {
                if (mode == 2 && heldB == y0)
                {
                    std::swap(rowA, rowB);
                    std::swap(heldA, heldB);
                }
                else
                {
                    convertSourceRow(y0, rowA);
                    heldA = y0;
                }
            }
            if (mode == 2 && heldB != y1)
            {
                convertSourceRow(y1, rowB);
                heldB = y1;
            }
            first = rowA;
            second = mode == 2 ? rowB : rowA;
        }
        BlitRow scaled{};
        scaled.destination = convertDestination ? destinationRow : destination.GetRowPtr(row);
        scaled.source = first;
        scaled.source2 = second;
        // The kernel sees the working format on both sides; different pixel sizes are dealt with
        // by the converters around it.
        scaled.destinationBytesPerPixel = scaled.sourceBytesPerPixel = uint8_t(workingBytes);
        scaled.count = uint64_t(dw);
        scaled.sourceWidth = uint64_t(sw);
        scaled.x = horizontal.start;
        scaled.step = horizontal.step;
        scaled.fraction = y & 0xFFFFu;
        kernel(scaled);
        if (convertDestination)
        {
            // The row is already scaled, so both widths are now the destination width.
            BlitRow out{};
            out.source = destinationRow;
            out.destination = destination.GetRowPtr(row);
            out.sourceBytesPerPixel = uint8_t(workingBytes);
            out.destinationBytesPerPixel = uint8_t(destinationBytes);
            out.count = uint64_t(dw);
            out.sourceWidth = uint64_t(dw);
            RunConverter(fromWorking, out);
        }
    }
}
