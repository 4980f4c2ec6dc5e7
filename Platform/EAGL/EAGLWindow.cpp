// The window present of the context kit: the layer's renderbuffer is blitted onto the attached
// window's default framebuffer and swapped. The context is current with the window surface only
// for the present, on the presenting thread, and every binding the present touches is put back,
// so the engine never sees the window.
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <mutex>
#include <vector>
#include "Platform/EAGL/EAGL.h"
#include "Platform/EAGL/EAGLDisplay.h"

namespace
{
struct PresentWindow
{
    // Held for a whole present, so that a detach or a resize waits for it.
    std::mutex mutex;
    uint64_t xWindow = 0;
    int32_t width = 0;
    int32_t height = 0;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLConfig config = nullptr;
};

PresentWindow& Window()
{
    static PresentWindow window;
    return window;
}

// Caller holds the window's lock; the surface is current nowhere then.
void DestroySurface(PresentWindow& window)
{
    if (window.surface != EGL_NO_SURFACE)
        eglDestroySurface(EAGLGetDisplay(), window.surface);
    window.surface = EGL_NO_SURFACE;
    window.config = nullptr;
}

// The bindings and state a present touches. Making a context current with a window surface for
// the first time also sets its viewport and scissor box to the window's size.
struct SavedBindings
{
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint renderbuffer = 0;
    GLboolean scissorTest = GL_FALSE;
    GLint scissorBox[4] = {};
    GLint viewport[4] = {};

    SavedBindings()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        glGetIntegerv(GL_VIEWPORT, viewport);
    }
    void Restore() const
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
        if (scissorTest)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
};

void SetFault(EAGLFault* out, EAGLFault fault)
{
    if (out != nullptr)
        *out = fault;
}
}

bool EAGLAttachPresentWindow(uint64_t xWindow, int32_t pixelWidth, int32_t pixelHeight, EAGLFault* fault)
{
    SetFault(fault, EAGLFault::kNone);
    if (!EAGLIsWindowHostDisplay())
    {
        SetFault(fault, EAGLFault::kNotWindowHost);
        return false;
    }
    if (xWindow == 0 || pixelWidth <= 0 || pixelHeight <= 0)
    {
        SetFault(fault, EAGLFault::kBadWindow);
        return false;
    }
    PresentWindow& window = Window();
    std::lock_guard<std::mutex> lock(window.mutex);
    if (window.xWindow != xWindow || window.width != pixelWidth || window.height != pixelHeight)
        DestroySurface(window);
    window.xWindow = xWindow;
    window.width = pixelWidth;
    window.height = pixelHeight;
    return true;
}

void EAGLDetachPresentWindow()
{
    PresentWindow& window = Window();
    std::lock_guard<std::mutex> lock(window.mutex);
    DestroySurface(window);
    window.xWindow = 0;
    window.width = window.height = 0;
}

bool EAGLHasPresentWindow()
{
    PresentWindow& window = Window();
    std::lock_guard<std::mutex> lock(window.mutex);
    return window.xWindow != 0;
}

bool EAGLContext::PresentToWindow(const char* dumpFolder, bool& attached, EAGLFault* fault)
{
    PresentWindow& window = Window();
    std::lock_guard<std::mutex> lock(window.mutex);
    attached = window.xWindow != 0;
    if (!attached)
        return false;
    EGLDisplay display = EAGLGetDisplay();
    const EGLContext context = static_cast<EGLContext>(m_Context);
    if (window.surface != EGL_NO_SURFACE && window.config != m_Config)
        DestroySurface(window);
    bool made = false;
    if (window.surface == EGL_NO_SURFACE)
    {
        window.surface = eglCreateWindowSurface(display, static_cast<EGLConfig>(m_Config), EGLNativeWindowType(window.xWindow), nullptr);
        if (window.surface == EGL_NO_SURFACE)
        {
            SetFault(fault, EAGLFault::kNoWindowSurface);
            return false;
        }
        window.config = m_Config;
        made = true;
    }

    const SavedBindings saved;
    if (eglMakeCurrent(display, window.surface, window.surface, context) != EGL_TRUE)
    {
        SetFault(fault, EAGLFault::kMakeCurrentFailed);
        return false;
    }
    // A swap never waits for the screen's refresh: the display link paces the frames.
    if (made)
        eglSwapInterval(display, 0);
    if (m_BlitFramebuffer == 0)
        glGenFramebuffers(1, &m_BlitFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_BlitFramebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_DrawableRenderbuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    // Both have their first row at the bottom, so the frame is upright without a flip.
    const bool sameSize = m_DrawableWidth == window.width && m_DrawableHeight == window.height;
    glBlitFramebuffer(
        0, 0, m_DrawableWidth, m_DrawableHeight, 0, 0, window.width, window.height, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    bool shown = true;
    if (dumpFolder != nullptr)
    {
        // The window's frame, read back before the swap leaves the back buffer undefined.
        std::vector<uint8_t> pixels;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        EAGLReadBoundPixels(window.width, window.height, pixels);
        if (!EAGLWritePNG(EAGLNextDumpPath(dumpFolder), pixels.data(), window.width, window.height))
        {
            SetFault(fault, EAGLFault::kDumpFailed);
            shown = false;
        }
    }
    if (eglSwapBuffers(display, window.surface) != EGL_TRUE && shown)
    {
        SetFault(fault, EAGLFault::kSwapFailed);
        shown = false;
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    saved.Restore();
    return shown;
}
