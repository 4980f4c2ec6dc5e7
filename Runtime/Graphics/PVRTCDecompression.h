#pragma once
// Software decoding of PVRTC levels (2 and 4 bits per texel) into RGBA32 texels.
#include <cstdint>

// Decodes a PVRTC level whose blocks are in Morton order; width x height texels are written row
// by row with a stride of destinationWidth texels (4 bytes each). The level is read as at least
// two blocks in each direction, wrapping at its edges.
void DecodePVRTC(bool twoBitsPerTexel, int32_t width, int32_t height, const uint8_t* source, int32_t destinationWidth, uint8_t* destination);
