// The deferred application events as atomic flags, and their delivery step.
#include "PlatformDependent/rEvoveZovize/ShellPlatformEvents.h"
#include <atomic>
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"

namespace
{
// One flag for each event and no queue: an event sent twice before delivery is delivered once.
std::atomic<uint8_t> s_Flags[int32_t(ShellPlatformEvent::kCount)];
// Replacement actions; an entry left null falls back to the engine's own function.
ShellPlatformEventActions s_Actions;

std::atomic<uint8_t>& Flag(ShellPlatformEvent event)
{
    return s_Flags[int32_t(event)];
}

}

void SendShellPauseMessage(bool paused)
{
    (s_Actions.sendPause != nullptr ? s_Actions.sendPause : &PlayerSendApplicationPause)(paused);
}

void QueueShellPlatformEvent(ShellPlatformEvent event)
{
    Flag(event).store(1, std::memory_order_release);
}

bool IsShellPlatformEventPending(ShellPlatformEvent event)
{
    return Flag(event).load(std::memory_order_acquire) != 0;
}

bool TakeShellPlatformEvent(ShellPlatformEvent event)
{
    // Reads and clears in one atomic step, so of several takers just one gets the event, and one
    // queued at the same moment is not wiped unseen.
    return Flag(event).exchange(0, std::memory_order_acq_rel) != 0;
}

bool IsShellFocusEventPending()
{
    return IsShellPlatformEventPending(ShellPlatformEvent::kFocusLost) || IsShellPlatformEventPending(ShellPlatformEvent::kFocusRegained);
}

void ClearShellPlatformEvents()
{
    for (std::atomic<uint8_t>& flag : s_Flags)
        flag.store(0, std::memory_order_release);
}

void SetShellPlatformEventActions(const ShellPlatformEventActions* actions)
{
    // The table is copied, so the caller's need not outlive the call; null brings back the
    // defaults.
    s_Actions = actions != nullptr ? *actions : ShellPlatformEventActions();
}

void DeliverIosPlatformEvents()
{
    // Each flag is cleared before its action runs, so an event queued by the action waits for the
    // next delivery or a later check here. With both focus flags set, pause is sent first, then
    // resume.
    if (TakeShellPlatformEvent(ShellPlatformEvent::kFocusLost))
        SendShellPauseMessage(true);
    if (TakeShellPlatformEvent(ShellPlatformEvent::kFocusRegained))
        SendShellPauseMessage(false);
    if (TakeShellPlatformEvent(ShellPlatformEvent::kDisplaysUpdated))
        (s_Actions.refreshDisplays != nullptr ? s_Actions.refreshDisplays : &EngineRefreshDisplaysForScripts)();
}

void InstallShellPlatformEventsStep()
{
    const int32_t step = FindPlayerLoopStep("EarlyUpdate/DeliverIosPlatformEvents");
    // A negative index means that the player loop has no such step, and then nothing is installed.
    if (step >= 0)
        GetPlayerLoopCallbacks().stepFunctions[step] = &DeliverIosPlatformEvents;
}
