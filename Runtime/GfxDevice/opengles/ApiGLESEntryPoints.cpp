// The call layer's start-up: the entry-point lookup and table, the extension query, the GL error
// check and the start-up sequence.
#include <EGL/egl.h>
#include <dlfcn.h>
#include <cstring>
#include <string_view>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/ExtensionsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Argv.h"

// Set by ApiGLES::Init to the object being initialised. It is a plain pointer and owns nothing, so
// that object has to outlive its use through here.
ApiGLES* gActiveApiGLES = nullptr;

namespace
{
// Suffixed names: the process namespace first; the EGL loader only for an extension the context
// reported (it answers non-null for any name, so it cannot tell a missing function).
template<typename Pointer>
void LoadSuffixed(Pointer& pointer, const char* name, bool extensionPresent, bool replace = false)
{
    // The first lookup that succeeds wins, so where several names feed one pointer the order of
    // the calls is their order of preference. With replace set, a pointer that is already filled
    // is looked up again.
    if (pointer != nullptr && !replace)
        return;
    void* found = LoadGLEntryPoint(name);
    if (found == nullptr && extensionPresent)
        found = reinterpret_cast<void*>(eglGetProcAddress(name));
    // A failed lookup leaves the pointer as it was. Even a replacing call therefore cannot turn a
    // working core pointer into null.
    if (found != nullptr)
        pointer = reinterpret_cast<Pointer>(found);
}

// Fills a pointer that is still null from the process namespace alone. The EGL loader is not
// asked, so a missing core function stays null and callers can test for it.
template<typename Pointer>
void LoadCore(Pointer& pointer, const char* name)
{
    if (pointer == nullptr)
        pointer = reinterpret_cast<Pointer>(LoadGLEntryPoint(name));
}

// Maps a GL error code to fixed text with static lifetime, so the caller has nothing to free.
// Codes outside 0x500 to 0x506 share one fallback text, for example 0x1234.
const char* GLErrorText(GLenum error)
{
    switch (error)
    {
        case 0x500: return "GL_INVALID_ENUM: enum argument out of range";
        case 0x501: return "GL_INVALID_VALUE: Numeric argument out of range";
        case 0x502: return "GL_INVALID_OPERATION: Operation illegal in current state";
        case 0x503: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
        case 0x504: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
        case 0x505: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
        case 0x506: return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
        default: return "Unknown error";
    }
}
}

// Looks a name up among the libraries already loaded into the process. The handle is opened on the
// first call and kept for the life of the process, and initialising a function-local static is
// thread-safe. Null comes back when the name is not exported or the handle could not be opened.
void* LoadGLEntryPoint(const char* name)
{
    static void* const process = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL);
    return process != nullptr ? dlsym(process, name) : nullptr;
}

// Loads just enough to ask the context for its extensions. Init needs these three before the full
// table, because the extension list decides how the rest of the table is filled.
void ApiGLES::LoadBasicEntryPoints()
{
    glGetString = reinterpret_cast<PFNGLGETSTRINGPROC>(LoadGLEntryPoint("glGetString"));
    glGetIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(LoadGLEntryPoint("glGetIntegerv"));
    glGetStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(LoadGLEntryPoint("glGetStringi"));
}

// Fills the whole table by plain assignment, overwriting whatever a pointer held before, and then
// lets the extension pass fill the gaps. The extensions must have been parsed by then, since that
// pass asks HasGLExtension.
void ApiGLES::LoadEntryPoints(int32_t level)
{
// The member name doubles as the symbol name through #name, so each entry in the list must be
// spelled exactly like the GL function it stands for.
#define VZ_GLES_LOAD_ENTRY_POINT(name, type) name = reinterpret_cast<type>(LoadGLEntryPoint(#name));
    VZ_GLES_CORE_ENTRY_POINTS(VZ_GLES_LOAD_ENTRY_POINT)
#undef VZ_GLES_LOAD_ENTRY_POINT
    // Only OpenGL ES 3.2 has the unsuffixed blend barrier.
    if (level != kGfxLevelES32)
        glBlendBarrier = nullptr;
    // Runs last because most of its lookups fill only null pointers. This is also why the blend
    // barrier is cleared first: a symbol exported by the library would otherwise block the KHR or
    // NV variant.
    LoadExtensionEntryPoints(level);
}

// Fills what the core table left null with functions from reported extensions, or with core names
// for some levels. Inside a branch that has already tested an extension, the literal true tells
// LoadSuffixed that the EGL loader may be asked.
void ApiGLES::LoadExtensionEntryPoints(int32_t level)
{
    const auto has = [](GLExtension extension) { return HasGLExtension(extension); };

    if (has(kGLExt_ARB_draw_buffers_blend))
    {
        LoadSuffixed(glBlendFuncSeparatei, "glBlendFuncSeparateiARB", true);
        LoadSuffixed(glBlendEquationi, "glBlendEquationiARB", true);
        LoadSuffixed(glBlendEquationSeparatei, "glBlendEquationSeparateiARB", true);
    }
    const bool msrtt = has(kGLExt_EXT_multisampled_render_to_texture);
    const bool msrttIMG = has(kGLExt_IMG_multisampled_render_to_texture);
    // The one lookup that replaces a pointer already filled from the core table. If neither source
    // yields the EXT function, the core pointer stays, and the IMG, APPLE and NV names below are
    // tried only when it is still null.
    LoadSuffixed(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT", msrtt, true);
    LoadSuffixed(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT", msrtt);
    LoadSuffixed(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG", msrttIMG);
    LoadSuffixed(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG", msrttIMG);
    LoadSuffixed(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE", has(kGLExt_APPLE_framebuffer_multisample));
    LoadSuffixed(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV", has(kGLExt_NV_framebuffer_multisample));
    LoadSuffixed(glResolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE", has(kGLExt_APPLE_framebuffer_multisample));

    const bool khrDebug = has(kGLExt_KHR_debug);
    // Below ES 3.2 the debug functions come from KHR_debug under suffixed names. From ES 3.2
    // upwards the unsuffixed names are looked up instead, whether or not the extension is
    // reported.
    if (level < kGfxLevelES32)
    {
        LoadSuffixed(glDebugMessageControl, "glDebugMessageControlKHR", khrDebug);
        LoadSuffixed(glDebugMessageCallback, "glDebugMessageCallbackKHR", khrDebug);
        LoadSuffixed(glDebugMessageInsert, "glDebugMessageInsertKHR", khrDebug);
        LoadSuffixed(glObjectLabel, "glObjectLabelKHR", khrDebug);
        LoadSuffixed(glGetObjectLabel, "glGetObjectLabelKHR", khrDebug);
        LoadSuffixed(glPushDebugGroup, "glPushDebugGroupKHR", khrDebug);
        LoadSuffixed(glPopDebugGroup, "glPopDebugGroupKHR", khrDebug);
    }
    else
    {
        LoadCore(glDebugMessageControl, "glDebugMessageControl");
        LoadCore(glDebugMessageCallback, "glDebugMessageCallback");
        LoadCore(glDebugMessageInsert, "glDebugMessageInsert");
        LoadCore(glObjectLabel, "glObjectLabel");
        LoadCore(glGetObjectLabel, "glGetObjectLabel");
        LoadCore(glPushDebugGroup, "glPushDebugGroup");
        LoadCore(glPopDebugGroup, "glPopDebugGroup");
    }
    const bool marker = has(kGLExt_EXT_debug_marker);
    const bool label = has(kGLExt_EXT_debug_label);
    LoadSuffixed(glPushGroupMarker, "glPushGroupMarkerEXT", marker);
    LoadSuffixed(glPopGroupMarker, "glPopGroupMarkerEXT", marker);
    LoadSuffixed(glLabelObject, "glLabelObjectEXT", label);
    LoadSuffixed(glGetObjectLabelEXT, "glGetObjectLabelEXT", label);

    // Queries: the EXT names, then once more the same four with the NV 64-bit result.
    const bool disjoint = has(kGLExt_EXT_disjoint_timer_query);
    const bool nvTimer = has(kGLExt_NV_timer_query);
    // The EXT result function is tried in the first pass and the NV one in the second, so NV is
    // used only if EXT gave nothing. Queries that are already loaded pass through the second round
    // unchanged.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        LoadSuffixed(glGenQueries, "glGenQueriesEXT", disjoint);
        LoadSuffixed(glDeleteQueries, "glDeleteQueriesEXT", disjoint);
        LoadSuffixed(glBeginQuery, "glBeginQueryEXT", disjoint);
        LoadSuffixed(glEndQuery, "glEndQueryEXT", disjoint);
        if (pass == 0)
            LoadSuffixed(glGetQueryObjectui64v, "glGetQueryObjectui64vEXT", disjoint);
        else
            LoadSuffixed(glGetQueryObjectui64v, "glGetQueryObjectui64vNV", nvTimer);
    }

    // ES 3.1 takes the buffer texture function from its extension, while ES 3.2 and the desktop
    // levels use the core name. At other levels this step leaves the pointer alone.
    if (level == kGfxLevelES32 || (level >= kGfxLevelCore43 && level <= kGfxLevelCore45))
        LoadCore(glTexBuffer, "glTexBuffer");
    else if (level == kGfxLevelES31 || level == kGfxLevelES31AEP)
        LoadSuffixed(glTexBuffer, "glTexBufferEXT", has(kGLExt_EXT_texture_buffer));
    // Only the first matching branch runs. ARB_texture_view defines its function without a suffix,
    // so it shares the core lookup, and OES is preferred to EXT when both are reported.
    if (level >= kGfxLevelCore43 && level <= kGfxLevelCore45)
        LoadCore(glTextureView, "glTextureView");
    else if (has(kGLExt_ARB_texture_view))
        LoadCore(glTextureView, "glTextureView");
    else if (has(kGLExt_OES_texture_view))
        LoadSuffixed(glTextureView, "glTextureViewOES", true);
    else if (has(kGLExt_EXT_texture_view))
        LoadSuffixed(glTextureView, "glTextureViewEXT", true);

    if (has(kGLExt_OES_texture_3D))
    {
        LoadSuffixed(glTexImage3D, "glTexImage3DOES", true);
        LoadSuffixed(glTexSubImage3D, "glTexSubImage3DOES", true);
    }
    if (has(kGLExt_OES_vertex_array_object))
    {
        LoadSuffixed(glBindVertexArray, "glBindVertexArrayOES", true);
        LoadSuffixed(glDeleteVertexArrays, "glDeleteVertexArraysOES", true);
        LoadSuffixed(glGenVertexArrays, "glGenVertexArraysOES", true);
    }
    if (has(kGLExt_EXT_draw_buffers))
        LoadSuffixed(glDrawBuffers, "glDrawBuffersEXT", true);
    else if (has(kGLExt_NV_draw_buffers))
        LoadSuffixed(glDrawBuffers, "glDrawBuffersNV", true);
    if (has(kGLExt_NV_read_buffer))
        LoadSuffixed(glReadBuffer, "glReadBufferNV", true);
    if (has(kGLExt_NV_framebuffer_blit))
        LoadSuffixed(glBlitFramebuffer, "glBlitFramebufferNV", true);
    // The older discard call takes the same arguments as glInvalidateFramebuffer (target, count,
    // attachment list), so it can stand in the same pointer.
    if (has(kGLExt_EXT_discard_framebuffer))
        LoadSuffixed(glInvalidateFramebuffer, "glDiscardFramebufferEXT", true);
    if (has(kGLExt_EXT_map_buffer_range))
    {
        LoadSuffixed(glMapBufferRange, "glMapBufferRangeEXT", true);
        LoadSuffixed(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT", true);
        // The enclosing branch has not tested OES_mapbuffer, so it is tested here before the EGL
        // loader may be asked for an OES name. If that finds a function, the EXT lookup below
        // changes nothing.
        LoadSuffixed(glUnmapBuffer, "glUnmapBufferOES", has(kGLExt_OES_mapbuffer));
        LoadSuffixed(glUnmapBuffer, "glUnmapBufferEXT", true);
    }
    // Covers contexts that report OES_mapbuffer without EXT_map_buffer_range. When both are
    // reported, glUnmapBuffer is normally filled by now and is kept.
    if (has(kGLExt_OES_mapbuffer))
    {
        LoadSuffixed(glMapBuffer, "glMapBufferOES", true);
        LoadSuffixed(glUnmapBuffer, "glUnmapBufferOES", true);
    }
    if (has(kGLExt_OES_get_program_binary))
    {
        LoadSuffixed(glGetProgramBinary, "glGetProgramBinaryOES", true);
        LoadSuffixed(glProgramBinary, "glProgramBinaryOES", true);
    }
    if (has(kGLExt_OES_EGL_image))
        LoadSuffixed(glEGLImageTargetTexture2D, "glEGLImageTargetTexture2DOES", true);
    if (has(kGLExt_OES_copy_image))
        LoadSuffixed(glCopyImageSubData, "glCopyImageSubDataOES", true);
    else if (has(kGLExt_EXT_copy_image))
        LoadSuffixed(glCopyImageSubData, "glCopyImageSubDataEXT", true);
    if (has(kGLExt_OES_tessellation_shader))
        LoadSuffixed(glPatchParameteri, "glPatchParameteriOES", true);
    else if (has(kGLExt_EXT_tessellation_shader))
        LoadSuffixed(glPatchParameteri, "glPatchParameteriEXT", true);
    if (has(kGLExt_OES_draw_elements_base_vertex))
    {
        LoadSuffixed(glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES", true);
        LoadSuffixed(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES", true);
    }
    else if (has(kGLExt_EXT_draw_elements_base_vertex))
    {
        LoadSuffixed(glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT", true);
        LoadSuffixed(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT", true);
    }
    if (has(kGLExt_ARB_sparse_texture))
        LoadSuffixed(glTexPageCommitment, "glTexPageCommitmentARB", true);
    else if (has(kGLExt_EXT_sparse_texture))
        LoadSuffixed(glTexPageCommitment, "glTexPageCommitmentEXT", true);
    if (has(kGLExt_EXT_texture_storage))
    {
        LoadSuffixed(glTexStorage2D, "glTexStorage2DEXT", true);
        LoadSuffixed(glTexStorage3D, "glTexStorage3DEXT", true);
    }
    // On ES 3.2 the core barrier is normally loaded already and stays. At other levels
    // LoadEntryPoints has cleared it, so without either extension it remains null unless the
    // process exports the name looked up.
    if (has(kGLExt_KHR_blend_equation_advanced))
        LoadSuffixed(glBlendBarrier, "glBlendBarrierKHR", true);
    else if (has(kGLExt_NV_blend_equation_advanced))
        LoadSuffixed(glBlendBarrier, "glBlendBarrierNV", true);
    // Limited to the ES 3.0 to 3.2 range, both ends included. The multisampled variant is looked
    // up only when its own extension is reported as well as OVR_multiview.
    if (level >= kGfxLevelES3 && level <= kGfxLevelES32 && has(kGLExt_OVR_multiview))
    {
        LoadSuffixed(glFramebufferTextureMultiview, "glFramebufferTextureMultiviewOVR", true);
        if (has(kGLExt_OVR_multiview_multisampled_render_to_texture))
            LoadSuffixed(glFramebufferTextureMultisampleMultiview, "glFramebufferTextureMultisampleMultiviewOVR", true);
    }
    LoadCore(glTexImage2DMultisample, "glTexImage2DMultisample");
    LoadCore(glTexStorage2DMultisample, "glTexStorage2DMultisample");
    if (has(kGLExt_ARB_direct_state_access))
        LoadCore(glGetTextureParameteriv, "glGetTextureParameteriv");
}

// Asks the current context afresh on each call and compares whole names, because one extension
// name can be the beginning of another. Returns false for a null name, when the option turns
// extensions off, or when the needed GL functions are not loaded.
bool ApiGLES::QueryExtension(const char* name) const
{
    if (HasCommandLineArgument("no-extensions") || name == nullptr)
        return false;
    const std::string_view wanted(name);
    // ES 2 offers its extensions only as one string separated by spaces. Later levels are read by
    // index, which needs glGetStringi.
    if (m_Caps->gles.featureLevel == kGfxLevelES2)
    {
        if (glGetString == nullptr)
            return false;
        dynamic_array<std::string_view> pieces(kMemTempAlloc);
        SplitGLExtensionString(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), pieces);
        for (const std::string_view& piece : pieces)
            if (piece == wanted)
                return true;
        return false;
    }
    if (glGetIntegerv == nullptr || glGetStringi == nullptr)
        return false;
    // Starts at zero because a failing glGetIntegerv leaves its output untouched; the loop then
    // does not run.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension != nullptr && wanted == extension)
            return true;
    }
    return false;
}

// Needs the GL context to be current on the calling thread, since the context handle and the
// thread are recorded here and GL is queried at once. Returns false if glGetString cannot be
// found, before anything depends on the extension list.
bool ApiGLES::Init(GraphicsCaps& caps, int32_t& level)
{
    m_Caps = &caps;
    m_CurrentContext = GetCurrentGLContextHandle();
    m_OwningThread = GetCurrentThreadID();
    gActiveApiGLES = this;
    caps.gles.featureLevel = level;

    LoadBasicEntryPoints();
    if (glGetString == nullptr)
        return false;
    dynamic_array<std::string_view> extensions(kMemTempAlloc);
    // The order matters: the basic functions read the extension strings, parsing makes
    // HasGLExtension answer for this context, and only then can LoadEntryPoints choose between
    // suffixed names.
    QueryGLExtensionStrings(*this, level, extensions);
    ParseGLExtensions(extensions);
    LoadEntryPoints(level);

    GraphicsCapsGLES::Init(*this, caps, level, extensions);
    m_Translate->Init(caps, level);
    GraphicsCapsGLES::InitFormatSampleCounts(*this, caps);

    for (TextureUnit& unit : m_TextureUnits)
        unit.target = GL_TEXTURE_2D;
    // Tested after the caps have been initialised. It also has to follow LoadEntryPoints, which
    // assigns the table pointers outright and would overwrite one replaced earlier.
    if (caps.gles.hasLostArrayBufferBindingWorkaround)
        InstallBindBufferWrapper();
    return true;
}

// Reads errors until GL reports none, since more than one can be pending. Returns true only if
// nothing was logged, and also when glGetError is not loaded, as nothing can then be checked.
bool CheckGLError(const ApiGLES& api, const char* message, const char* file, int32_t line)
{
    if (api.glGetError == nullptr)
        return true;
    int32_t logged = 0;
    for (GLenum error = api.glGetError(); error != GL_NO_ERROR; error = api.glGetError())
    {
        const char* text = GLErrorText(error);
        // An empty message counts like a null one, so the log line does not begin with a bare
        // colon.
        if (message != nullptr && message[0] != '\0')
            ReportFormatted(file, line, kModeAssert, 0, "%s: %s", message, text);
        else
            ReportFormatted(file, line, kModeAssert, 0, "%s", text);
        // Bounds the loop in case glGetError keeps returning errors. The count is raised before
        // the comparison, so the tenth error passes (10 > 10 is false) and the eleventh is logged
        // and then stops the loop. Later errors stay pending.
        if (++logged > 10)
        {
            PrintConsoleMessage("GLES: error count exceeds %i, stop reporting errors\n", 10);
            return false;
        }
    }
    return logged == 0;
}
