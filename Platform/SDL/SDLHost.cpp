// The window host over SDL2: the window, its input source on the main run loop and the mapping
// of its events onto the application's life cycle and touches.
#include "Platform/SDL/SDLHost.h"
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <utility>
#include "Platform/EAGL/EAGL.h"
#include "Platform/Foundation/Foundation.h"
#include "Platform/Host/Host.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/KeyCommand.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/Window.h"

namespace
{
// The largest window side, in pixels.
constexpr int32_t kMaximumWindowSide = 16384;
// The finger the left mouse button stands for; the system's touches are numbered after it.
constexpr int32_t kMouseFinger = 1;

// The run loop's input source: SDL's event queue. A wait is SDL's event wait for the whole
// milliseconds, then a sleep for the rest, so that the loop wakes neither early nor late.
class EventSource : public RunLoopInputSource
{
public:
    explicit EventSource(uint32_t wakeType)
        : m_WakeType(wakeType)
    {
    }
    bool Poll() override
    {
        bool handled = false;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
            handled = Handle(event) || handled;
        return handled;
    }
    bool Wait(double seconds) override
    {
        const double milliseconds = std::floor(seconds * 1000.0);
        SDL_Event event;
        if (milliseconds >= 1.0)
        {
            if (SDL_WaitEventTimeout(&event, int(std::min(milliseconds, 86400000.0))) == 0)
                return false;
            return Handle(event) || Poll();
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return false;
    }
    void Wake() override
    {
        SDL_Event event = {};
        event.type = m_WakeType;
        SDL_PushEvent(&event);
    }

private:
    bool Handle(const SDL_Event& event) { return event.type != m_WakeType && SDLHostHandleEvent(event); }

    uint32_t m_WakeType;
};

struct HostState
{
    SDL_Window* window = nullptr;
    double scale = 1.0;
    EventSource* source = nullptr;
    // Its observer of the interface's turns, 0 when none.
    NotificationObserverId turnObserver = 0;
    bool mouseHeld = false;
    // The system's touches that are down: (device, finger) to their finger number.
    std::map<std::pair<int64_t, int64_t>, int32_t> fingers;
    // The keys held down: their key code to the timer that repeats their command.
    std::map<int32_t, RunLoopTimerId> heldKeys;
    bool exitRegistered = false;
};

HostState& State()
{
    static HostState state;
    return state;
}

// A point of the window in pixels, in the key window's points.
CGPoint WindowPixelsToPoints(double x, double y)
{
    const double pixelsPerPoint = UIScreen::Main().GetScale() * State().scale;
    return {x / pixelsPerPoint, y / pixelsPerPoint};
}

int32_t FreeFingerNumber()
{
    int32_t number = kMouseFinger + 1;
    for (bool taken = true; taken;)
    {
        taken = false;
        for (const auto& [key, finger] : State().fingers)
        {
            if (finger == number)
            {
                taken = true;
                ++number;
                break;
            }
        }
    }
    return number;
}

// The key command a key of the keyboard sends (a US layout): its input and modifier flags;
// false for keys without one.
bool KeyCommandForKey(const SDL_Keysym& key, std::u16string& input, int64_t& flags)
{
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    flags = 0;
    static const std::pair<SDL_Keycode, const std::u16string*> kNamed[] = {{SDLK_UP, &UIKeyInputUpArrow},
                                                                           {SDLK_DOWN, &UIKeyInputDownArrow},
                                                                           {SDLK_LEFT, &UIKeyInputLeftArrow},
                                                                           {SDLK_RIGHT, &UIKeyInputRightArrow},
                                                                           {SDLK_ESCAPE, &UIKeyInputEscape}};
    for (const auto& [code, named] : kNamed)
        if (key.sym == code)
        {
            input = *named;
            return true;
        }
    static const std::pair<SDL_Keycode, int64_t> kModifiers[] = {{SDLK_CAPSLOCK, UIKeyModifierAlphaShift},
                                                                 {SDLK_LSHIFT, UIKeyModifierShift},
                                                                 {SDLK_RSHIFT, UIKeyModifierShift},
                                                                 {SDLK_LCTRL, UIKeyModifierControl},
                                                                 {SDLK_RCTRL, UIKeyModifierControl},
                                                                 {SDLK_LALT, UIKeyModifierAlternate},
                                                                 {SDLK_RALT, UIKeyModifierAlternate},
                                                                 {SDLK_LGUI, UIKeyModifierCommand},
                                                                 {SDLK_RGUI, UIKeyModifierCommand}};
    for (const auto& [code, flag] : kModifiers)
        if (key.sym == code)
        {
            input.clear();
            flags = flag;
            return true;
        }
    static const std::pair<SDL_Keycode, char16_t> kKeypad[] = {{SDLK_KP_0, u'0'},
                                                               {SDLK_KP_1, u'1'},
                                                               {SDLK_KP_2, u'2'},
                                                               {SDLK_KP_3, u'3'},
                                                               {SDLK_KP_4, u'4'},
                                                               {SDLK_KP_5, u'5'},
                                                               {SDLK_KP_6, u'6'},
                                                               {SDLK_KP_7, u'7'},
                                                               {SDLK_KP_8, u'8'},
                                                               {SDLK_KP_9, u'9'},
                                                               {SDLK_KP_MINUS, u'-'},
                                                               {SDLK_KP_EQUALS, u'='},
                                                               {SDLK_KP_MULTIPLY, u'*'},
                                                               {SDLK_KP_PLUS, u'+'},
                                                               {SDLK_KP_DIVIDE, u'/'},
                                                               {SDLK_KP_PERIOD, u'.'},
                                                               {SDLK_KP_ENTER, u'\r'}};
    for (const auto& [code, unit] : kKeypad)
        if (key.sym == code)
        {
            input = std::u16string(1, unit);
            flags = UIKeyModifierNumericPad;
            return true;
        }
    if (key.sym == SDLK_RETURN || key.sym == SDLK_TAB || key.sym == SDLK_BACKSPACE)
    {
        input = std::u16string(1, char16_t(key.sym == SDLK_RETURN ? u'\r' : key.sym == SDLK_TAB ? u'\t' : u'\b'));
        return true;
    }
    if (key.sym < 32 || key.sym > 126)
        return false;
    char16_t c = char16_t(key.sym);
    if (c >= u'a' && c <= u'z')
    {
        // A capital comes with the shift flag.
        if (shift)
        {
            c = char16_t(c - u'a' + u'A');
            flags = UIKeyModifierShift;
        }
    }
    else if (shift)
    {
        static const std::u16string kPlain = u"1234567890-=[]\\;'`,./";
        static const std::u16string kShifted = u"!@#$%^&*()_+{}|:\"~<>?";
        const size_t found = kPlain.find(c);
        if (found != std::u16string::npos)
            c = kShifted[found];
    }
    input = std::u16string(1, c);
    return true;
}

// A key's down presses its command and repeats it every 0.1 s while the key is held (the X
// server's own repeat starts later than a held key may go quiet); its up ends the repeats.
bool HandleKey(const SDL_KeyboardEvent& event)
{
    HostState& state = State();
    const int32_t code = int32_t(event.keysym.sym);
    if (event.type == SDL_KEYUP)
    {
        const auto held = state.heldKeys.find(code);
        if (held == state.heldKeys.end())
            return false;
        RunLoop::Main().RemoveTimer(held->second);
        state.heldKeys.erase(held);
        return true;
    }
    if (event.repeat != 0 || state.heldKeys.count(code) != 0)
        return false;
    std::u16string input;
    int64_t flags = 0;
    if (!KeyCommandForKey(event.keysym, input, flags))
        return false;
    UIKeyCommandPress(input, flags);
    state.heldKeys[code] = RunLoop::Main().AddTimer(RunLoop::Now() + 0.1, 0.1, [input, flags] { UIKeyCommandPress(input, flags); });
    return true;
}

bool HandleFinger(const SDL_TouchFingerEvent& event, uint32_t type)
{
    HostState& state = State();
    const std::pair<int64_t, int64_t> key(event.touchId, event.fingerId);
    const CGSize bounds = UIScreen::Main().GetBounds().size;
    const CGPoint point{double(event.x) * bounds.width, double(event.y) * bounds.height};
    const auto found = state.fingers.find(key);
    if (type == SDL_FINGERDOWN)
    {
        if (found != state.fingers.end())
            return false;
        const int32_t number = FreeFingerNumber();
        state.fingers.emplace(key, number);
        UITouchQueueEvent(TouchAction::kDown, number, point);
        return true;
    }
    if (found == state.fingers.end())
        return false;
    const int32_t number = found->second;
    if (type == SDL_FINGERUP)
        state.fingers.erase(found);
    UITouchQueueEvent(type == SDL_FINGERUP ? TouchAction::kUp : TouchAction::kMove, number, point);
    return true;
}

// Attaches the window to the GL kit at its size in pixels.
bool AttachPresentWindow(EAGLFault* fault = nullptr)
{
    HostState& state = State();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(state.window, &width, &height);
    return SDL_GetWindowWMInfo(state.window, &info) == SDL_TRUE && EAGLAttachPresentWindow(uint64_t(info.info.x11.window), width, height, fault);
}

// The window's size in pixels at the scale: the screen's pixels turned with the interface.
void WindowSize(double scale, double& width, double& height)
{
    const UIScreen& screen = UIScreen::Main();
    const CGSize native = screen.GetNativeBounds().size;
    const bool turned = InterfaceOrientationsCrossAxes(UIInterfaceOrientationPortrait, screen.GetInterfaceOrientation());
    width = std::round((turned ? native.height : native.width) * scale);
    height = std::round((turned ? native.width : native.height) * scale);
}

// The window in the middle of the display it is on, so that one the display's size shows the
// whole frame at the display's origin.
void CentreWindow()
{
    SDL_Window* window = State().window;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0)
        SDL_SetWindowPosition(window, int(SDL_WINDOWPOS_CENTERED_DISPLAY(display)), int(SDL_WINDOWPOS_CENTERED_DISPLAY(display)));
}

// Gives the window the size of the turned screen before the next frame is presented, in the
// middle of its display: the X server has carried out the resize when this returns, so the
// frame's window surface is made at the new size. The window keeps its size when the system
// refuses.
void FitWindowToScreen()
{
    HostState& state = State();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (state.window == nullptr || SDL_GetWindowWMInfo(state.window, &info) != SDL_TRUE)
        return;
    double width = 0.0, height = 0.0;
    WindowSize(state.scale, width, height);
    int pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSizeInPixels(state.window, &pixelWidth, &pixelHeight);
    if (pixelWidth == int(width) && pixelHeight == int(height))
        return;
    SDL_SetWindowSize(state.window, int(width), int(height));
    CentreWindow();
    XSync(info.info.x11.display, False);
    AttachPresentWindow();
}

bool HandleWindowEvent(const SDL_WindowEvent& event)
{
    HostState& state = State();
    if (state.window == nullptr || event.windowID != SDL_GetWindowID(state.window))
        return false;
    UIApplication& application = UIApplication::Shared();
    switch (event.event)
    {
        case SDL_WINDOWEVENT_FOCUS_LOST: application.ResignActive(); return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: application.BecomeActive(); return true;
        case SDL_WINDOWEVENT_MINIMIZED: application.EnterBackground(); return true;
        case SDL_WINDOWEVENT_RESTORED: application.EnterForeground(); return true;
        // The frame is scaled onto the new size.
        case SDL_WINDOWEVENT_SIZE_CHANGED: return AttachPresentWindow();
        default: return false;
    }
}

// What start-up made, undone in reverse.
void CloseDown()
{
    HostState& state = State();
    if (state.turnObserver != 0)
    {
        NotificationCenter::Default().RemoveObserver(state.turnObserver);
        state.turnObserver = 0;
    }
    if (state.source != nullptr)
    {
        RunLoop::Main().SetInputSource(nullptr);
        delete state.source;
        state.source = nullptr;
    }
    if (state.window != nullptr)
    {
        EAGLDetachPresentWindow();
        SDL_DestroyWindow(state.window);
        state.window = nullptr;
    }
    state.mouseHeld = false;
    state.fingers.clear();
    for (const auto& [key, timer] : state.heldKeys)
        RunLoop::Main().RemoveTimer(timer);
    state.heldKeys.clear();
    SDL_Quit();
}

std::string WindowTitle()
{
    const PlistValue* name = Bundle::Main().GetInfo().Find("CFBundleName");
    if (name != nullptr && name->GetType() == PlistType::kString && !name->GetText().empty())
        return name->GetText();
    return "Vuzad";
}
}

bool SDLHostParseWindowScale(const char* value, double& scale)
{
    if (value == nullptr)
    {
        scale = 1.0;
        return true;
    }
    char* end = nullptr;
    const double parsed = std::strtod(value, &end);
    if (end == value || *end != '\0' || !std::isfinite(parsed) || parsed <= 0.0)
        return false;
    scale = parsed;
    return true;
}

bool SDLHostStart(std::string& error)
{
    HostState& state = State();
    if (state.window != nullptr)
        return true;
    const char* scaleText = GetHostOptions().GetValue("host-window-scale");
    double scale = 1.0;
    if (!SDLHostParseWindowScale(scaleText, scale))
    {
        error = std::string("--host-window-scale=") + scaleText + ": expected a positive number";
        return false;
    }
    double width = 0.0, height = 0.0;
    WindowSize(scale, width, height);
    if (width < 1.0 || height < 1.0 || width > kMaximumWindowSide || height > kMaximumWindowSide)
    {
        error = std::string("--host-window-scale=") + (scaleText != nullptr ? scaleText : "1") + ": the window would be " +
                std::to_string(int64_t(width)) + "x" + std::to_string(int64_t(height)) + " pixels";
        return false;
    }
    // The GL kit's X connection comes first: it must initialise Xlib's threads before any other.
    EAGLFault fault = EAGLFault::kNone;
    if (!EAGLOpenDisplay(&fault) || !EAGLIsWindowHostDisplay())
    {
        error = std::string("--host=sdl: ") + (fault != EAGLFault::kNone ? EAGLFaultText(fault) : "the GL display is not the window host's");
        return false;
    }
    // Signals keep ending the process as they do headless.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        error = std::string("--host=sdl: SDL video cannot start: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    state.scale = scale;
    state.window = SDL_CreateWindow(WindowTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(width), int(height), SDL_WINDOW_SHOWN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (state.window == nullptr || SDL_GetWindowWMInfo(state.window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    {
        error = std::string("--host=sdl: the window cannot be made: ") + (state.window == nullptr ? SDL_GetError() : "it is not an X11 window");
        CloseDown();
        return false;
    }
    if (!AttachPresentWindow(&fault))
    {
        error = std::string("--host=sdl: the window cannot be presented into: ") + EAGLFaultText(fault);
        CloseDown();
        return false;
    }
    const uint32_t wakeType = SDL_RegisterEvents(1);
    state.source = new EventSource(wakeType);
    RunLoop::Main().SetInputSource(state.source);
    state.turnObserver = NotificationCenter::Default().AddObserver(
        kUIApplicationDidChangeStatusBarOrientationNotification, nullptr, [](const Notification&) { FitWindowToScreen(); });
    if (!state.exitRegistered)
    {
        state.exitRegistered = true;
        std::atexit(SDLHostStop);
    }
    return true;
}

void SDLHostStop()
{
    if (State().window != nullptr)
        CloseDown();
}

bool SDLHostIsRunning()
{
    return State().window != nullptr;
}

SDL_Window* SDLHostWindow()
{
    return State().window;
}

double SDLHostWindowScale()
{
    return State().scale;
}

bool SDLHostHandleEvent(const SDL_Event& event)
{
    HostState& state = State();
    switch (event.type)
    {
        case SDL_WINDOWEVENT: return HandleWindowEvent(event.window);
        case SDL_APP_LOWMEMORY: UIApplication::Shared().ReceiveMemoryWarning(); return true;
        case SDL_QUIT: UIApplication::Shared().Terminate();
        case SDL_MOUSEBUTTONDOWN:
            // Touches reach the application as fingers of their own, not as the mouse.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || state.mouseHeld)
                return false;
            state.mouseHeld = true;
            UITouchQueueEvent(TouchAction::kDown, kMouseFinger, WindowPixelsToPoints(event.button.x, event.button.y));
            return true;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !state.mouseHeld || (event.motion.state & SDL_BUTTON_LMASK) == 0)
                return false;
            UITouchQueueEvent(TouchAction::kMove, kMouseFinger, WindowPixelsToPoints(event.motion.x, event.motion.y));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !state.mouseHeld)
                return false;
            state.mouseHeld = false;
            UITouchQueueEvent(TouchAction::kUp, kMouseFinger, WindowPixelsToPoints(event.button.x, event.button.y));
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: return HandleFinger(event.tfinger, event.type);
        case SDL_KEYDOWN:
        case SDL_KEYUP: return HandleKey(event.key);
        default: return false;
    }
}
