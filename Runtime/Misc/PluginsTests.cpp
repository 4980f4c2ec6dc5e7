/*
 * Tests library loading, symbol lookup and event forwarding. The callbacks append a line of text
 * to s_Events, so comparing that vector checks the arguments and the order of calls together. The
 * plug-in list, the renderer type, the callback registry and the graphics device outlive a single
 * test, so the fixture and the tests undo what they change.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "VzTestPaths.h"

namespace
{
std::vector<std::string> s_Events;

void DeviceCallback(int32_t eventType)
{
    s_Events.push_back("plain " + std::to_string(eventType));
}

void DeviceCallbackWithData(void* userData, int32_t eventType)
{
    // The user data must be a zero-terminated string, here the name given at registration.
    s_Events.push_back(std::string(static_cast<const char*>(userData)) + " " + std::to_string(eventType));
}

void PluginDeviceEvent(void* userData, int32_t renderer, int32_t eventType)
{
    s_Events.push_back("plugin " + std::to_string(renderer) + " " + std::to_string(eventType));
}

void PluginRenderEvent(int32_t eventData)
{
    s_Events.push_back("render " + std::to_string(eventData));
}

class PluginsTest : public testing::Test
{
protected:
    void SetUp() override { s_Events.clear(); }
    void TearDown() override
    {
        // Both are process-wide; left set, they would carry this test's plug-ins and device into
        // the next one.
        ClearNativePlugins();
        SetGfxDevice(nullptr);
    }
};

TEST_F(PluginsTest, LoadOpensALibraryAndFindsItsSymbols)
{
    void* handle = PluginLoad(VZ_TEST_PLUGIN_PATH, true);
    ASSERT_NE(nullptr, handle);
    typedef int32_t (*Answer)();
    Answer answer = reinterpret_cast<Answer>(PluginLookupSymbol(handle, "VuzadTestPluginAnswer"));
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    EXPECT_EQ(nullptr, PluginLookupSymbol(handle, "NoSuchSymbol"));
}

TEST_F(PluginsTest, AMissingLibraryWarnsOnlyWhenAsked)
{
    ScopedLogCapture log;
    EXPECT_EQ(nullptr, PluginLoad("/nonexistent/libnothing.so", false));
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_EQ(nullptr, PluginLoad("/nonexistent/libnothing.so", true));
    ASSERT_EQ(1u, log.GetEntries().size());
    const CapturedLogEntry& entry = log.GetEntries()[0];
    EXPECT_EQ(0u, entry.message.find("Plugins: Couldn't open /nonexistent/libnothing.so, error: "));
    // The expected path takes up positions 23 to 48 of the message, so a search from 50 can only
    // match the library name inside the dlerror text.
    EXPECT_NE(std::string::npos, entry.message.find("libnothing.so", 50));
    EXPECT_EQ("Runtime/Misc/Plugins", entry.file);
    // Must equal the literal line number that PluginLoad passes to ReportFormatted.
    EXPECT_EQ(306, entry.line);
    EXPECT_EQ(kModeWarning, entry.mode);
}

TEST_F(PluginsTest, ADeviceEventRecordsTheRendererAndReachesEveryCallbackAndPlugin)
{
    CallbackArray<int32_t>& callbacks = GlobalCallbacks::Get().gfxDeviceEventForPlugins;
    static char name[] = "data";
    callbacks.Register(&DeviceCallback);
    callbacks.Register(nullptr, &DeviceCallbackWithData, name);
    NativePluginRecord record;
    record.deviceEvent = &PluginDeviceEvent;
    AddNativePlugin(record);
    SendGraphicsDeviceEventToPlugins(nullptr, 16, 0);
    EXPECT_EQ(16, GetPluginRendererType());
    // Event 1 carries renderer 8 but must leave the recorded type at 16, because only event 0
    // stores it.
    SendGraphicsDeviceEventToPlugins(nullptr, 8, 1);
    EXPECT_EQ(16, GetPluginRendererType());
    // Unregistered before the final event below, and so that later tests do not reach these
    // callbacks.
    callbacks.Unregister(&DeviceCallback);
    callbacks.Unregister(&DeviceCallbackWithData, name);
    EXPECT_EQ((std::vector<std::string>{"plain 0", "data 0", "plugin 16 0", "plain 1", "data 1", "plugin 8 1"}), s_Events);
    // Puts the default renderer type back for other tests. The plug-in is still registered and
    // logs this event too, which is why the comparison comes first.
    SendGraphicsDeviceEventToPlugins(nullptr, kDefaultPluginRendererType, 0);
}

TEST_F(PluginsTest, RenderEventsNeedADeviceAndRunInsidePluginRendering)
{
    NativePluginRecord record;
    record.renderEvent = &PluginRenderEvent;
    AddNativePlugin(record);
    // A record with no functions: it must be skipped when events are sent, yet still counted.
    AddNativePlugin(NativePluginRecord());
    SendRenderEventToPlugins(3);
    EXPECT_TRUE(s_Events.empty());
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    SendRenderEventToPlugins(7);
    EXPECT_EQ((std::vector<std::string>{"render 7"}), s_Events);
    EXPECT_EQ(2, GetNativePluginCount());
    void* definitions = nullptr;
    // Index 0 is in range but has no effect function; index 5 is beyond the two records. Both give
    // 0.
    EXPECT_EQ(0, GetPluginAudioEffectDefinitions(0, &definitions));
    EXPECT_EQ(0, GetPluginAudioEffectDefinitions(5, &definitions));
}
}
