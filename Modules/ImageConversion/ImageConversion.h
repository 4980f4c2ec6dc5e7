#pragma once
// Pictures to and from file bytes: PNG, TGA and EXR writers over CPU images, the PNG file save,
// and the loading of PNG and JPEG bytes into 2D textures (an 8 x 8 error image for bytes that do
// not decode). Every writer walks the rows from the last in memory to the first, except TGA,
// which keeps the memory order with a bottom-left origin.
#include <cstddef>
#include <cstdint>
#include "Modules/ImageConversion/ImageConversionCore.h"
#include "Runtime/Core/Containers/String.h"

class ImageReference;
class Texture2D;

typedef bool (*ImageRowWriter)(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, uint32_t textureFormat,
                               dynamic_array<uint8_t>& output, AppendBytesFunction append);

// Converts the image to 8-bit RGBA (with alpha) or RGB and runs the writer; true when it wrote.
bool EncodeImageWithWriter(const ImageReference& image, dynamic_array<uint8_t>& output, ImageRowWriter writer);
// The row writers: format 3 or 4.
bool WritePNG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, uint32_t textureFormat, dynamic_array<uint8_t>& output,
              AppendBytesFunction append);
bool WriteTGA(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, uint32_t textureFormat, dynamic_array<uint8_t>& output,
              AppendBytesFunction append);
bool EncodeImageToJPG(const ImageReference& image, dynamic_array<uint8_t>& output, int32_t quality);
// Flags: 1 32-bit float channels (else half), 2 ZIP, 4 RLE, 8 PIZ compression.
bool EncodeImageToEXR(const ImageReference& image, dynamic_array<uint8_t>& output, int32_t flags);
// PNG-encodes and writes the file; false when either fails.
bool SaveImageAsPNGFile(const ImageReference& image, core::string_ref path);

// The 8 x 8 RGB picture (white with a red question mark) that a picture which cannot be decoded
// becomes, rows bottom-up.
extern const uint8_t kErrorImageRGB[192];

// Decodes the bytes into the texture (detected by the first byte: 0xFF JPEG, 0x89 PNG), then
// uploads it. Compression request 0 none, 2 DXT5 where the device samples it.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t length, int32_t compression, bool markNonReadable);
// The same without the upload.
bool DecodeImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t length, int32_t compression, bool markNonReadable);
