#pragma once
// Test fixtures that make OpenGL ES devices through the factory on the shared test context.
#include <string>
#include "Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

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
