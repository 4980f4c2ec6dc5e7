#pragma once
// The engine's blit: a source texture drawn into a destination render texture through a
// material, one or every pass, as a full-target quad; and the cached built-in blit materials.
// Main thread.
#include <cstdint>
#include "Runtime/Math/Vector2.h"

class GfxDevice;
class Material;
class RenderTexture;
class Shader;
class ShaderPassContext;
class Texture;
class SharedMaterialData;

// Blit flags.
constexpr uint32_t kBlitSetRenderTarget = 1;
constexpr uint32_t kBlitSetMainTexture = 2;
constexpr uint32_t kBlitKeepViewport = 4;

// The built-in blit materials' slots.
enum BlitMaterialIndex : int32_t
{
    kBlitMaterialCopy = 0,
    kBlitMaterialTexArraySlice = 1,
    kBlitMaterialCopyDepth = 2,
    kBlitMaterialConvertTexture = 3,
    kBlitMaterialToDepth = 4,
    kBlitMaterialToDepthMSAA = 5,
    kBlitMaterialTexArraySliceToDepth = 6,
    kBlitMaterialTexArraySliceToDepthMSAA = 7,
    kBlitMaterialTex2DToTexArraySlice = 8,
    kBlitMaterialCount = 9,
};

// The cached material of the slot, created on first use for its built-in shader with hide flags
// 61; null (with "Unable to blit. Shader is not yet initialized!") while that shader is missing.
Material* GetBlitMaterial(int32_t index);
Material* GetConvertTextureMaterial(const Texture* texture);
// Forgets the cached materials (the object registry owns them); for shut-down and tests.
void ForgetBlitMaterials();

namespace ImageFilterBlit
{
// Copies with the built-in material the source needs; a null source grabs the framebuffer into
// the destination; a source equal to the destination does nothing.
void Blit(ShaderPassContext& passContext, Texture* source, RenderTexture* destination, int32_t sourceSlice, int32_t destinationSlice,
          const Vector2f& scale, const Vector2f& offset, uint32_t flags);
// pass -1 draws every pass; cubeFace -1 means none.
void BlitWithMaterial(ShaderPassContext& passContext, Texture* source, RenderTexture* destination, int32_t destinationSlice, Material& material,
                      int32_t pass, uint32_t flags, int32_t cubeFace, const Vector2f& scale, const Vector2f& offset);
// Binds the destination when flag bit 0 asks for it, or the active target is multi-sampled.
void SetBlitRenderTarget(GfxDevice& device, RenderTexture* destination, int32_t destinationSlice, uint32_t flags, int32_t cubeFace);
// Whether the quad is drawn flipped (false without a source): the source's image is stored upside
// down (its texel height is negative), except for the XR device's eye textures on renderers whose
// texture origin is at the top, where the eye textures' contents markers decide.
bool BlitNeedsFlip(const Texture* source, const RenderTexture* destination);
// BlitNeedsFlip, also stored as the contents marker of a destination that is no eye texture (an
// eye-texture source hands over its own marker instead).
bool BlitUpdateFlipState(const Texture* source, RenderTexture* destination);
}
