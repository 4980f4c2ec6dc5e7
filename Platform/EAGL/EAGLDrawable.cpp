// Layer storage and present for the context kit: the layer's storage is a plain RGBA8
// renderbuffer (the engine never draws into a window surface); a headless present hands the frame
// to the GPU or reads it back into a PNG when the host asks for frame dumps.
#include <GLES3/gl3.h>
#include <png.h>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Platform/EAGL/EAGL.h"
#include "Platform/EAGL/EAGLDisplay.h"
#include "Platform/Host/Host.h"

namespace
{
int32_t ToPixels(double points, double scale)
{
    const double pixels = std::round(points * scale);
    return pixels > 0.0 && pixels < 65536.0 ? int32_t(pixels) : 0;
}

// The renderbuffer's pixels, read through a framebuffer of its own; the read-framebuffer
// binding is put back.
bool ReadRenderbuffer(GLuint renderbuffer, int32_t width, int32_t height, std::vector<uint8_t>& pixels)
{
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete)
        EAGLReadBoundPixels(width, height, pixels);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    glDeleteFramebuffers(1, &framebuffer);
    return complete;
}

// libpng's failures end the write (the caller reports the file as not written); its warnings
// are of no use to a frame dump.
void PNGFailed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PNGWarning(png_structp, png_const_charp) {}

// Encodes RGBA8 rows, bottom row first (as GL reads them), to file top row first and opaque (the
// screen shows a layer's colour whatever its alpha: so does the file). Each row is made opaque in
// row (width * 4 bytes), which stays in cache while zlib reads it. Deflate level 1 without row
// filters: a dump of every frame of a run writes many screen-size files, and a frame's flat areas
// compress well without them.
bool WriteOpaquePNGRows(FILE* file, const uint8_t* pixels, int32_t width, int32_t height, uint8_t* row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PNGFailed, &PNGWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png,
                 info,
                 png_uint_32(width),
                 png_uint_32(height),
                 8,
                 PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    const size_t rowBytes = size_t(width) * 4;
    for (int32_t y = height - 1; y >= 0; --y)
    {
        std::memcpy(row, pixels + size_t(y) * rowBytes, rowBytes);
        for (size_t alpha = 3; alpha < rowBytes; alpha += 4)
            row[alpha] = 255;
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::atomic<uint32_t> s_DumpedFrames{0};
}

std::string EAGLNextDumpPath(const char* folder)
{
    char name[32];
    std::snprintf(name, sizeof(name), "/frame%05u.png", s_DumpedFrames++);
    return std::string(folder) + name;
}

void EAGLReadBoundPixels(int32_t width, int32_t height, std::vector<uint8_t>& pixels)
{
    GLint previousAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    pixels.resize(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
}

int32_t CAEAGLLayer::GetPixelWidth() const
{
    return ToPixels(m_Width, m_Scale);
}

int32_t CAEAGLLayer::GetPixelHeight() const
{
    return ToPixels(m_Height, m_Scale);
}

bool EAGLContext::RenderbufferStorageFromDrawable(uint32_t target, const CAEAGLLayer* layer)
{
    if (CurrentContext() != this || target != GL_RENDERBUFFER)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0)
        return false;
    if (layer == nullptr)
    {
        // An empty storage lets go of the pixels; the name stays the caller's.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 0, 0);
        if (m_DrawableRenderbuffer == uint32_t(bound))
            m_DrawableRenderbuffer = 0;
        return true;
    }
    const int32_t width = layer->GetPixelWidth();
    const int32_t height = layer->GetPixelHeight();
    if (width <= 0 || height <= 0)
        return false;
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    m_DrawableRenderbuffer = uint32_t(bound);
    m_DrawableWidth = width;
    m_DrawableHeight = height;
    return true;
}

bool EAGLContext::PresentRenderbuffer(uint32_t target, EAGLFault* fault)
{
    if (fault != nullptr)
        *fault = EAGLFault::kNone;
    GLint bound = 0;
    if (CurrentContext() == this && target == GL_RENDERBUFFER)
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0 || uint32_t(bound) != m_DrawableRenderbuffer)
    {
        if (fault != nullptr)
            *fault = EAGLFault::kNotPresentable;
        return false;
    }
    ++m_PresentedFrames;
    const char* folder = GetHostOptions().GetValue("host-dump");
    if (folder != nullptr && *folder == '\0')
        folder = nullptr;
    bool attached = false;
    const bool shown = PresentToWindow(folder, attached, fault);
    if (attached)
        return shown;
    if (folder == nullptr)
    {
        // Nothing reads the frame back: it must still reach the GPU.
        glFlush();
        return true;
    }
    if (WriteDrawablePNG(EAGLNextDumpPath(folder)))
        return true;
    if (fault != nullptr)
        *fault = EAGLFault::kDumpFailed;
    return false;
}

bool EAGLContext::WriteDrawablePNG(const std::string& path)
{
    std::vector<uint8_t> pixels;
    if (CurrentContext() != this || m_DrawableRenderbuffer == 0 ||
        !ReadRenderbuffer(GLuint(m_DrawableRenderbuffer), m_DrawableWidth, m_DrawableHeight, pixels))
        return false;
    return EAGLWritePNG(path, pixels.data(), m_DrawableWidth, m_DrawableHeight);
}

bool EAGLWritePNG(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return false;
    // Written under a temporary name beside the file and renamed when whole, so that a reader
    // (or a crash) never meets half a file.
    const std::string temporary = path + ".partial";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    // A folder of the path that is missing is made (once, not on every frame of a dump).
    if (file == nullptr && errno == ENOENT && HostMakeParentFolders(path.c_str()) == 0)
        file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::vector<uint8_t> row(size_t(width) * 4);
    bool written = WriteOpaquePNGRows(file, pixels, width, height, row.data());
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
