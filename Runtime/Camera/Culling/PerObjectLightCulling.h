#pragma once
// Per visible render node, the active lights that may light it in order of importance, and the
// reflection probes that touch it in list order. Computed on jobs of about 500 node-light (2000
// node-probe) pairs each; each job writes its own list and its own slice of the offsets, and the
// completion appends them to the lists, so several passes may append to the same lists.
#include <cstdint>
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/dynamic_array.h"

struct RenderNode;

// One light of a node's list: its index into the active lights and its importance.
struct LightIndexEntry
{
    int32_t lightIndex;
    float importance;
};
static_assert(sizeof(LightIndexEntry) == 8, "light list entries are 8 bytes");

// Bit 31 of a node's light offset: one of its lights is off screen.
constexpr uint32_t kLightOffsetOffscreenBit = 1u << 31;

struct PerObjectLightLists
{
    explicit PerObjectLightLists(MemLabelId label)
        : lightIndices(label)
        , lightOffsets(label)
        , probeIndices(label)
        , probeOffsets(label)
    {
    }

    // All nodes' lists one after another; per node its first entry (with bit 31 as above), and a
    // final entry with the total length.
    dynamic_array<LightIndexEntry> lightIndices;
    dynamic_array<int32_t> lightOffsets;
    dynamic_array<int32_t> probeIndices;
    dynamic_array<int32_t> probeOffsets;

    // Node i's lights: [LightBegin(i), LightEnd(i)).
    int32_t LightBegin(int32_t node) const { return int32_t(uint32_t(lightOffsets[node]) & ~kLightOffsetOffscreenBit); }
    int32_t LightEnd(int32_t node) const { return int32_t(uint32_t(lightOffsets[node + 1]) & ~kLightOffsetOffscreenBit); }
    bool HasOffscreenLight(int32_t node) const { return (uint32_t(lightOffsets[node]) & kLightOffsetOffscreenBit) != 0; }
};

// What decides which nodes get lists on the deferred paths.
struct PerObjectLightSetup
{
    int32_t renderingPath = 1;
    int32_t capsLevel = 7;       // the graphics capability level
    bool mainLightMixed = false; // the main directional light's bake mode is mixed
};

// One bit per node: on rendering paths 0 and 1 every node; on the deferred paths 2 and 3 the nodes
// the deferred path cannot light: lightmapped at capability level 4 or less, lightmapped below
// 0xFFFE under a mixed main light, using light probes, with a material queued above 2500, or with
// a shader that has no subshader for the path.
void ComputePerObjectLightNeeds(const PerObjectLightSetup& setup, const RenderNode* nodes, int32_t count, dynamic_array<uint8_t>& needs);

// Schedules the light pass after the dependency (nothing when there are no nodes or no active
// lights, the lists left as they are). nodes, needs (null: every node) and lights are read until
// the fence completes; the completion appends to lists.
void CullPerObjectLights(const RenderNode* nodes, int32_t count, const uint8_t* needs, const ActiveLights& lights, PerObjectLightLists& lists,
                         JobFence& fence, const JobFence& dependency);

// The volume test of the render loops: a set of planes, or a sphere with an inner squared radius
// inside which every box passes at once.
struct CullingVolume
{
    const Plane* planes = nullptr;
    int32_t planeCount = 0;
    bool isSphere = false;
    Sphere sphere{Vector3f(0, 0, 0), 0.0f};
    float innerSquaredRadius = 0.0f;
};
bool IsBoundsInCullingVolume(const CullingVolume& volume, const AABB& bounds);
