#pragma once
// The fixture of the video tests that draw on the OpenGL ES device, read back from llvmpipe: the
// content's video shaders built from their descriptions, each pass with its name, its GLSL and
// its blend and depth state, the video materials forgotten before and after each test, and a
// target's pixels read back.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <string>
#include <vector>
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include "Runtime/GfxDevice/opengles/GLESBlitTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/ShaderTags.h"

class VideoGLESTest : public GfxDeviceGLESBlitTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESBlitTest::SetUp();
        // The pass table of earlier tests, which ran without the shaders.
        VideoYUV420Convert::Cleanup();
    }
    void TearDown() override
    {
        VideoYUV420Convert::Cleanup();
        GfxDeviceGLESBlitTest::TearDown();
    }
    // The content's shader of the description: its passes by name, each with the GLSL of the
    // variant that lists it; with the content's state, each pass blends and tests and writes
    // depth as its state says and the subshader's tags (its queue among them) are the content's,
    // else each pass replaces what is there without a depth test.
    Shader* AddContentShader(const char* description, bool contentState = false)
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
            const rapidjson::Value& state = passes[index]["m_State"];
            const auto value = [&state](const char* group, const char* name, int32_t fallback) {
                const rapidjson::Value* holder = group != nullptr ? (state.HasMember(group) ? &state[group] : nullptr) : &state;
                return holder != nullptr && holder->HasMember(name) ? (*holder)[name]["val"].GetInt() : fallback;
            };
            BlitTestPass pass{text, 0, state.HasMember("m_Name") ? state["m_Name"].GetString() : ""};
            if (contentState)
            {
                pass.destinationBlend = value("rtBlend0", "destBlend", 0);
                pass.sourceBlend = value("rtBlend0", "srcBlend", 1);
                pass.depthTest = value(nullptr, "zTest", 4);
                pass.depthWrite = value(nullptr, "zWrite", 1);
            }
            programs.push_back(pass);
        }
        Shader* shader = AddShader(form["m_Name"].GetString(), programs, {"_MainTex", "_SecondTex", "_ThirdTex"});
        const rapidjson::Value& subShaderForm = form["m_SubShaders"][0];
        if (contentState && subShaderForm.HasMember("m_Tags"))
        {
            SubShader& subShader = *shader->GetShaderImpl()->subShaders[0];
            for (const rapidjson::Value& tag : subShaderForm["m_Tags"]["tags"].GetArray())
                subShader.m_Tags.emplace_back(GetShaderTagID(tag["first"].GetString()), GetShaderTagID(tag["second"].GetString()));
            shader->GetShaderImpl()->PostLoad(shader);
        }
        return shader;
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
