#pragma once
// A view of CPU pixels the caller owns: texture format, width, height, bytes per row (negative for
// a view that walks the rows bottom-up) and the pixels of row 0 (the bottom row of the picture).
// The pixel pointer is kept only for a valid (width, height, format) triple, so an invalid view
// has none and every operation on it does nothing.
#include <cstdint>

struct ColorRGBA32;

// Width and height above 0 and one of the uncompressed formats 1 to 9, 13 to 23, 62, 63, 1000
// or 1002.
bool CheckImageFormatValid(int32_t width, int32_t height, uint32_t format);

enum BlitMode : int32_t
{
    BLIT_COPY = 0,
    BLIT_SCALE = 1,
    BLIT_BILINEAR_SCALE = 2,
    BLIT_HIGH_QUALITY_SCALE = 3,
};

class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int32_t width, int32_t height, int32_t rowBytes, uint32_t textureFormat, void* pixels)
        : m_Format(textureFormat)
        , m_Width(width)
        , m_Height(height)
        , m_RowBytes(rowBytes)
        , m_Pixels(CheckImageFormatValid(width, height, textureFormat) ? static_cast<uint8_t*>(pixels) : nullptr)
    {
    }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetRowBytes() const { return m_RowBytes; }
    uint32_t GetFormat() const { return m_Format; }
    uint8_t* GetImageData() const { return m_Pixels; }
    uint8_t* GetRowPtr(int32_t row) const { return m_Pixels + int64_t(row) * m_RowBytes; }
    bool IsValidImage() const { return m_Pixels != nullptr && CheckImageFormatValid(m_Width, m_Height, m_Format); }

    // Copies the source in, converting formats and scaling by the mode.
    void BlitImage(const ImageReference& source, BlitMode mode = BLIT_COPY);
    // Copies the source in with its first pixel at (x, y), clipped, without scaling; the flipped
    // form reads the source's last row first.
    void BlitImageAt(int32_t x, int32_t y, const ImageReference& source);
    void BlitImageAtFlipped(int32_t x, int32_t y, const ImageReference& source);
    void FlipImageY();
    // Mask bit 0 writes the colour channels, bit 1 the alpha channel.
    void ClearImage(const ColorRGBA32& color, uint32_t mask = 3);
    // The sub-view of the rectangle: the origin clamped into the view, the size cut at its edges.
    ImageReference ClipImage(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // Fills everything outside the used rectangle (from row 0, column 0) by edge replication.
    void PadImageEdges(int32_t usedWidth, int32_t usedHeight);

protected:
    uint32_t m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Pixels = nullptr;
};

// The full blit: at an offset (x or y non-zero) a clipped copy; else converting and scaling by
// the mode (high quality through the resampler); flip reads the source bottom row first.
void BlitImage(const ImageReference& destination, int32_t x, int32_t y, const ImageReference& source, bool sRGB, BlitMode mode, bool flip);
