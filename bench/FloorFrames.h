#pragma once
// The bare floors' drawing on a current OpenGL ES 3 context: a back buffer of the screen's size
// (colour and depth-stencil renderbuffers), one program drawing textured, tinted quads given in
// clip space, and textures of given pixels, with no engine code between the program and the driver.
#include <GLES3/gl3.h>
#include <cstdint>
#include <vector>

struct FloorQuads
{
    GLuint framebuffer = 0, program = 0, array = 0, buffer = 0;
    GLint colour = -1;
};

inline GLuint CompileFloorProgram(const char* vertexSource, const char* fragmentSource)
{
    const auto compile = [](GLenum kind, const char* source) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertexSource));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragmentSource));
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

// The back buffer bound and the quads' program current, blending on; false when either failed.
// quads holds the quads as triangle strips of four vertices (x, y, u, v each).
inline bool MakeFloorQuads(FloorQuads& made, int width, int height, const std::vector<float>& quads)
{
    GLuint buffers[2] = {};
    glGenFramebuffers(1, &made.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, made.framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    made.program =
        CompileFloorProgram("#version 300 es\nlayout(location = 0) in vec2 position;\nlayout(location = 1) in vec2 uvIn;\nout vec2 uv;\n"
                            "void main() { gl_Position = vec4(position, 0.0, 1.0); uv = uvIn; }\n",
                            "#version 300 es\nprecision mediump float;\nuniform sampler2D tex;\nuniform vec4 colour;\nin vec2 uv;\nout vec4 target;\n"
                            "void main() { target = texture(tex, uv) * colour; }\n");
    if (made.program == 0)
        return false;
    glUseProgram(made.program);
    glUniform1i(glGetUniformLocation(made.program, "tex"), 0);
    made.colour = glGetUniformLocation(made.program, "colour");
    glGenVertexArrays(1, &made.array);
    glBindVertexArray(made.array);
    glGenBuffers(1, &made.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, made.buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(float)), quads.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

// A linear-filtered RGBA8 texture of the given pixels (width * height * 4 bytes).
inline GLuint MakeFloorTexture(int width, int height, const uint8_t* pixels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

// Draws quad number index with the texture and tint.
inline void DrawFloorQuad(const FloorQuads& quads, int index, GLuint texture, float r, float g, float b, float a)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform4f(quads.colour, r, g, b, a);
    glDrawArrays(GL_TRIANGLE_STRIP, index * 4, 4);
}

// Reads the bound back buffer's pixels, as a frame read back after it is drawn.
inline std::vector<uint8_t> ReadFloorFrame(int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
