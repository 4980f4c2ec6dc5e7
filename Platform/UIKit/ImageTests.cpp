/*
 * Writes real and broken PNG files into a temporary main bundle and loads them back by name and by
 * path. The fixture points the process-wide bundle path at its folder before each test and
 * restores it afterwards. The image is tiny and has a different colour in each row, so single
 * bytes are enough to prove the channel and row order.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "Platform/Foundation/Foundation.h"
#include "Platform/UIKit/Image.h"

namespace
{
// A main bundle in a temporary folder for the test's lifetime.
struct ImageTest : testing::Test
{
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/imagebundleXXXXXX";
        m_Root = mkdtemp(pattern);
        std::filesystem::create_directories(m_Root + "/ImageAssets");
        Bundle::SetMainPath(m_Root.c_str());
    }
    void TearDown() override
    {
        // The override goes before the folder does, so the bundle path does not name a deleted
        // folder.
        Bundle::SetMainPath(nullptr);
        std::filesystem::remove_all(m_Root);
    }
    // A 2 x 2 PNG: top row red, bottom row blue.
    void WritePNG(const std::string& name) const
    {
        const uint8_t pixels[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = 2;
        image.height = 2;
        image.format = PNG_FORMAT_RGBA;
        ASSERT_NE(0, png_image_write_to_file(&image, (m_Root + "/" + name).c_str(), 0, pixels, 0, nullptr));
    }
    void WriteText(const std::string& name, const std::string& text) const
    {
        FILE* file = std::fopen((m_Root + "/" + name).c_str(), "wb");
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }
    std::string m_Root;
};
}

TEST_F(ImageTest, TheCatalogAndLooseFilesDecodeToRGBARowsTopFirst)
{
    WritePNG("ImageAssets/LaunchImage@2x.png");
    WritePNG("Loose.png");
    const std::shared_ptr<UIImage> named = UIImage::ImageNamed("LaunchImage@2x");
    ASSERT_NE(nullptr, named);
    EXPECT_EQ(2, named->GetPixelWidth());
    EXPECT_EQ(2, named->GetPixelHeight());
    EXPECT_EQ(2.0, named->GetScale());
    // 2 x 2 pixels of four bytes each.
    ASSERT_EQ(16u, named->GetPixels().size());
    EXPECT_EQ(255, named->GetPixels()[0]);
    // A row takes 2 x 4 = 8 bytes, so byte 8 starts the bottom row and 2 more reach its blue
    // channel.
    EXPECT_EQ(255, named->GetPixels()[8 + 2]);
    // A loose file of the bundle is no catalog image, but loads from its path.
    EXPECT_EQ(nullptr, UIImage::ImageNamed("Loose"));
    const std::shared_ptr<UIImage> loose = UIImage::ImageWithContentsOfFile(m_Root + "/Loose.png");
    ASSERT_NE(nullptr, loose);
    EXPECT_EQ(1.0, loose->GetScale());
}

TEST_F(ImageTest, MissingBrokenAndEscapingNamesGiveNoImage)
{
    // A valid image just outside the catalog: "../Outside" would decode if the name were not
    // refused, so null here is not merely a missing file.
    WritePNG("Outside.png");
    WriteText("ImageAssets/Broken.png", "not a png");
    for (const char* name : {"Missing", "Broken", "../Outside", "/Outside", ""})
        EXPECT_EQ(nullptr, UIImage::ImageNamed(name)) << name;
    EXPECT_EQ(nullptr, UIImage::ImageWithContentsOfFile(m_Root + "/ImageAssets/Broken.png"));
    EXPECT_EQ(nullptr, UIImage::ImageWithContentsOfFile(m_Root + "/none.png"));
}
