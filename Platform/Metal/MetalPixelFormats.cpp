/*
 * Turns a numeric pixel format into the figures that describe its memory: bytes per block, block
 * extent, eight-bit channel count and the sRGB, depth and stencil flags. A switch handles the
 * listed numbers through two small lambdas, and its default branch looks up the ASTC range in a
 * table. The function keeps no state between calls, and a number it does not know yields a default
 * layout rather than an error.
 */
#include "Platform/Metal/MetalTypes.h"

MTLPixelFormatLayout MTLGetPixelFormatLayout(uint32_t format)
{
    MTLPixelFormatLayout layout;
    // Leaves the block extent untouched, so these formats rely on the extent a default layout
    // starts with.
    auto plain = [&](uint32_t bytes, uint32_t eightBitChannels = 0, bool sRGB = false) {
        layout.bytesPerBlock = bytes;
        layout.eightBitChannels = eightBitChannels;
        layout.sRGB = sRGB;
    };
    // Does not touch the channel count or the flags, so block formats carry only their size and
    // extent.
    auto block = [&](uint32_t bytes, uint32_t width, uint32_t height) {
        layout.bytesPerBlock = bytes;
        layout.blockWidth = width;
        layout.blockHeight = height;
    };
    switch (format)
    {
        case 1:
        case 10:
        case 12:
        case 13:
        // Five formats share the one-byte size, but only 1 and 10 report an eight-bit channel; the
        // other three get 0.
        case 14: plain(1, format == 1 || format == 10 ? 1 : 0); break;
        case 11: plain(1, 1, true); break;
        case 20:
        case 22:
        case 23:
        case 24:
        case 25:
        case 40:
        case 41:
        case 42:
        case 43: plain(2); break;
        case 30: plain(2, 2); break;
        case 31: plain(2, 2, true); break;
        case 32:
        case 33:
        case 34: plain(2); break;
        case 53:
        case 54:
        case 55:
        case 60:
        case 62:
        case 63:
        case 64:
        case 65:
        case 72:
        case 73:
        case 74:
        case 90:
        case 91:
        case 92:
        case 93:
        case 94:
        case 554:
        case 555: plain(4); break;
        case 70:
        case 80: plain(4, 4); break;
        case 71:
        case 81: plain(4, 4, true); break;
        case 103:
        case 104:
        case 105:
        case 110:
        case 112:
        case 113:
        case 114:
        case 115:
        case 552:
        case 553: plain(8); break;
        case 123:
        case 124:
        case 125: plain(16); break;
        case 160:
        case 161:
        case 164:
        case 165: block(8, 8, 4); break; // 2 bits per pixel
        case 162:
        case 163:
        case 166:
        case 167: block(8, 4, 4); break;
        case 170:
        case 172:
        case 180:
        case 181:
        case 182:
        case 183: block(8, 4, 4); break;
        case 174:
        case 176:
        case 178:
        case 179: block(16, 4, 4); break;
        // Two pixels side by side share four bytes, so a row of 4 pixels is 2 blocks, or 8 bytes.
        case 240: block(4, 2, 1); break;
        case 252:
            plain(4);
            layout.depth = true;
            break;
        case 253:
            plain(1);
            layout.stencil = true;
            break;
        case 260:
            plain(8);
            layout.depth = layout.stencil = true;
            break;
        case 261:
            plain(8);
            layout.stencil = true;
            break;
        default:
            // ASTC: 16 bytes per block; sRGB and LDR variants side by side from 186 (4x4 sRGB) up.
            if (format >= 186 && format <= 218)
            {
                static const uint8_t kExtents[][3] = {{186, 4, 4},
                                                      {187, 5, 4},
                                                      {188, 5, 5},
                                                      {189, 6, 5},
                                                      {190, 6, 6},
                                                      {192, 8, 5},
                                                      {193, 8, 6},
                                                      {194, 8, 8},
                                                      {195, 10, 5},
                                                      {196, 10, 6},
                                                      {197, 10, 8},
                                                      {198, 10, 10},
                                                      {199, 12, 10},
                                                      {200, 12, 12}};
                // Folds the upper part of the range onto the table's keys: 204 becomes 186 (4x4)
                // and 218 becomes 200 (12x12).
                const uint32_t srgb = format >= 204 ? format - 18 : format;
                // Keys without a row, such as 191 or 201 to 203, match nothing and leave the
                // layout at its defaults.
                for (const auto& extent : kExtents)
                    if (extent[0] == srgb)
                        block(16, extent[1], extent[2]);
            }
            break;
    }
    return layout;
}
