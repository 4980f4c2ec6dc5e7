#pragma once
// The GL storage of a render surface: a texture registered under the surface's texture ID, or a
// renderbuffer when the surface has no texture ID, plus a separate stencil renderbuffer for a depth
// surface on devices without packed depth-stencil. Aliases share the storage through one
// reference count.
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// Surface flags read by the OpenGL ES device.
enum RenderSurfaceFlagsGLES : uint32_t
{
    kSurfaceFlagAutoMipsGLES = 0x80, // together with kSurfaceFlagMipmaps: mips regenerated after a pass
    kSurfaceFlagShadowCompare = 0x8,
    kSurfaceFlagPlaceholder = 0x40,
    kSurfaceFlagMultiviewGLES = 0x200, // a 2D array drawn as one view per layer
    kSurfaceFlagSampleMultisampled = 0x4000,
};

struct RenderSurfaceGLES : RenderSurfaceBase
{
    std::atomic<int32_t>* sharedCount = nullptr;
    GLuint renderbuffer = 0;
    uint32_t graphicsFormat = 0;
    GLuint stencilRenderbuffer = 0;
};

class GfxDevice;
class GfxDeviceGLES;

// Makes the device's context current on a thread that does not own the device, for as long as
// the object lives (a threaded device's worker lets go of it meanwhile).
class ScopedContextOwnership
{
public:
    ScopedContextOwnership();
    ~ScopedContextOwnership();
    ScopedContextOwnership(const ScopedContextOwnership&) = delete;
    ScopedContextOwnership& operator=(const ScopedContextOwnership&) = delete;

private:
    GfxDevice* m_Device;
};

inline bool IsPlaceholderSurface(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceFlagPlaceholder) != 0;
}
// A depth surface's format has a stencil part (the back buffer's depth always counts as having one).
bool SurfaceHasStencilGLES(const RenderSurfaceBase* surface);

// Gives a colour or depth surface its storage; false when the storage cannot be made.
bool CreateRenderSurfaceStorageGLES(GfxDeviceGLES& device, RenderSurfaceGLES& surface, uint32_t graphicsFormat);
// Drops one reference; the last one deletes the texture and the renderbuffers.
void ReleaseRenderSurfaceStorageGLES(GfxDeviceGLES& device, RenderSurfaceGLES& surface);
// Another surface shares the storage; a non-zero texture ID gets a copy of the texture record.
void AliasRenderSurfaceGLES(RenderSurfaceGLES& surface, uint32_t textureID);

// The shell's entries: a placeholder surface without storage, and a surface over the shell's own GL
// texture or renderbuffer of a GL internal format (flags 0x40 make a placeholder).
RenderSurfaceGLES* CreatePlaceholderSurfaceGLES(GfxDeviceGLES& device, bool color, int32_t width, int32_t height, bool backBuffer);
// Gives the shell's GL texture a texture ID (made for a null surface or one without an ID, and
// freed with the device) whose record takes the surface's format and size (RGBA8, 1 x 1 without a
// surface); 0 without a texture name.
uint32_t RegisterExternalSurfaceTexture(GfxDeviceGLES& device, RenderSurfaceGLES* surface, GLuint texture);
RenderSurfaceGLES* CreateExternalSurfaceGLES(GfxDeviceGLES& device, RenderSurfaceGLES* surface, bool color, int32_t dimension, uint32_t textureID,
                                             GLuint renderbuffer, GLenum internalFormat, uint32_t flags, int32_t width, int32_t height, int32_t depth,
                                             int32_t samples, bool backBuffer);
// A back buffer of RGBA8 colour and D24S8 depth renderbuffers registered with the device's current
// framebuffer state, for contexts without a usable framebuffer 0 (surfaceless EGL); false when the
// storage cannot be made. The surfaces are released with ReleaseHeadlessBackBufferGLES.
bool CreateHeadlessBackBufferGLES(GfxDeviceGLES& device, int32_t width, int32_t height);
void ReleaseHeadlessBackBufferGLES(GfxDeviceGLES& device);
// The graphics format of a GL internal format, 8 when none matches.
uint32_t GraphicsFormatForInternalFormatGLES(const ApiGLES& api, GLenum internalFormat);
