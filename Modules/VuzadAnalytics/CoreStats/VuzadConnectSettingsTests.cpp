// The connect settings' stored form and switches, and the legacy user-id lookup.
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "Modules/VuzadAnalytics/AnalyticsLibrary.h"
#include "Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// The tests run on the object model's test environment, which registers the classes: the
// library binds in the static initialisation pass before it.
StaticInitCleanupRegistration s_AnalyticsTestLibrary([](void*) { RegisterAnalyticsLibrary(); }, nullptr, 0);

// The tests' app home, set before anything looks it up.
vfs_test::TempDirectory& Home()
{
    // Being local to the function, the directory is created on the first call, so it is ready for
    // the static initialiser below.
    static vfs_test::TempDirectory home;
    return home;
}
// Runs before main and overwrites a HOME that is already set. The result is kept because a test
// can assert it, while an initialiser cannot.
const bool s_HomeSet = [] { return setenv("HOME", Home().Path().c_str(), 1) == 0; }();

VuzadConnectSettings* MakeSettings()
{
    // The object is made through its registered type, and the caller has to hand it to
    // DestroySingleObject.
    return static_cast<VuzadConnectSettings*>(
        Object::Produce(nullptr, &VuzadConnectSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
}

// The stored form of an older layout without the crash-reporting record.
struct WithoutCrashReporting
{
    // True and 4 differ from the defaults false and 0, so finding them in the settings later
    // proves that they were read.
    bool enabled = true, testMode = false;
    core::string oldUrl, url, configUrl;
    int32_t testInitMode = 4;
    VuzadAnalyticsSettings analytics;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The names and alignment steps repeat those of VuzadConnectSettings::Transfer, since
        // stored fields find their targets by name.
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(testMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(oldUrl, "m_EventOldUrl");
        transfer.Transfer(url, "m_EventUrl");
        transfer.Transfer(configUrl, "m_ConfigUrl");
        transfer.Transfer(testInitMode, "m_TestInitMode");
        transfer.Align();
        transfer.Transfer(analytics, "VuzadAnalyticsSettings");
    }
};
}

TEST(VuzadConnectSettings, StoredDataWithoutARecordKeepsItsDefaults)
{
    ASSERT_TRUE(s_HomeSet);
    VuzadConnectSettings* settings = MakeSettings();
    ASSERT_NE(nullptr, settings);
    EXPECT_FALSE(settings->m_Enabled);
    EXPECT_EQ(10u, settings->m_CrashReportingSettings.m_LogBufferSize);

    WithoutCrashReporting old;
    old.url = "https://events.invalid/";
    old.analytics.m_Enabled = true;
    old.analytics.m_InitializeOnStartup = false;
    // In the current layout the crash-reporting and purchasing records come before analytics. Both
    // are missing here and the analytics values still arrive, so a gap does not shift what follows
    // it.
    serialize_test::ReadObjectTolerantly(serialize_test::Store(old), *settings);
    EXPECT_TRUE(settings->m_Enabled);
    EXPECT_EQ(4, settings->m_TestInitMode);
    EXPECT_EQ(core::string("https://events.invalid/"), settings->m_EventUrl);
    // No record was stored for this field, so it keeps the 10 it had before the read.
    EXPECT_EQ(10u, settings->m_CrashReportingSettings.m_LogBufferSize);
    EXPECT_TRUE(settings->m_VuzadAnalyticsSettings.m_Enabled);
    EXPECT_FALSE(settings->m_VuzadAnalyticsSettings.m_InitializeOnStartup);

    // Its own form reads back field for field; Reset keeps the addresses.
    settings->m_CrashReportingSettings.m_LogBufferSize = 7;
    settings->m_CrashReportingSettings.m_EventUrl = "https://crash.invalid/";
    settings->m_VuzadAdsSettings.m_GameId = "12";
    VuzadConnectSettings* read = MakeSettings();
    // Reading into a second, fresh object makes sure that the values come from the stored data and
    // are not left over.
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(*settings), *read);
    EXPECT_EQ(7u, read->m_CrashReportingSettings.m_LogBufferSize);
    EXPECT_EQ(core::string("12"), read->m_VuzadAdsSettings.m_GameId);
    // The fields checked next were read with values other than their defaults, so the reset has
    // something to undo.
    read->Reset();
    EXPECT_FALSE(read->m_Enabled);
    EXPECT_EQ(10u, read->m_CrashReportingSettings.m_LogBufferSize);
    EXPECT_EQ(core::string("https://crash.invalid/"), read->m_CrashReportingSettings.m_EventUrl);
    EXPECT_EQ(core::string("https://events.invalid/"), read->m_EventUrl);
    EXPECT_TRUE(read->m_VuzadAdsSettings.m_GameId.empty());
    DestroySingleObject(read);
    DestroySingleObject(settings);
}

TEST(VuzadConnectSettings, AnalyticsAndPurchasingKeepEachOtherInLine)
{
    VuzadConnectSettings* settings = MakeSettings();
    // Both references point into the settings object and end with it.
    VuzadAnalyticsSettings& analytics = settings->m_VuzadAnalyticsSettings;
    VuzadPurchasingSettings& purchasing = settings->m_VuzadPurchasingSettings;
    // Analytics starts off, so purchasing has to turn it on; switching analytics off then takes
    // purchasing with it.
    purchasing.SetEnabled(true);
    EXPECT_TRUE(analytics.IsEnabled());
    analytics.SetEnabled(false);
    EXPECT_FALSE(purchasing.IsEnabled());

    // The quiet setter leaves the pair out of step: purchasing is on while analytics stays off.
    purchasing.SetEnabledQuietly(true);
    EXPECT_FALSE(analytics.IsEnabled());
    analytics.StoreEnabled(true);
    // With SetEnabled, this change from on to off would have switched purchasing off as well.
    analytics.SetEnabledQuietly(false);
    EXPECT_TRUE(purchasing.IsEnabled());
    DestroySingleObject(settings);
}

TEST(VuzadConnectSettings, TheLegacyUserIdComesFromTheAnalyticsFolderFirst)
{
    ASSERT_TRUE(s_HomeSet);
    vfs_test::EnsureVirtualFileSystem();
    const std::string documents = GetPersistentDataPath().c_str();
    // An assertion that fails leaves the test at once, so the folders are neither made nor removed
    // unless the path lies in the temporary home.
    ASSERT_EQ(Home() / "Documents", documents);
    // The cloud project id of a player without settings is empty: "Vuzad//Analytics".
    const std::string first = documents + "/Vuzad//Analytics", second = documents + "/Vuzad//Cloud/Analytics";
    // Neither file exists yet, so both attempts to open one fail.
    EXPECT_EQ(core::string(""), ReadLegacyCloudUserId());
    ASSERT_EQ(0, system(("mkdir -p '" + first + "' '" + second + "'").c_str()));
    // Just the second folder has a file now, which makes the lookup fall through to it.
    ASSERT_TRUE(vfs_test::WriteWholeFile(second + "/values", std::string("{\"userid\":\"from-cloud\"}")));
    EXPECT_EQ(core::string("from-cloud"), ReadLegacyCloudUserId());
    // With both files in place the first one wins. The members around the id show that the value
    // ends at its own closing quote.
    ASSERT_TRUE(vfs_test::WriteWholeFile(first + "/values", std::string("{\"x\":1,\"userid\":\"abc123\",\"y\":2}")));
    EXPECT_EQ(core::string("abc123"), ReadLegacyCloudUserId());
    // A value without a closing quote, a key that merely resembles the right one, and an empty
    // file. The second folder still holds "from-cloud", so an empty result also shows that a first
    // file that opens is not passed over.
    const std::string cases[] = {"{\"userid\":\"unclosed", "{\"user\":\"abc\"}", ""};
    for (const std::string& text : cases)
    {
        SCOPED_TRACE(text);
        ASSERT_TRUE(vfs_test::WriteWholeFile(first + "/values", text));
        EXPECT_EQ(core::string(""), ReadLegacyCloudUserId());
    }
    // Clears the folders away, since the lookup at the start of this test expects to find no files
    // when it runs again in the same process.
    EXPECT_EQ(0, system(("rm -r '" + documents + "/Vuzad'").c_str()));
}
