// Input in the player, on fixture content of its own: the host script's touches, taps, sensors and
// keys reaching scripts, the mouse messages, the device profile, and the new input path, in a
// process of its own and in a child process of the engine.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "Classes/PlayerRunTestsSupport.h"
#include "Classes/PlayerTestSupport.h"
#include "Platform/Foundation/Foundation.h"
#include "Platform/Host/Host.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputContext.h"
#include "PlatformDependent/rEvoveZovize/iPhoneInputImpl.h"
#include "Runtime/Bootstrap/BundlePath.h"
#include "Runtime/Input/NewInput/NativeInputBackend.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "VzTestPaths.h"

namespace
{
// Touches from the host script reach a behaviour through Input, frame by frame: the down as
// Began without movement, quiet frames as Stationary, the move with its delta, the up as Ended;
// positions are screen pixels with y from the bottom.
TEST(PlayerProgram, ScriptedTouchesReachABehaviourFrameByFrame)
{
    const FixtureBundle bundle("Touches");
    ASSERT_TRUE(bundle.built);
    const std::string script =
        bundle.Write("touches.txt", "t=3.0 touch-down 1 100 200\nt=3.2 touch-move 1 110 210\nt=3.4 touch-up 1 110 210\nt=3.6 quit\n");
    const TestProcessRun run =
        RunDemoProcess("--host-clock=virtual --host-frames=400 --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;

    float width = 0, height = 0;
    struct Reading
    {
        int update, phase;
        float rawX, rawY, x, y, dx, dy;
    };
    std::vector<Reading> readings;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        Reading r{};
        if (std::sscanf(line.c_str(), "screen %f %f", &width, &height) == 2)
            continue;
        if (std::sscanf(line.c_str(), "touch %d %d %f %f %f %f %f %f", &r.update, &r.phase, &r.rawX, &r.rawY, &r.x, &r.y, &r.dx, &r.dy) == 8)
            readings.push_back(r);
    }
    ASSERT_GT(height, 0.0f) << run.output;
    ASSERT_GE(readings.size(), 3u) << run.output;
    // One reading per frame, in order; the phases run Began, Stationary..., Moved, Stationary..., Ended.
    std::string phases;
    for (size_t i = 0; i < readings.size(); ++i)
    {
        if (i > 0)
        {
            EXPECT_EQ(readings[i - 1].update + 1, readings[i].update) << i;
        }
        if (phases.empty() || phases.back() != char('0' + readings[i].phase))
            phases += char('0' + readings[i].phase);
    }
    EXPECT_EQ("02123", phases);
    const Reading& began = readings.front();
    const float scale = began.x / began.rawX;
    EXPECT_EQ(100.0f, began.rawX);
    EXPECT_EQ(200.0f, began.rawY);
    EXPECT_NEAR(height - 200.0f * scale, began.y, 0.01f);
    EXPECT_EQ(0.0f, began.dx);
    EXPECT_EQ(0.0f, began.dy);
    const auto moved = std::find_if(readings.begin(), readings.end(), [](const Reading& r) { return r.phase == 1; });
    ASSERT_NE(readings.end(), moved);
    EXPECT_NEAR(10.0f * scale, moved->dx, 0.01f);
    EXPECT_NEAR(-10.0f * scale, moved->dy, 0.01f);
    const Reading& ended = readings.back();
    EXPECT_EQ(3, ended.phase);
    EXPECT_EQ(110.0f, ended.rawX);
    EXPECT_EQ(0.0f, ended.dx);
    EXPECT_EQ(0.0f, ended.dy);
}

// A scripted tap on a button that fills an overlay canvas of a built scene runs the button's
// click listener once.
TEST(PlayerProgram, AScriptedTapClicksASceneButtonOnce)
{
    const FixtureBundle bundle("UITap");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("tap.txt", "t=3.0 touch-down 1 100 200\nt=3.2 touch-up 1 100 200\nt=3.6 quit\n");
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=400 --host-bundle='" +
                                                bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("clicked 1\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("clicked 2")) << run.output;
}

// The legacy input module's step runs the mouse-event sender over the scene's camera (with its GUI
// layer) in the frames of a player whose build says that scripts use the mouse messages, without
// an exception, and never in one whose build says not; a scripted tap drives mouse button 0 either
// way.
TEST(PlayerProgram, TheMouseEventSenderRunsOnlyWhenTheBuildSaysScriptsUseMouseMessages)
{
    for (const bool usesOnMouseEvents : {true, false})
    {
        SCOPED_TRACE(usesOnMouseEvents);
        const PlayerTestFolder content;
        std::filesystem::copy(VZ_PLAYER_FIXTURES "/MouseEvents", content.path, std::filesystem::copy_options::recursive);
        std::ifstream in(content.path / "Settings.json");
        std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string flag = "\"usesOnMouseEvents\": true";
        ASSERT_NE(std::string::npos, settings.find(flag));
        if (!usesOnMouseEvents)
            settings.replace(settings.find(flag), flag.size(), "\"usesOnMouseEvents\": false");
        ASSERT_FALSE(content.Write("Settings.json", settings).empty());
        const ContentBundle bundle(content.path.string());
        ASSERT_TRUE(bundle.built);
        const std::string script = bundle.Write("tap.txt", "t=3.0 touch-down 1 100 200\nt=3.2 touch-up 1 100 200\nt=3.6 quit\n");
        const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=400 --host-bundle='" +
                                                    bundle.path.string() + "' --host-script=" + script);
        EXPECT_EQ(0, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("sender class found\n")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
        // What the sender listed, in the order it changed.
        std::string listed;
        int down = 0, up = 0;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
        {
            int update = 0;
            char seen[16] = {}, edge[8] = {};
            if (std::sscanf(line.c_str(), "sender %d %15s", &update, seen) == 2)
                listed += (listed.empty() ? "" : " ") + std::string(seen);
            else if (std::sscanf(line.c_str(), "mouse %d %7s", &update, edge) == 2)
                (std::strcmp(edge, "down") == 0 ? down : up) = update;
        }
        EXPECT_EQ(usesOnMouseEvents ? "1" : "none", listed) << run.output;
        EXPECT_GT(down, 0) << run.output;
        EXPECT_GT(up, down) << run.output;
    }
}

// A scripted tap over a box wall (with a second wall behind it) in a player whose build says
// scripts use the mouse messages: the camera's ray hits the front wall's collider, which gets
// "OnMouseDown" once; the wall behind it none.
TEST(PlayerProgram, ATapOverABoxColliderSendsOnMouseDownOnceToTheNearestOne)
{
    const FixtureBundle bundle("MouseBox");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("tap.txt", "t=3.0 touch-down 1 100 200\nt=3.2 touch-up 1 100 200\nt=3.6 quit\n");
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-draw-taken-only --host-frames=400 --host-bundle='" +
                                                bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const size_t first = run.output.find("mouse down Wall\n");
    EXPECT_NE(std::string::npos, first) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("mouse down Wall\n", first + 1)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("mouse down Behind")) << run.output;
}

// A script's device model and operating system are those of the host's device profile: the
// model named by "--host-device" and the system's name with the profile's version.
TEST(PlayerProgram, ScriptsSeeTheHostDeviceProfile)
{
    const FixtureBundle bundle("Touches");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("quit.txt", "t=4.0 quit\n");
    const DeviceProfile* profile = FindDeviceProfile("iPhone8,4");
    ASSERT_NE(nullptr, profile);
    const TestProcessRun run = RunDemoProcess("--host-clock=virtual --host-frames=400 --host-device=iPhone8,4 --host-bundle='" +
                                              bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    const std::string expected = std::string("device iPhone8,4|") + DeviceSystemName() + " " + profile->systemVersion + "\n";
    EXPECT_NE(std::string::npos, run.output.find(expected)) << run.output;
}

// The host script's accelerometer samples reach Input.acceleration turned into the content
// orientation (landscape left here), and its hardware keys reach Input as key-downs: a repeat
// within half a second is no new press, a press after the release is. A script's on-screen
// keyboard takes the script's typed text, and its done button ends it.
TEST(PlayerProgram, ScriptedSensorsAndKeysReachABehaviour)
{
    const FixtureBundle bundle("Input");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("input.txt",
                                            "t=3.0 accel 0.1 0.2 -0.9\nt=3.0 key a\nt=3.3 key a\nt=4.0 key a\nt=4.2 key A shift\n"
                                            "t=4.4 key 5 numpad\nt=4.6 key up\nt=5.0 key k\nt=5.5 text \"hi\"\nt=5.6 key a\n"
                                            "t=5.7 keyboard-done\nt=6.0 quit\n");
    const TestProcessRun run =
        RunDemoProcess("--host-clock=virtual --host-frames=400 --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("accel -0.2 0.1 -0.9\n")) << run.output;
    std::vector<int> downs;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        int update = 0, code = 0;
        if (std::sscanf(line.c_str(), "keydown %d %d", &update, &code) == 2)
            downs.push_back(code);
    }
    // The key "a" while the keyboard shows is no hardware key.
    EXPECT_EQ((std::vector<int>{97, 97, 304, 261, 273, 107}), downs) << run.output;
    // The keyboard the script opened takes the typed text; done ends it with status 1.
    const size_t typed = run.output.find("keyboard 0 hi\n");
    const size_t done = run.output.find("keyboard 1 hi\n");
    EXPECT_NE(std::string::npos, run.output.find("keyboard 0 \n")) << run.output;
    EXPECT_NE(std::string::npos, typed) << run.output;
    EXPECT_NE(std::string::npos, done) << run.output;
    EXPECT_LT(typed, done);
}

// The new input path, switched on by a fixture's player settings: the backend starts once, and
// the script's touches and keys reach it through the shell without an error or a dropped event.
TEST(PlayerProgram, TheNewInputSettingStartsTheBackendOnceAndTakesTheScriptsInput)
{
    const FixtureBundle bundle("NewInput");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder folder;
    const std::string script = folder.Write("input.txt",
                                            "@5 touch-down 1 100 100\n@6 touch-move 1 120 110\n@7 touch-up 1 120 110\n@8 key a\n@9 key return\n"
                                            "@10 touch-down 2 50 50\n@11 touch-cancel 2 50 50\n");
    ASSERT_FALSE(script.empty());
    const TestProcessRun run =
        RunPlayerProcess("--host-clock=virtual --host-frames=40 --host-script=" + script + " --host-bundle='" + bundle.path.string() + "'");
    EXPECT_EQ(0, run.exitCode) << run.output.substr(0, 4000);
    EXPECT_EQ(1, Occurrences(run.output, "New input system (experimental) initialized\n")) << run.output.substr(0, 4000);
    for (const char* absent : {"Touch was already", "Unknown touch event", "New input events dropped", "Could not initialize new input system"})
        EXPECT_EQ(std::string::npos, run.output.find(absent)) << absent;
}

struct FrameEvents : IInputEventConsumer
{
    void OnInputEvents(const uint8_t* events, size_t byteCount, int32_t) override
    {
        const uint8_t* cursor = events;
        while (const InputEventHeader* event = NextInputEvent(cursor, events + byteCount))
        {
            uint32_t format = 0;
            if (event->sizeInBytes >= 24)
                std::memcpy(&format, reinterpret_cast<const uint8_t*>(event) + 20, sizeof(format));
            const char name[] = {char(format >> 24), char(format >> 16), char(format >> 8), char(format), 0};
            text += (text.empty() ? "" : " ") + std::string(name);
            if (format == MakeInputFourCC('T', 'O', 'U', 'C'))
                text += std::to_string(int(reinterpret_cast<const uint8_t*>(event)[56]));
        }
    }
    std::string Take()
    {
        std::string taken = text;
        text.clear();
        return taken;
    }
    std::string text;
};

std::shared_ptr<UITouch> s_NewInputTouch;

std::shared_ptr<UIView> s_NewInputView;

void SendTouch(UITouchPhase phase)
{
    if (s_NewInputTouch == nullptr)
    {
        s_NewInputTouch = std::make_shared<UITouch>();
        s_NewInputView = std::make_shared<UIView>(CGRect{CGPoint{0, 0}, CGSize{320, 568}});
    }
    UITouchSample sample;
    sample.phase = phase;
    sample.view = s_NewInputView;
    sample.location = {10, 10};
    sample.Apply(*s_NewInputTouch);
    const UIEvent event;
    InputSendTouchesBegan({s_NewInputTouch}, event);
}

// In a child process of its own: the engine on the built data, its input start-up run again with
// the player setting on (as the fixture's settings have it); the shell's touch and key entries of
// each frame reach the consumer in that frame's drain, and nothing is left queued after it. The
// exit code has one bit per failed check.
[[noreturn]] void NewInputEventsAreDrainedEachFrame()
{
    HostSetClockKind(HostClockKind::kVirtual);
    if (!EngineStartNoGraphics(GetBundlePath()) || !EngineStartGraphics(false))
        std::_Exit(100);
    ShutdownInput();
    GetPlayerSettings()->enableNativePlatformBackendsForNewInputSystem = true;
    InitializeInput();
    if (GetNewInputContext() == nullptr)
        std::_Exit(101);
    PlayerLoadFirstScene(false);
    FrameEvents consumer;
    SetInputEventConsumer(&consumer);
    int failures = 0;
    const auto frame = [&](int number, const std::string& expected, int bit) {
        HostClockAdvanceTo(number / 30.0);
        EngineFrame(true);
        const std::string seen = consumer.Take();
        if (seen != expected || GetQueuedInputEventCount() != 0)
        {
            std::fprintf(stderr, "frame %d: \"%s\"\n", number, seen.c_str());
            failures |= bit;
        }
    };
    frame(1, "", 1);
    SendTouch(UITouchPhaseBegan);
    EngineSetKeyStateBoth(97, true);
    frame(2, "TOUC1 KEYS", 2);
    SendTouch(UITouchPhaseMoved);
    frame(3, "TOUC2", 4);
    SendTouch(UITouchPhaseEnded);
    EngineSetKeyStateBoth(97, false);
    frame(4, "TOUC3 KEYS", 8);
    frame(5, "", 16);
    SetInputEventConsumer(nullptr);
    std::_Exit(failures);
}

// The same on the shipped data, whose settings leave the new input path off: no backend at all.
[[noreturn]] void TheShippedDataMakesNoInputBackend()
{
    HostSetClockKind(HostClockKind::kVirtual);
    if (!EngineStartNoGraphics(GetBundlePath()) || !EngineStartGraphics(false))
        std::_Exit(100);
    PlayerLoadFirstScene(false);
    for (int number = 1; number <= 3; ++number)
    {
        HostClockAdvanceTo(number / 30.0);
        EngineFrame(true);
    }
    std::_Exit((GetNewInputContext() == nullptr ? 0 : 1) | (IsInputBackendCreated() ? 2 : 0));
}

TEST(PlayerProgramDeathTest, NewInputEventsAreQueuedAndDrainedEachFrame)
{
    EXPECT_EXIT(NewInputEventsAreDrainedEachFrame(), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(TheShippedDataMakesNoInputBackend(), testing::ExitedWithCode(0), "");
}
}
