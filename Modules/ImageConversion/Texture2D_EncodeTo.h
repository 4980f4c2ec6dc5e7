#pragma once
// Encoding a readable 2D texture's level 0 into file bytes: the format checks and the dispatch to
// the PNG, JPEG, EXR and TGA encoders.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Texture2D;

enum TextureEncodeFormat : int32_t
{
    kTexEncodePNG = 0,
    kTexEncodeJPG = 1,
    kTexEncodeEXR = 2,
    kTexEncodeTGA = 3,
};

// "PNG", "JPG", "EXR", "TGA", or "<Unknown 'TextureEncodeFormat' value>".
const char* GetTextureEncodeFormatLabel(int32_t format);

// Appends the encoded file to the output. The fourth argument is the JPEG quality, or the EXR
// flags (1 float channels, 2 ZIP, 4 RLE, 8 PIZ); PNG and TGA ignore it.
bool EncodeTo(Texture2D& texture, dynamic_array<uint8_t>& output, int32_t format, int32_t flagsOrQuality);
