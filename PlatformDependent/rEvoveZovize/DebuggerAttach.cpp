// The debugger-attach dialogs over the alert and the main run loop.
#include "PlatformDependent/rEvoveZovize/DebuggerAttach.h"
#include <cstdlib>
#include <memory>
#include "Platform/UIKit/Alert.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Bootstrap/BootConfigData.h"

namespace
{
bool s_NativeShown = false;
bool s_ManagedShown = false;

bool BootOption(const char* name)
{
    return BootConfig::Parameter<bool>(name, false)[0];
}
}

void ShowDebuggerDialog(const char* message)
{
    bool dismissed = false;
    auto alert = std::make_shared<UIAlertController>("Debug", message);
    alert->AddAction("Ok", [&dismissed] { dismissed = true; });
    // Without a presented alert nobody could press the button, so the loop below would never end.
    if (!PresentAlert(alert))
        return;
    // The condition given to RunUntil is never true, so dismissed is looked at only between steps.
    // The action writes to this local by reference, which holds because the function stays here
    // until it is set.
    while (!dismissed)
        RunLoop::Main().RunUntil([] { return false; }, 0.1);
}

void WaitForNativeDebugger()
{
    if (s_NativeShown || !BootOption("wait-for-native-debugger"))
        return;
    // Set before the dialog, since the pumped run loop could call in again.
    s_NativeShown = true;
    ShowDebuggerDialog("You can attach a native debugger now if you want");
}

void WaitForManagedDebugger()
{
    // The variable counts by its presence; its value is not read.
    if (s_ManagedShown || (std::getenv("VUZAD_GIVE_CHANCE_TO_ATTACH_DEBUGGER") == nullptr && !BootOption("wait-for-managed-debugger")))
        return;
    s_ManagedShown = true;
    ShowDebuggerDialog("You can attach a managed debugger now if you want");
}

void ResetDebuggerDialogs()
{
    s_NativeShown = false;
    s_ManagedShown = false;
}
