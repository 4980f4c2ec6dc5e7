#pragma once
// Software decoding of block-compressed texture levels (ETC1, ETC2, EAC, PVRTC, ASTC through the codec
// kit), the Crunch wrapper, and whole-image conversion between graphics formats.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

// Decodes a level of sourceFormat into outputFormat texels, row by row with a stride of
// destinationWidth texels; true when the source format is one this decodes (also when the output
// format writes nothing), false otherwise with nothing written.
bool DecompressNativeTextureFormat(uint32_t sourceFormat, uint32_t outputFormat, int32_t width, int32_t height, const void* source,
                                   int32_t destinationWidth, int32_t destinationHeight, void* destination);
bool DecompressNativeTextureFormat(uint32_t sourceFormat, uint32_t outputFormat, int32_t width, int32_t height, int32_t ignored, const void* source,
                                   int32_t destinationWidth, int32_t destinationHeight, void* destination);

// Unpacks Crunch data into a new buffer (label, 16-byte aligned) holding the mip chains of
// imageCount images from firstMip; size and format become the output's. Null on failure.
uint8_t* DecompressCrunchTexture(const void* data, uint32_t& size, uint32_t& format, int32_t mipCount, int32_t width, int32_t height,
                                 int32_t imageCount, MemLabelId label, int32_t firstMip);

// The codec kit's report of an internal error.
void ReportASTCInternalError(const char* file, int32_t line);

// Converts count consecutive images between two graphics formats: compressed sources through the
// decoder, uncompressed ones through blits.
void ConvertImages(uint32_t sourceFormat, const void* source, uint32_t destinationFormat, void* destination, uint32_t destinationRowBytes,
                   int32_t width, int32_t height, int32_t count);
void ConvertImages(uint32_t sourceFormat, const void* source, uint32_t destinationFormat, void* destination, int32_t width, int32_t height,
                   int32_t count);
