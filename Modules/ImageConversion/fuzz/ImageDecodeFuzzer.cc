// Fuzz target of the PNG and JPEG decoders, which read files the app saved and pictures handed
// in from outside: each decoder reads the header, and a picture of at most 4 megapixels is decoded
// into rows of exactly its size in every destination format the decoder writes, so that a write
// past the rows is caught.
#include <cstdint>
#include <vector>
#include "Modules/ImageConversion/ImageConversionCore.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
template<typename Decoder>
void DecodeInto(const uint8_t* data, size_t size, uint32_t format, uint32_t bytesPerPixel)
{
    Decoder decoder(data, size);
    decoder.ReadHeader();
    const uint64_t pixels = uint64_t(decoder.GetWidth()) * decoder.GetHeight();
    if (decoder.IsFailed() || pixels == 0 || pixels > (uint64_t(1) << 22))
        return;
    std::vector<uint8_t> rows(size_t(pixels) * bytesPerPixel);
    decoder.Decode(rows.data(), int32_t(decoder.GetWidth() * bytesPerPixel), true, format);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    for (uint32_t format : {4u, 5u, 14u})
        DecodeInto<PngDecoder>(data, size, format, 4);
    DecodeInto<JpegDecoder>(data, size, 3, 3);
    DecodeInto<JpegDecoder>(data, size, 14, 4);
    return 0;
}
