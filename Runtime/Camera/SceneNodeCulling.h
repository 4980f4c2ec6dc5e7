#pragma once
// The per-node tests and list filters of camera and shadow-caster culling. Filters work on index
// lists and compact them in place: survivors keep their order and the list's size becomes their
// number. Plain functions over read-only inputs, run on job workers over disjoint ranges.
// A box is outside a plane when dot(n, centre) + d + dot(|n|, extent) < 0; planes are tested four
// at a time.
#include <cstdint>
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Geometry/Sphere.h"

// What the shadow-caster filters read of a light's shadow culling.
struct ShadowCullData
{
    uint32_t casterLayerMask = 0xFFFFFFFFu;
    float layerShadowDistances[32] = {};
    bool spherical = false;
    Vector3f sphereCenter{0, 0, 0};
    // Non-spherical: the plane whose offset (its distance) grows by the layer's shadow distance.
    Plane plane{0, 0, 1, 0};
    bool excludeLightmapped = false;
    Sphere cullSphere{Vector3f(0, 0, 0), 0.0f};
    Plane cullPlanes[6];
};

// The layer bit is in the culling mask, the node has a renderer and is not disabled, and it has
// no LOD group or shares a level with the active levels of its group.
bool NodePassesBasicTests(const SceneNode& node, const CullingParameters& parameters);
// Indices first .. end-1 with a shadow casting mode below 3 that pass the basic tests, appended
// in order after the list's current entries.
void CullNodesBasic(const CullingParameters& parameters, const SceneNode* nodes, int32_t first, int32_t end, IndexList& out);
// Keeps the boxes outside no culling plane; no planes keep everything.
void CullNodesByPlanes(const CullingParameters& parameters, const AABB* bounds, IndexList& list);
// Spherical mode: within the layer's distance of the camera position (0: no limit). Planar mode:
// not outside the far-plane normal at the layer's distance. Otherwise passes.
bool NodePassesLayerDistance(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters);
void CullNodesByLayerDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, IndexList& list);
// Basic tests, layer distance and a shadow casting mode below 3, tested in that order.
void CullNodesBasicAndLayerDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, IndexList& list);
// Basic tests and layer distance, any shadow casting mode.
void CullNodesBasicAndLayerDistanceForShadows(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, IndexList& list);
// Keeps the dynamic occludees; appends the others to otherList.
void SplitOcclusionCandidates(const SceneNode* nodes, IndexList& list, IndexList& otherList);
// Indices first .. end-1 passing the basic tests, the parameters' layer-distance test and the
// culling planes, appended to out. One loop per plane-group count (up to 4, 8 or 12 planes) and
// layer-cull mode, so the inner loop does not branch on either. Zero planes do nothing.
void CullNodesFull(IndexList& out, const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end);
// The box around the listed boxes; the empty box (+infinity minimum, -infinity maximum) for none.
MinMaxAABB ComputeListBounds(const AABB* bounds, const IndexList& list);

// Casts shadows (mode above 0, and no lightmap when lightmapped renderers are excluded), is on a
// caster layer, and lies within the layer's shadow distance (0: any).
bool NodeCastsShadowInRange(const ShadowCullData& shadow, const SceneNode& node, const AABB& bounds);
void CullShadowCasters(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCullData& shadow);
// ... and overlapping the cull sphere.
void CullShadowCastersInSphere(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCullData& shadow);
// ... with the world box and then the renderer's local box under its world matrix outside none of
// the six cull planes.
void CullShadowCastersByPlanes(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCullData& shadow);
