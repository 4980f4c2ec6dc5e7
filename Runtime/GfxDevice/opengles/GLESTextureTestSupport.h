/*
 * Gives texture tests a live device and a way to compare pixels. SetUp builds the device, the
 * program and a vertex buffer with a full-screen quad; a test then gets a texture from Upload,
 * passes it to Draw and compares the returned bytes with those of Pattern or Solid. Texture IDs
 * made through NewTexture are remembered in the fixture, and TearDown deletes them before the
 * device goes. Upload and Draw also accept another device, which then takes the calls in place of
 * the fixture's own.
 */
#pragma once
// A device at a chosen level with a textured-quad program: textures are uploaded, drawn with
// point filtering (and a mip bias) onto the 4 x 4 lower-left corner of the back buffer and read
// back, so that a read-back equals the texels drawn.
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/GfxDevice/GfxTextureParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// One source holds both stages, told apart by the VERTEX and FRAGMENT defines. The version line
// follows the opening delimiter directly, because GLSL accepts only white space and comments
// before it. The third argument of texture is added to the computed mip level: a 4 x 4 texture
// drawn on 4 x 4 pixels is at level 0, so a bias of 1 shows level 1.
inline constexpr char kTestTexturedProgram[] = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump float _Bias;
uniform mediump sampler2D _MainTex;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0, _Bias);
}
#endif
)";

class GLESTextureDrawTest : public GfxDeviceGLESFactoryTest
{
public:
    static constexpr int32_t kSide = 4;
    using Pixels = std::vector<uint8_t>;

protected:
    // Test API value 0 asks for the highest level (OpenGL ES 3.2), 3 for OpenGL ES 3.0.
    virtual int32_t TestAPI() const { return 3; }

    void SetUp() override
    {
        GfxDeviceGLESFactoryTest::SetUp();
        // Has to precede Create, because the level is chosen while the device is made.
        TestContextHooks::s_API = TestAPI();
        m_Device = Create(kGfxRendererOpenGLES3x);
        ASSERT_NE(nullptr, m_Device);
        TestConsoleCapture console;
        m_Program = std::make_unique<GlslGpuProgramGLES>(*m_Device, kTestTexturedProgram, std::strlen(kTestTexturedProgram), m_Output);
        ASSERT_TRUE(m_Program->HasVariants()) << console.GetText();
        // Draw takes the sampler's index from entry 0 of this list, so exactly one texture
        // parameter must have been found.
        ASSERT_EQ(1u, m_Output.GetParameters()->GetTextureParams().size());
        // Two triangles of three vertices, each vertex five floats: position x, y, z, then u, v.
        // That makes the stride 20 bytes and puts the texture coordinate at offset 12.
        const float quad[] = {-1, -1, 0, 0, 0, -1, 1, 0, 0, 1, 1, -1, 0, 1, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
        GfxBufferDesc desc;
        desc.size = sizeof(quad);
        desc.stride = 20;
        desc.usage = kGfxBufferTargetVertex;
        m_Quad = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(m_Quad, quad, 0);
        VertexChannelsInfo layout;
        layout.channels[0] = {0, 0, 0, 3};
        layout.channels[4] = {0, 12, 0, 2};
        m_Declaration = m_Device->GetVertexDeclaration(layout);
        PrepareStates(*m_Device);
    }
    void TearDown() override
    {
        // A failed assertion ends SetUp early, so the device may be null here.
        if (m_Device != nullptr)
        {
            for (TextureID texture : m_Textures)
            {
                m_Device->DeleteTexture(texture);
                m_Device->FreeTextureID(texture);
            }
            m_Device->DeleteBuffer(m_Quad);
            // The program was built on this device and is released while the device still exists;
            // the error check follows so that it also covers these deletions.
            m_Program.reset();
            EXPECT_TRUE(CheckGLError(m_Device->GetApi(), "tear-down", __FILE__, __LINE__));
            m_Device->Destroy();
        }
        GfxDeviceGLESFactoryTest::TearDown();
    }

    static void PrepareStates(GfxDevice& device) { SetTestDrawStatesGLES(device, RectInt{0, 0, kSide, kSide}); }

    TextureID NewTexture()
    {
        m_Textures.push_back(m_Device->CreateTextureID());
        return m_Textures.back();
    }
    // Point filtering, clamped; trilinear-free mips when the texture has them.
    static void SetPointSampling(GfxDevice& device, TextureID texture, bool mips)
    {
        GfxTextureParams params;
        params.filter = 0;
        params.wrapU = params.wrapV = params.wrapW = 1;
        params.hasMipmaps = mips;
        device.SetTextureParams(texture, params);
    }
    // The texels hold the whole mip chain, largest level first: side 4 with 2 mips takes 64 + 16 =
    // 80 bytes. The ID comes from the fixture's own device even when another device uploads.
    TextureID Upload(const Pixels& texels, int32_t side = kSide, int32_t mips = 1, GfxDevice* device = nullptr)
    {
        GfxDevice& target = device != nullptr ? *device : *m_Device;
        const TextureID texture = NewTexture();
        target.UploadTexture2D(texture, 2, texels.data(), texels.size(), side, side, kFormatRGBA8_UNorm, mips, 0);
        SetPointSampling(target, texture, mips > 1);
        return texture;
    }
    // Draws the texture over the 4 x 4 corner with the mip bias and reads the corner back.
    Pixels Draw(TextureID texture, float bias = 0.0f, GfxDevice* device = nullptr)
    {
        GfxDevice& target = device != nullptr ? *device : *m_Device;
        ShaderPropertySheet sheet;
        sheet.SetFloat(FastPropertyName("_Bias").index, 0, bias);
        GpuProgram* programs[6] = {nullptr, m_Program.get(), nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* parameters[6] = {nullptr, m_Output.GetParameters(), nullptr, nullptr, nullptr, nullptr};
        // Another device gets the property sheet itself; the fixture's own device gets values
        // already packed with the program's parameters. Slot 1 carries the program in both cases.
        if (device != nullptr)
        {
            target.SetShaderPropertiesCopied(sheet);
            target.SetShadersMainThread(programs, parameters);
        }
        else
        {
            dynamic_array<uint8_t> packed;
            m_Output.GetParameters()->PrepareValues(sheet, packed);
            const uint8_t* buffers[6] = {nullptr, packed.data(), nullptr, nullptr, nullptr, nullptr};
            m_Device->SetShadersThreadable(programs, parameters, buffers);
        }
        const GfxTextureBinding binding{m_Output.GetParameters()->GetTextureParams()[0].m_Index, -1, 0, texture};
        target.SetTextures(1, 1, &binding);
        const uint32_t stride = 20;
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 6;
        target.DrawBuffersStereoAware(nullptr, 0, &m_Quad, &stride, 1, &range, 1, m_Declaration);
        // The filler differs from a cleared buffer, so pixels that were not written stand out in a
        // comparison.
        Pixels pixels(size_t(kSide) * kSide * 4, 0xCD);
        EXPECT_TRUE(target.ReadPixels(0, 0, kSide, kSide, pixels.data(), kFormatRGBA8_UNorm));
        return pixels;
    }
    // Distinct opaque texels: (16 x, 16 y, 200 - 40 level, 255).
    static Pixels Pattern(int32_t side, int32_t level = 0)
    {
        // Half a step is added to each coordinate: texel (3, 1) of level 1 is (56, 24, 160, 255).
        // Sides up to 16 keep the texels distinct, since x = 16 would give 264, which wraps to 8.
        Pixels texels;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                texels.insert(texels.end(), {uint8_t(16 * x + 8), uint8_t(16 * y + 8), uint8_t(200 - 40 * level), 255});
        return texels;
    }
    static Pixels Solid(int32_t side, uint8_t r, uint8_t g, uint8_t b)
    {
        Pixels texels;
        for (int32_t i = 0; i < side * side; ++i)
            texels.insert(texels.end(), {r, g, b, 255});
        return texels;
    }

    GfxDeviceGLES* m_Device = nullptr;
    GpuProgramCreateOutput m_Output;
    std::unique_ptr<GlslGpuProgramGLES> m_Program;
    GfxBuffer* m_Quad = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    std::vector<TextureID> m_Textures;
};
