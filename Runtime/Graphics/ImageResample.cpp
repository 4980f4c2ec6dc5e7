// The high-quality resampler: separable filtering through stb_image_resize, and, where a float
// image shrinks along an axis, a project-owned separable pass with a non-negative variant of the
// Mitchell-Netravali kernel, so that no value falls below the smallest source value.
#include <algorithm>
#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

// stb_image_resize falls back on malloc and free unless both macros are defined before its
// implementation is included. They put its scratch memory under the temporary label. The context
// is only evaluated, so the null one handed to stbir_resize does no harm.
#define STBIR_MALLOC(size, context) ((void)(context), VZ_MALLOC_ALIGNED(kMemTempAlloc, (size), 16))
#define STBIR_FREE(pointer, context) ((void)(context), (pointer) != nullptr ? VZ_FREE(kMemTempAlloc, (pointer)) : (void)0)
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-declarations"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
// What the resampler has to know about a texture format: the sample type, the samples per pixel,
// and which of them is alpha, counted from 0 within the pixel.
struct WorkingFormat
{
    uint32_t format;
    stbir_datatype type;
    int channels;
    int alpha;
};

// A format without a row here is refused by ResampleImage. High-range rows have to be float with
// at most four channels, since the shrinking path reads the pixels as floats and sums into four
// slots.
constexpr WorkingFormat kWorkingFormats[] = {
    {1, STBIR_TYPE_UINT8, 1, 0},
    {3, STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE},
    {8, STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE},
    {4, STBIR_TYPE_UINT8, 4, 3},
    {14, STBIR_TYPE_UINT8, 4, 3},
    {5, STBIR_TYPE_UINT8, 4, 0},
    {9, STBIR_TYPE_UINT16, 1, STBIR_ALPHA_CHANNEL_NONE},
    {23, STBIR_TYPE_FLOAT, 3, STBIR_ALPHA_CHANNEL_NONE},
    {6, STBIR_TYPE_FLOAT, 4, 0},
    {20, STBIR_TYPE_FLOAT, 4, 3},
};

// Never negative, and the two pieces meet at 1/6 for x = 1. On whole-sample offsets the weights
// are 1/6, 2/3, 1/6, which add up to 1 but soften the image even when an axis keeps its size.
float CubicBSpline(float x)
{
    x = std::fabs(x);
    if (x < 1.0f)
        return (4.0f + x * x * (3.0f * x - 6.0f)) / 6.0f;
    if (x < 2.0f)
        return (2.0f - x) * (2.0f - x) * (2.0f - x) / 6.0f;
    return 0.0f;
}

// Runs from 8/9 at 0 through 1/18 at 1 to 0 at 2. Between 1 and 2 it dips below zero, to about
// -0.036 at x = 10/7, and that dip is what lets a result fall below its sources.
float Mitchell(float x)
{
    x = std::fabs(x);
    if (x < 1.0f)
        return (7.0f * x * x * x - 12.0f * x * x + 16.0f / 3.0f) / 6.0f;
    if (x < 2.0f)
        return ((-7.0f / 3.0f) * x * x * x + 12.0f * x * x - 20.0f * x + 32.0f / 3.0f) / 6.0f;
    return 0.0f;
}

// Mitchell-Netravali lifted by 2/27 and rescaled by 27/35: no negative lobes, support 2.
float NonNegativeMitchell(float x)
{
    // The lift of 2/27 (about 0.074) exceeds the deepest dip. Over the support's width of 4 it
    // adds 8/27 to an area of 1, and 27/35 brings the 35/27 back to 1. The cut at 2 is needed
    // because the lifted curve is still 2/35 there and would otherwise never end.
    return std::fabs(x) < 2.0f ? (Mitchell(x) + 2.0f / 27.0f) * (27.0f / 35.0f) : 0.0f;
}

// The weights of one output position along an axis: first source index and normalised weights.
struct Contributions
{
    int32_t first = 0;
    int32_t count = 0;
    float* weights = nullptr;
};

// Pixel centres map as in stb_image_resize: output i samples the source at (i + 0.5) / scale - 0.5;
// a shrinking axis widens the kernel by 1 / scale. Samples beyond the edges clamp to them.
void FilterAxis(const float* source, int64_t sourceStride, int64_t sourceStep, float* destination, int64_t destinationStride, int64_t destinationStep,
                int32_t sourceSize, int32_t destinationSize, int32_t lines, int32_t channels)
{
    // Shrinking 16 to 5 gives a scale of 0.3125 and a support of 6.4 source samples on each side,
    // so every source sample still counts; an axis that doesn't shrink uses 2.
    const float scale = float(destinationSize) / float(sourceSize);
    const bool shrink = destinationSize < sourceSize;
    const float support = shrink ? 2.0f / scale : 2.0f;
    for (int32_t i = 0; i < destinationSize; ++i)
    {
        // Shrinking 8 to 4, output 0 has its centre at 0.5 and a support of 4, so j runs from -4
        // to 5. Floor and ceil take in one sample too many at either end, and the kernel gives
        // those a weight of 0.
        const float centre = (float(i) + 0.5f) / scale - 0.5f;
        const int32_t first = int32_t(std::floor(centre - support)), last = int32_t(std::ceil(centre + support));
        // Dividing by the total makes the weights add up to 1, so a constant line stays constant.
        // As neither kernel goes negative, each output is a weighted average that lies between its
        // sources, apart from rounding.
        float total = 0.0f;
        for (int32_t j = first; j <= last; ++j)
            total += shrink ? NonNegativeMitchell((float(j) - centre) * scale) : CubicBSpline(float(j) - centre);
        for (int32_t line = 0; line < lines; ++line)
        {
            float sum[4] = {0, 0, 0, 0};
            for (int32_t j = first; j <= last; ++j)
            {
                const float w = (shrink ? NonNegativeMitchell((float(j) - centre) * scale) : CubicBSpline(float(j) - centre)) / total;
                // More than a shortcut: zero times an infinite sample would be NaN and spoil the
                // whole sum.
                if (w == 0.0f)
                    continue;
                // Strides and steps count floats, not bytes. A sample beyond the edge repeats the
                // edge pixel and keeps its own weight.
                const float* p = source + line * sourceStride + int64_t(std::clamp(j, 0, sourceSize - 1)) * sourceStep;
                for (int32_t c = 0; c < channels; ++c)
                    sum[c] += w * p[c];
            }
            float* out = destination + line * destinationStride + int64_t(i) * destinationStep;
            for (int32_t c = 0; c < channels; ++c)
                out[c] = sum[c];
        }
    }
}

// Float images: the horizontal pass into a temporary of the destination's width, then the vertical.
bool ResampleFloat(const ImageReference& source, const ImageReference& destination, int32_t channels)
{
    const int32_t sw = source.GetWidth(), sh = source.GetHeight(), dw = destination.GetWidth(), dh = destination.GetHeight();
    // The temporary has the new width but still the old height: 16x16 to 5x7 with four channels
    // takes 5 * 16 * 4 * 4 = 1280 bytes. The leading cast keeps the product out of 32-bit
    // arithmetic.
    const size_t temporarySize = size_t(dw) * sh * channels * sizeof(float);
    float* temporary = static_cast<float*>(VZ_MALLOC_ALIGNED(kMemTempAlloc, temporarySize, 16));
    // Nothing has been written to the destination at this point.
    if (temporary == nullptr)
        return false;
    // FilterAxis steps in floats, so row bytes have to be a multiple of 4 here.
    const int64_t sourceStride = source.GetRowBytes() / int64_t(sizeof(float));
    const int64_t destinationStride = destination.GetRowBytes() / int64_t(sizeof(float));
    // Horizontal pass: each of the sh source rows is a line, and neighbouring samples are one
    // pixel apart.
    FilterAxis(reinterpret_cast<const float*>(source.GetImageData()),
               sourceStride,
               channels,
               temporary,
               int64_t(dw) * channels,
               channels,
               sw,
               dw,
               sh,
               channels);
    // Vertical pass: stride and step trade places, so each of the dw columns is a line and
    // neighbouring samples are a whole row apart.
    FilterAxis(temporary,
               channels,
               int64_t(dw) * channels,
               reinterpret_cast<float*>(destination.GetImageData()),
               channels,
               destinationStride,
               sh,
               dh,
               dw,
               channels);
    VZ_FREE(kMemTempAlloc, temporary);
    return true;
}
}

// Looks up the working format, then picks the project's float pass or stb. Both images must
// already share the format, as nothing is converted here.
bool ResampleImage(const ImageReference& source, const ImageReference& destination)
{
    if (source.GetImageData() == nullptr || destination.GetImageData() == nullptr || source.GetFormat() != destination.GetFormat())
        return false;
    const WorkingFormat* working = nullptr;
    for (const WorkingFormat& candidate : kWorkingFormats)
        if (candidate.format == source.GetFormat())
            working = &candidate;
    // Views that walk their rows bottom-up have negative row bytes and are refused, so a flip has
    // to be dealt with by the caller.
    if (working == nullptr || source.GetRowBytes() <= 0 || destination.GetRowBytes() <= 0)
        return false;
    const bool highRange = IsHighRangeTextureFormat(working->format);
    const bool shrinkX = destination.GetWidth() < source.GetWidth(), shrinkY = destination.GetHeight() < source.GetHeight();
    // One shrinking axis is enough to send both through the float pass; the other axis then gets
    // the B-spline inside FilterAxis.
    if (highRange && (shrinkX || shrinkY))
        return ResampleFloat(source, destination, working->channels);
    // The filter is chosen per axis. An axis of unchanged size counts as not shrinking and is
    // softened by the B-spline, so this is no substitute for an exact copy.
    const stbir_filter filterX = shrinkX ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    const stbir_filter filterY = shrinkY ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    // The premultiplied flag keeps stb from weighting colours by alpha, and the linear colour
    // space keeps it from applying a gamma curve: each channel is filtered as stored. A result of
    // 0 means stb failed.
    return stbir_resize(source.GetImageData(),
                        source.GetWidth(),
                        source.GetHeight(),
                        source.GetRowBytes(),
                        destination.GetImageData(),
                        destination.GetWidth(),
                        destination.GetHeight(),
                        destination.GetRowBytes(),
                        working->type,
                        working->channels,
                        working->alpha,
                        STBIR_FLAG_ALPHA_PREMULTIPLIED,
                        STBIR_EDGE_CLAMP,
                        STBIR_EDGE_CLAMP,
                        filterX,
                        filterY,
                        STBIR_COLORSPACE_LINEAR,
                        nullptr) != 0;
}
