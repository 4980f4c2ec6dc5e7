/*
 * Drives the graphics layer through the shell's services, with a test Metal device as the system
 * default and a recording device in place of the real one. Each test chooses an API, then looks at
 * which Metal device the constructor was given and how often the shell was told of the
 * initialisation. The fixture installs the services anew before each test, so a test may remove
 * them.
 */
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"

namespace
{
std::vector<void*> s_ConstructedOn;
int s_GfxInited = 0;

// Stands in for the real Metal device's constructor: notes the Metal device it was handed and
// returns a device that only records.
GfxDevice* ConstructMetalDevice(void* mtlDevice)
{
    s_ConstructedOn.push_back(mtlDevice);
    return VZ_NEW(RecordingGfxDevice, kMemGfxDevice)();
}

class ShellGraphicsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_ConstructedOn.clear();
        s_GfxInited = 0;
        const char* arguments[] = {"-force-gfx-direct"};
        GetBootConfig().Clear();
        GetBootConfig().InitFromCommandLine(arguments, 1);
        InstallShellGraphicsServices();
        SetMetalGfxDeviceConstructor(&ConstructMetalDevice);
        SetCallbackGfxInitedHandler([] { ++s_GfxInited; });
    }
    void TearDown() override
    {
        // The devices are destroyed first, while the hooks and the constructor they were made with
        // are still set.
        DestroyGfxDevice();
        DestroyRealGfxDevice();
        ClearPlayerLoopGfxHooks();
        SetMetalGfxDeviceConstructor(nullptr);
        SetCallbackGfxInitedHandler(nullptr);
        SetVuzadSelectedRenderingAPI(0);
        // The system default and the shell's kept device are cleared separately; with either left
        // over, the next test would not start without a device.
        MTLInstallSystemDefaultDevice(nullptr);
        ReleaseShellMetalDevice();
        GetBootConfig().Clear();
        SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    }
};
}

TEST_F(ShellGraphicsTest, TheShellsChoiceIsNoneUntilItChooses)
{
    EXPECT_EQ(0, VuzadSelectedRenderingAPI());
    SetVuzadSelectedRenderingAPI(3);
    EXPECT_EQ(3, VuzadSelectedRenderingAPI());
}

TEST_F(ShellGraphicsTest, TheShellKeepsTheSystemsMetalDeviceOnceThereIsOne)
{
    // The empty answer must not be kept, or the device installed below would never be found.
    EXPECT_EQ(nullptr, GetShellMetalDevice());
    MTLDevice* device = new MTLDevice("Test GPU");
    MTLInstallSystemDefaultDevice(device);
    // Asked twice: the second call must return the kept device without taking another reference,
    // as the count below shows.
    EXPECT_EQ(device, GetShellMetalDevice());
    EXPECT_EQ(device, GetShellMetalDevice());
    // The kit's reference, the shell's and the test's.
    EXPECT_EQ(3, device->retainCount());
    ReleaseShellMetalDevice();
    EXPECT_EQ(2, device->retainCount());
    MTLInstallSystemDefaultDevice(nullptr);
    // Gives up the last of the three references, the test's own.
    device->release();
}

TEST_F(ShellGraphicsTest, MetalReportsNoDevice)
{
    SetVuzadSelectedRenderingAPI(4);
    EXPECT_EQ(nullptr, InitializeGfxDevice());
    EXPECT_FALSE(HasGfxDevice());
    // The attempt ends before the constructor is reached, and so the shell is not told of an
    // initialisation either.
    EXPECT_TRUE(s_ConstructedOn.empty());
    EXPECT_EQ(0, s_GfxInited);
    EXPECT_EQ(kGfxThreadingModeDirect, GetActiveGfxThreadingMode());
}

TEST_F(ShellGraphicsTest, MetalBuildsOnTheSystemDeviceAndTellsTheShellOnce)
{
    MTLDevice* device = new MTLDevice("Test GPU");
    MTLInstallSystemDefaultDevice(device);
    SetVuzadSelectedRenderingAPI(4);
    ASSERT_NE(nullptr, InitializeGfxDevice());
    EXPECT_TRUE(HasGfxDevice());
    // Comparing the whole list checks both the device passed and that construction happened
    // exactly once.
    EXPECT_EQ(std::vector<void*>{device}, s_ConstructedOn);
    EXPECT_EQ(1, s_GfxInited);
    MTLInstallSystemDefaultDevice(nullptr);
    ReleaseShellMetalDevice();
    device->release();
}

TEST_F(ShellGraphicsTest, RemovedServicesLeaveTheGraphicsLayerWithoutAShell)
{
    MTLDevice* device = new MTLDevice("Test GPU");
    MTLInstallSystemDefaultDevice(device);
    SetVuzadSelectedRenderingAPI(4);
    RemoveShellGraphicsServices();
    // Goes through the factory table, where the Metal entry has been removed.
    EXPECT_EQ(nullptr, CreateGfxDevice(kGfxRendererMetal, 0));
    // Calls the factory function directly, past the table; without services it has no shell to ask
    // for a Metal device.
    EXPECT_EQ(nullptr, CreateMetalGfxDevice());
    EXPECT_TRUE(s_ConstructedOn.empty());
    MTLInstallSystemDefaultDevice(nullptr);
    device->release();
}
