#pragma once
// The bare programs' context: OpenGL ES 3 on Mesa's surfaceless EGL platform, made current on the
// calling thread, with no engine code between the program and the driver.
#include <EGL/egl.h>
#include <EGL/eglext.h>

struct SurfacelessEGL
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

// True when the context is made and current.
inline bool MakeSurfacelessEGLContext(SurfacelessEGL& egl)
{
    egl.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (egl.display == EGL_NO_DISPLAY || !eglInitialize(egl.display, &major, &minor) || !eglBindAPI(EGL_OPENGL_ES_API))
        return false;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(egl.display, configAttributes, &config, 1, &configs))
        return false;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    egl.context = eglCreateContext(egl.display, configs > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    return egl.context != EGL_NO_CONTEXT && eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl.context);
}

inline void DestroySurfacelessEGLContext(SurfacelessEGL& egl)
{
    eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(egl.display, egl.context);
    eglTerminate(egl.display);
}
