#pragma once
// Test helpers of the GL kit's users: PNG files' pixels and the renderer's name.
#include <GLES3/gl3.h>
#include <png.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Whether the run asks for Mesa's software rasteriser (LIBGL_ALWAYS_SOFTWARE=1).
inline bool SoftwareRenderingAsked()
{
    const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    return software != nullptr && std::strcmp(software, "1") == 0;
}

// The current context's GL_RENDERER ("" without one).
inline std::string CurrentRendererName()
{
    const GLubyte* renderer = glGetString(GL_RENDERER);
    return renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "";
}

// A PNG file's pixels as RGBA8 rows, top row first (empty when it cannot be read).
inline std::vector<uint8_t> ReadPNG(const std::string& path, png_uint_32& width, png_uint_32& height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return pixels;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        pixels.clear();
    width = image.width;
    height = image.height;
    return pixels;
}
