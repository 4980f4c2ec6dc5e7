/*
 * Turns a catalog name or a path into decoded pixels. A name is vetted, made into a path inside
 * the main bundle and handed to the path loader, which decodes with libpng's simplified API and
 * reads the scale from the file name. Every failure on the way gives null.
 */
#include "Platform/UIKit/Image.h"
#include <png.h>
#include <algorithm>
#include "Platform/Foundation/Foundation.h"

namespace
{
// The scale a name's "@2x" or "@3x" ending asks for (before a ".png" extension), else 1.
double ScaleOfName(std::string name)
{
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
        name.resize(name.size() - 4);
    if (name.size() >= 3 && name[name.size() - 3] == '@' && name.back() == 'x')
    {
        const char digit = name[name.size() - 2];
        if (digit == '2' || digit == '3')
            return double(digit - '0');
    }
    return 1.0;
}

bool IsSafeName(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        // The last component has no slash after it; the minimum turns npos into the name's length,
        // which also ends the loop. Whole components are compared, so "a/../b" is refused but
        // "a..b" is not.
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}
}

UIImage::UIImage(int32_t width, int32_t height, double scale, std::vector<uint8_t> pixels)
    : m_Width(width)
    , m_Height(height)
    , m_Scale(scale)
    , m_Pixels(std::move(pixels))
{
}

std::shared_ptr<UIImage> UIImage::ImageNamed(const std::string& name)
{
    if (!IsSafeName(name))
        return nullptr;
    return ImageWithContentsOfFile(Bundle::Main().GetPath() + "/ImageAssets/" + name + ".png");
}

std::shared_ptr<UIImage> UIImage::ImageWithContentsOfFile(const std::string& path)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return nullptr;
    // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        png_image_free(&image);
        return nullptr;
    }
    // Only the last path component counts, so a folder ending in "@2x" does not change the scale.
    const size_t slash = path.rfind('/');
    return std::make_shared<UIImage>(
        int32_t(image.width), int32_t(image.height), ScaleOfName(path.substr(slash == std::string::npos ? 0 : slash + 1)), std::move(pixels));
}
