#pragma once
// Test support: a Metal device over the kit with command buffers that run at commit, a shell whose
// drawables are 4 x 4 RGBA8 textures, and helpers to make render surfaces, switch targets and read
// textures back from the kit's memory.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Testing/TestConsoleCapture.h"

class MetalDeviceTest : public ::testing::Test
{
protected:
    // 8-bit RGBA graphics formats, linear and sRGB.
    static constexpr uint32_t kRGBA8 = 8, kRGBA8SRGB = 4;

    void SetUp() override
    {
        SetMetalFrameCountersForTests(1, 0);
        m_Device = new MTLDevice("Apple A12 GPU");
        m_Device->setSupportsFeatureSet(1, true);
        m_Device->setExecutesAtCommit(true);
        m_Queue = m_Device->newCommandQueue();
        m_Layer = new CAMetalLayer();
        m_Layer->setDevice(m_Device);
        m_Layer->setPixelFormat(MTLPixelFormatRGBA8Unorm);
        m_Layer->setDrawableSize(4, 4);
        s_Test = this;
        m_Services.commandQueue = [] { return s_Test->m_Queue; };
        m_Services.drawableTexture = []() -> MTLTexture* {
            if (s_Test->m_Drawable == nullptr)
                s_Test->m_Drawable = s_Test->m_Layer->nextDrawable();
            return s_Test->m_Drawable != nullptr ? s_Test->m_Drawable->texture() : nullptr;
        };
        SetMetalDeviceServices(&m_Services);
    }
    void TearDown() override
    {
        if (m_Gfx != nullptr)
            VZ_DELETE(m_Gfx, kMemGfxDevice);
        SetMetalDeviceServices(nullptr);
        MTLRelease(m_Drawable);
        m_Layer->release();
        m_Queue->release();
        m_Device->release();
        s_Test = nullptr;
        SetMetalFrameCountersForTests(1, 0);
    }

    // Makes the device with the feature sets the kit's device answers (set them first).
    GfxDeviceMetal& Create()
    {
        TestConsoleCapture quiet;
        m_Gfx = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(m_Device));
        return *m_Gfx;
    }

    RenderSurfaceMetal* Color(int32_t width, int32_t height, uint32_t format = kRGBA8, int32_t samples = 1, uint32_t flags = 0, int32_t dimension = 2,
                              int32_t depth = 1, TextureID id = TextureID())
    {
        return static_cast<RenderSurfaceMetal*>(
            m_Gfx->CreateRenderColorSurface(id, width, height, samples, depth, -1, dimension, format, flags).object);
    }
    // Depth format 1: depth only, 2: depth and stencil.
    RenderSurfaceMetal* Depth(int32_t width, int32_t height, uint32_t depthFormat = 1, int32_t samples = 1)
    {
        return static_cast<RenderSurfaceMetal*>(m_Gfx->CreateRenderDepthSurface(TextureID(), width, height, samples, 1, 2, depthFormat, 0).object);
    }
    void Destroy(RenderSurfaceBase* surface)
    {
        RenderSurfaceHandle handle{surface};
        m_Gfx->DestroyRenderSurface(handle);
    }

    static GfxRenderTargetSetup Targets(RenderSurfaceBase* color, RenderSurfaceBase* depth = nullptr, int32_t cubeFace = -1, int32_t depthSlice = 0)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = color != nullptr ? 1 : 0;
        setup.depth = depth;
        setup.cubeFace = cubeFace;
        setup.depthSlice = depthSlice;
        return setup;
    }

    // Level 0, slice 0 of a texture as the kit holds it (sample 0), whatever its CPU access.
    static std::vector<uint8_t> Contents(MTLTexture* texture, uint32_t slice = 0, uint32_t level = 0)
    {
        std::vector<uint8_t> bytes(texture->levelPlaneBytes(level));
        EXPECT_TRUE(texture->ReadRegion(bytes.data(),
                                        texture->levelRowBytes(level),
                                        0,
                                        MTLRegion{{0, 0, 0}, {texture->levelWidth(level), texture->levelHeight(level), texture->levelDepth(level)}},
                                        level,
                                        slice));
        return bytes;
    }
    static std::vector<uint8_t> Repeat(std::vector<uint8_t> pixel, size_t count)
    {
        std::vector<uint8_t> all;
        for (size_t i = 0; i < count; ++i)
            all.insert(all.end(), pixel.begin(), pixel.end());
        return all;
    }
    // Every line of the command buffers committed so far and of the current one.
    std::vector<std::string> CurrentLog() const
    {
        MTLCommandBuffer* buffer = m_Gfx->GetCommandContext().GetCurrentCommandBuffer();
        return buffer != nullptr ? buffer->log() : std::vector<std::string>();
    }
    static size_t Count(const std::vector<std::string>& lines, const std::string& line)
    {
        size_t n = 0;
        for (const std::string& l : lines)
            n += l == line ? 1 : 0;
        return n;
    }

    MTLDevice* m_Device = nullptr;
    MTLCommandQueue* m_Queue = nullptr;
    CAMetalLayer* m_Layer = nullptr;
    CAMetalDrawable* m_Drawable = nullptr;
    MetalDeviceServices m_Services;
    GfxDeviceMetal* m_Gfx = nullptr;
    static inline MetalDeviceTest* s_Test = nullptr;
};
