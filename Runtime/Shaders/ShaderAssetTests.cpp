// The shader asset over its runtime form: parsing with the error shader's form as the stand-in for
// a shader that cannot run, the shadow-caster pass queries, the program block's entries and the
// built-in error and clear shaders.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
struct ShaderDeleter
{
    void operator()(Shader* shader) const { DestroySingleObject(shader); }
};
typedef std::unique_ptr<Shader, ShaderDeleter> ShaderPtr;

ShaderPtr MakeShader()
{
    return ShaderPtr(static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault)));
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

ShaderPass* ShadowCaster()
{
    ShaderPass* pass = new ShaderPass(kShaderPassNormal);
    pass->SetTag(GetShaderTagIDs().lightMode, GetShaderTagID("SHADOWCASTER"));
    return pass;
}

// A real GLES device, on which programs of type 1 are not usable.
class ShaderAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps().supportedGlslProgramTypes;
        GetGraphicsCaps().supportedGlslProgramTypes = 1u << kShaderGpuProgramGLES3;
        m_Device.SetRenderer(kGfxRendererOpenGLES3x);
        SetRealGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        Shader::SetDefault(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps().supportedGlslProgramTypes = m_SavedCaps;
    }

    RecordingGfxDevice m_Device;
    uint32_t m_SavedCaps = 0;
};
}

TEST_F(ShaderAssetTest, AShaderThatCannotRunWarnsOnceAndRunsTheErrorShader)
{
    ShaderPtr error = MakeShader();
    ShaderImpl* errorForm = VZ_NEW(ShaderImpl, kMemShader)();
    errorForm->subShaders.push_back(new SubShader());
    error->SetShaderImpl(errorForm);
    Shader::SetDefault(error.get());

    ShaderPtr shader = MakeShader();
    SerializedShader& stored = *shader->GetParsedForm();
    stored.m_Name = "Test/Unusable";
    SerializedPass& pass = stored.m_SubShaders.emplace_back().m_Passes.emplace_back();
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    for (int32_t stage : {kShaderStageVertex, kShaderStageFragment})
        pass.m_Programs[stage].m_SubPrograms.emplace_back().m_GpuProgramType = 1;
    shader->GetProgramBlob() = {0, 0, 0, 0};

    TestConsoleCapture console;
    shader->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_EQ(Count(console.GetText(), "Unsupported: 'Test/Unusable' - Setting to default shader.\n"), 1u) << console.GetText();
    EXPECT_EQ(shader->GetShaderImpl(), errorForm);
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_TRUE(error->IsSupported());
    EXPECT_FALSE(Shader::IsNotErrorShader(shader.get()));
    EXPECT_EQ(shader->GetParsedForm(), nullptr);
    EXPECT_TRUE(shader->GetProgramBlob().empty());
    EXPECT_STREQ(shader->GetName(), "Test/Unusable");

    // Awakening again leaves the shared form alone.
    console.Clear();
    shader->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_EQ(console.GetText(), "");
    shader.reset();
    EXPECT_EQ(error->GetShaderImpl(), errorForm);
}

TEST(ShaderAsset, ForceNoShadowCastingGivesNoShadowPass)
{
    ShaderPtr shader = MakeShader();
    ShaderImpl* form = VZ_NEW(ShaderImpl, kMemShader)();
    for (bool forced : {false, true})
    {
        SubShader* subShader = new SubShader();
        subShader->AddPass(new ShaderPass(kShaderPassNormal));
        subShader->AddPass(ShadowCaster());
        if (forced)
            subShader->m_Tags.emplace_back(GetShaderTagIDs().forceNoShadowCasting, GetShaderTagID("true"));
        form->subShaders.push_back(subShader);
    }
    shader->SetShaderImpl(form);
    shader->PostLoad();
    int32_t index = -1;
    EXPECT_EQ(shader->GetShadowCasterPass(0, index), &form->subShaders[0]->GetPass(1));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(shader->GetShadowCasterPass(1, index), nullptr);
    EXPECT_EQ(index, 0);
}

TEST(ShaderAsset, ProgramBlockEntriesStopAtTheCount)
{
    ShaderPtr shader = MakeShader();
    // One entry: offset 12, length 2.
    shader->GetProgramBlob() = {1, 0, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0, 'o', 'k'};
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(shader->GetProgramBlobEntry(0, data, length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(std::memcmp(data, "ok", 2), 0);
    EXPECT_FALSE(shader->GetProgramBlobEntry(1, data, length));
}

TEST_F(ShaderAssetTest, ARecheckLeavingNoSubShaderTakesTheErrorShadersForm)
{
    ShaderPtr error = MakeShader();
    ShaderImpl* errorForm = VZ_NEW(ShaderImpl, kMemShader)();
    error->SetShaderImpl(errorForm);
    Shader::SetDefault(error.get());

    ShaderPtr shader = MakeShader();
    ShaderImpl* form = VZ_NEW(ShaderImpl, kMemShader)();
    form->name = "Test/Failing";
    SubShader* subShader = new SubShader();
    // A pass without programs no longer runs.
    ShaderPass* pass = new ShaderPass(kShaderPassNormal);
    pass->m_Name = "Unnamed";
    subShader->AddPass(pass);
    form->subShaders.push_back(subShader);
    shader->SetShaderImpl(form);
    ASSERT_TRUE(shader->IsSupported());

    Shader::ScheduleRecheck(shader.get());
    Shader::ScheduleRecheck(nullptr);
    TestConsoleCapture console;
    Shader::RecheckScheduled();
    EXPECT_NE(console.GetText().find("Unsupported: 'Test/Failing' - Pass 'Unnamed' has no vertex shader"), std::string::npos) << console.GetText();
    EXPECT_EQ(shader->GetShaderImpl(), errorForm);
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_TRUE(Shader::GetScheduledRechecks().empty());
}

namespace
{
// A built-in lookup over two test shaders that counts the requests per path.
struct BuiltinShaders
{
    static Shader* Find(const char* path)
    {
        s_Requests.push_back(path);
        if (std::strcmp(path, "Internal-ErrorShader.shader") == 0)
            return s_Error;
        return std::strcmp(path, "Internal-Clear.shader") == 0 ? s_Clear : nullptr;
    }
    static inline Shader* s_Error = nullptr;
    static inline Shader* s_Clear = nullptr;
    static inline std::vector<std::string> s_Requests;
};
}

TEST_F(ShaderAssetTest, TheErrorAndClearShadersAreLookedUpOnceAndAgainOnlyWhenForgotten)
{
    BuiltinShaders::s_Requests.clear();
    Shader::SetBuiltinShaderLookup(&BuiltinShaders::Find);
    ShaderPtr clear = MakeShader();
    BuiltinShaders::s_Clear = clear.get();
    BuiltinShaders::s_Error = nullptr;

    // A missing error shader is asked for once; the clear shader is its own entry.
    EXPECT_EQ(Shader::GetErrorShader(), nullptr);
    EXPECT_EQ(Shader::GetDefault(), nullptr);
    EXPECT_EQ(Shader::GetClearShader(), clear.get());
    EXPECT_EQ(Shader::GetClearShader(), clear.get());
    EXPECT_EQ((std::vector<std::string>{"Internal-ErrorShader.shader", "Internal-Clear.shader"}), BuiltinShaders::s_Requests);

    // After the unload both are asked for again, and a found error shader stays.
    ShaderPtr error = MakeShader();
    BuiltinShaders::s_Error = error.get();
    Shader::UnloadDefaultResources();
    EXPECT_EQ(Shader::GetErrorShaderIfLoaded(), nullptr);
    EXPECT_EQ(Shader::GetErrorShader(), error.get());
    EXPECT_EQ(Shader::GetErrorShaderIfLoaded(), error.get());
    EXPECT_EQ(Shader::GetDefault(), error.get());
    EXPECT_EQ(BuiltinShaders::s_Requests.size(), 3u);

    // A destroyed error shader is looked up again on the next request.
    error.reset();
    BuiltinShaders::s_Error = nullptr;
    EXPECT_EQ(Shader::GetErrorShaderIfLoaded(), nullptr);
    EXPECT_EQ(Shader::GetErrorShader(), nullptr);
    EXPECT_EQ(BuiltinShaders::s_Requests.size(), 4u);

    Shader::SetBuiltinShaderLookup(nullptr);
    Shader::UnloadDefaultResources();
}

TEST(ShaderAsset, TheGlobalLevelOfDetailStartsAtTheLargestValueOncePerLoad)
{
    Shader::UnloadDefaultResources();
    Shader::InitializeGlobalMaximumLOD();
    EXPECT_EQ(GetGlobalMaximumLOD(), INT32_MAX);
    SetGlobalMaximumLOD(300);
    Shader::InitializeGlobalMaximumLOD();
    EXPECT_EQ(GetGlobalMaximumLOD(), 300);
    Shader::UnloadDefaultResources();
    Shader::InitializeGlobalMaximumLOD();
    EXPECT_EQ(GetGlobalMaximumLOD(), INT32_MAX);
}
