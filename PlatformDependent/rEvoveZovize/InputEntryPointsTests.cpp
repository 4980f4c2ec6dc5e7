#include "PlatformDependent/rEvoveZovize/InputEntryPoints.h"

#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/Log.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "VzTestPaths.h"

// A key event carries the key's code; the character is the one-character name of codes 1-127,
// their own code for longer names, and 0 outside that range.
TEST(InputEntryPoints, KeyEventsCarryTheCodeAndItsCharacter)
{
    const struct
    {
        KeyCode key;
        bool down;
        int32_t type;
        uint16_t character;
    } cases[] = {
        {97, true, InputEvent::kKeyDown, 'a'},
        {8, true, InputEvent::kKeyDown, 8}, // "backspace"
        {13, false, InputEvent::kKeyUp, 13},
        {273, true, InputEvent::kKeyDown, 0}, // an arrow key
    };
    for (const auto& c : cases)
    {
        GetGUIEventManager().Clear();
        EngineSetKeyState(c.key, c.down);
        ASSERT_EQ(1u, GetGUIEventManager().GetCount()) << c.key;
        const InputEvent& event = GetGUIEventManager().GetEvent(0);
        EXPECT_EQ(c.type, event.type) << c.key;
        EXPECT_EQ(uint16_t(c.key), event.keyCode) << c.key;
        EXPECT_EQ(c.character, event.character) << c.key;
    }
    GetGUIEventManager().Clear();
}

// Key names look up the input manager's table of names.
TEST(InputEntryPoints, KeyCodesByName)
{
    InputManager::InitializeClass();
    EXPECT_EQ(13, EngineKeyCodeForName("return"));
    EXPECT_EQ(273, EngineKeyCodeForName("up"));
    EXPECT_EQ(0, EngineKeyCodeForName("no such key"));
    EXPECT_EQ(0, EngineKeyCodeForName(nullptr));
    InputManager::CleanupClass();
}

// The motion samples are stored as they come; the attitude starts as the identity.
TEST(InputEntryPoints, MotionSamplesAreStored)
{
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), GetGyroState().attitude);
    EngineSetGyroRotationRate(1, 2, 3);
    EngineSetGyroRotationRateUnbiased(4, 5, 6);
    EngineSetGyroGravity(0, -1, 0);
    EngineSetGyroUserAcceleration(0.5f, 0, 0);
    EngineSetGyroAttitude(0, 0, 1, 0);
    const GyroState& gyro = GetGyroState();
    EXPECT_EQ(Vector3f(1, 2, 3), gyro.rotationRate);
    EXPECT_EQ(Vector3f(4, 5, 6), gyro.deviceMotionRotationRate);
    EXPECT_EQ(Vector3f(0, -1, 0), gyro.gravity);
    EXPECT_EQ(Vector3f(0.5f, 0, 0), gyro.userAcceleration);
    EXPECT_EQ(Quaternionf(0, 0, 1, 0), gyro.attitude);
}

namespace
{
std::vector<std::string> s_LoggedLines;
void KeepLogLine(const std::string& line)
{
    s_LoggedLines.push_back(line);
}
}

// Application.OpenURL hands the text to the application as a URL to open elsewhere, which logs
// each one it is asked to open; a null or empty text makes no URL and opens nothing.
TEST(InputEntryPoints, ScriptsOpenURLsThroughTheApplication)
{
    s_LoggedLines.clear();
    SetNSLogSink(&KeepLogLine);
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/VuzadEngine.CoreModule.dll");
    ASSERT_NE(nullptr, image);
    ScriptingMethodPtr openURL = ScriptingClassFindMethod(ScriptingClassFromName(image, "VuzadEngine", "Application"), "OpenURL", 1);
    ASSERT_NE(nullptr, openURL);
    const std::vector<std::string>& opened = UIApplication::Shared().GetOpenedExternalURLs();
    const size_t before = opened.size();
    for (const char* url : {"https://example.org/book?page=2&lang=en", static_cast<const char*>(nullptr), "", "mailto:reader@example.org"})
    {
        ScriptingInvocation invocation(openURL);
        if (url != nullptr)
            invocation.AddString(url);
        else
            invocation.AddStringObject(nullptr);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        EXPECT_EQ(nullptr, exception);
    }
    SetNSLogSink(nullptr);
    EXPECT_EQ((std::vector<std::string>{"https://example.org/book?page=2&lang=en", "mailto:reader@example.org"}),
              std::vector<std::string>(opened.begin() + std::ptrdiff_t(before), opened.end()));
    EXPECT_EQ((std::vector<std::string>{"open URL: https://example.org/book?page=2&lang=en\n", "open URL: mailto:reader@example.org\n"}),
              s_LoggedLines);
}
