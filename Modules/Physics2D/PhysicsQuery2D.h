#pragma once
// The 2D queries: ray casts through a scene's tree filtered by a contact filter, one hit per
// collider, the colliders containing a point, and the 3D ray's crossings of the 2D colliders'
// planes ordered front to back. Main thread, between simulations.
#include <cstdint>
#include <vector>
#include "External/Box2D/Box2D/Common/b2Math.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider2D;
class PhysicsScene2D;

// What a query admits, as scripts pass it (28 bytes).
struct ContactFilter2D
{
    bool m_UseTriggers = false;
    bool m_UseLayerMask = false;
    bool m_UseDepth = false;
    bool m_UseOutsideDepth = false;
    bool m_UseNormalAngle = false;
    bool m_UseOutsideNormalAngle = false;
    int32_t m_LayerMask = -1;
    float m_MinDepth = 0.0f;
    float m_MaxDepth = 0.0f;
    float m_MinNormalAngle = 0.0f;
    float m_MaxNormalAngle = 0.0f;

    // The largest angle a filter keeps, just below a full turn.
    static constexpr float kMaxNormalAngle = 359.9999f;

    // Infinite depths become the float limits and a reversed range is swapped; angles outside
    // [0, 359.9999] or not numbers are brought to its ends and a reversed range is swapped.
    void Normalize();
    // The collider passes the layer and depth rules.
    bool Admits(const Collider2D& collider) const;
    // The normal passes the angle rule.
    bool AdmitsNormal(const b2Vector& normal) const;
};
static_assert(sizeof(ContactFilter2D) == 28, "the scripts' layout");

namespace PhysicsQuery2D
{
// The hits of the ray from the origin along the direction over the distance (+infinity: 100000,
// fractions then equal distances), nearest first; Raycast keeps at most limit of them.
int32_t Raycast(PhysicsScene2D* scene, const b2Vector& origin, const b2Vector& direction, const ContactFilter2D& filter, const Collider2D* ignored,
                dynamic_array<RaycastHit2D>& results, int32_t limit, float distance);
int32_t RaycastAll(PhysicsScene2D* scene, const b2Vector& origin, const b2Vector& direction, const ContactFilter2D& filter, const Collider2D* ignored,
                   dynamic_array<RaycastHit2D>& results, float distance);
// The hits of the segment; with startInColliders (or the settings' start-in-colliders) the
// colliders containing the start come first at fraction 0.
int32_t RaycastSegment(PhysicsScene2D* scene, const b2Vector& start, const b2Vector& end, const ContactFilter2D& filter, const Collider2D* ignored,
                       bool startInColliders, dynamic_array<RaycastHit2D>& results);
// The distinct colliders containing the point, by depth.
int32_t OverlapPoint(PhysicsScene2D* scene, const b2Vector& point, const ContactFilter2D& filter, const Collider2D* ignored,
                     std::vector<Collider2D*>& results);

// The 3D ray's crossings of the colliders' planes inside their shapes, front to back along the
// ray; the results are emptied first.
int32_t CollectRayIntersections(PhysicsScene2D* scene, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                const Collider2D* ignored, dynamic_array<RaycastHit2D>& results, float distance);
// The first min(limit, hits) of them copied into the buffer.
int32_t GetRayIntersection(PhysicsScene2D* scene, const Vector3f& origin, const Vector3f& direction, int32_t layerMask, const Collider2D* ignored,
                           RaycastHit2D* buffer, int32_t limit, float distance);
// One of the collider's shapes contains the point at its body's pose.
bool ColliderContainsPoint(const Collider2D& collider, const b2Vector& point);
}
