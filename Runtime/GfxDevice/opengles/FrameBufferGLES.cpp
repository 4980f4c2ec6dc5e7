#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"

namespace
{
// Passes the rectangle to GL unless GL already has it.
template<typename Call>
void ApplyRect(const RectInt& rect, RectInt& applied, bool& isApplied, Call call)
{
    if (isApplied && applied == rect)
        return;
    applied = rect;
    isApplied = true;
    call(rect.x, rect.y, rect.width, rect.height);
}
}

void FrameBufferGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    ApplyRect(rect, m_AppliedViewport, m_ViewportApplied, m_Api.glViewport);
}

void FrameBufferGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    ApplyRect(rect, m_AppliedScissor, m_ScissorApplied, m_Api.glScissor);
}

void FrameBufferGLES::ForgetAppliedState()
{
    m_AppliedViewport = RectInt();
    m_AppliedScissor = RectInt();
    m_ViewportApplied = m_ScissorApplied = false;
}
