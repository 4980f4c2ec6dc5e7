#pragma once
// The rules the deferred paths draw by, kept apart from the drawing so that they can be checked
// alone: the stencil bits of the tracked layers, the stencil bits a light's culling mask excludes,
// when two geometry-buffer draws may share a batch, how a light volume is drawn (shape, stencil
// marking, stencil test, culling and depth test), and the order reflection probes blend in.
//
// Stencil bits while the deferred passes own the camera's stencil buffer: bit 7 every pixel an
// object drew into the geometry buffer; bit 6 objects without a baked lightmap whose lighting mode
// is 0 or 1; bits 0-3 the layer bit of up to four tracked layers; bit 4 the scratch bit of the
// light and probe volume marking (cleared again by the draw that tests it); bit 5 unused.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector3.h"

struct ActiveLights;
class ShaderPass;
class SharedMaterialData;

// Device state values and the other numbers the deferred units share.
constexpr uint8_t kDeferredCompareEqual = 3;
constexpr uint8_t kDeferredCompareLessEqual = 4;
constexpr uint8_t kDeferredCompareGreater = 5;
constexpr uint8_t kDeferredCompareNotEqual = 6;
constexpr uint8_t kDeferredCompareAlways = 8;
constexpr uint8_t kDeferredStencilKeep = 0;
constexpr uint8_t kDeferredStencilZero = 1;
constexpr uint8_t kDeferredStencilReplace = 2;
constexpr uint8_t kDeferredStencilInvert = 5;
constexpr int32_t kDeferredCullOff = 0;
constexpr int32_t kDeferredCullFront = 1;
constexpr int32_t kDeferredCullBack = 2;
constexpr int32_t kDeferredLightSpot = 0;
constexpr int32_t kDeferredLightDirectional = 1;
constexpr int32_t kDeferredLightPoint = 2;
constexpr int32_t kDeferredDimension2D = 2;
constexpr uint32_t kDeferredFormatLDRLinear = 8;
constexpr uint32_t kDeferredPositionChannel = 1;
constexpr uint32_t kDepthTextureModeDepthBit = 1;
constexpr uint32_t kDepthTextureModeDepthNormalsBit = 2;

constexpr int32_t kStencilNonBackground = 128;
constexpr int32_t kStencilNotLightmapped = 64;
constexpr int32_t kStencilLightMarking = 16;

// The tracked layers: their mask, one stencil bit per layer (-1 untracked) and the count of layers
// in the mask (which may exceed four).
struct LayerStencilTable
{
    uint32_t mask = 0;
    int32_t layerBits[32];
    int32_t count = 0;
};

// Layers 0 to 31 in order: the first four in the mask get bits 3, 2, 1, 0; later ones stay -1.
void BuildLayerStencilTable(uint32_t mask, LayerStencilTable& table);
// The layers that at least one active light with a non-zero culling mask ignores (0 without lights).
uint32_t GetLightExcludedLayers(const ActiveLights& lights);
// 0 for the mask -1; otherwise the table's bit of every tracked layer outside the mask.
uint32_t LightCullingMaskToStencilBits(uint32_t cullingMask, const LayerStencilTable& table);

// What two consecutive geometry-buffer draws are compared by.
struct DeferredDrawKey
{
    const SharedMaterialData* material = nullptr;
    const ShaderPass* pass = nullptr;
    // Bits 0-14 the subshader, bit 15 negative scale, bit 16 LOD cross-fade.
    uint32_t flags = 0xFFFFFFFFu;
    uint32_t lightmapWord = 0;
    uint32_t stencilRef = 0;
};
constexpr uint32_t kDrawKeyNegativeScale = 1u << 15;
constexpr uint32_t kDrawKeyLODCrossFade = 1u << 16;

// 0 when the draws may share a batch, else the batch-break reason: 3 material, 4 pass, 5 negative
// scale, 6 bit 17 of the flags, 1 other flags, 14 lightmap.
int32_t GetDrawKeyBreakReason(const DeferredDrawKey& a, const DeferredDrawKey& b);
// The same with the stencil reference last: 8 when the layer bits (low four) differ, else 1.
int32_t GetDeferredDrawBreakReason(const DeferredDrawKey& a, const DeferredDrawKey& b);
// The geometry-buffer reference of an object: 128, plus 64 without a baked lightmap (index above
// 65533) and a lighting mode below 2, plus its layer's tracked bit.
int32_t GetGeometryBufferStencilRef(uint16_t lightmapIndex, int32_t lightingMode, int32_t layer, const LayerStencilTable& table);

// How one deferred light is drawn.
struct DeferredLightPlan
{
    bool asQuad = false;
    // The shaders' _LightAsQuad: a directional light or a volume crossing both planes; an area
    // light is drawn as a quad too but keeps 0.
    bool lightAsQuad = false;
    bool marking = false;
    StencilStateDesc stencil;
    int32_t stencilRef = 0;
    int32_t cullMode = 2;
    uint8_t depthFunc = 4;
};
// type: 0 spot, 1 directional, 2 point, 3 and 4 area; bakeMode 0, 1 (mixed subtractive) or 2.
// Quad: directional, area, or a volume crossing both planes. Marking: a spot or point light of
// bake mode 0 crossing neither plane. A spot or point light crossing only the near plane culls
// front faces and tests greater depth.
DeferredLightPlan PlanDeferredLight(int32_t type, bool crossesNear, bool crossesFar, int32_t bakeMode, uint32_t excludedBits);
// The marking draw's stencil: toggles bit 4 behind an odd number of faces, outside the excluded bits.
StencilStateDesc GetLightMarkingStencil(uint32_t excludedBits);
// The geometry buffer's stencil: always replace, write mask 207.
StencilStateDesc GetGeometryBufferStencil();

// A reflection probe as the blending order reads it.
struct ReflectionProbeOrderKey
{
    bool present = false;
    int16_t importance = 1;
    Vector3f extents{0, 0, 0};
};
// Importance ascending (a missing probe counts 1); for equal importance the larger extents first.
bool CompareReflectionProbes(const ReflectionProbeOrderKey& a, const ReflectionProbeOrderKey& b);

// Where a probe box of bounding radius r centred at view depth d sits between the planes.
struct ReflectionProbeVolumePlan
{
    bool beyondNear = false;
    bool beforeFar = false;
    // Marked when the sphere is between both planes; a full-screen quad when it reaches both.
    bool Marked() const { return beyondNear && beforeFar; }
    bool AsQuad() const { return !beyondNear && !beforeFar; }
};
ReflectionProbeVolumePlan PlanReflectionProbeVolume(float depth, float radius, float nearPlane, float farPlane);
