#include "PlatformDependent/rEvoveZovize/LaunchImages.h"
#include <algorithm>
#include <cstdio>
#include "Platform/Foundation/Foundation.h"
#include "Platform/UIKit/Image.h"

namespace
{
// Out of line: inlined string appends trip a false array-bounds warning of the compiler.
[[gnu::noinline]] void Add(std::vector<std::string>& names, const std::string& name)
{
    names.push_back(name);
}

std::string Formatted(const char* format, const char* suffix)
{
    char name[96];
    std::snprintf(name, sizeof(name), format, suffix);
    return name;
}

// The phone's names for one screen size in points; false for a size without its own images.
bool AddPhoneNamesForSize(double size, const char* suffix, double scale, std::vector<std::string>& names)
{
    if (size == 568)
    {
        Add(names, "LaunchImage-700-568h@2x");
        Add(names, "LaunchImage~568h");
        return true;
    }
    if (size == 667)
    {
        if (scale < 2)
            Add(names, "LaunchImage-800-667h");
        Add(names, "LaunchImage-800-667h@2x");
        Add(names, "LaunchImage~667h");
        return true;
    }
    // The larger phones' names carry the orientation; a scale of 3 needs no plain name.
    const char* large = size == 736 ? "LaunchImage-800%s-736h" : size == 812 ? "LaunchImage-1100%s-2436h" : nullptr;
    if (large == nullptr)
        return false;
    if (scale < 3)
        Add(names, Formatted(large, suffix));
    Add(names, Formatted((std::string(large) + "@3x").c_str(), suffix));
    if (size == 736)
        Add(names, "LaunchImage~736h");
    return true;
}
}

const char* LaunchImageOrientationSuffix(const LaunchOrientationMask& mask, int orientation)
{
    const bool portrait = mask.portrait || mask.portraitUpsideDown;
    const bool landscape = mask.landscapeLeft || mask.landscapeRight;
    if ((orientation == 1 || orientation == 2) && portrait)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscape)
        return "-Landscape";
    return portrait ? "-Portrait" : "-Landscape";
}

std::vector<std::string> LaunchImageNames(int family, const LaunchOrientationMask& mask, double width, double height, int orientation, double scale)
{
    const char* suffix = LaunchImageOrientationSuffix(mask, orientation);
    std::vector<std::string> names;
    if (family == kLaunchFamilyPad)
    {
        // "@3x" is never chosen: the scale is limited to 2 first.
        const double limited = std::min(scale, 2.0);
        char name[96];
        std::snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", "-700", suffix, limited <= 1 ? "" : "@2x");
        Add(names, name);
    }
    else
    {
        // Each size is asked of the height, then of the width.
        for (const double size : {568.0, 667.0, 736.0, 812.0})
            if ((height == size || width == size) && AddPhoneNamesForSize(size, suffix, scale, names))
                break;
        if (scale > 1)
            Add(names, "LaunchImage@2x");
    }
    Add(names, "LaunchImage");
    return names;
}

std::shared_ptr<UIImage> FindLaunchImage(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (std::shared_ptr<UIImage> image = UIImage::ImageNamed(name))
            return image;
    for (const std::string& name : names)
    {
        if (std::shared_ptr<UIImage> image = UIImage::ImageNamed(name))
            return image;
        const std::string path = Bundle::Main().GetPathForResource(name, "png");
        if (!path.empty())
            if (std::shared_ptr<UIImage> image = UIImage::ImageWithContentsOfFile(path))
                return image;
    }
    return nullptr;
}
