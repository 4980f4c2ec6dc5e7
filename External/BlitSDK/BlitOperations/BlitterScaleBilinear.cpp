// Scaling of float-like formats: bilinear in single precision, halves widened and narrowed,
// shared-exponent colours decoded and encoded again; mixed float and integer pairs through a
// temporary image in the float-like format.
#include <algorithm>
#include "External/BlitSDK/BlitOperations/Blitter.h"
#include "External/BlitSDK/BlitOperations/BlitterKernels.h"
#include "External/BlitSDK/BlitOperations/BlitterPixels.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// How the components of a pixel are stored: separate floats, separate halves, or three colours
// packed into one word.
enum class Component
{
    kFloat,
    kHalf,
    kShared,
};

// Gives FloatBilinearRow one interface for loading and storing. Components stay in memory order,
// which is enough for blending and lets formats 20 and 6 share an instance.
template<Component C, int N>
struct FloatPixel
{
    // The shared form takes 4 bytes whatever N is, since its components have no bytes of their
    // own.
    static constexpr int kBytes = C == Component::kFloat ? 4 * N : C == Component::kHalf ? 2 * N : 4;
    static constexpr int kChannels = C == Component::kShared ? 3 : N;
    static void Load(const uint8_t* p, float c[4])
    {
        // Packed colours must be decoded before blending, as their mantissas mean nothing without
        // the common exponent. For the other kinds just the first N elements are filled, so
        // callers may read no more than kChannels.
        if constexpr (C == Component::kShared)
            blit::Pixel<22>::LoadF(p, c);
        else
            for (int i = 0; i < N; ++i)
                c[i] = C == Component::kFloat ? blit::LoadFloat(p + 4 * i) : blit::LoadHalf(p + 2 * i);
    }
    static void Store(uint8_t* p, const float c[4])
    {
        if constexpr (C == Component::kShared)
            blit::Pixel<22>::StoreF(p, c);
        else
            for (int i = 0; i < N; ++i)
            {
                if constexpr (C == Component::kFloat)
                    blit::StoreFloat(p + 4 * i, c[i]);
                else
                    blit::StoreHalf(p + 2 * i, c[i]);
            }
    }
};

// Same walk as the integer bilinear kernel, but with float weights and no truncation between the
// two directions. The vertical weight comes from fractionFloat, not from fraction.
template<typename P>
void FloatBilinearRow(const BlitRow& row)
{
    const uint64_t last = row.sourceWidth - 1;
    const float fy = row.fractionFloat;
    uint32_t x = row.x;
    uint8_t* d = row.destination;
    for (uint64_t i = 0; i < row.count; ++i, x += row.step, d += P::kBytes)
    {
        const uint64_t h = std::min<uint64_t>(x >> 16, last);
        const uint64_t h1 = row.sourceWidth < 2 ? h : std::min<uint64_t>(h + 1, last);
        // Scales the low 16 bits to a weight from 0 up to 65535 / 65536, so it stays below 1.
        const float fx = float(x & 0xFFFFu) * (1.0f / 65536.0f);
        // Elements beyond kChannels stay 1 and are never left uninitialised when the array is
        // passed to Store.
        float p00[4], p01[4], p10[4], p11[4], out[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        P::Load(row.source + h * P::kBytes, p00);
        P::Load(row.source + h1 * P::kBytes, p01);
        P::Load(row.source2 + h * P::kBytes, p10);
        P::Load(row.source2 + h1 * P::kBytes, p11);
        for (int c = 0; c < P::kChannels; ++c)
            out[c] = (1.0f - fy) * ((1.0f - fx) * p00[c] + fx * p01[c]) + fy * ((1.0f - fx) * p10[c] + fx * p11[c]);
        P::Store(d, out);
    }
}

bool SameSize(const ImageReference& a, const ImageReference& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}
}

// BlitterScale.cpp declares this function itself and falls back on it, so it must stay at global
// scope with the same signature in both places.
BlitRowKernel GetFloatBilinearRowKernel(uint32_t format);
BlitRowKernel GetFloatBilinearRowKernel(uint32_t format)
{
    switch (format)
    {
        case 18: return &FloatBilinearRow<FloatPixel<Component::kFloat, 1>>;
        case 19: return &FloatBilinearRow<FloatPixel<Component::kFloat, 2>>;
        case 23: return &FloatBilinearRow<FloatPixel<Component::kFloat, 3>>;
        case 20:
        case 6: return &FloatBilinearRow<FloatPixel<Component::kFloat, 4>>;
        case 15: return &FloatBilinearRow<FloatPixel<Component::kHalf, 1>>;
        case 16: return &FloatBilinearRow<FloatPixel<Component::kHalf, 2>>;
        case 17: return &FloatBilinearRow<FloatPixel<Component::kHalf, 4>>;
        case 22: return &FloatBilinearRow<FloatPixel<Component::kShared, 3>>;
        default: return nullptr;
    }
}

// Blending takes place in a float-like format, so an integer image is converted before scaling and
// a float one after it. Modes 1 and 2 both blend here; there is no point sampling on this path.
void Blitter::ScaleFloat(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    const bool scaling = !SameSize(source, destination) && (mode == 1 || mode == 2);
    const bool sourceFloat = IsFloatLikeBlitFormat(source.GetFormat()), destinationFloat = IsFloatLikeBlitFormat(destination.GetFormat());
    if (!scaling)
        Remap(source, destination);
    else if (sourceFloat && destinationFloat)
        ScaleBilinearFloat(source, destination);
    else if (sourceFloat)
    {
        // Already has the destination size but still the source format, so the Remap that follows
        // converts pixel for pixel.
        Image temporary(destination.GetWidth(), destination.GetHeight(), source.GetFormat());
        ScaleBilinearFloat(source, temporary);
        Remap(temporary, destination);
    }
    else
    {
        // Has the source size and the destination format; values are widened first so that
        // blending doesn't round to integer steps.
        Image temporary(source.GetWidth(), source.GetHeight(), destination.GetFormat());
        Remap(source, temporary);
        ScaleBilinearFloat(temporary, destination);
    }
}

// Needs the same format on both sides. Two different float-like formats, such as 15 and 16, can be
// remapped at equal size but are refused here, with a report and an untouched destination.
void Blitter::ScaleBilinearFloat(const ImageReference& source, const ImageReference& destination)
{
    if (source.GetFormat() != destination.GetFormat())
    {
        ReportFormatted("External/BlitSDK/BlitOperations/BlitterScaleBilinear",
                        693,
                        kModeError,
                        0,
                        "Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    const BlitRowKernel kernel = GetFloatBilinearRowKernel(source.GetFormat());
    // Without a kernel or pixels there is nothing to do, and the call ends without a report.
    if (kernel == nullptr || source.GetImageData() == nullptr || destination.GetImageData() == nullptr)
        return;
    const int64_t sw = source.GetWidth(), sh = source.GetHeight(), dw = destination.GetWidth(), dh = destination.GetHeight();
    const blit::Axis horizontal = blit::BilinearAxis(sw, dw), vertical = blit::BilinearAxis(sh, dh);
    // Rows advance in 16.16 steps just as pixels do within a row.
    uint32_t y = vertical.start;
    const uint8_t bytes = uint8_t(GetBytesFromTextureFormat(source.GetFormat()));
    for (int32_t row = 0; row < int32_t(dh); ++row, y += vertical.step)
    {
        const int32_t row0 = std::min<int32_t>(int32_t(y >> 16), int32_t(sh) - 1);
        // The last row serves as its own lower neighbour, so the kernel has two valid row
        // pointers.
        const int32_t row1 = row0 + 1 < sh ? row0 + 1 : row0;
        BlitRow job{};
        job.destination = destination.GetRowPtr(row);
        job.source = source.GetRowPtr(row0);
        job.source2 = source.GetRowPtr(row1);
        job.destinationBytesPerPixel = job.sourceBytesPerPixel = bytes;
        job.count = uint64_t(dw);
        job.sourceWidth = uint64_t(sw);
        job.x = horizontal.start;
        job.step = horizontal.step;
        // The kernel takes the vertical weight as a float; the integer fraction stays zero in this
        // job.
        job.fractionFloat = float(y & 0xFFFFu) * (1.0f / 65536.0f);
        kernel(job);
    }
}
