/*
 * Checks the context kit against the real EGL and GL libraries: creation, per-thread currency,
 * release across threads and the host's API limit. Several checks compare the kit's own idea of
 * the current context with eglGetCurrentContext, so that the two cannot drift apart unnoticed. The
 * last test changes host options that context creation reads, and sets them again at its end.
 */
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include "Platform/EAGL/EAGL.h"
#include "Platform/Host/Host.h"

namespace
{
// Runs a function on a new thread and waits for it.
template<typename Function>
void OnOtherThread(Function function)
{
    // The join keeps the steps of a test in order: what the function did is finished before the
    // caller goes on.
    std::thread thread(function);
    thread.join();
}
}

TEST(EAGLContext, CreatesAnESContextForEitherAPIAndRefusesOthers)
{
    for (EAGLRenderingAPI api : {kEAGLRenderingAPIOpenGLES2, kEAGLRenderingAPIOpenGLES3})
    {
        // Starts as a fault so that the kNone check below proves that a successful call resets it.
        EAGLFault fault = EAGLFault::kCreateFailed;
        EAGLContext* context = EAGLContext::InitWithAPI(api, &fault);
        ASSERT_NE(nullptr, context) << EAGLFaultText(fault);
        EXPECT_EQ(EAGLFault::kNone, fault);
        EXPECT_EQ(api, context->GetAPI());
        ASSERT_TRUE(EAGLContext::SetCurrentContext(context));
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        ASSERT_NE(nullptr, version);
        // The 11 characters end at the major version, so any 3.x passes, for the context asked for
        // as API 2 too.
        EXPECT_EQ(0, std::strncmp(version, "OpenGL ES 3", 11)) << version;
        // Released while still current here, which makes Release let go of it first; both the kit
        // and EGL must then report none.
        EAGLContext::Release(context);
        EXPECT_EQ(nullptr, EAGLContext::CurrentContext());
        EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext());
    }
    EAGLFault fault = EAGLFault::kNone;
    EXPECT_EQ(nullptr, EAGLContext::InitWithAPI(static_cast<EAGLRenderingAPI>(1), &fault));
    EXPECT_EQ(EAGLFault::kBadAPI, fault);
}

TEST(EAGLContext, CurrentContextIsPerThreadAndBoundWithoutSurface)
{
    EAGLContext* context = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(nullptr, context);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context));
    EXPECT_EQ(context, EAGLContext::CurrentContext());
    EXPECT_EQ(context->GetNativeContext(), eglGetCurrentContext());
    EXPECT_EQ(EGL_NO_SURFACE, eglGetCurrentSurface(EGL_DRAW));

    // Another thread sees no current context and cannot take the held one.
    OnOtherThread([context] {
        EXPECT_EQ(nullptr, EAGLContext::CurrentContext());
        EAGLFault fault = EAGLFault::kNone;
        EXPECT_FALSE(EAGLContext::SetCurrentContext(context, &fault));
        EXPECT_EQ(EAGLFault::kHeldElsewhere, fault);
        // The refused attempt must leave this thread without a current context.
        EXPECT_EQ(nullptr, EAGLContext::CurrentContext());
    });

    // Once this thread lets go, the other thread can take it.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    EXPECT_EQ(nullptr, EAGLContext::CurrentContext());
    EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext());
    OnOtherThread([context] {
        EXPECT_TRUE(EAGLContext::SetCurrentContext(context));
        EXPECT_EQ(context->GetNativeContext(), eglGetCurrentContext());
        // Letting go here means the Release below finds no holder and destroys the context at
        // once.
        EXPECT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    });
    EAGLContext::Release(context);
}

TEST(EAGLContext, ReleaseWhileAnotherThreadHoldsItWaitsForThatThread)
{
    EAGLContext* context = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES2);
    ASSERT_NE(nullptr, context);
    std::thread holder;
    // Step 1 says the holder has the context, step 2 that the main thread has released it.
    std::atomic<int> step{0};
    holder = std::thread([context, &step] {
        ASSERT_TRUE(EAGLContext::SetCurrentContext(context));
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        // Still usable here after the other thread released it.
        EXPECT_NE(nullptr, glGetString(GL_RENDERER));
        EXPECT_EQ(context, EAGLContext::CurrentContext());
        // This call destroys the context, since it was flagged while held; neither thread may use
        // the pointer afterwards.
        EXPECT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    });
    while (step != 1)
        std::this_thread::yield();
    // Only sets the flag and returns, because the other thread is the holder.
    EAGLContext::Release(context);
    step = 2;
    holder.join();
    EXPECT_EQ(nullptr, EAGLContext::CurrentContext());
}

TEST(EAGLContext, TheHostOffersAPIsUpToItsMaximum)
{
    struct Case
    {
        const char* value;
        // The values cover a missing option, text without a leading digit, a version below 2 and
        // versions with a minor part.
        int32_t maximum;
    } cases[] = {{nullptr, 3}, {"", 3}, {"2", 2}, {"2.0", 2}, {"3", 3}, {"3.1", 3}, {"1", 3}, {"x", 3}, {"-2", 3}};
    for (const Case& c : cases)
        EXPECT_EQ(c.maximum, EAGLMaximumOfferedAPI(c.value)) << (c.value != nullptr ? c.value : "(none)");

    // With "--host-gles-max=2" a context for OpenGL ES 3 is nil, one for OpenGL ES 2 is made.
    const char* only2[] = {"test", "--host-gles-max=2"};
    int argc = 2;
    HostConsumeOptions(argc, only2);
    EAGLFault fault = EAGLFault::kNone;
    EXPECT_EQ(nullptr, EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3, &fault));
    EXPECT_EQ(EAGLFault::kNotOffered, fault);
    // The limit is inclusive: 2 is not above 2, so this context is made.
    EAGLContext* context = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES2, &fault);
    EXPECT_NE(nullptr, context) << EAGLFaultText(fault);
    EAGLContext::Release(context);
    // A limit of 3 offers the same as no option, so tests that run later in the process can make
    // OpenGL ES 3 contexts.
    const char* both[] = {"test", "--host-gles-max=3"};
    argc = 2;
    HostConsumeOptions(argc, both);
}
