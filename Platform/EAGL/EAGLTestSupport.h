#pragma once
// Test helper: a PNG file's pixels as RGBA8 rows, top row first (empty when it cannot be read).
#include <png.h>
#include <cstdint>
#include <string>
#include <vector>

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
