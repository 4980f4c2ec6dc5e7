#pragma once
// The framebuffer state of one GL context: its default framebuffer and the viewport and scissor
// rectangles, which reach GL only when they differ from what GL last received. Render targets
// and render passes are not part of it yet: requests apply at once to the bound framebuffer.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

class FrameBufferGLES
{
public:
    FrameBufferGLES(ApiGLES& api, GLObjectPair defaultFramebuffer)
        : m_Api(api)
        , m_DefaultFramebuffer(defaultFramebuffer)
    {
    }

    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    // GL's state was reset: the next request reaches GL whatever it is.
    void ForgetAppliedState();

    GLObjectPair GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    const RectInt& GetRequestedViewport() const { return m_RequestedViewport; }
    const RectInt& GetRequestedScissor() const { return m_RequestedScissor; }

private:
    ApiGLES& m_Api;
    GLObjectPair m_DefaultFramebuffer;
    RectInt m_RequestedViewport, m_RequestedScissor;
    RectInt m_AppliedViewport, m_AppliedScissor;
    bool m_ViewportApplied = false;
    bool m_ScissorApplied = false;
};
