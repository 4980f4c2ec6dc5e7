/*
 * Checks the font lookup against the fonts of the host itself, so Liberation Sans must be
 * installed with its regular, bold, italic and bold italic files. Two tests use fixed names, and
 * the last picks its family from the list at run time.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Platform/CoreText/CoreText.h"

namespace
{
TEST(CoreText, PlatformNamesStandForLiberationSansInEachStyle)
{
    const struct
    {
        const char* family;
        bool bold;
        bool italic;
        const char* file;
    } cases[] = {
        {"Arial", false, false, "LiberationSans-Regular.ttf"},
        {"Arial", true, false, "LiberationSans-Bold.ttf"},
        {"Arial", true, true, "LiberationSans-BoldItalic.ttf"},
        {"LastResort", false, true, "LiberationSans-Italic.ttf"},
        {"Liberation Sans", false, false, "LiberationSans-Regular.ttf"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.family);
        const CoreText::SystemFont match = CoreText::FindSystemFont(c.family, c.bold, c.italic);
        EXPECT_EQ("Liberation Sans", match.family);
        EXPECT_EQ(c.bold, match.bold);
        EXPECT_EQ(c.italic, match.italic);
        // Position 0 means that the name starts so; the style suffix is left open.
        EXPECT_EQ(0u, match.fontName.find("LiberationSans"));
        EXPECT_FALSE(match.styleName.empty());
        // Must stop the test here: with a shorter path the subtraction below would wrap and substr
        // would throw.
        ASSERT_GE(match.path.size(), std::strlen(c.file));
        // Only the end is compared, as the folder of the fonts differs between hosts.
        EXPECT_EQ(c.file, match.path.substr(match.path.size() - std::strlen(c.file)));
    }
}

TEST(CoreText, AnUnknownFamilyHasNoFileAndTheListHoldsLiberationSans)
{
    const CoreText::SystemFont missing = CoreText::FindSystemFont("No Such Family", true, false);
    EXPECT_TRUE(missing.path.empty());
    EXPECT_TRUE(missing.family.empty() && missing.fontName.empty() && missing.styleName.empty());
    // Bold was asked for, so this shows that the flags come from a found face and not from the
    // request.
    EXPECT_FALSE(missing.bold || missing.italic);
    EXPECT_EQ("No Such Family", CoreText::ResolvePlatformFamily("No Such Family"));
    bool found = false;
    for (const CoreText::SystemFont& font : CoreText::CopySystemFonts())
        found = found ||
                (font.family == "Liberation Sans" && font.bold && !font.italic && font.fontName == "LiberationSans-Bold" && font.styleName == "Bold");
    EXPECT_TRUE(found);
}

// Bold asked of a family that has no bold face: one of its faces, whose flags tell which.
TEST(CoreText, BoldInAFamilyWithoutBoldGivesAFaceOfThatFamily)
{
    std::string family;
    const std::vector<CoreText::SystemFont> fonts = CoreText::CopySystemFonts();
    for (const CoreText::SystemFont& candidate : fonts)
    {
        // A family counts as having no bold only after all records of the same family name were
        // looked at.
        bool hasBold = false;
        for (const CoreText::SystemFont& font : fonts)
            hasBold = hasBold || (font.family == candidate.family && font.bold);
        if (!hasBold && candidate.family.find(',') == std::string::npos)
        {
            family = candidate.family;
            break;
        }
    }
    // Depends on the host's fonts, so finding no such family is a skip and not a failure.
    if (family.empty())
        GTEST_SKIP() << "every installed family has a bold face";
    const CoreText::SystemFont match = CoreText::FindSystemFont(family, true, false);
    EXPECT_EQ(family, match.family);
    EXPECT_FALSE(match.path.empty());
    EXPECT_FALSE(match.bold);
}
}
