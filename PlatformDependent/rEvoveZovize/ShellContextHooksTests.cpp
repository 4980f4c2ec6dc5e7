#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include <gtest/gtest.h>
#include "Platform/EAGL/EAGL.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
class ShellContextHooksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallShellContextHooks();
        SetVuzadSelectedRenderingAPI(3);
    }
    void TearDown() override
    {
        ReleaseMainGraphicsContext();
        SetVuzadSelectedRenderingAPI(0);
    }
};
}

TEST_F(ShellContextHooksTest, TheShellKeepsOneMainContextAndMakesItCurrentOnRequest)
{
    EXPECT_FALSE(MakeMainContextCurrent());
    ASSERT_TRUE(CreateMasterGraphicsContext(3));
    EAGLContext* context = GetMainGraphicsContext();
    EXPECT_EQ(context, EAGLContext::CurrentContext());
    EXPECT_EQ(kEAGLRenderingAPIOpenGLES3, context->GetAPI());
    ASSERT_TRUE(CreateMasterGraphicsContext(2));
    EXPECT_EQ(context, GetMainGraphicsContext());
    ReleaseCurrentContext();
    EXPECT_EQ(nullptr, EAGLContext::CurrentContext());
    EXPECT_TRUE(MakeMainContextCurrent());
    EXPECT_EQ(context, EAGLContext::CurrentContext());
}

TEST_F(ShellContextHooksTest, TheOpenGLES3DeviceStartsOnTheShellsContextAndReportsToIt)
{
    TestConsoleCapture console;
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES3x);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxRendererOpenGLES3x, device->GetRenderer());
    EXPECT_EQ(2, device->GetDeviceLevel());
    EXPECT_EQ(kGfxRendererOpenGLES3x, GetPluginRendererType());
    ASSERT_NE(nullptr, GetMainGraphicsContext());
    EXPECT_EQ(GetMainGraphicsContext(), EAGLContext::CurrentContext());

    GfxBufferDesc desc;
    desc.size = 24;
    desc.usage = kGfxBufferTargetIndex;
    GfxBuffer* buffer = device->CreateBuffer(desc);
    const uint8_t bytes[24] = {};
    device->InitializeBuffer(buffer, bytes, 0);
    device->PresentFrame();
    EXPECT_EQ(1u, GetLastShellFrameStats().indexUploads);
    EXPECT_EQ(24u, GetLastShellFrameStats().indexUploadBytes);
    device->DeleteBuffer(buffer);

    device->ReleaseThreadOwnership();
    EXPECT_EQ(nullptr, EAGLContext::CurrentContext());
    device->AcquireThreadOwnership();
    EXPECT_EQ(GetMainGraphicsContext(), EAGLContext::CurrentContext());
    EXPECT_TRUE(device->HandleInvalidState());
    device->Destroy();
}
