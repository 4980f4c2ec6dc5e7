#pragma once
// The OpenGL ES side of the display surfaces: the buffers of a display's record (the displayed
// colour renderbuffer with the layer's storage, a separate target texture when the rendering size
// differs, a multisampled colour buffer, a depth-stencil renderbuffer), the present (resolve,
// copy, discard, then the layer's present), and the scoped context switch every GL call of the
// shell is wrapped in. Main thread.
#include "PlatformDependent/rEvoveZovize/DisplaySurfaces.h"

class EAGLContext;

inline constexpr uint32_t kColorFormatRGBA8 = 0x8058;
inline constexpr uint32_t kDepthFormatDepth24Stencil8 = 0x88F0;
inline constexpr uint32_t kDepthFormatDepth24 = 0x81A6;

EAGLContext* CreateSharedContextGLES(EAGLContext* context);
void SetCurrentContextGLES(EAGLContext* context);
EAGLContext* CurrentContextGLES();

// Makes the wanted context current for its lifetime and puts the previous one back. When the
// previous one cannot be made current again (another thread took it meanwhile), the process ends
// with a line naming why.
class ContextSwitchGuardGLES
{
public:
    explicit ContextSwitchGuardGLES(EAGLContext* wanted);
    // A display's context; a Metal record gives an empty guard.
    explicit ContextSwitchGuardGLES(const VuzadDisplaySurfaceBase* surface);
    ~ContextSwitchGuardGLES();
    ContextSwitchGuardGLES(const ContextSwitchGuardGLES&) = delete;
    ContextSwitchGuardGLES& operator=(const ContextSwitchGuardGLES&) = delete;

private:
    EAGLContext* m_Previous = nullptr;
    EAGLContext* m_Wanted = nullptr;
};

// Sets the three extension flags for the API (2 or 3, else an assertion failure) on the context:
// OpenGL ES 3 has them all; OpenGL ES 2 asks for the discard, multisample and packed depth-stencil
// extensions.
void InitRenderingGLES(int32_t api, EAGLContext* context);
bool IsDiscardSupportedGLES();
bool IsMultisamplingSupportedGLES();
bool IsPackedDepthStencilSupportedGLES();
// Back to before graphics start (tests).
void ResetRenderingGLES();

void CreateSystemBuffersGLES(VuzadDisplaySurfaceGLES& surface);
void DestroySystemBuffersGLES(VuzadDisplaySurfaceGLES& surface);
void CreateTargetBuffersGLES(VuzadDisplaySurfaceGLES& surface);
void DestroyTargetBuffersGLES(VuzadDisplaySurfaceGLES& surface);
void CreateDepthBufferGLES(VuzadDisplaySurfaceGLES& surface);
void DestroyDepthBufferGLES(VuzadDisplaySurfaceGLES& surface);
// Resolves the multisampled buffer, lets the screen-capture module take a pending capture of the
// frame (when the record allows capture), copies a separate target onto the displayed buffer
// (scaled, every binding it touches restored) and discards what need not be kept.
void PreparePresentGLES(VuzadDisplaySurfaceGLES& surface);
// The copies of targets onto displayed buffers made so far (a target equal to the system size
// and without multisampling renders straight into the displayed buffer: no copy).
uint32_t GetPresentCopyCountGLES();
// Presents the displayed colour renderbuffer.
void PresentGLES(VuzadDisplaySurfaceGLES& surface);
// The display manager treats both APIs alike; nothing to do for OpenGL ES.
inline void StartFrameRenderingGLES(VuzadDisplaySurfaceGLES&) {}
inline void EndFrameRenderingGLES(VuzadDisplaySurfaceGLES&) {}
