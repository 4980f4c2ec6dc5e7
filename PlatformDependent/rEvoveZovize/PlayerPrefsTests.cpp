/*
 * Checks the preference store against real files in a temporary bundle and home folder. The
 * fixture tests start with a settings bundle already registered; the others build their own bundle
 * to cover a restart, a missing identifier, a damaged file and a failed write. Resetting the
 * standard defaults stands in for a restart: the next access loads from disk again.
 */
#include "PlatformDependent/rEvoveZovize/PlayerPrefs.h"
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include "PlatformDependent/rEvoveZovize/PlatformTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// The value is raw property-list markup with its tags, such as "<true/>", while key and file are
// plain text. An empty argument leaves its element out.
std::string Specifier(const std::string& type, const std::string& key, const std::string& value, const std::string& file = "")
{
    std::string entry = "<dict><key>Type</key><string>" + type + "</string>";
    if (!key.empty())
        entry += "<key>Key</key><string>" + key + "</string>";
    if (!value.empty())
        entry += "<key>DefaultValue</key>" + value;
    if (!file.empty())
        entry += "<key>File</key><string>" + file + "</string>";
    return entry + "</dict>";
}

std::string SettingsFile(const std::string& specifiers)
{
    return TemporaryAppBundle::PlistText("<dict><key>PreferenceSpecifiers</key><array>" + specifiers + "</array></dict>");
}

// A settings bundle: a slider real, a toggle, a text field, an entry without a default, and a
// child pane (itself without a key) that is collected before the entries after it; the child
// refers back to the root and to a missing pane.
struct PlayerPrefsTest : testing::Test
{
    // As a member it is built before SetUp runs, so home and main bundle are already redirected
    // when the defaults are registered.
    TemporaryAppBundle bundle;

    void SetUp() override
    {
        bundle.Write(
            "Settings.bundle/Root.plist",
            SettingsFile(Specifier("PSSliderSpecifier", "volume", "<real>0.5</real>") + Specifier("PSToggleSwitchSpecifier", "sound", "<true/>") +
                         Specifier("PSTextFieldSpecifier", "name", "<string>Reader</string>") + Specifier("PSTextFieldSpecifier", "nodefault", "") +
                         Specifier("PSTextFieldSpecifier", "order", "<string>root</string>") + Specifier("PSChildPaneSpecifier", "", "", "Child") +
                         Specifier("PSTextFieldSpecifier", "later", "<string>root</string>")));
        bundle.Write("Settings.bundle/Child.plist",
                     SettingsFile(Specifier("PSTextFieldSpecifier", "order", "<string>child</string>") +
                                  Specifier("PSTextFieldSpecifier", "later", "<string>child</string>") +
                                  Specifier("PSMultiValueSpecifier", "level", "<integer>7</integer>") +
                                  Specifier("PSChildPaneSpecifier", "", "", "Root") + Specifier("PSChildPaneSpecifier", "", "", "Missing")));
        RegisterSettingsBundleDefaults();
    }
};
}

TEST_F(PlayerPrefsTest, ValuesKeepTheirTypeAndKeysTheirEncoding)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("count", -1));
    EXPECT_EQ(-1, PlayerPrefs::GetInt("count", 99));
    // The key exists, but holds a number, so the string getter falls back; the string "5" below is
    // likewise not parsed into a number.
    EXPECT_EQ("fallback", PlayerPrefs::GetString("count", "fallback"));
    EXPECT_TRUE(PlayerPrefs::SetString("five", "5"));
    EXPECT_EQ(3, PlayerPrefs::GetInt("five", 3));
    EXPECT_EQ("5", PlayerPrefs::GetString("five", "x"));

    PlayerPrefs::SetString("a@b", "at");
    // Written under one spelling and read under the other, since both encode to "a_b".
    EXPECT_EQ("at", PlayerPrefs::GetString("a_b"));
    PlayerPrefs::SetInt("x_y", 4);
    EXPECT_EQ(4, PlayerPrefs::GetInt("x@y"));
    EXPECT_EQ("a_b_c", EncodePreferenceKey("a@b@c"));
    EXPECT_EQ(0, PlayerPrefs::GetInt("missing"));
    EXPECT_EQ("", PlayerPrefs::GetString("missing"));
}

TEST_F(PlayerPrefsTest, SettingsBundleDefaultsAreReadDepthFirstAndOutliveDeleteAll)
{
    // A real answers neither getter but is there; a boolean reads as 1.
    EXPECT_TRUE(PlayerPrefs::HasKey("volume"));
    EXPECT_EQ(-2, PlayerPrefs::GetInt("volume", -2));
    EXPECT_EQ("d", PlayerPrefs::GetString("volume", "d"));
    EXPECT_EQ(1, PlayerPrefs::GetInt("sound", 0));
    EXPECT_EQ("Reader", PlayerPrefs::GetString("name"));
    // Its entry has a key but no default value, so nothing was registered for it.
    EXPECT_FALSE(PlayerPrefs::HasKey("nodefault"));
    EXPECT_EQ(7, PlayerPrefs::GetInt("level"));
    // The root sets "order" before its child pane, so the child's value replaces it; "later" comes
    // after the pane, so the root's value replaces the child's.
    EXPECT_EQ("child", PlayerPrefs::GetString("order"));
    EXPECT_EQ("root", PlayerPrefs::GetString("later"));

    PlayerPrefs::SetString("name", "Ada");
    PlayerPrefs::SetInt("written", 1);
    EXPECT_EQ("Ada", PlayerPrefs::GetString("name"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("written"));
    EXPECT_TRUE(PlayerPrefs::HasKey("name"));
    EXPECT_EQ("Reader", PlayerPrefs::GetString("name"));
    // This key comes from the global settings, which the deletion does not touch.
    EXPECT_TRUE(PlayerPrefs::HasKey("AppleLanguages"));
}

TEST(PlayerPrefs, WithoutSettingsBundleOnlyWrittenAndGlobalKeysExist)
{
    TemporaryAppBundle bundle;
    RegisterSettingsBundleDefaults();
    EXPECT_FALSE(PlayerPrefs::HasKey("volume"));
    EXPECT_TRUE(PlayerPrefs::HasKey("AppleLanguages"));
    PlayerPrefs::SetInt("volume", 2);
    EXPECT_TRUE(PlayerPrefs::HasKey("volume"));
}

// Another process writes and syncs; this one reads the values after its end.
TEST(PlayerPrefs, ValuesSurviveARestartAfterSync)
{
    TemporaryAppBundle bundle;
    // The child gets its own copy of the store's memory, so its values can reach the parent only
    // through the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        PlayerPrefs::SetInt("pages", 12);
        // The largest signed 64-bit number, kept as text because the integer setter takes an int.
        PlayerPrefs::SetString("vuzad.player_sessionid", "9223372036854775807");
        PlayerPrefs::SetString("unsynced", "lost");
        PlayerPrefs::Sync();
        // Set after the sync and never written, so the parent must find "lost".
        PlayerPrefs::SetString("unsynced", "later");
        // Leaves without running destructors; otherwise the child would delete the temporary
        // folder the parent still has to read.
        _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    // Zero means a normal exit with code 0; a crash would leave the signal in the status.
    ASSERT_EQ(0, status);
    UserDefaults::ResetStandard();
    EXPECT_EQ(12, PlayerPrefs::GetInt("pages"));
    EXPECT_EQ("9223372036854775807", PlayerPrefs::GetString("vuzad.player_sessionid"));
    EXPECT_EQ("lost", PlayerPrefs::GetString("unsynced"));
}

TEST(PlayerPrefs, ABundleWithoutIdentifierNamesItsInfoPlistOnce)
{
    // The empty info text leaves the bundle without an identifier, so the store has no file path.
    TemporaryAppBundle bundle("");
    TestConsoleCapture capture;
    PlayerPrefs::SetInt("pages", 1);
    PlayerPrefs::Sync();
    PlayerPrefs::Sync();
    const std::string text = capture.GetText();
    const std::string message = "The preferences cannot be kept: \"" + Bundle::Main().GetPath() + "/Info.plist\" names no bundle identifier";
    const size_t at = text.find(message);
    EXPECT_NE(std::string::npos, at) << text;
    // Searches again from just past the first hit, so a second report from the second sync would
    // be found.
    EXPECT_EQ(std::string::npos, text.find(message, at + 1)) << text;
}

// A stored file that is no preference list is kept aside and reported once; the store starts
// empty and writes a good file.
TEST(PlayerPrefs, AnUnreadableStoredFileIsKeptAsideAndReportedOnce)
{
    TemporaryAppBundle bundle;
    // The store itself names the file, so the damaged one is planted exactly where it will look.
    const std::string path = UserDefaults::Standard().GetPersistentPath();
    ASSERT_FALSE(path.empty());
    bundle.Write("../home/Library/Preferences/" + path.substr(path.rfind('/') + 1), "not a property list");
    UserDefaults::ResetStandard();
    TestConsoleCapture capture;
    // This first access loads the damaged file, moves it aside and reports it; the default shows
    // that nothing was read from it.
    EXPECT_EQ(7, PlayerPrefs::GetInt("pages", 7));
    PlayerPrefs::SetInt("pages", 2);
    PlayerPrefs::Sync();
    const std::string text = capture.GetText();
    const std::string message = "The preference file \"" + path + "\" is no preference list; it was kept as \"" + path + ".corrupt\"";
    const size_t at = text.find(message);
    EXPECT_NE(std::string::npos, at) << text;
    EXPECT_EQ(std::string::npos, text.find(message, at + 1)) << text;
    std::ifstream kept(path + ".corrupt");
    EXPECT_EQ("not a property list", std::string(std::istreambuf_iterator<char>(kept), {}));
    // Forces a reload, so the 2 below comes from the newly written file and not from memory.
    UserDefaults::ResetStandard();
    EXPECT_EQ(2, PlayerPrefs::GetInt("pages"));
}

TEST(PlayerPrefs, FailedSyncIsReported)
{
    TemporaryAppBundle bundle;
    // A file where the preferences folder should be: the store cannot be written.
    bundle.Write("../home/Library", "not a folder");
    // Succeeds in memory; the failure shows only at the sync, so the capture can start after it.
    PlayerPrefs::SetInt("pages", 1);
    TestConsoleCapture capture;
    PlayerPrefs::Sync();
    EXPECT_NE(std::string::npos, capture.GetText().find("The preference store could not be written")) << capture.GetText();
}
