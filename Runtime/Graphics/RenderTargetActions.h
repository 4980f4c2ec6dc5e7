#pragma once
// Small routines the rendering paths share: the clear of the current viewport (a device clear,
// scissored to the viewport when it is not the whole target), the blit quad of the image
// filters, and the validation of load and store actions on memoryless render surfaces.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;
class ShaderPassContext;
struct GfxRenderTargetSetup;

// Whether the device's viewport is the whole current render target; an active XR device that
// decides this itself has the last word.
bool ViewportCoversTarget(const GfxDevice& device);
// Clears the current viewport; a sub-rectangle is cleared through the scissor, which is
// restored (or disabled again) afterwards. A device that cannot clear through the scissor, or
// asks for quad clears, draws the quad instead, as does single-pass stereo drawing one eye only.
void ClearCurrentViewport(GfxDevice& device, uint32_t clearFlags, const ColorRGBAf& color, int32_t stencil, float depth);
// Clears by drawing the viewport's quad with the pass (clear flags AND 7) of the built-in clear
// shader ("Internal-Clear.shader", eight passes); nothing when that shader is missing or has
// another pass count. In single-pass stereo both eyes draw it, their matrices put back after.
void ClearViewportWithQuad(GfxDevice& device, uint32_t clearFlags, const ColorRGBAf& color, ShaderPassContext& context, float depth);

// Fills the dynamic buffer's chunk with the unit quad over the texture rectangle (flipped in v
// when asked); false when no chunk was granted.
bool FillBlitQuad(GfxDevice& device, bool flip, const Rectf& rect);
// Draws the last chunk with the position-and-first-texture-coordinate format's declaration.
void DrawBlitQuad(GfxDevice& device, uint32_t channelMask);

// Memoryless surfaces cannot be loaded or stored: such actions become "do not care", each
// message logged once.
void ValidateMemorylessActions(GfxRenderTargetSetup& setup);
