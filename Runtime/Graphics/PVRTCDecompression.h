#pragma once
// Software decoding of PVRTC levels (2 and 4 bits per texel) into RGBA32 texels.
#include <cstdint>

// One colour of a block: red, green and blue in 5 bits and alpha in 4 after unpacking; 8 bits each
// after interpolation.
struct PVRTCColor
{
    int32_t r, g, b, a;
};

// Colours A and B (in that order) of a block whose colour word is the block's second word.
void UnpackPVRTCBlockColors(uint32_t modulationWord, uint32_t colorWord, PVRTCColor colors[2]);

// The colour of a texel x, y pixels from the top-left block's centre of a 2 x 2 block
// neighbourhood: p the top-left block's colour, qMinusP the top-right's minus it, r the
// bottom-left's and sMinusR the bottom-right's minus it; 8-bit channels.
PVRTCColor InterpolatePVRTCColors4bpp(const PVRTCColor& p, const PVRTCColor& qMinusP, const PVRTCColor& r, const PVRTCColor& sMinusR, int32_t x,
                                      int32_t y);
PVRTCColor InterpolatePVRTCColors2bpp(const PVRTCColor& p, const PVRTCColor& qMinusP, const PVRTCColor& r, const PVRTCColor& sMinusR, int32_t x,
                                      int32_t y);

// Decodes a PVRTC level whose blocks are in Morton order; width x height texels are written row
// by row with a stride of destinationWidth texels (4 bytes each). The level is read as at least
// two blocks in each direction, wrapping at its edges.
void DecodePVRTC(bool twoBitsPerTexel, int32_t width, int32_t height, const uint8_t* source, int32_t destinationWidth, uint8_t* destination);
