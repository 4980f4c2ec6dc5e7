#pragma once
// A fixture of CPU-side 2D textures over a recording device: the textures a test makes are
// destroyed after it, and the format capabilities it grants are taken back.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

class Texture2DCPUTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::copy(std::begin(GetGraphicsCaps().formatCaps), std::end(GetGraphicsCaps().formatCaps), m_SavedCaps);
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        SetGfxDevice(nullptr);
        std::copy(std::begin(m_SavedCaps), std::end(m_SavedCaps), GetGraphicsCaps().formatCaps);
    }
    // A texture the device may sample (float and half formats need that to be made).
    Texture2D& Make(int32_t width, int32_t height, int32_t format, uint32_t flags = 0)
    {
        Allow(format, kFormatUsageBitSample);
        Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        m_Textures.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, format, flags, 1, -1));
        return *texture;
    }
    // Grants the device a usage of the texture format's graphics format.
    static void Allow(int32_t textureFormat, uint32_t usageBit)
    {
        GetGraphicsCaps().formatCaps[GetGraphicsFormat(uint32_t(textureFormat), false)] |= 1u << usageBit;
    }
    static std::vector<std::string> Messages(const ScopedLogCapture& capture)
    {
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : capture.GetEntries())
            messages.push_back(entry.message);
        return messages;
    }

    RecordingGfxDevice m_Device;
    std::vector<Texture2D*> m_Textures;
    uint32_t m_SavedCaps[kGraphicsFormatCount];
};
