// The CPU-side pixel operations of a 2D texture: rectangles of float and 32-bit colours, bilinear
// samples, whole levels (decoded when block-compressed) and read-back of the active render
// target. None of them uploads.
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PixelAccess.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Readability messages are logged once per text and texture.
constexpr int32_t kLogOnceMode = 256;

// Halves once per level and stops at 1, since a long side outlasts a short one: 5 at mip 1 gives
// 2, and at mip 3 the shift gives 0, which is raised to 1. The shift needs a mip that is not
// negative, so callers check the range first.
int32_t LevelSize(int32_t size, int32_t mip)
{
    return std::max(1, size >> mip);
}
}

// Goes by the data held, not by m_IsReadable: the flag only chooses between the two messages for a
// texture without data. Data with a side of zero or less counts as unreadable too and gets a
// message of its own.
bool Texture2D::CheckReadable() const
{
    if (m_TexData != nullptr && m_TexData->GetWidth() > 0 && m_TexData->GetHeight() > 0)
        return true;
    core::string message;
    if (m_TexData != nullptr)
        message = Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(), m_TexData->GetHeight());
    else if (m_IsReadable)
        message = Format("Texture '%s' has no data", GetName());
    else
        message = Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                         "readable in the Texture Import Settings.",
                         GetName());
    LogMessageOnce(message.c_str(), kLogOnceMode, GetInstanceID());
    return false;
}

// One texture format maps to different graphics formats by colour space, so the format checks of
// the 32-bit writes and of ReadPixels have to ask with the active one.
uint32_t Texture2D::GetPixelGraphicsFormat() const
{
    return GetGraphicsFormat(static_cast<uint32_t>(GetStoredTextureFormat()), GetActiveStoredColorSpace() == 1);
}

// Checks nothing: the data must exist and image and mip must be in range. An image's levels follow
// each other from its first byte, so level 1 of an 8 x 4 RGBA32 image starts 8 * 4 * 4 = 128 bytes
// in and is 4 x 2.
const uint8_t* Texture2D::LevelData(int32_t image, int32_t mip, int32_t& width, int32_t& height) const
{
    width = LevelSize(m_TexData->GetWidth(), mip);
    height = LevelSize(m_TexData->GetHeight(), mip);
    return m_TexData->GetImageData(image) + CalculateMipMapOffset(m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(), mip);
}

// The common gate of the rectangle methods. Null has two meanings, told apart by empty: nothing
// was asked for, which callers return as success, or the request was refused. The level sizes are
// written on success only. The rectangle's position is not checked here; that is left to the image
// functions the callers pass the level to.
const uint8_t* Texture2D::AccessRectangle(int32_t width, int32_t height, int32_t mip, int32_t image, const char* verb, bool& empty,
                                          int32_t& levelWidth, int32_t& levelHeight) const
{
    // Set before anything can fail, so a 0 x 10 rectangle succeeds even on an unreadable texture
    // or with a bad mip. A negative side is not empty and goes on through the checks.
    empty = width == 0 || height == 0;
    if (empty || !CheckReadable())
        return nullptr;
    if (mip < 0 || mip >= m_TexData->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return nullptr;
    }
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        VZ_REPORT_OBJECT(
            kModeError, GetInstanceID(), "%s called on an undefined image (valid values are 0 - %d", verb, m_TexData->GetImageCount() - 1);
        return nullptr;
    }
    // A damaged stored texture can name more pixels than its data holds: such a level is refused.
    const int64_t levelEnd = CalculateMipMapOffset(m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(), mip + 1);
    // The offset of level mip + 1 is where level mip ends. For 8 x 4 RGBA32 at mip 1 that is 128 +
    // 32 = 160, which must fit in one image and, counted from the start of the asked image, in all
    // the data. The sum is made in 64 bits so that a large image index cannot wrap below the
    // limit.
    if (levelEnd < 0 || levelEnd > m_TexData->GetImageSize() ||
        int64_t(image) * m_TexData->GetImageSize() + levelEnd > int64_t(m_TexData->GetDataSize()))
    {
        VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Texture '%s' holds too little data for mip level %d", GetName(), mip);
        return nullptr;
    }
    return LevelData(image, mip, levelWidth, levelHeight);
}

bool Texture2D::SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, const ColorRGBAf* colors, int32_t colorCount, int32_t mip,
                          int32_t image)
{
    bool empty = false;
    int32_t levelWidth = 0, levelHeight = 0;
    // Checked before unsharing, so a refused or empty call neither copies the data nor raises the
    // update count.
    if (AccessRectangle(width, height, mip, image, "SetPixels", empty, levelWidth, levelHeight) == nullptr)
        return empty;
    // Pixels shared with another holder must not change under it. Unsharing can put other data in
    // m_TexData, so the pointer from the check is not kept and the level is looked up again below.
    UnshareTextureData();
    // Raised before SetImagePixels judges the rectangle and the colour count, so a write refused
    // there still counts as an update.
    ++m_UpdateCount;
    uint8_t* level = const_cast<uint8_t*>(LevelData(image, mip, levelWidth, levelHeight));
    return SetImagePixels(level, levelWidth, levelHeight, m_TexData->GetFormat(), x, y, width, height, colorCount, colors);
}

// The colours are written tightly for width * height entries and no buffer size is passed, so the
// caller must provide that many. On an empty rectangle the result is true and the buffer is left
// alone.
bool Texture2D::GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, int32_t image, ColorRGBAf* colors) const
{
    bool empty = false;
    int32_t levelWidth = 0, levelHeight = 0;
    const uint8_t* level = AccessRectangle(width, height, mip, image, "GetPixels", empty, levelWidth, levelHeight);
    return level != nullptr ? GetImagePixels(level, levelWidth, levelHeight, m_TexData->GetFormat(), x, y, width, height, colors) : empty;
}

// Takes the same path as GetPixels and reports under that name; only the colour type differs. Here
// too the caller answers for the buffer's size.
bool Texture2D::GetPixels32Rect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, int32_t image, ColorRGBA32* colors) const
{
    bool empty = false;
    int32_t levelWidth = 0, levelHeight = 0;
    const uint8_t* level = AccessRectangle(width, height, mip, image, "GetPixels", empty, levelWidth, levelHeight);
    return level != nullptr ? GetImagePixels32(level, levelWidth, levelHeight, m_TexData->GetFormat(), x, y, width, height, colors) : empty;
}

// The return value has no room for a failure, so white stands for it and the log tells the cause.
// Samples are taken from level 0 of the image.
ColorRGBAf Texture2D::GetPixelBilinear(int32_t image, float u, float v) const
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckReadable())
        return white;
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        VZ_REPORT_OBJECT(
            kModeError, GetInstanceID(), "GetPixelBilinear called on an undefined image (valid values are 0 - %d", m_TexData->GetImageCount() - 1);
        return white;
    }
    // Each axis has its own wrap setting. The sampler is told only whether it equals 1; other
    // modes are treated alike.
    const GLTextureSettings& settings = GetSettings();
    return GetImagePixelBilinear(m_TexData->GetImageData(image),
                                 m_TexData->GetWidth(),
                                 m_TexData->GetHeight(),
                                 m_TexData->GetFormat(),
                                 settings.m_WrapU == 1,
                                 settings.m_WrapV == 1,
                                 u,
                                 v);
}

// Reads a whole level of image 0. Levels that can be referenced directly are blitted, compressed
// ones are decoded. A texture without data fails silently here, unlike in the rectangle methods.
// bufferCount is in colours, not bytes.
bool Texture2D::GetPixels32(int32_t mip, ColorRGBA32* buffer, int32_t bufferCount) const
{
    if (m_TexData == nullptr)
        return false;
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
    {
        VZ_REPORT_OBJECT(kModeError,
                         GetInstanceID(),
                         "GetPixels32 called on a degenerate image (dimensions %dx%d)",
                         m_TexData->GetWidth(),
                         m_TexData->GetHeight());
        return false;
    }
    // Both paths run this before writing to the buffer. The product is made in 64 bits so that
    // large sides cannot overflow; a buffer larger than needed is accepted.
    auto fits = [&](int32_t width, int32_t height) {
        if (int64_t(width) * height <= bufferCount)
            return true;
        VZ_REPORT_OBJECT(kModeError,
                         GetInstanceID(),
                         "GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                         bufferCount,
                         width,
                         height);
        return false;
    };
    ImageReference level;
    if (m_TexData->GetImageReference(level, 0, mip))
    {
        if (!fits(level.GetWidth(), level.GetHeight()))
            return false;
        // The caller's buffer is wrapped as an image with rows of width * 4 bytes, without
        // padding, so the blit both converts the format and packs the rows.
        ImageReference(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, buffer).BlitImage(level, BLIT_COPY);
        return true;
    }

    uint32_t format = m_TexData->GetFormat();
    // The mip check has to come before LevelData, which shifts by it. These refusals are not
    // logged.
    if (!IsAnyCompressedTextureFormat(static_cast<int32_t>(format)) || mip < 0 || mip >= m_TexData->GetMipCount())
        return false;
    int32_t width = 0, height = 0;
    const uint8_t* source = LevelData(0, mip, width, height);
    // Crunch data is unpacked first; the unpacked chain starts at the asked level.
    uint8_t* unpacked = nullptr;
    // The creation flag is tested as well, so data marked as crunched is unpacked even if the
    // format alone does not say so. From here to the free at the end there is no return once
    // unpacking succeeded; an early one would leak the temporary memory.
    if (IsCrunchTextureFormat(format) || (m_CreationFlags & kCrunchData) != 0)
    {
        uint32_t size = static_cast<uint32_t>(m_TexData->GetDataSize());
        unpacked = DecompressCrunchTexture(
            m_TexData->GetData(), size, format, m_TexData->GetMipCount(), m_TexData->GetWidth(), m_TexData->GetHeight(), 1, kMemTempAlloc, mip);
        if (unpacked == nullptr)
            return false;
        source = unpacked;
    }
    // A level smaller than a block is still stored as a whole one, so a 2 x 2 DXT5 level is read
    // as 4 x 4 and needs 16 colours. The sides are raised before the size check because the
    // decoder writes the raised size.
    const int32_t minimum = static_cast<int32_t>(GetTextureFormatMinimumSize(format));
    width = std::max(width, minimum);
    height = std::max(height, minimum);
    bool decoded = false;
    if (fits(width, height))
    {
        const GraphicsFormatDesc& block = GetGraphicsFormatDesc(GetGraphicsFormat(format, false));
        // At least 1, as both are divisors below.
        const int32_t blockWidth = std::max<int32_t>(1, block.blockWidth), blockHeight = std::max<int32_t>(1, block.blockHeight);
        if (width % blockWidth == 0 && height % blockHeight == 0)
            decoded = DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, source, width, height, buffer);
        else
        {
            // A side that ends inside a block would make the decoder write past the caller's rows.
            // With 4 x 4 blocks a side of 6 becomes (6 + 3) / 4 * 4 = 8, so 8 x 8 is decoded into
            // a temporary image and the 6 x 6 part is copied out.
            const int32_t roundedWidth = (width + blockWidth - 1) / blockWidth * blockWidth;
            const int32_t roundedHeight = (height + blockHeight - 1) / blockHeight * blockHeight;
            Image whole(roundedWidth, roundedHeight, kTexFormatRGBA32, kMemTempAlloc);
            decoded =
                DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, source, roundedWidth, roundedHeight, whole.GetImageData());
            if (decoded)
                ImageReference(width, height, width * 4, kTexFormatRGBA32, buffer).BlitImageAt(0, 0, whole);
        }
    }
    if (unpacked != nullptr)
        FreeWithLabel(unpacked, kMemTempAlloc);
    return decoded;
}

// The format is checked first, so a wrong one is reported whatever the count or mip.
bool Texture2D::SetPixels32(const ColorRGBA32* colors, int32_t count, int32_t mip)
{
    const uint32_t graphicsFormat = GetPixelGraphicsFormat();
    if (!GraphicsCaps::IsDirectColor32Format(graphicsFormat))
    {
        ReportSetPixels32Format(graphicsFormat);
        return false;
    }
    ImageReference level;
    if (!GetWritableImageReference(level, 0, mip))
    {
        VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Invalid texture format (%d) for Texture2D::SetPixels32", m_TextureFormat);
        return false;
    }
    // The count must match exactly: a 4 x 4 level refuses 15 colours and also 17.
    if (int64_t(level.GetWidth()) * level.GetHeight() != count)
    {
        ErrorStringObject("SetPixels32 called with invalid number of pixels in the array", GetInstanceID());
        return false;
    }
    // Unlike in SetPixels, every check is behind this point, so refused calls leave the count as
    // it was.
    ++m_UpdateCount;
    // The const is cast away only to build the image reference; the colours are the source of the
    // blit.
    level.BlitImage(ImageReference(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors)));
    return true;
}

// No count is passed: colors must hold width * height entries, row after row.
bool Texture2D::SetPixels32Block(int32_t x, int32_t y, int32_t width, int32_t height, const ColorRGBA32* colors, int32_t mip)
{
    const uint32_t graphicsFormat = GetPixelGraphicsFormat();
    if (!GraphicsCaps::IsDirectColor32Format(graphicsFormat))
    {
        ReportSetPixels32Format(graphicsFormat);
        return false;
    }
    // An empty or negative block succeeds without a look at mip or position, but only after the
    // format check.
    if (width < 1 || height < 1)
        return true;
    ImageReference level;
    if (!GetWritableImageReference(level, 0, mip))
    {
        VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Invalid texture format (%d) for Texture2D::SetPixels32", m_TextureFormat);
        return false;
    }
    // The block is not clipped: in a 4 wide level, x 3 with width 2 ends at 5 and is refused
    // whole.
    if (x < 0 || y < 0 || x + width > level.GetWidth() || y + height > level.GetHeight())
    {
        ErrorStringObject("SetPixels32 called with invalid number of pixels in the array", GetInstanceID());
        return false;
    }
    ++m_UpdateCount;
    level.BlitImageAt(x, y, ImageReference(width, height, width * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors)));
    return true;
}

// Reads into level 0 of the image. The low byte of flags asks for a vertical flip, the next byte
// for a rebuild of the mip levels, so 0x0101 asks for both.
bool Texture2D::ReadPixels(int32_t image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY, uint32_t flags)
{
    // Only the destination corner must lie inside; a rectangle that reaches past the far sides is
    // cut further down.
    if (destX < 0 || destY < 0 || destX >= m_Width || destY >= m_Height)
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return false;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return false;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    // Reported only: the read goes on.
    if (!device->IsInsideFrame() && device->IsRenderingToBackBuffer())
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", GetInstanceID());
    if (image < 0 || image >= m_ImageCount)
    {
        VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "ReadPixels called on undefined image %d (valid values are 0 - %d", image, m_ImageCount - 1);
        return false;
    }
    const uint32_t graphicsFormat = GetPixelGraphicsFormat();
    if (!GetGraphicsCaps().IsFormatSupported(graphicsFormat, kFormatUsageBitReadPixels, 1))
    {
        VZ_REPORT_OBJECT(kModeError,
                         GetInstanceID(),
                         "Texture2D: Unsupported texture format for ReadPixels (%s, %d). Use SystemInfo.IsFormatSupported(format, "
                         "FormatUsage.ReadPixels) to check supported formats",
                         GetFormatString(graphicsFormat).c_str(),
                         GetStoredTextureFormat());
        return false;
    }
    ImageReference level;
    if (!GetWritableImageReference(level, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return false;
    }
    // Columns left of the source are dropped: x -10 with width 100 becomes x 0 with width 90.
    // destX stays, so the first column kept lands there. Rows are treated the same way.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Cut to what is left of the texture: width 100 at destX 100 of 128 becomes 28. After the
    // source cut a side may be zero or negative, in which case the device is not asked and the
    // call still succeeds.
    width = std::min(width, m_Width - destX);
    height = std::min(height, m_Height - destY);
    // Counted before the read-back, so a failed one has raised it too.
    ++m_UpdateCount;
    ImageReference target = level.ClipImage(destX, destY, width, height);
    if (width > 0 && height > 0 && !device->ReadbackImage(x, y, width, height, target))
        return false;
    // Only the rectangle read is flipped, and before the mip rebuild, so that the smaller levels
    // are made from the final pixels.
    if ((flags & 0xFF) != 0)
        target.FlipImageY();
    if ((flags & 0xFF00) != 0 && ((m_CreationFlags & kMipChain) != 0 || HasMipMap()))
        RebuildMipMap();
    return true;
}
