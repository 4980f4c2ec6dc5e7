#pragma once
// One record per GL context, found by its native handle: framebuffers and vertex arrays are not
// shared between contexts, so each context gets its own framebuffer state and vertex array
// object. The handle 1 stands for the main context (the one current when the device started);
// 0xDEADDEADDEADDEAD means none.
#include <cstdint>
#include <map>
#include <memory>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"

constexpr uint64_t kGLESMainContextHandle = 1;

struct ContextGLES
{
    ContextGLES(uint64_t handle, ApiGLES& api);

    uint64_t handle;
    ApiGLES& api;
    std::unique_ptr<FrameBufferGLES> frameBuffer;
    // Name 0 (context none) when the device has no vertex array objects.
    GLObjectPair vertexArray;
};

class ContextMapGLES
{
public:
    explicit ContextMapGLES(ApiGLES& api)
        : m_Api(api)
    {
    }
    // Deletes every record's vertex array object (framebuffer objects go with their contexts).
    ~ContextMapGLES();
    ContextMapGLES(const ContextMapGLES&) = delete;
    ContextMapGLES& operator=(const ContextMapGLES&) = delete;

    // Makes the context of the handle current, registering it on first sight, then resets the
    // call layer's cached state and GL's state to the defaults.
    void SetActive(uint64_t handle);
    // The current record's vertex array, made again when GL no longer knows it.
    GLObjectPair GetVertexArray();

    // Calls the function with every context's framebuffer state but the one given.
    template<typename Function>
    void ForEachOther(const FrameBufferGLES* except, Function function)
    {
        for (auto& entry : m_Contexts)
            if (entry.second->frameBuffer.get() != except)
                function(*entry.second->frameBuffer);
    }

    ContextGLES* GetCurrent() const { return m_Current; }
    ContextGLES* GetMain() const { return m_Main; }
    uint64_t GetCurrentHandle() const { return m_Current != nullptr ? m_Current->handle : kGLESNoContext; }
    size_t GetCount() const { return m_Contexts.size(); }

private:
    ApiGLES& m_Api;
    std::map<uint64_t, std::unique_ptr<ContextGLES>> m_Contexts;
    ContextGLES* m_Current = nullptr;
    ContextGLES* m_Main = nullptr;
};
