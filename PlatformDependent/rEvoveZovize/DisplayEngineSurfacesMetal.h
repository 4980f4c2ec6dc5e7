#pragma once
// The engine's render surfaces over a display's Metal textures: the colour surface renders into the
// multisampled target (resolving into the target), the target, or the back buffer, which is linked
// to the display so the Metal device takes the frame's drawable the first time it renders into it;
// the depth surface over the depth-stencil texture; the system surfaces over the back buffer. The
// surfaces hold their own references on the display's textures.
#include "PlatformDependent/rEvoveZovize/MetalHelper.h"

class GfxDevice;

// Makes the four engine surfaces of the record (those made before are destroyed first).
void CreateEngineSurfacesMTL(VuzadDisplaySurfaceMTL& surface, GfxDevice& device);
// Destroys them and clears the record's pointers.
void DestroyEngineSurfacesMTL(VuzadDisplaySurfaceMTL& surface, GfxDevice& device);
// At the start of a frame: the surfaces that stand for the back buffer point at the drawable proxy
// again, linked to the display.
void RepointEngineSurfacesMTL(VuzadDisplaySurfaceMTL& surface);
