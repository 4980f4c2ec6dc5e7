#include "Runtime/Bootstrap/BundlePath.h"
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include <unistd.h>

TEST(BundlePathTest, HostOptionWinsOverTheExecutableFolder)
{
    struct Case
    {
        std::vector<const char*> argv;
        const char* executable;
        const char* expected;
    };
    const Case cases[] = {
        {{"player"}, "/opt/app/player", "/opt/app"},
        {{"player", "--host-bundle=/srv/book"}, "/opt/app/player", "/srv/book"},
        {{"player", "--host-bundle=/a", "--host=headless", "--host-bundle=rel/b"}, "/opt/app/player", "rel/b"},
        {{"player", "-host-bundle=/a", "--host-bundlex"}, "/opt/app/player", "/opt/app"},
        {{}, "player", "."},
        {{}, "/player", "/"},
    };
    for (const Case& c : cases)
    {
        char out[64];
        ASSERT_TRUE(FindBundlePath(int(c.argv.size()), c.argv.data(), c.executable, out, sizeof(out))) << c.expected;
        EXPECT_STREQ(out, c.expected);
    }

    char small[4];
    const char* argv[] = {"player", "--host-bundle=/long/path"};
    EXPECT_FALSE(FindBundlePath(2, argv, "/x/player", small, sizeof(small)));
}

TEST(BundlePathTest, TestProcessBundleIsTheExecutableFolder)
{
    char executable[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    std::string folder(executable);
    folder.resize(folder.rfind('/'));
    EXPECT_EQ(std::string(GetBundlePath()), folder);
    EXPECT_EQ(GetBundlePath(), GetBundlePath());
}
