/*
 * Converts rows of pixels between formats through a matrix of cells, built on the first lookup and
 * then shared by all callers. A cell holds a scalar kernel and sometimes a bulk kernel, and
 * lookups wrap it as an invoker plus an argument, so callers run both kinds alike. Where a pair
 * has no cell, a converter chains two cells through a scratch row in an intermediate format. The
 * index and luminance tables must be built before the unexported lookups are used, which is why
 * the public entry points build them first.
 */
#include "External/BlitSDK/BlitOperations/BlitterConversion.h"
#include <algorithm>
#include <atomic>
#include "External/BlitSDK/BlitOperations/BlitterKernels.h"
#include "External/BlitSDK/BlitOperations/BlitterPixels.h"
#include "External/BlitSDK/BlitOperations/PixelFormatDesc.h"

namespace
{
// The library's formats in its own order: index i + 1 for kFormats[i].
constexpr uint32_t kFormats[24] = {5, 1001, 1, 7, 3, 1002, 2, 8, 1000, 13, 14, 4, 63, 62, 9, 18, 19, 23, 20, 6, 15, 16, 17, 22};

// Index 0 means "not in the table", so formats count from 1 and the matrix is 25 wide for 24
// formats. Static storage starts zeroed, which leaves unlisted formats at 0 and unset cells
// without a scalar kernel.
struct Tables
{
    uint8_t lowIndex[72];
    uint8_t internalIndex[3];
    uint8_t luminance[256][3];
    ConversionCell cells[25][25];
};
Tables s_Tables;
std::atomic<bool> s_TablesBuilt{false};

uint32_t IndexOf(uint32_t format)
{
    if (format < 72)
        return s_Tables.lowIndex[format];
    if (format >= 1000 && format <= 1002)
        return s_Tables.internalIndex[format - 1000];
    return 0;
}

template<uint32_t S, uint32_t D>
inline void ConvertPixel(const uint8_t* s, uint8_t* d)
{
    using namespace blit;
    // Going through the 8-bit path would drop the low byte of a 16-bit value, so this pair scales
    // directly: 65535 gives 1.0 in all four components.
    if constexpr (S == 9 && D == 6)
    {
        const float v = float(Load16(s)) / 65535.0f;
        const float c[4] = {v, v, v, v};
        Pixel<6>::StoreF(d, c);
    }
    else if constexpr (S == 6 && D == 9)
    {
        // Alpha, the first stored component, unclamped: the low 16 bits of its truncation.
        Store16(d, uint32_t(int32_t(LoadFloat(s) * 65535.0f)));
    }
    else if constexpr (!IsFloatLike(S) && !IsFloatLike(D))
    {
        uint8_t c[4];
        Pixel<S>::Load8(s, c);
        Pixel<D>::Store8(d, c);
    }
    else if constexpr (!IsFloatLike(S))
    {
        uint8_t b[4];
        Pixel<S>::Load8(s, b);
        float c[4];
        // A true division and a multiplication by a rounded reciprocal can differ in the last bit,
        // so the two forms are not interchangeable.
        for (int i = 0; i < 4; ++i)
            c[i] = (S == 5 && D == 22) ? float(b[i]) / 255.0f : float(b[i]) * kByteToFloat;
        Pixel<D>::StoreF(d, c);
    }
    else if constexpr (!IsFloatLike(D))
    {
        float c[4];
        Pixel<S>::LoadF(s, c);
        const uint8_t b[4] = {FloatToByte(c[0]), FloatToByte(c[1]), FloatToByte(c[2]), FloatToByte(c[3])};
        Pixel<D>::Store8(d, b);
    }
    else if constexpr ((S == 15 || S == 16 || S == 17) && S == D)
    {
        std::memcpy(d, s, S == 15 ? 2 : S == 16 ? 4 : 8);
    }
    else
    {
        float c[4];
        Pixel<S>::LoadF(s, c);
        Pixel<D>::StoreF(d, c);
    }
}

// The strides come from the row, not from S and D, so the caller must fill in the bytes per pixel
// that match the two formats.
template<uint32_t S, uint32_t D>
void ConvertRow(const BlitRow& row)
{
    const uint8_t* s = row.source;
    uint8_t* d = row.destination;
    for (uint64_t i = 0; i < row.count; ++i, s += row.sourceBytesPerPixel, d += row.destinationBytesPerPixel)
        ConvertPixel<S, D>(s, d);
}

// Here the argument is the row kernel itself, cast to a data pointer; in the split invoker it is a
// cell. Pairing an invoker with the other kind of argument would call or read garbage.
void DirectInvoke(const void* argument, const BlitRow& row)
{
    reinterpret_cast<BlitRowKernel>(const_cast<void*>(argument))(row);
}

void SplitInvoke(const void* argument, const BlitRow& row)
{
    const ConversionCell& cell = *static_cast<const ConversionCell*>(argument);
    const uint64_t bulk = BulkPixelCount(cell, row.count, row.sourceBytesPerPixel, row.destinationBytesPerPixel);
    if (bulk == 0)
    {
        cell.scalar(row);
        return;
    }
    // The bulk part must run first: with a 3-byte destination it writes 4 bytes past its last
    // chunk, into pixels that the scalar tail then overwrites with their proper values.
    BlitRow head = row;
    head.count = bulk;
    cell.bulk(head);
    BlitRow tail = row;
    tail.source += bulk * row.sourceBytesPerPixel;
    tail.destination += bulk * row.destinationBytesPerPixel;
    tail.count = row.count - bulk;
    if (tail.count != 0)
        cell.scalar(tail);
}

// The chunk and over-access count only where a bulk kernel exists. For 63 to 18 a chunk of 16 is
// passed, but the lookup returns null, so the cell keeps chunk 0 and stays scalar.
template<uint32_t S, uint32_t D>
void SetCell(uint8_t chunk = 0, uint8_t overAccess = 0)
{
    ConversionCell& cell = s_Tables.cells[IndexOf(S)][IndexOf(D)];
    cell.scalar = &ConvertRow<S, D>;
    cell.bulk = chunk != 0 ? blit::FindBulkKernel(S, D) : nullptr;
    cell.chunk = cell.bulk != nullptr ? chunk : 0;
    cell.overAccess = cell.bulk != nullptr ? overAccess : 0;
}

template<uint32_t S, uint32_t... D>
void SetCells()
{
    (SetCell<S, D>(), ...);
}

// The indexes come first because SetCell finds its cell through them; otherwise all cells would
// land on [0][0]. Format 5 has a cell to and from every other format, and 20 to and from every
// other float-like one, which the two-stage converter relies on. No format has a cell to itself.
void BuildTables()
{
    for (uint32_t i = 0; i < 24; ++i)
    {
        if (kFormats[i] < 72)
            s_Tables.lowIndex[kFormats[i]] = uint8_t(i + 1);
        else
            s_Tables.internalIndex[kFormats[i] - 1000] = uint8_t(i + 1);
    }
    for (int i = 0; i < 256; ++i)
    {
        s_Tables.luminance[i][0] = uint8_t(float(i) * 0.299f);
        s_Tables.luminance[i][1] = uint8_t(float(i) * 0.587f);
        s_Tables.luminance[i][2] = uint8_t(float(i) * 0.114f);
    }
    SetCells<5, 1001, 7, 1002, 2, 13, 62, 9, 18, 19, 23, 15, 16, 17, 22>();
    SetCell<5, 1>(4, 0), SetCell<5, 3>(4, 4), SetCell<5, 8>(4, 4), SetCell<5, 1000>(4, 0), SetCell<5, 14>(4, 0), SetCell<5, 4>(4, 0);
    SetCell<5, 63>(4, 0), SetCell<5, 20>(4, 0), SetCell<5, 6>(4, 0);
    SetCell<1001, 5>(4, 0), SetCell<1001, 3>(4, 4), SetCells<1001, 7, 2>();
    SetCells<1, 5>();
    SetCells<7, 5, 1001, 3, 2, 8>();
    SetCell<3, 5>(4, 4), SetCells<3, 1001, 7, 2>();
    SetCells<1002, 5, 4>();
    SetCells<2, 5, 1001, 7, 3, 1000>();
    SetCell<8, 5>(4, 4);
    SetCell<1000, 5>(4, 0);
    SetCells<13, 5, 1000>();
    SetCell<14, 5>(4, 0), SetCell<14, 1000>(4, 0), SetCell<14, 4>(4, 0);
    SetCell<4, 5>(4, 0), SetCell<4, 1000>(4, 0), SetCells<4, 1002>();
    SetCell<63, 5>(4, 0), SetCell<63, 18>(16, 0);
    SetCells<62, 5>(), SetCell<62, 19>(8, 0);
    SetCells<9, 5, 6>();
    SetCell<18, 5>(4, 0), SetCell<18, 63>(16, 0), SetCells<18, 19, 23, 20, 6, 15, 16, 17>();
    SetCell<19, 5>(4, 8), SetCells<19, 18, 23, 20, 6, 15, 16, 17>();
    SetCell<23, 5>(4, 4), SetCells<23, 18, 19, 20, 6, 15, 16, 17>();
    SetCell<20, 5>(4, 0), SetCells<20, 18, 19, 23, 6, 15, 16, 17, 22>();
    SetCells<6, 5, 9, 18, 19, 23, 20, 15, 16, 17>();
    SetCells<15, 5, 18, 19, 23, 20, 6, 16, 17>();
    SetCells<16, 5, 18, 19, 23, 20, 6, 15, 17>();
    SetCells<17, 5, 18, 19, 23, 20, 6, 15, 16>();
    SetCells<22, 5, 20>();
}
}

// Reads the table without building it. Each weight is truncated separately, so white gives 76 +
// 149 + 29 = 254, and the sum cannot overflow a byte.
uint8_t blit::Luminance(uint8_t r, uint8_t g, uint8_t b)
{
    return uint8_t(s_Tables.luminance[r][0] + s_Tables.luminance[g][1] + s_Tables.luminance[b][2]);
}

uint8_t BlitLuminance(uint8_t r, uint8_t g, uint8_t b)
{
    EnsureTables();
    return blit::Luminance(r, g, b);
}

void EnsureTables()
{
    // The acquire load pairs with the release store below: a thread that sees true also sees the
    // finished tables.
    if (s_TablesBuilt.load(std::memory_order_acquire))
        return;
    // Two threads arriving together both build: they write the same values.
    BuildTables();
    s_TablesBuilt.store(true, std::memory_order_release);
}

bool IsFloatLikeBlitFormat(uint32_t format)
{
    return blit::IsFloatLike(format);
}

const ConversionCell* FindConversionCell(uint32_t sourceFormat, uint32_t destinationFormat)
{
    EnsureTables();
    const uint32_t s = IndexOf(sourceFormat), d = IndexOf(destinationFormat);
    if (s == 0 || d == 0 || s_Tables.cells[s][d].scalar == nullptr)
        return nullptr;
    // Points into static storage, so the cell stays valid for the whole run and is not the
    // caller's to free.
    return &s_Tables.cells[s][d];
}

// Returns a multiple of the chunk, since bulk kernels step whole chunks, and 0 when fewer than two
// chunks fit. For 3 to 5 (chunk 4, over-access 4) the 3-byte side needs 2 pixels held back: a row
// of 10 leaves 8, all bulk, while a row of 9 leaves 7, a single chunk, so it runs scalar.
uint64_t BulkPixelCount(const ConversionCell& cell, uint64_t n, uint32_t sourceBytesPerPixel, uint32_t destinationBytesPerPixel)
{
    if (cell.bulk == nullptr || cell.chunk == 0)
        return 0;
    const uint64_t c = cell.chunk;
    if (n / c < 2)
        return 0;
    uint64_t held = n;
    if (cell.overAccess != 0)
    {
        const uint64_t h = std::max((cell.overAccess + sourceBytesPerPixel - 1) / sourceBytesPerPixel,
                                    (cell.overAccess + destinationBytesPerPixel - 1) / destinationBytesPerPixel);
        // The comparison keeps the unsigned subtraction from wrapping on short rows.
        held = n > h ? n - h : 0;
    }
    if (held / c < 2)
        return 0;
    return (held / c) * c;
}

// The destination format matters only in mode 0; the scaling kernels are chosen from the source
// alone. An empty kernel means nothing was found, so test it before calling.
BlitKernel FindKernel(uint32_t sourceFormat, uint32_t destinationFormat, int32_t mode)
{
    BlitKernel kernel;
    if (mode == 0)
    {
        if (const ConversionCell* cell = FindConversionCell(sourceFormat, destinationFormat))
        {
            if (cell->bulk != nullptr)
                kernel = BlitKernel{&SplitInvoke, cell};
            else
                kernel = BlitKernel{&DirectInvoke, reinterpret_cast<const void*>(cell->scalar)};
        }
        return kernel;
    }
    BlitRowKernel row = nullptr;
    if (mode == 1)
        row = blit::GetPointRowKernel(GetPixelFormatDesc(sourceFormat).BytesPerPixel());
    else if (mode == 2)
        row = blit::GetBilinearRowKernel(sourceFormat);
    if (row != nullptr)
        kernel = BlitKernel{&DirectInvoke, reinterpret_cast<const void*>(row)};
    return kernel;
}

// The converter is the sole owner of the scratch row, as copying is deleted; a one-stage converter
// never allocates one, and deleting null does nothing.
FormatConverter::~FormatConverter()
{
    delete[] m_Scratch;
}

bool MakeConverter(uint32_t sourceFormat, uint32_t destinationFormat, FormatConverter& converter)
{
    converter.m_TwoStage = false;
    converter.m_Stage1 = converter.m_Stage2 = BlitKernel();
    converter.m_Stage1 = FindKernel(sourceFormat, destinationFormat, 0);
    if (!converter.m_Stage1)
    {
        // Float-like pairs go through 20 to keep float precision, as in 15 to 20 to 22; others go
        // through 5 and are cut to 8 bits, as in 3 to 5 to 8. Converting 5 or 20 to itself finds
        // neither stage, so the converter ends up invalid.
        const uint32_t intermediate = blit::IsFloatLike(sourceFormat) && blit::IsFloatLike(destinationFormat) ? 20 : 5;
        converter.m_TwoStage = true;
        converter.m_Stage1 = FindKernel(sourceFormat, intermediate, 0);
        converter.m_Stage2 = FindKernel(intermediate, destinationFormat, 0);
        converter.m_IntermediateBytesPerPixel = uint8_t(GetPixelFormatDesc(intermediate).BytesPerPixel());
    }
    return converter.IsValid();
}

// Needs a valid converter, because an empty stage would call a null invoker. Two-stage runs write
// the converter's own scratch row, so threads must not share one converter.
void RunConverter(FormatConverter& converter, const BlitRow& row)
{
    if (!converter.m_TwoStage)
    {
        converter.m_Stage1(row);
        return;
    }
    if (converter.m_ScratchCapacity < row.count)
    {
        delete[] converter.m_Scratch;
        converter.m_Scratch = new uint8_t[row.count * converter.m_IntermediateBytesPerPixel];
        converter.m_ScratchCapacity = row.count;
    }
    BlitRow first = row;
    first.destination = converter.m_Scratch;
    first.destinationBytesPerPixel = converter.m_IntermediateBytesPerPixel;
    converter.m_Stage1(first);
    BlitRow second = row;
    second.source = converter.m_Scratch;
    second.sourceBytesPerPixel = converter.m_IntermediateBytesPerPixel;
    converter.m_Stage2(second);
}
