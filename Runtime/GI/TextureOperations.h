#pragma once
// The reductions of the albedo and emission images rendered at twice a GI system's size: covered
// texels are first grown into the uncovered ones (dilation, optionally only within one chart of
// a chart mask), then the image is halved. One form for 4-byte texels (8-bit channels), one for
// 8-byte texels (half-float channels); the fourth channel is the coverage.
#include <cstdint>

class ImageReference;
struct ChartMask;

// The output receives (width >> halvings) x (height >> halvings) texels of 4 bytes.
void ReduceRGBA8Image(const ImageReference& image, int32_t halvings, int32_t dilations, void* output, const ChartMask* chartMask);
// The same with 8-byte texels.
void ReduceRGBAHalfImage(const ImageReference& image, int32_t halvings, int32_t dilations, void* output, const ChartMask* chartMask);

// Float to half precision with the mantissa truncated; values beyond the half range become
// infinity.
uint16_t FloatToHalfTruncated(float value);
