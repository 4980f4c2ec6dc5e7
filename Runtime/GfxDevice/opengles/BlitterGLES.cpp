/*
 * Builds a GLSL program for the dialect the context speaks and draws one textured triangle with
 * it. Create has to succeed before anything shows: it fills in the program, buffers and device
 * states that Draw sets, and Draw returns without drawing while the program is 0. DrawRect turns a
 * pixel rectangle into the offset and scale Draw takes and swaps the viewport around the call.
 * Release deletes the GL objects and resets the members, after which Create builds afresh.
 */
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"
#include <cstdio>
#include <string>
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
const char kDefinesES2[] =
    "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n#define FRAG_COLOR gl_FragColor\n"
    "#define SAMPLE_TEXTURE_2D texture2D\n";
// This set defines DECLARE_FRAG_COLOR and the ES 2 set does not, so the fragment shader's #ifdef
// declares an output here and leaves ES 2 with gl_FragColor.
const char kDefines[] = "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define DECLARE_FRAG_COLOR out vec4 fragColor\n"
                        "#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n";
// The version comes first because GLSL accepts #version only ahead of other code. Each vertex
// packs the clip position in xy and the texture coordinate in zw.
const char kVertexFormat[] = "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 texCoord;\n"
                             "void main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                             "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
const char kFragmentFormat[] =
    "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    DECLARE_FRAG_COLOR;\n#endif\n"
    "uniform sampler2D tex;\n%svoid main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n";
// step picks the branch per channel: 0.002 lies under the threshold and gives 0.002 * 12.92 =
// 0.026, while 0.5 takes the power curve and gives about 0.735.
const char kLinearToSRGB[] =
    "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n";

std::string Format(const char* format, const char* a, const char* b, const char* c = "", const char* d = "")
{
    // The first call only measures; the extra byte takes the terminator, which the resize drops
    // again. The vertex format uses two of the four strings, and printf ignores surplus arguments.
    const int length = std::snprintf(nullptr, 0, format, a, b, c, d);
    std::string text(size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, a, b, c, d);
    text.resize(size_t(length));
    return text;
}
}

bool BlitterGLES::Create(GfxDeviceGLES& device, int32_t expression, bool srgb)
{
    if (m_Program != 0)
        return true;
    ApiGLES& api = device.GetApi();
    const GraphicsCaps::GLES& gles = api.GetCaps().gles;
    const char* version = gles.isDesktop ? "#version 150" : gles.isES2 ? "" : "#version 300 es";
    const char* defines = gles.isES2 ? kDefinesES2 : kDefines;
    const bool convert = srgb && !gles.hasSRGBDecode;
    // An expression other than 0 keeps the texture's alpha, not just 1.
    const char* color = convert ? (expression == 0 ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)")
                                : (expression == 0 ? "vec4(c.rgb, 1.0)" : "c");
    if (srgb && !convert)
        m_Sampler = api.CreateSampler(GL_TEXTURE_2D, 1, 1, 1, 1, 0, false);

    GLuint shaders[5] = {};
    shaders[0] = api.CreateShader(kGLShaderStageVertex, Format(kVertexFormat, version, defines).c_str());
    shaders[4] = api.CreateShader(kGLShaderStageFragment, Format(kFragmentFormat, version, defines, convert ? kLinearToSRGB : "", color).c_str());
    const bool compiled = api.CheckShader(shaders[0]) && api.CheckShader(shaders[4]);
    if (compiled)
    {
        m_Program = api.CreateProgram(shaders);
        // An attribute location takes effect at the next link, so it is bound before LinkProgram;
        // Draw feeds attribute 0.
        api.glBindAttribLocation(m_Program, 0, "vertex");
        api.LinkProgram(m_Program);
        api.CheckProgram(m_Program);
    }
    api.DeleteShader(shaders[0]);
    api.DeleteShader(shaders[4]);
    if (m_Program == 0)
        return false;
    m_TextureLocation = api.glGetUniformLocation(m_Program, "tex");
    m_OffsetAndScaleLocation = api.glGetUniformLocation(m_Program, "uvOffsetAndScale");

    // x, y, u, v per corner. The triangle reaches past the target: its edge from (-1, 3) to (3,
    // -1) passes through (1, 1), where the coordinates interpolate to (1, 1), so the visible part
    // spans 0 to 1.
    static const float kVertices[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
    static const uint16_t kIndices[3] = {0, 1, 2};
    m_VertexBuffer = api.CreateBuffer(kGLBufferTargetArray, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
    m_IndexBuffer = api.CreateBuffer(kGLBufferTargetElementArray, sizeof(kIndices), kIndices, GL_STATIC_DRAW);

    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    m_DepthState = device.CreateDepthState(depth);
    StencilStateDesc stencil;
    stencil.enabled = 0;
    m_StencilState = device.CreateStencilState(stencil);
    m_BlendState = device.CreateBlendState(BlendStateDesc());
    RasterStateDesc raster;
    raster.cullMode = 0;
    m_RasterState = device.CreateRasterState(raster);
    return true;
}

void BlitterGLES::Draw(GfxDeviceGLES& device, uint32_t textureID, const Vector4f& offsetAndScale)
{
    // The map logs an ID out of range and answers null: the draw is skipped, never fatal.
    const GLESTexture* texture = TextureIdMapGLES::Get(textureID);
    if (texture == nullptr || m_Program == 0)
        return;
    ApiGLES& api = device.GetApi();
    device.SetDepthState(m_DepthState);
    device.SetStencilState(m_StencilState, 0);
    device.SetRasterState(m_RasterState);
    device.SetBlendState(m_BlendState);
    // The draw preparation binds the device's current program: the blitter's own comes after it.
    device.BeforeDrawCall();
    api.UseProgram(m_Program);
    // Four floats per vertex, 16 bytes apart, as kVertices lays them out.
    api.SetVertexAttrib(0, m_VertexBuffer, 0, 4, 16, 0);
    api.BindElementArrayBuffer(m_IndexBuffer);
    api.BindTexture(0, texture->name, texture->target);
    if (m_Sampler != 0)
        api.BindSampler(0, m_Sampler);
    api.glUniform1i(m_TextureLocation, 0);
    const float values[4] = {offsetAndScale.x, offsetAndScale.y, offsetAndScale.z, offsetAndScale.w};
    api.glUniform4fv(m_OffsetAndScaleLocation, 1, values);
    api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1, 2);
    api.BindElementArrayBuffer(0);
    // A sampler object overrides the parameters of whatever texture is bound to its unit, so
    // leaving it on unit 0 would alter later draws.
    if (m_Sampler != 0)
        api.BindSampler(0, 0);
}

void BlitterGLES::DrawRect(GfxDeviceGLES& device, int32_t sourceWidth, int32_t sourceHeight, uint32_t textureID, const RectInt& source,
                           const RectInt& destination)
{
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const float width = float(sourceWidth), height = float(sourceHeight);
    // With a texture 128 wide, x 32 and width 64 give offset 0.25 and scale 0.5, so u runs from
    // 0.25 to 0.75.
    const Vector4f offsetAndScale(float(source.x) / width, float(source.y) / height, float(source.width) / width, float(source.height) / height);
    const RectInt viewport = device.GetViewport();
    const RectInt scissor = device.GetScissorRect();
    const bool scissorEnabled = device.IsScissorEnabled();
    device.SetViewport(destination);
    Draw(device, textureID, offsetAndScale);
    device.SetViewport(viewport);
    if (scissorEnabled)
        device.SetScissorRect(scissor);
}

void BlitterGLES::Release(ApiGLES& api)
{
    if (m_Program == 0 && m_VertexBuffer == 0 && m_IndexBuffer == 0 && m_Sampler == 0)
        return;
    api.DeleteProgram(m_Program);
    api.DeleteBuffer(m_VertexBuffer);
    api.DeleteBuffer(m_IndexBuffer);
    api.DeleteSampler(m_Sampler);
    *this = BlitterGLES();
}
