#pragma once
// The engine's render surfaces over a display's OpenGL ES buffers, and the back-buffer binding that
// makes the main display's surfaces the engine's back buffer. The GL names stay the display's: the
// display record keeps one reference on the storage of each surface it wraps, so the device's
// releases never delete them and the display deletes each name once. The device's work runs on
// the engine's main context, taken over from the render thread when called from another thread.
#include <cstdint>
#include "PlatformDependent/rEvoveZovize/DisplaySurfaces.h"

class GfxDeviceGLES;
class ICaptureScreenshot;

// The OpenGL ES device the shell's back buffer was registered with (null once it shut down).
void SetShellGLESDevice(GfxDeviceGLES* device);
GfxDeviceGLES* CurrentGLESDevice();

// Colour and depth surfaces over the rendering source (multisampled renderbuffer, else target
// texture, else the displayed renderbuffer), the system surfaces while rendering goes to a separate
// target, and the resolved surface when both a multisampled and a target framebuffer exist.
// Surfaces made before are destroyed first.
void CreateEngineSurfacesGLES(VuzadDisplaySurfaceGLES& surface, GfxDeviceGLES& device);
// Destroys every engine surface of the record (first letting go of the back buffer when it is one
// of them) and clears the pointers.
void DestroyEngineSurfacesGLES(VuzadDisplaySurfaceGLES& surface, GfxDeviceGLES& device);

// Registers the colour surface under the back-buffer ID in the resource-ID map (an ID past the
// map's range is reported and nothing is stored for it), then makes the two surfaces the device's
// back buffer and its active render target. The previous back buffer is released first.
void EngineSetBackBufferGLES(GfxDeviceGLES& device, RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t backBufferID);
// The ID the main display's back buffer is registered under (made on first use).
uint32_t ShellBackBufferID(GfxDeviceGLES& device);
// The main display's engine surfaces made and bound as the back buffer; false when the main display
// has no OpenGL ES buffers yet.
bool BindMainDisplayBackBufferGLES(GfxDeviceGLES& device);
// Every display's engine surfaces destroyed (the device is about to shut down).
void ReleaseDisplayEngineSurfacesGLES(GfxDeviceGLES& device);

// Lets the screen-capture module take its pending capture from the engine's back buffer (the main
// display's frame), made the device's target in the engine's context: the module reads through
// the device, whose framebuffers are the engine context's own.
void CaptureBackBufferGLES(ICaptureScreenshot& capture);
