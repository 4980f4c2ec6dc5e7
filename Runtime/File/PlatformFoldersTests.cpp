/*
 * Runs the home lookup on made-up argument lists, comparing both the chosen folder and the console
 * text, then checks the kept home of the test process and the folders under it. FindHomeFolderPath
 * is called directly for the cases because GetHomeFolderPath looks up just once per process.
 */
#include "Runtime/File/PlatformFolders.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/Host/HostTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

TEST(PlatformFolders, HomeIsTheHostOptionElseHomeAndARefusedOptionIsAnError)
{
    const char* environment = std::getenv("HOME");
    // The slash plus kHostFolderMax letters makes a folder one byte longer than the limit.
    const std::string overlong = "--host-home=/" + std::string(kHostFolderMax, 'h');
    struct Case
    {
        std::vector<const char*> argv;
        const char* expected;
        const char* error;
    };
    const Case cases[] = {
        {{"player", "--host-home=/tmp/app"}, "/tmp/app", nullptr},
        {{"player"}, environment, nullptr},
        {{"player", "--host-home="}, environment, "The host option --host-home= names no folder; HOME is used as the app's home.\n"},
        {{"player", overlong.c_str()},
         environment,
         "The folder of the host option --host-home= is longer than 4095 bytes; HOME is used as the app's home.\n"},
    };
    for (const Case& c : cases)
    {
        TestConsoleCapture console;
        // EXPECT_STREQ takes two null pointers as equal, so the cases that fall back to HOME also
        // hold where it is unset.
        EXPECT_STREQ(FindHomeFolderPath(HostOptionsOf(c.argv)), c.expected);
        if (c.error == nullptr)
        {
            EXPECT_EQ(console.GetText(), "");
            continue;
        }
        EXPECT_NE(console.GetText().find(c.error), std::string::npos) << console.GetText();
        EXPECT_NE(console.GetText().find("(Filename: Runtime/File/PlatformFolders Line: "), std::string::npos);
    }

    // The test process consumed no host options: its home is HOME, kept.
    EXPECT_STREQ(GetHomeFolderPath(), environment);
    // Compares the pointers, not the text, to show that the second call returns the kept result.
    EXPECT_EQ(GetHomeFolderPath(), GetHomeFolderPath());
    if (environment != nullptr && environment[0] != 0)
    {
        // Adds a slash only where HOME lacks one: /home/u and /home/u/ both lead to
        // /home/u/Documents.
        const std::string home = std::string(environment) + (environment[std::strlen(environment) - 1] == '/' ? "" : "/");
        EXPECT_EQ(home + "Documents", GetDocumentsFolderPath());
        EXPECT_EQ(home + "Library", GetLibraryFolderPath());
    }
}
