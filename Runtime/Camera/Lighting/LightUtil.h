#pragma once
// A light's constants for the render loops (rebuilt by the light's precalculation, so the loops
// only copy them), its bake state for the shadow-mask keywords, and the ordering of per-object
// light records.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class SharedLightData;

struct LightRenderConstants
{
    Vector4f position{0, 0, 0, 1};      // local lights: world position, w 1; directional: forward, w 0
    Vector4f spotDirection{0, 0, 1, 1}; // spot lights: forward, w 0; point and directional: (1, 0, 0, 0)
    ColorRGBAf color{0, 0, 0, 1};       // the final colour, in gamma space under the gamma colour space
    float range = 0.0f;
    float quadraticAttenuation = 0.0f; // 25 / range²; 0 for directional lights
    float spotAngle = 0.0f;            // -1 but for spot lights
    int32_t type = 1;
};

// Fills the record from the shared data's type, world matrix, final colour and range. An unknown
// type is reported and leaves the record as it was, its type excepted.
void SetupLightRenderConstants(const SharedLightData& light, LightRenderConstants& constants);

// 2 for baked lights (disc lights always), 1 for mixed subtractive ones, else 0.
int32_t GetLightBakeState(const SharedLightData& light);
// The light's effective bake type is mixed and its mixed lighting mode the shadow mask.
bool IsLightMixedWithShadowMask(const SharedLightData& light);

// The scissor of a per-pixel light pass from the light's normalized screen rectangles (one per
// eye) in pixels of the viewport (offset by its origin when asked). Without single-pass stereo:
// the current eye's rectangle when asked per eye, else the first. With it: the union of the two
// (an empty one ignored) for both eyes, the right eye's moved by half the target width in
// double-wide mode.
void SetLightScissorRect(const Rectf rects[2], bool usePerEye, const Rectf& viewport, bool offsetByViewport, int32_t targetWidth,
                         int32_t targetHeight, GfxDevice& device);
// Enabled: the device's scissor set to the rectangle; else the scissor switched off.
void SetScissorEnabled(bool enabled, const RectInt& rect, GfxDevice& device);

// A light of an object's light list: the light's index, a float and an integer sort key.
struct LightSortRecord
{
    int32_t lightIndex;
    float floatKey;
    int32_t intKey;
    int32_t reserved;
};
static_assert(sizeof(LightSortRecord) == 16, "light sort records are 16 bytes");

// The greater integer key first; with equal integer keys the greater float key when the two
// differ by more than 1e-5 squared, otherwise the light nearer to the reference point. Unstable.
void SortLightRecords(LightSortRecord* records, int32_t count, const Vector3f* lightPositions, const Vector3f& reference);
