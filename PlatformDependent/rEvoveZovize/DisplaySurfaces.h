#pragma once
// The per-display rendering-surface records: the head both rendering APIs share and the OpenGL ES
// variant with its context, framebuffers and renderbuffers. A record is zero-filled when made.
#include <cstdint>

struct RenderSurfaceBase;
class CAEAGLLayer;
class EAGLContext;

struct VuzadDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorSurface = nullptr;
    RenderSurfaceBase* engineDepthSurface = nullptr;
    // Set only while rendering goes to a target other than the displayed buffer.
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    void* cvPixelBuffer = nullptr;
    uint32_t targetWidth = 0, targetHeight = 0;
    uint32_t systemWidth = 0, systemHeight = 0;
    // 0 or 1: no multisampling.
    int32_t surfaceSamples = 0;
    int32_t usesVideoTextureCache = 0;
    int32_t isSRGB = 0;
    int32_t wideGamut = 0;
    int32_t noDepthStencil = 0;
    int32_t screenCaptureEnabled = 0;
    int32_t depthMemoryless = 0;
    // apiOpenGLES2, apiOpenGLES3 or apiMetal: which record this is.
    int32_t api = 0;
};

struct VuzadDisplaySurfaceGLES : VuzadDisplaySurfaceBase
{
    CAEAGLLayer* layer = nullptr;
    EAGLContext* context = nullptr;
    uint32_t systemFramebuffer = 0;
    uint32_t systemColorRenderbuffer = 0;
    // 0 while rendering goes straight into the system framebuffer.
    uint32_t targetFramebuffer = 0;
    uint32_t targetTexture = 0;
    uint32_t msaaFramebuffer = 0;
    uint32_t msaaRenderbuffer = 0;
    RenderSurfaceBase* resolvedColorSurface = nullptr;
    uint32_t depthRenderbuffer = 0;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
};
