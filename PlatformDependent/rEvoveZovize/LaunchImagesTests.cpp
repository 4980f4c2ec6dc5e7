/*
 * Checks the choice of launch image from both ends. Two table tests compare the list of names and
 * the orientation suffix with fixed answers and touch no files. The last test writes real PNG
 * files into a temporary app bundle and searches them; every file there has its own pixel width,
 * so the width of the image found tells which file won.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <memory>
#include <string>
#include <vector>
#include "Platform/UIKit/Image.h"
#include "PlatformDependent/rEvoveZovize/LaunchImages.h"
#include "PlatformDependent/rEvoveZovize/PlatformTestSupport.h"

namespace
{
using Names = std::vector<std::string>;

// A PNG of the width (1 pixel high) at the path below the bundle.
void WritePNG(const TemporaryAppBundle& bundle, const std::string& name, uint32_t width)
{
    // The empty write is made for the path it returns; libpng then writes the picture to that
    // path.
    const std::string path = bundle.Write(name, "");
    // RGBA takes 4 bytes a pixel, so a width of 5 needs 20 bytes. The colour does not matter, as
    // the tests look at the width alone.
    const std::vector<uint8_t> pixels(width * 4, 128);
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // call.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 lets libpng work it out from the width and the format. A failed assertion
    // leaves only this helper, not the test that called it.
    ASSERT_NE(0, png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}
}

TEST(LaunchImages, CandidateNamesFollowTheFamilySizeOrientationAndScale)
{
    const LaunchOrientationMask portrait{true, false, false, false};
    const LaunchOrientationMask landscape{false, false, true, true};
    struct Case
    {
        int family;
        LaunchOrientationMask mask;
        double width, height;
        int orientation;
        double scale;
        // Compared as a whole list, so the order counts as much as the names.
        Names names;
    } cases[] = {
        {kLaunchFamilyPhone, portrait, 375, 667, 1, 2, {"LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x", "LaunchImage"}},
        {kLaunchFamilyPhone, portrait, 375, 667, 1, 1, {"LaunchImage-800-667h", "LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage"}},
        {kLaunchFamilyPhone, landscape, 736, 414, 3, 3, {"LaunchImage-800-Landscape-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}},
        {kLaunchFamilyPhone,
         portrait,
         414,
         736,
         1,
         2,
         {"LaunchImage-800-Portrait-736h", "LaunchImage-800-Portrait-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}},
        {kLaunchFamilyPhone, portrait, 320, 568, 1, 2, {"LaunchImage-700-568h@2x", "LaunchImage~568h", "LaunchImage@2x", "LaunchImage"}},
        {kLaunchFamilyPhone, portrait, 375, 812, 1, 3, {"LaunchImage-1100-Portrait-2436h@3x", "LaunchImage@2x", "LaunchImage"}},
        {kLaunchFamilyPhone, portrait, 320, 480, 1, 1, {"LaunchImage"}},
        {kLaunchFamilyPad, portrait, 768, 1024, 1, 2, {"LaunchImage-700-Portrait@2x~ipad", "LaunchImage"}},
        {kLaunchFamilyPad, landscape, 1024, 768, 4, 3, {"LaunchImage-700-Landscape@2x~ipad", "LaunchImage"}},
        {kLaunchFamilyPad, portrait, 768, 1024, 1, 1, {"LaunchImage-700-Portrait~ipad", "LaunchImage"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.names, LaunchImageNames(c.family, c.mask, c.width, c.height, c.orientation, c.scale))
            << c.width << "x" << c.height << " @" << c.scale;
}

TEST(LaunchImages, TheOrientationSuffixFallsBackToWhatTheMaskAllows)
{
    const LaunchOrientationMask portrait{true, false, false, false};
    const LaunchOrientationMask upsideDown{false, true, false, false};
    const LaunchOrientationMask landscape{false, false, false, true};
    // With nothing allowed, portrait is false and the suffix ends at "-Landscape", even for
    // orientation 1.
    const LaunchOrientationMask none{};
    struct Case
    {
        LaunchOrientationMask mask;
        int orientation;
        const char* suffix;
    } cases[] = {{portrait, 1, "-Portrait"},
                 {upsideDown, 2, "-Portrait"},
                 {landscape, 3, "-Landscape"},
                 {landscape, 1, "-Landscape"},
                 {portrait, 4, "-Portrait"},
                 {none, 1, "-Landscape"},
                 {none, 3, "-Landscape"}};
    for (const Case& c : cases)
        EXPECT_STREQ(c.suffix, LaunchImageOrientationSuffix(c.mask, c.orientation)) << c.orientation;
}

TEST(LaunchImages, TheCatalogWinsTheFirstPassAndALoosePNGIsFoundInTheSecond)
{
    // The list that a 375 by 667 portrait phone gets at a scale of 2.
    const Names names = {"LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x", "LaunchImage"};
    {
        // The block ends this bundle's life before the second one is made.
        TemporaryAppBundle bundle;
        // With no image written yet, both passes fail and the result is null.
        EXPECT_EQ(nullptr, FindLaunchImage(names));
        // A loose file of a better name loses against a catalog image of a worse one.
        WritePNG(bundle, "LaunchImage-800-667h@2x.png", 3);
        // Images below ImageAssets play the catalog here. The first pass misses three names and
        // hits the fourth, so the loose file is never reached.
        WritePNG(bundle, "ImageAssets/LaunchImage.png", 5);
        const std::shared_ptr<UIImage> image = FindLaunchImage(names);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(5, image->GetPixelWidth());
    }
    TemporaryAppBundle bundle;
    // Now the first pass misses all four names. The second tries the first name in vain, then
    // finds this file for the second one.
    WritePNG(bundle, "LaunchImage~667h.png", 7);
    const std::shared_ptr<UIImage> image = FindLaunchImage(names);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(7, image->GetPixelWidth());
}
