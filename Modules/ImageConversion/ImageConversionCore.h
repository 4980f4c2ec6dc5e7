#pragma once
// The codecs over libjpeg (interface 62) and libpng: the JPEG writer and the PNG and JPEG
// decoders. Library errors come back through setjmp return points that hold no C++ objects, and
// end the call with a failure; decoders never write past the rows they were given.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

// Appends bytes to an encoder's output; growth takes the larger of the needed size and one and a
// half times the old capacity.
typedef void (*AppendBytesFunction)(dynamic_array<uint8_t>& output, const void* bytes, size_t length);
void AppendToByteArray(dynamic_array<uint8_t>& output, const void* bytes, size_t length);

// RGB rows (format 3), written last memory row first; false on any libjpeg error.
bool WriteJPEG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, int32_t quality, dynamic_array<uint8_t>& output,
               AppendBytesFunction append);

// The file bytes a decoder reads: copies up to the count asked, advancing.
struct MemoryReader
{
    const uint8_t* data = nullptr;
    uint64_t remaining = 0;
    size_t Read(void* destination, size_t count);
};

typedef size_t (*ImageReadCallback)(void* context, void* destination, size_t count);

// One picture's decoder: ReadHeader gives the size (or fails with 0 x 0); Decode writes every row
// in a format 4 (RGBA), 5 (ARGB) or 14 (BGRA), and for JPEG also 3 (RGB) and 8 (BGR), flipping
// so that the file's first row lands in the last row of memory.
class ImageDecoder
{
public:
    // Over the bytes; no data starts the decoder failed.
    ImageDecoder(const void* data, size_t length);
    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Reads through another source than the bytes, then the header.
    void Open(ImageReadCallback read, void* context);
    virtual void ReadHeader() = 0;
    virtual void Decode(uint8_t* destination, int32_t rowBytes, bool flip, uint32_t format) = 0;

    bool IsFailed() const { return m_Failed; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    size_t ReadBytes(void* destination, size_t count) { return m_Read(m_Context, destination, count); }

protected:
    void Fail();

    bool m_Failed = false;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    void* m_Context = nullptr;
    ImageReadCallback m_Read = nullptr;
    MemoryReader m_Reader;
};

struct png_struct_def;
struct png_info_def;

class PngDecoder : public ImageDecoder
{
public:
    using ImageDecoder::ImageDecoder;
    ~PngDecoder() override { Release(); }
    void ReadHeader() override;
    void Decode(uint8_t* destination, int32_t rowBytes, bool flip, uint32_t format) override;

private:
    void Release();
    // The steps between the return point and the rows; false for a destination format it cannot write.
    bool SetTransforms(uint32_t format);

    png_struct_def* m_Png = nullptr;
    png_info_def* m_Info = nullptr;
    uint8_t** m_Rows = nullptr;
};

struct jpeg_decompress_struct;
struct JpegErrorBlock;

class JpegDecoder : public ImageDecoder
{
public:
    using ImageDecoder::ImageDecoder;
    ~JpegDecoder() override { Release(); }
    void ReadHeader() override;
    void Decode(uint8_t* destination, int32_t rowBytes, bool flip, uint32_t format) override;

private:
    void Release();

    jpeg_decompress_struct* m_Decompress = nullptr;
    JpegErrorBlock* m_Error = nullptr;
};
