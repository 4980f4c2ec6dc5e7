/*
 * Checks which folder becomes the bundle and what is reported on the way. FindBundlePath is called
 * with made-up arguments and executable paths while the console is captured; the last test asks
 * GetBundlePath about the real test process.
 */
#include "Runtime/Bootstrap/BundlePath.h"
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include <unistd.h>
#include <vector>
#include "Platform/Host/HostTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

TEST(BundlePathTest, HostOptionWinsOverTheExecutableFolderSilently)
{
    char working[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(working, sizeof(working)));
    struct Case
    {
        std::vector<const char*> argv;
        std::string expected;
    };
    // The last of several --host-bundle options wins, and a relative folder is made absolute
    // against the working directory.
    const Case cases[] = {
        {{"player"}, "/opt/app"},
        {{"player", "--host-bundle=/srv/book"}, "/srv/book"},
        {{"player", "--host-bundle=/a", "--host=headless", "--host-bundle=rel/b"}, std::string(working) + "/rel/b"},
    };
    for (const Case& c : cases)
    {
        TestConsoleCapture console;
        char out[PATH_MAX + 8];
        ASSERT_TRUE(FindBundlePath(HostOptionsOf(c.argv), "/opt/app/player", out, sizeof(out))) << c.expected;
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(console.GetText(), "");
    }

    TestConsoleCapture console;
    // Room for 3 characters and the terminator: "/long/path" is refused with limit 3, and the
    // fallback "/xyzw" needs 5, so the lookup fails as a whole.
    char small[4];
    EXPECT_FALSE(FindBundlePath(HostOptionsOf({"player", "--host-bundle=/long/path"}), "/xyzw/player", small, sizeof(small)));
    EXPECT_NE(console.GetText().find("The folder of the host option --host-bundle= is longer than 3 bytes"), std::string::npos) << console.GetText();
}

TEST(BundlePathTest, EmptyOrOverlongHostBundleIsAnErrorAndTheExecutableFolderIsUsed)
{
    // One slash plus PATH_MAX letters is 4097 bytes on Linux, above the 4095 that fit into out.
    const std::string overlong = "--host-bundle=/" + std::string(PATH_MAX, 'b');
    struct Case
    {
        std::vector<const char*> argv;
        const char* error;
    };
    // In the second case the later empty option still overrides the usable folder before it, so
    // the result is the executable's folder and not /srv/book.
    const Case cases[] = {
        {{"player", "--host-bundle="}, "The host option --host-bundle= names no folder; the executable's folder is used as the bundle.\n"},
        {{"player", "--host-bundle=/srv/book", "--host-bundle="}, "The host option --host-bundle= names no folder"},
        {{"player", overlong.c_str()},
         "The folder of the host option --host-bundle= is longer than 4095 bytes; the executable's folder is used as the bundle.\n"},
    };
    for (const Case& c : cases)
    {
        TestConsoleCapture console;
        char out[PATH_MAX];
        ASSERT_TRUE(FindBundlePath(HostOptionsOf(c.argv), "/opt/app/player", out, sizeof(out)));
        EXPECT_STREQ(out, "/opt/app");
        EXPECT_NE(console.GetText().find(c.error), std::string::npos) << console.GetText();
        EXPECT_NE(console.GetText().find("(Filename: Runtime/Bootstrap/BundlePath Line: "), std::string::npos);
    }
}

TEST(BundlePathTest, TestProcessBundleIsTheExecutableFolder)
{
    char executable[PATH_MAX] = {};
    // readlink adds no terminating zero; the zeroed array and the size reduced by one provide it.
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    std::string folder(executable);
    folder.resize(folder.rfind('/'));
    EXPECT_EQ(std::string(GetBundlePath()), folder);
    // Compares pointers, not text: both calls must return the same static buffer.
    EXPECT_EQ(GetBundlePath(), GetBundlePath());
}
