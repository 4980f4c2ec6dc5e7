#pragma once
// The blit library's row kernels, shared between its units: the bulk conversion kernels (16-byte
// loads, stores and shuffles; the same results as the scalar kernels), and the point and bilinear
// scaling kernels.
#include "External/BlitSDK/BlitOperations/BlitterConversion.h"

namespace blit
{
// The bulk kernel of a pair of formats, or null.
BlitRowKernel FindBulkKernel(uint32_t sourceFormat, uint32_t destinationFormat);
// Point kernels exist for 1, 2, 3 and 4 bytes per pixel.
BlitRowKernel GetPointRowKernel(uint32_t bytesPerPixel);
// Bilinear kernels of the integer working formats and the float-like formats.
BlitRowKernel GetBilinearRowKernel(uint32_t format);

// 16.16 start and step of bilinear sampling along one axis of the given sizes.
struct Axis
{
    uint32_t start, step;
};
Axis BilinearAxis(int64_t source, int64_t destination);
}
