// The OpenGL ES display buffers over the context kit. GL errors are not examined: every call here
// is valid for the objects the record holds.
#include "PlatformDependent/rEvoveZovize/DisplaySurfacesGLES.h"
#include <GLES3/gl3.h>
#include <cstring>
#include "Platform/EAGL/EAGL.h"
#include "Platform/UIKit/Log.h"
#include "Modules/ScreenCapture/Public/CaptureScreenshot.h"
#include "PlatformDependent/rEvoveZovize/DisplayEngineSurfacesGLES.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/UncaughtExceptionHandler.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
// One set of answers shared by the displays' records, all false until InitRenderingGLES has run.
struct ExtensionFlags
{
    bool discard = false;
    bool multisampling = false;
    bool packedDepthStencil = false;
};
ExtensionFlags s_Flags;
uint32_t s_PresentCopies = 0;

// Looks for the name as a whole space-separated word. A hit inside a longer name, such as one with
// a suffix after it, fails the neighbour test and the search goes on behind it. The answer is
// about the context current at the call.
bool HasExtension(const char* name)
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (const char* found = std::strstr(extensions, name); found != nullptr; found = std::strstr(found + length, name))
        if ((found == extensions || found[-1] == ' ') && (found[length] == ' ' || found[length] == '\0'))
            return true;
    return false;
}

bool IsGLES3(const VuzadDisplaySurfaceGLES& surface)
{
    return surface.api == apiOpenGLES3;
}

// Sample counts 0 and 1 both mean plain rendering, and a larger count is honoured only with the
// extension flag set. The buffers and the resolve go by this same test.
bool Multisampled(const VuzadDisplaySurfaceGLES& surface)
{
    return s_Flags.multisampling && surface.surfaceSamples > 1;
}

// The name is zeroed in the record itself, so a second call does nothing and later tests against 0
// see the buffer as gone.
void DeleteFramebuffer(uint32_t& name)
{
    if (name != 0)
        glDeleteFramebuffers(1, &name);
    name = 0;
}

void DeleteRenderbuffer(uint32_t& name)
{
    if (name != 0)
        glDeleteRenderbuffers(1, &name);
    name = 0;
}

void Invalidate(GLenum target, const GLenum* attachments, GLsizei count)
{
    // OpenGL ES 3 contexts carry the invalidate call; the discard extension's call is the same
    // operation on OpenGL ES 2 (Mesa gives an OpenGL ES 3 context for either API).
    glInvalidateFramebuffer(target, count, attachments);
}

// Scales the target onto the displayed buffer in the display's context (framebuffers are not
// shared between contexts); the framebuffer bindings and the scissor test are put back.
void CopyTargetToSystem(VuzadDisplaySurfaceGLES& surface)
{
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    // A blit is clipped by the scissor box of the draw framebuffer, so a box left enabled would
    // let only part of the picture through.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.targetFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface.systemFramebuffer);
    // The two rectangles may differ, for example 1280x720 onto 1920x1080, hence the linear filter,
    // which GL allows here because only colour is copied.
    glBlitFramebuffer(0,
                      0,
                      GLint(surface.targetWidth),
                      GLint(surface.targetHeight),
                      0,
                      0,
                      GLint(surface.systemWidth),
                      GLint(surface.systemHeight),
                      GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    // Only this copy is counted; the multisample resolve in PreparePresentGLES is not.
    ++s_PresentCopies;
}
}

// The new context takes the API of the one it shares with. Null gives null.
EAGLContext* CreateSharedContextGLES(EAGLContext* context)
{
    if (context == nullptr)
        return nullptr;
    return EAGLContext::InitWithAPIShared(context->GetAPI(), context);
}

void SetCurrentContextGLES(EAGLContext* context)
{
    EAGLContext::SetCurrentContext(context);
}

EAGLContext* CurrentContextGLES()
{
    return EAGLContext::CurrentContext();
}

// The previous context is read before the switch, as the destructor needs it. Nesting guards on
// one context is cheap: the inner one finds it already current, and neither its constructor nor
// its destructor switches.
ContextSwitchGuardGLES::ContextSwitchGuardGLES(EAGLContext* wanted)
    : m_Previous(CurrentContextGLES())
    , m_Wanted(wanted)
{
    if (m_Wanted != nullptr && m_Wanted != m_Previous)
        SetCurrentContextGLES(m_Wanted);
}

// Any api value other than apiMetal makes the record be read as the OpenGL ES variant, so api has
// to be set before a guard is built on it. Null also gives an empty guard.
ContextSwitchGuardGLES::ContextSwitchGuardGLES(const VuzadDisplaySurfaceBase* surface)
    : ContextSwitchGuardGLES(surface != nullptr && surface->api != apiMetal ? static_cast<const VuzadDisplaySurfaceGLES*>(surface)->context : nullptr)
{
}

ContextSwitchGuardGLES::~ContextSwitchGuardGLES()
{
    // The same condition as in the constructor, reversed: there is something to put back only if a
    // switch was asked for.
    if (m_Wanted == nullptr || m_Wanted == m_Previous)
        return;
    EAGLFault fault = EAGLFault::kNone;
    if (EAGLContext::SetCurrentContext(m_Previous, &fault))
        return;
    // The caller would go on issuing the engine's GL calls in the display's context: the process
    // ends here instead.
    NSLog("The previous GL context could not be made current again: %s", EAGLFaultText(fault));
    AbortWithTrap();
}

void InitRenderingGLES(int32_t api, EAGLContext* context)
{
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        // The flags keep their earlier values on this path.
        NSAssertionFailure("api == apiOpenGLES2 || api == apiOpenGLES3");
        return;
    }
    if (api == apiOpenGLES3)
    {
        // The context is not touched here, so it may be null for this API.
        s_Flags = {true, true, true};
        return;
    }
    // Only the extension queries need the context.
    ContextSwitchGuardGLES guard(context);
    s_Flags.discard = HasExtension("GL_EXT_discard_framebuffer");
    s_Flags.multisampling = HasExtension("GL_APPLE_framebuffer_multisample");
    s_Flags.packedDepthStencil = HasExtension("GL_OES_packed_depth_stencil");
}

bool IsDiscardSupportedGLES()
{
    return s_Flags.discard;
}

bool IsMultisamplingSupportedGLES()
{
    return s_Flags.multisampling;
}

bool IsPackedDepthStencilSupportedGLES()
{
    return s_Flags.packedDepthStencil;
}

void ResetRenderingGLES()
{
    s_Flags = ExtensionFlags();
    s_PresentCopies = 0;
}

uint32_t GetPresentCopyCountGLES()
{
    return s_PresentCopies;
}

// Can be called again on a record that already has buffers, since the old ones are destroyed
// first. The system size is not written here; the caller keeps it in step with the layer. On
// return the new framebuffer is bound in the display's context.
void CreateSystemBuffersGLES(VuzadDisplaySurfaceGLES& surface)
{
    DestroySystemBuffersGLES(surface);
    ContextSwitchGuardGLES guard(surface.context);
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // The layer is opaque unless the player settings ask for the framebuffer's alpha to be kept;
    // without settings it is opaque.
    if (surface.layer != nullptr)
        surface.layer->SetOpaque(settings == nullptr || !settings->preserveFramebufferAlpha);
    surface.colorFormat = kColorFormatRGBA8;
    glGenRenderbuffers(1, &surface.systemColorRenderbuffer);
    // The storage call below works on the bound renderbuffer, so the binding has to come first.
    glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer);
    if (surface.context != nullptr)
        surface.context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, surface.layer);
    glGenFramebuffers(1, &surface.systemFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.systemColorRenderbuffer);
}

// Safe to repeat: names already at 0 are skipped. The 0 bindings set at the start stay in the
// display's context afterwards.
void DestroySystemBuffersGLES(VuzadDisplaySurfaceGLES& surface)
{
    ContextSwitchGuardGLES guard(surface.context);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (surface.systemColorRenderbuffer != 0)
    {
        // The renderbuffer is bound once more so that the null drawable releases the layer's
        // storage from it before its name is deleted.
        glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer);
        if (surface.context != nullptr)
            surface.context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        DeleteRenderbuffer(surface.systemColorRenderbuffer);
    }
    // The depth buffer hangs on the system framebuffer when nothing else holds it.
    if (surface.targetFramebuffer == 0 && surface.msaaFramebuffer == 0)
        DeleteRenderbuffer(surface.depthRenderbuffer);
    DeleteFramebuffer(surface.systemFramebuffer);
}

// Run it after CreateSystemBuffersGLES, which sets the colour format used below, and before
// CreateDepthBufferGLES, which picks its framebuffer from those made here. With equal sizes, no
// video cache request and no multisampling it makes nothing, and targetFramebuffer stays 0 so that
// rendering falls to the system framebuffer.
void CreateTargetBuffersGLES(VuzadDisplaySurfaceGLES& surface)
{
    DestroyTargetBuffersGLES(surface);
    ContextSwitchGuardGLES guard(surface.context);
    // The video texture cache is not offered here: a target asked to use it is a plain texture.
    if (surface.targetWidth != surface.systemWidth || surface.targetHeight != surface.systemHeight || surface.usesVideoTextureCache)
    {
        // The texture binding is put back at the end of this block; the framebuffer binding is
        // left on the new target.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glGenTextures(1, &surface.targetTexture);
        glBindTexture(GL_TEXTURE_2D, surface.targetTexture);
        // The texture has a single level, and GL's default minifying filter expects mipmaps, which
        // would leave it incomplete for sampling. Clamping is what OpenGL ES 2 requires for sizes
        // that are not powers of two.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(surface.targetWidth), GLsizei(surface.targetHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &surface.targetFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.targetTexture, 0);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    }
    if (Multisampled(surface))
    {
        glGenRenderbuffers(1, &surface.msaaRenderbuffer);
        glGenFramebuffers(1, &surface.msaaFramebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, surface.msaaRenderbuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, surface.msaaFramebuffer);
        // Made in the target's size, not the system's, because the resolve does not scale.
        glRenderbufferStorageMultisample(
            GL_RENDERBUFFER, surface.surfaceSamples, surface.colorFormat, GLsizei(surface.targetWidth), GLsizei(surface.targetHeight));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.msaaRenderbuffer);
    }
}

// The depth renderbuffer is not deleted here. It was attached to one of these framebuffers, so
// after they are made anew CreateDepthBufferGLES has to run again to attach one.
void DestroyTargetBuffersGLES(VuzadDisplaySurfaceGLES& surface)
{
    ContextSwitchGuardGLES guard(surface.context);
    if (surface.targetTexture != 0)
        glDeleteTextures(1, &surface.targetTexture);
    surface.targetTexture = 0;
    // Both bindings are cleared, since OpenGL ES 3 keeps separate read and draw framebuffers.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    DeleteFramebuffer(surface.targetFramebuffer);
    DeleteRenderbuffer(surface.msaaRenderbuffer);
    DeleteFramebuffer(surface.msaaFramebuffer);
}

void CreateDepthBufferGLES(VuzadDisplaySurfaceGLES& surface)
{
    DestroyDepthBufferGLES(surface);
    // The test comes after the destroy, so turning depth off also drops a buffer made earlier.
    if (surface.noDepthStencil)
        return;
    ContextSwitchGuardGLES guard(surface.context);
    surface.depthFormat = s_Flags.packedDepthStencil ? kDepthFormatDepth24Stencil8 : kDepthFormatDepth24;
    glGenRenderbuffers(1, &surface.depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface.depthRenderbuffer);
    // Size and sample count have to match the colour buffer it joins, or the framebuffer is
    // incomplete.
    if (Multisampled(surface))
        glRenderbufferStorageMultisample(
            GL_RENDERBUFFER, surface.surfaceSamples, surface.depthFormat, GLsizei(surface.targetWidth), GLsizei(surface.targetHeight));
    else
        glRenderbufferStorage(GL_RENDERBUFFER, surface.depthFormat, GLsizei(surface.targetWidth), GLsizei(surface.targetHeight));
    // Depth goes where drawing goes: the multisampled framebuffer if there is one, then the
    // separate target, then the system framebuffer.
    const uint32_t framebuffer = surface.msaaFramebuffer != 0     ? surface.msaaFramebuffer
                                 : surface.targetFramebuffer != 0 ? surface.targetFramebuffer
                                                                  : surface.systemFramebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.depthRenderbuffer);
    // One packed renderbuffer serves both attachments. With the plain 24-bit depth format there is
    // no stencil at all.
    if (s_Flags.packedDepthStencil)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface.depthRenderbuffer);
}

void DestroyDepthBufferGLES(VuzadDisplaySurfaceGLES& surface)
{
    ContextSwitchGuardGLES guard(surface.context);
    DeleteRenderbuffer(surface.depthRenderbuffer);
}

// The order matters: the resolve fills the single-sample image, the capture and the copy read it,
// and only then are contents discarded. Call it before PresentGLES. Where discarding is supported,
// the next frame cannot count on the old contents of the target or multisampled buffers.
void PreparePresentGLES(VuzadDisplaySurfaceGLES& surface)
{
    // Colour stands first so that kAll + 1 with a count of 2 names depth and stencil alone.
    static const GLenum kAll[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    if (Multisampled(surface) && surface.msaaFramebuffer != 0)
    {
        // This guard ends with the block, so the capture below runs with the caller's context
        // current again.
        ContextSwitchGuardGLES guard(surface.context);
        const uint32_t destination = surface.targetFramebuffer != 0 ? surface.targetFramebuffer : surface.systemFramebuffer;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.msaaFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination);
        // Only colour is resolved, so the multisampled depth and stencil are already finished
        // with.
        if (IsGLES3(surface) || s_Flags.discard)
            Invalidate(GL_READ_FRAMEBUFFER, kAll + 1, 2);
        // A multisample resolve needs equal rectangles. The destination has the target's size in
        // either case: a separate target is made whenever the sizes differ, and otherwise the
        // system framebuffer is just as large.
        glBlitFramebuffer(0,
                          0,
                          GLint(surface.targetWidth),
                          GLint(surface.targetHeight),
                          0,
                          0,
                          GLint(surface.targetWidth),
                          GLint(surface.targetHeight),
                          GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    if (surface.screenCaptureEnabled != 0)
        if (ICaptureScreenshot* capture = GetICaptureScreenshot(); capture != nullptr && capture->IsCapturePending())
            CaptureBackBufferGLES(*capture);
    ContextSwitchGuardGLES guard(surface.context);
    if (surface.targetTexture != 0)
        CopyTargetToSystem(surface);
    if (s_Flags.discard)
    {
        if (surface.msaaFramebuffer != 0)
        {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.msaaFramebuffer);
            Invalidate(GL_READ_FRAMEBUFFER, kAll, 3);
        }
        if (surface.targetFramebuffer != 0)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFramebuffer);
            Invalidate(GL_FRAMEBUFFER, kAll, 3);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFramebuffer);
        // The colour attachment is left out because it is the picture about to be presented.
        Invalidate(GL_FRAMEBUFFER, kAll + 1, 2);
    }
}

// Without a context or a displayed renderbuffer there is nothing to show and the call returns. The
// present takes the bound renderbuffer, hence the binding first.
void PresentGLES(VuzadDisplaySurfaceGLES& surface)
{
    if (surface.context == nullptr || surface.systemColorRenderbuffer == 0)
        return;
    ContextSwitchGuardGLES guard(surface.context);
    glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer);
    surface.context->PresentRenderbuffer(GL_RENDERBUFFER);
}
