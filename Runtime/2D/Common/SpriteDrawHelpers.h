#pragma once
// Small operations the sprite and particle renderers share: the device stencil states of a
// renderer's mask interaction (0 none, 1 visible inside masks, 2 visible outside), the renderer
// colour as a vertex colour of the active colour space, and the whole-pixel bounds of a sprite's
// texture rectangle.
#include <cstdint>
#include "Runtime/Math/Color.h"

class GfxDevice;
struct DeviceStencilState;
struct StencilStateDesc;

// The description of the mask interaction's stencil state; false for values other than 0, 1, 2.
bool GetMaskInteractionStencilDesc(int32_t maskInteraction, StencilStateDesc& desc);
// The main-thread device's state object of the description, or null for other values (or
// without a device).
const DeviceStencilState* CreateMaskInteractionStencilState(int32_t maskInteraction);
// Makes the state current with stencil reference 1.
void SetMaskInteractionStencilState(GfxDevice& device, const DeviceStencilState* state);

// Under the linear colour space red, green and blue are converted from gamma to linear (alpha
// never); then each channel is clamped, scaled to 255, rounded and packed.
ColorRGBA32 ConvertToActiveColorSpaceRGBA32(const ColorRGBAf& color);

// The rectangle {x, y, width, height} in whole pixels: floor of the near edges, ceiling of the far
// ones, the far ones then limited to the texture. True when it lies outside the texture (a near
// edge below 0, or a far edge more than one pixel past the texture).
bool GetTextureRectPixelBounds(int32_t textureWidth, int32_t textureHeight, float x, float y, float width, float height, int32_t& xMin, int32_t& yMin,
                               int32_t& xMax, int32_t& yMax);
