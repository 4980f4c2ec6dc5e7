/*
 * Checks the install mode rules on hand-built profile bytes, the bundle answers against a
 * temporary app bundle, and the backup flags through the extended attribute of a real file. The
 * bundle answers are kept for the process once found, so they are all checked in one test against
 * one bundle; a second bundle with other values would still get the first one's answers.
 */
#include "PlatformDependent/rEvoveZovize/ApplicationInformation.h"
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include "PlatformDependent/rEvoveZovize/PlatformTestSupport.h"

namespace
{
// The explicit lengths matter: the tail ends in a zero byte, which a constructor without a length
// would take for the end of the text.
std::string Profile(const std::string& body)
{
    // Signed profiles carry binary bytes around the property list.
    return std::string("\x30\x82\xff\x01junk", 8) + TemporaryAppBundle::PlistText("<dict>" + body + "</dict>") + std::string("\xa0\x82\x00", 3);
}
}

TEST(ApplicationInformation, InstallModeFromTheProvisioningProfile)
{
    // The entry's text plays no part; the install mode depends only on the array having an entry.
    const std::string devices = "<key>ProvisionedDevices</key><array><string>0000</string></array>";
    const std::string noDevices = "<key>ProvisionedDevices</key><array/>";
    const std::string taskAllowed = "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>";
    const std::string taskRefused = "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>";
    // The first row has all three grants to show that enterprise wins. The row with the name holds
    // a lone 0xE9, invalid as UTF-8, and parses only because the bytes are converted first. The
    // task flag without devices stays store.
    const struct
    {
        std::string profile;
        InstallMode mode;
    } cases[] = {
        {Profile("<key>ProvisionsAllDevices</key><true/>" + devices + taskAllowed), kInstallModeEnterprise},
        {Profile(devices + taskAllowed), kInstallModeDeveloper},
        {Profile(devices + taskRefused), kInstallModeAdHoc},
        {Profile(devices), kInstallModeAdHoc},
        {Profile(noDevices + taskAllowed), kInstallModeStore},
        {Profile("<key>Name</key><string>caf\xe9</string>" + devices + taskAllowed), kInstallModeDeveloper},
        {"<plist version=\"1.0\"><dict>" + devices + "</dict></plist>", kInstallModeStore}, // nothing before "<plist"
        {"junk<plist version=\"1.0\"><dict>" + devices, kInstallModeStore},                 // no closing tag
        {Profile("<key>broken"), kInstallModeStore},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mode, InstallModeFromProvisioningProfile(&c.profile)) << c.profile;
    EXPECT_EQ(kInstallModeStore, InstallModeFromProvisioningProfile(nullptr));
}

TEST(ApplicationInformation, AnswersFromTheBundle)
{
    // There is no short version here, so the version must come from the fallback key, and no
    // profile is written, so the mode must be store.
    TemporaryAppBundle bundle("<key>CFBundleIdentifier</key><string>com.example.book</string><key>CFBundleVersion</key><string>41</string>"
                              "<key>UILaunchStoryboardName</key><string>LaunchScreen</string>");
    // Writing a file inside creates the plug-in folder, and the folder is what the path lookup
    // tests for.
    bundle.Write("Frameworks/Plugin.bundle/Info.plist", TemporaryAppBundle::PlistText("<dict/>"));

    EXPECT_EQ("com.example.book", ApplicationInformation::GetBundleIdentifier());
    EXPECT_EQ("41", ApplicationInformation::GetBundleVersion());
    EXPECT_STREQ("LaunchScreen", ApplicationInformation::GetLaunchStoryboardName());
    EXPECT_EQ(kInstallModeStore, ApplicationInformation::GetInstallMode());
    EXPECT_EQ("Apple Store", ApplicationInformation::GetInstallerName());
    EXPECT_EQ(bundle.GetBundlePath() + "/Frameworks/Plugin.bundle", ApplicationInformation::GetPluginBundlePath("Plugin").c_str());
    EXPECT_EQ("Missing", ApplicationInformation::GetPluginBundlePath("Missing"));

    const dynamic_array<core::string> images = ApplicationInformation::GetLoadedImages();
    // The test process itself is linked to libc, so finding it shows that the list holds really
    // loaded images.
    bool foundLibc = false;
    for (const core::string& image : images)
        foundLibc = foundLibc || std::strstr(image.c_str(), "libc.so") != nullptr;
    EXPECT_TRUE(foundLibc);
    EXPECT_FALSE(ApplicationInformation::IsARKitLoaded());
}

// Flags 1 and 8 set the backup attribute; mask 8 without them removes it; anything else does
// nothing and succeeds.
TEST(ApplicationInformation, FileFlagsSetAndClearTheBackupAttribute)
{
    TemporaryAppBundle bundle;
    const std::string file = bundle.Write("page.png", "png");
    // The buffer has room for two bytes so that a longer value is not mistaken for the expected
    // single byte 1.
    const auto attribute = [&] {
        char value[2] = {};
        return getxattr(file.c_str(), "user.com.apple.MobileBackup", value, sizeof(value)) == 1 && value[0] == 1;
    };
    // The calls below build on each other, each starting from the attribute the one before left.
    // Flag 4 is not one the function acts on, so it succeeds without touching the file.
    EXPECT_TRUE(ApplicationInformation::SetFileFlags(file.c_str(), 4, 4));
    EXPECT_FALSE(attribute());
    EXPECT_FALSE(ApplicationInformation::SetFileFlags(file.c_str(), 8, 0)); // never set: removal fails
    EXPECT_TRUE(ApplicationInformation::SetFileFlags(file.c_str(), 1, 1));
    EXPECT_TRUE(attribute());
    EXPECT_TRUE(ApplicationInformation::SetFileFlags(file.c_str(), 1, 0)); // mask 1 alone never removes
    EXPECT_TRUE(attribute());
    EXPECT_TRUE(ApplicationInformation::SetFileFlags(file.c_str(), 8, 0));
    EXPECT_FALSE(attribute());
    // Mask 9 covers both flags, and one of them set is enough to exclude the file.
    EXPECT_TRUE(ApplicationInformation::SetFileFlags(file.c_str(), 9, 8));
    EXPECT_TRUE(attribute());
}
