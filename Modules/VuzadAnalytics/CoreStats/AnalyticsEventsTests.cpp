// The analytics events' envelopes and payloads.
#include <gtest/gtest.h>
#include "Modules/VuzadAnalytics/AnalyticsTestSupport.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsEvents.h"
#include "Modules/VuzadAnalytics/CoreStats/PersistentAnalyticsValues.h"

namespace
{
using namespace VuzadEngine::Analytics;

// Returns a std::string so that the expectations compare text by content. With the defaults,
// version 0 and no prefix, the bare event name becomes the type and the payload members sit beside
// it.
std::string Line(BaseAnalyticsEvent& event, uint32_t version = 0, const char* prefix = nullptr)
{
    core::string out;
    event.ToJson(out, version, prefix);
    return out.c_str();
}

TEST(AnalyticsEvents, CustomEventEnvelopes)
{
    UserCustomEvent plain("levelDone");
    plain.ts = 5;
    // Neither "t_since_start" nor "custom_params" appears, because the start time is 0 and no
    // parameter was added.
    EXPECT_EQ("{\"type\":\"custom\",\"ts\":5,\"name\":\"levelDone\"}", Line(plain));

    UserCustomEvent versioned("levelDone");
    versioned.ts = 5;
    versioned.timeSinceStart = 7;
    int32_t score = 3;
    versioned.Parameters().Transfer(score, "score");
    core::string out;
    // ToJson returns the event type and puts the line into out, so this call must run before the
    // next expectation reads out.
    EXPECT_EQ("analytics.custom.v2", std::string(versioned.ToJson(out, 2, "analytics").c_str()));
    EXPECT_EQ("{\"type\":\"analytics.custom.v2\",\"msg\":{\"custom_params\":{\"score\":3},\"ts\":5,\"t_since_start\":7,\"name\":\"levelDone\"}}",
              std::string(out.c_str()));
    // The lambda gives the event a name to bind to, since Line takes a non-const reference. A "ts"
    // of 0 is still written, unlike a zero start time.
    EXPECT_EQ("{\"type\":\"custom.v1\",\"msg\":{\"ts\":0,\"name\":\"x\"}}", [] {
        UserCustomEvent event("x");
        return Line(event, 1);
    }());
}

TEST(AnalyticsEvents, ParametersWithoutASectionAreThePayloadsOwnMembers)
{
    BaseAnalyticsEventWithParam event("appStart", 0);
    event.ts = 9;
    int32_t a = 1;
    event.Parameters().Transfer(a, "a");
    EXPECT_EQ("{\"type\":\"appStart.v1\",\"msg\":{\"a\":1,\"ts\":9}}", Line(event, 1));
    // The second serialisation of the same event shows that writing a line does not use up the
    // parameters, and that only the envelope depends on the version.
    EXPECT_EQ("{\"type\":\"appStart\",\"a\":1,\"ts\":9}", Line(event));

    JSONWrite supplied(0);
    int32_t b = 2;
    supplied.Transfer(b, "b");
    // The writer is declared before the event that refers to it and so outlives it. This
    // constructor takes no name, hence SetName before the line is built.
    BaseAnalyticsEventWithParam borrowed(supplied);
    borrowed.SetName("named");
    EXPECT_EQ("{\"type\":\"named\",\"b\":2,\"ts\":0}", Line(borrowed));
}

TEST(AnalyticsEvents, LimitEventsLeaveOutAnEmptyName)
{
    // The last argument picks the name family: true gives "customLimitReached" here, false gives
    // "eventLimitResumed" below.
    EventLimitReachedEvent reached(10, 2000, 3000, "", true);
    EXPECT_EQ("customLimitReached", std::string(reached.GetName().c_str()));
    EXPECT_EQ("{\"type\":\"customLimitReached\",\"ts\":0,\"limit\":10,\"time_remaining_in_msec\":2000,\"limit_reached_in_msec\":3000}",
              Line(reached));
    EventLimitResumedEvent resumed(4, "jump", false);
    resumed.timeSinceStart = 1;
    EXPECT_EQ("{\"type\":\"eventLimitResumed\",\"ts\":0,\"t_since_start\":1,\"dropped_events\":4,\"name\":\"jump\"}", Line(resumed));
}

TEST(AnalyticsEvents, AnAdvertisingIdEventCarriesOnlyItsPair)
{
    DeviceInfoEvent event("ABCD", false);
    event.ts = 3;
    EXPECT_EQ(2, event.GetDispatchFlags());
    // A false tracking answer is written out rather than omitted, so it can be told from a missing
    // one.
    EXPECT_EQ("{\"type\":\"deviceInfo\",\"ts\":3,\"adsid\":\"ABCD\",\"ads_tracking\":false}", Line(event));
}

TEST(AnalyticsEvents, DeviceInfoWritesOptionalMembersOnlyWhenSet)
{
    // An empty advertising id turns the same constructor's event into the full device payload,
    // with the fields still at their declared defaults.
    DeviceInfoEvent event("", false);
    const std::string plain = Line(event);
    for (const char* absent : {"ar_plugin_loaded", "win8_ui_scaling", "ui_scale", "vr_device_name", "vr_devices", "build_tags", "adsid"})
        EXPECT_EQ(std::string::npos, plain.find(absent)) << absent;
    // The closing brace in the pattern pins this member as the last one of the payload.
    EXPECT_NE(std::string::npos, plain.find("\"render_target_count\":0}"));
    event.arPluginLoaded = true;
    event.win8UiScaling = true;
    event.uiScale = 2.0f;
    event.buildTags.push_back("beta");
    const std::string set = Line(event);
    EXPECT_NE(std::string::npos, set.find("\"build_tags\":[\"beta\"],\"ar_plugin_loaded\":true,\"device_info_hash\""));
    EXPECT_NE(std::string::npos, set.find("\"ui_scale\":2"));
    EXPECT_NE(std::string::npos, set.find("\"win8_ui_scaling\":true"));
}

TEST(AnalyticsEvents, XRAspectRatioIsWrittenFromZeroOn)
{
    XRDeviceInfoEvent event;
    EXPECT_EQ("{\"type\":\"xrDeviceInfo\",\"ts\":0}", Line(event));
    // The unset mark for the aspect ratio is -1, so 0 counts as a value. The play area is written
    // once it differs from the zero vector, while the tracked area stays zero and absent.
    event.aspectRatio = 0.0f;
    event.playArea = Vector3f(1, 0, 0);
    EXPECT_EQ("{\"type\":\"xrDeviceInfo\",\"ts\":0,\"vr_play_area_dimension\":{\"x\":1.0,\"y\":0.0,\"z\":0.0},\"vr_aspectratio\":0.0}", Line(event));
}

TEST(AnalyticsEvents, RefreshFillsDetailsOnlyForAChangeWithANewHash)
{
    // Must exist before the first event, whose constructor reads the platform's facts.
    analytics_test::ScopedFixturePlatform platform;
    DeviceInfoSummary summary;
    DeviceInfoEvent first;
    summary.osVersion = first.osVersion;
    summary.appVersion = "0.9";
    summary.engineVersion = first.engineVersion;
    summary.rooted = first.rooted;
    summary.debugBuild = first.debugBuild;
    // Only the application version differs and it is not compared: the old hash, no details.
    EXPECT_EQ(77u, DeviceInfoEvent::Refresh(summary, first, 77u, false));
    EXPECT_TRUE(first.model.empty());

    // Now a compared field differs and 77 is not the event's hash, so both conditions for filling
    // the details hold.
    summary.osVersion = "older";
    EXPECT_EQ(first.deviceInfoHash, DeviceInfoEvent::Refresh(summary, first, 77u, false));
    EXPECT_EQ("iPhone10,3", std::string(first.model.c_str()));
    EXPECT_EQ(first.osVersion, summary.osVersion);
    // Recomputing after the details were filled gives the same hash, so the detail fields must
    // stay out of it.
    EXPECT_EQ(first.deviceInfoHash, DeviceInfoEvent::ComputeHash(first));
}
}
