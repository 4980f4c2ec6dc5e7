/*
 * Switches the device between GL contexts and keeps the objects that belong to each. SetActive
 * finds or creates the record of a handle, makes it the current one and resets the call layer with
 * that record's framebuffer and vertex array. GetVertexArray works on the current record and
 * replaces a vertex array GL has lost.
 */
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"

// The context has to be current in the call layer already: framebuffer name 0 is paired with the
// current context, and the vertex array is created in it.
ContextGLES::ContextGLES(uint64_t contextHandle, ApiGLES& callLayer)
    : handle(contextHandle)
    , api(callLayer)
    , frameBuffer(std::make_unique<FrameBufferGLES>(callLayer, GLObjectPair{0, callLayer.GetCurrentContext()}))
    , vertexArray(callLayer.GetCaps().gles.hasVertexArrayObject ? callLayer.CreateVertexArray() : GLObjectPair{0, kGLESNoContext})
{
}

ContextMapGLES::~ContextMapGLES()
{
    for (auto& entry : m_Contexts)
    {
        entry.second->frameBuffer->Shutdown();
        GLObjectPair& vertexArray = entry.second->vertexArray;
        if (vertexArray.name != 0 && vertexArray.name != kGLESInvalidName && m_Api.glDeleteVertexArrays != nullptr)
            m_Api.glDeleteVertexArrays(1, &vertexArray.name);
    }
    m_Contexts.clear();
    m_Current = m_Main = nullptr;
}

void ContextMapGLES::SetActive(uint64_t handle)
{
    bool lookUp = true;
    if (handle == kGLESMainContextHandle)
    {
        m_Api.SetCurrentContext(GetCurrentGLContextHandle());
        // Once a record exists, handle 1 means m_Main, whatever handle that record was registered
        // under.
        if (!m_Contexts.empty())
        {
            m_Current = m_Main;
            lookUp = false;
        }
    }
    else if (handle != kGLESNoContext)
    {
        m_Api.SetCurrentContext(handle);
    }
    // A handle that is already current keeps its record, but the state reset below still runs.
    if (lookUp && handle != GetCurrentHandle())
    {
        // The map inserts a null pointer for an unknown handle, which is how first sight is
        // noticed.
        std::unique_ptr<ContextGLES>& record = m_Contexts[handle];
        if (record == nullptr)
        {
            record = std::make_unique<ContextGLES>(handle, m_Api);
            if (m_Main == nullptr)
                m_Main = record.get();
        }
        m_Current = record.get();
    }
    m_Api.ResetState(m_Current->frameBuffer->GetDefaultFramebuffer(), m_Current->vertexArray);
}

GLObjectPair ContextMapGLES::GetVertexArray()
{
    if (m_Current == nullptr)
        return GLObjectPair{0, kGLESNoContext};
    if (m_Api.GetCaps().gles.hasVertexArrayObject && !m_Api.IsVertexArray(m_Current->vertexArray))
    {
        // GL knows a vertex array only once it was bound: unbound, it would be made again on every
        // request.
        m_Current->vertexArray = m_Api.CreateVertexArray();
        m_Api.BindVertexArray(m_Current->vertexArray);
    }
    return m_Current->vertexArray;
}
