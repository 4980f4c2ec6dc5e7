#pragma once
// Row conversion between the blit library's 24 pixel formats: the per-row job record, the
// conversion cells (a scalar kernel and an optional bulk kernel of the same results), the matrix
// that picks a cell for a pair of formats, and the one- or two-stage converter that runs them.
#include <cstdint>

struct BlitRow
{
    uint8_t* destination;
    const uint8_t* source;
    const uint8_t* source2; // lower row of a bilinear pair
    uint8_t destinationBytesPerPixel;
    uint8_t sourceBytesPerPixel;
    uint64_t count;
    uint64_t sourceWidth;
    uint32_t x;    // 16.16 position of the first output pixel
    uint32_t step; // 16.16 step per output pixel
    union
    {
        uint32_t fraction;   // low 16 bits of the vertical position (integer kernels)
        float fractionFloat; // the same as a float (float-like kernels)
    };
};

typedef void (*BlitRowKernel)(const BlitRow& row);

struct ConversionCell
{
    BlitRowKernel scalar = nullptr;
    BlitRowKernel bulk = nullptr;
    uint8_t chunk = 0;
    uint8_t overAccess = 0;
};

// Runs a kernel: the direct invoker calls a row kernel, the split invoker a cell.
typedef void (*BlitInvoker)(const void* argument, const BlitRow& row);

struct BlitKernel
{
    BlitInvoker invoker = nullptr;
    const void* argument = nullptr;
    explicit operator bool() const { return invoker != nullptr; }
    void operator()(const BlitRow& row) const { invoker(argument, row); }
};

class FormatConverter
{
public:
    FormatConverter() = default;
    FormatConverter(const FormatConverter&) = delete;
    FormatConverter& operator=(const FormatConverter&) = delete;
    ~FormatConverter();

    bool IsValid() const { return bool(m_Stage1) && (!m_TwoStage || bool(m_Stage2)); }

private:
    friend bool MakeConverter(uint32_t, uint32_t, FormatConverter&);
    friend void RunConverter(FormatConverter&, const BlitRow&);
    bool m_TwoStage = false;
    BlitKernel m_Stage1;
    BlitKernel m_Stage2;
    uint8_t* m_Scratch = nullptr;
    uint64_t m_ScratchCapacity = 0;
    uint8_t m_IntermediateBytesPerPixel = 0;
};

// Builds the format indexes, the luminance weights and the conversion matrix once.
void EnsureTables();
// The cell of a pair of formats, or null (no direct conversion, or a format outside the table).
const ConversionCell* FindConversionCell(uint32_t sourceFormat, uint32_t destinationFormat);
// Mode 0: the conversion cell's invoker; 1: the point row kernel for the source's bytes per pixel;
// 2: the bilinear row kernel of the source format; else none.
BlitKernel FindKernel(uint32_t sourceFormat, uint32_t destinationFormat, int32_t mode);
// Fills the converter; false (and an invalid converter) when the pair does not convert.
bool MakeConverter(uint32_t sourceFormat, uint32_t destinationFormat, FormatConverter& converter);
void RunConverter(FormatConverter& converter, const BlitRow& row);
// How many leading pixels of a row of `count` a cell gives its bulk kernel (0: scalar only).
uint64_t BulkPixelCount(const ConversionCell& cell, uint64_t count, uint32_t sourceBytesPerPixel, uint32_t destinationBytesPerPixel);
// Formats 15, 16, 17 (half), 6, 18, 19, 20, 23 (float) and 22 (shared exponent).
bool IsFloatLikeBlitFormat(uint32_t format);
// The luminance of an 8-bit colour through the weight table.
uint8_t BlitLuminance(uint8_t r, uint8_t g, uint8_t b);
