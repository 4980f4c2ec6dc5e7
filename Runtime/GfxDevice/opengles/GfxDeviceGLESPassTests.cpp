// Shader passes applied on the OpenGL ES device over llvmpipe with the content's UI program (the
// GLSL texts of Content/Shaders): a full-target quad reads back its texels times _Color, the
// built-in "white" where the texture is unset, only the clip rectangle with the clip keyword; a
// grab pass hands the drawn target to the next quad; textures copied on the device read back
// through the same draw; line, mesh and sprite renderers drawn through their render nodes; and a
// camera's render loop drawing mesh renderers, grab passes among them.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Camera/BatchRendererGroup.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Camera/CurrentCamera.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Lighting/FlareManager.h"
#include "Runtime/Camera/Lighting/HaloManager.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/LightShaderConstants.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/LightTestSupport.h"
#include "Runtime/Camera/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/InstancingTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RendererTestSupport.h"
#include "Runtime/Graphics/RendererPlayerServices.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/GrabPasses.h"
#include "Runtime/Shaders/ShaderImpl/PassApplication.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "VzTestPaths.h"

namespace
{
constexpr int32_t kSize = TestContextHooks::kBackBufferSize;
// The keyword bit the clip variant is listed under.
constexpr int kClipKeyword = 200;

std::string ReadContentShader(const char* name)
{
    std::ifstream file(std::string(VZ_CONTENT_FOLDER) + "/Shaders/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Vertex
{
    float x, y, z;
    float r, g, b, a;
    float u, v;
};

class GfxDeviceGLESPassTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
        SetGLESGpuProgramCreator(&CreateGlslGpuProgramGLES);
        BuiltinTextures::Create();
        // The UI shader's pass: its two variants, alpha blending, no depth test, no culling.
        m_Program = new ShaderProgram(2, kShaderStageVertex, 0);
        for (bool clip : {false, true})
        {
            const std::string text = ReadContentShader("Version.glsl") + ReadContentShader("Define-UI.glsl") +
                                     (clip ? ReadContentShader("Define-VUZAD_UI_CLIP_RECT.glsl") : std::string()) + ReadContentShader("Program.glsl");
            ShaderKeywordSet keywords;
            if (clip)
                keywords.Enable(kClipKeyword);
            m_Program->AddVariant(
                new ShaderSubProgram("UI/Default", kShaderGpuProgramGLES3, std::vector<uint8_t>(text.begin(), text.end()), keywords, {}));
        }
        m_Pass = std::make_unique<ShaderPass>(kShaderPassNormal);
        ShaderPassState::Blend& blend = m_Pass->m_State.rtBlend[0];
        blend.srcBlend.value = blend.srcBlendAlpha.value = 5;
        blend.destBlend.value = blend.destBlendAlpha.value = 10;
        blend.colMask.value = 15;
        m_Pass->m_State.zTest.value = 8;
        m_Pass->m_State.stencilOp.comp.value = 8;
        m_Pass->SetProgram(kShaderStageVertex, m_Program);
        m_Program->Release();
        ShaderDefaultTextureDescription white;
        white.defaultTextureName = FastPropertyName("white").index;
        m_Material.AddTextureProperty(TexturePropertyNames(FastPropertyName("_MainTex").index), &white);
        m_Pass->AddCachedStates(*m_Device, 0, m_Material, m_Context.properties);

        VertexChannelsInfo layout;
        layout.channels[0] = {0, 0, 0, 3};
        layout.channels[3] = {0, 12, 0, 4};
        layout.channels[4] = {0, 28, 0, 2};
        m_Declaration = m_Device->GetVertexDeclaration(layout);
        const Vertex quad[6] = {{-1, -1, 0, 1, 1, 1, 1, 0, 0},
                                {1, -1, 0, 1, 1, 1, 1, 1, 0},
                                {1, 1, 0, 1, 1, 1, 1, 1, 1},
                                {-1, -1, 0, 1, 1, 1, 1, 0, 0},
                                {1, 1, 0, 1, 1, 1, 1, 1, 1},
                                {-1, 1, 0, 1, 1, 1, 1, 0, 1}};
        GfxBufferDesc desc;
        desc.size = sizeof(quad);
        desc.stride = sizeof(Vertex);
        desc.usage = kGfxBufferTargetVertex;
        m_Quad = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(m_Quad, quad, 0);
        m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
        m_Device->SetViewMatrix(kMatrix4x4Identity);
        m_Device->SetProjectionMatrix(kMatrix4x4Identity);
        m_Device->SetWorldMatrix(kMatrix4x4Identity);
    }
    void TearDown() override
    {
        m_Device->DeleteBuffer(m_Quad);
        m_AdditivePass.reset();
        m_Pass.reset();
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        BuiltinTextures::Release();
        SetGLESGpuProgramCreator(nullptr);
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        GfxDeviceGLESTest::TearDown();
    }
    // A point-sampled texture of size x size texels.
    Texture2D* MakeTexture(int32_t size, const std::vector<uint8_t>& texels)
    {
        Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
        texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, 1);
        std::memcpy(const_cast<SharedTextureData*>(texture->GetSharedTextureData())->GetImageData(0), texels.data(), texels.size());
        texture->GetSettings().m_FilterMode = 0;
        texture->UploadTexture();
        texture->ApplySettings();
        m_Textures.push_back(texture);
        return texture;
    }
    void SetTexture(Texture2D* texture)
    {
        m_Material.SetTextureByID(FastPropertyName("_MainTex").index, texture != nullptr ? texture->GetTextureID() : TextureID(), 2, 0);
    }
    void SetColor(float r, float g, float b) { m_Material.SetVector(FastPropertyName("_Color").index, Vector4f(r, g, b, 1.0f), 0); }
    // Clears to black, applies the pass and draws the quad; the pixels read back.
    std::vector<uint8_t> Draw() { return Draw(m_Material); }
    std::vector<uint8_t> Draw(const ShaderPropertySheet& material)
    {
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        m_Pass->ApplyPass(0, material, m_Context, nullptr, nullptr, nullptr, nullptr);
        const uint32_t stride = sizeof(Vertex);
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 6;
        m_Device->DrawBuffersStereoAware(nullptr, 0, &m_Quad, &stride, 1, &range, 1, m_Declaration);
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, pixels.data(), kFormatRGBA8_UNorm));
        return pixels;
    }
    // A pass of the content's program with the define file, added to the image, without depth
    // test or culling; its states cached for the fixture's material.
    ShaderPass& MakeAdditivePass(const char* defineFile)
    {
        const std::string text = ReadContentShader("Version.glsl") + ReadContentShader(defineFile) + ReadContentShader("Program.glsl");
        ShaderProgram* program = new ShaderProgram(1, kShaderStageVertex, 0);
        program->AddVariant(new ShaderSubProgram(defineFile, kShaderGpuProgramGLES3, std::vector<uint8_t>(text.begin(), text.end()), {}, {}));
        m_AdditivePass = std::make_unique<ShaderPass>(kShaderPassNormal);
        ShaderPass& pass = *m_AdditivePass;
        ShaderPassState::Blend& blend = pass.m_State.rtBlend[0];
        blend.srcBlend.value = blend.srcBlendAlpha.value = 1;
        blend.destBlend.value = blend.destBlendAlpha.value = 1;
        blend.colMask.value = 15;
        pass.m_State.zTest.value = 8;
        pass.m_State.culling.value = 0;
        pass.m_State.stencilOp.comp.value = 8;
        pass.SetProgram(kShaderStageVertex, program);
        program->Release();
        pass.AddCachedStates(*m_Device, 0, m_Material, m_Context.properties);
        return pass;
    }
    // Clears to black, applies the pass and draws the vertices (position, 8-bit colour and texture
    // coordinate: 24 bytes each), through the indices when there are any; the pixels read back.
    std::vector<uint8_t> DrawAdded(ShaderPass& pass, const void* vertices, size_t vertexBytes, uint32_t vertexCount, const uint16_t* indices,
                                   uint32_t indexCount, uint32_t topology)
    {
        const auto newBuffer = [this](const void* data, size_t size, uint32_t stride, uint32_t usage) {
            GfxBufferDesc desc;
            desc.size = size;
            desc.stride = stride;
            desc.usage = usage;
            GfxBuffer* buffer = m_Device->CreateBuffer(desc);
            m_Device->InitializeBuffer(buffer, data, 0);
            return buffer;
        };
        const uint32_t stride = 24;
        GfxBuffer* vertexBuffer = newBuffer(vertices, vertexBytes, stride, kGfxBufferTargetVertex);
        GfxBuffer* indexBuffer =
            indices != nullptr ? newBuffer(indices, indexCount * sizeof(uint16_t), sizeof(uint16_t), kGfxBufferTargetIndex) : nullptr;
        VertexChannelsInfo layout;
        layout.channels[kVertexAttrPosition] = {0, 0, kChannelFormatFloat, 3};
        layout.channels[kVertexAttrColor] = {0, 12, kChannelFormatUNorm8, 4};
        layout.channels[kVertexAttrTexCoord0] = {0, 16, kChannelFormatFloat, 2};
        VertexDeclaration* declaration = m_Device->GetVertexDeclaration(layout);

        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        pass.ApplyPass(0, m_Material, m_Context, nullptr, nullptr, nullptr, nullptr);
        DrawBuffersRange range;
        range.topology = topology;
        range.indexCount = indexCount;
        range.vertexCount = vertexCount;
        m_Device->DrawBuffersStereoAware(indexBuffer, sizeof(uint16_t), &vertexBuffer, &stride, 1, &range, 1, declaration);
        std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
        if (indexBuffer != nullptr)
            m_Device->DeleteBuffer(indexBuffer);
        m_Device->DeleteBuffer(vertexBuffer);
        return image;
    }
    static std::vector<uint8_t> Pixel(const std::vector<uint8_t>& image, int32_t x, int32_t y)
    {
        const uint8_t* pixel = image.data() + (size_t(y) * kSize + x) * 4;
        return std::vector<uint8_t>(pixel, pixel + 4);
    }

    ShaderProgram* m_Program = nullptr;
    std::unique_ptr<ShaderPass> m_Pass;
    std::unique_ptr<ShaderPass> m_AdditivePass;
    ShaderPropertySheet m_Material;
    ShaderPassContext m_Context;
    GfxBuffer* m_Quad = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    std::vector<Texture2D*> m_Textures;
};

// A halo drawn as the halo manager builds it, with the content's halo program added to the image:
// with identity matrices the fan spans +-0.45 around the target's centre, a texel's texture
// coordinate is 0.5 + its position / 0.9 and the glow is the colour times 1 - |position| / 0.45.
TEST_F(GfxDeviceGLESPassTest, AHalosCentreIsBrighterThanItsRim)
{
    SetColor(1.0f, 1.0f, 1.0f);
    ShaderPass& pass = MakeAdditivePass("Define-HALO.glsl");

    HaloBatch batch;
    batch.count = 1;
    // At twice its size, so not faded.
    batch.halos[0].viewPosition = Vector3f(0.0f, 0.0f, -0.9f);
    batch.halos[0].size = 0.45f;
    batch.halos[0].color = ColorRGBA32(200, 160, 120, 255);
    HaloVertex vertices[HaloBatch::kVerticesPerHalo];
    BuildHaloVertices(batch, false, vertices);
    const std::vector<uint8_t> image = DrawAdded(pass, vertices, sizeof(vertices), HaloBatch::kVerticesPerHalo, nullptr, 0, kPrimitiveTriangleStrip);

    // Texel (8, 8) sits at (1/16, 1/16), |p| = 0.0884: 0.8036 of the colour; texel (5, 8) at
    // (-5/16, 1/16), |p| = 0.3187: 0.2918 of it; the corner texel lies outside the fan.
    const std::vector<uint8_t> centre = Pixel(image, 8, 8), rim = Pixel(image, 5, 8), corner = Pixel(image, 0, 0);
    EXPECT_NEAR(161, centre[0], 2);
    EXPECT_NEAR(129, centre[1], 2);
    EXPECT_NEAR(96, centre[2], 2);
    EXPECT_NEAR(58, rim[0], 2);
    EXPECT_NEAR(47, rim[1], 2);
    EXPECT_NEAR(35, rim[2], 2);
    EXPECT_GT(centre[0], rim[0]);
    EXPECT_EQ(0, corner[0]);
}

// Red, green (bottom row), blue, white (top row).
const std::vector<uint8_t> kFourTexels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
}

// A flare of one element at the light, as the flare manager builds it, drawn with the content's
// flare program: with identity matrices the light at view (0, 0, -0.5) and size 100 give a quad
// spanning +-0.5 around the target's centre that shows the one image of a layout-2 texture (the
// four texels, upright) times the element's colour, added to the image.
TEST_F(GfxDeviceGLESPassTest, AFlareShowsItsImageTimesItsColourAroundTheLight)
{
    ShaderDefaultTextureDescription black;
    black.defaultTextureName = FastPropertyName("black").index;
    m_Material.AddTextureProperty(TexturePropertyNames(FastPropertyName("_FlareTexture").index), &black);
    Texture2D* texture = MakeTexture(2, kFourTexels);
    m_Material.SetTextureByID(FastPropertyName("_FlareTexture").index, texture->GetTextureID(), 2, 0);
    SetColor(1.0f, 1.0f, 1.0f);
    ShaderPass& pass = MakeAdditivePass("Define-FLARE.glsl");

    FlareElement element;
    element.size = 100.0f;
    element.color = ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f);
    FlareGeometryInput flare;
    flare.view = kMatrix4x4Identity;
    flare.inverseView = kMatrix4x4Identity;
    flare.brightness = 1.0f;
    flare.textureLayout = 2;
    flare.position = Vector3f(0.0f, 0.0f, -0.5f);
    flare.halfTexel = Vector2f(texture->GetTexelSize().x * 0.5f, texture->GetTexelSize().y * 0.5f);
    flare.elementCount = 1;
    flare.elements = &element;
    FlareVertex vertices[4];
    uint16_t indices[6];
    BuildFlareGeometry(flare, false, vertices, indices);
    const std::vector<uint8_t> image = DrawAdded(pass, vertices, sizeof(vertices), 4, indices, 6, kPrimitiveTriangles);

    // Rows from the bottom: red, green at the bottom, blue, white at the top; green halved.
    const struct
    {
        int32_t x, y;
        std::vector<uint8_t> rgb;
    } cases[] = {
        {5, 5, {255, 0, 0}},
        {10, 5, {0, 128, 0}},
        {5, 10, {0, 0, 255}},
        {10, 10, {255, 128, 255}},
        {1, 1, {0, 0, 0}},
        {14, 8, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> pixel = Pixel(image, c.x, c.y);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(c.rgb[channel], pixel[channel], 2) << c.x << ", " << c.y << " channel " << channel;
    }
}

TEST_F(GfxDeviceGLESPassTest, AQuadReadsItsTexelsTimesTheColourOrTheColourAloneWithoutATexture)
{
    SetTexture(MakeTexture(2, kFourTexels));
    SetColor(1.0f, 0.6f, 1.0f);
    const std::vector<uint8_t> textured = Draw();
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), Pixel(textured, 4, 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 153, 0, 255}), Pixel(textured, 12, 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), Pixel(textured, 4, 12));
    EXPECT_EQ((std::vector<uint8_t>{255, 153, 255, 255}), Pixel(textured, 12, 12));

    // Unset, the texture resolves to the built-in "white" the property names as its default.
    SetTexture(nullptr);
    SetColor(0.2f, 0.4f, 0.6f);
    const std::vector<uint8_t> plain = Draw();
    for (int32_t y : {0, 8, 15})
        for (int32_t x : {0, 8, 15})
            EXPECT_EQ((std::vector<uint8_t>{51, 102, 153, 255}), Pixel(plain, x, y)) << x << "," << y;
}

TEST_F(GfxDeviceGLESPassTest, TheClipKeywordDrawsOnlyInsideTheClipRectangle)
{
    SetColor(1.0f, 1.0f, 1.0f);
    m_Material.SetVector(FastPropertyName("_ClipRect").index, Vector4f(0.0f, 0.0f, 1.0f, 1.0f), 0);
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), Pixel(Draw(), 2, 2));
    m_Context.keywords.Enable(kClipKeyword);
    const std::vector<uint8_t> clipped = Draw();
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), Pixel(clipped, 12, 12));
    for (const auto& outside : {std::pair<int, int>{2, 2}, {12, 2}, {2, 12}})
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(clipped, outside.first, outside.second));
}

// Applying the pass leaves on the device the program of the variant the keywords chose and the
// pass's four cached states.
TEST_F(GfxDeviceGLESPassTest, TheDeviceHoldsTheChosenVariantsProgramAndThePassStates)
{
    for (bool clip : {false, true})
    {
        SCOPED_TRACE(clip);
        if (clip)
            m_Context.keywords.Enable(kClipKeyword);
        ShaderSubProgram* chosen[ShaderPass::kStageSlots] = {};
        m_Pass->ApplyPass(0, m_Material, m_Context, nullptr, nullptr, chosen, nullptr);
        ShaderSubProgram* variant = m_Program->GetSubPrograms()[clip ? 1 : 0];
        EXPECT_EQ(variant, chosen[kShaderStageVertex]);
        ASSERT_NE(nullptr, variant->GetGpuProgram());
        EXPECT_EQ(variant->GetGpuProgram(), m_Device->GetCurrentProgram());
        EXPECT_NE(m_Program->GetSubPrograms()[clip ? 0 : 1]->GetGpuProgram(), m_Device->GetCurrentProgram());

        const ShaderDeviceStates states = m_Pass->GetDeviceStates(*m_Device, 0, m_Material, m_Context.properties);
        const DeviceStateGLES& current = m_Device->GetDeviceState();
        EXPECT_EQ(states.blend, current.currentBlendState);
        EXPECT_EQ(states.depth, current.currentDepthState);
        EXPECT_EQ(states.raster, current.currentRasterState);
        EXPECT_EQ(states.stencil, current.currentStencilState);
        ASSERT_NE(nullptr, current.currentBlendState);
        EXPECT_EQ(5, current.currentBlendState->desc.targets[0].srcColor);
        EXPECT_EQ(10, current.currentBlendState->desc.targets[0].dstColor);
        EXPECT_EQ(8, current.currentDepthState->desc.depthFunc);
        EXPECT_EQ(0, current.currentRasterState->desc.cullMode);
    }
}

TEST_F(GfxDeviceGLESPassTest, CopiedTexturesReadBackThroughADraw)
{
    Texture2D* source = MakeTexture(2, kFourTexels);
    Texture2D* whole = MakeTexture(2, std::vector<uint8_t>(16, 0));
    ASSERT_TRUE(CopyTexture(source, whole));
    SetTexture(whole);
    SetColor(1.0f, 1.0f, 1.0f);
    const std::vector<uint8_t> copied = Draw();
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), Pixel(copied, 12, 4));
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), Pixel(copied, 12, 12));

    // The top-right texel of the source into the bottom-left texel of a black texture.
    Texture2D* region = MakeTexture(2, std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    ASSERT_TRUE(CopyTexture(source, 0, 0, 1, 1, 1, 1, region, 0, 0, 0, 0));
    SetTexture(region);
    const std::vector<uint8_t> placed = Draw();
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), Pixel(placed, 4, 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(placed, 12, 12));
    // The readable pixels followed.
    EXPECT_EQ(255, region->GetSharedTextureData()->GetImageData(0)[0]);
}

namespace
{
bool FullTargetCamera(CurrentCameraState& state)
{
    state.pixelRect = Rectf(0.0f, 0.0f, float(kSize), float(kSize));
    return true;
}
}

TEST_F(GfxDeviceGLESPassTest, AGrabPassBehindASecondQuadMakesItReadTheFirstQuadsColours)
{
    RenderBufferManager::Create();
    // The camera module's own query comes back afterwards for the cameras of later tests.
    const CurrentCameraQuery cameraQuery = CurrentCameraQuerySlot();
    SetCurrentCameraQuery(&FullTargetCamera);
    SetTexture(MakeTexture(2, kFourTexels));
    SetColor(1.0f, 1.0f, 1.0f);
    Draw();
    // The grab names the texture the UI program samples; the second quad's material has none, so
    // the grab in the context's sheet is what it draws.
    ShaderPass grab(kShaderPassGrab);
    grab.m_GrabTextureName = FastPropertyName("_MainTex").index;
    EXPECT_EQ(-1, grab.ApplyPass(0, m_Material, m_Context, nullptr, nullptr, nullptr, nullptr));
    ShaderPropertySheet behind;
    behind.SetVector(FastPropertyName("_Color").index, Vector4f(1.0f, 0.6f, 1.0f, 1.0f), 0);
    const std::vector<uint8_t> second = Draw(behind);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), Pixel(second, 4, 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 153, 0, 255}), Pixel(second, 12, 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), Pixel(second, 4, 12));
    EXPECT_EQ((std::vector<uint8_t>{255, 153, 255, 255}), Pixel(second, 12, 12));

    ReleaseGrabTextures();
    SetCurrentCameraQuery(cameraQuery);
    GetRenderBufferManager().ReleaseAll();
    RenderBufferManager::Destroy();
}

// ------------------------------------------------------------------------------------------
// Line renderers drawn through their render nodes with the UI pass, under a view and an
// orthographic projection set as an orthographic camera sets them (2 units high, looking down -z
// from z 10).

namespace
{
double s_TrailClock = 0.0;
double TrailClock()
{
    return s_TrailClock;
}
void NoDestruction(Object*, float) {}
const RendererPlayerServices kTrailServices = {&TrailClock, &NoDestruction, nullptr, nullptr};
}

namespace
{
class LineDrawGLESTest : public GfxDeviceGLESPassTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESPassTest::SetUp();
        InitializeJobSystem();
        ResolveStaticVertexFormats();
        // The strips' frame geometry buffers are its temporaries.
        RenderBufferManager::Create();
        m_Allocator.Initialize(m_Queue.GetPageAllocator());
        m_Camera.worldToCamera.SetTranslate(Vector3f(0, 0, -10));
        m_Camera.orthographic = true;
        m_Camera.nearPlane = 0.3f;
        Matrix4x4f projection;
        projection.SetOrtho(-1, 1, -1, 1, 0.3f, 1000.0f);
        // As a camera does: the projection first, then the view, which makes the view-projection.
        m_Device->SetProjectionMatrix(projection);
        m_Device->SetViewMatrix(m_Camera.worldToCamera);
        SetColor(1.0f, 1.0f, 1.0f);
    }
    void TearDown() override
    {
        GetGeometryJobTasks().EndAllGeometryJobs(*m_Device);
        ReleaseTransientResources(*m_Device);
        GetRenderBufferManager().ReleaseAll();
        RenderBufferManager::Destroy();
        ClearStaticVertexFormats();
        StopJobSystemWorkers();
        ShutdownJobSystem();
        m_Objects.DestroyAll();
        GfxDeviceGLESPassTest::TearDown();
    }
    template<typename T>
    T& NewRenderer()
    {
        return m_Objects.Add<T>();
    }
    LineRenderer& NewLine(const std::vector<Vector3f>& points, float width)
    {
        LineRenderer* line = &NewRenderer<LineRenderer>();
        line->SetPositionsCount(int32_t(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            line->SetPosition(int32_t(i), points[i]);
        line->GetWritableParameters().widthMultiplier = width;
        line->UpdateTransformInfo();
        return *line;
    }
    // Clears to black, schedules the line's strip, fills its node and draws it with the pass.
    template<typename T>
    std::vector<uint8_t> DrawLine(T& line, int32_t size)
    {
        BaseRenderer* renderers[1] = {&line};
        T::ScheduleGeometryJobs(renderers, 1, m_Camera);
        RenderNode node = FillNode(line);
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        m_Pass->ApplyPass(0, m_Material, m_Context, nullptr, nullptr, nullptr, nullptr);
        node.executeCallback(&node, 0, 0, 0);
        ReleaseRenderNodeReferences(node);
        std::vector<uint8_t> pixels(size_t(size) * size * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, size, size, pixels.data(), kFormatRGBA8_UNorm));
        return pixels;
    }
    // The node the renderer fills from the fixture's frame pages (index 0, no LOD fade, no probes).
    template<typename T>
    RenderNode FillNode(T& renderer)
    {
        RenderNode node;
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        const RenderNodeAddArgs args = {0, 0, &m_Allocator, nullptr};
        EXPECT_EQ(0u, renderer.FillRenderNode(node, args));
        return node;
    }

    LightCullingCamera m_Camera;
    renderer_test::RendererObjects m_Objects;
    RenderNodeQueue m_Queue{kMemRenderer};
    PageBumpAllocator m_Allocator;
};
}

// One device for all pictures: the interned vertex formats keep the declarations of the device
// they first met.
// Width 0.2 across the 16-pixel view covers the two middle rows (centres at -0.0625 and 0.0625).
// Then a three-point stroke with round corners and caps against the stored picture (binary PPM,
// 16 x 16, bottom row first as read back), within 1 per channel.
// Then a trail (cameras do not render yet: its node is drawn as a camera would, with the view and
// projection set by hand): its object moves from x -0.75 to 0.25 in two steps, and the strip of
// width 0.2 covers the middle rows from where it started to where the object is, nothing beyond.
TEST_F(LineDrawGLESTest, AWhiteLineARoundStrokeAndAMovingTrailDrawWhereTheyShould)
{
    LineRenderer& straight = NewLine({Vector3f(-1, 0, 0), Vector3f(1, 0, 0)}, 0.2f);
    const std::vector<uint8_t> lineImage = DrawLine(straight, kSize);
    for (int32_t x : {1, 8, 14})
    {
        EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), Pixel(lineImage, x, 7)) << x;
        EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), Pixel(lineImage, x, 8)) << x;
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(lineImage, x, 5)) << x;
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(lineImage, x, 10)) << x;
    }
    straight.SetEnabled(false);

    LineRenderer& line = NewLine({Vector3f(-0.6f, -0.5f, 0), Vector3f(0, 0.5f, 0), Vector3f(0.6f, -0.5f, 0)}, 0.3f);
    line.GetWritableParameters().numCornerVertices = 6;
    line.GetWritableParameters().numCapVertices = 6;
    const std::vector<uint8_t> image = DrawLine(line, kSize);

    std::ifstream file(std::string(VZ_CONTENT_FOLDER) + "/../Runtime/GfxDevice/opengles/TestData/RoundStroke16.ppm", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::string header;
    int32_t width = 0, height = 0, maximum = 0;
    file >> header >> width >> height >> maximum;
    file.get();
    ASSERT_EQ("P6", header);
    ASSERT_EQ(kSize, width);
    ASSERT_EQ(kSize, height);
    std::vector<uint8_t> reference(size_t(kSize) * kSize * 3);
    file.read(reinterpret_cast<char*>(reference.data()), std::streamsize(reference.size()));
    ASSERT_TRUE(file.good());
    int32_t covered = 0;
    for (int32_t i = 0; i < kSize * kSize; ++i)
    {
        covered += reference[size_t(i) * 3] > 128 ? 1 : 0;
        for (int32_t c = 0; c < 3; ++c)
            ASSERT_NEAR(int32_t(reference[size_t(i) * 3 + c]), int32_t(image[size_t(i) * 4 + c]), 1) << "pixel " << i << " channel " << c;
    }
    // The picture shows a stroke, not an empty target.
    EXPECT_GT(covered, 20);
    line.SetEnabled(false);

    SetRendererPlayerServices(&kTrailServices);
    s_TrailClock = 0.0;
    TrailRenderer& trail = NewRenderer<TrailRenderer>();
    trail.GetWritableParameters().widthMultiplier = 0.2f;
    Transform& transform = *trail.GetGameObject()->QueryTransform();
    RendererUpdateManager& manager = GetRendererUpdateManager();
    for (float x : {-0.75f, -0.25f, 0.25f})
    {
        transform.SetPosition(Vector3f(x, 0, 0));
        manager.UpdateAll(nullptr);
        s_TrailClock += 0.1;
    }
    EXPECT_EQ(3, trail.GetPointCount());
    const std::vector<uint8_t> trailImage = DrawLine(trail, kSize);
    SetRendererPlayerServices(nullptr);
    // Pixel centres: x = (column + 0.5) / 8 - 1.
    for (int32_t x : {2, 5, 9})
        for (int32_t y : {7, 8})
            EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), Pixel(trailImage, x, y)) << x << " " << y;
    for (int32_t x : {0, 11, 14})
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(trailImage, x, 8)) << x;
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Pixel(trailImage, 5, 10));
}

// ------------------------------------------------------------------------------------------
// A mesh renderer drawn through its render node under the same view and projection: the test
// does what a render loop does with the node, the node's matrix on the device, then per sub-set
// its material's pass and the node's draw callback.

namespace
{
class MeshDrawGLESTest : public LineDrawGLESTest
{
protected:
    // The mesh goes while its buffers' device is still there.
    void TearDown() override
    {
        if (m_Mesh != nullptr)
            DestroySingleObject(m_Mesh);
        LineDrawGLESTest::TearDown();
    }
    // The UI pass's properties: the built-in white texture times the colour.
    static void SetUpMaterial(ShaderPropertySheet& material, float r, float g, float b)
    {
        ShaderDefaultTextureDescription white;
        white.defaultTextureName = FastPropertyName("white").index;
        material.AddTextureProperty(TexturePropertyNames(FastPropertyName("_MainTex").index), &white);
        material.SetVector(FastPropertyName("_Color").index, Vector4f(r, g, b, 1.0f), 0);
    }

    Mesh* m_Mesh = nullptr;
};

// A quad from x left to right over y -halfHeight .. halfHeight at z 0, over two rows of vertices
// (normals make its layout its own among the interned vertex formats): sub-mesh 0 its half left
// of x middle as triangles, sub-mesh 1 the right half as one quad, drawn through its
// triangle-list copy.
Mesh* NewTwoHalfQuad(float left, float middle, float right, float halfHeight)
{
    Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    const Vector3f positions[6] = {Vector3f(left, -halfHeight, 0),
                                   Vector3f(middle, -halfHeight, 0),
                                   Vector3f(right, -halfHeight, 0),
                                   Vector3f(left, halfHeight, 0),
                                   Vector3f(middle, halfHeight, 0),
                                   Vector3f(right, halfHeight, 0)};
    const std::vector<Vector3f> normals(6, Vector3f(0, 0, 1));
    const std::vector<ColorRGBA32> colours(6, ColorRGBA32(255, 255, 255, 255));
    const std::vector<float> uvs(12, 0.0f);
    mesh->SetVertices(positions, 6);
    mesh->SetNormals(normals.data(), 6);
    mesh->SetColors32(colours.data(), 6);
    mesh->SetUv(0, uvs.data(), 2, 6);
    mesh->SetSubMeshCount(2, false);
    const uint32_t leftHalf[6] = {0, 1, 4, 0, 4, 3};
    const uint32_t rightHalf[4] = {1, 2, 5, 4};
    EXPECT_TRUE(mesh->SetIndices(leftHalf, 6, 0, kPrimitiveTopologyTriangles, true, 0));
    EXPECT_TRUE(mesh->SetIndices(rightHalf, 4, 1, kPrimitiveTopologyQuads, true, 0));
    return mesh;
}
}

// The cubes below: 24 vertices and 36 indices each, half-size 0.25, coloured per mesh, with a
// second texture-coordinate set of three components that makes their layout their own among the
// interned vertex formats.
namespace
{
struct CubeGeometry
{
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colours;
    std::vector<uint32_t> indices;
};

void AppendCube(CubeGeometry& cube, float centreX, ColorRGBA32 colour)
{
    const uint32_t first = uint32_t(cube.positions.size());
    for (int32_t face = 0; face < 6; ++face)
    {
        const int32_t axis = face / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (const auto& [a, b] : {std::pair{-1.0f, -1.0f}, std::pair{1.0f, -1.0f}, std::pair{1.0f, 1.0f}, std::pair{-1.0f, 1.0f}})
        {
            float corner[3];
            corner[axis] = face % 2 != 0 ? 0.25f : -0.25f;
            corner[u] = 0.25f * a;
            corner[v] = 0.25f * b;
            cube.positions.push_back(Vector3f(corner[0] + centreX, corner[1], corner[2]));
            cube.colours.push_back(colour);
        }
        const uint32_t base = first + uint32_t(face) * 4;
        for (uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u})
            cube.indices.push_back(base + corner);
    }
}

// One sub-mesh per cube.
Mesh* NewCubeMesh(const CubeGeometry& cube)
{
    Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    const uint32_t count = uint32_t(cube.positions.size());
    const std::vector<float> uv0(2 * size_t(count), 0.0f), uv1(3 * size_t(count), 0.0f);
    mesh->SetVertices(cube.positions.data(), count);
    mesh->SetColors32(cube.colours.data(), count);
    mesh->SetUv(0, uv0.data(), 2, count);
    mesh->SetUv(1, uv1.data(), 3, count);
    const int32_t subMeshes = int32_t(cube.indices.size() / 36);
    mesh->SetSubMeshCount(subMeshes, false);
    for (int32_t k = 0; k < subMeshes; ++k)
        EXPECT_TRUE(mesh->SetIndices(cube.indices.data() + 36 * k, 36, k, kPrimitiveTopologyTriangles, true, 0));
    return mesh;
}

class MeshBatchGLESTest : public MeshDrawGLESTest
{
protected:
    void TearDown() override
    {
        for (Mesh* mesh : m_Cubes)
            DestroySingleObject(mesh);
        MeshDrawGLESTest::TearDown();
    }
    Mesh* Cube(float centreX, ColorRGBA32 colour)
    {
        CubeGeometry geometry;
        AppendCube(geometry, centreX, colour);
        m_Cubes.push_back(NewCubeMesh(geometry));
        return m_Cubes.back();
    }
    MeshRenderer& Renderer(Mesh& mesh, const Vector3f& position)
    {
        MeshRenderer& renderer = m_Objects.Add<MeshRenderer>("cube", position);
        renderer.SetSharedMesh(mesh.GetInstanceID());
        renderer.UpdateTransformInfo();
        return renderer;
    }
    // Clears to black and applies the white material's pass.
    void Begin()
    {
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        m_Pass->ApplyPass(0, m_White, m_Context, nullptr, nullptr, nullptr, nullptr);
    }
    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
        return image;
    }
    void DrawBatched(std::vector<RenderNode>& nodes, const std::vector<InstancedBatchEntry>& entries, bool dynamicBatching)
    {
        RenderNodeBatch batch{};
        batch.entries = entries.data();
        batch.count = int32_t(entries.size());
        batch.dynamicBatching = dynamicBatching;
        ASSERT_NE(nullptr, nodes[0].batchedExecuteCallback);
        nodes[0].batchedExecuteCallback(nodes.data(), batch, kChannels);
    }
    void DrawApart(std::vector<RenderNode>& nodes, const std::vector<InstancedBatchEntry>& entries)
    {
        for (const InstancedBatchEntry& entry : entries)
        {
            const RenderNode& node = nodes[entry.words[0]];
            m_Device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            node.executeCallback(nodes.data(), entry.words[0], kChannels, int32_t(entry.words[1]));
        }
    }
    static void Release(std::vector<RenderNode>& nodes)
    {
        for (uint32_t i = 0; i < nodes.size(); ++i)
        {
            nodes[i].cleanupCallback(nodes.data(), i);
            ReleaseRenderNodeReferences(nodes[i]);
        }
    }

    // Position, colour and the first texture coordinates: what the UI program reads.
    static constexpr uint32_t kChannels = 0x19;
    ShaderPropertySheet m_White;
    std::vector<Mesh*> m_Cubes;
};

const std::vector<uint8_t> kRed = {255, 0, 0, 255}, kGreen = {0, 255, 0, 255}, kBlack = {0, 0, 0, 255};
// Pixel columns of x = -0.5, 0 and 0.5 in the 16-pixel view of -1 .. 1, on the middle row.
constexpr int32_t kLeft = 4, kMiddle = 8, kRight = 12, kRow = 8;
}

// Two cubes with one material drawn through the batch callback make one dynamic batch (one
// geometry job) and read back exactly as the two drawn alone: red at x -0.5, green at 0.5. A
// combined mesh holding both as two sub-meshes, statically batched under the identity, reads back
// the same drawn as one range as its two nodes drawn apart. The immediate draw of the red cube
// under a move of 1 puts it at 0.5 and gives the device its world matrix back; the immediate
// draw of a sub-mesh past the last of the combined mesh draws the last (green).
TEST_F(MeshBatchGLESTest, BatchedCubesAndAStaticPairReadBackAsDrawnApartAndImmediateDrawsLandWhereTheyShould)
{
    SetUpMaterial(m_White, 1.0f, 1.0f, 1.0f);
    Mesh& red = *Cube(0.0f, ColorRGBA32(255, 0, 0, 255));
    Mesh& green = *Cube(0.0f, ColorRGBA32(0, 255, 0, 255));
    std::vector<RenderNode> cubes = {FillNode(Renderer(red, Vector3f(-0.5f, 0, 0))), FillNode(Renderer(green, Vector3f(0.5f, 0, 0)))};
    const std::vector<InstancedBatchEntry> entries = {MakeBatchEntry(0, 0), MakeBatchEntry(1, 0)};

    Begin();
    const uint32_t jobsBefore = GetGeometryJobTasks().GetJobCount();
    DrawBatched(cubes, entries, true);
    EXPECT_EQ(jobsBefore + 1, GetGeometryJobTasks().GetJobCount());
    const std::vector<uint8_t> batched = Read();
    Begin();
    DrawApart(cubes, entries);
    const std::vector<uint8_t> apart = Read();
    EXPECT_EQ(kRed, Pixel(batched, kLeft, kRow));
    EXPECT_EQ(kBlack, Pixel(batched, kMiddle, kRow));
    EXPECT_EQ(kGreen, Pixel(batched, kRight, kRow));
    EXPECT_TRUE(batched == apart);
    Release(cubes);

    CubeGeometry pair;
    AppendCube(pair, -0.5f, ColorRGBA32(255, 0, 0, 255));
    AppendCube(pair, 0.5f, ColorRGBA32(0, 255, 0, 255));
    m_Cubes.push_back(NewCubeMesh(pair));
    Mesh& combined = *m_Cubes.back();
    std::vector<RenderNode> halves;
    for (uint16_t k = 0; k < 2; ++k)
    {
        MeshRenderer& renderer = Renderer(combined, Vector3f(0, 0, 0));
        renderer.GetRendererData().staticBatchFirstSubMesh = k;
        renderer.GetRendererData().staticBatchSubMeshCount = 1;
        halves.push_back(FillNode(renderer));
        halves.back().worldMatrix = kMatrix4x4Identity;
    }
    const std::vector<InstancedBatchEntry> staticEntries = {MakeBatchEntry(0, 0), MakeBatchEntry(1, 1)};
    Begin();
    DrawBatched(halves, staticEntries, true);
    const std::vector<uint8_t> oneRange = Read();
    Begin();
    DrawApart(halves, staticEntries);
    EXPECT_EQ(kRed, Pixel(oneRange, kLeft, kRow));
    EXPECT_EQ(kGreen, Pixel(oneRange, kRight, kRow));
    EXPECT_TRUE(oneRange == Read());
    Release(halves);

    Begin();
    Matrix4x4f before, move;
    before.SetTranslate(Vector3f(0.0f, 0.25f, 0.0f));
    move.SetTranslate(Vector3f(0.5f, 0.0f, 0.0f));
    m_Device->SetWorldMatrix(before);
    DrawMeshNow(kChannels, red, -1, move, 0);
    EXPECT_EQ(0, std::memcmp(&before, &m_Device->GetWorldMatrix(), sizeof(Matrix4x4f)));
    const std::vector<uint8_t> immediate = Read();
    EXPECT_EQ(kBlack, Pixel(immediate, kLeft, kRow));
    EXPECT_EQ(kRed, Pixel(immediate, kRight, kRow));
    Begin();
    m_Device->SetWorldMatrix(kMatrix4x4Identity);
    DrawMeshSubset(kChannels, combined, 7, nullptr);
    const std::vector<uint8_t> last = Read();
    EXPECT_EQ(kBlack, Pixel(last, kLeft, kRow));
    EXPECT_EQ(kGreen, Pixel(last, kRight, kRow));
}

// The quad spans x -1.5 .. 0.5 with its halves split at -0.5. Under a transform at x 0.5 the red
// and green materials fill the left and right halves of the target.
TEST_F(MeshDrawGLESTest, ATwoSubMeshQuadWithTwoMaterialsOfDifferentColoursFillsItsTwoHalves)
{
    m_Mesh = NewTwoHalfQuad(-1.5f, -0.5f, 0.5f, 1.0f);

    MeshRenderer& renderer = m_Objects.Add<MeshRenderer>("quad", Vector3f(0.5f, 0, 0));
    renderer.SetMaterialCount(2);
    renderer.SetSharedMesh(m_Mesh->GetInstanceID());
    renderer.UpdateTransformInfo();

    RenderNode node = FillNode(renderer);
    ASSERT_NE(nullptr, node.executeCallback);
    ShaderPropertySheet materials[2];
    SetUpMaterial(materials[0], 1.0f, 0.0f, 0.0f);
    SetUpMaterial(materials[1], 0.0f, 1.0f, 0.0f);
    m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    m_Device->SetWorldMatrix(node.worldMatrix);
    // Position, colour and the first texture coordinates: what the UI program reads.
    constexpr uint32_t kChannels = 0x19;
    for (int32_t subset = 0; subset < 2; ++subset)
    {
        m_Pass->ApplyPass(0, materials[subset], m_Context, nullptr, nullptr, nullptr, nullptr);
        node.executeCallback(&node, 0, kChannels, subset);
    }
    node.cleanupCallback(&node, 0);
    ReleaseRenderNodeReferences(node);
    std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
    ASSERT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
    const std::vector<uint8_t> red = {255, 0, 0, 255}, green = {0, 255, 0, 255};
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            ASSERT_EQ(x < kSize / 2 ? red : green, Pixel(image, x, y)) << x << "," << y;
}

// ------------------------------------------------------------------------------------------
// A camera renders mesh-renderer quads through the render loop, with the UI pass (no depth test,
// alpha blending) as a shader of its own. The camera sits at the origin looking down +z; quads
// cover the whole view at z 2 and z 8.

namespace
{
bool WholeTarget(int32_t& width, int32_t& height)
{
    width = height = kSize;
    return true;
}

constexpr int32_t kPointKeyword = 3;
constexpr int32_t kVertexLightOnKeyword = 21;

class RenderLoopGLESTest : public MeshDrawGLESTest
{
protected:
    void SetUp() override
    {
        MeshDrawGLESTest::SetUp();
        SetScreenSizeQuery(&WholeTarget);
        m_Mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        const Vector3f positions[4] = {Vector3f(-20, -20, 0), Vector3f(20, -20, 0), Vector3f(20, 20, 0), Vector3f(-20, 20, 0)};
        const std::vector<Vector3f> normals(4, Vector3f(0, 0, -1));
        const std::vector<ColorRGBA32> colours(4, ColorRGBA32(255, 255, 255, 255));
        const std::vector<float> uvs(8, 0.0f);
        m_Mesh->SetVertices(positions, 4);
        m_Mesh->SetNormals(normals.data(), 4);
        m_Mesh->SetColors32(colours.data(), 4);
        m_Mesh->SetUv(0, uvs.data(), 2, 4);
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(m_Mesh->SetIndices(indices, 6, 0, kPrimitiveTopologyTriangles, true, 0));

        m_Shader = NewUIShader(false);
        m_Camera = &m_Objects.Add<Camera>("camera");
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    }
    void TearDown() override
    {
        ReleaseGrabTextures();
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        m_Objects.DestroyAll();
        DestroySingleObject(m_Shader);
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        for (Mesh* mesh : m_Cubes)
            DestroySingleObject(mesh);
        ReleaseSkyboxResources(*m_Device);
        SetScreenSizeQuery(nullptr);
        MeshDrawGLESTest::TearDown();
    }
    // A shader of the UI pass, white "_MainTex" and white "_Color" by default. With grab set, a
    // grab pass under "_MainTex" comes first and "_MainTex" has no default: the pass draws what
    // the grab took.
    Shader* NewUIShader(bool grab)
    {
        Shader* shader = renderer_test::Produce<Shader>();
        ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
        SubShader* subShader = new SubShader();
        // As loading leaves them: the vertex channels the UI program reads.
        for (ShaderSubProgram* variant : m_Pass->GetProgram(kShaderStageVertex)->GetSubPrograms())
            variant->m_UsedVertexChannels = 0x19;
        if (grab)
        {
            ShaderPass* grabPass = new ShaderPass(kShaderPassGrab);
            grabPass->m_GrabTextureName = FastPropertyName("_MainTex").index;
            subShader->AddPass(grabPass);
        }
        ShaderPass* pass = new ShaderPass(*m_Pass);
        pass->AddCachedStates(*m_Device, 0, impl->defaultProperties, m_Context.properties);
        subShader->AddPass(pass);
        impl->subShaders.push_back(subShader);
        impl->subShaderPassCounts = {subShader->GetPassCount()};
        if (!grab)
        {
            ShaderDefaultTextureDescription white;
            white.defaultTextureName = FastPropertyName("white").index;
            impl->defaultProperties.AddTextureProperty(TexturePropertyNames(FastPropertyName("_MainTex").index), &white);
        }
        impl->defaultProperties.SetVector(FastPropertyName("_Color").index, Vector4f(1, 1, 1, 1), 0);
        shader->SetShaderImpl(impl);
        impl->PostLoad(shader);
        return shader;
    }
    // A full-view quad at depth z with a material of its own (of the shader, else the UI one).
    Material& AddQuad(float z, const ColorRGBAf& color, int32_t queue, Shader* shader = nullptr)
    {
        Material* material = Material::CreateMaterial(shader != nullptr ? shader : m_Shader, 0);
        material->SetColor(FastPropertyName("_Color"), color);
        material->SetCustomRenderQueue(queue);
        m_Materials.push_back(material);
        MeshRenderer& renderer = m_Objects.Add<MeshRenderer>("quad", Vector3f(0, 0, z));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material->GetInstanceID(), 0);
        renderer.SetSharedMesh(m_Mesh->GetInstanceID());
        renderer.UpdateTransformInfo();
        m_Renderers.push_back(&renderer);
        return *material;
    }
    // A shader of the program text: the base pass (with and without vertex lights) and the additive
    // pass of point lights (POINT defined), adding what it draws.
    Shader* NewForwardShader(const std::string& programText)
    {
        Shader* shader = renderer_test::Produce<Shader>();
        ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
        SubShader* subShader = new SubShader();
        for (const char* mode : {"FORWARDBASE", "FORWARDADD"})
        {
            const bool additive = std::strcmp(mode, "FORWARDADD") == 0;
            ShaderProgram* program = new ShaderProgram(additive ? 1 : 2, kShaderStageVertex, 0);
            for (bool vertexLights : {false, true})
            {
                if (additive && vertexLights)
                    continue;
                const std::string text = ReadContentShader("Version.glsl") + (additive ? "#define POINT 1\n" : "") +
                                         (vertexLights ? "#define VERTEXLIGHT_ON 1\n" : "") + programText;
                ShaderKeywordSet keywords;
                if (vertexLights)
                    keywords.Enable(kVertexLightOnKeyword);
                if (additive)
                    keywords.Enable(kPointKeyword);
                ShaderSubProgram* variant =
                    new ShaderSubProgram("Test/Lit", kShaderGpuProgramGLES3, std::vector<uint8_t>(text.begin(), text.end()), keywords, {});
                variant->m_UsedVertexChannels = 0x3;
                program->AddVariant(variant);
            }
            ShaderPass* pass = new ShaderPass(*m_Pass);
            pass->SetProgram(kShaderStageVertex, program);
            program->Release();
            ShaderPassState::Blend& blend = pass->m_State.rtBlend[0];
            blend.srcBlend.value = blend.srcBlendAlpha.value = 1;
            blend.destBlend.value = blend.destBlendAlpha.value = additive ? 1 : 0;
            pass->SetTag(GetShaderTagIDs().lightMode, GetShaderTagID(mode));
            pass->AddCachedStates(*m_Device, 0, impl->defaultProperties, m_Context.properties);
            subShader->AddPass(pass);
        }
        impl->subShaders.push_back(subShader);
        impl->subShaderPassCounts = {subShader->GetPassCount()};
        shader->SetShaderImpl(impl);
        impl->PostLoad(shader);
        m_Shaders.push_back(shader);
        return shader;
    }
    // The camera's render of the quads' nodes (in the order added); the centre pixel read back.
    std::vector<uint8_t> RenderCamera() { return Pixel(RenderImage(), kSize / 2, kSize / 2); }
    // The camera's own cull and render of the scene's renderers; the image read back. The cull
    // reads one node list per batch renderer group after the fixed ones, and culls groups only
    // when there are some.
    std::vector<uint8_t> CullAndRender()
    {
        CullResults results;
        m_Camera->CustomCull(0, results, false);
        EXPECT_TRUE(results.m_Culled);
        EXPECT_EQ(kFixedNodeListCount + BatchRendererGroupCount(), results.m_CullingParameters.nodeListCount);
        EXPECT_EQ(BatchRendererGroupCount() == 0, results.m_BatchGroupCullResult == nullptr);
        m_Camera->Render(results, m_Context, nullptr, kCameraRenderSetViewport, &Camera::DefaultPerformRenderFunction);
        std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
        return image;
    }
    std::vector<uint8_t> RenderImage()
    {
        CullResults results;
        results.m_Culled = true;
        SharedRenderData& data = results.GetSharedRenderData();
        for (MeshRenderer* renderer : m_Renderers)
        {
            RenderNode& node = data.nodes.AppendNode();
            const RenderNodeAddArgs args = {0, uint32_t(data.nodes.GetCount() - 1), &m_Allocator, nullptr};
            EXPECT_NE(BaseRenderer::kDropNode, renderer->FillRenderNode(node, args));
        }
        if (m_ProjectorsAdded)
            AddProjectorNodes(data.nodes, m_Allocator);
        m_ExtraNodes = data.nodes.GetExtraCount();
        m_Camera->Render(results, m_Context, nullptr, kCameraRenderSetViewport, &Camera::DefaultPerformRenderFunction);
        std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
        data.nodes.Clear(false);
        return image;
    }

    Shader* m_Shader = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<Material*> m_Materials;
    std::vector<Shader*> m_Shaders;
    std::vector<Mesh*> m_Cubes;
    std::vector<MeshRenderer*> m_Renderers;
    bool m_ProjectorsAdded = false;
    int32_t m_ExtraNodes = 0;
};

// A skybox program: positions only, one colour per pass (FACE_COLOUR, defined before it).
const char* const kSkyboxProgram = R"(#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = FACE_COLOUR;
}
#endif
)";
}

// Without a depth test the quad drawn last covers the other. Opaque quads draw front to back, so
// the far red one ends on top although the near green one comes second in the node list.
TEST_F(RenderLoopGLESTest, OpaqueQuadsDrawFrontToBack)
{
    AddQuad(8.0f, ColorRGBAf(1, 0, 0, 1), 2000);
    AddQuad(2.0f, ColorRGBAf(0, 1, 0, 1), 2000);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), RenderCamera());
}

// Transparent quads at alpha 0.5 blend back to front over the opaque black clear: the near green
// one comes first in the node list, yet the far red one is drawn first. Red gives (0.5, 0, 0) with
// alpha 0.5 * 0.5 + 1 * 0.5 = 0.75; green over it (0.25, 0.5, 0) with alpha 0.625. Front to back
// would leave (0.5, 0.25, 0).
TEST_F(RenderLoopGLESTest, TransparentQuadsBlendBackToFront)
{
    AddQuad(2.0f, ColorRGBAf(0, 1, 0, 0.5f), 3000);
    AddQuad(8.0f, ColorRGBAf(1, 0, 0, 0.5f), 3000);
    const std::vector<uint8_t> pixel = RenderCamera();
    const int expected[4] = {64, 128, 0, 159};
    ASSERT_EQ(4u, pixel.size());
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(expected[c], pixel[c], 1) << "channel " << c;
}

// A command buffer on the camera's after-opaque event clears the left half to blue; the
// transparent green quad drawn after it blends over the blue there and over the opaque red quad
// on the right.
TEST_F(RenderLoopGLESTest, AnAfterOpaqueCommandBufferClearShowsUnderTheTransparentQuads)
{
    AddQuad(8.0f, ColorRGBAf(1, 0, 0, 1), 2000);
    AddQuad(2.0f, ColorRGBAf(0, 1, 0, 0.5f), 3000);
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
    CommandStreamWriter writer(*buffer);
    writer.Write(kRenderCommandSetViewport, rendercommand::Rect{0, 0, kSize / 2, kSize});
    writer.Write(kRenderCommandClearRenderTarget, rendercommand::ClearRenderTarget{{0, 0, 1, 1}, 1.0f, kGfxClearColor, 0});
    writer.Write(kRenderCommandSetViewport, rendercommand::Rect{0, 0, kSize, kSize});
    m_Camera->GetRenderingEvents().AddBuffer(kCameraEventAfterForwardOpaque, *buffer);
    buffer->Release();
    const std::vector<uint8_t> image = RenderImage();
    struct Case
    {
        int32_t x;
        int expected[3];
    };
    for (const Case& c : {Case{kSize / 4, {0, 128, 128}}, Case{3 * kSize / 4, {128, 128, 0}}})
    {
        const std::vector<uint8_t> pixel = Pixel(image, c.x, kSize / 2);
        ASSERT_EQ(4u, pixel.size());
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(c.expected[channel], pixel[channel], 1) << "x " << c.x << " channel " << channel;
    }
    m_Camera->GetRenderingEvents().ReleaseAll();
}

// Cubes of one material in the camera's view draw as one dynamic batch: one device draw and one
// pass for the three of them, reading back as their three colours. A second material on the
// middle cube breaks the run: each change of material applies its pass once and draws once, so
// draws and passes stay equal, one more of each than before, and the middle cube reads back at
// half its green.
TEST_F(RenderLoopGLESTest, EqualStateCubesDrawAsOneBatchAndAMaterialChangeBreaksIt)
{
    const ColorRGBA32 colours[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(255, 255, 255, 255)};
    Material* white = Material::CreateMaterial(m_Shader, 0);
    Material* half = Material::CreateMaterial(m_Shader, 0);
    half->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    m_Materials.push_back(white);
    m_Materials.push_back(half);
    std::vector<MeshRenderer*> cubes;
    for (int32_t i = 0; i < 3; ++i)
    {
        CubeGeometry geometry;
        AppendCube(geometry, 0.0f, colours[i]);
        m_Cubes.push_back(NewCubeMesh(geometry));
        MeshRenderer& renderer = m_Objects.Add<MeshRenderer>("cube", Vector3f(float(i - 1), 0, 4));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(white->GetInstanceID(), 0);
        renderer.SetSharedMesh(m_Cubes.back()->GetInstanceID());
        renderer.UpdateTransformInfo();
        cubes.push_back(&renderer);
    }
    // Columns of x -1, 0 and 1 at depth 4 under the 60-degree view of 16 pixels.
    const int32_t columns[3] = {4, 8, 11};
    struct Run
    {
        uint32_t draws;
        uint32_t passes;
    };
    std::vector<Run> runs;
    for (bool split : {false, true})
    {
        cubes[1]->SetMaterial((split ? half : white)->GetInstanceID(), 0);
        m_Device->ResetFrameStats();
        const std::vector<uint8_t> image = CullAndRender();
        const GfxDeviceStats::Counters& counters = m_Device->GetFrameStats().counters;
        runs.push_back({counters.drawCalls, counters.setPassCalls});
        for (int32_t i = 0; i < 3; ++i)
        {
            const std::vector<uint8_t> expected =
                split && i == 1 ? std::vector<uint8_t>{0, 128, 0, 255} : std::vector<uint8_t>{colours[i].r, colours[i].g, colours[i].b, 255};
            EXPECT_EQ(expected, Pixel(image, columns[i], kSize / 2)) << "split " << split << " cube " << i;
        }
    }
    EXPECT_EQ(runs[0].draws, runs[0].passes);
    EXPECT_EQ(runs[1].draws, runs[1].passes);
    EXPECT_EQ(runs[0].draws + 1, runs[1].draws);
    EXPECT_EQ(1u, runs[0].draws);
}

// A mesh renderer of a two-sub-mesh quad at depth 2, wider than the view and split at x 0, with
// a red material for sub-mesh 0 and a green one for sub-mesh 1, culled and rendered by the
// camera: the left half of the view reads red, the right half green, with one pass and one draw
// for each material.
TEST_F(RenderLoopGLESTest, AMeshRendererOfATwoSubMeshQuadWithTwoMaterialsFillsTheTwoHalvesOfTheView)
{
    m_Cubes.push_back(NewTwoHalfQuad(-20.0f, 0.0f, 20.0f, 20.0f));
    MeshRenderer& renderer = m_Objects.Add<MeshRenderer>("halves", Vector3f(0, 0, 2));
    renderer.SetMaterialCount(2);
    const ColorRGBAf colours[2] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1)};
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        Material* material = Material::CreateMaterial(m_Shader, 0);
        material->SetColor(FastPropertyName("_Color"), colours[slot]);
        m_Materials.push_back(material);
        renderer.SetMaterial(material->GetInstanceID(), slot);
    }
    renderer.SetSharedMesh(m_Cubes.back()->GetInstanceID());
    renderer.UpdateTransformInfo();
    m_Device->ResetFrameStats();
    const std::vector<uint8_t> image = CullAndRender();
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            ASSERT_EQ(x < kSize / 2 ? kRed : kGreen, Pixel(image, x, y)) << x << "," << y;
    const GfxDeviceStats::Counters& counters = m_Device->GetFrameStats().counters;
    EXPECT_EQ(2u, counters.drawCalls);
    EXPECT_EQ(2u, counters.setPassCalls);
}

// The player's frame renders the camera: an opaque background quad and, in front of it, a
// transparent quad whose shader grabs the picture behind it under a name and draws it at half its
// colour. Each frame's grab copies that frame's picture: half red, then, with the background
// turned green, half green, where a grab kept from the first frame would show half red again.
// After each frame the grab texture is back in the pool: the next temporary of its description
// is that texture, and no new one is made for it.
TEST_F(RenderLoopGLESTest, ANamedGrabCopiesEveryFramesPictureAndIsBackInThePoolAfterTheCamerasRender)
{
    const bool ownContext = !HasGlobalPassContext();
    if (ownContext)
        CreateGlobalPassContext();
    m_Camera->SetHDR(false);
    Shader* grab = NewUIShader(true);
    m_Shaders.push_back(grab);
    Material& background = AddQuad(8.0f, ColorRGBAf(1, 0, 0, 1), 2000);
    AddQuad(2.0f, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 3000, grab);
    // What a grab of the whole back buffer takes.
    RenderTextureDesc grabDesc;
    grabDesc.width = grabDesc.height = kSize;
    grabDesc.colorFormat = GetGraphicsCaps().GetDefaultFormat(kDefaultFormatLDR);
    grabDesc.depthFormat = 0;
    grabDesc.flags = kRTFlagGenerateMips | kRTFlagAllowVerticalFlip;
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    struct Frame
    {
        ColorRGBAf background;
        std::vector<int> pixel;
    };
    const std::vector<Frame> frames = {{ColorRGBAf(1, 0, 0, 1), {128, 0, 0, 255}}, {ColorRGBAf(0, 1, 0, 1), {0, 128, 0, 255}}};
    for (size_t f = 0; f < frames.size(); ++f)
    {
        background.SetColor(FastPropertyName("_Color"), frames[f].background);
        GetRenderManager().RenderCameras(0);
        std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
        ASSERT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
        const std::vector<uint8_t> pixel = Pixel(image, kSize / 2, kSize / 2);
        for (size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(frames[f].pixel[c], int(pixel[c]), 1) << "frame " << f << " channel " << c;

        const int32_t created = pool.GetCreatedCount();
        RenderTextureDesc desc = grabDesc;
        RenderTexture* next = pool.GetTempBuffer(desc);
        ASSERT_NE(nullptr, next);
        EXPECT_EQ(created, pool.GetCreatedCount()) << "frame " << f;
        EXPECT_STREQ("GrabPass Temp", next->GetName()) << "frame " << f;
        pool.ReleaseTempBuffer(next);
    }
    if (ownContext)
        DestroyGlobalPassContext();
}

namespace
{
// An instancing variant of the UI pass: the world matrix and the probe values of each instance
// from the "VuzadInstancing" buffer; it drops blue, so that what it drew reads back yellow where
// the plain variant draws white.
const char* const kInstancedProgram = R"(#ifndef VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE
#define VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE 2
#endif
#ifdef VERTEX
struct InstanceData
{
    highp mat4 vuzad_ObjectToWorldArray;
    highp vec4 vuzad_SHArArray;
    highp vec4 vuzad_SHAgArray;
    highp vec4 vuzad_SHAbArray;
    highp vec4 vuzad_SHBrArray;
    highp vec4 vuzad_SHBgArray;
    highp vec4 vuzad_SHBbArray;
    highp vec4 vuzad_SHCArray;
};
layout(std140) uniform VuzadInstancing
{
    InstanceData vuzad_Instances[VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE];
};
uniform highp float vuzad_BaseInstanceID;
uniform highp mat4 vuzad_MatrixVP;
uniform mediump vec4 _Color;
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
out mediump vec4 vs_COLOR0;
void main()
{
    InstanceData data = vuzad_Instances[gl_InstanceID + int(vuzad_BaseInstanceID)];
    gl_Position = vuzad_MatrixVP * (data.vuzad_ObjectToWorldArray * in_POSITION0);
    // The probe values travel per instance (unused but for their presence).
    highp float probes = data.vuzad_SHArArray.x + data.vuzad_SHAgArray.x + data.vuzad_SHAbArray.x + data.vuzad_SHBrArray.x + data.vuzad_SHBgArray.x + data.vuzad_SHBbArray.x +
                         data.vuzad_SHCArray.x;
    vs_COLOR0 = in_COLOR0 * _Color * vec4(1.0, 1.0, 0.0, 1.0) + vec4(step(1.0e9, probes));
}
#endif
#ifdef FRAGMENT
precision mediump float;
in mediump vec4 vs_COLOR0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_COLOR0;
}
#endif
)";

// The render-loop fixture with a shader whose one pass has the UI program and its instancing
// variant, a white material of it with instancing variants on, and a white cube mesh.
class InstancedRenderLoopGLESTest : public RenderLoopGLESTest
{
protected:
    void SetUp() override
    {
        RenderLoopGLESTest::SetUp();
        InitializeInstancingSupport(GetGraphicsCaps(), kGfxRendererOpenGLES3x);
        ShaderProgram* program = new ShaderProgram(2, kShaderStageVertex, 0);
        const std::string plain = ReadContentShader("Version.glsl") + ReadContentShader("Define-UI.glsl") + ReadContentShader("Program.glsl");
        const std::string instanced = ReadContentShader("Version.glsl") + kInstancedProgram;
        ShaderKeywordSet instancing;
        instancing.Enable(kKeywordInstancingOn);
        for (const auto& [text, keywords] : {std::pair{plain, ShaderKeywordSet()}, std::pair{instanced, instancing}})
        {
            ShaderSubProgram* variant =
                new ShaderSubProgram("Test/Instanced", kShaderGpuProgramGLES3, std::vector<uint8_t>(text.begin(), text.end()), keywords, {});
            variant->m_UsedVertexChannels = 0x19;
            program->AddVariant(variant);
        }
        m_Instanced = renderer_test::Produce<Shader>();
        ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
        SubShader* subShader = new SubShader();
        ShaderPass* pass = new ShaderPass(*m_Pass);
        pass->SetProgram(kShaderStageVertex, program);
        program->Release();
        pass->m_HasInstancingVariant = true;
        ShaderDefaultTextureDescription white;
        white.defaultTextureName = FastPropertyName("white").index;
        impl->defaultProperties.AddTextureProperty(TexturePropertyNames(FastPropertyName("_MainTex").index), &white);
        impl->defaultProperties.SetVector(FastPropertyName("_Color").index, Vector4f(1, 1, 1, 1), 0);
        pass->AddCachedStates(*m_Device, 0, impl->defaultProperties, m_Context.properties);
        subShader->AddPass(pass);
        impl->subShaders.push_back(subShader);
        impl->subShaderPassCounts = {1};
        m_Instanced->SetShaderImpl(impl);
        impl->PostLoad(m_Instanced);
        m_Shaders.push_back(m_Instanced);
        m_Material = Material::CreateMaterial(m_Instanced, 0);
        m_Materials.push_back(m_Material);
        // As loading a material with instancing variants enabled leaves it.
        SharedMaterialData* shared = m_Material->AcquireSharedMaterialData();
        shared->flags |= SharedMaterialData::kInstancingVariants;
        shared->Release();
        CubeGeometry geometry;
        AppendCube(geometry, 0.0f, ColorRGBA32(255, 255, 255, 255));
        m_Cubes.push_back(NewCubeMesh(geometry));
    }
    void TearDown() override
    {
        RenderLoopGLESTest::TearDown();
        SetInstancingLimits(0, 0, 0xFFFFFFFFu);
    }

    Shader* m_Instanced = nullptr;
    Material* m_Material = nullptr;
};

const std::vector<uint8_t> kYellow = {255, 255, 0, 255};
}

// Three renderers of one cube mesh with the instanced material at x -1, 0 and 1 (depth 4) draw in
// one instanced device draw after one pass, each at its own matrix.
TEST_F(InstancedRenderLoopGLESTest, EqualStateMeshRenderersDrawAsOneInstancedDraw)
{
    for (int32_t i = 0; i < 3; ++i)
    {
        MeshRenderer& renderer = m_Objects.Add<MeshRenderer>("cube", Vector3f(float(i - 1), 0, 4));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(m_Material->GetInstanceID(), 0);
        renderer.SetSharedMesh(m_Cubes.back()->GetInstanceID());
        renderer.UpdateTransformInfo();
    }
    m_Device->ResetFrameStats();
    const std::vector<uint8_t> image = CullAndRender();
    EXPECT_EQ(1u, m_Device->GetFrameStats().counters.drawCalls);
    EXPECT_EQ(1u, m_Device->GetFrameStats().counters.setPassCalls);
    for (int32_t column : {4, 8, 11})
        EXPECT_EQ(kYellow, Pixel(image, column, kSize / 2)) << column;
    for (int32_t column : {1, 6, 14})
        EXPECT_EQ(kBlack, Pixel(image, column, kSize / 2)) << column;
}

// A batch renderer group's nodes drawn instanced: the callback's visible instances of the first
// batch (the outer two of three) in one device draw, the one instance of the second (in the middle)
// in another. Each node's batch entry carries the probe values after it, which the walk steps over.
namespace
{
JobFence SeeOuterInstancesAndTheSecondBatch(BatchRendererGroup&, BatchGroupCullContext& context, const BatchCullingLODParameters&)
{
    BatchVisibility& first = context.batchVisibility[0];
    first.visibleCount = 2;
    context.visibleIndices[first.offset] = 2;
    context.visibleIndices[first.offset + 1] = 0;
    BatchVisibility& second = context.batchVisibility[1];
    second.visibleCount = 1;
    context.visibleIndices[second.offset] = 0;
    return JobFence();
}
}

TEST_F(InstancedRenderLoopGLESTest, ABatchRendererGroupsVisibleInstancesDrawAsOneInstancedDrawPerNode)
{
    BatchRendererGroup group(&SeeOuterInstancesAndTheSecondBatch);
    const AABB row(Vector3f(0, 0, 4), Vector3f(1.5f, 0.5f, 0.5f));
    const int32_t outer = group.AddBatch(*m_Cubes.back(), 0, m_Material->GetInstanceID(), 0, row, 3);
    const int32_t middle = group.AddBatch(*m_Cubes.back(), 0, m_Material->GetInstanceID(), 0, row, 1);
    Matrix4x4f matrices[3];
    for (int32_t i = 0; i < 3; ++i)
        matrices[i].SetTranslate(Vector3f(float(i - 1), 0, 4));
    group.SetInstanceMatrices(outer, matrices, 3);
    group.SetInstanceMatrices(middle, matrices + 1, 1);
    m_Device->ResetFrameStats();
    const std::vector<uint8_t> image = CullAndRender();
    EXPECT_EQ(2u, m_Device->GetFrameStats().counters.drawCalls);
    for (int32_t column : {4, 8, 11})
        EXPECT_EQ(kYellow, Pixel(image, column, kSize / 2)) << column;
    EXPECT_EQ(kBlack, Pixel(image, 6, kSize / 2));
}

// A batch renderer group's batch of three cube instances at x -1, 0 and 1 (depth 4), culled by the
// camera: its callback finds the outer two visible, and only they read back (green); the middle
// column stays black. A second batch whose instance the callback leaves invisible draws nothing.
namespace
{
JobFence SeeOuterInstancesOfTheFirstBatch(BatchRendererGroup& group, BatchGroupCullContext& context, const BatchCullingLODParameters&)
{
    for (int32_t b = 0; b < context.batchVisibilityCount; ++b)
        context.batchVisibility[b].visibleCount = 0;
    context.batchVisibility[0].visibleCount = 2;
    context.visibleIndices[context.batchVisibility[0].offset] = 2;
    context.visibleIndices[context.batchVisibility[0].offset + 1] = 0;
    return JobFence();
}
}

TEST_F(RenderLoopGLESTest, ABatchRendererGroupDrawsTheInstancesItsCallbackFindsVisible)
{
    CubeGeometry geometry;
    AppendCube(geometry, 0.0f, ColorRGBA32(255, 255, 255, 255));
    m_Cubes.push_back(NewCubeMesh(geometry));
    Material* green = Material::CreateMaterial(m_Shader, 0);
    green->SetColor(FastPropertyName("_Color"), ColorRGBAf(0, 1, 0, 1));
    m_Materials.push_back(green);
    BatchRendererGroup group(&SeeOuterInstancesOfTheFirstBatch);
    const AABB row(Vector3f(0, 0, 4), Vector3f(1.5f, 0.5f, 0.5f));
    const int32_t batch = group.AddBatch(*m_Cubes.back(), 0, green->GetInstanceID(), 0, row, 3);
    const int32_t hidden = group.AddBatch(*m_Cubes.back(), 0, green->GetInstanceID(), 0, row, 1);
    Matrix4x4f matrices[3];
    for (int32_t i = 0; i < 3; ++i)
        matrices[i].SetTranslate(Vector3f(float(i - 1), 0, 4));
    group.SetInstanceMatrices(batch, matrices, 3);
    group.SetInstanceMatrices(hidden, matrices + 1, 1);

    CullResults results;
    m_Camera->CustomCull(0, results, false);
    ASSERT_TRUE(results.m_Culled);
    EXPECT_EQ(kFixedNodeListCount + 1, results.m_CullingParameters.nodeListCount);
    m_Camera->Render(results, m_Context, nullptr, kCameraRenderSetViewport, &Camera::DefaultPerformRenderFunction);
    EXPECT_EQ(1, results.GetSharedRenderData().nodes.GetCount());
    std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
    ASSERT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
    EXPECT_EQ(kGreen, Pixel(image, 4, kSize / 2));
    EXPECT_EQ(kBlack, Pixel(image, 8, kSize / 2));
    EXPECT_EQ(kGreen, Pixel(image, 11, kSize / 2));
}

// A projector registered at a render queue draws its material (green, opaque) over the quads its
// frustum touches, between the camera's opaque objects by queue: a red quad at queue 1000 and a
// half-transparent blue one at queue 2000, both at z 2 (no depth test: the later draw blends over
// the earlier). Blue over green reads (0, 128, 128), blue over red (128, 0, 128); green last reads
// green. A projector at queue 3000 is drawn by the transparent pass, which has no objects; one at
// 1500 is not drawn again there. A projector that reaches no quad (far plane 1) adds no node.
TEST_F(RenderLoopGLESTest, ProjectorNodesDrawBetweenTheObjectsOfTheirQueue)
{
    AddQuad(2.0f, ColorRGBAf(1, 0, 0, 1), 1000);
    AddQuad(2.0f, ColorRGBAf(0, 0, 1, 0.5f), 2000);
    Material* green = Material::CreateMaterial(m_Shader, 0);
    green->SetColor(FastPropertyName("_Color"), ColorRGBAf(0, 1, 0, 1));
    m_Materials.push_back(green);
    struct Case
    {
        uint32_t queue;
        float farPlane;
        std::vector<int> pixel;
    };
    const std::vector<Case> cases = {
        {500, 100.0f, {128, 0, 128}},
        {1500, 100.0f, {0, 128, 128}},
        {2000, 100.0f, {0, 128, 128}},
        {2001, 100.0f, {0, 255, 0}},
        {3000, 100.0f, {0, 255, 0}},
        {1500, 1.0f, {128, 0, 128}},
    };
    for (const Case& c : cases)
    {
        Projector projector;
        projector.SetMaterial(green->GetInstanceID());
        projector.SetFarClipPlane(c.farPlane);
        GetRenderManager().AddProjector(c.queue, projector);
        m_ProjectorsAdded = true;
        const std::vector<uint8_t> pixel = RenderCamera();
        GetRenderManager().RemoveProjector(projector);
        EXPECT_EQ(c.farPlane > 1.0f ? 1 : 0, m_ExtraNodes) << c.queue;
        ASSERT_EQ(4u, pixel.size());
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(c.pixel[size_t(channel)], pixel[size_t(channel)], 1)
                << "queue " << c.queue << " far " << c.farPlane << " channel " << channel;
    }
}

// A six-pass skybox shader whose pass i paints a colour of its own: a camera looking along each
// axis sees, in the middle of the view, the face that pass draws (+z, -z, +y, -y, +x, -x), so each
// pass drew its own six vertices. With five or seven passes every pass covers the whole cube and
// the last one drawn shows in every direction.
TEST_F(RenderLoopGLESTest, ASixPassSkyboxDrawsEachPassOnItsOwnFace)
{
    const std::vector<std::vector<uint8_t>> kColours = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}, {255, 255, 255, 255}};
    // The player's pass context, which the skybox draws with.
    const bool ownContext = !HasGlobalPassContext();
    if (ownContext)
        CreateGlobalPassContext();
    const Vector3f kDirections[6] = {
        Vector3f(0, 0, 1), Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(-1, 0, 0)};
    // Passes by colour; a pass of kLightPass shows the sun values the skybox sets: without a sun,
    // the direction (0, 0, -1) in red and no light (half green).
    const int32_t kLightPass = -1;
    const std::vector<std::vector<int32_t>> cases = {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5, 6}, {kLightPass}};
    for (const std::vector<int32_t>& passes : cases)
    {
        const int32_t passCount = int32_t(passes.size());
        Shader& shader = *renderer_test::Produce<Shader>();
        ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
        SubShader* subShader = new SubShader();
        for (int32_t colourIndex : passes)
        {
            char colour[128];
            if (colourIndex == kLightPass)
                std::snprintf(colour, sizeof(colour), "#define FACE_COLOUR vec4(-_WorldSpaceLightPos0.z, _LightColor0.g + 0.5, 0.0, 1.0)\n");
            else
            {
                const std::vector<uint8_t>& c = kColours[size_t(colourIndex)];
                std::snprintf(colour, sizeof(colour), "#define FACE_COLOUR vec4(%d.0, %d.0, %d.0, 1.0)\n", c[0] / 255, c[1] / 255, c[2] / 255);
            }
            const std::string text = ReadContentShader("Version.glsl") + colour + kSkyboxProgram;
            ShaderProgram* program = new ShaderProgram(1, kShaderStageVertex, 0);
            ShaderSubProgram* variant =
                new ShaderSubProgram("Test/Skybox", kShaderGpuProgramGLES3, std::vector<uint8_t>(text.begin(), text.end()), ShaderKeywordSet(), {});
            variant->m_UsedVertexChannels = 0x1;
            program->AddVariant(variant);
            ShaderPass* pass = new ShaderPass(*m_Pass);
            pass->SetProgram(kShaderStageVertex, program);
            program->Release();
            pass->AddCachedStates(*m_Device, 0, impl->defaultProperties, m_Context.properties);
            subShader->AddPass(pass);
        }
        impl->subShaders.push_back(subShader);
        impl->subShaderPassCounts = {passCount};
        shader.SetShaderImpl(impl);
        impl->PostLoad(&shader);
        m_Shaders.push_back(&shader);
        Material* material = Material::CreateMaterial(&shader, 0);
        m_Materials.push_back(material);
        Transform& transform = *m_Camera->GetGameObject()->QueryTransform();
        for (int32_t face = 0; face < 6; ++face)
        {
            Quaternionf rotation;
            const Vector3f up = face == 2 || face == 3 ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0);
            ASSERT_TRUE(LookRotationToQuaternion(kDirections[face], up, rotation));
            transform.SetRotation(rotation);
            m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
            m_Device->SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
            DrawSkybox(*material, *m_Camera);
            std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
            ASSERT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
            const int32_t shown = passes[size_t(passCount == 6 ? face : passCount - 1)];
            const std::vector<uint8_t> expected = shown == kLightPass ? std::vector<uint8_t>{255, 128, 0, 255} : kColours[size_t(shown)];
            const std::vector<uint8_t> pixel = Pixel(image, kSize / 2, kSize / 2);
            for (size_t c = 0; c < 4; ++c)
                EXPECT_NEAR(int(expected[c]), int(pixel[c]), 1) << passCount << " passes, face " << face << ", channel " << c;
        }
    }
    if (ownContext)
        DestroyGlobalPassContext();
}

// ------------------------------------------------------------------------------------------
// Lit forward rendering: a white quad facing the camera (normal (0, 0, -1)) at z 4, drawn by a
// camera's cull and render with a lit shader of a base pass (main directional light and up to four
// vertex lights) and an additive pass (one more light each), under Light components. The quad's
// centre pixel is the point (0, 0, 4).

namespace
{
// The player's lights fixture's lit program: the base pass's main directional light and vertex
// lights, and with POINT the additive pass of a point light.
constexpr char kLitProgramPath[] = "../../Classes/Fixtures/Lights/Shaders/Lit.glsl";

class LitRenderGLESTest : public RenderLoopGLESTest
{
protected:
    void SetUp() override
    {
        RenderLoopGLESTest::SetUp();
        m_PreviousQuality = GetManagerPtrFromTable(kQualitySettingsSlot);
        m_Quality = renderer_test::Produce<QualitySettings>();
        m_Quality->m_QualitySettings.clear();
        m_Quality->m_QualitySettings.push_back(GetDefaultQualityLevel(0));
        m_Quality->m_CurrentQuality = 0;
        SetManagerPtrInTable(kQualitySettingsSlot, m_Quality);
        SetPixelLightCount(4);
        m_Lit = NewForwardShader(ReadContentShader(kLitProgramPath));
        AddQuad(4.0f, ColorRGBAf(1, 1, 1, 1), 2000, m_Lit);
    }
    void TearDown() override
    {
        SetManagerPtrInTable(kQualitySettingsSlot, m_PreviousQuality);
        DestroySingleObject(m_Quality);
        RenderLoopGLESTest::TearDown();
    }
    void SetPixelLightCount(int32_t count) { m_Quality->m_QualitySettings[0].pixelLightCount = count; }
    Light& AddLight(int32_t type, const Vector3f& position, const ColorRGBAf& color, float range,
                    const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
    {
        Light& light = m_Objects.Add<Light>("light", position);
        light.GetGameObject()->QueryTransform()->SetRotation(rotation);
        SetTestLight(light, type, color, range);
        return light;
    }
    // The directional light whose direction towards the light makes N·L 0.8 with the quad's normal:
    // forward (0.6, 0, 0.8), a turn about y.
    Light& AddSun(const ColorRGBAf& color)
    {
        const float half = 0.5f * std::atan2(0.6f, 0.8f);
        return AddLight(kLightDirectional, Vector3f(0, 0, 0), color, 10.0f, Quaternionf(0, std::sin(half), 0, std::cos(half)));
    }
    // The camera's cull with its lights, its render, and the centre pixel read back.
    std::vector<uint8_t> Centre()
    {
        CullResults results;
        m_Camera->Cull(results, 0);
        m_Camera->Render(results, m_Context, nullptr, kCameraRenderSetViewport, &Camera::DefaultPerformRenderFunction);
        std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
        return Pixel(image, kSize / 2, kSize / 2);
    }
    static void ExpectNear(const float expected[3], const std::vector<uint8_t>& pixel)
    {
        ASSERT_EQ(4u, pixel.size());
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected[c] * 255.0f, float(pixel[c]), 2.0f) << "channel " << c;
    }

    QualitySettings* m_Quality = nullptr;
    Object* m_PreviousQuality = nullptr;
    Shader* m_Lit = nullptr;
};
}

// The white quad at N·L 0.8 to a directional light of colour (0, 1, 1) reads 0.8 of it.
TEST_F(LitRenderGLESTest, ADirectionalMainLightLightsTheQuadByNDotL)
{
    AddSun(ColorRGBAf(0, 1, 1, 1));
    const float expected[3] = {0.0f, 0.8f, 0.8f};
    ExpectNear(expected, Centre());
}

// A red point light 5 away (N·L 0.8 towards it) adds red · 0.8 · ComputeLightFalloff(25 / r²) in
// its additive pass; outside its range (4.5) the base value stays. With a pixel light budget of 0
// the same light lights the quad as a vertex light of the base pass, by 1 / (1 + 25 d² / r²).
TEST_F(LitRenderGLESTest, APointLightAddsItsFalloffInAnAdditivePassOrAsAVertexLight)
{
    AddSun(ColorRGBAf(0, 1, 1, 1));
    struct Case
    {
        const char* what;
        float range;
        int32_t pixelLights;
        float red;
    };
    const Case cases[] = {
        {"additive pass, range 10", 10.0f, 4, 0.8f * ComputeLightFalloff(25.0f / 100.0f)},
        {"additive pass, range 7", 7.0f, 4, 0.8f * ComputeLightFalloff(25.0f / 49.0f)},
        {"out of range", 4.5f, 4, 0.0f},
        {"vertex light, range 10", 10.0f, 0, 0.8f / (1.0f + 25.0f * 25.0f / 100.0f)},
    };
    Light* point = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (point == nullptr)
            point = &AddLight(kLightPoint, Vector3f(0, 3, 0), ColorRGBAf(1, 0, 0, 1), c.range);
        point->SetRange(c.range);
        SetPixelLightCount(c.pixelLights);
        const float expected[3] = {c.red, 0.8f, 0.8f};
        ExpectNear(expected, Centre());
    }
}

// Two red point lights over the budget of one: the first draws in its additive pass, the second as
// a vertex light; both reach the pixel.
TEST_F(LitRenderGLESTest, LightsBeyondThePixelBudgetBecomeVertexLights)
{
    AddLight(kLightPoint, Vector3f(0, 3, 0), ColorRGBAf(1, 0, 0, 1), 10.0f);
    AddLight(kLightPoint, Vector3f(0, -3, 0), ColorRGBAf(0, 0, 1, 1), 9.0f);
    SetPixelLightCount(1);
    const float expected[3] = {0.8f * ComputeLightFalloff(0.25f), 0.0f, 0.8f / (1.0f + 25.0f * 25.0f / 81.0f)};
    ExpectNear(expected, Centre());
}

// Three point lights over a budget of two, each 5 from the pixel at N·L 0.8, in one colour
// channel each: green (range 9) and red (range 10) are per-pixel, blue (range 8) a vertex light.
// Red, the second per-pixel light, fades: its additive pass draws it at the fade f and the base
// pass's first vertex light at 1 - f, so every channel reads its whole light, 0.8 / (1 + 25 · 25
// / r²), whatever f is (one of the two parts alone, or both in full, would not).
TEST_F(LitRenderGLESTest, AFadingPixelLightIsSplitBetweenItsPassAndAVertexLight)
{
    AddLight(kLightPoint, Vector3f(0, 3, 0), ColorRGBAf(1, 0, 0, 1), 10.0f);
    AddLight(kLightPoint, Vector3f(0, -3, 0), ColorRGBAf(0, 1, 0, 1), 9.0f);
    AddLight(kLightPoint, Vector3f(3, 0, 0), ColorRGBAf(0, 0, 1, 1), 8.0f);
    SetPixelLightCount(2);
    const float expected[3] = {0.8f / (1.0f + 625.0f / 100.0f), 0.8f / (1.0f + 625.0f / 81.0f), 0.8f / (1.0f + 625.0f / 64.0f)};
    ExpectNear(expected, Centre());
}

// ------------------------------------------------------------------------------------------
// Light probes through the camera's cull and the lit forward blocks: the active lightmap settings'
// probes give a blending renderer the SH of its box centre, which the base pass binds. The test
// program shows band 0 of the three channels (the w of vuzad_SHAr, vuzad_SHAg and vuzad_SHAb).

namespace
{
// The vertex stage of the probe programs: positions only.
const char* const kPositionOnlyVertexProgram = R"(#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
}
#endif
)";
const std::string kLightProbeProgram = std::string(kPositionOnlyVertexProgram) + R"(#ifdef FRAGMENT
precision highp float;
uniform highp vec4 vuzad_SHAr;
uniform highp vec4 vuzad_SHAg;
uniform highp vec4 vuzad_SHAb;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(vuzad_SHAr.w, vuzad_SHAg.w, vuzad_SHAb.w, 1.0);
}
#endif
)";

class LightProbeGLESTest : public RenderLoopGLESTest
{
protected:
    void SetUp() override
    {
        RenderLoopGLESTest::SetUp();
        m_PreviousSettings = GetManagerPtrFromTable(kLightmapSettingsSlot);
        m_Settings = renderer_test::Produce<LightmapSettings>();
        m_Probes = renderer_test::Produce<LightProbes>();
        m_Settings->SetLightProbes(m_Probes);
        SetManagerPtrInTable(kLightmapSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        SetManagerPtrInTable(kLightmapSettingsSlot, m_PreviousSettings);
        DestroySingleObject(m_Settings);
        DestroySingleObject(m_Probes);
        RenderLoopGLESTest::TearDown();
    }
    // One tetrahedron with corner 3 at base and the others one unit along x, y and z (its
    // matrix the identity); corner i's band 0 is the colour.
    void SetProbes(const Vector3f& base, const ColorRGBAf colors[4])
    {
        const Vector3f offsets[4] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)};
        Tetrahedron cell;
        for (int i = 0; i < 4; ++i)
        {
            m_Probes->m_Data.m_Positions.push_back(base + offsets[i]);
            cell.indices[i] = i;
            SphericalHarmonicsL2 sh;
            sh.SetZero();
            sh.AddAmbient(colors[i]);
            m_Probes->m_BakedCoefficients.push_back(sh);
        }
        for (int i = 0; i < 3; ++i)
            cell.matrix.Get(i, i) = 1.0f;
        m_Probes->m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
        m_Probes->m_Data.m_Tetrahedralization.m_HullRays.resize_initialized(4, Vector3f(0, 0, -1));
        m_Probes->RebuildLookup();
    }
    std::vector<uint8_t> CullRenderCentre()
    {
        CullResults results;
        m_Camera->Cull(results, 0);
        m_Camera->Render(results, m_Context, nullptr, kCameraRenderSetViewport, &Camera::DefaultPerformRenderFunction);
        std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
        return Pixel(image, kSize / 2, kSize / 2);
    }

    // A game object at the quad's centre whose renderer draws nothing (no materials).
    GameObject& NewProxyVolumeHolder() { return *m_Objects.Add<MeshRenderer>("volume", Vector3f(0, 0, 4)).GetGameObject(); }

    Object* m_PreviousSettings = nullptr;
    LightmapSettings* m_Settings = nullptr;
    LightProbes* m_Probes = nullptr;
};
}

// The quad's box centre (0, 0, 4) is the midpoint of corners 0 (red) and 1 (blue): weights 0.5
// and 0.5, the mean (0.5, 0, 0.5).
TEST_F(LightProbeGLESTest, AQuadHalfwayBetweenARedProbeAndABlueOneReadsTheirMean)
{
    const ColorRGBAf colors[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 1, 0, 1)};
    SetProbes(Vector3f(-0.5f, -0.5f, 4.0f), colors);
    AddQuad(4.0f, ColorRGBAf(1, 1, 1, 1), 2000, NewForwardShader(kLightProbeProgram));
    m_Renderers.back()->GetRendererData().SetLightProbeUsage(1);
    const std::vector<uint8_t> pixel = CullRenderCentre();
    ASSERT_EQ(4u, pixel.size());
    const float expected[3] = {0.5f, 0.0f, 0.5f};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(expected[c] * 255.0f, float(pixel[c]), 2.0f) << "channel " << c;
}

TEST_F(LightProbeGLESTest, AQuadThatDoesNotBlendProbesTakesNoProbeLight)
{
    const ColorRGBAf colors[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 1, 0, 1)};
    SetProbes(Vector3f(-0.5f, -0.5f, 4.0f), colors);
    AddQuad(4.0f, ColorRGBAf(1, 1, 1, 1), 2000, NewForwardShader(kLightProbeProgram));
    m_Renderers.back()->GetRendererData().SetLightProbeUsage(0);
    const std::vector<uint8_t> pixel = CullRenderCentre();
    ASSERT_EQ(4u, pixel.size());
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(0.0f, float(pixel[c]), 2.0f) << "channel " << c;
}

namespace
{
// Samples the proxy volume's one cell: its red, green and blue texels at x 0, 1 and 2 of the
// 4-texel row (texel width 0.25), whose w is band 0 (c0 - c6).
const std::string kProxyVolumeProgram = std::string(kPositionOnlyVertexProgram) + R"(#ifdef FRAGMENT
precision highp float;
uniform highp sampler3D vuzad_ProbeVolumeSH;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp float texel = 0.25;
    highp float r = texture(vuzad_ProbeVolumeSH, vec3(0.5 * texel, 0.5, 0.5)).w;
    highp float g = texture(vuzad_ProbeVolumeSH, vec3(1.5 * texel, 0.5, 0.5)).w;
    highp float b = texture(vuzad_ProbeVolumeSH, vec3(2.5 * texel, 0.5, 0.5)).w;
    SV_Target0 = vec4(r, g, b, 1.0);
}
#endif
)";
}

// A one-cell volume over probes of constant band 0 (0.25, 0.5, 0.75), updated by the manager on
// the device (as a device that takes volume textures: float 3D textures and the tier's switch on)
// and bound through the per-object set-up: the quad sampling it reads that colour.
TEST_F(LightProbeGLESTest, AQuadSamplingAVolumeOfConstantBandZeroReadsThatColour)
{
    const ColorRGBAf color(0.25f, 0.5f, 0.75f, 1.0f);
    const ColorRGBAf colors[4] = {color, color, color, color};
    SetProbes(Vector3f(-0.5f, -0.5f, 4.0f), colors);
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    const GfxDeviceRenderer savedRenderer = m_Device->GetRenderer();
    Object* previousGraphics = GetManagerPtrFromTable(kGraphicsSettingsSlot);
    GraphicsSettings* graphics = renderer_test::Produce<GraphicsSettings>();
    for (TierGraphicsSettings& tier : graphics->m_TierSettings)
        tier.enableLPPV = true;
    SetManagerPtrInTable(kGraphicsSettingsSlot, graphics);
    GetGraphicsCaps().has3DFloatTexture = true;
    m_Device->SetRenderer(GfxDeviceRenderer(16));

    GameObject& holder = NewProxyVolumeHolder();
    {
        LightProbeProxyVolume volume(*holder.QueryTransform());
        volume.m_ResolutionMode = LightProbeProxyVolume::kResolutionCustom;
        volume.m_CustomResolution[0] = volume.m_CustomResolution[1] = volume.m_CustomResolution[2] = 1;
        LightProbeProxyVolumeManager manager;
        manager.Add(volume);
        manager.UpdateVolumes();
        m_Device->SetRenderer(savedRenderer);
        SetManagerPtrInTable(kGraphicsSettingsSlot, previousGraphics);
        GetGraphicsCaps() = savedCaps;
        ASSERT_TRUE(manager.AreVolumesSupported());
        ASSERT_EQ(1u, manager.GetRenderData().size());
        const ProxyVolumeRecord record = manager.GetRenderData()[0];
        ASSERT_TRUE(record.textures[0].IsValid());
        EXPECT_FLOAT_EQ(0.25f, record.texelSize);
        // The cell's texels: (c3, c1, c2, c0 - c6) per channel, then the occlusion (none: 1).
        const Texture3D* texture = volume.m_CombinedTextures[volume.m_CurrentBuffer];
        ASSERT_NE(nullptr, texture);
        const float* texels = reinterpret_cast<const float*>(texture->GetPixelData());
        ASSERT_NE(nullptr, texels);
        EXPECT_FLOAT_EQ(0.25f, texels[3]);
        EXPECT_FLOAT_EQ(0.5f, texels[7]);
        EXPECT_FLOAT_EQ(0.75f, texels[11]);
        EXPECT_EQ(1.0f, texels[12]);

        RenderNodeQueue queue(kMemRenderer);
        BatchRenderer batcher(nullptr, queue, true, false, 0);
        ProxyVolumeSetter setter(batcher, m_Context);
        setter.Init();
        setter.Set(record, 2, true);
        AddQuad(4.0f, ColorRGBAf(1, 1, 1, 1), 2000, NewForwardShader(kProxyVolumeProgram));
        const std::vector<uint8_t> pixel = CullRenderCentre();
        ASSERT_EQ(4u, pixel.size());
        const float expected[3] = {0.25f, 0.5f, 0.75f};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected[c] * 255.0f, float(pixel[c]), 2.0f) << "channel " << c;
    }
    DestroySingleObject(graphics);
}

// ------------------------------------------------------------------------------------------
// A sphere between two baked reflection probes, through the camera's cull (probe culling, the
// per-object probe lists and the blending) and the forward loop, which binds the two probes and
// their blend factor. The test program shows mix(second probe, first probe, blend).

namespace
{
const char* const kProbeProgram = R"(#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 vs_NORMAL;
void main()
{
    vs_NORMAL = mat3(vuzad_ObjectToWorld) * in_NORMAL0;
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp samplerCube vuzad_SpecCube0;
uniform lowp samplerCube vuzad_SpecCube1;
uniform highp vec4 vuzad_SpecCube0_BoxMin;
in highp vec3 vs_NORMAL;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec3 n = normalize(vs_NORMAL);
    SV_Target0 = vec4(mix(texture(vuzad_SpecCube1, n).rgb, texture(vuzad_SpecCube0, n).rgb, vuzad_SpecCube0_BoxMin.w), 1.0);
}
#endif
)";

class ReflectionProbeGLESTest : public RenderLoopGLESTest
{
protected:
    void TearDown() override
    {
        m_Objects.DestroyAll();
        for (Object* texture : m_Cubes)
            DestroySingleObject(texture);
        RenderLoopGLESTest::TearDown();
    }
    // A unit sphere of 16 stacks and 16 slices: its bounds are exactly the unit box.
    Mesh& NewSphere()
    {
        constexpr int32_t kStacks = 16, kSlices = 16;
        std::vector<Vector3f> positions;
        for (int32_t stack = 0; stack <= kStacks; ++stack)
            for (int32_t slice = 0; slice <= kSlices; ++slice)
            {
                const float theta = 3.14159265f * float(stack) / kStacks;
                const float turn = 6.2831853f * float(slice) / kSlices;
                positions.emplace_back(std::sin(theta) * std::cos(turn), std::cos(theta), std::sin(theta) * std::sin(turn));
            }
        std::vector<uint32_t> indices;
        for (int32_t stack = 0; stack < kStacks; ++stack)
            for (int32_t slice = 0; slice < kSlices; ++slice)
            {
                const uint32_t a = uint32_t(stack * (kSlices + 1) + slice), b = a + kSlices + 1;
                indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
            }
        Mesh* mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        m_Cubes.push_back(mesh);
        mesh->SetVertices(positions.data(), int32_t(positions.size()));
        mesh->SetNormals(positions.data(), int32_t(positions.size()));
        EXPECT_TRUE(mesh->SetIndices(indices.data(), int32_t(indices.size()), 0, kPrimitiveTopologyTriangles, true, 0));
        return *mesh;
    }
    Cubemap& NewSolidCube(const ColorRGBAf& color)
    {
        Cubemap& cube = *renderer_test::Produce<Cubemap>();
        m_Cubes.push_back(&cube);
        EXPECT_TRUE(cube.InitTexture(4, 4, kFormatRGBA8_UNorm, 0, 1));
        const std::vector<ColorRGBAf> texels(16, color);
        for (int32_t face = 0; face < Cubemap::kFaceCount; ++face)
            EXPECT_TRUE(cube.SetPixels(0, 0, 4, 4, texels.data(), 16, 0, face));
        cube.Apply(false, false);
        return cube;
    }
    // A baked cube probe whose box spans [min, max].
    ReflectionProbe& AddProbe(const char* name, const Vector3f& min, const Vector3f& max, Cubemap& cube)
    {
        ReflectionProbe& probe = m_Objects.Add<ReflectionProbe>(name, (min + max) * 0.5f);
        probe.m_BoxSize = max - min;
        probe.m_BakedTexture = PPtr<Texture>(&cube);
        return probe;
    }

    std::vector<Object*> m_Cubes;
};
}

// The sphere's box is [-1, 1]² × [4, 6] (volume 8). The red probe's box takes 6 units³ of it, the
// blue one's 2: equal importances, neither box inside the other, so red comes first with blend
// 6 / (6 + 2) = 0.75 and the pixel reads 0.75 red + 0.25 blue.
TEST_F(ReflectionProbeGLESTest, ASphereBetweenARedAndABlueProbeReadsTheirBlend)
{
    Shader* shader = NewForwardShader(kProbeProgram);
    Material* material = Material::CreateMaterial(shader, 0);
    m_Materials.push_back(material);
    MeshRenderer& sphere = m_Objects.Add<MeshRenderer>("sphere", Vector3f(0, 0, 5));
    sphere.SetMaterialCount(1);
    sphere.SetMaterial(material->GetInstanceID(), 0);
    sphere.SetSharedMesh(NewSphere().GetInstanceID());
    sphere.UpdateTransformInfo();
    AddProbe("red", Vector3f(-3, -2, 3), Vector3f(0.5f, 2, 7), NewSolidCube(ColorRGBAf(1, 0, 0, 1)));
    AddProbe("blue", Vector3f(0.5f, -2, 3), Vector3f(3, 2, 7), NewSolidCube(ColorRGBAf(0, 0, 1, 1)));
    GetReflectionProbes().UpdateCullingData();

    CullResults results;
    m_Camera->Cull(results, 0);
    m_Camera->Render(results, m_Context, nullptr, kCameraRenderSetViewport, &Camera::DefaultPerformRenderFunction);
    std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
    ASSERT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
    const std::vector<uint8_t> pixel = Pixel(image, kSize / 2, kSize / 2);
    const float expected[3] = {0.75f, 0.0f, 0.25f};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(expected[c] * 255.0f, float(pixel[c]), 2.0f) << "channel " << c;
    ASSERT_EQ(2u, results.m_VisibleProbes.size());
    EXPECT_TRUE(results.m_VisibleProbes[0].visible && results.m_VisibleProbes[1].visible);
}

// ------------------------------------------------------------------------------------------
// Sprite renderers drawn through their render nodes as a render loop does: the node's matrix on
// the device, the pass, then the node's draw callback. The projection shows 100 pixels per unit,
// so a sprite at 100 pixels per unit covers exactly its texels.

namespace
{
class SpriteDrawGLESTest : public LineDrawGLESTest
{
protected:
    void SetUp() override
    {
        LineDrawGLESTest::SetUp();
        // Lone sprites draw from the device's dynamic buffer, as the player sets it up.
        SetDynamicVBOFactory(&CreateTransientDynamicVBO);
        Matrix4x4f projection;
        const float half = float(kSize) / 200.0f;
        projection.SetOrtho(-half, half, -half, half, 0.3f, 1000.0f);
        m_Device->SetProjectionMatrix(projection);
        m_Device->SetViewMatrix(m_Camera.worldToCamera);
    }
    void TearDown() override
    {
        m_Objects.DestroyAll();
        for (Sprite* sprite : m_Sprites)
            DestroySingleObject(sprite);
        LineDrawGLESTest::TearDown();
        SetDynamicVBOFactory(nullptr);
    }
    // A sprite over the whole texture, pivot at its centre, 100 pixels per unit.
    Sprite& NewSprite(Texture2D* texture, int32_t size, const Vector4f& border = Vector4f(0, 0, 0, 0))
    {
        Sprite* sprite = Sprite::NewSprite(kAwakeFromLoadCreatedOrInstantiated);
        m_Sprites.push_back(sprite);
        sprite->m_Rect = Rectf(0, 0, float(size), float(size));
        sprite->m_Pivot = Vector2f(0.5f, 0.5f);
        sprite->m_Border = border;
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture = texture;
        rd.textureRect = sprite->m_Rect;
        rd.GenerateFullRectMesh(sprite->m_Rect, Vector2f(0, 0), 100.0f);
        return *sprite;
    }
    // Clears to black and draws the renderer's node with the pass; the pixels.
    std::vector<uint8_t> DrawSprite(SpriteRenderer& renderer)
    {
        renderer.UpdateTransformInfo();
        RenderNode node;
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        const RenderNodeAddArgs args = {0, 0, &m_Allocator, nullptr};
        EXPECT_TRUE(renderer.PrepareRenderData(false));
        EXPECT_EQ(0u, renderer.FillRenderNode(node, args, true));
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        m_Device->SetWorldMatrix(node.worldMatrix);
        m_Pass->ApplyPass(0, m_Material, m_Context, nullptr, nullptr, nullptr, nullptr);
        if (node.executeCallback != nullptr)
            node.executeCallback(&node, 0, 0x19, 0);
        node.cleanupCallback(&node, 0);
        ReleaseRenderNodeReferences(node);
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, pixels.data(), kFormatRGBA8_UNorm));
        return pixels;
    }

    std::vector<Sprite*> m_Sprites;
};

const std::vector<uint8_t> kWhite = {255, 255, 255, 255};
}

// A 4 x 4 checker of red and white texels covers the 4 x 4 pixels around the centre, texel for
// texel; the colour tints every vertex; a flip in x mirrors the checker.
TEST_F(SpriteDrawGLESTest, ACheckerSpriteDrawsItsTexelsTintedAndFlipped)
{
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            texels.insert(texels.end(), ((x + y) % 2) == 0 ? kRed.begin() : kWhite.begin(), ((x + y) % 2) == 0 ? kRed.end() : kWhite.end());
    Sprite& sprite = NewSprite(MakeTexture(4, texels), 4);
    SpriteRenderer& renderer = m_Objects.Add<SpriteRenderer>("checker");
    renderer.SetSprite(sprite.GetInstanceID());
    const std::vector<uint8_t> image = DrawSprite(renderer);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const bool inside = x >= 6 && x < 10 && y >= 6 && y < 10;
            const std::vector<uint8_t>& expected = !inside ? kBlack : ((x - 6 + y - 6) % 2 == 0 ? kRed : kWhite);
            ASSERT_EQ(expected, Pixel(image, x, y)) << x << "," << y;
        }

    renderer.SetColor(ColorRGBAf{1.0f, 0.6f, 1.0f, 1.0f});
    renderer.SetFlipX(true);
    const std::vector<uint8_t> flipped = DrawSprite(renderer);
    EXPECT_EQ((std::vector<uint8_t>{255, 153, 255, 255}), Pixel(flipped, 6, 6));
    EXPECT_EQ(kRed, Pixel(flipped, 7, 6));
    EXPECT_EQ(kRed, Pixel(flipped, 6, 7));
    EXPECT_EQ(kBlack, Pixel(flipped, 5, 6));
}

// A red-bordered 4 x 4 sprite (one-texel border, white and green centre columns) sliced over
// 8 x 8 pixels keeps its one-pixel border and stretches its centre; tiled over 12 x 4 pixels its
// centre columns repeat between the border columns.
TEST_F(SpriteDrawGLESTest, SlicedAndTiledSpritesShowTheirBorderAndTiles)
{
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            const std::vector<uint8_t>& texel = (x == 0 || x == 3 || y == 0 || y == 3) ? kRed : (x == 1 ? kWhite : kGreen);
            texels.insert(texels.end(), texel.begin(), texel.end());
        }
    Sprite& sprite = NewSprite(MakeTexture(4, texels), 4, Vector4f(1, 1, 1, 1));
    SpriteRenderer& renderer = m_Objects.Add<SpriteRenderer>("frame");
    renderer.SetSprite(sprite.GetInstanceID());
    renderer.SetDrawMode(kSpriteDrawModeSliced);
    renderer.SetSize(Vector2f(0.08f, 0.08f));
    renderer.RegenerateTiledMesh();
    const std::vector<uint8_t> sliced = DrawSprite(renderer);
    for (int32_t i = 4; i < 12; ++i)
    {
        EXPECT_EQ(kRed, Pixel(sliced, i, 4)) << i;
        EXPECT_EQ(kRed, Pixel(sliced, 4, i)) << i;
        EXPECT_EQ(kRed, Pixel(sliced, 11, i)) << i;
    }
    EXPECT_EQ(kWhite, Pixel(sliced, 5, 8));
    EXPECT_EQ(kGreen, Pixel(sliced, 10, 8));
    EXPECT_EQ(kBlack, Pixel(sliced, 3, 8));
    EXPECT_EQ(kBlack, Pixel(sliced, 12, 8));

    renderer.SetDrawMode(kSpriteDrawModeTiled);
    renderer.SetSize(Vector2f(0.12f, 0.04f));
    renderer.RegenerateTiledMesh();
    const std::vector<uint8_t> tiled = DrawSprite(renderer);
    // Columns 2 .. 13, rows 6 .. 9: red, then white and green five times, then red.
    EXPECT_EQ(kRed, Pixel(tiled, 2, 7));
    for (int32_t x = 3; x < 13; ++x)
        EXPECT_EQ((x - 3) % 2 == 0 ? kWhite : kGreen, Pixel(tiled, x, 7)) << x;
    EXPECT_EQ(kRed, Pixel(tiled, 13, 7));
    EXPECT_EQ(kRed, Pixel(tiled, 8, 6));
    EXPECT_EQ(kBlack, Pixel(tiled, 8, 10));
}

// ------------------------------------------------------------------------------------------
// The camera's depth and depth-normals textures and the replacement passes, read back: a quad
// (or none) in front of the camera, the camera asking for its textures, and the texture the pass
// context names afterwards drawn through the content's blit program into the back buffer. The
// camera sits at the origin looking down +z with near 1 and far 10; the depth texture clears to
// 1, so a quad at z 2 shows as a red channel well below 255 and an absent one as 255.

namespace
{
// Draws the texture "_ReadTexture" over the quad's texture coordinates.
const char* const kReadProgram = R"(#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _ReadTexture;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    SV_Target0 = texture(_ReadTexture, vs_TEXCOORD0);
}
#endif
)";

struct TestPass
{
    // The GLSL text after the version line; when empty the skybox test's program of one colour.
    std::string program;
    const char* lightMode = "";
    int32_t zTest = 4;
    int32_t zWrite = 1;
    // Added to the target (else written over it).
    bool additive = false;
    const char* colour = "vec4(1.0, 1.0, 1.0, 1.0)";
    // Vertex channels the program reads.
    uint32_t channels = 0x1;
};
struct TestSubShader
{
    const char* renderType;
    std::vector<TestPass> passes;
};

bool FullViewCamera(CurrentCameraState& state)
{
    state.pixelRect = Rectf(0.0f, 0.0f, float(kSize), float(kSize));
    return true;
}

class DepthTextureGLESTest : public RenderLoopGLESTest
{
protected:
    void SetUp() override
    {
        RenderLoopGLESTest::SetUp();
        m_OwnBuffers = GetRenderBufferManagerPtr() == nullptr;
        if (m_OwnBuffers)
            RenderBufferManager::Create();
        m_CameraQuery = CurrentCameraQuerySlot();
        SetCurrentCameraQuery(&FullViewCamera);
        m_SavedSettings = GetManagerPtrFromTable(kGraphicsSettingsSlot);
        m_Settings = renderer_test::Produce<GraphicsSettings>();
        SetManagerPtrInTable(kGraphicsSettingsSlot, m_Settings);
        m_Camera->SetNear(1.0f);
        m_Camera->SetFar(10.0f);
    }
    void TearDown() override
    {
        m_Camera->GetRenderingEvents().ReleaseAll();
        SetManagerPtrInTable(kGraphicsSettingsSlot, m_SavedSettings);
        DestroySingleObject(m_Settings);
        SetCurrentCameraQuery(m_CameraQuery);
        if (m_OwnBuffers)
            RenderBufferManager::Destroy();
        RenderLoopGLESTest::TearDown();
    }
    Shader* NewShader(const std::vector<TestSubShader>& subShaders, int32_t queue = 2000)
    {
        Shader* shader = renderer_test::Produce<Shader>();
        ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
        for (const TestSubShader& spec : subShaders)
        {
            SubShader* subShader = new SubShader();
            if (spec.renderType != nullptr)
                subShader->m_Tags.push_back({GetShaderTagIDs().renderType, GetShaderTagID(spec.renderType)});
            for (const TestPass& passSpec : spec.passes)
            {
                const std::string text =
                    ReadContentShader("Version.glsl") +
                    (passSpec.program.empty() ? std::string("#define FACE_COLOUR ") + passSpec.colour + "\n" + kSkyboxProgram : passSpec.program);
                ShaderProgram* program = new ShaderProgram(1, kShaderStageVertex, 0);
                ShaderSubProgram* variant = new ShaderSubProgram(
                    "Test/Depth", kShaderGpuProgramGLES3, std::vector<uint8_t>(text.begin(), text.end()), ShaderKeywordSet(), {});
                variant->m_UsedVertexChannels = passSpec.channels;
                program->AddVariant(variant);
                ShaderPass* pass = new ShaderPass(kShaderPassNormal);
                ShaderPassState::Blend& blend = pass->m_State.rtBlend[0];
                blend.srcBlend.value = blend.srcBlendAlpha.value = 1;
                blend.destBlend.value = blend.destBlendAlpha.value = passSpec.additive ? 1.0f : 0.0f;
                blend.colMask.value = 15;
                pass->m_State.zTest.value = float(passSpec.zTest);
                pass->m_State.zWrite.value = float(passSpec.zWrite);
                pass->m_State.culling.value = 0;
                pass->m_State.stencilOp.comp.value = 8;
                pass->SetProgram(kShaderStageVertex, program);
                program->Release();
                if (*passSpec.lightMode != '\0')
                    pass->SetTag(GetShaderTagIDs().lightMode, GetShaderTagID(passSpec.lightMode));
                pass->AddCachedStates(*m_Device, 0, impl->defaultProperties, m_Context.properties);
                subShader->AddPass(pass);
            }
            impl->subShaders.push_back(subShader);
            impl->subShaderPassCounts.push_back(subShader->GetPassCount());
        }
        shader->SetShaderImpl(impl);
        shader->PostLoad();
        impl->renderQueue = queue;
        m_Shaders.push_back(shader);
        return shader;
    }
    // A shader drawing white, with a shadow caster unless asked not to, of the render type.
    Shader* NewOpaqueShader(bool shadowCaster, const char* renderType = "Opaque")
    {
        TestSubShader spec{renderType, {TestPass{}}};
        if (shadowCaster)
        {
            TestPass caster;
            caster.lightMode = "SHADOWCASTER";
            spec.passes.push_back(caster);
        }
        return NewShader({spec});
    }
    // The content's depth-normals shader: an "Opaque" subshader of the content's program.
    Shader* NewDepthNormalsShader()
    {
        TestPass pass;
        pass.program = ReadContentShader("DepthNormals.glsl");
        return NewShader({{"Opaque", {pass}}});
    }
    // The quad's renderer (added last).
    MeshRenderer& LastRenderer() { return *m_Renderers.back(); }
    // The pass context's texture of the name, drawn over the back buffer: its pixels.
    std::vector<uint8_t> ReadGlobalTexture(const char* name)
    {
        const int32_t index = m_Context.properties.FindPropertyIndex(FastPropertyName(name).index, kShaderPropertyTexture);
        EXPECT_GE(index, 0) << name;
        if (index < 0)
            return {};
        const ShaderTextureProperty texture = m_Context.properties.GetTextureByIndex(index);
        m_Context.properties.SetTextureByID(FastPropertyName("_ReadTexture").index, TextureID(uint32_t(texture.textureID)), 2, 0);
        RenderTexture::SetActive(nullptr);
        m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
        // The view-projection follows the view: the projection goes first.
        m_Device->SetProjectionMatrix(kMatrix4x4Identity);
        m_Device->SetViewMatrix(kMatrix4x4Identity);
        m_Device->SetWorldMatrix(kMatrix4x4Identity);
        if (m_ReadPass == nullptr)
        {
            TestPass read;
            read.program = kReadProgram;
            read.zTest = 8;
            read.zWrite = 0;
            read.channels = 0x11;
            m_ReadPass = NewShader({{nullptr, {read}}});
        }
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
        ShaderPropertySheet none;
        m_ReadPass->GetShaderImpl()->subShaders[0]->GetPass(0).ApplyPass(0, none, m_Context, nullptr, nullptr, nullptr, nullptr);
        const uint32_t stride = sizeof(Vertex);
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 6;
        m_Device->DrawBuffersStereoAware(nullptr, 0, &m_Quad, &stride, 1, &range, 1, m_Declaration);
        std::vector<uint8_t> image(size_t(kSize) * kSize * 4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(0, 0, kSize, kSize, image.data(), kFormatRGBA8_UNorm));
        return image;
    }
    // The camera's render with the texture of the name read while it renders (the camera's
    // textures go back to the pool, their contents discarded, when its render ends): the render
    // loop is replaced by the read-back.
    std::vector<uint8_t> RenderAndRead(const char* name)
    {
        s_Reader = this;
        s_ReadName = name;
        s_Read.clear();
        const CameraPerformRenderFunction previous = GetCameraRenderLoop();
        SetCameraRenderLoop(&ReadWhileRendering);
        RenderImage();
        SetCameraRenderLoop(previous);
        s_Reader = nullptr;
        return s_Read;
    }
    int32_t CentreDepth() { return int32_t(Pixel(RenderAndRead("_CameraDepthTexture"), kSize / 2, kSize / 2)[0]); }
    static void ReadWhileRendering(Camera&, CullResults&, SharedRenderData&, ShaderPassContext&, uint32_t)
    {
        s_Read = s_Reader->ReadGlobalTexture(s_ReadName);
    }

    static inline DepthTextureGLESTest* s_Reader = nullptr;
    static inline const char* s_ReadName = nullptr;
    static inline std::vector<uint8_t> s_Read;

    Shader* m_ReadPass = nullptr;
    GraphicsSettings* m_Settings = nullptr;
    Object* m_SavedSettings = nullptr;
    CurrentCameraQuery m_CameraQuery = nullptr;
    bool m_OwnBuffers = false;
};

constexpr uint32_t kShadowsOnly = 3u << 6;
}

// What reaches the depth texture: opaque queues up to 2500 with a shadow caster of their own or
// of a later subshader (the shader's fallback), and no renderer that only casts shadows.
TEST_F(DepthTextureGLESTest, TheDepthTextureHoldsOpaqueShadowCastersOnly)
{
    ASSERT_TRUE(GetGraphicsCaps().hasNativeDepthTexture);
    m_Camera->SetDepthTextureMode(1);
    Shader* caster = NewOpaqueShader(true);
    Shader* none = NewOpaqueShader(false);
    TestPass casterPass;
    casterPass.lightMode = "SHADOWCASTER";
    Shader* fallback = NewShader({{"Opaque", {TestPass{}}}, {"Opaque", {TestPass{}, casterPass}}});
    struct Case
    {
        const char* name;
        Shader* shader;
        int32_t queue;
        uint32_t rendererFlags;
        bool present;
    };
    const Case cases[] = {
        {"queue 2500", caster, 2500, 0, true},
        {"queue 2501", caster, 2501, 0, false},
        {"no shadow caster anywhere", none, 2000, 0, false},
        {"the shadow caster of another subshader", fallback, 2000, 0, true},
        {"shadows only", caster, 2000, kShadowsOnly, false},
    };
    for (const Case& c : cases)
    {
        m_Objects.DestroyAll();
        m_Camera = &m_Objects.Add<Camera>("camera");
        m_Camera->SetClearFlags(2);
        m_Camera->SetNear(1.0f);
        m_Camera->SetFar(10.0f);
        m_Camera->SetDepthTextureMode(1);
        m_Renderers.clear();
        AddQuad(2.0f, ColorRGBAf(1, 1, 1, 1), c.queue, c.shader);
        LastRenderer().GetRendererData().flags |= c.rendererFlags;
        const int32_t depth = CentreDepth();
        if (c.present)
            EXPECT_LT(depth, 200) << c.name;
        else
            EXPECT_EQ(255, depth) << c.name;
    }
}

// Mode 1 makes one temporary "Camera DepthTexture", bound as "_CameraDepthTexture" and
// "_LastCameraDepthTexture", drawn between events 0 and 1: a buffer on event 0 clears the
// texture's depth to 0 before the pass draws (so nothing passes the depth test); one on event 1
// clears the left half to 0.25 after it (the right half keeps the quad). The texture goes back to
// the pool at the end of the render: the next frame takes the same one.
TEST_F(DepthTextureGLESTest, ModeOneMakesOneNamedTemporaryDrawnBetweenEventsZeroAndOne)
{
    m_Camera->SetDepthTextureMode(1);
    AddQuad(2.0f, ColorRGBAf(1, 1, 1, 1), 2000, NewOpaqueShader(true));
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    const int32_t createdBefore = pool.GetCreatedCount();
    const int32_t quadDepth = CentreDepth();
    EXPECT_LT(quadDepth, 200);
    EXPECT_EQ(createdBefore + 1, pool.GetCreatedCount());
    const int32_t depth = FastPropertyName("_CameraDepthTexture").index, last = FastPropertyName("_LastCameraDepthTexture").index;
    const ShaderPropertySheet& globals = m_Context.properties;
    const int32_t bound = globals.GetTextureByIndex(globals.FindPropertyIndex(depth, kShaderPropertyTexture)).textureID;
    EXPECT_EQ(bound, globals.GetTextureByIndex(globals.FindPropertyIndex(last, kShaderPropertyTexture)).textureID);
    EXPECT_EQ(nullptr, m_Camera->GetDepthTexture()) << "back to the pool after the render";
    RenderTexture* texture = nullptr;
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfType<RenderTexture>(textures);
    for (Object* candidate : textures)
        if (static_cast<RenderTexture*>(candidate)->GetTextureID().m_ID == uint32_t(bound))
            texture = static_cast<RenderTexture*>(candidate);
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("Camera DepthTexture", texture->GetName());
    EXPECT_EQ(1, pool.CountFree(texture->GetRenderTextureDesc()));
    // The next frame takes the pooled texture instead of creating another.
    RenderImage();
    EXPECT_EQ(createdBefore + 1, pool.GetCreatedCount());

    RenderingCommandBuffer* before = RenderingCommandBuffer::Create(kMemRenderer);
    CommandStreamWriter(*before).Write(kRenderCommandClearRenderTarget, rendercommand::ClearRenderTarget{{0, 0, 0, 0}, 0.0f, kGfxClearDepth, 0});
    m_Camera->GetRenderingEvents().AddBuffer(kCameraEventBeforeDepthTexture, *before);
    before->Release();
    EXPECT_EQ(0, CentreDepth()) << "cleared to 0 at event 0, before the pass";
    m_Camera->GetRenderingEvents().ReleaseAll();

    RenderingCommandBuffer* after = RenderingCommandBuffer::Create(kMemRenderer);
    CommandStreamWriter writer(*after);
    writer.Write(kRenderCommandSetViewport, rendercommand::Rect{0, 0, kSize / 2, kSize});
    writer.Write(kRenderCommandClearRenderTarget, rendercommand::ClearRenderTarget{{0, 0, 0, 0}, 0.25f, kGfxClearDepth, 0});
    m_Camera->GetRenderingEvents().AddBuffer(kCameraEventAfterDepthTexture, *after);
    after->Release();
    const std::vector<uint8_t> halves = RenderAndRead("_CameraDepthTexture");
    EXPECT_NEAR(64, int(Pixel(halves, kSize / 4, kSize / 2)[0]), 1) << "cleared at event 1, after the pass";
    EXPECT_EQ(quadDepth, int(Pixel(halves, 3 * kSize / 4, kSize / 2)[0]));
}

// The depth-normals texture: the built-in depth-normals shader's subshader whose "RenderType"
// matches the object's (the material's override first) draws it; where nothing is drawn the
// clear (0.5, 0.5, 1, 1) stays. A renderer that only casts shadows is drawn here too.
TEST_F(DepthTextureGLESTest, TheDepthNormalsTextureMatchesRenderTypesAndKeepsItsClearElsewhere)
{
    m_Settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader = NewDepthNormalsShader();
    const std::vector<uint8_t> kClear = {128, 128, 255, 255};
    m_Camera->SetDepthTextureMode(2);
    const std::vector<uint8_t> empty = RenderAndRead("_CameraDepthNormalsTexture");
    ASSERT_EQ(size_t(kSize) * kSize * 4, empty.size());
    for (int32_t y = 0; y < kSize; y += 5)
        for (int32_t x = 0; x < kSize; x += 5)
            EXPECT_EQ(kClear, Pixel(empty, x, y)) << x << "," << y;

    Shader* opaque = NewOpaqueShader(false, "Opaque");
    Shader* transparent = NewOpaqueShader(false, "Transparent");
    struct Case
    {
        const char* name;
        Shader* shader;
        const char* overrideType;
        uint32_t rendererFlags;
        bool present;
    };
    const Case cases[] = {
        {"an opaque shader", opaque, nullptr, 0, true},
        {"no subshader of its render type", transparent, nullptr, 0, false},
        {"a material overriding its shader's type with one that matches", transparent, "Opaque", 0, true},
        {"a material overriding a matching type with one that does not", opaque, "Transparent", 0, false},
        {"a renderer that only casts shadows", opaque, nullptr, kShadowsOnly, true},
    };
    for (const Case& c : cases)
    {
        m_Renderers.clear();
        m_Objects.DestroyAll();
        m_Camera = &m_Objects.Add<Camera>("camera");
        m_Camera->SetClearFlags(2);
        m_Camera->SetNear(1.0f);
        m_Camera->SetFar(10.0f);
        m_Camera->SetDepthTextureMode(2);
        Material& material = AddQuad(2.0f, ColorRGBAf(1, 1, 1, 1), 2000, c.shader);
        if (c.overrideType != nullptr)
            material.SetOverrideTag("RenderType", c.overrideType);
        LastRenderer().GetRendererData().flags |= c.rendererFlags;
        const std::vector<uint8_t> centre = Pixel(RenderAndRead("_CameraDepthNormalsTexture"), kSize / 2, kSize / 2);
        if (c.present)
        {
            // Facing the camera: the normal encodes as (0.5, 0.5); depth 2 of far 10 is 0.2.
            EXPECT_NEAR(128, int(centre[0]), 2) << c.name;
            EXPECT_NEAR(128, int(centre[1]), 2) << c.name;
            EXPECT_NEAR(51, int(centre[2]), 2) << c.name;
        }
        else
            EXPECT_EQ(kClear, centre) << c.name;
    }
}

// A replacement shader without a tag draws every object with its first subshader, every pass of
// it: two quads, each under the two additive passes of a quarter red and a quarter green, add up
// to half red and half green; the second subshader (blue) and the objects' own white are unused.
TEST_F(DepthTextureGLESTest, AReplacementWithoutATagDrawsEveryObjectWithAllPassesOfItsFirstSubshader)
{
    TestPass red, green, blue;
    red.additive = green.additive = blue.additive = true;
    red.zTest = green.zTest = blue.zTest = 8;
    red.zWrite = green.zWrite = blue.zWrite = 0;
    red.colour = "vec4(0.25, 0.0, 0.0, 0.0)";
    green.colour = "vec4(0.0, 0.25, 0.0, 0.0)";
    blue.colour = "vec4(0.0, 0.0, 1.0, 0.0)";
    static Shader* s_Replacement = nullptr;
    s_Replacement = NewShader({{"Opaque", {red, green}}, {"Transparent", {blue}}});
    AddQuad(2.0f, ColorRGBAf(1, 1, 1, 1), 2000, NewOpaqueShader(false, "Opaque"));
    AddQuad(4.0f, ColorRGBAf(1, 1, 1, 1), 3000, NewOpaqueShader(false, "Transparent"));
    const CameraPerformRenderFunction previous = GetCameraRenderLoop();
    SetCameraRenderLoop([](Camera& camera, CullResults&, SharedRenderData& data, ShaderPassContext& context, uint32_t) {
        camera.Clear(false);
        RenderReplacementPass(camera, data, s_Replacement, "", context);
    });
    const std::vector<uint8_t> pixel = RenderCamera();
    SetCameraRenderLoop(previous);
    ASSERT_EQ(4u, pixel.size());
    EXPECT_NEAR(128, int(pixel[0]), 2);
    EXPECT_NEAR(128, int(pixel[1]), 2);
    EXPECT_EQ(0, int(pixel[2]));
}
// The camera's built-in vectors reach its passes: "_ProjectionParams" (flip, near 1, far 10,
// 1 / far) read by a fragment program as (1 / far x 2.5, near x 0.5) shows a quarter red and half
// green.
TEST_F(DepthTextureGLESTest, TheCamerasBuiltInVectorsReachItsPasses)
{
    TestPass pass;
    pass.program = R"(#ifdef VERTEX
uniform highp mat4 vuzad_ObjectToWorld;
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = vuzad_MatrixVP * (vuzad_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _ProjectionParams;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(_ProjectionParams.w * 2.5, _ProjectionParams.y * 0.5, 0.0, 1.0);
}
#endif
)";
    pass.zTest = 8;
    AddQuad(2.0f, ColorRGBAf(1, 1, 1, 1), 2000, NewShader({{"Opaque", {pass}}}));
    const std::vector<uint8_t> pixel = RenderCamera();
    ASSERT_EQ(4u, pixel.size());
    EXPECT_NEAR(64, int(pixel[0]), 1);
    EXPECT_NEAR(128, int(pixel[1]), 1);
}

// "SOFTPARTICLES_ON" follows the depth texture: set for a perspective camera with the quality
// level's soft particles while its depth texture is made, cleared otherwise.
TEST_F(DepthTextureGLESTest, SoftParticlesAreOnOnlyWhileAPerspectiveCameraMakesItsDepthTexture)
{
    constexpr int32_t kSoftParticlesKeyword = 22;
    Object* savedQuality = GetManagerPtrFromTable(kQualitySettingsSlot);
    QualitySettings* quality = renderer_test::Produce<QualitySettings>();
    quality->m_QualitySettings.clear();
    quality->m_QualitySettings.push_back(GetDefaultQualityLevel(0));
    quality->m_CurrentQuality = 0;
    SetManagerPtrInTable(kQualitySettingsSlot, quality);
    AddQuad(2.0f, ColorRGBAf(1, 1, 1, 1), 2000, NewOpaqueShader(true));
    struct Case
    {
        bool softParticles;
        bool orthographic;
        uint32_t mode;
        bool on;
    };
    for (const Case& c : {Case{true, false, 1, true}, Case{true, false, 0, false}, Case{true, true, 1, false}, Case{false, false, 1, false}})
    {
        quality->m_QualitySettings[0].softParticles = c.softParticles;
        m_Camera->SetOrthographic(c.orthographic);
        m_Camera->SetDepthTextureMode(c.mode);
        m_Context.keywords.Enable(kSoftParticlesKeyword);
        RenderImage();
        EXPECT_EQ(c.on, m_Context.keywords.IsEnabled(kSoftParticlesKeyword))
            << "soft particles " << c.softParticles << ", orthographic " << c.orthographic << ", mode " << c.mode;
    }
    m_Context.keywords.Disable(kSoftParticlesKeyword);
    SetManagerPtrInTable(kQualitySettingsSlot, savedQuality);
    DestroySingleObject(quality);
}

// ------------------------------------------------------------------------------------------
// The motion-vector pass on the content's motion-vector shader: the camera asks for depth and
// motion vectors inside a camera stack of its own, and the motion texture the stack holds is read
// back as floats before the stack lets it go.

class CameraTestAccess
{
public:
    static void SetDepthTextureModeField(Camera& camera, uint32_t mode) { camera.m_DepthTextureMode = mode; }
};

namespace
{
class MotionVectorGLESTest : public DepthTextureGLESTest
{
protected:
    void SetUp() override
    {
        DepthTextureGLESTest::SetUp();
        // The camera's motion is a quad of the device's immediate drawing, from its dynamic buffer.
        SetDynamicVBOFactory(&CreateTransientDynamicVBO);
        m_Settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader = NewMotionShader(3);
        m_Camera->SetDepthTextureMode(5);
    }
    void TearDown() override
    {
        DepthTextureGLESTest::TearDown();
        SetDynamicVBOFactory(nullptr);
    }
    // The content's motion-vector passes: the object pass, then the camera's over shared and over
    // its own depth (the first count of them).
    Shader* NewMotionShader(int32_t passCount)
    {
        const std::string text = ReadContentShader("MotionVectors.glsl");
        TestPass object, shared, own;
        object.program = "#define MOTION_OBJECT\n" + text;
        object.lightMode = "MotionVectors";
        object.zWrite = 0;
        shared.program = text;
        shared.zTest = 8;
        shared.zWrite = 0;
        shared.channels = 0x11;
        own = shared;
        own.program = "#define OWN_DEPTH\n" + text;
        own.zWrite = 1;
        std::vector<TestPass> passes = {object, shared, own};
        passes.resize(size_t(passCount));
        return NewShader({{"Opaque", passes}});
    }
    // The quad at z 2, moved from x = from to x = to since the previous frame (at the frame stamp
    // given), with the renderer's motion-vector mode.
    void AddMovedQuad(float from, float to, uint32_t mode, int32_t stampAge = 0)
    {
        AddQuad(2.0f, ColorRGBAf(1, 1, 1, 1), 2000, NewOpaqueShader(true));
        MeshRenderer& renderer = LastRenderer();
        renderer.GetGameObject()->QueryTransform()->SetPosition(Vector3f(to, 0.0f, 2.0f));
        renderer.UpdateTransformInfo();
        RendererData& data = renderer.GetRendererData();
        data.prevWorldMatrix.SetTranslate(Vector3f(from, 0.0f, 2.0f));
        data.lastMovedFrame = uint32_t(GetRendererUpdateManager().GetFrame() - stampAge);
        data.flags = (data.flags & ~kRendererMotionVectorsMask) | (mode << kRendererMotionVectorsShift);
    }
    // The camera's render in a stack of its own; the centre texel of its motion texture (red and
    // green), NaN when it has none.
    Vector2f RenderMotion()
    {
        ScopedCameraStack stack(*m_Camera);
        RenderImage();
        RenderTexture* motion = stack.GetState().GetBuiltinTexture(15);
        if (motion == nullptr)
            return Vector2f(NAN, NAN);
        RenderTexture::SetActive(motion);
        float texel[4] = {};
        EXPECT_TRUE(m_Device->ReadPixels(kSize / 2, kSize / 2, 1, 1, reinterpret_cast<uint8_t*>(texel), 52));
        RenderTexture::SetActive(nullptr);
        return Vector2f(texel[0], texel[1]);
    }
    // The screen-space motion (in texture units) of the point under the view's centre on the quad
    // at z 2, moved from x = from to x = to.
    Vector2f ExpectedMotion(float from, float to) const
    {
        const Matrix4x4f viewProjection = GetNonJitteredViewProjection(*m_Camera, kCameraEyeMono);
        const auto project = [&viewProjection](const Vector3f& p) {
            float clip[4];
            for (int32_t row = 0; row < 4; ++row)
                clip[row] = viewProjection.Get(row, 0) * p.x + viewProjection.Get(row, 1) * p.y + viewProjection.Get(row, 2) * p.z +
                            viewProjection.Get(row, 3);
            return Vector2f(clip[0] / clip[3], clip[1] / clip[3]);
        };
        const Vector2f now = project(Vector3f(0.0f, 0.0f, 2.0f)), before = project(Vector3f(from - to, 0.0f, 2.0f));
        return Vector2f((now.x - before.x) * 0.5f, (now.y - before.y) * 0.5f);
    }
};
}

// An object moved between frames reads its screen-space motion in the texture, within half-float
// precision; a still camera adds none of its own.
TEST_F(MotionVectorGLESTest, AMovedObjectReadsItsScreenSpaceMotion)
{
    ASSERT_TRUE(AreMotionVectorsSupported());
    AddMovedQuad(0.0f, 0.25f, 1);
    const Vector2f motion = RenderMotion();
    const Vector2f expected = ExpectedMotion(0.0f, 0.25f);
    EXPECT_GT(expected.x, 0.05f);
    EXPECT_NEAR(expected.x, motion.x, 1e-3f);
    EXPECT_NEAR(0.0f, motion.y, 1e-3f);
}

// Which objects draw over the camera's own motion (the camera moved: its previous
// view-projection is another): a still object in mode 1 does not (the camera's motion shows), in
// mode 2 it does with no motion; a move recorded in an older frame counts as none; mode 0 never
// draws.
TEST_F(MotionVectorGLESTest, StillObjectsKeepTheCamerasMotionUnlessTheyForceNone)
{
    struct Case
    {
        const char* name;
        float from;
        uint32_t mode;
        int32_t stampAge;
        bool drawsNoMotion;
    };
    const Case cases[] = {
        {"still, mode 1", 0.0f, 1, 0, false},
        {"still, mode 2", 0.0f, 2, 0, true},
        {"moved in an older frame", -0.25f, 1, 1, false},
        {"moved, mode 0", -0.25f, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        m_Renderers.clear();
        m_Objects.DestroyAll();
        m_Camera = &m_Objects.Add<Camera>("camera");
        m_Camera->SetClearFlags(2);
        m_Camera->SetNear(1.0f);
        m_Camera->SetFar(10.0f);
        m_Camera->SetDepthTextureMode(5);
        Matrix4x4f moved;
        moved.SetTranslate(Vector3f(-0.5f, 0.0f, 0.0f));
        Matrix4x4f previous = GetNonJitteredViewProjection(*m_Camera, kCameraEyeMono);
        previous.MultiplyInPlace(moved);
        m_Camera->SetCurrentViewProjection(previous);
        m_Camera->UpdatePreviousViewProjection();
        AddMovedQuad(c.from, 0.0f, c.mode, c.stampAge);
        const Vector2f motion = RenderMotion();
        if (c.drawsNoMotion)
            EXPECT_EQ(0.0f, motion.x) << c.name;
        else
            EXPECT_GT(std::fabs(motion.x), 0.05f) << c.name << ": the camera's motion";
    }
}

// Nothing is drawn into a motion texture when the depth-texture mode has only the motion-vector
// bit, or when the motion shader's active subshader has fewer than three passes.
TEST_F(MotionVectorGLESTest, OnlyTheMotionBitOrATwoPassShaderMakesNoMotionTexture)
{
    AddMovedQuad(0.0f, 0.25f, 1);
    CameraTestAccess::SetDepthTextureModeField(*m_Camera, 4);
    EXPECT_TRUE(std::isnan(RenderMotion().x));
    m_Camera->SetDepthTextureMode(5);
    EXPECT_FALSE(std::isnan(RenderMotion().x));
    m_Settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader = NewMotionShader(2);
    EXPECT_TRUE(std::isnan(RenderMotion().x));
}
