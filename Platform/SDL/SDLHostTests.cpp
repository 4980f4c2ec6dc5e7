// The window host under an X server of the tests' own: one window for the whole program (an
// iPhone SE profile, 320 x 568 points at scale 2), synthesised SDL events handled on the main
// run loop.
#include "Platform/SDL/SDLHost.h"
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "Platform/EAGL/EAGL.h"
#include "Platform/EAGL/XvfbTestEnvironment.h"
#include "Platform/Host/Host.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/KeyCommand.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/Window.h"

namespace
{
// The server, the window host's options and the host itself, for the whole program.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(
    new XvfbTestEnvironment({"--host=sdl", "--host-device=iPhone8,4", "--host-clock=virtual"}, SDLHostStart, SDLHostStop));

// The life-cycle calls in order.
class RecordingDelegate : public UIApplicationDelegate
{
public:
    explicit RecordingDelegate(std::string& trace)
        : m_Trace(trace)
    {
    }
    // Each call adds one word and a space, so a single string comparison checks both the order and
    // the number of calls.
    void DidBecomeActive(UIApplication&) override { m_Trace += "active "; }
    void WillResignActive(UIApplication&) override { m_Trace += "resign "; }
    void DidEnterBackground(UIApplication&) override { m_Trace += "background "; }
    void WillEnterForeground(UIApplication&) override { m_Trace += "foreground "; }
    void DidReceiveMemoryWarning(UIApplication&) override { m_Trace += "memory "; }
    // This goes to stderr and not to the trace: the process ends here, and the death test sees
    // only what its child process wrote.
    void WillTerminate(UIApplication&) override { std::fputs("will terminate\n", stderr); }

private:
    // The test's own string, held by reference so that the test can clear it after launch and read
    // what later events add.
    std::string& m_Trace;
};

// Keeps every touch delivery in order of arrival, one entry per touch even when a set brings
// several.
class TouchView : public UIView
{
public:
    using UIView::UIView;
    void TouchesBegan(const UITouchSet& t, const UIEvent&) override { Record("began", t); }
    void TouchesMoved(const UITouchSet& t, const UIEvent&) override { Record("moved", t); }
    void TouchesEnded(const UITouchSet& t, const UIEvent&) override { Record("ended", t); }

    struct Delivery
    {
        std::string phase;
        // Holding the touch keeps its address from being reused, so comparing two of these
        // pointers tells whether two deliveries belong to one touch.
        std::shared_ptr<UITouch> touch;
        // Taken at delivery, because the same touch object is delivered again in later phases at
        // other points.
        CGPoint location;
    };
    std::vector<Delivery> deliveries;

private:
    void Record(const char* phase, const UITouchSet& touches)
    {
        for (const std::shared_ptr<UITouch>& touch : touches)
            deliveries.push_back({phase, touch, touch->LocationInView(this)});
    }
};

// Starts from an empty loop and queue, with nothing SDL had already queued.
class SDLHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RunLoop::Main().Reset();
        UITouchReset();
        // A flush removes only what is already in SDL's queue, so the system's pending events are
        // pumped into it first.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // The host runs for the whole program and nothing here clears its record of the held button,
    // fingers and keys. A test must therefore send an up for each down, or a later test's down of
    // the same key or button is ignored.
    void TearDown() override
    {
        UIApplication::Shared().Reset();
        UITouchReset();
        RunLoop::Main().Reset();
    }
    // SDL copies the event into its queue and returns 1 when it was added, 0 when it was filtered
    // and a negative number on failure. Nothing is handled until the run loop's next pass.
    static void Push(SDL_Event event) { ASSERT_EQ(1, SDL_PushEvent(&event)); }
    static SDL_Event WindowEvent(uint8_t kind)
    {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        // The host drops window events that carry another window's ID, so this one must match.
        event.window.windowID = SDL_GetWindowID(SDLHostWindow());
        event.window.event = kind;
        return event;
    }
    // Button and motion data share storage in SDL's event union, so only the member that fits the
    // type is filled. The held mask counts for motion alone. The mouse's ID stays 0, which keeps
    // the event from being ignored as one SDL made from a touch.
    static SDL_Event Mouse(uint32_t type, int x, int y, uint32_t held)
    {
        SDL_Event event = {};
        event.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.x = x;
            event.motion.y = y;
            event.motion.state = held;
        }
        else
        {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        return event;
    }
    static SDL_Event Finger(uint32_t type, int64_t id, float x, float y)
    {
        SDL_Event event = {};
        event.type = type;
        // The host tells fingers apart by device and finger together; with one fixed device, the
        // finger's ID alone decides.
        event.tfinger.touchId = 1;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        return event;
    }
    // One pass of the loop without waiting; it handles all the events pushed so far and delivers
    // their touches.
    static void Pass() { RunLoop::Main().AcceptInputOnce(0.0); }
};
}

TEST(SDLHostWindowScale, APositiveNumberIsAScaleAndAnythingElseIsRefused)
{
    // The refusals take different paths: "x" has no number to read, "2x" leaves text after its
    // number, "0" and "-1" are not positive, and "nan" and "inf" are read as numbers but are not
    // finite.
    const struct
    {
        const char* value;
        bool valid;
        double scale;
    } cases[] = {{nullptr, true, 1.0},
                 {"1", true, 1.0},
                 {"0.5", true, 0.5},
                 {"2", true, 2.0},
                 {"", false, 0},
                 {"0", false, 0},
                 {"-1", false, 0},
                 {"x", false, 0},
                 {"2x", false, 0},
                 {"nan", false, 0},
                 {"inf", false, 0}};
    for (const auto& c : cases)
    {
        // No accepted value is negative, so a success that left the scale unwritten would show.
        double scale = -1.0;
        EXPECT_EQ(c.valid, SDLHostParseWindowScale(c.value, scale)) << (c.value != nullptr ? c.value : "(none)");
        if (c.valid)
        {
            EXPECT_DOUBLE_EQ(c.scale, scale) << (c.value != nullptr ? c.value : "(none)");
        }
    }
}

TEST_F(SDLHostTest, TheWindowHasTheScreensPixelsAndIsThePresentWindow)
{
    ASSERT_TRUE(SDLHostIsRunning());
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(SDLHostWindow(), &width, &height);
    // 320 x 568 points at 2 pixels a point, with the window scale at its default of 1.
    EXPECT_EQ(640, width);
    EXPECT_EQ(1136, height);
    EXPECT_STREQ("Vuzad", SDL_GetWindowTitle(SDLHostWindow()));
    EXPECT_TRUE(EAGLHasPresentWindow());
    EXPECT_TRUE(EAGLIsWindowHostDisplay());
    // The fixture has already reset the run loop, so this also shows that a reset leaves the
    // host's input source in place; the other tests' events depend on it.
    EXPECT_NE(nullptr, RunLoop::Main().GetInputSource());
}

// The window takes the turned size as the interface turns, before any event is handled, so the
// next frame is presented at that size, and stays in the middle of its display (2048 x 2048
// pixels), where it shows the whole frame.
TEST_F(SDLHostTest, TheWindowTurnsWithTheInterfaceAtOnce)
{
    ASSERT_TRUE(SDLHostIsRunning());
    const auto place = [] {
        int width = 0, height = 0, x = 0, y = 0;
        SDL_GetWindowSizeInPixels(SDLHostWindow(), &width, &height);
        SDL_GetWindowPosition(SDLHostWindow(), &x, &y);
        return std::vector<int>{width, height, x, y};
    };
    UIApplicationSetStatusBarOrientation(4);
    // The centred position is half of what the window leaves free: (2048 - 1136) / 2 = 456 and
    // (2048 - 640) / 2 = 704.
    EXPECT_EQ((std::vector<int>{1136, 640, 456, 704}), place());
    // Both of these orientations lie crosswise, so the size already fits and the host returns
    // before it resizes or moves the window.
    UIApplicationSetStatusBarOrientation(3);
    EXPECT_EQ((std::vector<int>{1136, 640, 456, 704}), place());
    UIApplicationSetStatusBarOrientation(1);
    EXPECT_EQ((std::vector<int>{640, 1136, 704, 456}), place());
    EXPECT_TRUE(EAGLHasPresentWindow());
}

TEST_F(SDLHostTest, WindowAndSystemEventsAreLifeCycleCallsOnceEachInOrder)
{
    std::string trace;
    UIApplication::Shared().Launch(std::make_unique<RecordingDelegate>(trace));
    // Drops whatever the launch itself recorded, so that only the events below count.
    trace.clear();
    for (uint8_t kind : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED})
        Push(WindowEvent(kind));
    SDL_Event lowMemory = {};
    lowMemory.type = SDL_APP_LOWMEMORY;
    Push(lowMemory);
    // Another window's event and an unmapped one do nothing.
    SDL_Event other = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // This one is stopped by the window ID check, while the move event after it passes that check
    // and finds no case of its own.
    other.window.windowID += 100;
    Push(other);
    Push(WindowEvent(SDL_WINDOWEVENT_MOVED));
    EXPECT_TRUE(RunLoop::Main().AcceptInputOnce(0.0));
    // Five events give seven words, since minimising both resigns and enters the background, and
    // restoring both enters the foreground and becomes active.
    EXPECT_EQ("resign active resign background foreground active memory ", trace);
    EXPECT_FALSE(RunLoop::Main().AcceptInputOnce(0.0));
    EXPECT_EQ("resign active resign background foreground active memory ", trace);
}

TEST_F(SDLHostTest, ClosingTheWindowTerminatesTheApplication)
{
    // This style runs the test program anew for the child, which so gets its own X connection
    // instead of sharing the parent's through a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern covers the whole of stderr, so a loop that returned and printed "still running"
    // would fail even with exit code 0.
    EXPECT_EXIT(
        {
            std::string trace;
            UIApplication::Shared().Launch(std::make_unique<RecordingDelegate>(trace));
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            RunLoop::Main().AcceptInputOnce(0.0);
            std::fputs("still running\n", stderr);
        },
        testing::ExitedWithCode(0),
        "^will terminate\n$");
}

TEST_F(SDLHostTest, TheLeftButtonIsFingerOneAtItsPointAndFingersAreTouchesOfTheirOwn)
{
    auto window = std::make_shared<UIWindow>();
    auto view = std::make_shared<TouchView>(CGRect{{0, 0}, {320, 568}});
    window->AddSubview(view);
    window->MakeKeyAndVisible();

    // Moves without the button held, or before its down, are no touch.
    Push(Mouse(SDL_MOUSEMOTION, 10, 10, 0));
    // The event's mask says the button is held, so only the host's own record of a down can refuse
    // this move.
    Push(Mouse(SDL_MOUSEMOTION, 12, 12, SDL_BUTTON_LMASK));
    Pass();
    EXPECT_TRUE(view->deliveries.empty());

    // Down, a held move and up: one touch, window pixels halved into points.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 200, 0));
    Pass();
    Push(Mouse(SDL_MOUSEMOTION, 150, 260, SDL_BUTTON_LMASK));
    Pass();
    // The opposite case: the host has seen the down but the mask is clear, so the move is dropped
    // and three deliveries remain, not four.
    Push(Mouse(SDL_MOUSEMOTION, 160, 270, 0));
    Pass();
    Push(Mouse(SDL_MOUSEBUTTONUP, 150, 260, 0));
    Pass();
    ASSERT_EQ(3u, view->deliveries.size());
    const struct
    {
        const char* phase;
        double x, y;
    } expected[] = {{"began", 50, 100}, {"moved", 75, 130}, {"ended", 75, 130}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expected[i].phase, view->deliveries[i].phase) << i;
        EXPECT_EQ(view->deliveries[0].touch, view->deliveries[i].touch) << i;
        EXPECT_DOUBLE_EQ(expected[i].x, view->deliveries[i].location.x) << i;
        EXPECT_DOUBLE_EQ(expected[i].y, view->deliveries[i].location.y) << i;
    }

    // A system touch while the button is down: a touch of its own at its normalised point.
    view->deliveries.clear();
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 20, 20, 0));
    Push(Finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f));
    Pass();
    ASSERT_EQ(2u, view->deliveries.size());
    EXPECT_NE(view->deliveries[0].touch, view->deliveries[1].touch);
    // A finger's position is a fraction of the screen's size in points, without the pixel scale:
    // 0.25 * 320 = 80 and 0.5 * 568 = 284.
    EXPECT_DOUBLE_EQ(80.0, view->deliveries[1].location.x);
    EXPECT_DOUBLE_EQ(284.0, view->deliveries[1].location.y);
    Push(Finger(SDL_FINGERUP, 77, 0.5f, 0.25f));
    Push(Mouse(SDL_MOUSEBUTTONUP, 20, 20, 0));
    Pass();
    ASSERT_EQ(4u, view->deliveries.size());
    for (size_t i = 2; i < 4; ++i)
    {
        // Both ups fall into one pass, so the touch itself, not its place in the list, tells which
        // end is the finger's.
        const bool finger = view->deliveries[i].touch == view->deliveries[1].touch;
        EXPECT_EQ("ended", view->deliveries[i].phase);
        EXPECT_DOUBLE_EQ(finger ? 160.0 : 10.0, view->deliveries[i].location.x);
        EXPECT_DOUBLE_EQ(finger ? 142.0 : 10.0, view->deliveries[i].location.y);
    }
    // Without this, one touch delivered twice could satisfy the loop above.
    EXPECT_NE(view->deliveries[2].touch, view->deliveries[3].touch);
}

namespace
{
class KeyView : public UIView, public UIKeyCommandResponder
{
public:
    using UIView::UIView;
    const std::vector<UIKeyCommand>* KeyCommands() override
    {
        // Built once, as the caller gets a pointer to this vector. Five inputs by three flag
        // values make fifteen commands, so the recorded text shows which flags a key came with.
        if (commands.empty())
            for (const char16_t* input : {u"a", u"A", u"!", u"5", u""})
                for (int64_t flags : {int64_t(0), int64_t(UIKeyModifierShift), int64_t(UIKeyModifierNumericPad)})
                    commands.push_back({input, flags, [this](const UIKeyCommand& c) {
                                            pressed += std::string(c.input.begin(), c.input.end()) + "/" + std::to_string(c.modifierFlags) + ";";
                                        }});
        return &commands;
    }
    std::vector<UIKeyCommand> commands;
    std::string pressed;
};

SDL_Event Key(uint32_t type, SDL_Keycode sym, uint16_t mod = 0, uint8_t repeat = 0)
{
    SDL_Event event = {};
    event.type = type;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat;
    return event;
}
}

// A held key presses its command at once and every 0.1 s until its up; the X server's own
// repeats are ignored. Letters with shift are capitals with the shift flag, symbols their shifted
// character, keypad keys carry the keypad flag.
TEST_F(SDLHostTest, KeysPressTheirCommandsAndRepeatEveryTenthOfASecondWhileHeld)
{
    // The repeats are counted on the virtual clock: a loaded machine cannot skip one.
    HostSetClockKind(HostClockKind::kVirtual);
    auto window = std::make_shared<UIWindow>();
    auto view = std::make_shared<KeyView>(CGRect{{0, 0}, {320, 568}});
    window->AddSubview(view);
    window->MakeKeyAndVisible();

    Push(Key(SDL_KEYDOWN, SDLK_a));
    Pass();
    EXPECT_EQ("a/0;", view->pressed);
    Push(Key(SDL_KEYDOWN, SDLK_a, 0, 1));
    Pass();
    EXPECT_EQ("a/0;", view->pressed) << "the server's repeat is not a press";
    // The condition never holds, so the time limit ends the run: 0.25 s takes in the repeats at
    // 0.1 and 0.2 s, which with the first press make three.
    RunLoop::Main().RunUntil([] { return false; }, 0.25);
    EXPECT_EQ("a/0;a/0;a/0;", view->pressed);
    Push(Key(SDL_KEYUP, SDLK_a));
    Pass();
    view->pressed.clear();
    RunLoop::Main().RunUntil([] { return false; }, 0.25);
    EXPECT_EQ("", view->pressed) << "the up ends the repeats";

    const struct
    {
        SDL_Keycode sym;
        uint16_t mod;
        // 131072 is the shift flag and 2097152 the keypad flag. Shift on "1" is used up in
        // choosing "!", leaving 0, while a shift key pressed alone sends its flag with no input.
        const char* pressed;
    } cases[] = {{SDLK_a, KMOD_LSHIFT, "A/131072;"}, {SDLK_1, KMOD_LSHIFT, "!/0;"}, {SDLK_KP_5, 0, "5/2097152;"}, {SDLK_LSHIFT, 0, "/131072;"}};
    for (const auto& c : cases)
    {
        view->pressed.clear();
        Push(Key(SDL_KEYDOWN, c.sym, c.mod));
        Pass();
        // The up comes before 0.1 s has passed on the virtual clock, so each case records exactly
        // one press.
        Push(Key(SDL_KEYUP, c.sym, c.mod));
        Pass();
        EXPECT_EQ(c.pressed, view->pressed) << c.sym;
    }
    HostSetClockKind(HostClockKind::kReal);
}
