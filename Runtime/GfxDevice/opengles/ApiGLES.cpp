/*
 * Issues the OpenGL and OpenGL ES calls of the device layer and remembers much of the state it
 * set, so that a setter whose value is already in place can return without reaching the driver.
 * These records describe one context: ResetState drives GL to known defaults with m_CacheValid
 * false, which forces the calls through, and then turns the cache on. Framebuffers and vertex
 * arrays travel as pairs of name and context, because GL does not share them between contexts.
 * Deleting a buffer, program or framebuffer first clears its recorded bindings, since GL may hand
 * out a deleted name again.
 */
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// Indexed by GLCapability, so the order must be that of the enum. The same index picks the bit 1u
// << capability in the enabled mask, which limits the table to 32 entries.
constexpr GLenum kCapabilities[kGLCapCount] = {
    GL_BLEND,
    GL_CULL_FACE,
    GL_DEBUG_OUTPUT,
    GL_DEBUG_OUTPUT_SYNCHRONOUS,
    GL_DEPTH_TEST,
    GL_DITHER,
    GL_FRAMEBUFFER_SRGB,
    GL_LINE_SMOOTH,
    GL_MULTISAMPLE,
    GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_OFFSET_LINE,
    GL_RASTERIZER_DISCARD,
    GL_SAMPLE_ALPHA_TO_COVERAGE,
    GL_SCISSOR_TEST,
    GL_STENCIL_TEST,
    GL_TEXTURE_CUBE_MAP_SEAMLESS,
    GL_PROGRAM_POINT_SIZE,
    GL_DEPTH_CLAMP,
};
// Indexed by GfxPrimitiveType in enum order. The draws bypass the table while a program with
// tessellation is current.
constexpr GLenum kPrimitives[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, 0, GL_LINES, GL_LINE_STRIP, GL_POINTS};
constexpr GLenum kShaderStages[] = {
    GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
// Indexed by GLBlitBuffer; the last entry copies depth and stencil in one blit.
constexpr GLbitfield kBlitBuffers[] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT};
constexpr GLenum kBufferTargets[kGLBufferTargetCount] = {
    GL_ELEMENT_ARRAY_BUFFER,
    GL_ARRAY_BUFFER,
    GL_COPY_WRITE_BUFFER,
    GL_COPY_READ_BUFFER,
    GL_DISPATCH_INDIRECT_BUFFER,
    GL_DRAW_INDIRECT_BUFFER,
    GL_UNIFORM_BUFFER,
    GL_TRANSFORM_FEEDBACK_BUFFER,
    GL_SHADER_STORAGE_BUFFER,
    GL_ATOMIC_COUNTER_BUFFER,
};

// Nine entries, read modulo 9: 0 and 8 both mean GL_ALWAYS, and a value of 9 wraps to entry 0.
constexpr GLenum kCompareFunctions[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr GLenum kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

// The replaced glBindBuffer and the array buffer it bound last (see InstallBindBufferWrapper).
PFNGLBINDBUFFERPROC s_ReplacedBindBuffer = nullptr;
GLuint s_BoundArrayBuffer = 0;

// Stands in for glBindBuffer once installed. An array buffer is noted after its bind, and an
// element array bind is followed by another bind of the noted array buffer, so GL_ARRAY_BUFFER
// holds that buffer again whatever the element bind did to it. Binding array buffer 5 and then
// element buffer 9 makes three driver calls, the last one for array buffer 5.
void GL_APIENTRY GLBindBufferWrapper(GLenum target, GLuint buffer)
{
    s_ReplacedBindBuffer(target, buffer);
    if (target == GL_ARRAY_BUFFER)
        s_BoundArrayBuffer = buffer;
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        s_ReplacedBindBuffer(GL_ARRAY_BUFFER, s_BoundArrayBuffer);
}

// A shader's or program's info log (terminated), empty when GL has none.
template<typename GetParameter, typename GetLog>
std::vector<char> ReadInfoLog(GetParameter getParameter, GetLog getLog, GLuint name)
{
    GLint length = 0;
    getParameter(name, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return {};
    // One byte more than GL reported, so the text stays terminated even if the driver fills the
    // whole length.
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    getLog(name, length, nullptr, log.data());
    return log;
}

// Turns a read buffer choice into the GL enum. The default framebuffer has no colour attachments,
// so name 0 gives GL_BACK for any index; for other names kGLReadBufferColor0 + 2 gives
// GL_COLOR_ATTACHMENT2.
GLenum ReadBufferEnum(int32_t index, GLuint framebufferName)
{
    if (framebufferName == 0)
        return GL_BACK;
    if (index == kGLReadBufferNone)
        return GL_NONE;
    if (index == kGLReadBufferBack)
        return GL_BACK;
    return GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index - kGLReadBufferColor0);
}
}

// Gives the shadow arrays their starting values; they describe GL only after ResetState has run.
// m_Caps points at the shared caps object, so later changes to it are seen here.
ApiGLES::ApiGLES()
    : m_Translate(new TranslateGLES())
    , m_Caps(&GetGraphicsCaps())
    , m_OwningThread(GetCurrentThreadID())
{
    for (VertexAttrib& attrib : m_VertexAttribs)
        attrib = {0, 0, 0, 0xFFFFFFFFu, 0};
    for (TextureUnit& unit : m_TextureUnits)
        unit = {0, GL_TEXTURE_2D};
    for (GLuint& sampler : m_SamplerBindings)
        sampler = kGLESInvalidName;
}

ApiGLES::~ApiGLES()
{
    // Another instance may have become the active one since, and its registration has to survive.
    if (gActiveApiGLES == this)
        gActiveApiGLES = nullptr;
}

void ApiGLES::InstallBindBufferWrapper()
{
    // A second install would save the wrapper as the replaced function, and the wrapper would then
    // call itself without end.
    if (glBindBuffer == GLBindBufferWrapper)
        return;
    s_ReplacedBindBuffer = glBindBuffer;
    glBindBuffer = GLBindBufferWrapper;
    s_BoundArrayBuffer = 0;
}

// Records the context that object pairs are compared with. It neither makes the context current in
// the platform nor resets the cached state. kGLESNoContext is refused and the old value stays.
bool ApiGLES::SetCurrentContext(uint64_t context)
{
    if (context == kGLESNoContext)
        return false;
    m_CurrentContext = context;
    return true;
}

// Gives the name to pass to GL for a per-context object. Name 0 comes through unchanged in any
// context. A name made in context A while B is recorded becomes kGLESInvalidName, so it does not
// hit an unrelated object of B that has the same number.
GLuint ApiGLES::NameForContext(GLObjectPair pair) const
{
    return pair.name != 0 && pair.context != m_CurrentContext ? kGLESInvalidName : pair.name;
}

// Clamps the reported count to the range 1 to kMaxTextureUnits, so a report of 0 still gives one
// unit.
int32_t ApiGLES::TextureUnitCount() const
{
    const int32_t count = m_Caps->maxTexUnits;
    return count < kMaxTextureUnits ? (count > 0 ? count : 1) : kMaxTextureUnits;
}

// Unlike the texture units, a report of 0 or less gives 0, and loops over the attributes then do
// nothing.
int32_t ApiGLES::VertexAttributeCount() const
{
    const int32_t count = m_Caps->gles.maxVertexAttributes;
    return count < kMaxVertexAttributes ? (count > 0 ? count : 0) : kMaxVertexAttributes;
}

bool ApiGLES::HasInstancing() const
{
    return m_Caps->gles.hasInstancing;
}

// ---- Fixed-function state ----------------------------------------------------------------------

void ApiGLES::SetCapability(GLCapability capability, bool enabled, bool cached)
{
    const uint32_t bit = 1u << capability;
    // With cached false the call reaches GL even if the mask already agrees, as BlitFramebuffer
    // asks for its sRGB toggle. The mask is updated either way, so later cached calls compare with
    // what was last sent.
    if (cached && m_CacheValid && ((m_EnabledCapabilities & bit) != 0) == enabled)
        return;
    m_EnabledCapabilities = enabled ? (m_EnabledCapabilities | bit) : (m_EnabledCapabilities & ~bit);
    if (enabled)
        glEnable(kCapabilities[capability]);
    else
        glDisable(kCapabilities[capability]);
}

void ApiGLES::Enable(GLCapability capability)
{
    SetCapability(capability, true, true);
}

void ApiGLES::Disable(GLCapability capability)
{
    SetCapability(capability, false, true);
}

// Mode 0 turns culling off, 1 culls front faces and any other value back faces. Turning culling
// off leaves GL's face choice alone, which does no harm because the face is set again whenever
// culling goes on.
void ApiGLES::SetCullMode(int32_t mode)
{
    if (m_CacheValid && m_CullMode == mode)
        return;
    m_CullMode = mode;
    if (mode == 0)
    {
        Disable(kGLCapCullFace);
        return;
    }
    glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
    Enable(kGLCapCullFace);
}

void ApiGLES::SetPolygonMode(bool wireframe)
{
    if (!m_Caps->gles.hasPolygonMode || (m_CacheValid && m_PolygonMode == wireframe))
        return;
    // Line mode and its polygon offset go together: GL applies GL_POLYGON_OFFSET_LINE only to
    // polygons drawn as lines, so it is on for wireframe and off for fill.
    m_PolygonMode = wireframe;
    if (wireframe)
        Enable(kGLCapPolygonOffsetLine);
    else
        Disable(kGLCapPolygonOffsetLine);
    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
}

void ApiGLES::SetClipDistances(uint32_t mask)
{
    if (!m_Caps->gles.hasClipDistance || (m_CacheValid && m_ClipDistances == mask))
        return;
    // Only the distances that differ are touched: from 0b0011 to 0b0110 the XOR is 0b0101, so 0 is
    // disabled and 2 enabled. Without a valid cache all eight are set.
    const uint32_t changed = m_CacheValid ? (m_ClipDistances ^ mask) : 0xFFu;
    for (uint32_t i = 0; i < 8; ++i)
    {
        if ((changed & (1u << i)) == 0)
            continue;
        if ((mask & (1u << i)) != 0)
            glEnable(GL_CLIP_DISTANCE0_EXT + i);
        else
            glDisable(GL_CLIP_DISTANCE0_EXT + i);
    }
    m_ClipDistances = mask;
}

void ApiGLES::SetPatchVertices(GLint count)
{
    if (m_CacheValid && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    glPatchParameteri(GL_PATCH_VERTICES, count);
}

// Compares the state by address and not by content, so a state object must not be edited in place
// while it is the current one: the same pointer with the same reference returns early. Null is
// ignored. m_CacheValid is not consulted; ResetState sets the stored pointer to null instead,
// which makes the next call go through.
void ApiGLES::SetStencilState(const GLStencilState* state, GLint reference)
{
    if (state == nullptr || (state == m_StencilState && reference == m_StencilReference))
        return;
    m_StencilState = state;
    m_StencilReference = reference;
    if (state->enabled != 0)
        Enable(kGLCapStencilTest);
    else
        Disable(kGLCapStencilTest);
    glStencilFuncSeparate(GL_FRONT, kCompareFunctions[state->frontCompare % 9], reference, state->readMask);
    glStencilOpSeparate(GL_FRONT, kStencilOps[state->frontFail % 8], kStencilOps[state->frontDepthFail % 8], kStencilOps[state->frontPass % 8]);
    glStencilFuncSeparate(GL_BACK, kCompareFunctions[state->backCompare % 9], reference, state->readMask);
    glStencilOpSeparate(GL_BACK, kStencilOps[state->backFail % 8], kStencilOps[state->backDepthFail % 8], kStencilOps[state->backPass % 8]);
    // One write mask serves both faces, as glStencilMask sets front and back together.
    glStencilMask(state->writeMask);
}

// Clears the bound draw framebuffer, or does nothing where draws into it are dropped. color is
// read only with the colour bit set, so a depth or stencil clear may pass null.
void ApiGLES::Clear(GLbitfield bits, const float color[4], bool alphaOnly, float depth, GLint stencil)
{
    if (DropsDrawsInto(m_FramebufferBindings[kGLFramebufferDraw]))
        return;
    // glClear honours the colour mask, which confines the clear to alpha. Afterwards all four
    // channels are writable, whatever the mask was before.
    if (alphaOnly)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if ((bits & GL_COLOR_BUFFER_BIT) != 0)
        glClearColor(color[0], color[1], color[2], color[3]);
    if ((bits & GL_DEPTH_BUFFER_BIT) != 0)
    {
        // OpenGL ES has only the float call; older desktop GL has only the double one.
        if (m_Caps->gles.hasClearDepthf)
            glClearDepthf(depth);
        else
            glClearDepth(depth);
    }
    if ((bits & GL_STENCIL_BUFFER_BIT) != 0)
        glClearStencil(stencil);
    glClear(bits);
    if (alphaOnly)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Kind 0 hands the queued commands to the GPU and 1 also waits until they are finished. Any other
// value does nothing.
void ApiGLES::Submit(int32_t kind)
{
    if (kind == 0)
        glFlush();
    else if (kind == 1)
        glFinish();
}

GLint ApiGLES::GetInteger(GLenum parameter) const
{
    // Zero is the answer if GL rejects the parameter, since it then writes nothing.
    GLint value = 0;
    glGetIntegerv(parameter, &value);
    return value;
}

// ---- Shaders and programs ----------------------------------------------------------------------

GLuint ApiGLES::CreateShader(GLShaderStage stage, const char* source)
{
    const GLuint shader = glCreateShader(kShaderStages[stage]);
    // The null length array tells GL that the source is NUL-terminated. The compile result is not
    // looked at here; CheckShader reads it.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Returns whether the shader compiled. On failure it logs the reason, deletes the shader and
// overwrites the caller's name with kGLESInvalidName, which DeleteShader ignores if it is called
// again.
bool ApiGLES::CheckShader(GLuint& shader)
{
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    const std::vector<char> log = ReadInfoLog(glGetShaderiv, glGetShaderInfoLog, shader);
    if (!log.empty())
        PrintConsoleMessage("%s\n", log.data());
    else
    {
        ErrorString("GLSL compilation failed, no infolog provided");
    }
    DeleteShader(shader);
    return false;
}

void ApiGLES::DeleteShader(GLuint& shader)
{
    if (shader == 0 || shader == kGLESInvalidName)
        return;
    glDeleteShader(shader);
    shader = kGLESInvalidName;
}

// Attaches up to five stages, a 0 marking an absent one. The program is not linked yet:
// LinkProgram does that, and CheckProgram reads the outcome.
GLuint ApiGLES::CreateProgram(const GLuint shaders[5])
{
    const GLuint program = glCreateProgram();
    // GL takes this hint into account at link time, so it has to be set before LinkProgram.
    if (m_Caps->gles.requireRetrievableProgramBinary)
        glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, 1);
    for (int32_t i = 0; i < 5; ++i)
        if (shaders[i] != 0)
            glAttachShader(program, shaders[i]);
    return program;
}

// Compute has a single stage, so the link follows at once. The result is still unread and needs
// CheckProgram.
GLuint ApiGLES::CreateComputeProgram(GLuint shader)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    return program;
}

void ApiGLES::LinkProgram(GLuint program)
{
    glLinkProgram(program);
}

// Does for the link what CheckShader does for the compile: a program that failed is deleted on
// return and the caller's name is invalid.
bool ApiGLES::CheckProgram(GLuint& program)
{
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    const std::vector<char> log = ReadInfoLog(glGetProgramiv, glGetProgramInfoLog, program);
    if (!log.empty())
        VZ_REPORT(kModeError, "-------- GLSL link error: %s\n\n", log.data());
    else
    {
        ErrorString("-------- GLSL link failed, no info log provided.");
    }
    DeleteProgram(program);
    return false;
}

void ApiGLES::DeleteProgram(GLuint& program)
{
    if (program == 0 || program == kGLESInvalidName)
        return;
    // GL keeps a deleted program alive while it is in use, so it is unbound first. Clearing the
    // record matters too: a new program given the same number would otherwise look current to
    // UseProgram and never be bound.
    if (program == m_CurrentProgram)
    {
        m_CurrentProgram = 0;
        m_CurrentProgramHasTessellation = false;
        glUseProgram(0);
    }
    glDeleteProgram(program);
    program = kGLESInvalidName;
}

// A shader that was deleted while attached lives on until it is detached, so this call lets GL
// free it. Entries of 0 are skipped as in CreateProgram.
void ApiGLES::DetachShaders(GLuint program, const GLuint shaders[5])
{
    for (int32_t i = 0; i < 5; ++i)
        if (shaders[i] != 0)
            glDetachShader(program, shaders[i]);
}

void ApiGLES::UseProgram(GLuint program, bool hasTessellation)
{
    // On a match hasTessellation is ignored and the stored flag stays, so a program has to come
    // with the same value each time. The draws read that flag to choose GL_PATCHES.
    if (m_CacheValid && m_CurrentProgram == program)
        return;
    m_CurrentProgram = program;
    m_CurrentProgramHasTessellation = hasTessellation;
    glUseProgram(program);
}

// ---- Framebuffers, renderbuffers ---------------------------------------------------------------

GLObjectPair ApiGLES::CreateFramebuffer()
{
    GLObjectPair framebuffer{0, m_CurrentContext};
    glGenFramebuffers(1, &framebuffer.name);
    return framebuffer;
}

void ApiGLES::DeleteFramebuffer(GLObjectPair& framebuffer, GLObjectPair defaultFramebuffer)
{
    if (framebuffer.name == 0 || framebuffer == GLObjectPair{})
        return;
    // A bound framebuffer that is deleted needs a replacement: the default one, or name 0 if the
    // default itself is being deleted.
    const GLObjectPair replacement = framebuffer == defaultFramebuffer ? GLObjectPair{0, m_CurrentContext} : defaultFramebuffer;
    if (m_FramebufferBindings[kGLFramebufferDraw] == framebuffer)
        BindFramebuffer(kGLFramebufferDraw, replacement);
    if (m_FramebufferBindings[kGLFramebufferRead] == framebuffer)
        BindFramebuffer(kGLFramebufferRead, replacement);
    // For a pair from another context this is kGLESInvalidName, and GL silently ignores names it
    // does not know. The caller's pair is emptied all the same.
    const GLuint name = NameForContext(framebuffer);
    glDeleteFramebuffers(1, &name);
    framebuffer = GLObjectPair{};
}

// Binds for drawing or reading, and skips the call if the pair is already recorded. Two pairs with
// name 0 count as equal whatever their contexts. The test does not look at m_CacheValid, unlike
// most of the cached setters.
void ApiGLES::BindFramebuffer(GLFramebufferTarget target, GLObjectPair framebuffer)
{
    GLObjectPair& cached = m_FramebufferBindings[target];
    if ((framebuffer.name == 0 && cached.name == 0) || framebuffer == cached)
        return;
    const GLenum glTarget = m_Translate->GetFramebufferTarget(target);
    // GL_FRAMEBUFFER sets both the draw and the read binding in GL, so both records must follow.
    if (glTarget == GL_FRAMEBUFFER)
        m_FramebufferBindings[kGLFramebufferDraw] = m_FramebufferBindings[kGLFramebufferRead] = framebuffer;
    else
        cached = framebuffer;
    glBindFramebuffer(glTarget, NameForContext(framebuffer));
}

// Copies a rectangle between framebuffers, resolving and scaling as needed, then binds the
// previous draw and read framebuffers again. All binds go through BindFramebuffer, which keeps its
// records in step. intermediate is used only when a multisampled source is scaled without
// hasFramebufferBlitScaled.
void ApiGLES::BlitFramebuffer(GLObjectPair source, int32_t readBuffer, GLObjectPair destination, GLObjectPair intermediate, const GLRect& sourceRect,
                              const GLRect& destinationRect, GLBlitBuffer buffers, bool srgb)
{
    if (DropsDrawsInto(destination))
        return;
    const GLObjectPair previousDraw = m_FramebufferBindings[kGLFramebufferDraw];
    const GLObjectPair previousRead = m_FramebufferBindings[kGLFramebufferRead];
    BindFramebuffer(kGLFramebufferRead, source);
    // GL answers GL_SAMPLES for the draw framebuffer: the source is bound there too for the query.
    BindFramebuffer(kGLFramebufferDraw, source);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);

    const bool sameSize = sourceRect.width == destinationRect.width && sourceRect.height == destinationRect.height;
    // Equal sizes need no filtering. From 1920x1080 to 960x540 a 4-sample source asks for a scaled
    // resolve and a single-sampled one for GL_LINEAR. The two-step path below does not use this
    // value.
    const GLenum filter = sameSize ? GL_NEAREST : samples > 1 ? GL_SCALED_RESOLVE_NICEST_EXT : GL_LINEAR;
    const GLbitfield mask = kBlitBuffers[buffers];

    // The toggle happens only if the capability is on now, so the restore at the end never enables
    // it where it was off.
    const bool toggleSRGB = srgb && m_Caps->hasSRGBReadWrite && m_Caps->gles.requireSRGBToggleForBlit && IsEnabled(kGLCapFramebufferSRGB);
    if (toggleSRGB)
        SetCapability(kGLCapFramebufferSRGB, false, false);

    GLint previousReadBuffer = GL_NONE;
    glGetIntegerv(GL_READ_BUFFER, &previousReadBuffer);
    BindFramebuffer(kGLFramebufferRead, source);
    GLenum chosenReadBuffer = static_cast<GLenum>(previousReadBuffer);
    if (readBuffer != kGLReadBufferUnchanged)
    {
        chosenReadBuffer = ReadBufferEnum(readBuffer, source.name);
        glReadBuffer(chosenReadBuffer);
    }

    const GLRect& s = sourceRect;
    const GLRect& d = destinationRect;
    // Core GL cannot resolve and scale in one blit. A multisampled source of another size
    // therefore takes two steps unless the scaled blit is supported.
    if (sameSize || m_Caps->gles.hasFramebufferBlitScaled || samples <= 1)
    {
        BindFramebuffer(kGLFramebufferDraw, destination);
        glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask, filter);
    }
    else
    {
        // Resolve at the source size first, then scale the single-sampled copy.
        BindFramebuffer(kGLFramebufferDraw, intermediate);
        // A resolve needs equal rectangles, so the source rectangle is used on both sides,
        // position included. The intermediate must reach that far: a source of x 10, y 20, width
        // 100 and height 50 needs at least 110 by 70.
        glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, s.x, s.y, s.x + s.width, s.y + s.height, mask, GL_NEAREST);
        BindFramebuffer(kGLFramebufferRead, intermediate);
        BindFramebuffer(kGLFramebufferDraw, destination);
        glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask, GL_LINEAR);
    }

    BindFramebuffer(kGLFramebufferRead, previousRead);
    if (chosenReadBuffer != static_cast<GLenum>(previousReadBuffer))
        glReadBuffer(static_cast<GLenum>(previousReadBuffer));
    BindFramebuffer(kGLFramebufferDraw, previousDraw);
    if (toggleSRGB)
        SetCapability(kGLCapFramebufferSRGB, true, false);
}

void ApiGLES::Blit(GLObjectPair source, int32_t readBuffer, GLObjectPair destination, GLint width, GLint height, GLBlitBuffer buffers)
{
    if (!m_Caps->gles.hasFramebufferBlit)
        return;
    // The same rectangle on both sides keeps BlitFramebuffer on its one-step path, so the empty
    // intermediate pair is never bound.
    const GLRect rect{0, 0, width, height};
    BlitFramebuffer(source, readBuffer, destination, GLObjectPair{}, rect, rect, buffers, false);
}

void ApiGLES::SetDrawBuffers(GLsizei count, const GLenum* buffers)
{
    // OpenGL ES has no glDrawBuffer, so it takes the list call for a single buffer too. On desktop
    // a count of 1 or less reads buffers[0], so the array needs at least one entry.
    if (count > 1 || IsGfxLevelES(m_Caps->gles.featureLevel))
        glDrawBuffers(count, buffers);
    else
        glDrawBuffer(buffers[0]);
}

GLFramebufferBits ApiGLES::GetFramebufferBits() const
{
    // Fields whose queries the caps rule out stay 0, as GL would answer an unsupported enum with
    // an error. The values describe the framebuffer bound at the time of the call.
    GLFramebufferBits bits = {};
    bits.red = GetInteger(GL_RED_BITS);
    bits.green = GetInteger(GL_GREEN_BITS);
    bits.blue = GetInteger(GL_BLUE_BITS);
    bits.alpha = GetInteger(GL_ALPHA_BITS);
    bits.depth = GetInteger(GL_DEPTH_BITS);
    bits.stencil = GetInteger(GL_STENCIL_BITS);
    if (m_Caps->gles.hasMultisampleRenderbuffer || m_Caps->gles.hasMultisampledRenderToTexture)
    {
        bits.samples = GetInteger(GL_SAMPLES);
        bits.sampleBuffers = GetInteger(GL_SAMPLE_BUFFERS);
    }
    if (m_Caps->gles.hasNVCoverageSample)
    {
        bits.coverageSamples = GetInteger(GL_COVERAGE_SAMPLES_NV);
        bits.coverageBuffers = GetInteger(GL_COVERAGE_BUFFERS_NV);
    }
    return bits;
}

// Allocates the storage through the GL_RENDERBUFFER binding and leaves 0 bound. If samples is
// above 1 but neither multisample cap is set, the storage is single-sampled.
GLuint ApiGLES::CreateRenderbuffer(GLsizei samples, uint32_t graphicsFormat, GLsizei width, GLsizei height)
{
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    const GLenum internalFormat = m_Translate->GetFormat(graphicsFormat).internalFormat;
    const bool multisample = m_Caps->gles.hasMultisampleRenderbuffer || m_Caps->gles.hasMultisampledRenderToTexture;
    if (samples > 1 && multisample)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

void ApiGLES::DeleteRenderbuffer(GLuint& renderbuffer)
{
    if (renderbuffer == 0 || renderbuffer == kGLESInvalidName)
        return;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = kGLESInvalidName;
}

// ---- Buffers -----------------------------------------------------------------------------------

void ApiGLES::BindCachedBuffer(GLBufferTarget target, GLuint buffer)
{
    // While the cache is invalid, as during ResetState, the bind reaches GL even for a buffer
    // already recorded.
    if (m_CacheValid && m_BufferBindings[target] == buffer)
        return;
    m_BufferBindings[target] = buffer;
    glBindBuffer(kBufferTargets[target], buffer);
}

// Binds a buffer for an upload or a map and returns the GL target it ended up on. On a Mali GPU
// that is the requested target; elsewhere the request gives way to the one uploadBufferTarget of
// the caps. Callers such as CreateBuffer hand the result straight to the GL call that follows.
GLenum ApiGLES::BindBuffer(GLuint buffer, GLBufferTarget target)
{
    const GLBufferTarget chosen = m_Caps->gles.isMaliGpu ? target : static_cast<GLBufferTarget>(m_Caps->gles.uploadBufferTarget);
    BindCachedBuffer(chosen, buffer);
    return kBufferTargets[chosen];
}

namespace
{
// The element-array binding is part of the vertex input the draw code sets up: the device state
// over this call layer sets it up again.
void MarkVertexInputChanged(const ApiGLES& api)
{
    // The active device state may sit over another ApiGLES, whose vertex input this object's binds
    // do not concern.
    if (gActiveDeviceStateGLES != nullptr && gActiveDeviceStateGLES->api == &api)
        gActiveDeviceStateGLES->vertexInputDirty = true;
}
}

void ApiGLES::BindElementArrayBuffer(GLuint buffer)
{
    BindCachedBuffer(kGLBufferTargetElementArray, buffer);
    MarkVertexInputChanged(*this);
}

void ApiGLES::BindUniformBuffer(int32_t index, GLuint buffer)
{
    UniformBufferBinding& binding = m_UniformBufferBindings[index];
    // A whole-buffer binding is recorded with offset 0 and size 0. No valid range can be mistaken
    // for it, as glBindBufferRange requires a positive size.
    if (m_CacheValid && binding.name == buffer && binding.offset == 0 && binding.size == 0)
        return;
    binding = {buffer, 0, 0};
    glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(index), buffer);
}

void ApiGLES::BindUniformBufferRange(int32_t index, GLuint buffer, GLintptr offset, GLsizeiptr size)
{
    UniformBufferBinding& binding = m_UniformBufferBindings[index];
    if (m_CacheValid && binding.name == buffer && binding.offset == offset && binding.size == size)
        return;
    binding = {buffer, offset, size};
    glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(index), buffer, offset, size);
}

void ApiGLES::BindShaderStorageBuffer(int32_t index, GLuint buffer)
{
    if (m_CacheValid && m_ShaderStorageBindings[index] == buffer)
        return;
    m_ShaderStorageBindings[index] = buffer;
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(index), buffer);
}

void ApiGLES::BindAtomicCounterBuffer(int32_t index, GLuint buffer)
{
    if (m_CacheValid && m_AtomicCounterBindings[index] == buffer)
        return;
    m_AtomicCounterBindings[index] = buffer;
    glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(index), buffer);
}

GLuint ApiGLES::CreateBuffer(GLBufferTarget target, GLsizeiptr size, const void* data, GLenum usage)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // A name from glGenBuffers becomes a buffer object at its first bind, which BindBuffer does
    // here. Null data allocates the storage with undefined contents.
    glBufferData(BindBuffer(buffer, target), size, data, usage);
    return buffer;
}

// Clears the recorded bindings of the buffer before deleting it. If a record kept the old number,
// a new buffer given that number would look bound already and its bind would be skipped. Name 0
// and kGLESInvalidName are ignored, so a second call on the same variable does nothing.
void ApiGLES::DeleteBuffer(GLuint& buffer)
{
    if (buffer == 0 || buffer == kGLESInvalidName)
        return;
    const GraphicsCaps::GLES& gles = m_Caps->gles;
    const auto unbind = [&](GLBufferTarget target) {
        if (m_BufferBindings[target] == buffer)
        {
            m_BufferBindings[target] = 0;
            glBindBuffer(kBufferTargets[target], 0);
        }
    };
    unbind(kGLBufferTargetArray);
    // Tested before the unbind below, which sets the record to 0 and would hide the match.
    if (m_BufferBindings[kGLBufferTargetElementArray] == buffer)
        MarkVertexInputChanged(*this);
    unbind(kGLBufferTargetElementArray);
    if (gles.hasCopyBuffer)
    {
        unbind(kGLBufferTargetCopyRead);
        unbind(kGLBufferTargetCopyWrite);
    }
    if (gles.hasComputeShader)
        unbind(kGLBufferTargetDispatchIndirect);
    if (gles.hasIndirectDraw)
        unbind(kGLBufferTargetDrawIndirect);
    // Going through BindUniformBuffer resets the recorded offset and size along with the name.
    for (int32_t i = 0; i < kMaxUniformBufferBindings; ++i)
        if (m_UniformBufferBindings[i].name == buffer)
            BindUniformBuffer(i, 0);
    const auto unbindIndexed = [&](GLuint* bindings, int32_t count, GLenum target) {
        for (int32_t i = 0; i < count; ++i)
            if (bindings[i] == buffer)
            {
                bindings[i] = 0;
                glBindBufferBase(target, static_cast<GLuint>(i), 0);
            }
    };
    unbindIndexed(m_TransformFeedbackBindings, kMaxTransformFeedbackBindings, GL_TRANSFORM_FEEDBACK_BUFFER);
    unbindIndexed(m_ShaderStorageBindings, kMaxShaderStorageBindings, GL_SHADER_STORAGE_BUFFER);
    unbindIndexed(m_AtomicCounterBindings, kMaxAtomicCounterBindings, GL_ATOMIC_COUNTER_BUFFER);
    glDeleteBuffers(1, &buffer);
    // This comes last because both lambdas compare the records with this same variable, which they
    // hold by reference.
    buffer = kGLESInvalidName;
}

void ApiGLES::BufferData(GLuint buffer, GLBufferTarget target, GLsizeiptr size, const void* data, GLenum usage)
{
    glBufferData(BindBuffer(buffer, target), size, data, usage);
}

void ApiGLES::BufferSubData(GLuint buffer, GLBufferTarget target, GLintptr offset, GLsizeiptr size, const void* data)
{
    glBufferSubData(BindBuffer(buffer, target), offset, size, data);
}

void* ApiGLES::MapBuffer(GLuint buffer, GLBufferTarget target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    // The pointer is null if GL cannot map the range. Flushing and unmapping bind the buffer again
    // by the same rule, so they need the same buffer and target as the map.
    return glMapBufferRange(BindBuffer(buffer, target), offset, length, access);
}

void ApiGLES::UnmapBuffer(GLuint buffer, GLBufferTarget target)
{
    glUnmapBuffer(BindBuffer(buffer, target));
}

void ApiGLES::FlushMappedBufferRange(GLuint buffer, GLBufferTarget target, GLintptr offset, GLsizeiptr length)
{
    // GL counts this offset from the start of the mapped range and not of the buffer: after a map
    // at byte 256, offset 16 flushes from byte 272.
    glFlushMappedBufferRange(BindBuffer(buffer, target), offset, length);
}

void ApiGLES::CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size)
{
    BindBuffer(destination, kGLBufferTargetCopyWrite);
    BindCachedBuffer(kGLBufferTargetCopyRead, source);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, sourceOffset, destinationOffset, size);
}

void ApiGLES::ClearBuffer(GLuint buffer, GLBufferTarget target, GLintptr offset, GLsizeiptr length)
{
    // The old contents of the range may be discarded because the memset overwrites every mapped
    // byte. If the map fails, nothing is written.
    void* data = MapBuffer(buffer, target, offset, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (data == nullptr)
        return;
    std::memset(data, 0, static_cast<size_t>(length));
    UnmapBuffer(buffer, target);
}

// ---- Vertex input ------------------------------------------------------------------------------

GLObjectPair ApiGLES::CreateVertexArray()
{
    // Vertex arrays belong to one context, so the pair records it. GL makes the object itself at
    // the first bind: until BindVertexArray has run on the pair, IsVertexArray answers false.
    GLObjectPair vertexArray{0, m_CurrentContext};
    glGenVertexArrays(1, &vertexArray.name);
    return vertexArray;
}

void ApiGLES::BindVertexArray(GLObjectPair vertexArray)
{
    // Two zero names count as equal even if their contexts differ, as in BindFramebuffer.
    if (m_CacheValid && (vertexArray == m_VertexArrayBinding || (vertexArray.name == 0 && m_VertexArrayBinding.name == 0)))
        return;
    m_VertexArrayBinding = vertexArray;
    glBindVertexArray(NameForContext(vertexArray));
}

bool ApiGLES::IsVertexArray(GLObjectPair vertexArray) const
{
    return glIsVertexArray(NameForContext(vertexArray)) == GL_TRUE;
}

void ApiGLES::EnableVertexAttrib(int32_t index)
{
    const uint32_t bit = 1u << index;
    if (m_CacheValid && (m_EnabledVertexAttribs & bit) != 0)
        return;
    m_EnabledVertexAttribs |= bit;
    glEnableVertexAttribArray(static_cast<GLuint>(index));
}

void ApiGLES::DisableVertexAttrib(int32_t index)
{
    const uint32_t bit = 1u << index;
    // Cleared even if the array is off already, because a constant attribute keeps a record while
    // its array is disabled. The stride of 0xFFFFFFFF stands for no setting, so the next
    // SetVertexAttrib finds a difference and writes to GL.
    m_VertexAttribs[index] = {0, 0, 0, 0xFFFFFFFFu, 0};
    m_ConstantVertexAttribs &= ~bit;
    if (m_CacheValid && (m_EnabledVertexAttribs & bit) == 0)
        return;
    m_EnabledVertexAttribs &= ~bit;
    glDisableVertexAttribArray(static_cast<GLuint>(index));
}

// Disables the attributes below limit that are not in keep, leaving attribute 0 alone in any case.
// With limit 16 and keep 0x7 the first step gives 0xFFF8. If 0, 1, 3 and 4 are enabled and 5 is
// constant, the records narrow that to 0x38, so 3, 4 and 5 are disabled.
void ApiGLES::DisableVertexAttribsExcept(uint32_t keep, int32_t limit)
{
    // A limit of 32 has its own case because shifting a 32-bit value by 32 is undefined.
    uint32_t visit = (limit >= 32 ? ~0u : (1u << limit) - 1u) & ~keep & ~1u;
    // Any other attribute is disabled with its record cleared already.
    if (m_CacheValid)
        visit &= m_EnabledVertexAttribs | m_ConstantVertexAttribs;
    // Each turn takes the lowest set bit and then clears it. The loop condition keeps 0 away from
    // __builtin_ctz, whose result for 0 is undefined.
    for (; visit != 0; visit &= visit - 1)
        DisableVertexAttrib(__builtin_ctz(visit));
}

// Points an attribute at buffer data, or gives it a constant value if stride is 0.
// DisableVertexAttrib wipes the record, so a constant is sent again on each call, while an
// unchanged array attribute stops at the comparison.
void ApiGLES::SetVertexAttrib(int32_t index, GLuint buffer, uint32_t format, int32_t components, uint32_t stride, uint64_t offset)
{
    if (stride != 0)
        EnableVertexAttrib(index);
    else
        DisableVertexAttrib(index);
    VertexAttrib& record = m_VertexAttribs[index];
    const VertexAttrib wanted{buffer, static_cast<uint16_t>(format), static_cast<uint16_t>(components), stride, offset};
    if (m_CacheValid && record.buffer == wanted.buffer && record.format == wanted.format && record.components == wanted.components &&
        record.stride == wanted.stride && record.offset == wanted.offset)
        return;
    record = wanted;
    if (stride == 0)
        m_ConstantVertexAttribs |= 1u << index;

    // The value carries the GL type together with flag bits. Integer data goes to the shader
    // unconverted, and normalized data is scaled, so that an unsigned byte of 255 arrives as 1.0.
    const uint64_t type = m_Translate->GetVertexType(format);
    // The pointer calls take their buffer from GL_ARRAY_BUFFER at the moment of the call, so the
    // bind has to come first. The pointer is then a byte offset into that buffer.
    BindCachedBuffer(kGLBufferTargetArray, buffer);
    const void* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
    if (stride != 0)
    {
        if ((type & TranslateGLES::kVertexTypeInteger) != 0)
            glVertexAttribIPointer(static_cast<GLuint>(index), components, static_cast<GLenum>(type), static_cast<GLsizei>(stride), pointer);
        else
            glVertexAttribPointer(static_cast<GLuint>(index),
                                  components,
                                  static_cast<GLenum>(type),
                                  (type & TranslateGLES::kVertexTypeNormalized) != 0 ? GL_TRUE : GL_FALSE,
                                  static_cast<GLsizei>(stride),
                                  pointer);
        return;
    }
    // A stride of 0 is a constant attribute, chosen by format and offset.
    static const GLfloat kFloatConstants[2][4] = {{0, 0, -1, 0}, {1, 0, 0, -1}};
    static const GLfloat kOtherConstants[6][4] = {{1, 1, 1, 1}, {0, 0, 1, 0}, {1, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    const GLfloat* value = nullptr;
    // Here offset selects a row of constants instead of a place in a buffer. Format 0 gives (0, 0,
    // -1, 0) at offset 0 and (1, 0, 0, -1) at any other. The other formats give four ones at
    // offset 4, (1, 0, 0, 1) at 12, and zeros at an offset not listed.
    if (format == 0)
        value = kFloatConstants[offset == 0 ? 0 : 1];
    else
        value = offset == 4    ? kOtherConstants[0]
                : offset == 8  ? kOtherConstants[1]
                : offset == 12 ? kOtherConstants[2]
                : offset == 16 ? kOtherConstants[3]
                               : kOtherConstants[4];
    glVertexAttrib4fv(static_cast<GLuint>(index), value);
}

// ---- Draws and compute -------------------------------------------------------------------------

void ApiGLES::DrawArrays(GfxPrimitiveType primitive, GLint first, GLsizei count, GLsizei instances)
{
    if (DropsDrawsInto(m_FramebufferBindings[kGLFramebufferDraw]))
        return;
    // GL accepts only patches while a program with tessellation is in use, so the requested
    // primitive gives way.
    const GLenum mode = m_CurrentProgramHasTessellation ? GL_PATCHES : kPrimitives[primitive];
    // Without instancing support a request for several instances draws one.
    if (instances > 1 && HasInstancing())
        glDrawArraysInstanced(mode, first, count, instances);
    else
        glDrawArrays(mode, first, count);
}

// Draws with indices from the bound element array buffer; indexOffset is a byte offset into it and
// not an index number. An indexSize of 4 means 32-bit indices, and any other value is read as
// 16-bit.
void ApiGLES::DrawElements(GfxPrimitiveType primitive, uintptr_t indexOffset, GLsizei count, GLint baseVertex, GLsizei instances, int32_t indexSize)
{
    if (indexSize == 4 && !m_Caps->has32BitIndexBuffer)
    {
        WarningString("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call");
        return;
    }
    if (DropsDrawsInto(m_FramebufferBindings[kGLFramebufferDraw]))
        return;
    const GLenum mode = m_CurrentProgramHasTessellation ? GL_PATCHES : kPrimitives[primitive];
    const GLenum type = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const void* indices = reinterpret_cast<const void*>(indexOffset);
    const bool instanced = instances > 1 && HasInstancing();
    // baseVertex reaches GL only where hasDrawBaseVertex is set; the plain calls below use the
    // indices as they stand.
    if (baseVertex != 0 && m_Caps->gles.hasDrawBaseVertex)
    {
        if (instanced)
            glDrawElementsInstancedBaseVertex(mode, count, type, indices, instances, baseVertex);
        else
            glDrawElementsBaseVertex(mode, count, type, indices, baseVertex);
    }
    else if (instanced)
        glDrawElementsInstanced(mode, count, type, indices, instances);
    else
        glDrawElements(mode, count, type, indices);
}

// The vertex and instance counts come from the command stored in the buffer at this byte offset,
// so there is no instance check as in DrawArrays.
void ApiGLES::DrawArraysIndirect(GfxPrimitiveType primitive, GLuint buffer, uintptr_t offset)
{
    if (DropsDrawsInto(m_FramebufferBindings[kGLFramebufferDraw]))
        return;
    BindCachedBuffer(kGLBufferTargetDrawIndirect, buffer);
    glDrawArraysIndirect(m_CurrentProgramHasTessellation ? GL_PATCHES : kPrimitives[primitive], reinterpret_cast<const void*>(offset));
}

void ApiGLES::DrawElementsIndirect(GfxPrimitiveType primitive, GLuint buffer, uintptr_t offset, int32_t indexSize)
{
    if (DropsDrawsInto(m_FramebufferBindings[kGLFramebufferDraw]))
        return;
    BindCachedBuffer(kGLBufferTargetDrawIndirect, buffer);
    glDrawElementsIndirect(m_CurrentProgramHasTessellation ? GL_PATCHES : kPrimitives[primitive],
                           indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(offset));
}

void ApiGLES::Dispatch(GLuint x, GLuint y, GLuint z)
{
    glDispatchCompute(x, y, z);
}

void ApiGLES::DispatchIndirect(GLuint buffer, GLintptr offset)
{
    // The three group counts are read from this buffer, at the byte offset given.
    BindCachedBuffer(kGLBufferTargetDispatchIndirect, buffer);
    glDispatchComputeIndirect(offset);
}

// ---- Debug labels ------------------------------------------------------------------------------

void ApiGLES::SetObjectLabel(int32_t objectKind, GLuint name, const char* text)
{
    if (!m_Caps->gles.hasDebugLabel)
        return;
    const GLenum kind = m_Translate->GetObjectLabelType(objectKind);
    // The two extensions mark NUL-terminated text differently: glObjectLabel by a negative length,
    // glLabelObject by a length of 0. A null entry point turns the call into a no-op.
    if (m_Caps->gles.hasKHRDebug)
    {
        if (glObjectLabel != nullptr)
            glObjectLabel(kind, name, -1, text);
    }
    else if (glLabelObject != nullptr)
        glLabelObject(kind, name, 0, text);
}

// Leaves length and buffer untouched if labels are unsupported or the entry point is null, so a
// caller that reads them anyway has to set them beforehand.
void ApiGLES::GetObjectLabel(int32_t objectKind, GLuint name, GLsizei bufferSize, GLsizei* length, char* buffer)
{
    if (!m_Caps->gles.hasDebugLabel)
        return;
    const GLenum kind = m_Translate->GetObjectLabelType(objectKind);
    if (m_Caps->gles.hasKHRDebug)
    {
        if (glGetObjectLabel != nullptr)
            glGetObjectLabel(kind, name, bufferSize, length, buffer);
    }
    else if (glGetObjectLabelEXT != nullptr)
        glGetObjectLabelEXT(kind, name, bufferSize, length, buffer);
}

// ---- State reset -------------------------------------------------------------------------------

void ApiGLES::ResetState(GLObjectPair defaultFramebuffer, GLObjectPair defaultVertexArray)
{
    // Brings the context current on this thread and the records to a common starting point, and
    // makes this thread the owner. m_CacheValid goes false before the first setter, so that no
    // record left from before suppresses a call, and becomes true only at the very end.
    const GraphicsCaps::GLES& gles = m_Caps->gles;
    m_CurrentContext = GetCurrentGLContextHandle();
    m_OwningThread = GetCurrentThreadID();
    m_CacheValid = false;
    m_EnabledCapabilities = 0;

    Disable(kGLCapDepthTest);
    Disable(kGLCapBlend);
    Disable(kGLCapSampleAlphaToCoverage);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    if (gles.hasFramebufferSRGBEnable)
        Disable(kGLCapFramebufferSRGB);
    Enable(kGLCapDither);
    if (gles.isDesktop && (gles.hasMultisampleRenderbuffer || gles.hasMultisampledRenderToTexture))
        Enable(kGLCapMultisample);
    if (gles.hasSeamlessCubemap)
        Enable(kGLCapTextureCubeMapSeamless);
    if (gles.hasProgramPointSize)
        Enable(kGLCapProgramPointSize);

    // The depth test ends up enabled, though it was switched off above. With GL_ALWAYS and depth
    // writes off, each fragment passes and the depth buffer keeps its contents.
    glDepthMask(GL_FALSE);
    Enable(kGLCapDepthTest);
    glDepthFunc(GL_ALWAYS);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        glStencilFuncSeparate(face, GL_ALWAYS, 0, 0xFF);
        glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    glStencilMask(0xFF);

    // Mode 2 culls back faces. GL_CW makes clockwise triangles the front ones, the reverse of GL's
    // own default.
    SetCullMode(2);
    glFrontFace(GL_CW);
    SetPolygonMode(false);
    SetClipDistances(0);

    for (GLuint& sampler : m_SamplerBindings)
        sampler = kGLESInvalidName;
    if (gles.hasSamplerObject)
        for (int32_t unit = 0; unit < TextureUnitCount(); ++unit)
            BindSampler(unit, 0);

    if (glBindBuffer == GLBindBufferWrapper)
        s_BoundArrayBuffer = 0;
    // Targets that are not bound below keep this marker, so their first bind goes to GL even for
    // buffer 0.
    for (GLuint& binding : m_BufferBindings)
        binding = kGLESInvalidName;
    // The array buffer goes before the element array buffer: an installed wrapper repeats the last
    // array buffer after an element bind, and this makes that one 0.
    BindCachedBuffer(kGLBufferTargetArray, 0);
    BindCachedBuffer(kGLBufferTargetElementArray, 0);
    if (gles.hasIndirectDraw)
        BindCachedBuffer(kGLBufferTargetDrawIndirect, 0);
    if (gles.hasCopyBuffer)
    {
        BindCachedBuffer(kGLBufferTargetCopyRead, 0);
        BindCachedBuffer(kGLBufferTargetCopyWrite, 0);
    }

    // The smaller of the device's limit and the number of records kept, so the loop exceeds
    // neither. Without uniform buffers it does not run.
    const int32_t uniformBindings = gles.hasUniformBuffer ? std::min(gles.maxUniformBufferBindings, kMaxUniformBufferBindings) : 0;
    for (int32_t i = 0; i < uniformBindings; ++i)
    {
        m_UniformBufferBindings[i] = {0, 0, 0};
        glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), 0);
    }
    // GL is not given a patch size here; the marker makes the next SetPatchVertices send its
    // count.
    m_PatchVertices = static_cast<GLint>(kGLESInvalidName);
    const auto resetIndexed = [&](GLuint* bindings, int32_t count, GLenum target) {
        for (int32_t i = 0; i < count; ++i)
        {
            // GL gets 0 while the record gets the marker, so the first later bind of an index is
            // sent even if it is for 0.
            bindings[i] = kGLESInvalidName;
            glBindBufferBase(target, static_cast<GLuint>(i), 0);
        }
    };
    if (gles.maxTransformFeedbackBufferBindings > 0)
        resetIndexed(m_TransformFeedbackBindings,
                     std::min(gles.maxTransformFeedbackBufferBindings, kMaxTransformFeedbackBindings),
                     GL_TRANSFORM_FEEDBACK_BUFFER);
    if (gles.hasComputeShader)
    {
        resetIndexed(m_ShaderStorageBindings, std::min(gles.maxShaderStorageBufferBindings, kMaxShaderStorageBindings), GL_SHADER_STORAGE_BUFFER);
        resetIndexed(m_AtomicCounterBindings, std::min(gles.maxAtomicCounterBufferBindings, kMaxAtomicCounterBindings), GL_ATOMIC_COUNTER_BUFFER);
        BindCachedBuffer(kGLBufferTargetDispatchIndirect, 0);
    }

    m_CurrentProgram = 0;
    m_CurrentProgramHasTessellation = false;
    glUseProgram(0);
    // The direct stencil calls above went past this record. Null makes the next SetStencilState
    // apply its state in full, even if it is the one used before the reset.
    m_StencilState = nullptr;

    // The active unit counts as unknown from here; the loop then unbinds the units from the
    // highest down to 0.
    m_ActiveTextureUnit = static_cast<int32_t>(kGLESInvalidName);
    for (int32_t unit = TextureUnitCount() - 1; unit >= 0; --unit)
    {
        m_TextureUnits[unit].name = 0;
        BindTexture(unit, 0, GL_TEXTURE_2D);
    }

    // Core OpenGL ES 2 does not have this setting. A value of 0 means that source rows are as long
    // as the image is wide.
    if (gles.featureLevel >= kGfxLevelES3)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Alignment 1 leaves no padding between rows: three RGB8 pixels take 9 bytes, where GL's
    // default of 4 would make it 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    m_FramebufferBindings[kGLFramebufferDraw] = m_FramebufferBindings[kGLFramebufferRead] = GLObjectPair{};
    BindFramebuffer(kGLFramebufferDraw, defaultFramebuffer);
    BindFramebuffer(kGLFramebufferRead, GLObjectPair{0, m_CurrentContext});

    m_DefaultVertexArray = defaultVertexArray;
    if (gles.hasVertexArrayObject)
    {
        m_VertexArrayBinding = GLObjectPair{};
        BindVertexArray(defaultVertexArray);
    }
    // This follows the bind of the default vertex array because GL keeps the attribute enables in
    // the vertex array that is bound.
    for (int32_t i = 0; i < VertexAttributeCount(); ++i)
        DisableVertexAttrib(i);
    // From here on the records describe GL, and setters may skip values that are already in place.
    m_CacheValid = true;
}
