#pragma once
// Reading a content picture into pixels: a PNG at its own pixel size, an SVG rasterised with
// librsvg at exactly twice its size in layout points (the root's "width" and "height", plain
// numbers or "px"), so that pictures stay sharp on a tablet's screen. Equal files give equal
// pixels.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

// The scale from an SVG's layout points to its pixels.
constexpr int32_t kPictureScale = 2;

// RGBA32 pixels, not premultiplied, the bottom row first (as a texture's rows go).
struct PictureImage
{
    int32_t width = 0;
    int32_t height = 0;
    dynamic_array<uint8_t> pixels{kMemTempAlloc};
};

// Reads the ".png" or ".svg" file at the path. False after an error report naming the file.
bool ReadPicture(const core::string& path, PictureImage& image);
