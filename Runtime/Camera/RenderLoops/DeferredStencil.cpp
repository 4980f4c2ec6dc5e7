/*
 * Turns layer, light and probe properties into plain stencil, culling and depth values without
 * touching a device. The table filled by BuildLayerStencilTable has to exist first: it decides
 * both the bit GetGeometryBufferStencilRef gives an object and the bits
 * LightCullingMaskToStencilBits returns for a light. PlanDeferredLight puts those excluded bits
 * into its read mask but not into its reference, so a pixel carrying one of them fails the
 * equality test. The functions keep no state between calls.
 */
#include "Runtime/Camera/RenderLoops/DeferredStencil.h"
#include "Runtime/Camera/LightCulling.h"

namespace
{

void SetBothFaces(StencilStateDesc& desc, uint8_t func, uint8_t pass, uint8_t fail, uint8_t depthFail)
{
    desc.front = {func, pass, fail, depthFail};
    desc.back = desc.front;
}
}

void BuildLayerStencilTable(uint32_t mask, LayerStencilTable& table)
{
    table.mask = mask;
    table.count = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        table.layerBits[layer] = -1;
        if ((mask & (1u << layer)) == 0)
            continue;
        // Counting goes on past the fourth layer while the bit stays -1. Mask 0x16 gives layers 1,
        // 2 and 4 the bits 3, 2 and 1 and a count of 3.
        if (table.count < 4)
            table.layerBits[layer] = 3 - table.count;
        ++table.count;
    }
}

uint32_t GetLightExcludedLayers(const ActiveLights& lights)
{
    if (lights.lights.empty())
        return 0;
    uint32_t all = 0xFFFFFFFFu;
    for (const ActiveLight& light : lights.lights)
        if (light.light.cullingMask != 0)
            all &= light.light.cullingMask;
    // A layer stays set in the intersection only if each non-zero mask contains it. Masks 0x0F and
    // 0xFD leave 0x0D, so 0xFFFFFFF2 is returned; if the masks are all zero, the result is 0.
    return ~all;
}

uint32_t LightCullingMaskToStencilBits(uint32_t cullingMask, const LayerStencilTable& table)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t bits = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && table.layerBits[layer] != -1)
            bits |= 1u << table.layerBits[layer];
    return bits;
}

int32_t GetDrawKeyBreakReason(const DeferredDrawKey& a, const DeferredDrawKey& b)
{
    if (a.material != b.material)
        return 3;
    if (a.pass != b.pass)
        return 4;
    if (a.flags != b.flags)
    {
        // When several flag bits differ, negative scale is reported ahead of bit 17.
        const uint32_t differing = a.flags ^ b.flags;
        if ((differing & kDrawKeyNegativeScale) != 0)
            return 5;
        if ((differing & (1u << 17)) != 0)
            return 6;
        return 1;
    }
    if (a.lightmapWord != b.lightmapWord)
        return 14;
    return 0;
}

int32_t GetDeferredDrawBreakReason(const DeferredDrawKey& a, const DeferredDrawKey& b)
{
    const int32_t reason = GetDrawKeyBreakReason(a, b);
    if (reason != 0 || a.stencilRef == b.stencilRef)
        return reason;
    // References 200 and 192 differ in bit 3 and give 8; 192 and 128 differ in bit 6 and give 1.
    return ((a.stencilRef ^ b.stencilRef) & 0xFu) != 0 ? 8 : 1;
}

int32_t GetGeometryBufferStencilRef(uint16_t lightmapIndex, int32_t lightingMode, int32_t layer, const LayerStencilTable& table)
{
    int32_t reference = kStencilNonBackground;
    if (lightmapIndex > 65533 && lightingMode < 2)
        reference += kStencilNotLightmapped;
    // The sum acts as an OR because the layer bits stay below 16: index 65535, mode 0 and layer
    // bit 3 give 128 + 64 + 8 = 200.
    if (layer >= 0 && layer < 32 && table.layerBits[layer] != -1)
        reference += 1 << table.layerBits[layer];
    return reference;
}

DeferredLightPlan PlanDeferredLight(int32_t type, bool crossesNear, bool crossesFar, int32_t bakeMode, uint32_t excludedBits)
{
    DeferredLightPlan plan;
    const bool local = type == kDeferredLightSpot || type == kDeferredLightPoint;
    plan.asQuad = !local || (crossesNear && crossesFar);
    plan.lightAsQuad = type == kDeferredLightDirectional || (crossesNear && crossesFar);
    plan.marking = local && !crossesNear && !crossesFar && bakeMode == 0;
    const int32_t mixed = bakeMode == 1 ? kStencilNotLightmapped : 0;
    const int32_t marked = plan.marking ? kStencilLightMarking : 0;
    plan.stencil.enabled = 1;
    // With excluded bits 8 and marking, the mask is 8 + 128 + 16 = 152 and the reference 144. A
    // marked pixel of value 208 masks to 144 and is lit; one of value 216 masks to 152 and is
    // rejected.
    plan.stencil.readMask = uint8_t(excludedBits + kStencilNonBackground + mixed + marked);
    plan.stencil.writeMask = plan.marking ? uint8_t(kStencilLightMarking) : uint8_t(255);
    // Zero is used for pass, fail and depth fail alike, so bit 4 is cleared even where the light
    // is rejected. The write mask of 16 protects the other bits.
    const uint8_t op = plan.marking ? kDeferredStencilZero : kDeferredStencilKeep;
    SetBothFaces(plan.stencil, kDeferredCompareEqual, op, op, op);
    plan.stencilRef = kStencilNonBackground + mixed + marked;
    const bool inside = local && crossesNear && !crossesFar;
    plan.cullMode = inside ? kDeferredCullFront : kDeferredCullBack;
    plan.depthFunc = inside ? kDeferredCompareGreater : kDeferredCompareLessEqual;
    return plan;
}

StencilStateDesc GetLightMarkingStencil(uint32_t excludedBits)
{
    StencilStateDesc desc;
    desc.enabled = 1;
    desc.readMask = 255;
    // Two depth-failing faces flip bit 4 twice and restore it; a single one leaves it flipped.
    desc.writeMask = uint8_t(kStencilLightMarking);
    SetBothFaces(desc,
                 excludedBits == 0 ? kDeferredCompareAlways : kDeferredCompareNotEqual,
                 kDeferredStencilKeep,
                 kDeferredStencilKeep,
                 kDeferredStencilInvert);
    return desc;
}

StencilStateDesc GetGeometryBufferStencil()
{
    StencilStateDesc desc;
    desc.enabled = 1;
    desc.readMask = 255;
    // 207 is 128 + 64 + 15: bits 4 and 5 keep their value when an object replaces the rest.
    desc.writeMask = 207;
    SetBothFaces(desc, kDeferredCompareAlways, kDeferredStencilReplace, kDeferredStencilKeep, kDeferredStencilKeep);
    return desc;
}

bool CompareReflectionProbes(const ReflectionProbeOrderKey& a, const ReflectionProbeOrderKey& b)
{
    const int32_t importanceA = a.present ? a.importance : 1;
    const int32_t importanceB = b.present ? b.importance : 1;
    if (importanceA != importanceB)
        return importanceA < importanceB;
    const float sizeA = a.present ? Dot(a.extents, a.extents) : 0.0f;
    const float sizeB = b.present ? Dot(b.extents, b.extents) : 0.0f;
    // Squared lengths suffice for ordering. Equal keys return false, as a strict sort predicate
    // must.
    return sizeA > sizeB;
}

ReflectionProbeVolumePlan PlanReflectionProbeVolume(float depth, float radius, float nearPlane, float farPlane)
{
    ReflectionProbeVolumePlan plan;
    // The 0.1% margins count a sphere that barely clears a plane as reaching it.
    plan.beyondNear = nearPlane * 1.001f < depth - radius;
    plan.beforeFar = depth + radius < farPlane * 0.999f;
    return plan;
}
