/*
 * Checks how host options are taken out of an argument list and how the bundle, home and sandbox
 * folders follow from them. Most tests run a table of cases through a fresh HostOptions, filled by
 * Consume directly or through HostOptionsOf, and compare the result with the expected text and
 * fault. Buffer limits are tried at the exact size and one byte beyond it. Two kinds of state
 * outlive a single call: the HOME variable, which HomeVariable restores after each case, and the
 * process-wide options, which stay changed once a test has consumed into them.
 */
#include "Platform/Host/Host.h"
#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include "Platform/Host/HostTestSupport.h"

namespace
{
// Sets HOME (or unsets it for null) for one test and puts it back afterwards.
struct HomeVariable
{
    std::string saved;
    // Kept apart from the saved text because an empty HOME and an unset one both leave saved
    // empty, yet must be restored differently.
    bool wasSet;
    explicit HomeVariable(const char* value)
    {
        const char* current = std::getenv("HOME");
        wasSet = current != nullptr;
        // The text is copied because the pointer from getenv may no longer be valid after setenv
        // or unsetenv.
        saved = wasSet ? current : "";
        if (value != nullptr)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
    }
    ~HomeVariable()
    {
        if (wasSet)
            setenv("HOME", saved.c_str(), 1);
        else
            unsetenv("HOME");
    }
};
}

TEST(HostOptions, ConsumeTakesTheHostOptionsOutAndKeepsTheRestInOrder)
{
    struct Case
    {
        std::vector<const char*> argv;
        std::vector<const char*> rest;
    };
    // The cases cover mixed arguments, near misses of option names, repeated options, a lone
    // program name and an empty list.
    const Case cases[] = {
        {{"player", "--host-bundle=/a", "-batchmode", "--host=headless", "x", "--host-auto-dismiss-alerts"}, {"player", "-batchmode", "x"}},
        // Texts that name no host option stay the engine's, and the program name is never one.
        {{"--host=sdl", "--host-bundle", "--host-bundlex=1", "-host-bundle=/a", "--host-auto-dismiss-alerts=1", "--host-unknown=3", "--hostx", "--"},
         {"--host=sdl", "--host-bundle", "--host-bundlex=1", "-host-bundle=/a", "--host-auto-dismiss-alerts=1", "--host-unknown=3", "--hostx", "--"}},
        {{"player", "--host-frames=3", "--host-frames=", "--host-clock=virtual"}, {"player"}},
        {{"player"}, {"player"}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> argv = c.argv;
        // The null is added to the array but not counted in argc, as with main's arguments. It
        // makes argv[argc] readable below even when nothing was taken.
        argv.push_back(nullptr);
        int argc = int(c.argv.size());
        HostOptions options;
        options.Consume(argc, argv.data());
        ASSERT_EQ(argc, int(c.rest.size())) << (c.argv.empty() ? "" : c.argv[0]);
        for (int i = 0; i < argc; ++i)
            EXPECT_STREQ(argv[i], c.rest[i]);
        EXPECT_EQ(argv[argc], nullptr);
    }

    // The helper's vector is gone when it returns, but the options keep pointers to the texts,
    // here string literals, and not to the vector's slots.
    const HostOptions options = HostOptionsOf({"player",
                                               "--host-bundle=/a",
                                               "--host=headless",
                                               "--host-bundle=rel/b",
                                               "--host-frames=",
                                               "--host-auto-dismiss-alerts",
                                               "--host-draw-taken-only",
                                               "--host-gles-max=3.1",
                                               "--host-audio=out.wav",
                                               "--host-trust=ca.pem"});
    // "host-bundle" was given twice and must read "rel/b", the later one. Given without text it
    // would read "", as "host-frames" does, while options not given, unknown names and a null name
    // read null.
    const struct
    {
        const char* name;
        const char* value;
    } values[] = {
        {"host", "headless"},
        {"host-bundle", "rel/b"},
        {"host-frames", ""},
        {"host-auto-dismiss-alerts", ""},
        {"host-draw-taken-only", ""},
        {"host-gles-max", "3.1"},
        {"host-audio", "out.wav"},
        {"host-trust", "ca.pem"},
        {"host-home", nullptr},
        {"host-script", nullptr},
        {"bundle", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& v : values)
        EXPECT_STREQ(options.GetValue(v.name), v.value) << (v.name != nullptr ? v.name : "null");
}

TEST(HostOptions, ConsumeWritesNothingPastAnArrayWhenNothingIsTaken)
{
    // No terminating null to keep: the array is exactly argc long.
    const char* argv[] = {"player", "-x"};
    int argc = 2;
    HostOptions options;
    options.Consume(argc, argv);
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "-x");

    // With argc 0 the loop does not run and no null is written, so even a null argv is never
    // touched.
    int none = 0;
    options.Consume(none, nullptr);
    EXPECT_EQ(none, 0);
}

// The first check needs a process in which nothing has consumed "host-lang" yet. The value set
// here remains for whatever runs later in the same process.
TEST(HostOptions, ProcessOptionsAreEmptyUntilConsumedThenKept)
{
    // The test executable's main does not consume host options.
    EXPECT_EQ(GetHostOptions().GetValue("host-lang"), nullptr);

    const char* argv[] = {"player", "--host-lang=fr", "-x", nullptr};
    // Counts the three texts, not the closing null.
    int argc = 3;
    HostConsumeOptions(argc, argv);
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "-x");
    EXPECT_STREQ(GetHostOptions().GetValue("host-lang"), "fr");
    EXPECT_EQ(&GetHostOptions(), &GetHostOptions());
}

TEST(HostOptions, BundleFolderIsTheOptionElseTheExecutableFolder)
{
    // The slash and PATH_MAX letters make PATH_MAX + 1 characters, two more than the PATH_MAX - 1
    // that fit the buffer, so the option's own length check refuses it.
    const std::string overlong = "--host-bundle=/" + std::string(PATH_MAX, 'b');
    // A relative folder lies below the working folder.
    char working[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(working, sizeof(working)));
    // A working folder of "/" already ends in a slash, so none is added, just as in the function
    // under test.
    const std::string below = std::string(working) + (std::string(working) == "/" ? "" : "/") + "rel/b";
    // PATH_MAX - 1 characters pass the first length check. Only joining them to the working folder
    // makes the path too long, which exercises the second place that reports kTooLong.
    const std::string overlongRelative = "--host-bundle=" + std::string(PATH_MAX - 1, 'r');
    struct Case
    {
        std::vector<const char*> argv;
        const char* executable;
        const char* expected;
        HostOptionFault fault;
    };
    // The cases hold only pointers, so the strings built above must live as long as this table.
    const Case cases[] = {
        {{"player"}, "/opt/app/player", "/opt/app", HostOptionFault::kNone},
        {{"player", "--host-bundle=/srv/book"}, "/opt/app/player", "/srv/book", HostOptionFault::kNone},
        {{"player", "--host-bundle=/a", "--host=headless", "--host-bundle=rel/b"}, "/opt/app/player", below.c_str(), HostOptionFault::kNone},
        {{"player", "--host-bundle=./rel/b"}, "/opt/app/player", below.c_str(), HostOptionFault::kNone},
        {{"player", overlongRelative.c_str()}, "/opt/app/player", "/opt/app", HostOptionFault::kTooLong},
        {{"player", "-host-bundle=/a", "--host-bundlex"}, "/opt/app/player", "/opt/app", HostOptionFault::kNone},
        {{}, "player", ".", HostOptionFault::kNone},
        {{}, "/player", "/", HostOptionFault::kNone},
        {{}, nullptr, ".", HostOptionFault::kNone},
        {{"player", "--host-bundle="}, "/opt/app/player", "/opt/app", HostOptionFault::kEmpty},
        {{"player", "--host-bundle=/srv/book", "--host-bundle="}, "/opt/app/player", "/opt/app", HostOptionFault::kEmpty},
        {{"player", overlong.c_str()}, "/opt/app/player", "/opt/app", HostOptionFault::kTooLong},
    };
    for (const Case& c : cases)
    {
        char out[PATH_MAX];
        // Starting from a fault shows that the function resets it: cases that expect kNone would
        // fail if it were left alone.
        HostOptionFault fault = HostOptionFault::kEmpty;
        ASSERT_TRUE(HostFindBundleFolder(HostOptionsOf(c.argv), c.executable, out, sizeof(out), fault)) << c.expected;
        EXPECT_STREQ(out, c.expected);
        EXPECT_EQ(fault, c.fault) << c.expected;
    }

    // A folder that fills the buffer exactly fits; one byte more is refused.
    char exact[8];
    HostOptionFault fault = HostOptionFault::kNone;
    EXPECT_TRUE(HostFindBundleFolder(HostOptionsOf({"player", "--host-bundle=/abcdef"}), "/x/player", exact, sizeof(exact), fault));
    EXPECT_STREQ(exact, "/abcdef");
    EXPECT_TRUE(HostFindBundleFolder(HostOptionsOf({"player", "--host-bundle=/abcdefg"}), "/x/player", exact, sizeof(exact), fault));
    EXPECT_STREQ(exact, "/x");
    EXPECT_EQ(fault, HostOptionFault::kTooLong);

    // Neither the option nor the executable's folder fits.
    char small[4];
    EXPECT_FALSE(HostFindBundleFolder(HostOptionsOf({"player", "--host-bundle=/long/path"}), "/xyzw/player", small, sizeof(small), fault));
    EXPECT_EQ(fault, HostOptionFault::kTooLong);
}

TEST(HostOptions, HomeFolderIsTheOptionElseHome)
{
    // The slash counts as one character, so this folder has exactly kHostFolderMax characters and
    // the next one has one more.
    const std::string longest = "--host-home=/" + std::string(kHostFolderMax - 1, 'h');
    const std::string overlong = "--host-home=/" + std::string(kHostFolderMax, 'h');
    struct Case
    {
        std::vector<const char*> argv;
        const char* home;
        const char* expected;
        HostOptionFault fault;
    };
    const Case cases[] = {
        {{"player"}, "/home/reader", "/home/reader", HostOptionFault::kNone},
        {{"player"}, "", "", HostOptionFault::kNone},
        {{"player"}, nullptr, nullptr, HostOptionFault::kNone},
        {{"player", "--host-home=/tmp/app"}, "/home/reader", "/tmp/app", HostOptionFault::kNone},
        {{"player", "--host-home=/tmp/app"}, nullptr, "/tmp/app", HostOptionFault::kNone},
        {{"player", "--host-home="}, "/home/reader", "/home/reader", HostOptionFault::kEmpty},
        {{"player", overlong.c_str()}, nullptr, nullptr, HostOptionFault::kTooLong},
        {{"player", longest.c_str()}, nullptr, longest.c_str() + 12, HostOptionFault::kNone},
    };
    for (const Case& c : cases)
    {
        // Must stay alive until the checks below are done, since the folder returned can be the
        // environment's own text. It restores HOME at the end of each pass.
        HomeVariable home(c.home);
        HostOptionFault fault = HostOptionFault::kEmpty;
        const char* folder = HostFindHomeFolder(HostOptionsOf(c.argv), fault);
        // EXPECT_STREQ accepts null on both sides and tells it from "", which the cases for an
        // unset and an empty HOME rely on.
        EXPECT_STREQ(folder, c.expected);
        EXPECT_EQ(fault, c.fault);
    }
}

TEST(HostOptions, SandboxFoldersLieBelowTheHome)
{
    struct Case
    {
        const char* home;
        HostSandboxFolder folder;
        const char* expected;
    };
    // A null expected text means the call must return false. The "/h/" and "/" cases make sure
    // that no double slash appears.
    const Case cases[] = {
        {"/h", HostSandboxFolder::kDocuments, "/h/Documents"},
        {"/h/", HostSandboxFolder::kLibrary, "/h/Library"},
        {"/", HostSandboxFolder::kCaches, "/Library/Caches"},
        {"rel", HostSandboxFolder::kCaches, "rel/Library/Caches"},
        {"", HostSandboxFolder::kDocuments, nullptr},
        {nullptr, HostSandboxFolder::kDocuments, nullptr},
    };
    for (const Case& c : cases)
    {
        char out[64] = "untouched";
        EXPECT_EQ(HostSandboxFolderPath(c.home, c.folder, out, sizeof(out)), c.expected != nullptr);
        if (c.expected != nullptr)
        {
            EXPECT_STREQ(out, c.expected);
        }
    }

    // "/h/Documents" needs 13 bytes.
    char exact[13];
    EXPECT_TRUE(HostSandboxFolderPath("/h", HostSandboxFolder::kDocuments, exact, sizeof(exact)));
    // With 12 bytes the 12 characters fit but their null does not. The path from the previous call
    // must be gone as well, leaving "".
    EXPECT_FALSE(HostSandboxFolderPath("/h", HostSandboxFolder::kDocuments, exact, sizeof(exact) - 1));
    EXPECT_STREQ(exact, "");
}
