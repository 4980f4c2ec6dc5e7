#pragma once
// Small device-layer helpers: the shader level reported to scripts and statistics, and the
// centred aspect-keeping rectangle used when the final image is blitted to the screen.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Index 0 to 7 into the shader levels 20, 25, 30, 35, 40, 45, 46, 50, from the capabilities'
// shader feature bits.
int32_t ShaderLevelIndexFromCaps(uint32_t featureBits);
int32_t GetShaderLevelFromCaps(uint32_t featureBits);

// The largest rectangle of the source's aspect inside the destination, centred (truncating
// divisions); empty for a source of zero width or height.
RectInt FitRectKeepAspect(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth, int32_t destinationHeight);
