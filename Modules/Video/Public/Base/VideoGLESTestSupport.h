#pragma once
// A test fixture for video drawing on the OpenGL ES device, read back from llvmpipe: the content's
// shaders are built from their descriptions, and a target's pixels are read back.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <string>
#include <vector>
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include "Runtime/GfxDevice/opengles/GLESBlitTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"

class VideoDecodeShaderGLESTest : public GfxDeviceGLESBlitTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESBlitTest::SetUp();
        // The pass table of earlier tests, which ran without the shader.
        VideoYUV420Convert::Cleanup();
    }
    void TearDown() override
    {
        VideoYUV420Convert::Cleanup();
        GfxDeviceGLESBlitTest::TearDown();
    }
    // The content's shader of the description: its passes by name, each with the GLSL of the
    // variant that lists it.
    Shader* AddContentShader(const char* description)
    {
        rapidjson::Document document;
        document.Parse(ReadContentShader(description).c_str());
        EXPECT_FALSE(document.HasParseError());
        const rapidjson::Value& form = document["shader"]["m_ParsedForm"];
        const rapidjson::Value& passes = form["m_SubShaders"][0]["m_Passes"];
        std::vector<BlitTestPass> programs;
        for (rapidjson::SizeType index = 0; index < passes.Size(); ++index)
        {
            std::string text;
            for (const rapidjson::Value& variant : document["variants"].GetArray())
            {
                bool listed = !variant.HasMember("passes");
                if (!listed)
                    for (const rapidjson::Value& pass : variant["passes"].GetArray())
                        listed = listed || pass.GetUint() == index;
                if (listed && text.empty())
                    for (const rapidjson::Value& file : variant["glsl"].GetArray())
                        text += ReadContentShader(file.GetString());
            }
            EXPECT_FALSE(text.empty()) << index;
            programs.push_back({text, 0, passes[index]["m_State"]["m_Name"].GetString()});
        }
        return AddShader(form["m_Name"].GetString(), programs, {"_MainTex", "_SecondTex", "_ThirdTex"});
    }
    // The target's RGBA pixels, bottom row first.
    std::vector<uint8_t> ReadTarget(RenderTexture* target, int32_t width, int32_t height)
    {
        RenderTexture::SetActive(target);
        std::vector<uint8_t> bytes(size_t(width) * height * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, width, height, bytes.data(), kFormatRGBA8_UNorm));
        return bytes;
    }
};
