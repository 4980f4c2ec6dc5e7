#pragma once
// The window host ("--host=sdl"): one SDL2 window the size of the main screen's pixels times
// "--host-window-scale", turned with the interface (resized as each turn is made, before the next
// frame is presented), into which the GL kit presents every frame, and its events as the
// application's: focus lost and gained resign and become active, minimise and restore go to the
// background and back, the system's low-memory warning is a memory warning, closing the window
// terminates; the left mouse button is finger 1 and the system's touches are fingers 2 on. The
// events are handled on the main run loop, which waits in SDL's event wait when idle on the real
// clock. Main thread. It sits below the engine: it never logs, it returns what went wrong.
#include <cstdint>
#include <string>

struct SDL_Window;
union SDL_Event;

// A "--host-window-scale" value: a positive finite number (null: 1); false for anything else.
bool SDLHostParseWindowScale(const char* value, double& scale);

// Starts the window host: the window scale is checked, the GL kit's X11 display is opened, SDL's
// video starts, the window is made and shown, attached to the GL kit as the present window, and
// the run loop's input source is installed; the host closes at exit. False, with a line naming
// the reason in error, when any of it fails (nothing is left running then).
bool SDLHostStart(std::string& error);
// Closes the window host: the input source and the present window are removed, the window is
// destroyed and SDL ends. Nothing when it is not running.
void SDLHostStop();
bool SDLHostIsRunning();
// The window (null when the host is not running), its size in pixels and its scale.
SDL_Window* SDLHostWindow();
double SDLHostWindowScale();

// Handles one event as the run loop's input source does; true when it did something.
bool SDLHostHandleEvent(const SDL_Event& event);
