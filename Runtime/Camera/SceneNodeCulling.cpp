/*
 * Holds the per-node visibility tests and the loops that apply them to index lists. One family
 * appends passing nodes from a range to an output list; the other shortens an existing list in
 * place, so filters can be chained in sequence. Camera culling combines mask, LOD, layer-distance
 * and plane tests, while the shadow functions use the limits in ShadowCullData. Indices refer to
 * the parallel node and bounds arrays, which must therefore match entry for entry. No state is
 * kept between calls, so ranges with separate outputs can be processed in parallel.
 */
#include "Runtime/Camera/SceneNodeCulling.h"
#include <algorithm>
#include <cmath>
#include <type_traits>
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/PlaneGroupSimd.h"
#include "Runtime/Graphics/BaseRenderer.h"

namespace
{
// Filters in place and keeps the order: dropping 5 from {3, 5, 8} leaves {3, 8} and size 2. The
// write position cannot pass the read position, so no unread entry is lost. The predicate runs
// exactly once per entry, which lets SplitOcclusionCandidates give it a side effect.
template<typename Keep>
void CompactList(IndexList& list, Keep keep)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.size; ++i)
        if (keep(list[i]))
            list[kept++] = list[i];
    list.size = kept;
}

bool BoxOutsidePlane(const AABB& box, const Plane& plane)
{
    return !IntersectAABBPlanes(box, &plane, 1);
}

float LayerDistance(const SceneNode& node, const CullingParameters& parameters)
{
    return parameters.layerCullDistances[node.GetLayerIndex()];
}

bool PassesSphericalDistance(const SceneNode& node, const AABB& box, const CullingParameters& parameters)
{
    const float d = LayerDistance(node, parameters);
    // A distance of 0 means no limit for the layer. Only the box centre counts: with d = 10, a
    // centre 8 away passes (64 <= 100) and one 11 away fails (121), even if the box reaches
    // nearer. Comparing squares avoids a square root.
    return d == 0.0f || SqrMagnitude(box.m_Center - parameters.position) <= d * d;
}

bool PassesPlanarDistance(const SceneNode& node, const AABB& box, const CullingParameters& parameters)
{
    // Here the layer's value serves as the plane's distance term and the whole box is tested, not
    // just its centre. Unlike the spherical test, 0 has no special meaning.
    return !BoxOutsidePlane(box, Plane(parameters.farPlaneNormal, LayerDistance(node, parameters)));
}

// Group count and mode are template arguments, so the loop does not choose between modes for every
// node. New indices go after the entries already in the list, which needs room for the whole range
// in the worst case.
template<int Groups, int Mode>
void CullNodesFullLoop(IndexList& out, const CullingParameters& parameters, const OptimizedPlaneGroup* groups, const SceneNode* nodes,
                       const AABB* bounds, int32_t first, int32_t end)
{
    int32_t count = out.size;
    for (int32_t i = first; i < end; ++i)
    {
        if (!NodePassesBasicTests(nodes[i], parameters))
            continue;
        if constexpr (Mode == CullingParameters::kLayerCullPlanar)
            if (!PassesPlanarDistance(nodes[i], bounds[i], parameters))
                continue;
        if constexpr (Mode == CullingParameters::kLayerCullSpherical)
            if (!PassesSphericalDistance(nodes[i], bounds[i], parameters))
                continue;
        if (IntersectAABBPlaneGroups<Groups>(bounds[i], groups))
            out[count++] = i;
    }
    out.size = count;
}

// Packs the parameters' planes (at most 12) and calls body with the group count as a
// compile-time constant and the groups; nothing for no planes.
template<typename Body>
void WithPlaneGroups(const CullingParameters& parameters, Body body)
{
    OptimizedPlaneGroup groups[CullingParameters::kMaxPlanes / 4];
    const int32_t planeCount = std::min(parameters.cullingPlaneCount, CullingParameters::kMaxPlanes);
    if (planeCount <= 0)
        return;
    // Dividing the returned count by four selects the instantiation: 8 gives two groups, 12 gives
    // three. The count travels as an integral_constant so that a generic lambda can use its type
    // as a template argument.
    switch (PrepareOptimizedPlanes(parameters.cullingPlanes, planeCount, groups) / 4)
    {
        case 1: return body(std::integral_constant<int, 1>(), groups);
        case 2: return body(std::integral_constant<int, 2>(), groups);
        default: return body(std::integral_constant<int, 3>(), groups);
    }
}

template<int Groups>
void CullNodesFullByMode(IndexList& out, const CullingParameters& parameters, const OptimizedPlaneGroup* groups, const SceneNode* nodes,
                         const AABB* bounds, int32_t first, int32_t end)
{
    switch (parameters.layerCullMode)
    {
        case CullingParameters::kLayerCullPlanar:
            return CullNodesFullLoop<Groups, CullingParameters::kLayerCullPlanar>(out, parameters, groups, nodes, bounds, first, end);
        case CullingParameters::kLayerCullSpherical:
            return CullNodesFullLoop<Groups, CullingParameters::kLayerCullSpherical>(out, parameters, groups, nodes, bounds, first, end);
        default: return CullNodesFullLoop<Groups, CullingParameters::kLayerCullNone>(out, parameters, groups, nodes, bounds, first, end);
    }
}

// The local box under the world matrix against a plane: outside when the plane's distance of
// the transformed centre plus the box's projected half-size is negative.
bool OrientedBoxOutsidePlane(const AABB& localBox, const Matrix4x4f& m, const Plane& plane)
{
    const Vector3f center = m.MultiplyPoint3(localBox.m_Center);
    float radius = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A matrix column is a local axis in world space, scale included. Its projection on the
        // normal, times the extent, is how far the box reaches along that axis; the absolute value
        // makes mirrored or opposed axes count as well. With an identity matrix, extents of 1 and
        // normal (0, 1, 0) the radius is 1, so a centre at distance -1.5 is outside (-0.5) and one
        // at -0.5 is kept (0.5).
        const Vector3f column(m.Get(0, axis), m.Get(1, axis), m.Get(2, axis));
        radius += std::fabs(Dot(plane.m_Normal, column)) * localBox.m_Extent[axis];
    }
    return plane.GetDistanceToPoint(center) + radius < 0.0f;
}
}

bool NodePassesBasicTests(const SceneNode& node, const CullingParameters& parameters)
{
    // The layer index is used as a shift count and must stay below 32. Rejecting null renderers
    // here lets later steps use the renderer of a surviving node.
    if ((parameters.cullingMask & (1u << node.GetLayerIndex())) == 0 || node.renderer == nullptr || node.IsDisabled())
        return false;
    const uint32_t group = node.GetLODGroup();
    // Group 0 means the node belongs to no LOD group, so no LOD data is needed.
    if (group == 0)
        return true;
    // A LOD set or group the camera's selection does not cover has no active level.
    if (node.lodDataSet >= parameters.lodDataSetCount)
        return false;
    const LODDataSet& set = parameters.lodDataSets[node.lodDataSet];
    // The group is checked against the set's size before its mask is read. A node may cover
    // several levels and passes if one of them is active: a lodMask of binary 110 meets an active
    // mask of 010.
    return group < uint32_t(set.groupCount) && (node.lodMask & set.activeMasks[group]) != 0;
}

void CullNodesBasic(const CullingParameters& parameters, const SceneNode* nodes, int32_t first, int32_t end, IndexList& out)
{
    int32_t count = out.size;
    // Nodes that exist only for their shadows are left out of the visible list. The comparison
    // relies on kShadowsOnly being greater than the modes that draw.
    for (int32_t i = first; i < end; ++i)
        if (nodes[i].GetShadowCastingMode() < SceneNode::kShadowsOnly && NodePassesBasicTests(nodes[i], parameters))
            out[count++] = i;
    out.size = count;
}

void CullNodesByPlanes(const CullingParameters& parameters, const AABB* bounds, IndexList& list)
{
    // With no planes the lambda is not called and the list stays as it was, so everything passes.
    WithPlaneGroups(parameters, [&](auto groupCount, const OptimizedPlaneGroup* groups) {
        CompactList(list, [&](int32_t i) { return IntersectAABBPlaneGroups<decltype(groupCount)::value>(bounds[i], groups); });
    });
}

bool NodePassesLayerDistance(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters)
{
    switch (parameters.layerCullMode)
    {
        case CullingParameters::kLayerCullSpherical: return PassesSphericalDistance(node, bounds, parameters);
        case CullingParameters::kLayerCullPlanar: return PassesPlanarDistance(node, bounds, parameters);
        default: return true;
    }
}

void CullNodesByLayerDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    CompactList(list, [&](int32_t i) { return NodePassesLayerDistance(nodes[i], bounds[i], parameters); });
}

// Does the basic and distance tests on an existing list of candidates instead of a range of nodes.
void CullNodesBasicAndLayerDistance(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    CompactList(list, [&](int32_t i) {
        return NodePassesBasicTests(nodes[i], parameters) && NodePassesLayerDistance(nodes[i], bounds[i], parameters) &&
               nodes[i].GetShadowCastingMode() < SceneNode::kShadowsOnly;
    });
}

// Differs from the function above in keeping shadows-only nodes, which are needed as casters.
void CullNodesBasicAndLayerDistanceForShadows(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    CompactList(list,
                [&](int32_t i) { return NodePassesBasicTests(nodes[i], parameters) && NodePassesLayerDistance(nodes[i], bounds[i], parameters); });
}

void SplitOcclusionCandidates(const SceneNode* nodes, IndexList& list, IndexList& otherList)
{
    CompactList(list, [&](int32_t i) {
        if (nodes[i].dynamicOccludee != 0)
            return true;
        // Nodes without the flag are appended to the other list, which is not reset first and
        // needs enough free room. Both lists keep the original order.
        otherList[otherList.size++] = i;
        return false;
    });
}

// Shadows-only nodes are not filtered out here, unlike in CullNodesBasic. With no planes nothing
// is appended, whereas CullNodesByPlanes would keep its whole list.
void CullNodesFull(IndexList& out, const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t first, int32_t end)
{
    WithPlaneGroups(parameters, [&](auto groupCount, const OptimizedPlaneGroup* groups) {
        CullNodesFullByMode<decltype(groupCount)::value>(out, parameters, groups, nodes, bounds, first, end);
    });
}

// An empty list returns the default-constructed MinMaxAABB, so callers should check the size
// before using the result as a real box.
MinMaxAABB ComputeListBounds(const AABB* bounds, const IndexList& list)
{
    MinMaxAABB result;
    for (int32_t i = 0; i < list.size; ++i)
    {
        result.Encapsulate(bounds[list[i]].GetMin());
        result.Encapsulate(bounds[list[i]].GetMax());
    }
    return result;
}

bool NodeCastsShadowInRange(const ShadowCullData& shadow, const SceneNode& node, const AABB& bounds)
{
    if (node.GetShadowCastingMode() == SceneNode::kShadowsOff)
        return false;
    if (shadow.excludeLightmapped && node.renderer != nullptr && node.renderer->GetRendererData().HasLightmap())
        return false;
    if ((shadow.casterLayerMask & (1u << node.GetLayerIndex())) == 0)
        return false;
    // As with the spherical camera test, 0 means no distance limit for the layer.
    const float d = shadow.layerShadowDistances[node.GetLayerIndex()];
    if (d == 0.0f)
        return true;
    if (shadow.spherical)
        return SqrMagnitude(bounds.m_Center - shadow.sphereCenter) <= d * d;
    // Adding d moves the plane back by d along its normal. With d = 5, a point 3 behind the
    // original plane is 2 in front of the moved one, while a point 7 behind stays 2 behind.
    return !BoxOutsidePlane(bounds, Plane(shadow.plane.m_Normal, shadow.plane.m_Distance + d));
}

void CullShadowCasters(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCullData& shadow)
{
    CompactList(list, [&](int32_t i) { return NodeCastsShadowInRange(shadow, nodes[i], bounds[i]); });
}

void CullShadowCastersInSphere(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCullData& shadow)
{
    CompactList(list,
                [&](int32_t i) { return NodeCastsShadowInRange(shadow, nodes[i], bounds[i]) && IntersectAABBSphere(bounds[i], shadow.cullSphere); });
}

void CullShadowCastersByPlanes(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCullData& shadow)
{
    CompactList(list, [&](int32_t i) {
        // The cheaper world-space box is tested first. The box of a rotated object is larger than
        // the object, so survivors are tested again with the tighter oriented box.
        if (!NodeCastsShadowInRange(shadow, nodes[i], bounds[i]) || !IntersectAABBPlanes(bounds[i], shadow.cullPlanes, 6))
            return false;
        // The renderer is read without a null test, and NodeCastsShadowInRange lets null through,
        // so the list must come from a filter that has run NodePassesBasicTests.
        const RendererData& data = nodes[i].renderer->GetRendererData();
        for (const Plane& plane : shadow.cullPlanes)
            if (OrientedBoxOutsidePlane(data.localAABB, data.worldMatrix, plane))
                return false;
        return true;
    });
}
