/*
 * Drives the debugger dialogs on a virtual clock, with a run loop timer standing in for the user.
 * The waits block until "Ok" is pressed, so a test that expects a dialog must schedule PressOkAt
 * before it calls the wait.
 */
#include "PlatformDependent/rEvoveZovize/DebuggerAttach.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/Alert.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Bootstrap/BootConfigData.h"

namespace
{
struct DebuggerAttachTest : testing::Test
{
    void SetUp() override
    {
        HostSetClockKind(HostClockKind::kVirtual);
        RunLoop::Main().Reset();
        // The shown flags are process-wide, so without this reset an earlier test would suppress
        // the dialogs of a later one.
        ResetDebuggerDialogs();
        unsetenv("VUZAD_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
        GetBootConfig().Clear();
    }
    void TearDown() override
    {
        unsetenv("VUZAD_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
        GetBootConfig().Clear();
        ResetDebuggerDialogs();
        RunLoop::Main().Reset();
        HostSetClockKind(HostClockKind::kReal);
    }
    // Presses "Ok" at the time given, recording the dialog's message.
    void PressOkAt(double time)
    {
        RunLoop::Main().AddTimer(time, 0.0, [this] {
            if (GetPresentedAlert() != nullptr)
                shown += GetPresentedAlert()->GetTitle() + ": " + GetPresentedAlert()->GetMessage() + ";";
            PressAlertButton("Ok");
        });
    }
    std::string shown;
};
}

TEST_F(DebuggerAttachTest, WithoutTheOptionsAndTheVariableNoDialog)
{
    WaitForNativeDebugger();
    WaitForManagedDebugger();
    EXPECT_EQ(GetPresentedAlert(), nullptr);
    // No time has passed, so the run loop was not pumped either.
    EXPECT_EQ(RunLoop::Now(), 0.0);
}

TEST_F(DebuggerAttachTest, TheDialogPumpsTheRunLoopInTenthSecondStepsUntilOkOncePerProcess)
{
    setenv("VUZAD_GIVE_CHANCE_TO_ATTACH_DEBUGGER", "1", 1);
    // The steps end at 0.1, 0.2, 0.3 and 0.4; the press at 0.35 falls in the fourth.
    PressOkAt(0.35);
    WaitForManagedDebugger();
    EXPECT_EQ(shown, "Debug: You can attach a managed debugger now if you want;");
    // The step in which Ok was pressed runs to its end.
    EXPECT_NEAR(RunLoop::Now(), 0.4, 1e-9);
    // No press is scheduled for this call, so it can return only because the dialog is not shown
    // again.
    WaitForManagedDebugger();
    EXPECT_NEAR(RunLoop::Now(), 0.4, 1e-9);

    const char* argument = "-wait-for-native-debugger";
    GetBootConfig().InitFromCommandLine(&argument, 1);
    PressOkAt(1.0);
    // The native dialog has its own flag, so the managed one shown earlier does not hold it back.
    WaitForNativeDebugger();
    EXPECT_EQ(shown, "Debug: You can attach a managed debugger now if you want;Debug: You can attach a native debugger now if you want;");
    EXPECT_EQ(GetPresentedAlert(), nullptr);
}
