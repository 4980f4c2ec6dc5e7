#pragma once
// Depth read-back for the OpenGL ES tests: OpenGL ES reads no depth through glReadPixels, so a
// depth texture's texels are drawn as colour (red = depth, 8 bits) by a program of its own into a
// colour framebuffer of its own and read back. The texture's comparison mode is off meanwhile and
// put back after; the draw runs as a native plug-in's does, so the device issues every state again
// afterwards.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/RenderTexture.h"

inline constexpr char kDepthToColourVertexGLES[] = R"(#version 300 es
void main()
{
    // One triangle over the whole target.
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr char kDepthToColourFragmentGLES[] = R"(#version 300 es
precision highp float;
uniform highp sampler2D depthTexture;
layout(location = 0) out highp vec4 colour;
void main()
{
    colour = vec4(texelFetch(depthTexture, ivec2(gl_FragCoord.xy), 0).r, 0.0, 0.0, 1.0);
}
)";

// The depth of each texel of the 2D depth texture, 0 to 255, rows bottom first; empty (with a
// test failure) when the texture has no GL record or the draw fails.
inline std::vector<uint8_t> ReadDepthTextureGLES(GfxDeviceGLES& device, TextureID texture, int32_t width, int32_t height)
{
    const GLESTexture* record = TextureIdMapGLES::Get(texture.m_ID);
    EXPECT_NE(nullptr, record) << "the depth texture has no GL texture";
    if (record == nullptr)
        return {};
    ApiGLES& api = device.GetApi();
    device.BeginPluginRendering();
    const auto compile = [&api](GLenum stage, const char* text) {
        const GLuint shader = api.glCreateShader(stage);
        api.glShaderSource(shader, 1, &text, nullptr);
        api.glCompileShader(shader);
        return shader;
    };
    const GLuint vertex = compile(GL_VERTEX_SHADER, kDepthToColourVertexGLES);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kDepthToColourFragmentGLES);
    const GLuint program = api.glCreateProgram();
    api.glAttachShader(program, vertex);
    api.glAttachShader(program, fragment);
    api.glLinkProgram(program);
    GLint linked = 0;
    api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(GL_TRUE, linked) << "the depth read-back program does not link";

    GLuint colour = 0, framebuffer = 0, vertexArray = 0;
    api.glGenTextures(1, &colour);
    api.glActiveTexture(GL_TEXTURE0);
    api.glBindTexture(GL_TEXTURE_2D, colour);
    api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    api.glGenFramebuffers(1, &framebuffer);
    api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    const GLenum drawn = GL_COLOR_ATTACHMENT0;
    api.glDrawBuffers(1, &drawn);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), api.glCheckFramebufferStatus(GL_FRAMEBUFFER));

    api.glBindTexture(GL_TEXTURE_2D, record->name);
    api.glBindSampler(0, 0);
    GLint compareMode = GL_NONE;
    api.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compareMode);
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    api.glUseProgram(program);
    api.glUniform1i(api.glGetUniformLocation(program, "depthTexture"), 0);
    api.glGenVertexArrays(1, &vertexArray);
    api.glBindVertexArray(vertexArray);
    api.glViewport(0, 0, width, height);
    api.glDisable(GL_SCISSOR_TEST);
    api.glDisable(GL_DEPTH_TEST);
    api.glDisable(GL_BLEND);
    api.glDisable(GL_CULL_FACE);
    api.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    api.glDrawArrays(GL_TRIANGLES, 0, 3);

    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0xCD);
    api.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    api.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint8_t> depths(size_t(width) * size_t(height));
    for (size_t i = 0; i < depths.size(); ++i)
        depths[i] = pixels[i * 4];

    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, compareMode);
    api.glBindVertexArray(0);
    api.glDeleteVertexArrays(1, &vertexArray);
    api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    api.glDeleteFramebuffers(1, &framebuffer);
    api.glDeleteTextures(1, &colour);
    api.glUseProgram(0);
    api.glDeleteProgram(program);
    api.glDeleteShader(vertex);
    api.glDeleteShader(fragment);
    EXPECT_EQ(GLenum(GL_NO_ERROR), api.glGetError()) << "the depth read-back";
    device.EndPluginRendering();
    return linked == GL_TRUE ? depths : std::vector<uint8_t>();
}

// A depth render texture as a test finds it: its size and the depth of each texel (empty until
// read).
struct DepthTextureRead
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> depths;

    void Read(GfxDeviceGLES& device, const RenderTexture& texture)
    {
        width = texture.GetGLWidth();
        height = texture.GetGLHeight();
        depths = ReadDepthTextureGLES(device, texture.GetTextureID(), width, height);
    }
};
