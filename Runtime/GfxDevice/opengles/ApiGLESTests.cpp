/*
 * Runs the GLES call layer on a test context and checks both which GL calls it makes and what
 * state GL holds afterwards. Since the layer calls GL through function pointers in m_Api, a test
 * can swap one for a counter or a fake and then examine the count, the arguments or the order. A
 * call that the layer's cache suppresses shows up as a missing record. The recorders write to
 * variables shared by the whole file, so tests clear or refill these before relying on them.
 */
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include <gtest/gtest.h>
#include <deque>
#include <string>
#include "Runtime/GfxDevice/opengles/ExtensionsGLES.h"
#include "Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// The order in which wrapped entry points were called, by name.
std::vector<std::string> s_CallOrder;

// A GL function pointer cannot carry captured state, so the record goes to a variable at namespace
// scope. The program number is kept because zero means unbinding. GL itself is not called.
void GL_APIENTRY RecordUseProgram(GLuint program)
{
    s_CallOrder.push_back("glUseProgram(" + std::to_string(program) + ")");
}

// Records the name alone, as the test is about order. The program is not deleted in GL, which
// leaves it to the test to do so.
void GL_APIENTRY RecordDeleteProgram(GLuint program)
{
    s_CallOrder.push_back("glDeleteProgram");
}

// A queue of pending GL errors for the error check.
std::deque<GLenum> s_PendingErrors;

// Behaves like glGetError: each call hands out the oldest error and removes it. GL_NO_ERROR on an
// empty queue is what ends the loop in CheckGLError.
GLenum GL_APIENTRY PopPendingError()
{
    if (s_PendingErrors.empty())
        return GL_NO_ERROR;
    const GLenum error = s_PendingErrors.front();
    s_PendingErrors.pop_front();
    return error;
}

// The smallest pair that compiles and links. The #version directive has to come first in the
// source, so nothing may be put before it.
const char* const kVertexShader = "#version 300 es\nin vec4 p;\nvoid main() { gl_Position = p; }\n";
const char* const kFragmentShader = "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
}

// Checks the lookup in the process namespace alone. The suffixed names among the missing ones show
// why LoadSuffixed needs the EGL loader as a second source.
TEST(LoadGLEntryPoint, FindsCoreNamesAndGivesNullForMissingOnes)
{
    ASSERT_NE(nullptr, GetTestGLContext());
    EXPECT_NE(nullptr, LoadGLEntryPoint("glBindTexture"));
    EXPECT_NE(nullptr, LoadGLEntryPoint("glDrawElementsBaseVertex"));
    for (const char* missing :
         {"glDrawBuffer", "glPolygonMode", "glRenderbufferStorageMultisampleEXT", "glDebugMessageControlKHR", "glNoSuchFunctionXYZ"})
        EXPECT_EQ(nullptr, LoadGLEntryPoint(missing)) << missing;
}

TEST_F(GLESTest, InitLoadsTheTableAndUsesTheEGLLoaderOnlyForParsedExtensions)
{
    EXPECT_EQ(gActiveApiGLES, &m_Api);
    EXPECT_NE(kGLESNoContext, m_Api.GetCurrentContext());
    EXPECT_NE(nullptr, m_Api.glBindTexture);
    EXPECT_EQ(nullptr, m_Api.glDrawBuffer);
    EXPECT_EQ(nullptr, m_Api.glPolygonMode);
    // Level 2: the unsuffixed blend barrier is left out (the KHR one fills it when reported); the
    // KHR debug names come from the EGL loader exactly when the context reported the extension.
    EXPECT_EQ(HasGLExtension(kGLExt_KHR_blend_equation_advanced) || HasGLExtension(kGLExt_NV_blend_equation_advanced),
              m_Api.glBlendBarrier != nullptr);
    // Comparing the two booleans checks both directions: the pointer is filled when the extension
    // is reported and null when it is not.
    EXPECT_EQ(HasGLExtension(kGLExt_KHR_debug), m_Api.glDebugMessageControl != nullptr);

    // A second object started with extensions turned off. Its level is below ES 3.2, so the debug
    // functions could come only from KHR names, which the process does not export and the EGL
    // loader is not asked for.
    ApiGLES bare;
    int32_t level = kGfxLevelES3;
    ASSERT_TRUE(InitWithOption(bare, "-no-extensions", level));
    EXPECT_EQ(nullptr, bare.glDebugMessageControl);
    // HasGLExtension takes no object, so its answer now reflects the start-up of the second one
    // and not that of m_Api.
    EXPECT_FALSE(HasGLExtension(kGLExt_KHR_debug));
}

// Feeds the error check from the fake queue, so the number and kind of errors are fixed and no
// faulty GL call is needed.
TEST_F(GLESTest, CheckGLErrorLogsElevenErrorsThenStops)
{
    ScopedLogCapture capture;
    m_Api.glGetError = PopPendingError;
    // One more than the check reads before it gives up: of the 12 errors, 11 are taken and logged,
    // and one is left in the queue.
    s_PendingErrors.assign(12, GL_INVALID_ENUM);
    EXPECT_FALSE(CheckGLError(m_Api, "Draw", "Runtime/GfxDevice/opengles/Probe", 7));
    ASSERT_EQ(11u, capture.GetEntries().size());
    EXPECT_EQ("Draw: GL_INVALID_ENUM: enum argument out of range", capture.GetEntries()[0].message);
    EXPECT_EQ(kModeAssert, capture.GetEntries()[0].mode);
    EXPECT_EQ("Runtime/GfxDevice/opengles/Probe", capture.GetEntries()[0].file);
    EXPECT_EQ(7, capture.GetEntries()[0].line);
    // The notice about stopping goes to the console and not to the log entries, which is why the
    // entry count above is 11 and not 12.
    EXPECT_NE(std::string::npos, capture.GetConsoleText().find("GLES: error count exceeds 10, stop reporting errors\n"));
    EXPECT_EQ(1u, s_PendingErrors.size());

    // One error without a message: its text alone; none pending: true.
    s_PendingErrors.assign({0x1234});
    // The queue was replaced, so the error left over from before is gone. One unknown code is
    // logged, the next read gives GL_NO_ERROR, and the result is false because something was
    // logged.
    EXPECT_FALSE(CheckGLError(m_Api, nullptr, "f", 1));
    EXPECT_EQ("Unknown error", capture.GetEntries().back().message);
    EXPECT_TRUE(CheckGLError(m_Api, nullptr, "f", 1));
    // Without glGetError there is nothing to ask, and the check reports success.
    m_Api.glGetError = nullptr;
    EXPECT_TRUE(CheckGLError(m_Api, nullptr, "f", 1));
}

// Covers the texture cache for each unit: a repeated bind is suppressed, and ResetState must make
// the layer forget what it believes is bound.
TEST_F(GLESTest, BindingATextureTwiceOnAUnitMakesOneCallUntilReset)
{
    const GLuint texture = m_Api.GenTexture();
    auto& binds = CountGLCalls<struct BindTextureTag>(m_Api.glBindTexture);
    m_Api.BindTexture(1, texture, GL_TEXTURE_2D);
    m_Api.BindTexture(1, texture, GL_TEXTURE_2D);
    EXPECT_EQ(1u, binds.Count());
    m_Api.ResetState(DefaultFramebuffer(), GLObjectPair{0, m_Api.GetCurrentContext()});
    // Drops the calls recorded so far, including any that ResetState made itself, so the count
    // below belongs to the next bind alone.
    binds.s_Calls.clear();
    m_Api.BindTexture(1, texture, GL_TEXTURE_2D);
    EXPECT_EQ(1u, binds.Count());
    // DeleteTexture overwrites its argument with the invalid name, so it needs a variable that is
    // not const.
    GLuint handle = texture;
    m_Api.DeleteTexture(handle);
    EXPECT_EQ(kGLESInvalidName, handle);
}

TEST_F(GLESTest, DeletingATextureUnbindsItFromEveryUnitAndKeepsTheActiveUnit)
{
    GLuint texture = m_Api.GenTexture();
    m_Api.BindTexture(0, texture, GL_TEXTURE_2D);
    m_Api.BindTexture(3, texture, GL_TEXTURE_2D);
    // Unit 5 is neither of the units holding the texture. If the deletion switched units to unbind
    // and did not switch back, the checks below would show it.
    m_Api.ActiveTexture(5);
    auto& binds = CountGLCalls<struct UnbindTextureTag>(m_Api.glBindTexture);
    m_Api.DeleteTexture(texture);
    // One bind for each of units 0 and 3. Element 1 of a recorded call is the texture argument of
    // glBindTexture, and zero there means unbind.
    ASSERT_EQ(2u, binds.Count());
    EXPECT_EQ(0u, std::get<1>(binds.s_Calls[0]));
    EXPECT_EQ(0u, std::get<1>(binds.s_Calls[1]));
    EXPECT_EQ(5, m_Api.GetActiveTextureUnit());
    // The cached unit and GL's own value are checked separately, because a cache that disagrees
    // with GL would suppress calls that are needed.
    EXPECT_EQ(GL_TEXTURE0 + 5, m_Api.GetInteger(GL_ACTIVE_TEXTURE));
    EXPECT_EQ(0u, m_Api.GetBoundTexture(0));
    EXPECT_EQ(0u, m_Api.GetBoundTexture(3));
}

// Checks that a program in use is unbound before it is deleted, and that the cache forgets its
// number. Otherwise a new program given the same number would be taken as already bound.
TEST_F(GLESTest, DeletingTheCurrentProgramUnbindsItFirst)
{
    GLuint vertex = m_Api.CreateShader(kGLShaderStageVertex, kVertexShader);
    GLuint fragment = m_Api.CreateShader(kGLShaderStageFragment, kFragmentShader);
    ASSERT_TRUE(m_Api.CheckShader(vertex));
    ASSERT_TRUE(m_Api.CheckShader(fragment));
    // Zero marks a slot without a shader; only the first and the last of the five are used here.
    const GLuint shaders[5] = {vertex, 0, 0, 0, fragment};
    GLuint program = m_Api.CreateProgram(shaders);
    m_Api.LinkProgram(program);
    ASSERT_TRUE(m_Api.CheckProgram(program));
    m_Api.UseProgram(program);
    // Keeps the number, because DeleteProgram sets the variable passed to it to the invalid name.
    const GLuint number = program;

    // Wrapped here mainly to keep the real function in s_Real. The pointer itself is replaced by
    // the recorder just below.
    auto& uses = CountGLCalls<struct UseProgramTag>(m_Api.glUseProgram);
    const auto realDelete = m_Api.glDeleteProgram;
    s_CallOrder.clear();
    m_Api.glUseProgram = RecordUseProgram;
    m_Api.glDeleteProgram = RecordDeleteProgram;
    m_Api.DeleteProgram(program);
    EXPECT_EQ((std::vector<std::string>{"glUseProgram(0)", "glDeleteProgram"}), s_CallOrder);
    EXPECT_EQ(kGLESInvalidName, program);
    EXPECT_EQ(0u, m_Api.GetCurrentProgram());

    // The same number used again (GL reuses names) reaches GL.
    s_CallOrder.clear();
    // The recorder must see this call. Had the cache still held the old number, UseProgram would
    // have returned without reaching GL.
    m_Api.UseProgram(number);
    EXPECT_EQ((std::vector<std::string>{"glUseProgram(" + std::to_string(number) + ")"}), s_CallOrder);
    // The recorders never reached GL, so there the program still exists and is still current. It
    // is unbound through the real function first, since GL puts off deleting a program that is in
    // use.
    m_Api.glUseProgram = uses.s_Real;
    m_Api.glUseProgram(0);
    realDelete(number);
    m_Api.DeleteShader(vertex);
    m_Api.DeleteShader(fragment);
}

// CheckShader takes the name by reference: when compilation fails it returns false, writes to the
// console and leaves the invalid name, so the caller cannot go on using the shader.
TEST_F(GLESTest, FailedShaderIsLoggedAndDeleted)
{
    TestConsoleCapture console;
    GLuint shader = m_Api.CreateShader(kGLShaderStageFragment, "#version 300 es\nthis is not glsl\n");
    EXPECT_FALSE(m_Api.CheckShader(shader));
    EXPECT_EQ(kGLESInvalidName, shader);
    EXPECT_FALSE(console.GetText().empty());
}

TEST_F(GLESTest, FourByteIndicesWithoutSupportWarnAndDrawNothing)
{
    GetGraphicsCaps().has32BitIndexBuffer = false;
    auto& draws = CountGLCalls<struct DrawElementsTag>(m_Api.glDrawElements);
    ScopedLogCapture capture;
    // The last argument is the index size in bytes. The same draw is issued twice to show that the
    // warning comes with each skipped draw and not just the first.
    m_Api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1, 4);
    m_Api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1, 4);
    EXPECT_EQ(0u, draws.Count());
    ASSERT_EQ(2u, capture.GetEntries().size());
    EXPECT_EQ("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call", capture.GetEntries()[0].message);
    EXPECT_EQ(kModeWarning, capture.GetEntries()[0].mode);
}

// Framebuffer objects are not shared between GL contexts, so a name is kept together with its
// context. Name 7 could mean a different object here and must not be passed on as it is.
TEST_F(GLESTest, AnotherContextsFramebufferIsBoundAsAnInvalidName)
{
    auto& binds = CountGLCalls<struct BindFramebufferTag>(m_Api.glBindFramebuffer);
    // Adding one to the current handle gives a context value that is certain to differ from it.
    m_Api.BindFramebuffer(kGLFramebufferDraw, GLObjectPair{7, m_Api.GetCurrentContext() + 1});
    ASSERT_EQ(1u, binds.Count());
    EXPECT_EQ(kGLESInvalidName, std::get<1>(binds.s_Calls[0]));
    // Takes away an error that binding the invalid name may have raised, so that it does not turn
    // up in a later check.
    m_Api.glGetError();
    // Binding the same pair again makes no call.
    m_Api.BindFramebuffer(kGLFramebufferDraw, GLObjectPair{7, m_Api.GetCurrentContext() + 1});
    EXPECT_EQ(1u, binds.Count());
    m_Api.BindFramebuffer(kGLFramebufferDraw, DefaultFramebuffer());
}

// A framebuffer with one colour renderbuffer of the given samples and size.
struct TestFramebuffer
{
    GLObjectPair framebuffer;
    GLuint color = 0;

    // Leaves the new framebuffer bound for drawing but does not touch the read binding, so a test
    // that reads pixels has to bind that itself. Completeness is only stored in status; the test
    // decides whether to insist on it.
    TestFramebuffer(ApiGLES& api, GLsizei samples, GLsizei width, GLsizei height, uint32_t format = kFormatRGBA8_UNorm)
        : m_Api(api)
    {
        color = api.CreateRenderbuffer(samples, format, width, height);
        framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(kGLFramebufferDraw, framebuffer);
        api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        status = api.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    }
    ~TestFramebuffer()
    {
        // The second argument is what gets bound if this framebuffer is still in use: name zero of
        // the current context. The framebuffer goes before the renderbuffer attached to it.
        m_Api.DeleteFramebuffer(framebuffer, GLObjectPair{0, m_Api.GetCurrentContext()});
        m_Api.DeleteRenderbuffer(color);
    }
    GLenum status = 0;

private:
    ApiGLES& m_Api;
};

TEST_F(GLESTest, ClearThroughTheCallLayerReadsBackRed)
{
    TestFramebuffer target(m_Api, 1, 64, 64);
    ASSERT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), target.status);
    m_Api.BindFramebuffer(kGLFramebufferDraw, target.framebuffer);
    m_Api.BindFramebuffer(kGLFramebufferRead, target.framebuffer);
    m_Api.glViewport(0, 0, 64, 64);
    const float red[4] = {1, 0, 0, 1};
    m_Api.Clear(GL_COLOR_BUFFER_BIT, red, false, 1.0f, 0);
    // The fill value is neither 0 nor 255, so pixels that were never written by the read cannot
    // pass the checks below.
    std::vector<uint8_t> pixels(64 * 64 * 4, 0x7F);
    m_Api.glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_TRUE(CheckGLError(m_Api, "read-back", __FILE__, __LINE__));
    // Samples the first pixel, the last (63 * 64 + 63 = 4095) and one inside (32 * 64 + 5 = 2053).
    // Each index is multiplied by 4 for the bytes of an RGBA pixel.
    for (size_t at : {size_t(0), size_t(63 * 64 + 63), size_t(32 * 64 + 5)})
    {
        EXPECT_EQ(255, pixels[at * 4 + 0]);
        EXPECT_EQ(0, pixels[at * 4 + 1]);
        EXPECT_EQ(0, pixels[at * 4 + 2]);
        EXPECT_EQ(255, pixels[at * 4 + 3]);
    }

    // The alpha-only clear writes alpha alone and restores the colour mask.
    const float zero[4] = {0, 0, 0, 0};
    // The clear colour is zero in all channels, so red staying at 255 while alpha drops to 0
    // proves that only alpha was written.
    m_Api.Clear(GL_COLOR_BUFFER_BIT, zero, true, 1.0f, 0);
    uint8_t pixel[4] = {};
    m_Api.glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[3]);
    // A colour mask left restricted would silently affect later draws, so it is read back from GL.
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(GL_TRUE, mask[0]);
}

// OpenGL ES does not allow a multisampled source to be scaled while it is resolved. The blit
// therefore goes through the intermediate framebuffer: resolve at 100 x 100, then scale down to 50
// x 50.
TEST_F(GLESTest, ScaledBlitOfAMultisampledSourceResolvesFirstThenFiltersLinearly)
{
    ASSERT_GE(GetGraphicsCaps().gles.maxSamples, 4);
    TestFramebuffer source(m_Api, 4, 100, 100);
    TestFramebuffer intermediate(m_Api, 1, 100, 100);
    TestFramebuffer destination(m_Api, 1, 50, 50);
    ASSERT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), source.status);
    // Turned off so that the layer cannot count on a scaled resolve and has to take two passes.
    GetGraphicsCaps().gles.hasFramebufferBlitScaled = false;
    // Remembered because a blit has to bind its own framebuffers; the caller's bindings must be
    // back in place afterwards.
    const GLObjectPair draw = m_Api.GetFramebufferBinding(kGLFramebufferDraw);
    const GLObjectPair read = m_Api.GetFramebufferBinding(kGLFramebufferRead);

    auto& blits = CountGLCalls<struct BlitTag>(m_Api.glBlitFramebuffer);
    m_Api.BlitFramebuffer(source.framebuffer,
                          kGLReadBufferColor0,
                          destination.framebuffer,
                          intermediate.framebuffer,
                          GLRect{0, 0, 100, 100},
                          GLRect{0, 0, 50, 50},
                          kGLBlitColor,
                          false);
    ASSERT_EQ(2u, blits.Count());
    // Element 9 is the filter and element 6 the right edge of the destination. The first pass
    // fills 100 pixels with GL_NEAREST, the second 50 with GL_LINEAR.
    EXPECT_EQ(static_cast<GLenum>(GL_NEAREST), std::get<9>(blits.s_Calls[0]));
    EXPECT_EQ(100, std::get<6>(blits.s_Calls[0]));
    EXPECT_EQ(static_cast<GLenum>(GL_LINEAR), std::get<9>(blits.s_Calls[1]));
    EXPECT_EQ(50, std::get<6>(blits.s_Calls[1]));
    EXPECT_TRUE(CheckGLError(m_Api, "blit", __FILE__, __LINE__));
    EXPECT_EQ(draw, m_Api.GetFramebufferBinding(kGLFramebufferDraw));
    EXPECT_EQ(read, m_Api.GetFramebufferBinding(kGLFramebufferRead));

    // Equal sizes take one pass without filtering.
    blits.s_Calls.clear();
    // With source and destination both 100 x 100 a direct resolve is enough, so an empty pair can
    // be passed for the intermediate framebuffer.
    m_Api.BlitFramebuffer(source.framebuffer,
                          kGLReadBufferColor0,
                          intermediate.framebuffer,
                          GLObjectPair{},
                          GLRect{0, 0, 100, 100},
                          GLRect{0, 0, 100, 100},
                          kGLBlitColor,
                          false);
    ASSERT_EQ(1u, blits.Count());
    EXPECT_EQ(static_cast<GLenum>(GL_NEAREST), std::get<9>(blits.s_Calls[0]));
}

TEST_F(GLESTest, DeletingTheBoundFramebufferRebindsTheDefaultOne)
{
    TestFramebuffer target(m_Api, 1, 8, 8);
    // The constructor has bound it for drawing already; binding it for reading too means that the
    // deletion has two bindings to replace.
    m_Api.BindFramebuffer(kGLFramebufferRead, target.framebuffer);
    GLObjectPair deleted = target.framebuffer;
    m_Api.DeleteFramebuffer(deleted, DefaultFramebuffer());
    EXPECT_EQ(GLObjectPair{}, deleted);
    EXPECT_EQ(0u, m_Api.GetFramebufferBinding(kGLFramebufferDraw).name);
    EXPECT_EQ(0u, m_Api.GetFramebufferBinding(kGLFramebufferRead).name);
    EXPECT_EQ(0, m_Api.GetInteger(GL_DRAW_FRAMEBUFFER_BINDING));
    EXPECT_EQ(0, m_Api.GetInteger(GL_READ_FRAMEBUFFER_BINDING));
    // Hands the emptied pair back, so that the destructor does not try to delete the old name a
    // second time.
    target.framebuffer = deleted;
}

// With buffer zero the offset is no address: together with the format it selects a constant value.
// Offset 8 gives {1, 0, 0, -1} for format 0 but {0, 0, 1, 0} for format 2.
TEST_F(GLESTest, ConstantVertexAttributesFollowFormatAndOffset)
{
    struct Case
    {
        uint32_t format;
        uint64_t offset;
        float expected[4];
    };
    const Case cases[] = {
        {0, 0, {0, 0, -1, 0}},
        {0, 8, {1, 0, 0, -1}},
        {2, 4, {1, 1, 1, 1}},
        {2, 8, {0, 0, 1, 0}},
        {2, 12, {1, 0, 0, 1}},
        {2, 16, {1, 0, 0, 0}},
        {2, 20, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        m_Api.SetVertexAttrib(2, 0, c.format, 4, 0, c.offset);
        // No case expects 9, so a query that writes nothing cannot look like a match.
        GLfloat value[4] = {9, 9, 9, 9};
        glGetVertexAttribfv(2, GL_CURRENT_VERTEX_ATTRIB, value);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.expected[i], value[i]) << "format " << c.format << " offset " << c.offset << " component " << i;
    }
}

TEST_F(GLESTest, BuffersBindThroughTheUploadTargetAndUnbindOnDelete)
{
    const uint8_t bytes[16] = {1, 2, 3};
    GLuint buffer = m_Api.CreateBuffer(kGLBufferTargetArray, sizeof(bytes), bytes, GL_STATIC_DRAW);
    // Although created for the array target, the buffer is uploaded through GL_COPY_WRITE_BUFFER
    // and stays bound there. This is why the update below needs no bind.
    EXPECT_EQ(static_cast<GLint>(buffer), m_Api.GetInteger(GL_COPY_WRITE_BUFFER_BINDING));
    auto& binds = CountGLCalls<struct BindBufferTag>(m_Api.glBindBuffer);
    m_Api.BufferSubData(buffer, kGLBufferTargetArray, 0, 4, bytes);
    EXPECT_EQ(0u, binds.Count());
    m_Api.DeleteBuffer(buffer);
    EXPECT_EQ(kGLESInvalidName, buffer);
    // GL may give the deleted name to a new buffer, so neither GL nor the cache should go on
    // treating it as bound.
    EXPECT_EQ(0, m_Api.GetInteger(GL_COPY_WRITE_BUFFER_BINDING));
    EXPECT_TRUE(CheckGLError(m_Api, "buffers", __FILE__, __LINE__));
}

// The count shows that the second Enable is suppressed, while glIsEnabled confirms that the first
// really reached GL and that Disable did too.
TEST_F(GLESTest, CapabilitiesAreCachedPerBit)
{
    auto& enables = CountGLCalls<struct EnableTag>(m_Api.glEnable);
    m_Api.Enable(kGLCapScissorTest);
    m_Api.Enable(kGLCapScissorTest);
    EXPECT_EQ(1u, enables.Count());
    EXPECT_TRUE(m_Api.IsEnabled(kGLCapScissorTest));
    EXPECT_EQ(GL_TRUE, m_Api.glIsEnabled(GL_SCISSOR_TEST));
    m_Api.Disable(kGLCapScissorTest);
    EXPECT_EQ(GL_FALSE, m_Api.glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(m_Api.SetCurrentContext(kGLESNoContext));
}

namespace
{
// Which draw entry point ran last, without drawing.
std::string s_LastDraw;
// Tells the index types apart, so a test can see that an index size of 4 is sent as
// GL_UNSIGNED_INT. The other fakes record only which function was chosen.
void GL_APIENTRY FakeDrawElements(GLenum, GLsizei, GLenum type, const void*)
{
    s_LastDraw = type == GL_UNSIGNED_INT ? "elements32" : "elements16";
}
void GL_APIENTRY FakeDrawElementsInstanced(GLenum, GLsizei, GLenum, const void*, GLsizei)
{
    s_LastDraw = "instanced";
}
void GL_APIENTRY FakeDrawElementsBaseVertex(GLenum, GLsizei, GLenum, const void*, GLint)
{
    s_LastDraw = "baseVertex";
}
void GL_APIENTRY FakeDrawElementsInstancedBaseVertex(GLenum, GLsizei, GLenum, const void*, GLsizei, GLint)
{
    s_LastDraw = "instancedBaseVertex";
}
}

// With fakes in place of all four draw functions nothing is drawn, so no program or index buffer
// is needed. The choice depends on two questions: is the base vertex non-zero, and is there more
// than one instance?
TEST_F(GLESTest, IndexedDrawsChooseTheirEntryPoint)
{
    m_Api.glDrawElements = FakeDrawElements;
    m_Api.glDrawElementsInstanced = FakeDrawElementsInstanced;
    m_Api.glDrawElementsBaseVertex = FakeDrawElementsBaseVertex;
    m_Api.glDrawElementsInstancedBaseVertex = FakeDrawElementsInstancedBaseVertex;
    GraphicsCaps::GLES& gles = GetGraphicsCaps().gles;
    struct Case
    {
        bool baseVertexDraws;
        GLint baseVertex;
        GLsizei instances;
        int32_t indexSize;
        const char* expected;
    };
    const Case cases[] = {
        {true, 0, 1, 2, "elements16"},
        {true, 0, 1, 4, "elements32"},
        {true, 0, 3, 2, "instanced"},
        {true, 5, 1, 2, "baseVertex"},
        {true, 5, 3, 2, "instancedBaseVertex"},
        {false, 5, 1, 2, "elements16"}, // the base vertex is dropped without base-vertex draws
    };
    for (const Case& c : cases)
    {
        gles.hasDrawBaseVertex = c.baseVertexDraws;
        // Cleared for each case, so that a draw which calls none of the fakes fails instead of
        // passing on the name left by the previous case.
        s_LastDraw.clear();
        m_Api.DrawElements(kPrimitiveTriangles, 0, 3, c.baseVertex, c.instances, c.indexSize);
        EXPECT_EQ(c.expected, s_LastDraw) << c.baseVertex << " " << c.instances;
    }
}

TEST_F(GLESTest, CullModeAndVertexAttributesAreCached)
{
    auto& culls = CountGLCalls<struct CullFaceTag>(m_Api.glCullFace);
    m_Api.SetCullMode(1);
    m_Api.SetCullMode(1);
    EXPECT_EQ(1u, culls.Count());
    EXPECT_EQ(GL_FRONT, m_Api.GetInteger(GL_CULL_FACE_MODE));
    // Mode 0 turns culling off altogether and does not select a face.
    m_Api.SetCullMode(0);
    EXPECT_EQ(GL_FALSE, m_Api.glIsEnabled(GL_CULL_FACE));

    // A null data pointer reserves the 64 bytes without filling them, which is enough because
    // nothing is drawn from this buffer.
    GLuint buffer = m_Api.CreateBuffer(kGLBufferTargetArray, 64, nullptr, GL_STATIC_DRAW);
    auto& pointers = CountGLCalls<struct AttribPointerTag>(m_Api.glVertexAttribPointer);
    auto& integerPointers = CountGLCalls<struct AttribIPointerTag>(m_Api.glVertexAttribIPointer);
    m_Api.SetVertexAttrib(1, buffer, 2, 4, 16, 8);
    m_Api.SetVertexAttrib(1, buffer, 2, 4, 16, 8);
    ASSERT_EQ(1u, pointers.Count());
    // Element 3 is the normalized flag of glVertexAttribPointer, which format 2 has to set. The
    // repeated call with the same arguments was suppressed, so there is one record.
    EXPECT_EQ(static_cast<GLboolean>(GL_TRUE), std::get<3>(pointers.s_Calls[0]));
    // Format 11 goes through glVertexAttribIPointer, which keeps integers as integers instead of
    // converting them to float. The changed format also has to get past the cache.
    m_Api.SetVertexAttrib(1, buffer, 11, 2, 16, 8);
    EXPECT_EQ(1u, integerPointers.Count());
    GLint enabled = 0;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(1, enabled);
    m_Api.DisableVertexAttrib(1);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(0, enabled);
    EXPECT_TRUE(CheckGLError(m_Api, "attributes", __FILE__, __LINE__));
    m_Api.DeleteBuffer(buffer);
}
