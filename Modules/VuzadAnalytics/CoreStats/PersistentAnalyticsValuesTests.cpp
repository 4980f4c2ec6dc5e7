// The persisted values' JSON form, the common header's members and the device facts.
#include <gtest/gtest.h>
#include <string>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Modules/VuzadAnalytics/AnalyticsTestSupport.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsPlatformInfo.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsPlatformRecords.h"
#include "Modules/VuzadAnalytics/CoreStats/PersistentAnalyticsValues.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

using VuzadEngine::Analytics::PersistentValues;

// One object goes through the whole test, so each step starts from what the earlier reads left and
// the order of the blocks matters.
TEST(PersistentAnalyticsValues, ReadsOverlayOnlyTheMembersTheyName)
{
    PersistentValues values;
    values.m_EngineVersion = "2019.2.17f1";
    values.m_RegisteredEvents[core::string("old")] = 1;
    // The engine version and the event set above are still there after this refused text and the
    // partial document that follows it.
    EXPECT_FALSE(PersistentValues::FromJson(values, core::string()));
    ASSERT_TRUE(PersistentValues::FromJson(values, core::string("{\"config_etag\":\"abc\"}")));
    EXPECT_EQ(core::string("abc"), values.m_ConfigEtag);
    EXPECT_EQ(core::string("2019.2.17f1"), values.m_EngineVersion);
    EXPECT_EQ(1u, values.m_RegisteredEvents.size());

    // A present array replaces the map, so "old" is gone. Of two entries with the same key the
    // first one stays: "a" comes with 3 and then 4, and the map holds one entry with 3.
    PersistentValues::FromJson(values, core::string("{\"registered_events\":[{\"first\":\"a\",\"second\":3},{\"first\":\"a\",\"second\":4}]}"));
    ASSERT_EQ(1u, values.m_RegisteredEvents.size());
    EXPECT_EQ(3u, values.m_RegisteredEvents.at(core::string("a")));
    {
        // A text where the array belongs is reported with one log entry and leaves the map as it
        // was, still with its one entry.
        ScopedLogCapture log;
        PersistentValues::FromJson(values, core::string("{\"registered_events\":\"a\"}"));
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ("Unexpected node type.", log.GetEntries()[0].message);
        EXPECT_EQ(1u, values.m_RegisteredEvents.size());
    }
    // Null is not treated like a wrong type: it empties the map.
    PersistentValues::FromJson(values, core::string("{\"registered_events\":null}"));
    EXPECT_TRUE(values.m_RegisteredEvents.empty());

    // The etag still holds "abc" from the first read, so each field that Reset clears has
    // something in it beforehand.
    values.m_AppInfoHash = 9;
    values.m_AppInstalled = true;
    values.m_AppVersion = "1.2";
    values.m_RegisteredEvents[core::string("b")] = 2;
    values.Reset();
    EXPECT_TRUE(values.m_ConfigEtag.empty());
    EXPECT_EQ(0u, values.m_AppInfoHash);
    EXPECT_FALSE(values.m_AppInstalled);
    core::string text;
    PersistentValues::ToJson(values, text);
    // The exact text fixes the order of the members and shows that the versions and event "b"
    // outlived Reset. The empty etag, the zero hash and the false flag are written too, unlike the
    // optional members of the common header.
    EXPECT_EQ(core::string("{\"config_etag\":\"\",\"app_info_hash\":0,\"app_installed\":false,\"engine_ver\":\"2019.2.17f1\",\"app_ver\":\"1.2\","
                           "\"registered_events\":[{\"first\":\"b\",\"second\":2}]}"),
              text);
}

TEST(AnalyticsCommonHeader, OptionalMembersOnlyWhenSet)
{
    AnalyticsCommonHeader header;
    header.appId = "app";
    header.userId = "user";
    // The largest 64-bit value has to come out digit for digit; going through a signed number or a
    // double would change it.
    header.sessionId = 18446744073709551615ull;
    header.platform = "IPhonePlayer";
    header.platformId = 8;
    header.sdkVersion = "u2019.2.17f1";
    core::string text;
    AnalyticsCommonHeader::ToJson(header, text);
    EXPECT_EQ(core::string("{\"appid\":\"app\",\"userid\":\"user\",\"sessionid\":18446744073709551615,\"platform\":\"IPhonePlayer\",\"platformid\":8,"
                           "\"sdk_ver\":\"u2019.2.17f1\"}"),
              text);

    JSONWrite writer(0);
    // The text still holds the document from ToJson. Finding "common" at position 0 shows that the
    // output is replaced and not appended to.
    AnalyticsCommonHeader::WriteWithTimeSinceStart(header, writer, "common", text, 0);
    EXPECT_EQ(0u, std::string(text.c_str()).find("{\"common\":{\"appid\":\"app\""));
    EXPECT_EQ(std::string::npos, std::string(text.c_str()).find("t_since_start"));

    header.sessionCount = 2;
    header.debugDevice = true;
    header.deviceId = "unknown";
    header.sessionTags.insert(core::string("tag"));
    // The second document gets a writer of its own, so nothing of the first one can run into it.
    JSONWrite second(0);
    AnalyticsCommonHeader::WriteWithTimeSinceStart(header, second, "common", text, 1500);
    // The time comes last and inside "common", after the tags, not beside it as a second member of
    // the document.
    EXPECT_EQ(core::string("{\"common\":{\"appid\":\"app\",\"userid\":\"user\",\"sessionid\":18446744073709551615,\"platform\":\"IPhonePlayer\","
                           "\"platformid\":8,\"sdk_ver\":\"u2019.2.17f1\",\"session_count\":2,\"debug_device\":true,\"deviceid\":\"unknown\","
                           "\"session_tags\":[\"tag\"],\"t_since_start\":1500}}"),
              text);
}

TEST(AnalyticsPlatformInfo, PreferenceNumbersAndTexts)
{
    analytics_test::ScopedFixturePlatform platform;
    const struct
    {
        const char* stored;
        uint64_t expected;
    } cases[] = {{"  42abc", 42}, {"-5", 0}, {"+7", 7}, {"\t\n 18446744073709551615", 18446744073709551615ull}, {"   ", 0}, {"", 0}};
    // The fallback passed here is 9 and no case expects it: a stored text without a usable number
    // gives 0. Leading white space is skipped and reading stops at the first other character, so "
    // 42abc" gives 42, while "-5" gives 0 and does not wrap to a huge number.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        platform->prefs["k"] = c.stored;
        EXPECT_EQ(c.expected, GetPrefUInt64(core::string("k"), 9));
    }
    // The fallback counts when the key is absent, unlike for a key with an empty text.
    EXPECT_EQ(7u, GetPrefUInt64(core::string("absent"), 7));
    SetPrefUInt64(core::string("n"), 18446744073709551615ull);
    EXPECT_EQ("18446744073709551615", platform->prefs["n"]);

    // The second text is cut off together with its space when it ends the first one; at the start
    // it stays.
    EXPECT_EQ(core::string("OpenGL ES 3.0"), analytics_platform::GetGfxVersionText(core::string("OpenGL ES 3.0 Mesa"), core::string("Mesa")));
    EXPECT_EQ(core::string("Mesa 3.0"), analytics_platform::GetGfxVersionText(core::string("Mesa 3.0"), core::string("Mesa")));
    EXPECT_EQ(core::string("iOS 13.3"), analytics_platform::GetOsVersionText());
    EXPECT_STREQ("zh-hant", analytics_platform::GetSystemLanguageCode(41));
    // A code past the last known language gives an empty text, not null, which EXPECT_STREQ would
    // tell apart.
    EXPECT_STREQ("", analytics_platform::GetSystemLanguageCode(42));
    EXPECT_STREQ("en", analytics_platform::GetSystemLanguageCode());
    EXPECT_STREQ("dev_release", analytics_platform::GetAppInstallMode());
    EXPECT_STREQ("", analytics_platform::GetAppInstallStore());
    EXPECT_STREQ("", analytics_platform::GetAppInstallModeName(6));
    // Gyroscope, the two set bits, the capability, the iPhone model and bit 7; no multi-touch.
    EXPECT_EQ(0xE7u, analytics_platform::GetSensorFlags());
    // 0xE7 is bits 0, 1, 2, 5, 6 and 7. The iPad model takes away bit 5 (0x20), which leaves 0xC7,
    // so the flags follow the model at the time of the call.
    platform->model = "iPad7,5";
    EXPECT_EQ(0xC7u, analytics_platform::GetSensorFlags());
    // No screen manager in this process.
    EXPECT_EQ(0, analytics_platform::GetScreenDpi());
    EXPECT_EQ(core::string("0 x 0"), analytics_platform::GetScreenText());
}

namespace
{
// Folds each answer into one string, so that the id, the tracking state and the presence of an
// error are compared together, and the length of the list shows how often the listener was called.
struct RecordingListener : IAdsIdListener
{
    std::vector<std::string> heard;
    void OnAdsIdReceived(const core::string& id, bool tracking, const core::string& error) override
    {
        heard.push_back(std::string(id.c_str()) + (tracking ? " tracking" : " not tracking") + (error.empty() ? "" : " error"));
    }
};
}

TEST(AnalyticsPlatformInfo, TheAdvertisingIdAnswersEachListenerOnceWithItsOwnRead)
{
    analytics_test::ScopedFixturePlatform platform;
    RecordingListener first, second;
    // The id is still empty here. It is set after this request, so an answer without it shows that
    // the read belongs to this request and is not put off.
    GetAdsIdProvider().Request(first);
    platform->advertisingId = "later";
    GetAdsIdProvider().Request(second);
    // The leading space is what remains of an answer with an empty id. Neither list has a second
    // entry, so the later request did not answer the first listener again.
    EXPECT_EQ((std::vector<std::string>{" not tracking"}), first.heard);
    EXPECT_EQ((std::vector<std::string>{"later not tracking"}), second.heard);
    EXPECT_EQ(2, platform->advertisingReads);
}
