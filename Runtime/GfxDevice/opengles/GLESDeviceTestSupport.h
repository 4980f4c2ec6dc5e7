#pragma once
// Test fixtures that make OpenGL ES devices through the factory on the shared test context.
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

// The state of the tests' draws: the viewport, no culling, no depth test.
inline void SetTestDrawStatesGLES(GfxDevice& device, const RectInt& viewport)
{
    device.SetViewport(viewport);
    RasterStateDesc noCulling;
    noCulling.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(noCulling));
    DepthStateDesc always;
    always.depthWrite = 0;
    always.depthFunc = 8;
    device.SetDepthState(device.CreateDepthState(always));
}

// Threading mode 2 over a started device: a client records, its render thread replays on the
// device, which owns the context meanwhile.
inline GfxDeviceClient* StartThreadedClientGLES(GfxDeviceGLES* device)
{
    SetActiveGfxThreadingMode(kGfxThreadingModeThreaded);
    GfxDeviceClient* client = VZ_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0, GfxDeviceClient::kMainStreamSize);
    client->AttachRealDevice(device);
    client->GetWorker()->SetRealDevice(device);
    client->GetWorker()->StartThread();
    return client;
}

// Finishes the client's work and gives the device back to the calling thread.
inline void StopThreadedClientGLES(GfxDeviceClient* client)
{
    client->FinishRendering();
    client->StopWorkerAndTakeDevice();
    SetRealGfxDevice(nullptr);
    client->Destroy();
    SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
}

// The test hooks installed around each test; devices are made through the factory.
class GfxDeviceGLESFactoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetTestGLContext());
        TestContextHooks::Install();
    }
    void TearDown() override { TestContextHooks::Remove(); }

    static GfxDeviceGLES* Create(int32_t renderer, std::string* console = nullptr)
    {
        TestConsoleCapture capture;
        GfxDevice* device = GfxDeviceCreateGLES(renderer);
        if (console != nullptr)
            *console = capture.GetText();
        return static_cast<GfxDeviceGLES*>(device);
    }
};

// One OpenGL ES 3 device at level 2 for the test.
class GfxDeviceGLESTest : public GfxDeviceGLESFactoryTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESFactoryTest::SetUp();
        m_Device = Create(kGfxRendererOpenGLES3x);
        ASSERT_NE(nullptr, m_Device);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            EXPECT_TRUE(CheckGLError(Api(), "tear-down", __FILE__, __LINE__));
            m_Device->Destroy();
        }
        GfxDeviceGLESFactoryTest::TearDown();
    }
    ApiGLES& Api() { return m_Device->GetApi(); }

    GfxDeviceGLES* m_Device = nullptr;
};
