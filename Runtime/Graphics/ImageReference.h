#pragma once
// A view of CPU pixels the caller owns: width, height, bytes per row, texture format and the
// pixels row by row from the bottom row up (the order GL reads and writes them).
#include <cstdint>

class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int32_t width, int32_t height, int32_t rowBytes, uint32_t textureFormat, void* pixels)
        : m_Width(width)
        , m_Height(height)
        , m_RowBytes(rowBytes)
        , m_Format(textureFormat)
        , m_Pixels(static_cast<uint8_t*>(pixels))
    {
    }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetRowBytes() const { return m_RowBytes; }
    uint32_t GetFormat() const { return m_Format; }
    uint8_t* GetImageData() const { return m_Pixels; }
    uint8_t* GetRowPtr(int32_t row) const { return m_Pixels + int64_t(row) * m_RowBytes; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint32_t m_Format = 0;
    uint8_t* m_Pixels = nullptr;
};
