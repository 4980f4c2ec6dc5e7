#pragma once
// The draw records the built-in loops work from: one RenderObjectData per render node and
// material slot, with its sort keys prepared once when the camera's lists are built, and the
// forward loop's draw items (one per applicable pass of an object).
#include <cstdint>

class Shader;
class ShaderPass;
class SharedMaterialData;

// Render queues: below 2501 opaque, from 2501 transparent up to 5000.
inline constexpr int32_t kFirstTransparentQueue = 2501;
inline constexpr int32_t kLastTransparentQueue = 5000;

struct RenderObjectData
{
    // The replacement shader when the camera renders with one, else the material's.
    Shader* shader;
    SharedMaterialData* material;
    // Bits 20-31 the low 12 bits of the material's instance ID; bits 0-19 bits 1-20 of the node's
    // custom-property word of the slot (0 for a material with instancing).
    uint32_t materialKey;
    uint32_t nodeIndex;
    uint16_t renderQueue;
    // The node's first sub-mesh plus the slot (clamped to a static batch's last sub-mesh).
    uint16_t subMeshIndex;
    // The replacement subshader, or the forward loop's cached choice; -1 for none yet.
    int16_t subShaderIndex;
    // The slot index in bits 1-15.
    uint16_t materialSlot;
    int32_t rendererPriority;
    float sortDistance;
    // The negated view-space depth.
    float viewDistance;
    // Instanced materials: the low 16 bits of the geometry key above the sub-mesh index; else 0.
    uint32_t instancingKey;
    int32_t sortingValue;
    // Group index in bits 12-31 (all ones: no group), order in the group in bits 0-11.
    uint32_t sortingGroup;

    uint32_t GetMaterialSlot() const { return uint32_t(materialSlot) >> 1; }
};
static_assert(sizeof(RenderObjectData) == 56, "a draw record is 56 bytes");

// One applicable pass of an object.
struct ForwardDrawItem
{
    enum Flags : uint32_t
    {
        kPassIndexMask = 0xFF,
        kLightModeShift = 8,
        kLightModeMask = 0xFF00,
        kFirstPass = 1u << 24,
        kMultiPass = 1u << 25,
        kGrabPass = 1u << 26,
        // Additive passes: which of the object's extra per-pixel lights the item draws.
        kLightSlotShift = 27,
        kMaxLightSlots = 32,
    };

    ShaderPass* pass;
    uint32_t objectIndex;
    uint32_t flags;

    uint32_t GetPassIndex() const { return flags & kPassIndexMask; }
    uint32_t GetLightMode() const { return (flags & kLightModeMask) >> kLightModeShift; }
    int32_t GetLightSlot() const { return int32_t(flags >> kLightSlotShift); }
};
