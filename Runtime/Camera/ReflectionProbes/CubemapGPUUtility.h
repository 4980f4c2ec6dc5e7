#pragma once
// GPU operations on cube render textures for the realtime reflection probes: blending (or
// copying) whole cubemaps mip by mip, and convolving a rendered cubemap's mip chain so that lower
// levels hold progressively blurrier reflections. Each draws full-face quads into single faces and
// mip levels with internal materials made once from "Hidden/CubeBlend", "Hidden/CubeCopy" and
// "Hidden/CubeBlur". Main thread only.
#include <cstdint>

class RenderTexture;
class Texture;

constexpr int32_t kCubeAllFacesMask = 0x3F;

// Writes A * (1 - factor) + B * factor (clamped to [0, 1]) into every mip level of the destination
// (level 0 only when it has no mipmaps or generates them itself); A = B with factor 1 copies.
// 1, or 0 when the blend shader is missing (nothing drawn).
int32_t BlendCubemaps(Texture* a, Texture* b, RenderTexture* destination, float factor);

// Blurs A's levels firstLevel..lastLevel (lastLevel < 0: no upper bound) in ping-pong with the
// scratch cube B of the same size and format, for the faces of the mask; with finalize and the
// chain complete, re-samples every level of A from B's blurred chain. scratchValid says that B
// holds level firstLevel - 1 from an earlier call. Answers the result flag (set when the chain
// was finished for face 5), or -1 when a texture or a shader is missing.
int32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, bool scratchValid, int32_t faceMask, int32_t firstLevel, int32_t lastLevel,
                        bool finalize);

// The level the remap pass samples B at for destination level j of a W-wide cube, n = W >> j.
float CubemapRemapSamplingLevel(int32_t width, int32_t n, int32_t j);

// Destroys the internal materials; the next operation makes them again from the shaders.
void ForgetCubemapGPUMaterials();
