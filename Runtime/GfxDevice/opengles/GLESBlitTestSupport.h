#pragma once
// The fixture of the tests that blit and convert through shaders on the OpenGL ES device: GLSL
// programs compiled by the device, the dynamic geometry and static vertex formats, the built-in
// textures and the global pass context, a script mapper that lists the test's shaders, and the
// objects a test made destroyed after it.
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererTestSupport.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#if __has_include("VzTestPaths.h")
#include "VzTestPaths.h"
#endif
#ifdef VZ_CONTENT_FOLDER
#include <fstream>
#include <sstream>
// A file of the content's "Shaders" folder as text.
inline std::string ReadContentShader(const std::string& name)
{
    std::ifstream file(std::string(VZ_CONTENT_FOLDER) + "/Shaders/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
#endif

// Blend factors of a pass: one-zero replaces, one-one adds; the pass's name; its source blend
// factor, depth test and depth write (by default one, always and off).
struct BlitTestPass
{
    std::string program;
    int32_t destinationBlend;
    std::string name = std::string();
    int32_t sourceBlend = 1;
    int32_t depthTest = 8;
    int32_t depthWrite = 0;
};

class GfxDeviceGLESBlitTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
        SetGLESGpuProgramCreator(&CreateGlslGpuProgramGLES);
        SetDynamicVBOFactory(&CreateTransientDynamicVBO);
        ResolveStaticVertexFormats();
        BuiltinTextures::Create();
        if (!HasGlobalPassContext())
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
        m_Mapper = renderer_test::Produce<ScriptMapper>();
        SetManagerPtrInTable(kScriptMapperSlot, m_Mapper);
        ForgetBlitMaterials();
        m_Device->SetWorldMatrix(kMatrix4x4Identity);
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        ForgetBlitMaterials();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        SetManagerPtrInTable(kScriptMapperSlot, nullptr);
        DestroySingleObject(m_Mapper);
        if (m_MadeContext)
            DestroyGlobalPassContext();
        BuiltinTextures::Release();
        ReleaseTransientResources(*m_Device);
        ClearStaticVertexFormats();
        SetDynamicVBOFactory(nullptr);
        SetGLESGpuProgramCreator(nullptr);
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        GfxDeviceGLESTest::TearDown();
    }
    template<typename T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    // A shader of the given passes under the name, listed by the script mapper; its texture
    // properties default to white.
    Shader* AddShader(const char* name, const std::vector<BlitTestPass>& passes, const std::vector<const char*>& textures = {"_MainTex"})
    {
        Shader* shader = Keep(renderer_test::Produce<Shader>());
        shader->SetName(name);
        ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
        SubShader* subShader = new SubShader();
        ShaderDefaultTextureDescription white;
        white.defaultTextureName = FastPropertyName("white").index;
        for (const char* texture : textures)
            impl->defaultProperties.AddTextureProperty(TexturePropertyNames(FastPropertyName(texture).index), &white);
        for (const BlitTestPass& description : passes)
        {
            ShaderProgram* program = new ShaderProgram(1, kShaderStageVertex, 0);
            ShaderSubProgram* variant = new ShaderSubProgram(
                name, kShaderGpuProgramGLES3, std::vector<uint8_t>(description.program.begin(), description.program.end()), ShaderKeywordSet(), {});
            // As loading leaves them: the quad's position and first texture coordinates.
            variant->m_UsedVertexChannels = 0x11;
            program->AddVariant(variant);
            ShaderPass* pass = new ShaderPass(kShaderPassNormal);
            pass->m_Name = description.name;
            ShaderPassState::Blend& blend = pass->m_State.rtBlend[0];
            blend.srcBlend.value = blend.srcBlendAlpha.value = float(description.sourceBlend);
            blend.destBlend.value = blend.destBlendAlpha.value = float(description.destinationBlend);
            blend.colMask.value = 15;
            pass->m_State.zTest.value = float(description.depthTest);
            pass->m_State.zWrite.value = float(description.depthWrite);
            pass->m_State.stencilOp.comp.value = 8;
            pass->SetProgram(kShaderStageVertex, program);
            program->Release();
            pass->AddCachedStates(*m_Device, 0, impl->defaultProperties, GetGlobalPassContext().properties);
            subShader->AddPass(pass);
        }
        impl->subShaders.push_back(subShader);
        impl->subShaderPassCounts.push_back(int32_t(passes.size()));
        shader->SetShaderImpl(impl);
        impl->PostLoad(shader);
        m_Mapper->AddShader(*shader);
        return shader;
    }

    ScriptMapper* m_Mapper = nullptr;
    std::vector<Object*> m_Objects;
    bool m_MadeContext = false;
};
