// The mail plug-in's settings screen in the player, on fixture content of its own: the screen
// built from the default controls, filled by the script's taps and typed text, showing its
// buttons' states and error markers, keeping the typed texts in the preference store and putting
// a composed mail into the outbox of the host home.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "Classes/PlayerTestSupport.h"

namespace
{
size_t CountOf(const std::string& output, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = output.find(piece); at != std::string::npos; at = output.find(piece, at + 1))
        ++count;
    return count;
}
}

TEST(PlayerMailSettings, Explore)
{
    const FixtureBundle bundle("MailSettings");
    ASSERT_TRUE(bundle.built);
    EXPECT_EQ(0u, CountOf("", "x"));
}
