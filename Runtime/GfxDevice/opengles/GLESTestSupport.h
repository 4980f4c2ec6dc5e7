#pragma once
// Test helpers of the OpenGL ES backend: one GL context for the test executable (Mesa's
// surfaceless EGL through the context kit), a call layer started on it, and counting wrappers
// that interpose on single entry points of a call layer's table.
#include <gtest/gtest.h>
#include <tuple>
#include <vector>
#include "Platform/EAGL/EAGL.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextHooksGLES.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/Argv.h"

// The context shared by every test, current on the main thread; created on first use.
inline EAGLContext* GetTestGLContext()
{
    static EAGLContext* const context = [] {
        EAGLContext* created = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
        if (created != nullptr)
            EAGLContext::SetCurrentContext(created);
        return created;
    }();
    return context;
}

// Context hooks over the shared test context that record the device events and frame
// statistics and give each device a headless back buffer of the back-buffer size, as the shell
// does; the master context is made current only while createSucceeds is set.
struct TestContextHooks
{
    static inline int32_t s_API = 3;
    static inline bool s_CreateSucceeds = true;
    static constexpr int32_t kBackBufferSize = 16;
    static inline std::vector<std::pair<int32_t, int32_t>> s_Events;
    static inline std::vector<GLESFrameStats> s_Stats;

    static void Install()
    {
        s_API = 3;
        s_CreateSucceeds = true;
        s_Events.clear();
        s_Stats.clear();
        GLESContextHooks hooks;
        hooks.selectedRenderingAPI = [] { return s_API; };
        hooks.createMasterGraphicsContext = [](int32_t) { return s_CreateSucceeds && EAGLContext::SetCurrentContext(GetTestGLContext()); };
        hooks.makeMainContextCurrent = [] { return EAGLContext::SetCurrentContext(GetTestGLContext()); };
        hooks.releaseCurrentContext = [] { EAGLContext::SetCurrentContext(nullptr); };
        hooks.sendFrameStatsToShell = [](const GLESFrameStats& stats) { s_Stats.push_back(stats); };
        hooks.sendDeviceEventToPlugins = [](int32_t renderer, int32_t eventType) { s_Events.emplace_back(renderer, eventType); };
        hooks.createBackBuffer = [](GfxDeviceGLES& device) { return CreateHeadlessBackBufferGLES(device, kBackBufferSize, kBackBufferSize); };
        hooks.releaseBackBuffer = [](GfxDeviceGLES& device) { ReleaseHeadlessBackBufferGLES(device); };
        SetGLESContextHooks(&hooks);
    }
    static void Remove()
    {
        SetGLESContextHooks(nullptr);
        EAGLContext::SetCurrentContext(GetTestGLContext());
    }
};

// Counts the calls of one entry point, keeps their arguments and forwards them to the function it
// replaced. Tag makes each wrapped entry point a type of its own.
template<typename Tag, typename Result, typename... Arguments>
struct GLCallCounter
{
    using Pointer = Result(GL_APIENTRYP)(Arguments...);
    static inline Pointer s_Real = nullptr;
    static inline std::vector<std::tuple<Arguments...>> s_Calls;

    static Result GL_APIENTRY Call(Arguments... arguments)
    {
        s_Calls.emplace_back(arguments...);
        return s_Real(arguments...);
    }
    static size_t Count() { return s_Calls.size(); }
};

// Replaces the pointer with its counter and clears the counter: CountGLCalls<struct BindTag>(api.glBindTexture).
template<typename Tag, typename Result, typename... Arguments>
GLCallCounter<Tag, Result, Arguments...>& CountGLCalls(Result(GL_APIENTRYP& pointer)(Arguments...))
{
    using Counter = GLCallCounter<Tag, Result, Arguments...>;
    static Counter counter;
    if (pointer != &Counter::Call)
    {
        Counter::s_Real = pointer;
        pointer = &Counter::Call;
    }
    Counter::s_Calls.clear();
    return counter;
}

// Starts a call layer with one command-line option present (its console lines dropped).
inline bool InitWithOption(ApiGLES& api, const char* option, int32_t& level)
{
    const char* argv[] = {"player", option};
    ParseCommandLine(2, argv);
    TestConsoleCapture console;
    const bool started = api.Init(GetGraphicsCaps(), level);
    ParseCommandLine(0, nullptr);
    return started;
}

// A call layer started on the shared context at a level (its console lines captured) and reset
// to the context's framebuffer 0. The capability record is the process's one.
class GLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetTestGLContext()) << "no GL context";
        m_Level = RequestedLevel();
        TestConsoleCapture console;
        ASSERT_TRUE(m_Api.Init(GetGraphicsCaps(), m_Level));
        m_Console = console.GetText();
        m_Api.ResetState(DefaultFramebuffer(), GLObjectPair{0, m_Api.GetCurrentContext()});
        ASSERT_TRUE(CheckGLError(m_Api, "set-up", __FILE__, __LINE__));
    }

    virtual int32_t RequestedLevel() const { return kGfxLevelES3; }
    GLObjectPair DefaultFramebuffer() const { return GLObjectPair{0, m_Api.GetCurrentContext()}; }

    ApiGLES m_Api;
    int32_t m_Level = 0;
    std::string m_Console;
};
