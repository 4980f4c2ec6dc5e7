#pragma once
// The environment realtime GI lights the scene with: a cube of six square faces of linear
// floating-point colour (+X, -X, +Y, -Y, +Z, -Z; each texel red, green, blue, 1) made from the
// render settings' ambient mode, and a hash of everything the cube depends on.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Hash128.h"

class ImageReference;
class Material;
class RenderSettings;

// sRGB to linear and back for one channel, as the environment uses them.
float EnvironmentSRGBToLinear(float x);
float EnvironmentLinearToSRGB(float x);

// Fills the cube of size x size faces (6 x size x size x 4 floats) from the active render settings;
// false for a null output or when the cube cannot be made.
bool ProcessSkybox(int32_t size, float* output);
// The same from the given settings; mode 0 with a skybox material renders the material into the
// faces on the graphics device.
bool ProcessSkyboxFromSettings(const RenderSettings& settings, int32_t size, float* output);
// Every texel of the cube the colour, sRGB to linear in red, green and blue, with its own alpha.
void FillCubeWithColour(const ColorRGBAf& colour, int32_t size, float* output);
// An image of TextureFormat 5 (bytes alpha, red, green, blue) or 6 (floats alpha, red, green, blue)
// into face i of the cube with intensity k; other formats are left alone. With conversion the
// channels are taken as gamma values.
void ConvertSkyFace(const ImageReference& image, int32_t face, float intensity, bool conversion, float* output);

// The hash of the active render settings' environment (zero chain start without settings).
Hash128 ComputeEnvironmentHash();
Hash128 ComputeEnvironmentHashFromSettings(const RenderSettings& settings);
// A material's content: its textures, floats and colours (order-free), lightmap flags, keywords,
// the colour space and the albedo boost.
Hash128 MaterialContentHash(const Material& material);
