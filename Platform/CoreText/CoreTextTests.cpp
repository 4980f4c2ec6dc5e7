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
        const CoreText::FontMatch match = CoreText::FindSystemFont(c.family, c.bold, c.italic);
        EXPECT_EQ("Liberation Sans", match.family);
        ASSERT_GE(match.path.size(), std::strlen(c.file));
        EXPECT_EQ(c.file, match.path.substr(match.path.size() - std::strlen(c.file)));
    }
}

TEST(CoreText, AnUnknownFamilyHasNoFileAndTheListHoldsLiberationSans)
{
    EXPECT_TRUE(CoreText::FindSystemFont("No Such Family", false, false).path.empty());
    EXPECT_EQ("No Such Family", CoreText::ResolvePlatformFamily("No Such Family"));
    bool found = false;
    for (const CoreText::SystemFont& font : CoreText::CopySystemFonts())
        found = found || (font.family == "Liberation Sans" && font.bold && !font.italic);
    EXPECT_TRUE(found);
}
}
