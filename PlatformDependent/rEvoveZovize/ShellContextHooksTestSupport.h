/*
 * StartGraphics passes the argument through the boot config and installs services and hooks before
 * it creates the device; StopGraphics ends in direct mode with an empty config, so another start
 * can follow in the same process.
 */
#pragma once
// Test helpers: graphics started by the player's entry with one threading argument
// ("-force-gfx-direct", "-force-gfx-st", "-force-gfx-mt"), and stopped again.
#include <gtest/gtest.h>
#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Testing/TestConsoleCapture.h"

inline GfxDevice* StartGraphics(const char* argument)
{
    GetBootConfig().Clear();
    GetBootConfig().InitFromCommandLine(&argument, 1);
    InstallShellGraphicsServices();
    InstallShellContextHooks();
    TestConsoleCapture console;
    GfxDevice* device = InitializeGfxDevice();
    // EXPECT records the failure but goes on, so null can be returned and callers assert on it.
    EXPECT_NE(nullptr, device) << console.GetText();
    return device;
}

inline void StopGraphics()
{
    DestroyGfxDevice();
    DestroyRealGfxDevice();
    ClearPlayerLoopGfxHooks();
    RemoveShellGraphicsServices();
    SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    GetBootConfig().Clear();
}
