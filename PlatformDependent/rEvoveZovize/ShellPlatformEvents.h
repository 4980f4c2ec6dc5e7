#pragma once
// The shell's deferred application events: flags the shell sets from any of its callbacks and
// the player-loop step "EarlyUpdate/DeliverIosPlatformEvents" delivers on the main thread (the
// keyboard-show request is taken by the next repaint instead). Each flag is an atomic byte set to
// 1 with release and taken with an acquire exchange, so whatever the setter wrote before setting
// it is visible to the delivery.
#include <cstdint>

enum class ShellPlatformEvent : int32_t
{
    kFocusLost,       // delivers "OnApplicationPause"(true)
    kFocusRegained,   // delivers "OnApplicationPause"(false)
    kDisplaysUpdated, // refreshes the scripts' display list and tells them
    kKeyboardShow,    // shows the pending on-screen keyboard at the next repaint
    kCount,
};

void QueueShellPlatformEvent(ShellPlatformEvent event);
bool IsShellPlatformEventPending(ShellPlatformEvent event);
// Clears the flag; true when it was set.
bool TakeShellPlatformEvent(ShellPlatformEvent event);
// Whether a focus-lost or focus-regained event waits for delivery.
bool IsShellFocusEventPending();
// Clears every flag (tests, and the engine's shutdown).
void ClearShellPlatformEvents();

// What the delivery does for each event; the defaults send the pause message to every game
// object and refresh the scripts' displays. Tests record instead (null restores the defaults).
struct ShellPlatformEventActions
{
    void (*sendPause)(bool paused) = nullptr;
    void (*refreshDisplays)() = nullptr;
};
void SetShellPlatformEventActions(const ShellPlatformEventActions* actions);
// Sends "OnApplicationPause" with paused through the installed action (the engine's pause entry
// point sends it this way too).
void SendShellPauseMessage(bool paused);

// The step "EarlyUpdate/DeliverIosPlatformEvents": focus lost, focus regained, then the display
// update, each when its flag was set.
void DeliverIosPlatformEvents();
// Stores the step into its slot of the player loop's callbacks.
void InstallShellPlatformEventsStep();
